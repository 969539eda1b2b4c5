// oddeven_split: reads the integers of input.txt and writes each of them,
// followed by one space, to odd.dat or even.dat according to its lowest bit.
//
// The files hold exactly what `while (infile >> n) (n & 1 ? oddfile : evenfile)
// << n << ' ';` would write; the reading and writing go through large blocks
// instead, which is several times faster. Unlike that loop, the program says
// when it could not do the whole job: input it had to stop at, a file it could
// not open, read or write. Each is one line on standard error and exit status 1.

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <tuple>
#include <vector>

using Integer = std::int32_t;

constexpr const char* program_name = "oddeven_split";
constexpr const char* input_name = "input.txt";
constexpr const char* odd_name = "odd.dat";
constexpr const char* even_name = "even.dat";

// Input is read, and output written, in blocks of this size: large enough
// that the per-call cost of the streams disappears, small enough that memory
// stays flat whatever the size of the input.
constexpr std::size_t read_chunk_size = 64 * 1024;
constexpr std::size_t write_block_size = 64 * 1024;

// The magnitude of the most negative Integer, 2147483648: the largest that a
// number being read may reach before it is out of range whatever its sign.
constexpr std::uint64_t largest_magnitude = std::uint64_t{1} << 31;

// How the reading of the input ended.
enum class ReadEnd {
    end_of_input,    // nothing but whitespace after the last number
    not_an_integer,  // text where no number begins, such as a letter or a lone sign
    out_of_range,    // a number outside the Integer range
    read_error,      // the file could not be read
};

// Where the reading stopped: line and column, both from 1, the column in bytes.
using StopPlace = std::tuple<ReadEnd, std::uint64_t, std::uint64_t>;

// Whitespace as the classic locale has it: space, \t, \n, \v, \f and \r.
bool is_space(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads every Integer of `in` as repeated `in >> n` would and hands each to
// `take`: skip whitespace, take an optional sign touching one or more decimal
// digits, stop at the first byte that cannot continue the number and leave it
// for the next number. Reading ends at the end of the input, at text where no
// number begins, at a number outside the Integer range, or at a read error;
// nothing of a rejected number is handed on. The differential test and the fuzz
// target compare this with `>>` itself on the same bytes, across chunk borders.
template <typename Take>
StopPlace for_each_integer(std::istream& in, Take take, std::size_t chunk_size = read_chunk_size)
{
    // A number needs a digit at its start or right after its sign.
    enum class Phase { between_numbers, needs_digit, in_digits };
    Phase phase = Phase::between_numbers;
    bool negative = false;
    std::uint64_t magnitude = 0;

    // Offsets count bytes from the start of the input.
    std::uint64_t chunk_offset = 0;  // of the first byte in the chunk
    std::uint64_t line = 1;
    std::uint64_t line_offset = 0;   // of the first byte of the current line
    std::uint64_t number_offset = 0; // of the first byte of the current number

    const auto stop_at_number = [&](ReadEnd why) {
        return StopPlace{why, line, number_offset - line_offset + 1};
    };
    // Hands on the number just read, unless it is 2147483648 without a minus.
    const auto finish_number = [&] {
        if (!negative && magnitude == largest_magnitude) {
            return false;
        }
        const auto value = static_cast<std::int64_t>(magnitude);
        take(static_cast<Integer>(negative ? -value : value));
        return true;
    };

    std::vector<char> chunk(chunk_size);
    while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
        const char* const begin = chunk.data();
        const char* const end = begin + in.gcount();
        const char* p = begin;
        const auto offset_of = [&](const char* at) {
            return chunk_offset + static_cast<std::uint64_t>(at - begin);
        };
        while (p != end) {
            if (phase == Phase::between_numbers) {
                for (; p != end && is_space(*p); ++p) {
                    if (*p == '\n') {
                        ++line;
                        line_offset = offset_of(p) + 1;
                    }
                }
                if (p == end) {
                    break;
                }
                number_offset = offset_of(p);
                negative = *p == '-';
                magnitude = 0;
                if (*p == '-' || *p == '+') {
                    phase = Phase::needs_digit;
                    ++p;
                    continue;
                }
                phase = Phase::needs_digit;
            }
            if (phase == Phase::needs_digit) {
                if (!is_digit(*p)) {
                    return stop_at_number(ReadEnd::not_an_integer);
                }
                phase = Phase::in_digits;
            }
            for (; p != end && is_digit(*p); ++p) {
                magnitude = magnitude * 10 + static_cast<unsigned>(*p - '0');
                if (magnitude > largest_magnitude) {
                    return stop_at_number(ReadEnd::out_of_range);
                }
            }
            if (p == end) {
                break;  // the number may go on in the next chunk
            }
            if (!finish_number()) {
                return stop_at_number(ReadEnd::out_of_range);
            }
            phase = Phase::between_numbers;
        }
        chunk_offset += static_cast<std::uint64_t>(in.gcount());
    }

    if (in.bad()) {
        return StopPlace{ReadEnd::read_error, line, 0};
    }
    switch (phase) {
    case Phase::between_numbers:
        break;
    case Phase::needs_digit:
        return stop_at_number(ReadEnd::not_an_integer);
    case Phase::in_digits:
        if (!finish_number()) {
            return stop_at_number(ReadEnd::out_of_range);
        }
        break;
    }
    return StopPlace{ReadEnd::end_of_input, line, 0};
}

