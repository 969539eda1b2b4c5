// oddeven_split: reads the integers of input.txt and writes each of them,
// followed by one space, to odd.dat or even.dat according to its lowest bit.
//
// The files hold exactly what `while (infile >> n) (n & 1 ? oddfile : evenfile)
// << n << ' ';` would write; the reading and writing go through large blocks
// instead, which is several times faster. Unlike that loop, the program says
// when it could not do the whole job: input it had to stop at, a file it could
// not open, read or write. Each is one line on standard error and exit status 1.

#include <cerrno>
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <limits>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

using Integer = std::int32_t;

constexpr const char* program_name = "oddeven_split";
constexpr const char* input_name = "input.txt";
constexpr const char* odd_name = "odd.dat";
constexpr const char* even_name = "even.dat";

// Input is read in chunks, and output written in batches: large enough that
// the per-call cost of the streams disappears, small enough that memory stays
// flat whatever the size of the input.
constexpr std::size_t read_chunk_size = 64 * 1024;
constexpr std::size_t batch_size = 8 * 1024;      // numbers routed and written at a time
constexpr std::size_t max_integer_text = 12;      // "-2147483648" and its space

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
inline bool is_space(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

inline bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// The scanner looks at eight bytes at a time, as the bytes of one 64-bit word
// (the first byte lowest). Every test below works within each byte on its
// own, nothing carries from one byte into the next, and a byte's result is its
// high bit.
constexpr std::uint64_t every_byte = 0x0101010101010101;
constexpr std::uint64_t high_bits = 0x8080808080808080;
constexpr std::size_t word_size = 8;

inline std::uint64_t load_word(const char* p)
{
    std::uint64_t word = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&word, p, word_size);
    } else {
        for (std::size_t i = word_size; i-- > 0;) {
            word = (word << 8) | static_cast<unsigned char>(p[i]);
        }
    }
    return word;
}

inline void store_word(char* p, std::uint64_t word)
{
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(p, &word, word_size);
    } else {
        for (std::size_t i = 0; i < word_size; ++i, word >>= 8) {
            p[i] = static_cast<char>(word & 0xFF);
        }
    }
}

// High bit set in each byte less than `limit` (at most 128).
constexpr std::uint64_t bytes_below(std::uint64_t word, unsigned limit)
{
    return ~word & ~((word & ~high_bits) + (128 - limit) * every_byte) & high_bits;
}

// High bit set in each byte that is a decimal digit: '0' to '9' are exactly
// the bytes that XOR with '0' takes below 10.
constexpr std::uint64_t digit_bytes(std::uint64_t word)
{
    return bytes_below(word ^ ('0' * every_byte), 10);
}

// High bit set in each whitespace byte: ' ' is the byte that XOR with ' '
// takes to 0, and \t to \r are those that XOR with 8 takes to 1 to 5.
constexpr std::uint64_t space_bytes(std::uint64_t word)
{
    const std::uint64_t blank = bytes_below(word ^ (' ' * every_byte), 1);
    const std::uint64_t flipped = word ^ (8 * every_byte);
    return blank | (bytes_below(flipped, 6) & ~bytes_below(flipped, 1));
}

// How many bytes come before the first nonzero byte of `marks`, such as the
// first byte whose high bit a test above has set.
inline std::size_t bytes_before_mark(std::uint64_t marks)
{
    return static_cast<std::size_t>(std::countr_zero(marks)) / 8;
}

// The value of the first `count` digits (0 to 8) of a word whose bytes hold
// digit values 0 to 9, the first byte the most significant digit.
inline std::uint64_t digits_value(std::uint64_t digits, std::size_t count)
{
    // Zeros in front of the digits are leading zeros. The shift is made in
    // two halves so that a count of 0, a shift by the whole width, gives 0.
    const std::size_t half_shift = 4 * (word_size - count);
    std::uint64_t v = (digits << half_shift) << half_shift;
    v = ((v * 10) + (v >> 8)) & 0x00FF00FF00FF00FF;        // pairs of digits
    v = ((v * 100) + (v >> 16)) & 0x0000FFFF0000FFFF;      // groups of four
    return ((v * 10000) + (v >> 32)) & 0x00000000FFFFFFFF;  // all eight
}

