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
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#ifndef NOMINMAX
#define NOMINMAX  // std::min and std::max, not the macros
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

// The failures met on the program's files, in the order in which they
// happened, for the program to report: each file keeps its first failure
// alone, as everything after it is dropped, so there are at most three.
class FileErrors {
public:
    struct Entry {
        const char* name;
        int error;
    };

    void add(const char* name, int error)
    {
        if (count_ < capacity) {
            entries_[count_++] = Entry{name, error};
        }
    }

    // Calls report(name, error) for each failure not yet taken, in order.
    template <typename Report>
    void take(Report report)
    {
        for (std::size_t i = 0; i < count_; ++i) {
            report(entries_[i].name, entries_[i].error);
        }
        count_ = 0;
    }

private:
    static constexpr std::size_t capacity = 3;
    Entry entries_[capacity] = {};
    std::size_t count_ = 0;
};

// What an open file is, to tell whether two descriptors lead to one file.
struct FileIdentity {
    std::uint64_t volume = 0;    // the device (POSIX) or the volume's serial number (Windows)
    std::uint64_t index = 0;     // the inode number, or the file index on that volume
    bool shared_device = false;  // a terminal, the null device (or on Windows a pipe): shared, never an output
    bool block_device = false;   // a disk: then `index` is the device's number, whichever node names it
};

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
    return ::_open(name, _O_WRONLY | _O_CREAT | _O_TEXT, _S_IREAD | _S_IWRITE);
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

// The errno closest to why Windows could not tell what an open file is.
inline int errno_of_last_error()
{
    return ::GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
}

// Sets `id` to the volume serial number and the file index of the open file
// `fd`; returns 0, or the errno that says why they cannot be had.
inline int identify(int fd, FileIdentity& id)
{
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE) {
        return EBADF;
    }
    id = FileIdentity{};
    // Only a file on a disk has a volume and an index. The console, NUL and a
    // pipe (standard error read by another program) have none, and none of
    // them can be an output, which is a file opened by its name.
    id.shared_device = ::GetFileType(handle) != FILE_TYPE_DISK;
    if (id.shared_device) {
        return 0;
    }
    BY_HANDLE_FILE_INFORMATION file{};
    if (::GetFileInformationByHandle(handle, &file) == 0) {
        return errno_of_last_error();
    }
    id.volume = file.dwVolumeSerialNumber;
    id.index = (std::uint64_t{file.nFileIndexHigh} << 32) | file.nFileIndexLow;
    return 0;
}

// The size of the open file `fd` if it is a file on a disk, else `otherwise`.
inline std::uint64_t regular_file_size(int fd, std::uint64_t otherwise)
{
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE || ::GetFileType(handle) != FILE_TYPE_DISK) {
        return otherwise;
    }
    const long long size = ::_filelengthi64(fd);
    return size > 0 ? static_cast<std::uint64_t>(size) : 0;
}

// Empties the open file `fd` if it is a file on a disk; returns 0 or the errno.
inline int make_empty(int fd)
{
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE) {
        return EBADF;
    }
    return ::GetFileType(handle) == FILE_TYPE_DISK ? ::_chsize_s(fd, 0) : 0;
}
#else
constexpr mode_t new_file_mode = 0666;  // read and write for all, as narrowed by the umask

inline int open_for_reading(const char* name)
{
    return ::open(name, O_RDONLY | O_CLOEXEC);
}
inline int open_for_writing(const char* name)
{
    return ::open(name, O_WRONLY | O_CREAT | O_CLOEXEC, new_file_mode);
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

// The identity of a file as stat describes it: its device and inode number.
// A block device is one disk under every node that names it (`mknod twin b
// 7 0` beside /dev/loop0), so its identity is the device number the nodes
// share. (A loop device and the file behind it stay two files here.)
inline FileIdentity identity_of(const struct stat& file)
{
    FileIdentity id;
    id.shared_device = S_ISCHR(file.st_mode);  // a terminal, /dev/null
    id.block_device = S_ISBLK(file.st_mode);
    if (id.block_device) {
        id.index = file.st_rdev;
    } else {
        id.volume = file.st_dev;
        id.index = file.st_ino;
    }
    return id;
}

// Sets `id` to the identity of the open file `fd`; returns 0, or the errno
// that says why it cannot be had.
inline int identify(int fd, FileIdentity& id)
{
    struct stat file {};
    if (::fstat(fd, &file) != 0) {
        return errno;
    }
    id = identity_of(file);
    return 0;
}

// The size of the open file `fd` if it is a regular file, else `otherwise`.
inline std::uint64_t regular_file_size(int fd, std::uint64_t otherwise)
{
    struct stat file {};
    if (::fstat(fd, &file) != 0 || !S_ISREG(file.st_mode)) {
        return otherwise;
    }
    return file.st_size > 0 ? static_cast<std::uint64_t>(file.st_size) : 0;
}

// Empties the open file `fd` if it is a regular file that holds anything
// (a pipe or a device has nothing to empty); returns 0 or the errno. An
// empty file is left alone: ext4 marks a file cut to length 0, even one
// that was empty, to start writing it out at its close, which then costs a
// new 32 MiB output some milliseconds (docs/performance.md).
inline int make_empty(int fd)
{
    struct stat file {};
    if (::fstat(fd, &file) != 0) {
        return errno;
    }
    if (!S_ISREG(file.st_mode) || file.st_size == 0) {
        return 0;
    }
    while (::ftruncate(fd, 0) != 0) {
        if (errno != EINTR) {
            return errno;
        }
    }
    return 0;
}
#endif

}  // namespace system_io

