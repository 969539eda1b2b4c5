// oddeven_split: reads the integers of input.txt and writes each of them,
// followed by one space, to odd.dat or even.dat according to its lowest bit.
//
// The files hold exactly what
//     while (infile >> n) (n & 1 ? oddfile : evenfile) << n << ' ';
// would write, but the input is read in large chunks and scanned eight bytes
// at a time, and most numbers go to their file as a copy of their own digits,
// without being converted to a value and back; that is several times faster.
// Unlike that loop, the program says when it could not do the whole job
// (input it had to stop at, a file it could not open, read or write): one
// line on standard error for each, and exit status 1.

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string_view>
#include <tuple>
#include <vector>

using Integer = std::int32_t;

constexpr const char* program_name = "oddeven_split";
constexpr const char* input_name = "input.txt";
constexpr const char* odd_name = "odd.dat";
constexpr const char* even_name = "even.dat";

// Input is read in chunks and output written in blocks: large enough that the
// cost of each call into the streams disappears, small enough that memory
// stays flat whatever the size of the input.
constexpr std::size_t read_chunk_size = 64 * 1024;
constexpr std::size_t write_block_size = 64 * 1024;

// The magnitude of the most negative Integer, 2147483648: the largest that a
// number may reach while it is read before it is out of range whatever its sign.
constexpr std::uint64_t largest_magnitude = std::uint64_t{1} << 31;

// ---------------------------------------------------------------------------
// Eight bytes at a time. The scans below look at the bytes of one 64-bit word
// (the first byte lowest). Every test works within each byte on its own,
// nothing carries from one byte into the next, and a byte's answer is its
// high bit.

constexpr std::size_t word_size = 8;
constexpr std::uint64_t every_byte = 0x0101010101010101;
constexpr std::uint64_t high_bits = 0x8080808080808080;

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

// High bit set in each byte less than `limit` (at most 128).
constexpr std::uint64_t bytes_below(std::uint64_t word, unsigned limit)
{
    return ~word & ~((word & ~high_bits) + (128 - limit) * every_byte) & high_bits;
}

// High bit set in each byte that is not whitespace as the classic locale has
// it, that is neither ' ' nor one of \t, \n, \v, \f and \r (9 to 13). For the
// low seven bits x of a byte, x + (128 - k) reaches the high bit exactly when
// x >= k, and x ^ ' ' + 127 exactly when x is not ' '.
constexpr std::uint64_t non_space_bytes(std::uint64_t word)
{
    const std::uint64_t low7 = word & ~high_bits;
    const std::uint64_t from_tab = low7 + (128 - '\t') * every_byte;
    const std::uint64_t past_return = low7 + (128 - '\r' - 1) * every_byte;
    const std::uint64_t not_blank = (low7 ^ (' ' * every_byte)) + 127 * every_byte;
    return (word | (not_blank & (past_return | ~from_tab))) & high_bits;
}

// How many bytes come before the first nonzero byte of `marks` (8 if none).
inline std::size_t bytes_before_mark(std::uint64_t marks)
{
    return static_cast<std::size_t>(std::countr_zero(marks)) / 8;
}

// The word at p with every byte XORed with '0': exactly the digits become 0 to 9.
inline std::uint64_t load_digits(const char* p)
{
    return load_word(p) ^ ('0' * every_byte);
}

// How many of the bytes of a load_digits word, from the first, are digits (0 to 8).
inline std::size_t digit_count(std::uint64_t digits)
{
    return bytes_before_mark(~bytes_below(digits, 10) & high_bits);
}

// How many of its bytes, from the first, are the digit 0 (0 to 8).
inline std::size_t zero_digit_count(std::uint64_t digits)
{
    return bytes_before_mark(~bytes_below(digits, 1) & high_bits);
}

