// Loaded with LD_PRELOAD into oddeven_split under test: just before the
// program opens the file named SWAP_LINK_NAME, that name is replaced, in one
// atomic rename, by a symbolic link to SWAP_LINK_TARGET. This is what another
// user of a shared directory could do between the program's look at the
// names and its opening of the files, made certain instead of a race that
// is won now and then. Any other open, or a run without SWAP_LINK_NAME,
// goes through untouched.

// open() and open64() are wrapped each under its own name, which the 64-bit
// offsets of the build would map onto one.
#undef _FILE_OFFSET_BITS

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using OpenFunction = int (*)(const char*, int, ...);

void swap_link_before_opening(const char* path)
{
    static bool swapped = false;
    const char* const name = std::getenv("SWAP_LINK_NAME");
    const char* const target = std::getenv("SWAP_LINK_TARGET");
    if (swapped || name == nullptr || target == nullptr || std::strcmp(path, name) != 0) {
        return;
    }
    swapped = true;
    const char* const fresh = "swap-link.tmp";
    if (symlink(target, fresh) != 0 || std::rename(fresh, name) != 0) {
        std::perror("swap_link");
        std::abort();  // a test whose swap did not happen proves nothing
    }
}

int open_through(const char* symbol, const char* path, int flags, mode_t mode)
{
    swap_link_before_opening(path);
    const auto real_open = reinterpret_cast<OpenFunction>(dlsym(RTLD_NEXT, symbol));
    return real_open(path, flags, mode);
}

}  // namespace

// The program opens through open() or, with 64-bit offsets on a 32-bit
// system, open64(): both lead here.
extern "C" int open(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = (flags & O_CREAT) != 0 ? static_cast<mode_t>(va_arg(arguments, unsigned)) : 0;
    va_end(arguments);
    return open_through("open", path, flags, mode);
}

extern "C" int open64(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = (flags & O_CREAT) != 0 ? static_cast<mode_t>(va_arg(arguments, unsigned)) : 0;
    va_end(arguments);
    return open_through("open64", path, flags, mode);
}