// A word of bytes XORed with '0', so that digits hold their values 0 to 9.
inline std::uint64_t load_digits(const char* p)
{
    return load_word(p) ^ ('0' * every_byte);
}

// How many of the word's bytes, from the first, are digits (0 to 8).
inline std::size_t digit_count(std::uint64_t digits)
{
    const std::uint64_t others = ~bytes_below(digits, 10) & high_bits;
    return others != 0 ? bytes_before_mark(others) : word_size;
}

constexpr std::uint64_t powers_of_ten[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// Skips whitespace from p; stops at the first other byte, at the latest at
// the zero bytes that follow the data.
inline const char* skip_spaces(const char* p)
{
    for (;;) {
        const std::uint64_t others = ~space_bytes(load_word(p)) & high_bits;
        if (others != 0) {
            return p + bytes_before_mark(others);
        }
        p += word_size;
    }
}

// Reads the run of digits from p into `magnitude` (which holds the digits
// before it) and returns where the run ends: at the first other byte, at the
// latest at the zero bytes that follow the data, or as soon as the magnitude
// passes `largest_magnitude`.
inline const char* read_digits(const char* p, std::uint64_t& magnitude)
{
    for (;;) {
        const std::uint64_t digits = load_digits(p);
        const std::size_t count = digit_count(digits);
        magnitude = magnitude * powers_of_ten[count] + digits_value(digits, count);
        p += count;
        if (count < word_size || magnitude > largest_magnitude) {
            return p;
        }
    }
}

// The usual case, read without a branch on its length: an optional sign and
// 1 to 15 digits at p, whose end lies at least short_number_margin bytes
// inside the data. Returns where the number ends and sets `value`, or returns
// nullptr, leaving the text to the general path, when there is no digit or
// when there are 16 or more.
constexpr std::ptrdiff_t short_number_margin = 1 + 2 * word_size;

inline const char* read_short_number(const char* p, std::int64_t& value)
{
    const bool negative = *p == '-';
    p += (negative || *p == '+') ? 1 : 0;
    const std::uint64_t first = load_digits(p);
    const std::uint64_t second = load_digits(p + word_size);
    const std::size_t first_count = digit_count(first);
    const std::size_t second_count = first_count == word_size ? digit_count(second) : 0;
    if (first_count == 0 || second_count == word_size) {
        return nullptr;
    }
    const auto magnitude = static_cast<std::int64_t>(
        digits_value(first, first_count) * powers_of_ten[second_count] + digits_value(second, second_count));
    value = negative ? -magnitude : magnitude;
    return p + first_count + second_count;
}

// Reads every Integer of `in` as repeated `in >> n` would and hands each to
// `take`: skip whitespace, take an optional sign touching one or more decimal
// digits, stop at the first byte that cannot continue the number and leave it
// for the next number. Reading ends at the end of the input, at text where no
// number begins, at a number outside the Integer range, or at a read error;
// nothing of a rejected number is handed on. Equivalent to
//     while (in >> n) take(n);
// as the differential test and the fuzz target show, comparing the two on the
// same bytes with chunk borders everywhere.
template <typename Take>
StopPlace for_each_integer(std::istream& in, Take take, std::size_t chunk_size = read_chunk_size)
{
    // A number needs a digit at its start or right after its sign.
    enum class Phase { between_numbers, needs_digit, in_digits };
    Phase phase = Phase::between_numbers;
    bool negative = false;
    std::uint64_t magnitude = 0;

    // The chunk is followed by zero bytes, which are neither whitespace nor
    // digits: the word-wise scans stop there at the latest.
    std::vector<char> chunk(chunk_size + word_size);
    const char* const begin = chunk.data();

    // Offsets count bytes from the start of the input. Line breaks are
    // counted a chunk at a time, after it; the place where a line begins is
    // looked for only when it is needed.
    std::uint64_t chunk_offset = 0;   // of the chunk's first byte
    std::uint64_t number_offset = 0;  // of the current number's first byte
    std::uint64_t line = 1;
    std::uint64_t line_offset = 0;    // of the first byte of the line, up to the last chunk
    const auto count_lines = [&](const char* to) {
        line += static_cast<std::uint64_t>(std::count(begin, to, '\n'));
        const char* last = to;
        while (last != begin && last[-1] != '\n') {
            --last;
        }
        if (last != begin) {
            line_offset = chunk_offset + static_cast<std::uint64_t>(last - begin);
        }
    };
    // Handed on unless it is 2147483648 without a minus.
    const auto finish_number = [&] {
        if (!negative && magnitude == largest_magnitude) {
            return false;
        }
        const auto value = static_cast<std::int64_t>(magnitude);
        take(static_cast<Integer>(negative ? -value : value));
        return true;
    };

    while (in.read(chunk.data(), static_cast<std::streamsize>(chunk_size)) || in.gcount() > 0) {
        const char* const end = begin + in.gcount();
        std::fill_n(chunk.begin() + in.gcount(), word_size, '\0');
        const char* p = begin;
        // Stops at the number that began at number_offset; p is where the
        // reading got to, with no line break since the number began.
        const auto stop = [&](ReadEnd why) {
            count_lines(p);
            return StopPlace{why, line, number_offset - line_offset + 1};
        };
        for (;;) {
            if (phase == Phase::between_numbers) {
                p = skip_spaces(p);
                number_offset = chunk_offset + static_cast<std::uint64_t>(p - begin);
                std::int64_t value = 0;
                const char* const after = end - p > short_number_margin ? read_short_number(p, value) : nullptr;
                if (after != nullptr) {
                    if (value < std::numeric_limits<Integer>::min() || value > std::numeric_limits<Integer>::max()) {
                        return stop(ReadEnd::out_of_range);
                    }
                    take(static_cast<Integer>(value));
                    p = after;
                    continue;
                }
                if (p == end) {
                    break;
                }
                negative = *p == '-';
                magnitude = 0;
                phase = Phase::needs_digit;
                if (*p == '-' || *p == '+') {
                    ++p;
                }
            }
            if (phase == Phase::needs_digit) {
                if (p == end) {
                    break;  // the digits may follow in the next chunk
                }
                if (!is_digit(*p)) {
                    return stop(ReadEnd::not_an_integer);
                }
                phase = Phase::in_digits;
            }
            p = read_digits(p, magnitude);
            if (magnitude > largest_magnitude) {
                return stop(ReadEnd::out_of_range);
            }
            if (p == end) {
                break;  // the number may go on in the next chunk
            }
            if (!finish_number()) {
                return stop(ReadEnd::out_of_range);
            }
            phase = Phase::between_numbers;
        }
        count_lines(end);
        chunk_offset += static_cast<std::uint64_t>(in.gcount());
    }

    if (in.bad()) {
        return StopPlace{ReadEnd::read_error, line, 0};
    }
    const auto stop_at_end = [&](ReadEnd why) {
        return StopPlace{why, line, number_offset - line_offset + 1};
    };
    switch (phase) {
    case Phase::between_numbers:
        break;
    case Phase::needs_digit:
        return stop_at_end(ReadEnd::not_an_integer);
    case Phase::in_digits:
        if (!finish_number()) {
            return stop_at_end(ReadEnd::out_of_range);
        }
        break;
    }
    return StopPlace{ReadEnd::end_of_input, line, 0};
}

// The lowest bit of the two's-complement value: 1 for -7, 0 for 0 and -8.
inline std::size_t lowest_bit(Integer n)
{
    return static_cast<std::uint32_t>(n) & 1U;
}

bool is_odd(Integer n)
{
    return lowest_bit(n) == 1;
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

// The decimal digits of v (below 100000000) as eight bytes of digit values
// 0 to 9, leading zeros included, the first byte the most significant digit:
// the eight digits are split into two groups of four, each group into two
// pairs, each pair into two digits, all groups at once in the lanes of one word.
inline std::uint64_t eight_digits(std::uint32_t v)
{
    std::uint64_t x = (v / 10000) | (std::uint64_t{v % 10000} << 32);
    std::uint64_t high = ((x * 5243) >> 19) & 0x0000007F0000007F;  // x / 100 for x < 10000
    x = high | ((x - high * 100) << 16);
    high = ((x * 103) >> 10) & 0x000F000F000F000F;                  // x / 10 for x < 100
    return high | ((x - high * 10) << 8);
}

// Writes the bytes of `out << n << ' '` at `at` and returns how many they are.
// Past a shorter text it may write other bytes, but never beyond
// max_integer_text bytes from `at`.
// Equivalent to std::to_chars and a space, as the unit test shows on the
// edges of every digit count and on random values. It has no branch on the
// number of digits, which in real input is anybody's guess.
inline std::size_t put_integer(char* at, Integer n)
{
    const bool negative = n < 0;
    const std::uint32_t magnitude =
        negative ? 0U - static_cast<std::uint32_t>(n) : static_cast<std::uint32_t>(n);
    at[0] = '-';
    char* p = at + (negative ? 1 : 0);

    // The ninth and tenth digits from the right, when there are any.
    const std::uint32_t top = magnitude / 100000000;
    const std::size_t top_count = top >= 10 ? 2 : top != 0 ? 1 : 0;
    const std::uint32_t tens = '0' + top / 10;
    const std::uint32_t ones = '0' + top % 10;
    const std::uint32_t top_text = top_count == 2 ? tens | (ones << 8) : ones;
    p[0] = static_cast<char>(top_text & 0xFF);
    p[1] = static_cast<char>(top_text >> 8);
    p += top_count;

    // The last eight digits; below them the leading zeros are left out,
    // which are the lowest bytes, and 0 keeps its last digit.
    const std::uint64_t low = eight_digits(magnitude % 100000000);
    const std::size_t low_zeros = top != 0 ? 0 : low == 0 ? word_size - 1 : bytes_before_mark(low);
    const std::size_t low_count = word_size - low_zeros;
    store_word(p, (low + '0' * every_byte) >> (8 * low_zeros));
    p[low_count] = ' ';
    return static_cast<std::size_t>(p - at) + low_count + 1;
}

// Writes [begin, end) to the stream. The first failure is reported as it
// happens; after it the stream is bad and the rest is dropped unreported.
void write_text(std::ofstream& out, const char* name, const char* begin, const char* end)
{
    if (out && begin != end) {
        errno = 0;
        if (!out.write(begin, end - begin)) {
            report_file_error(name, errno, "write error");
        }
    }
}

// Writes each number of the batch, followed by one space, to the file of its
// parity: the bytes of `(is_odd(n) ? oddfile : evenfile) << n << ' '` for
// each n in turn. The lowest bit picks the text to append to, without a branch.
void write_by_parity(const std::vector<Integer>& batch, std::ofstream& oddfile, std::ofstream& evenfile)
{
    constexpr std::size_t room = batch_size * max_integer_text;
    const auto text = std::make_unique_for_overwrite<char[]>(2 * room);
    char* const even_begin = text.get();
    char* const odd_begin = text.get() + room;
    char* ends[2] = {even_begin, odd_begin};  // by the lowest bit
    for (const Integer n : batch) {
        char*& end = ends[lowest_bit(n)];
        end += put_integer(end, n);
    }
    write_text(evenfile, even_name, even_begin, ends[0]);
    write_text(oddfile, odd_name, odd_begin, ends[1]);
}

// Closes the file, where buffered data meets the disk. Returns whether the
// file holds everything it was given.
bool close_output(std::ofstream& out, const char* name)
{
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

    std::vector<Integer> batch;
    batch.reserve(batch_size);
    const StopPlace stop = for_each_integer(infile, [&](Integer n) {
        batch.push_back(n);
        if (batch.size() == batch_size) {
            write_by_parity(batch, oddfile, evenfile);
            batch.clear();
        }
    });
    write_by_parity(batch, oddfile, evenfile);
    complete = report_read_end(stop) && complete;

    // Closed in the reverse order of opening.
    complete = close_output(evenfile, even_name) && complete;
    complete = close_output(oddfile, odd_name) && complete;
    return complete ? EXIT_SUCCESS : EXIT_FAILURE;
}
