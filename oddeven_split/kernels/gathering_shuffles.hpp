// write_kept for the compressing kernels that keep bytes with a byte
// shuffle (_mm_shuffle_epi8 on x86, wasm_i8x16_swizzle in WebAssembly)
// rather than with a compress instruction: Ssse3Kernel and Simd128Kernel
// (and Avx2Kernel, through Ssse3Kernel's), and the tables of the shuffles
// that gather the bytes to keep of a group of eight.
#ifndef ODDEVEN_SPLIT_KERNELS_GATHERING_SHUFFLES_HPP
#define ODDEVEN_SPLIT_KERNELS_GATHERING_SHUFFLES_HPP

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "block_masks.hpp"
#include "instruction_sets.hpp"

#include "word_primitives.hpp"

// For each value of a byte of marks, the shuffle that gathers the bytes of a
// group of eight that it marks into the first bytes, in order: byte k of
// entry `marks` is the place of the k-th set bit of `marks`, and 8 more in
// the second table, for the second group of a register of sixteen bytes.
// The bytes after them are 0x80 or 0x88, which both shuffles turn into
// zeros (each clears a byte whose index has its high bit set).
constexpr std::array<std::array<std::uint64_t, 256>, 2> gathering_shuffles()
{
    std::array<std::array<std::uint64_t, 256>, 2> shuffles{};
    for (unsigned marks = 0; marks < 256; ++marks) {
        std::uint64_t shuffle = 0x80 * every_byte;
        unsigned k = 0;
        for (unsigned place = 0; place < 8; ++place) {
            if (((marks >> place) & 1U) != 0) {
                shuffle = (shuffle & ~(std::uint64_t{0xFF} << (8 * k))) | (std::uint64_t{place} << (8 * k));
                ++k;
            }
        }
        shuffles[0][marks] = shuffle;
        shuffles[1][marks] = shuffle + 8 * every_byte;
    }
    return shuffles;
}

inline constexpr std::array<std::array<std::uint64_t, 256>, 2> gathering_shuffle = gathering_shuffles();

// On 32-bit x86, where the kernels' functions alone are compiled for SSE2,
// GCC warns that a register of sixteen bytes passed to or from a function
// compiled without it changes the ABI. Here they pass only between
// functions that are always inlined into the kernel's own: no such call is
// made.
#if defined(__GNUC__) || defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

// write_kept (see CompressingKernel), sixteen bytes of the block at a time:
// each group of eight gathered by one shuffle into a half of the register,
// and each half stored as eight bytes where the bytes of the groups before
// it end, so that nothing is stored past at + block_size. The bytes kept are
// digits, minus signs and whitespace, and the largest of a byte and ' ' is
// ' ' for whitespace and the byte itself for the others. `Lanes` has, beside
// load and width (see lane_scans.hpp),
//     static Vector max_with_space(Vector v);  // each byte, or ' ' where that is larger
//     static Vector shuffle(Vector v, std::uint64_t low, std::uint64_t high);  // by the indexes of each half
//     static void store_low(char* at, Vector v);   // the first eight bytes
//     static void store_high(char* at, Vector v);  // the last eight bytes
template <typename Lanes>
ODDEVEN_SPLIT_INLINED std::size_t write_kept_by_shuffles(char* at, const char* p, std::uint64_t kept)
{
    constexpr std::size_t group = 8;
    static_assert(Lanes::width == 2 * group);
    std::size_t count = 0;
    for (std::size_t i = 0; i < block_size; i += 2 * group) {
        const auto text = Lanes::max_with_space(Lanes::load(p + i));
        const auto first = static_cast<std::uint8_t>(kept >> i);
        const auto second = static_cast<std::uint8_t>(kept >> (i + group));
        const auto gathered = Lanes::shuffle(text, gathering_shuffle[0][first], gathering_shuffle[1][second]);
        Lanes::store_low(at + count, gathered);
        count += static_cast<std::size_t>(std::popcount(first));
        Lanes::store_high(at + count, gathered);
        count += static_cast<std::size_t>(std::popcount(second));
    }
    return count;
}

#if defined(__GNUC__) || defined(__clang__)
#pragma GCC diagnostic pop
#endif

#endif
