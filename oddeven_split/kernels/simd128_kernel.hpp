// The WebAssembly scanning kernel: a block as four SIMD128 registers of
// sixteen bytes, for the build that runs in a browser or under Node's WASI.
// It compresses as Ssse3Kernel does: marks moved with plain 64-bit
// operations (mark_moves.hpp), the bytes to keep gathered eight at a time
// with a byte swizzle (gathering_shuffles.hpp). WebAssembly has no run-time
// choice of instructions (a module that uses SIMD does not load where SIMD
// is missing), so the build is compiled with -msimd128 throughout and every
// engine that runs the page has it: Chromium, Firefox, Safari since 16.4,
// Node since 16.4. The word kernel stays in the build for the tests, which
// hold this one to it.
#ifndef ODDEVEN_SPLIT_KERNELS_SIMD128_KERNEL_HPP
#define ODDEVEN_SPLIT_KERNELS_SIMD128_KERNEL_HPP

#include "instruction_sets.hpp"

#if ODDEVEN_SPLIT_SIMD128
#include <wasm_simd128.h>

#include <cstddef>
#include <cstdint>

#include "block_masks.hpp"
#include "gathering_shuffles.hpp"
#include "lane_scans.hpp"
#include "mark_moves.hpp"

// One SIMD128 register's bytes, for lane_scans.hpp and write_kept_by_shuffles.
struct Simd128Lanes {
    using Vector = v128_t;
    static constexpr std::size_t width = 16;

    static Vector load(const char* p) { return wasm_v128_load(p); }

    static Vector equal(Vector v, char c) { return wasm_i8x16_eq(v, wasm_i8x16_splat(c)); }

    // One unsigned compare after moving `low` to 0, as WebAssembly compares
    // unsigned bytes directly.
    static Vector in_range(Vector v, char low, int count)
    {
        return wasm_u8x16_lt(wasm_i8x16_sub(v, wasm_i8x16_splat(low)), wasm_i8x16_splat(static_cast<char>(count)));
    }

    static Vector either(Vector a, Vector b) { return wasm_v128_or(a, b); }

    static Vector low_bits_up(Vector v) { return wasm_i8x16_shl(v, 7); }

    static std::uint64_t mask_of(Vector marks) { return wasm_i8x16_bitmask(marks); }

    static Vector zero() { return wasm_i8x16_splat(0); }

    static Vector subtract(Vector a, Vector b) { return wasm_i8x16_sub(a, b); }

    // The bytes summed in pairs, twice, and the four sums added.
    static std::uint64_t sum_of_bytes(Vector v)
    {
        const v128_t sums = wasm_u32x4_extadd_pairwise_u16x8(wasm_u16x8_extadd_pairwise_u8x16(v));
        return static_cast<std::uint64_t>(wasm_u32x4_extract_lane(sums, 0)) + wasm_u32x4_extract_lane(sums, 1) +
               wasm_u32x4_extract_lane(sums, 2) + wasm_u32x4_extract_lane(sums, 3);
    }

    static Vector max_with_space(Vector v) { return wasm_u8x16_max(v, wasm_i8x16_splat(' ')); }

    // WebAssembly's swizzle turns an index of 16 or more into a zero byte,
    // as the tables' 0x80 and 0x88 ask.
    static Vector shuffle(Vector v, std::uint64_t low, std::uint64_t high)
    {
        return wasm_i8x16_swizzle(v, wasm_u64x2_make(low, high));
    }

    static void store_low(char* at, Vector v) { wasm_v128_store64_lane(at, v, 0); }

    static void store_high(char* at, Vector v) { wasm_v128_store64_lane(at, v, 1); }
};

struct Simd128Kernel {
    static constexpr const char* name = "simd128";
    static constexpr bool compresses = true;
    static constexpr bool moves_marks_within_numbers = true;

    static bool supported() { return true; }

    static BlockMasks classify(const char* p) { return classify_by_lanes<Simd128Lanes>(p); }

    static std::uint64_t move_marks(std::uint64_t marks, std::uint64_t from, std::uint64_t to)
    {
        return move_marks_within_numbers(marks, from, to);
    }

    static std::size_t write_kept(char* at, const char* p, std::uint64_t kept)
    {
        return write_kept_by_shuffles<Simd128Lanes>(at, p, kept);
    }

    static std::uint64_t count_line_feeds(const char* from, const char* to)
    {
        return count_line_feeds_by_lanes<Simd128Lanes>(from, to);
    }
};
static_assert(ScanningKernel<Simd128Kernel> && MovesMarksWithinNumbers<Simd128Kernel>);
#endif

#endif
