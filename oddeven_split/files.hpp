// The files of oddeven_split, opened, read, written and closed straight
// through the system's descriptors. Every failure is kept with its reason
// (errno), nothing is buffered behind the program's back, and nothing here
// allocates memory.
//
// A read hands back what the system delivered: a read that fails after
// others delivered bytes loses none of them, where one large
// std::istream::read throws them away with the failure. And where a file
// stream may report a read error as the end of the file, a read here tells
// the two apart.
#ifndef ODDEVEN_SPLIT_FILES_HPP
#define ODDEVEN_SPLIT_FILES_HPP

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstring>
#include <iostream>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <filesystem>
#include <system_error>
#else
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

constexpr const char* program_name = "oddeven_split";

// One line on standard error about a file: "oddeven_split: odd.dat: reason".
inline void report_file_error(const char* name, int error)
{
    std::cerr << program_name << ": " << name << ": " << std::strerror(error) << std::endl;
}

namespace system_io {

// The largest count handed to one read or write call: Windows takes an
// unsigned int, and a read this size is already far past the point where
// larger ones stop paying.
constexpr std::size_t largest_transfer = 1U << 30;

#if defined(_WIN32)
// Text mode, as for a file stream: CR LF reads as one line feed, and Ctrl-Z
// ends the input.
inline int open_for_reading(const char* name)
{
    return ::_open(name, _O_RDONLY | _O_TEXT);
}
inline int open_for_writing(const char* name)
{
    return ::_open(name, _O_WRONLY | _O_CREAT | _O_TRUNC | _O_TEXT, _S_IREAD | _S_IWRITE);
}
inline long read(int fd, char* into, std::size_t size)
{
    return ::_read(fd, into, static_cast<unsigned>(size));
}
inline long write(int fd, const char* data, std::size_t size)
{
    return ::_write(fd, data, static_cast<unsigned>(size));
}
inline int close(int fd)
{
    return ::_close(fd);
}
#else
constexpr mode_t new_file_mode = 0666;  // read and write for all, as narrowed by the umask

inline int open_for_reading(const char* name)
{
    return ::open(name, O_RDONLY | O_CLOEXEC);
}
inline int open_for_writing(const char* name)
{
    return ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, new_file_mode);
}
inline long read(int fd, char* into, std::size_t size)
{
    return ::read(fd, into, size);
}
inline long write(int fd, const char* data, std::size_t size)
{
    return ::write(fd, data, size);
}
inline int close(int fd)
{
    return ::close(fd);
}
#endif

}  // namespace system_io

// A file's descriptor, its name and the first error met on it, which is
// reported as it happens.
struct FileState {
    const char* name;
    int fd;
    int error = 0;

    void fail(int reason)
    {
        error = reason;
        report_file_error(name, reason);
    }
};

// The input file, read in the chunks that the reader asks for.
class InputFile {
public:
    // Opens `name` for reading; a failure is reported at once, and the file
    // then reads as failed.
    explicit InputFile(const char* name) : file_{name, system_io::open_for_reading(name)}
    {
        if (file_.fd < 0) {
            file_.fail(errno);
        }
    }
    ~InputFile()
    {
        if (file_.fd >= 0) {
            system_io::close(file_.fd);
        }
    }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Stores up to `capacity` bytes at `into` and returns how many: 0 at the
    // end of the input, and from a read error on, which is reported once.
    std::size_t read(char* into, std::size_t capacity)
    {
        while (file_.error == 0) {
            const std::size_t part = capacity < system_io::largest_transfer ? capacity : system_io::largest_transfer;
            const long got = system_io::read(file_.fd, into, part);
            if (got >= 0) {
                return static_cast<std::size_t>(got);
            }
            if (errno != EINTR) {
                file_.fail(errno);
            }
        }
        return 0;
    }

    // Whether the file could not be opened or read.
    bool failed() const { return file_.error != 0; }

private:
    FileState file_;
};

// An output file, created or emptied when it is opened. The first failure is
// reported as it happens; after it everything written is dropped.
class OutputFile {
public:
    explicit OutputFile(const char* name) : file_{name, system_io::open_for_writing(name)}
    {
        if (file_.fd < 0) {
            file_.fail(errno);
        }
    }
    ~OutputFile() { close(); }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Writes all `size` bytes, in as many calls as the system needs.
    void write(const char* data, std::size_t size)
    {
        while (size != 0 && file_.error == 0) {
            const std::size_t part = size < system_io::largest_transfer ? size : system_io::largest_transfer;
            const long written = system_io::write(file_.fd, data, part);
            if (written > 0) {
                data += written;
                size -= static_cast<std::size_t>(written);
            } else if (written == 0) {
                file_.fail(ENOSPC);  // a regular file that takes nothing has no room left
            } else if (errno != EINTR) {
                file_.fail(errno);
            }
        }
    }

