// Loaded with LD_PRELOAD into a program under test: once FAIL_READ_AFTER
// bytes of a file named input.txt have been delivered, every further read()
// of it fails with EIO, as on a disk with a bad sector. A read that would
// cross that point delivers only the bytes before it. Any other descriptor,
// or a run without FAIL_READ_AFTER, reads as usual.

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using ReadFunction = ssize_t (*)(int, void*, std::size_t);

std::size_t delivered = 0;  // bytes of input.txt read so far

bool is_input_file(int fd)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[4096];
    const ssize_t length = readlink(link, path, sizeof path - 1);
    if (length < 0) {
        return false;
    }
    path[length] = '\0';
    const char* const slash = std::strrchr(path, '/');
    return std::strcmp(slash != nullptr ? slash + 1 : path, "input.txt") == 0;
}

}  // namespace

extern "C" ssize_t read(int fd, void* buffer, std::size_t size)
{
    static const auto real_read = reinterpret_cast<ReadFunction>(dlsym(RTLD_NEXT, "read"));
    const char* const limit_text = std::getenv("FAIL_READ_AFTER");
    if (limit_text == nullptr || !is_input_file(fd)) {
        return real_read(fd, buffer, size);
    }
    const auto limit = static_cast<std::size_t>(std::strtoull(limit_text, nullptr, 10));
    if (delivered >= limit) {
        errno = EIO;
        return -1;
    }
    const ssize_t got = real_read(fd, buffer, std::min(size, limit - delivered));
    if (got > 0) {
        delivered += static_cast<std::size_t>(got);
    }
    return got;
}
