// The tables of the byte shuffles that gather the bytes to keep of a group of
// eight, for the compressing kernels that keep bytes with a shuffle
// (_mm_shuffle_epi8 on x86, wasm_i8x16_swizzle in WebAssembly) rather than
// with a compress instruction: Avx2Kernel, Ssse3Kernel and Simd128Kernel.
#ifndef ODDEVEN_SPLIT_KERNELS_GATHERING_SHUFFLES_HPP
#define ODDEVEN_SPLIT_KERNELS_GATHERING_SHUFFLES_HPP

#include <array>
#include <cstdint>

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

#endif
