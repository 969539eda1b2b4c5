// The portable scanning kernel: a block as eight 64-bit words, in plain C++.
// It runs on every processor, and is the kernel wherever the build has no
// other (ARM, s390x, old 32-bit x86). It compresses, as the AVX2 kernel does,
// with the operations of any 64-bit register: the block is turned into its
// eight bit planes, where each class of byte is a few logical operations;
// marks move within numbers (mark_moves.hpp); and the bytes to keep are
// gathered eight at a time by three shifts, their masks from a table.
#ifndef ODDEVEN_SPLIT_KERNELS_SWAR_KERNEL_HPP
#define ODDEVEN_SPLIT_KERNELS_SWAR_KERNEL_HPP

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "block_masks.hpp"
#include "compiled_for.hpp"
#include "mark_moves.hpp"
#include "word_primitives.hpp"

// Exchanges the bits of `high` that `low_half` selects with the bits of `low`
// that lie `shift` places above them: one step of transposing a matrix that
// spans eight words.
constexpr void exchange(std::uint64_t& low, std::uint64_t& high, unsigned shift, std::uint64_t low_half)
{
    const std::uint64_t t = ((low >> shift) ^ high) & low_half;
    high ^= t;
    low ^= t << shift;
}

// Whitespace bytes as ' ', and digits and '-' as they are: the bytes that
// write_kept keeps. Of them, only the whitespace 0x09 to 0x0D lacks bit 5,
// and only they change: each such byte c becomes c ^ (c ^ ' ').
constexpr std::uint64_t blanks_as_spaces(std::uint64_t word)
{
    const std::uint64_t spaces = ' ' * every_byte;
    const std::uint64_t without_bit_5 = ((~word & spaces) >> 5) * 0xFF;  // 0xFF in each such byte
    return word ^ ((word ^ spaces) & without_bit_5);
}

// The eight bytes of a mask, byte i the marks of the block's bytes 8i to 8i + 7.
inline std::array<std::uint8_t, 8> mask_bytes(std::uint64_t mask)
{
    std::array<std::uint8_t, 8> bytes{};
    store_word(reinterpret_cast<char*>(bytes.data()), mask);
    return bytes;
}

// How write_kept gathers the bytes of a group of eight that a byte of marks
// keeps: each kept byte moves down by the number of bytes before it that are
// not kept, in three steps, by 1, 2 and 4 bytes as that number has the bit;
// `to[s][marks]` marks the bytes that receive a byte in step s. A byte never
// lands on one that is still to move or stays, as the distances grow with
// the place. One array for each step, so that a byte of marks indexes each
// directly.
struct ByteGatherings {
    std::array<std::array<std::uint64_t, 256>, 3> to;
    std::array<std::size_t, 256> count;  // of kept bytes
};

constexpr ByteGatherings byte_gatherings()
{
    ByteGatherings g{};
    for (unsigned marks = 0; marks < 256; ++marks) {
        unsigned dropped = 0;
        for (unsigned place = 0; place < 8; ++place) {
            if (((marks >> place) & 1U) == 0) {
                ++dropped;
                continue;
            }
            unsigned at = place;
            for (unsigned step = 0; step < 3; ++step) {
                if (((dropped >> step) & 1U) != 0) {
                    at -= 1U << step;
                    g.to[step][marks] |= std::uint64_t{0xFF} << (8 * at);
                }
            }
            ++g.count[marks];
        }
    }
    return g;
}

inline constexpr ByteGatherings byte_gathering = byte_gatherings();

struct SwarKernel {
    static constexpr const char* name = "swar";
    static constexpr bool compresses = true;
    static constexpr bool moves_marks_within_numbers = true;

    static bool supported() { return true; }  // every processor runs it

    // The block's bit planes: plane k has bit i set where byte i has bit k.
    // Bit k of byte i of word j stands for bit k of the block's byte 8j + i.
    // Six steps of exchanges between words make it bit j of byte i of word
    // k, plane k: three exchange bytes (word j with byte i), three bits
    // within the bytes (word with bit). Each mask is then a function of the
    // planes, the same for all 64 bytes.
    static BlockMasks classify(const char* p)
    {
        std::array<std::uint64_t, 8> b{};
        for (std::size_t j = 0; j < 8; ++j) {
            b[j] = load_word(p + j * word_size);
        }
        // Word j with byte i, a byte at a time, then two, then four.
        for (unsigned j : {0U, 2U, 4U, 6U}) {
            exchange(b[j], b[j + 1], 8, 0x00FF00FF00FF00FF);
        }
        for (unsigned j : {0U, 1U, 4U, 5U}) {
            exchange(b[j], b[j + 2], 16, 0x0000FFFF0000FFFF);
        }
        for (unsigned j : {0U, 1U, 2U, 3U}) {
            exchange(b[j], b[j + 4], 32, 0x00000000FFFFFFFF);
        }
        // Word i with bit k, the same way.
        for (unsigned j : {0U, 2U, 4U, 6U}) {
            exchange(b[j], b[j + 1], 1, 0x5555555555555555);
        }
        for (unsigned j : {0U, 1U, 4U, 5U}) {
            exchange(b[j], b[j + 2], 2, 0x3333333333333333);
        }
        for (unsigned j : {0U, 1U, 2U, 3U}) {
            exchange(b[j], b[j + 4], 4, 0x0F0F0F0F0F0F0F0F);
        }
        const std::uint64_t ascii = ~(b[7] | b[6]);
        const std::uint64_t row_2 = ascii & b[5] & ~b[4];  // 0x20 to 0x2F
        const std::uint64_t row_3 = ascii & b[5] & b[4];   // 0x30 to 0x3F
        const std::uint64_t row_0 = ascii & ~b[5] & ~b[4];
        const std::uint64_t low_zero = ~(b[3] | b[2] | b[1] | b[0]);
        BlockMasks masks;
        masks.digit = row_3 & ~(b[3] & (b[2] | b[1]));  // low four bits 0 to 9
        masks.zero = row_3 & low_zero;
        // ' ', or 0x09 to 0x0D: low four bits from 8 whose low three are 1 to 5.
        masks.space = (row_2 & low_zero) | (row_0 & b[3] & (b[2] | b[1] | b[0]) & ~(b[2] & b[1]));
        // '+' 0x2B and '-' 0x2D: low four bits 1011 and 1101.
        masks.sign = row_2 & b[3] & b[0] & (b[2] ^ b[1]);
        masks.minus = masks.sign & b[2];
        masks.low_bit = b[0];
        return masks;
    }

