// string_demo: the operations of a growable string (length, substring, erase,
// find and replace) on a fixed text, then one typed line kept in a ten-byte
// buffer, printed before and after three of its bytes are overwritten.

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "../common/command_line.hpp"

constexpr const char* program_name = "string_demo";

constexpr const char* usage =
    "Usage: string_demo\n"
    "Prints the length of ABCDEF, its substring at 2 of length 3, the string after\n"
    "erasing its first byte and after replacing two bytes with wxyz; then reads one\n"
    "line from standard input, keeps at most 9 bytes of it in a ten-byte buffer,\n"
    "prints it, sets its bytes 2 to 4 (counted from 0) to i, l, l and prints it\n"
    "again. Touches no file.\n"
    "\n"
    "Exit status: 0 on success, also when the input ends before a line; 1 when\n"
    "standard input cannot be read or standard output cannot be written, as said\n"
    "on standard error; 2 for an unexpected argument.\n";

// Reads one line into the buffer t of `capacity` bytes, as std::cin.getline
// does: at most capacity - 1 bytes, then a terminating zero. Returns the
// reason of a read error, or 0 when the line was read or the input simply
// ended. errno is left as it was, so that a write error found later reports
// its own cause, not the read's.
int read_line(char* t, std::streamsize capacity)
{
    const int before = errno;
    errno = 0;
    std::cin.getline(t, capacity);
    // std::cin reads through the C standard input, which alone tells a read
    // error from the end of the input.
    const int reason = std::ferror(stdin) != 0 ? (errno != 0 ? errno : EIO) : 0;
    errno = before;
    return reason;
}

int main(int argc, char** argv)
{
    fail_writes_past_file_size_limit();
    if (const auto status = answer_arguments(argc, argv, program_name, usage)) {
        return *status;
    }
    errno = 0;  // a write error found at the end reports this errno, not a stale one

    std::string s = "ABCDEF";
    std::cout << s.length() << std::endl;
    std::cout << s.substr(2, 3) << std::endl;

    s.erase(0, 1);
    std::cout << s << std::endl;

    s.replace(s.find("CDE"), 2, "wxyz");
    std::cout << s;
    std::cout << std::endl;

    // std::cin is tied to std::cout and would flush the prompt itself, inside
    // the read; flushed here, a write error cannot mix with a read error.
    std::cout << "Put string: " << std::flush;

    // The buffer starts zeroed: after a line of 2 to 4 bytes the edit below
    // overwrites the line's terminator, and the printing must then stop at a
    // zero byte that is already there rather than run into bytes nobody wrote.
    constexpr std::streamsize line_capacity = 10;
    char t[line_capacity] = {};
    const int read_error = read_line(t, line_capacity);  // keeps at most 9 bytes and a terminator
    for (char& c : t) {
        // toupper takes an unsigned char's value: a byte above 127 is negative as a char
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    std::cout << t << std::endl;

    t[2] = 'i';
    t[3] = 'l';
    t[4] = 'l';
    std::cout << t << std::endl;

    const int status = exit_status_after_output(program_name);
    if (read_error != 0) {
        std::cerr << program_name << ": read error: " << std::strerror(read_error) << std::endl;
        return EXIT_FAILURE;
    }
    return status;
}
