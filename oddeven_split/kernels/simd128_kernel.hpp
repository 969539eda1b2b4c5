// The WebAssembly scanning kernel: a block as four SIMD128 registers of
// sixteen bytes, for the build that runs in a browser or under Node's WASI.
// It compresses as Ssse3Kernel does: marks moved with plain 64-bit
// operations (mark_moves.hpp), the bytes to keep gathered eight at a time
// with a byte swizzle from the gathering tables. WebAssembly has no
// run-time choice of instructions (a module that uses SIMD does not load
// where SIMD is missing), so the build is compiled with -msimd128 throughout
// and every engine that runs the page has it: Chromium, Firefox, Safari
// since 16.4, Node since 16.4. The word kernel stays in the build for the
// tests, which hold this one to it.
#ifndef ODDEVEN_SPLIT_KERNELS_SIMD128_KERNEL_HPP
#define ODDEVEN_SPLIT_KERNELS_SIMD128_KERNEL_HPP

#include "instruction_sets.hpp"

#if ODDEVEN_SPLIT_SIMD128
#include <wasm_simd128.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "block_masks.hpp"
#include "gathering_shuffles.hpp"
#include "mark_moves.hpp"
#include "swar_kernel.hpp"

struct Simd128Kernel {
    static constexpr const char* name = "simd128";
    static constexpr bool compresses = true;
    // move_marks holds only for the masks that a block's numbers make (see
    // move_marks_within_numbers), not for any three masks.
    static constexpr bool moves_marks_within_numbers = true;
    static constexpr std::size_t lanes = 16;

    static bool supported() { return true; }

    static v128_t load(const char* p) { return wasm_v128_load(p); }

    static v128_t bytes(char c) { return wasm_i8x16_splat(c); }

    // 0xFF in each byte from `low` to `low + count - 1`, 0 elsewhere: one
    // unsigned compare after moving `low` to 0, as WebAssembly compares
    // unsigned bytes directly.
    static v128_t bytes_in_range(v128_t v, char low, int count)
    {
        return wasm_u8x16_lt(wasm_i8x16_sub(v, bytes(low)), bytes(static_cast<char>(count)));
    }

    // Bit i set for each byte i whose high bit is set.
    static std::uint64_t mask_of(v128_t marks) { return wasm_i8x16_bitmask(marks); }

    static BlockMasks classify(const char* p)
    {
        BlockMasks masks;
        for (std::size_t i = 0; i < block_size; i += lanes) {
            const v128_t v = load(p + i);
            const v128_t space = wasm_v128_or(wasm_i8x16_eq(v, bytes(' ')), bytes_in_range(v, '\t', '\r' - '\t' + 1));
            const v128_t minus = wasm_i8x16_eq(v, bytes('-'));
            masks.space |= mask_of(space) << i;
            masks.digit |= mask_of(bytes_in_range(v, '0', 10)) << i;
            masks.sign |= mask_of(wasm_v128_or(wasm_i8x16_eq(v, bytes('+')), minus)) << i;
            masks.minus |= mask_of(minus) << i;
            masks.zero |= mask_of(wasm_i8x16_eq(v, bytes('0'))) << i;
            masks.low_bit |= mask_of(wasm_i8x16_shl(v, 7)) << i;  // each byte's lowest bit moved to its highest
        }
        return masks;
    }

    // For each k, keeps the k-th set bit of `to` where the k-th set bit of
    // `from` is in `marks`, for `from` and `to` as the reader gives them:
    // each number's start and a digit of the same number.
    static std::uint64_t move_marks(std::uint64_t marks, std::uint64_t from, std::uint64_t to)
    {
        return move_marks_within_numbers(marks, from, to);
    }

    // As Avx512Kernel::write_kept: writes the bytes of the block at p that
    // `kept` marks, in order, at `at`, each whitespace byte as ' ', and
    // returns how many it wrote. As Ssse3Kernel::write_kept, with
    // WebAssembly's swizzle, which also turns an index of 16 or more into
    // a zero byte.
    static std::size_t write_kept(char* at, const char* p, std::uint64_t kept)
    {
        constexpr std::size_t group = 8;
        std::size_t count = 0;
        for (std::size_t i = 0; i < block_size; i += 2 * group) {
            const v128_t text = wasm_u8x16_max(load(p + i), bytes(' '));
            const auto first = static_cast<std::uint8_t>(kept >> i);
            const auto second = static_cast<std::uint8_t>(kept >> (i + group));
            const v128_t shuffle = wasm_u64x2_make(gathering_shuffle[0][first], gathering_shuffle[1][second]);
            const v128_t gathered = wasm_i8x16_swizzle(text, shuffle);
            wasm_v128_store64_lane(at + count, gathered, 0);
            count += static_cast<std::size_t>(std::popcount(first));
            wasm_v128_store64_lane(at + count, gathered, 1);
            count += static_cast<std::size_t>(std::popcount(second));
        }
        return count;
    }

    // As SwarKernel::count_line_feeds. Each byte lane counts its line feeds
    // (a match is -1, subtracted) for at most 255 rounds, then the lanes are
    // summed in pairs, twice, and the four sums added.
    static std::uint64_t count_line_feeds(const char* from, const char* to)
    {
        constexpr std::ptrdiff_t most_rounds = 255;
        std::uint64_t count = 0;
        while (to - from >= static_cast<std::ptrdiff_t>(lanes)) {
            const std::ptrdiff_t rounds = std::min((to - from) / static_cast<std::ptrdiff_t>(lanes), most_rounds);
            v128_t lane_counts = wasm_i8x16_splat(0);
            for (std::ptrdiff_t round = 0; round < rounds; ++round, from += lanes) {
                lane_counts = wasm_i8x16_sub(lane_counts, wasm_i8x16_eq(load(from), bytes('\n')));
            }
            const v128_t sums = wasm_u32x4_extadd_pairwise_u16x8(wasm_u16x8_extadd_pairwise_u8x16(lane_counts));
            count += static_cast<std::uint64_t>(wasm_u32x4_extract_lane(sums, 0)) + wasm_u32x4_extract_lane(sums, 1) +
                     wasm_u32x4_extract_lane(sums, 2) + wasm_u32x4_extract_lane(sums, 3);
        }
        return count + SwarKernel::count_line_feeds(from, to);
    }
};
#endif

#endif
