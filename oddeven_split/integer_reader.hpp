// The reader of oddeven_split: finds the Integers in a byte source exactly as
// repeated `in >> n` finds them, and hands the text of each, as `<< n` writes
// it, to a callback.
#ifndef ODDEVEN_SPLIT_INTEGER_READER_HPP
#define ODDEVEN_SPLIT_INTEGER_READER_HPP

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

using Integer = std::int32_t;

// Input is read in chunks: large enough that the cost of each read call
// disappears, small enough that memory stays flat whatever the size of the input.
constexpr std::size_t read_chunk_size = 64 * 1024;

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

// How the reading ended and, for rejected text, where it begins.
struct ReadStop {
    ReadEnd end = ReadEnd::end_of_input;
    std::uint64_t line = 0;    // from 1; 0 unless the end is not_an_integer or out_of_range
    std::uint64_t column = 0;  // in bytes, from 1; 0 as line
};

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

// The bytes after a chunk that the scans may look at: they read whole words
// and the short path reaches this far past a number's start.
constexpr std::size_t chunk_padding = short_number_reach;

// The size of the buffer that for_each_integer needs to read `chunk_size`
// bytes at a time. The caller provides it, so that a program can obtain all
// its memory before it touches any file.
constexpr std::size_t reader_buffer_size(std::size_t chunk_size = read_chunk_size)
{
    return chunk_size + chunk_padding;
}

// Reads every Integer from `source` as repeated `in >> n` would and hands the
// text of each to `take`: skip whitespace, take an optional sign touching one
// or more decimal digits, stop at the first byte that cannot continue the
// number and leave it for the next number. Reading ends at the end of the
// input, at text where no number begins, at a number outside the Integer
// range, or at a read error; nothing of a rejected number is handed on, nor
// one that a read error cuts off (as `>>` drops it when its stream turns bad).
// Equivalent to
//     while (in >> n) take(text of n);
// as the differential test and the fuzz target show, comparing the two on the
// same bytes with chunk borders everywhere.
//
// `source` is read a chunk at a time through
//     std::size_t read(char* into, std::size_t capacity)
// which returns how many bytes it stored, 0 at the end of the input or after
// a read error, and
//     bool failed() const
// which tells the two apart. `buffer` holds reader_buffer_size(chunk_size) bytes.
template <typename Source, typename Take>
ReadStop for_each_integer(Source& source, std::span<char> buffer, Take take)
{
    // The chunk is followed by zero bytes, which are neither whitespace nor
    // digits: the word-wise scans stop there at the latest.
    const std::size_t chunk_size = buffer.size() - chunk_padding;
    char* const begin = buffer.data();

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
        return ReadStop{why, line, number_offset - line_offset + 1};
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

    for (std::size_t size = 0; (size = source.read(begin, chunk_size)) != 0;) {
        const char* const end = begin + size;
        std::fill(begin + size, begin + size + chunk_padding, '\0');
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
        chunk_offset += size;
    }

    if (source.failed()) {
        return ReadStop{ReadEnd::read_error};  // a number that the error cut off is dropped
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
    return ReadStop{};
}


#endif