// Whether two open files are one file, whose contents a write through one
// of them would destroy for the other.
inline bool same_file(const FileIdentity& a, const FileIdentity& b)
{
    return a.volume == b.volume && a.index == b.index && a.block_device == b.block_device &&
           !(a.shared_device && b.shared_device);
}

// A file's descriptor, its name and the first error met on it, which goes
// to the program's log of failures as it happens.
struct FileState {
    const char* name;
    int fd;
    FileErrors* errors;
    int error = 0;

    void fail(int reason)
    {
        error = reason;
        errors->add(name, reason);
    }

    bool is_open() const { return fd >= 0; }

    // Sets `id` to what the open file is; returns 0, or the errno that says
    // why that cannot be told.
    int identify(FileIdentity& id) const { return system_io::identify(fd, id); }
};

// The input file, read in the chunks that the reader asks for.
class InputFile {
public:
    // Opens `name` for reading; a failure goes to `errors` at once, and the
    // file then reads as failed.
    InputFile(const char* name, FileErrors& errors) : file_{name, system_io::open_for_reading(name), &errors}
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
    // end of the input, and from a read error on, which is logged once,
    // right after `before_logging()` (where a writer thread still writes
    // what was read before, it waits for that: write_behind.hpp).
    template <typename BeforeLogging>
    std::size_t read(char* into, std::size_t capacity, BeforeLogging before_logging)
    {
        while (file_.error == 0) {
            const std::size_t part = capacity < system_io::largest_transfer ? capacity : system_io::largest_transfer;
            const long got = system_io::read(file_.fd, into, part);
            if (got >= 0) {
                return static_cast<std::size_t>(got);
            }
            if (errno != EINTR) {
                const int reason = errno;
                before_logging();
                file_.fail(reason);
            }
        }
        return 0;
    }
    std::size_t read(char* into, std::size_t capacity)
    {
        return read(into, capacity, [] {});
    }

    // How many bytes there are to read, where a look can tell: for a
    // regular file, its size; for a pipe or a device, none (`unknown`).
    static constexpr std::uint64_t unknown_size = ~std::uint64_t{0};
    std::uint64_t size_to_read() const
    {
        return file_.error == 0 ? system_io::regular_file_size(file_.fd, unknown_size) : 0;
    }

    // Whether the file could not be opened or read.
    bool failed() const { return file_.error != 0; }

    const FileState& state() const { return file_; }

private:
    FileState file_;
};

// An output file, created when it is opened but changed only once it is
// emptied (empty()): until the program knows that it is no other file it has
// open, it changes nothing in it. A failed write is logged as it happens,
// a failed emptying or close by the caller (note_failure); after the first
// failure everything written is dropped.
//
// A regular file is emptied before it is written, as the shell's `>` and a
// file stream do. Written over in place instead, a run killed part-way
// (SIGKILL, or any signal without a handler) would leave the new numbers
// followed by the old ones, which read back as numbers too; after a power
// loss ext4 could show the new length over the old run's pages, since it
// starts writing out a file emptied and rewritten at its close and not a file
// written over; and the old file would hold its blocks until the end, so a
// run that fits on a nearly full disk could fail. Emptying costs a rerun over
// large outputs a few milliseconds a file.
class OutputFile {
public:
    OutputFile(const char* name, FileErrors& errors) : file_{name, system_io::open_for_writing(name), &errors}
    {
        if (file_.fd < 0) {
            file_.fail(errno);
        }
    }

    // Empties the file, whatever it held before, for the program's output.
    // Returns why it could not (the errno), or 0, and logs nothing: two
    // files may be emptied at once, each on a thread of its own, and their
    // failures are then logged in order by note_failure.
    int empty() const { return file_.error == 0 ? system_io::make_empty(file_.fd) : 0; }

    // How many bytes the file holds that empty() would give back: 0 for a
    // pipe or a device.
    std::uint64_t bytes_held() const { return file_.error == 0 ? system_io::regular_file_size(file_.fd, 0) : 0; }

    // Logs `reason`, from empty() or release(), as the file's failure; 0 is none.
    void note_failure(int reason)
    {
        if (reason != 0 && file_.error == 0) {
            file_.fail(reason);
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
        note_failure(release());
        return file_.error == 0;
    }

    // Closes the file and returns why the close failed (the errno), or 0,
    // logging nothing, as empty() does, so that two files may be closed at
    // once: ext4 starts writing out an emptied file at its close.
    int release()
    {
        if (file_.fd < 0) {
            return 0;
        }
        const int fd = file_.fd;
        file_.fd = -1;
        return system_io::close(fd) != 0 ? errno : 0;
    }

    const FileState& state() const { return file_; }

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

// Whether `a` and `b` name one file that exists now, through a symbolic or a
// hard link. A first look, taken before anything is opened: opening a named
// pipe waits for the other end, and a pipe that were both the input and an
// output would wait for the program itself. The decision rests on the files
// as opened (FileState::identify), since a name may mean another file by the
// time it is opened; so a name that cannot be looked at here is let through.
inline bool names_one_existing_file([[maybe_unused]] const char* a, [[maybe_unused]] const char* b)
{
#if defined(_WIN32)
    return false;  // Windows has no named pipes among files, and no inode numbers in stat
#else
    struct stat first {};
    struct stat second {};
    if (::stat(a, &first) != 0 || ::stat(b, &second) != 0) {
        return false;
    }
    return same_file(system_io::identity_of(first), system_io::identity_of(second));
#endif
}

#endif