// The lowest bit of the two's-complement value: -7 is odd, 0 and -8 are even.
bool is_odd(Integer n)
{
    return (static_cast<std::uint32_t>(n) & 1U) != 0;
}

// One line on standard error about a file: "oddeven_split: odd.dat: reason".
void report_file_error(const char* name, int error, const char* fallback)
{
    std::cerr << program_name << ": " << name << ": " << (error != 0 ? std::strerror(error) : fallback)
              << std::endl;
}

// Opens the input; a failure is reported at once and leaves the stream failed,
// so that reading from it finds nothing.
std::ifstream open_input(const char* name)
{
    errno = 0;
    std::ifstream in(name);
    if (!in.is_open()) {
        report_file_error(name, errno, "cannot open for reading");
    }
    return in;
}

// Creates or empties an output; a failure is reported at once and leaves the
// stream failed, so that everything written to it is dropped.
std::ofstream open_output(const char* name)
{
    errno = 0;
    std::ofstream out(name);
    if (!out.is_open()) {
        report_file_error(name, errno, "cannot open for writing");
    }
    return out;
}

// Moves the pending text into the stream. The first failure is reported as it
// happens; after it the stream is bad and the rest is dropped unreported.
void write_pending(std::ofstream& out, const char* name, std::string& pending)
{
    if (out) {
        errno = 0;
        if (!out.write(pending.data(), static_cast<std::streamsize>(pending.size()))) {
            report_file_error(name, errno, "write error");
        }
    }
    pending.clear();
}

// Appends the bytes of `out << n << ' '`, and passes them on once a block is full.
void write_integer(std::ofstream& out, const char* name, std::string& pending, Integer n)
{
    char text[12];  // "-2147483648" and the space
    char* const digits_end = std::to_chars(text, text + 11, n).ptr;
    *digits_end = ' ';
    pending.append(text, digits_end + 1);
    if (pending.size() >= write_block_size) {
        write_pending(out, name, pending);
    }
}

// Writes what is pending and closes the file, where buffered data meets the
// disk. Returns whether the file holds everything it was given.
bool close_output(std::ofstream& out, const char* name, std::string& pending)
{
    write_pending(out, name, pending);
    if (!out) {
        return false;  // reported when it failed
    }
    errno = 0;
    out.close();
    if (!out) {
        report_file_error(name, errno, "close error");
        return false;
    }
    return true;
}

// Tells why the reading ended early, if it did; returns whether it read the whole input.
bool report_read_end(const StopPlace& stop)
{
    const auto [end, line, column] = stop;
    switch (end) {
    case ReadEnd::end_of_input:
        return true;
    case ReadEnd::read_error:
        report_file_error(input_name, errno, "read error");
        return false;
    case ReadEnd::not_an_integer:
    case ReadEnd::out_of_range:
        std::cerr << program_name << ": " << input_name << ':' << line << ':' << column << ": "
                  << (end == ReadEnd::not_an_integer ? "not an integer" : "integer out of range")
                  << std::endl;
        return false;
    }
    return false;
}

int main()
{
    std::ifstream infile = open_input(input_name);
    std::ofstream oddfile = open_output(odd_name);
    std::ofstream evenfile = open_output(even_name);
    bool complete = infile.is_open();

    std::string odd_pending;
    std::string even_pending;
    const StopPlace stop = for_each_integer(infile, [&](Integer n) {
        if (is_odd(n)) {
            write_integer(oddfile, odd_name, odd_pending, n);
        } else {
            write_integer(evenfile, even_name, even_pending, n);
        }
    });
    complete = report_read_end(stop) && complete;

    // Closed in the reverse order of opening.
    complete = close_output(evenfile, even_name, even_pending) && complete;
    complete = close_output(oddfile, odd_name, odd_pending) && complete;
    return complete ? EXIT_SUCCESS : EXIT_FAILURE;
}