    // Closes the file, where a file system may report a failure of its own;
    // returns whether the file holds everything it was given.
    bool close()
    {
        if (file_.fd >= 0) {
            const int fd = file_.fd;
            file_.fd = -1;
            if (system_io::close(fd) != 0 && file_.error == 0) {
                file_.fail(errno);
            }
        }
        return file_.error == 0;
    }

private:
    FileState file_;
};

// Makes sure that the standard input, output and error descriptors are open,
// on the null device where they were closed, so that no file the program
// opens can take one of their numbers and receive what is meant for the
// console. Returns false when one could not be opened.
inline bool standard_descriptors_open()
{
#if defined(_WIN32)
    return true;  // Windows gives files descriptors of their own
#else
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            // The lowest free number is fd itself: the lower ones are open.
            if (::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY) != fd) {
                return false;
            }
        }
    }
    return true;
#endif
}

#if defined(_WIN32)
// Whether `a` and `b` name one file that exists (through a link, say).
inline bool same_file(const char* a, const char* b)
{
    std::error_code error;  // a name that does not exist is no other file's
    return std::filesystem::equivalent(a, b, error);
}
#else
// What a name stands for, to tell whether two names are one file. A file that
// exists is its device and inode number; a name that is to be created (no
// file yet, or a symbolic link to one that does not exist yet) is the
// directory that will hold it and its name there, so that two links to one
// future file are one file too. Nothing here allocates memory.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool exists = false;
    bool character_device = false;  // a terminal or /dev/null, which any number of writers may share
    char leaf[NAME_MAX + 1] = {};   // the name in its directory, for one that does not exist
};

// The most symbolic links followed from one name, as the system itself allows.
constexpr int most_link_hops = 40;

// Where the relative link target `target` leads from the link at `link`:
// into `path`, the directory part of `link` followed by the target.
inline bool resolve_link_target(const char* link, const char* target, char (&path)[PATH_MAX])
{
    const char* const slash = std::strrchr(link, '/');
    const std::size_t directory = target[0] == '/' || slash == nullptr ? 0 : static_cast<std::size_t>(slash - link) + 1;
    const std::size_t length = std::strlen(target);
    if (directory + length >= PATH_MAX) {
        return false;
    }
    char joined[PATH_MAX];
    std::memcpy(joined, link, directory);
    std::memcpy(joined + directory, target, length + 1);
    std::memcpy(path, joined, directory + length + 1);
    return true;
}

// Sets `id` to what `name` stands for; false when that cannot be told.
inline bool identify(const char* name, FileIdentity& id)
{
    char path[PATH_MAX];
    if (std::strlen(name) >= PATH_MAX) {
        return false;
    }
    std::strcpy(path, name);
    for (int hop = 0; hop <= most_link_hops; ++hop) {
        struct stat file {};
        if (::stat(path, &file) == 0) {
            id.device = file.st_dev;
            id.inode = file.st_ino;
            id.exists = true;
            id.character_device = S_ISCHR(file.st_mode);
            return true;
        }
        if (errno != ENOENT) {
            return false;
        }
        if (::lstat(path, &file) == 0 && S_ISLNK(file.st_mode)) {
            char target[PATH_MAX];
            const ssize_t length = ::readlink(path, target, sizeof target - 1);
            if (length < 0) {
                return false;
            }
            target[length] = '\0';
            if (!resolve_link_target(path, target, path)) {
                return false;
            }
            continue;
        }
        // Nothing there yet: the file would be created in this directory.
        char* const slash = std::strrchr(path, '/');
        const char* const leaf = slash != nullptr ? slash + 1 : path;
        if (std::strlen(leaf) > NAME_MAX) {
            return false;
        }
        std::strcpy(id.leaf, leaf);
        if (slash != nullptr) {
            *slash = '\0';
        }
        struct stat directory {};
        if (::stat(slash == path ? "/" : slash != nullptr ? path : ".", &directory) != 0) {
            return false;
        }
        id.device = directory.st_dev;
        id.inode = directory.st_ino;
        return true;
    }
    return false;  // a loop of links: opening it fails, and says so
}

// Whether `a` and `b` name one file, or will once it is created, through a
// symbolic or a hard link. A character device such as /dev/null is no file
// whose contents one name could destroy for the other.
inline bool same_file(const char* a, const char* b)
{
    FileIdentity first;
    FileIdentity second;
    if (!identify(a, first) || !identify(b, second)) {
        return false;
    }
    if (first.device != second.device || first.inode != second.inode || first.exists != second.exists) {
        return false;
    }
    return first.exists ? !first.character_device : std::strcmp(first.leaf, second.leaf) == 0;
}
#endif

#endif
