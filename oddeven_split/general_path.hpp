// The general path of oddeven_split's reader: a byte or a word at a time,
// it reads whatever the block path (block_path.hpp) leaves: blocks with
// anything unusual in them, a number that meets the end of a chunk, and
// every kind of rejected text. It decides every way in which reading ends
// early.
#ifndef ODDEVEN_SPLIT_GENERAL_PATH_HPP
#define ODDEVEN_SPLIT_GENERAL_PATH_HPP

#include <cstddef>
#include <cstdint>

#include "integer_text.hpp"
#include "kernels/word_primitives.hpp"

// How the reading ended.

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

// The general path: a byte or a word at a time through three phases, which
// carry a number across chunk borders. A number needs a digit at its start
// or right after its sign.

inline bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// Skips whitespace from p; stops at the zero padding after the data at the latest.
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

// Skips the run of digits from p; stops at the zero padding after the data at the latest.
inline const char* skip_digits(const char* p)
{
    for (;;) {
        const std::size_t count = digit_count(load_digits(p));
        p += count;
        if (count < word_size) {
            return p;
        }
    }
}

// What a run of the general path stopped at: nothing (it went as far as it
// was asked), or rejected text. Its own type rather than an optional
// ReadEnd, which costs the read loop instructions at every block (see
// docs/performance.md).
enum class Rejection { none, not_an_integer, out_of_range };

constexpr ReadEnd read_end_of(Rejection rejection)
{
    return rejection == Rejection::not_an_integer ? ReadEnd::not_an_integer : ReadEnd::out_of_range;
}

// Where a run of the general path got to, and the rejected text it stopped at.
struct GeneralRun {
    const char* reached;
    Rejection rejected = Rejection::none;
};

class GeneralPath {
public:
    bool between_numbers() const { return phase_ == Phase::between_numbers; }
    std::uint64_t number_offset() const { return number_offset_; }

    // Reads from p until it has passed `until` (at least) or reached `end`,
    // the end of the chunk's data.
    template <typename Position, typename Take>
    GeneralRun read(const char* p, const char* until, const char* end, const Position& position, Take& take)
    {
        while (p < until) {
            if (phase_ == Phase::between_numbers) {
                p = skip_spaces(p);
                if (p == end) {
                    break;
                }
                number_offset_ = position.offset_of(p);
                negative_ = *p == '-';
                magnitude_ = 0;
                phase_ = Phase::needs_digit;
                if (*p == '-' || *p == '+') {
                    ++p;
                }
            }
            if (phase_ == Phase::needs_digit) {
                if (p == end) {
                    break;  // the digits may follow in the next chunk
                }
                if (!is_digit(*p)) {
                    return {p, Rejection::not_an_integer};
                }
                phase_ = Phase::in_digits;
            }
            p = read_digits(p, magnitude_);
            if (magnitude_ > largest_magnitude) {
                // Out of range, but `>>` reads the rest of the digits first: a
                // read error before their end is a read error.
                magnitude_ = largest_magnitude + 1;
                p = skip_digits(p);
            }
            if (p == end) {
                break;  // the number may go on in the next chunk
            }
            if (!finish_number(take)) {
                return {p, Rejection::out_of_range};
            }
            phase_ = Phase::between_numbers;
        }
        return {p};
    }

    // At the end of the input: hands on the number it ends, if any.
    template <typename Take>
    ReadEnd finish(Take& take)
    {
        switch (phase_) {
        case Phase::between_numbers:
            break;
        case Phase::needs_digit:
            return ReadEnd::not_an_integer;
        case Phase::in_digits:
            if (!finish_number(take)) {
                return ReadEnd::out_of_range;
            }
            break;
        }
        return ReadEnd::end_of_input;
    }

private:
    // Hands on the number just read, unless it is out of range: above
    // 2147483648, or that without a minus.
    template <typename Take>
    bool finish_number(Take& take)
    {
        if (magnitude_ > largest_magnitude || (!negative_ && magnitude_ == largest_magnitude)) {
            return false;
        }
        const auto value = static_cast<std::int64_t>(magnitude_);
        char text[2 * text_window] = {};
        take_one(take, format_integer(text, static_cast<Integer>(negative_ ? -value : value)));
        return true;
    }

    enum class Phase { between_numbers, needs_digit, in_digits };
    Phase phase_ = Phase::between_numbers;
    bool negative_ = false;
    std::uint64_t magnitude_ = 0;
    std::uint64_t number_offset_ = 0;  // of the current number's first byte
};

#endif
