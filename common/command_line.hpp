// What the three programs share about the command line and their output.
// None of them takes arguments for its work: with none it runs; --help and
// --version answer and end it; anything else is a usage error. Whatever the
// argument, nothing else happens: no file is touched and no input read.
#ifndef COMMON_COMMAND_LINE_HPP
#define COMMON_COMMAND_LINE_HPP

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <ostream>
#include <string_view>

#if defined(__unix__) || defined(__APPLE__)
#include <csignal>  // POSIX signals; WebAssembly's WASI has none, Windows no SIGXFSZ or SIGPIPE
#endif

#ifndef PROGRAM_VERSION
#error "PROGRAM_VERSION must be defined by the build: the project's version"
#endif

// The exit status of a command line that the program does not understand.
constexpr int exit_usage_error = 2;

// A file size limit (`ulimit -f`) kills a program that writes past it with
// SIGXFSZ, leaving a file cut short and no word of why. Ignored, the signal
// turns into a write that fails with EFBIG, which the program reports as any
// other failed write ("File too large"), with the rest of its output intact.
inline void fail_writes_past_file_size_limit()
{
#if defined(__unix__) || defined(__APPLE__)
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

// A write to a pipe or socket whose reader has gone kills a program with
// SIGPIPE, silently. For a program that writes two files, that also cuts the
// other file short. Ignored, the signal turns into a write that fails with
// EPIPE, reported as any other failed write ("Broken pipe"), while the other
// output is still written whole. (A program whose only output is standard
// output keeps the signal: `array_demo | head -1` should stop quietly.)
inline void fail_writes_to_closed_pipes()
{
#if defined(__unix__) || defined(__APPLE__)
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

// Tells standard output's fate: flushes it and returns EXIT_SUCCESS when
// everything written to it arrived, or says so in one line on standard error
// and returns EXIT_FAILURE. Each line break already flushed it, so a failed
// write has left std::cout bad and errno holding the reason; errno must be
// 0 before the first write, or hold the reason of a failed one.
inline int exit_status_after_output(const char* program)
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

// `text` between single quotes, in one line that a terminal shows as it
// stands: a byte outside printable ASCII is written as \n, \t, \r or \xHH,
// and a backslash or a quote inside is escaped, so that an argument or a name given as
// $'sse2\n' or holding a terminal's escape sequence is shown, not obeyed.
inline void write_quoted(std::ostream& out, std::string_view text)
{
    constexpr char hex_digits[] = "0123456789abcdef";
    out << '\'';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\' || c == '\'') {
            out << '\\' << c;
        } else if (c == '\n') {
            out << "\\n";
        } else if (c == '\t') {
            out << "\\t";
        } else if (c == '\r') {
            out << "\\r";
        } else if (byte < 0x20 || byte >= 0x7f) {
            out << "\\x" << hex_digits[byte >> 4] << hex_digits[byte & 0xf];
        } else {
            out << c;
        }
    }
    out << '\'';
}

// Answers the program's arguments, if it has any. Returns the exit status
// when the program must end here, or nothing when it has no arguments and
// runs. `usage` is the text of --help, which ends in a line break.
inline std::optional<int> answer_arguments(int argc, char** argv, const char* program, const char* usage)
{
    if (argc <= 1) {
        return std::nullopt;
    }
    const std::string_view argument = argv[1];
    if (argc == 2 && (argument == "--help" || argument == "--version")) {
        errno = 0;
        if (argument == "--help") {
            std::cout << usage << std::flush;
        } else {
            std::cout << program << ' ' << PROGRAM_VERSION << std::endl;
        }
        return exit_status_after_output(program);
    }
    // The first argument that is not understood; with --help or --version
    // among others, the one after them.
    const std::string_view unexpected =
        (argument == "--help" || argument == "--version") ? std::string_view(argv[2]) : argument;
    std::cerr << program << ": unexpected argument ";
    write_quoted(std::cerr, unexpected);
    std::cerr << "\nTry '" << program << " --help'." << std::endl;
    return exit_usage_error;
}

#endif
