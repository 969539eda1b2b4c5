// The scans of the kernels that hold a block in four registers of sixteen
// bytes (Sse2Kernel, and through it Ssse3Kernel; Simd128Kernel), written
// once over a thin type for the bytes of one register, as the fastest SIMD
// parsers write theirs: the kernel gives the instructions (its Lanes), the
// loop over the block is here. (Avx2Kernel writes the loop out for its
// 32-byte registers: see there.) A Lanes type has
//     using Vector = ...;                    // one register of `width` bytes
//     static constexpr std::size_t width;
//     static Vector load(const char* p);
//     static Vector equal(Vector v, char c);             // 0xFF where a byte is c, 0 elsewhere
//     static Vector in_range(Vector v, char low, int count);  // 0xFF from low to low + count - 1
//     static Vector either(Vector a, Vector b);          // bitwise or
//     static Vector low_bits_up(Vector v);   // each byte's lowest bit moved to its highest
//     static std::uint64_t mask_of(Vector marks);        // bit i: the highest bit of byte i
// and, for count_line_feeds_by_lanes,
//     static Vector zero();
//     static Vector subtract(Vector a, Vector b);        // byte by byte, modulo 256
//     static std::uint64_t sum_of_bytes(Vector v);
// Each function of a Lanes type is compiled for the kernel's instructions;
// the reader's loops, compiled for them as well (compiled_for), inline them.
#ifndef ODDEVEN_SPLIT_KERNELS_LANE_SCANS_HPP
#define ODDEVEN_SPLIT_KERNELS_LANE_SCANS_HPP

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "block_masks.hpp"
#include "instruction_sets.hpp"
#include "swar_kernel.hpp"

// On 32-bit x86, where the kernels' functions alone are compiled for SSE2,
// GCC warns that a register of sixteen bytes passed to or from a function
// compiled without it changes the ABI. Here they pass only between
// functions that are always inlined into the kernel's own: no such call is
// made.
#if defined(__GNUC__) || defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

// The masks of the block at p, a register of Lanes at a time.
template <typename Lanes>
ODDEVEN_SPLIT_INLINED BlockMasks classify_by_lanes(const char* p)
{
    BlockMasks masks;
    for (std::size_t i = 0; i < block_size; i += Lanes::width) {
        const auto v = Lanes::load(p + i);
        const auto space = Lanes::either(Lanes::equal(v, ' '), Lanes::in_range(v, '\t', '\r' - '\t' + 1));
        const auto minus = Lanes::equal(v, '-');
        masks.space |= Lanes::mask_of(space) << i;
        masks.digit |= Lanes::mask_of(Lanes::in_range(v, '0', 10)) << i;
        masks.sign |= Lanes::mask_of(Lanes::either(Lanes::equal(v, '+'), minus)) << i;
        masks.minus |= Lanes::mask_of(minus) << i;
        masks.zero |= Lanes::mask_of(Lanes::equal(v, '0')) << i;
        masks.low_bit |= Lanes::mask_of(Lanes::low_bits_up(v)) << i;
    }
    return masks;
}

// As SwarKernel::count_line_feeds. Each byte lane counts its line feeds (a
// match is -1, subtracted) for at most 255 rounds, then the lanes are summed;
// the bytes after the last whole register, word by word.
template <typename Lanes>
ODDEVEN_SPLIT_INLINED std::uint64_t count_line_feeds_by_lanes(const char* from, const char* to)
{
    constexpr std::ptrdiff_t most_rounds = 255;
    constexpr auto width = static_cast<std::ptrdiff_t>(Lanes::width);
    std::uint64_t count = 0;
    while (to - from >= width) {
        const std::ptrdiff_t rounds = std::min((to - from) / width, most_rounds);
        auto lane_counts = Lanes::zero();
        for (std::ptrdiff_t round = 0; round < rounds; ++round, from += width) {
            lane_counts = Lanes::subtract(lane_counts, Lanes::equal(Lanes::load(from), '\n'));
        }
        count += Lanes::sum_of_bytes(lane_counts);
    }
    return count + SwarKernel::count_line_feeds(from, to);
}

#if defined(__GNUC__) || defined(__clang__)
#pragma GCC diagnostic pop
#endif

#endif
