// string_demo: the operations of a growable string (length, substring, erase,
// find and replace) on a fixed text, then one typed line kept in a ten-byte
// buffer, printed before and after three of its bytes are overwritten.

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

// Flushes standard output and tells whether everything written to it arrived.
// Each line break already flushed it, so a failed write has left std::cout bad
// and errno holding the reason.
int exit_status_after_output(const char* program)
{
    if (std::cout.flush()) {
        return EXIT_SUCCESS;
    }
    const int reason = errno;
    std::cerr << program << ": write error";
    if (reason != 0) {
        std::cerr << ": " << std::strerror(reason);
    }
    std::cerr << std::endl;
    return EXIT_FAILURE;
}

int main()
{
    errno = 0;  // a write error found at the end reports this errno, not a stale one

    std::string s = "ABCDEF";
    std::cout << s.length() << std::endl;
    std::cout << s.substr(2, 3) << std::endl;

    s.erase(0, 1);
    std::cout << s << std::endl;

    s.replace(s.find("CDE"), 2, "wxyz");
    std::cout << s;
    std::cout << std::endl;

    // std::cin is tied to std::cout, so the prompt is flushed before the read.
    std::cout << "Put string: ";

    // The buffer starts zeroed: after a line of 2 to 4 bytes the edit below
    // overwrites the line's terminator, and the printing must then stop at a
    // zero byte that is already there rather than run into bytes nobody wrote.
    constexpr std::streamsize line_capacity = 10;
    char t[line_capacity] = {};
    std::cin.getline(t, line_capacity);  // keeps at most 9 bytes and a terminator
    std::cout << t << std::endl;

    t[2] = 'i';
    t[3] = 'l';
    t[4] = 'l';
    std::cout << t << std::endl;

    return exit_status_after_output("string_demo");
}
