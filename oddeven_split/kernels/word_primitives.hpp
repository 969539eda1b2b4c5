// Eight bytes at a time, on every target (SWAR: SIMD within a register).
// The tests below look at the bytes of one 64-bit word (the first byte
// lowest). Every test works within each byte on its own, nothing carries
// from one byte into the next, and a byte's answer is its high bit. The
// reader's general path reads with them, and the portable kernel
// (swar_kernel.hpp) classifies a block with them.
#ifndef ODDEVEN_SPLIT_KERNELS_WORD_PRIMITIVES_HPP
#define ODDEVEN_SPLIT_KERNELS_WORD_PRIMITIVES_HPP

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

constexpr std::size_t word_size = 8;
// Multiplying a byte value by it repeats the value in every byte of a word.
constexpr std::uint64_t every_byte = 0x0101010101010101;
// The high bit of every byte: where the tests leave their answers.
constexpr std::uint64_t high_bits = 0x8080808080808080;

// The word with its bytes in the other order.
constexpr std::uint64_t reverse_bytes(std::uint64_t word)
{
    word = ((word & 0x00FF00FF00FF00FF) << 8) | ((word >> 8) & 0x00FF00FF00FF00FF);
    word = ((word & 0x0000FFFF0000FFFF) << 16) | ((word >> 16) & 0x0000FFFF0000FFFF);
    return (word << 32) | (word >> 32);
}

// The eight bytes at p as a word, the first byte lowest, on every target.
inline std::uint64_t load_word(const char* p)
{
    std::uint64_t word = 0;
    std::memcpy(&word, p, word_size);
    return std::endian::native == std::endian::little ? word : reverse_bytes(word);
}

// Stores the eight bytes of a word at p, the first byte lowest, as load_word reads them.
inline void store_word(char* p, std::uint64_t word)
{
    if constexpr (std::endian::native != std::endian::little) {
        word = reverse_bytes(word);
    }
    std::memcpy(p, &word, word_size);
}

// High bit set in each byte less than `limit` (at most 128).
constexpr std::uint64_t bytes_below(std::uint64_t word, unsigned limit)
{
    return ~word & ~((word & ~high_bits) + (128 - limit) * every_byte) & high_bits;
}

// High bit set in each byte equal to c.
constexpr std::uint64_t bytes_equal(std::uint64_t word, char c)
{
    return bytes_below(word ^ (static_cast<unsigned char>(c) * every_byte), 1);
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

// The value of the first `count` digits (0 to 8) of a load_digits word, the
// first byte the most significant digit.
inline std::uint64_t digits_value(std::uint64_t digits, std::size_t count)
{
    // Zeros shifted in front of the digits act as leading zeros. The shift is
    // made in two halves so that a count of 0, a shift by the whole width, gives 0.
    const std::size_t half_shift = 4 * (word_size - count);
    std::uint64_t v = (digits << half_shift) << half_shift;
    v = ((v * 10) + (v >> 8)) & 0x00FF00FF00FF00FF;         // pairs of digits
    v = ((v * 100) + (v >> 16)) & 0x0000FFFF0000FFFF;       // groups of four
    return ((v * 10000) + (v >> 32)) & 0x00000000FFFFFFFF;  // all eight
}

constexpr std::uint64_t powers_of_ten[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

#endif