    static std::uint64_t move_marks(std::uint64_t marks, std::uint64_t from, std::uint64_t to)
    {
        return move_marks_within_numbers(marks, from, to);
    }

    // Each group of eight bytes is gathered in a word (see ByteGatherings)
    // and stored as eight bytes where the bytes of the groups before it end,
    // so that nothing is stored past at + block_size.
    static std::size_t write_kept(char* at, const char* p, std::uint64_t kept)
    {
        std::size_t count = 0;
        for (std::size_t i = 0; i < block_size; i += word_size) {
            count += gather_kept(
                at + count, blanks_as_spaces(load_word(p + i)), static_cast<std::size_t>((kept >> i) & 0xFF));
        }
        return count;
    }

    // write_kept for both files at once, `even` to even_at and `odd` to
    // odd_at, each word of the block loaded and its whitespace made spaces
    // once for both; returns how many bytes each received.
    static std::array<std::size_t, 2> write_kept_apart(
        char* even_at, char* odd_at, const char* p, std::uint64_t even, std::uint64_t odd)
    {
        const std::array<std::uint8_t, 8> even_bytes = mask_bytes(even);
        const std::array<std::uint8_t, 8> odd_bytes = mask_bytes(odd);
        std::size_t even_count = 0;
        std::size_t odd_count = 0;
        for (std::size_t i = 0; i < 8; ++i) {
            const std::uint64_t text = blanks_as_spaces(load_word(p + i * word_size));
            even_count += gather_kept(even_at + even_count, text, even_bytes[i]);
            odd_count += gather_kept(odd_at + odd_count, text, odd_bytes[i]);
        }
        return {even_count, odd_count};
    }

    // Stores the bytes of `text` that `marks` keeps at `at`, in order, as
    // eight bytes, and returns how many they are.
    static std::size_t gather_kept(char* at, std::uint64_t text, std::size_t marks)
    {
        const auto& to = byte_gathering.to;
        text = (text & ~to[0][marks]) | ((text >> 8) & to[0][marks]);
        text = (text & ~to[1][marks]) | ((text >> 16) & to[1][marks]);
        text = (text & ~to[2][marks]) | ((text >> 32) & to[2][marks]);
        store_word(at, text);
        return byte_gathering.count[marks];
    }

    // How many line feeds [from, to) holds; equivalent to std::count(from, to, '\n').
    // Each byte of a word counts the line feeds in its place for at most 255
    // words; then the bytes are added up.
    static std::uint64_t count_line_feeds(const char* from, const char* to)
    {
        constexpr std::ptrdiff_t most_words = 255;
        std::uint64_t count = 0;
        while (to - from >= static_cast<std::ptrdiff_t>(word_size)) {
            const std::ptrdiff_t words = std::min((to - from) / static_cast<std::ptrdiff_t>(word_size), most_words);
            std::uint64_t counts = 0;
            for (std::ptrdiff_t w = 0; w < words; ++w, from += word_size) {
                counts += bytes_equal(load_word(from), '\n') >> 7;
            }
            // The sum of the eight bytes, at most 8 * 255, in the top 16 bits.
            const std::uint64_t pairs = (counts & 0x00FF00FF00FF00FF) + ((counts >> 8) & 0x00FF00FF00FF00FF);
            count += (pairs * 0x0001000100010001) >> 48;
        }
        for (; from != to; ++from) {
            count += *from == '\n' ? 1 : 0;
        }
        return count;
    }
};
static_assert(ScanningKernel<SwarKernel> && MovesMarksWithinNumbers<SwarKernel> && WritesBothFilesAtOnce<SwarKernel>);

// Flattened as the others are: its compressing path is long, and a compiler
// left to itself calls it as a function of its own.
#if defined(__GNUC__) || defined(__clang__)
ODDEVEN_SPLIT_COMPILED_FOR(SwarKernel, );
#endif

#endif