// The value of the first `count` digits (0 to 8) of a load_digits word, the
// first byte the most significant digit.
inline std::uint64_t digits_value(std::uint64_t digits, std::size_t count)
{
    // Zeros shifted in front of the digits act as leading zeros. The shift is
    // made in two halves so that a count of 0, a shift by the whole width, gives 0.
    const std::size_t half_shift = 4 * (word_size - count);
    std::uint64_t v = (digits << half_shift) << half_shift;
    v = ((v * 10) + (v >> 8)) & 0x00FF00FF00FF00FF;        // pairs of digits
    v = ((v * 100) + (v >> 16)) & 0x0000FFFF0000FFFF;      // groups of four
    return ((v * 10000) + (v >> 32)) & 0x00000000FFFFFFFF;  // all eight
}

constexpr std::uint64_t powers_of_ten[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// ---------------------------------------------------------------------------
// The text of an Integer as `<< n` writes it: an optional minus sign, then
// the digits without leading zeros. The bytes it views can be read, though
// not all belong to it, for text_window bytes from its start, so that it can
// be copied in one fixed-size move.

using IntegerText = std::string_view;
constexpr std::size_t text_window = 16;

// The lowest bit of the Integer: that of its last digit, since 10 is even,
// and the digits '0' to '9' are the bytes 0x30 to 0x39.
inline std::size_t lowest_bit(IntegerText n)
{
    return static_cast<unsigned char>(n.back()) & 1U;
}

// Writes the text of n at `at`, which has room for text_window bytes, and returns it.
inline IntegerText format_integer(char* at, Integer n)
{
    return IntegerText(at, static_cast<std::size_t>(std::to_chars(at, at + text_window, n).ptr - at));
}

// ---------------------------------------------------------------------------
// Reading.

// How the reading of the input ended.
enum class ReadEnd {
    end_of_input,    // nothing but whitespace after the last number
    not_an_integer,  // text where no number begins, such as a letter or a lone sign
    out_of_range,    // a number outside the Integer range
    read_error,      // the file could not be read
};

// How the reading ended, and the line and column (both from 1, the column in
// bytes) where the rejected text begins.
using StopPlace = std::tuple<ReadEnd, std::uint64_t, std::uint64_t>;

inline bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// How many line feeds [from, to) holds; equivalent to std::count(from, to, '\n').
inline std::uint64_t count_line_breaks(const char* from, const char* to)
{
    std::uint64_t count = 0;
    for (; to - from >= static_cast<std::ptrdiff_t>(word_size); from += word_size) {
        const std::uint64_t breaks = bytes_below(load_word(from) ^ ('\n' * every_byte), 1);
        count += ((breaks >> 7) * every_byte) >> 56;  // adds up the bytes' 0 and 1
    }
    for (; from != to; ++from) {
        count += *from == '\n' ? 1 : 0;
    }
    return count;
}

// Skips whitespace from p. The data is followed by zero bytes, which are not
// whitespace, so this stops at the end of the data at the latest.
inline const char* skip_spaces(const char* p)
{
    for (;;) {
        const std::uint64_t others = non_space_bytes(load_word(p));
        if (others != 0) {
            return p + bytes_before_mark(others);
        }
        p += word_size;
    }
}

// Reads the run of digits from p into `magnitude`, which holds the digits
// before them, and returns where the run ends: at the first other byte (at the
// end of the data at the latest) or as soon as the magnitude passes
// largest_magnitude.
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

// The bytes that read_short_number may look at from where it starts.
constexpr std::ptrdiff_t short_number_reach = 2 * text_window;

// The usual case, read with no branch on its length: at p, an optional sign
// and 1 to 15 digits with a value in the Integer range, whose reach lies
// inside the data. Sets `text` to the number's text as a view into the data
// and returns where the number ends; returns nullptr, leaving the number to
// the general path, for everything else: no digit, 16 digits or more, a value
// out of range, or a minus sign that leading zeros part from the digits.
inline const char* read_short_number(const char* p, IntegerText& text)
{
    const bool negative = *p == '-';
    const char* const digits = p + ((negative || *p == '+') ? 1 : 0);
    const std::uint64_t first = load_digits(digits);
    const std::uint64_t second = load_digits(digits + word_size);
    const std::size_t first_count = digit_count(first);
    const std::size_t count = first_count + (first_count == word_size ? digit_count(second) : 0);

    // Leading zeros, but never the last digit; they are rare, and counted only when there.
    const std::size_t zeros = *digits == '0' ? std::min(zero_digit_count(first), count - 1) : 0;
    const char* const significant = digits + zeros;
    const std::size_t significant_count = count - zeros;
    const bool zero = significant_count == 1 && *significant == '0';
    const bool shows_minus = negative && !zero;
    if (count == 0 || count == 2 * word_size || zeros == word_size || significant_count > 10 ||
        (shows_minus && zeros != 0)) {
        return nullptr;
    }
    if (significant_count == 10) {
        const std::uint64_t magnitude =
            digits_value(load_digits(significant), word_size) * 100 + digits_value(load_digits(significant + word_size), 2);
        if (magnitude > largest_magnitude - (negative ? 0 : 1)) {
            return nullptr;
        }
    }
    text = shows_minus ? IntegerText(p, significant_count + 1) : IntegerText(significant, significant_count);
    return digits + count;
}

// Reads every Integer of `in` as repeated `in >> n` would and hands the text
// of each to `take`: skip whitespace, take an optional sign touching one or
// more decimal digits, stop at the first byte that cannot continue the
// number and leave it for the next number. Reading ends at the end of the
// input, at text where no number begins, at a number outside the Integer
// range, or at a read error; nothing of a rejected number is handed on.
// Equivalent to
//     while (in >> n) take(text of n);
// as the differential test and the fuzz target show, comparing the two on the
// same bytes with chunk borders everywhere.
template <typename Take>
StopPlace for_each_integer(std::istream& in, Take take, std::size_t chunk_size = read_chunk_size)
{
    // The chunk is followed by zero bytes, which are neither whitespace nor
    // digits: the word-wise scans stop there at the latest.
    std::vector<char> chunk(chunk_size + short_number_reach);
    const char* const begin = chunk.data();

    // Offsets count bytes from the start of the input. Line breaks are
    // counted a chunk at a time, after it; where the line of a rejected
    // number begins is looked for only then.
    std::uint64_t chunk_offset = 0;   // of the chunk's first byte
    std::uint64_t number_offset = 0;  // of the current number's first byte
    std::uint64_t line = 1;
    std::uint64_t line_offset = 0;    // of the first byte of the line, as far as counted
    const auto count_lines = [&](const char* to) {
        line += count_line_breaks(begin, to);
        const char* start = to;
        while (start != begin && start[-1] != '\n') {
            --start;
        }
        if (start != begin) {
            line_offset = chunk_offset + static_cast<std::uint64_t>(start - begin);
        }
    };

    // The general path, a byte or a word at a time through these phases,
    // takes what the short path leaves: numbers that meet the end of a chunk,
    // long ones, and every kind of rejected text. A number needs a digit at
    // its start or right after its sign.
    enum class Phase { between_numbers, needs_digit, in_digits };
    Phase phase = Phase::between_numbers;
    bool negative = false;
    std::uint64_t magnitude = 0;
    // Where the rejected number that began at number_offset stands; line and
    // line_offset must have been counted up to it.
    const auto stop_at_number = [&](ReadEnd why) {
        return StopPlace{why, line, number_offset - line_offset + 1};
    };
    // Hands on the number just read, unless it is 2147483648 without a minus.
    const auto finish_number = [&] {
        if (!negative && magnitude == largest_magnitude) {
            return false;
        }
        const auto value = static_cast<std::int64_t>(magnitude);
        char text[text_window] = {};
        take(format_integer(text, static_cast<Integer>(negative ? -value : value)));
        return true;
    };

    while (in.read(chunk.data(), static_cast<std::streamsize>(chunk_size)) || in.gcount() > 0) {
        const char* const end = begin + in.gcount();
        std::fill(chunk.begin() + in.gcount(), chunk.end(), '\0');
        const char* p = begin;
        // Stops at the number that began at number_offset; no line break lies
        // between it and p, where the reading got to.
        const auto stop = [&](ReadEnd why) {
            count_lines(p);
            return stop_at_number(why);
        };
        for (;;) {
            if (phase == Phase::between_numbers) {
                p = skip_spaces(p);
                IntegerText text;
                const char* const after = end - p > short_number_reach ? read_short_number(p, text) : nullptr;
                if (after != nullptr) {
                    take(text);
                    p = after;
                    continue;
                }
                if (p == end) {
                    break;
                }
                number_offset = chunk_offset + static_cast<std::uint64_t>(p - begin);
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

// ---------------------------------------------------------------------------
// Files and what is said about them.

// One line on standard error about a file: "oddeven_split: odd.dat: reason".
void report_file_error(const char* name, int error, const char* fallback)
{
    std::cerr << program_name << ": " << name << ": " << (error != 0 ? std::strerror(error) : fallback)
              << std::endl;
}

// Opens a file stream on `name`: the input for reading, an output created or
// emptied for writing. A failure is reported at once and leaves the stream
// failed, so that reading from it finds nothing and what is written to it is
// dropped.
template <typename FileStream>
FileStream open_file(const char* name)
{
    errno = 0;
    FileStream file(name);
    if (!file.is_open()) {
        report_file_error(name, errno, "cannot open");
    }
    return file;
}

// Room for a block and for the fixed-size copy that may end it.
constexpr std::size_t block_room = write_block_size + text_window + 1;

// Writes the text in the block, [block.data(), end), to the stream and
// empties the block. The first failure is reported as it happens; after it
// the stream is bad and the rest is dropped unreported.
void write_block(std::ofstream& out, const char* name, std::vector<char>& block, char*& end)
{
    if (out && end != block.data()) {
        errno = 0;
        if (!out.write(block.data(), end - block.data())) {
            report_file_error(name, errno, "write error");
        }
    }
    end = block.data();
}

// Appends the text of n and one space to the block that ends at `end`, the
// bytes of `out << n << ' '`, and writes the block once it is full.
inline void write_integer(IntegerText n, std::ofstream& out, const char* name, std::vector<char>& block, char*& end)
{
    std::memcpy(end, n.data(), text_window);  // a fixed width: one move, whatever the length
    end[n.size()] = ' ';
    end += n.size() + 1;
    if (static_cast<std::size_t>(end - block.data()) >= write_block_size) {
        write_block(out, name, block, end);
    }
}

// Writes what is left in the block and closes the file, where buffered data
// meets the disk. Returns whether the file holds everything it was given.
bool close_output(std::ofstream& out, const char* name, std::vector<char>& block, char*& end)
{
    write_block(out, name, block, end);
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
    auto infile = open_file<std::ifstream>(input_name);
    auto oddfile = open_file<std::ofstream>(odd_name);
    auto evenfile = open_file<std::ofstream>(even_name);
    bool complete = infile.is_open();

    // Everything about the two outputs is indexed by a number's lowest bit,
    // which picks its file without a branch. Each block holds the text on its
    // way to the file, [block.data(), end).
    constexpr std::size_t even = 0;
    constexpr std::size_t odd = 1;
    std::ofstream* const files[] = {&evenfile, &oddfile};
    const char* const names[] = {even_name, odd_name};
    std::vector<char> blocks[] = {std::vector<char>(block_room), std::vector<char>(block_room)};
    char* ends[] = {blocks[even].data(), blocks[odd].data()};

    const StopPlace stop = for_each_integer(infile, [&](IntegerText n) {
        const std::size_t bit = lowest_bit(n);
        write_integer(n, *files[bit], names[bit], blocks[bit], ends[bit]);
    });
    complete = report_read_end(stop) && complete;

    // Closed in the reverse order of opening.
    complete = close_output(evenfile, even_name, blocks[even], ends[even]) && complete;
    complete = close_output(oddfile, odd_name, blocks[odd], ends[odd]) && complete;
    return complete ? EXIT_SUCCESS : EXIT_FAILURE;
}
