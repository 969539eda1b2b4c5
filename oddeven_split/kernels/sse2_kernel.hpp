// The SSE2 scanning kernel: a block as four registers of sixteen bytes. On
// x86-64 every processor has SSE2 and the compiler targets it; on 32-bit x86
// the kernel is compiled for SSE2 alone and chosen at run time
// (instruction_sets.hpp).
#ifndef ODDEVEN_SPLIT_KERNELS_SSE2_KERNEL_HPP
#define ODDEVEN_SPLIT_KERNELS_SSE2_KERNEL_HPP

#include "instruction_sets.hpp"

#if ODDEVEN_SPLIT_SSE2
#include <emmintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "block_masks.hpp"
#include "swar_kernel.hpp"

// The wide kernel: four SSE2 registers of sixteen bytes. Each function that
// touches them is compiled for SSE2 (ODDEVEN_SPLIT_SSE2_CODE), also where
// the rest of the program is not.
struct Sse2Kernel {
    static constexpr const char* name = "sse2";
    static constexpr bool compresses = false;
    static constexpr std::size_t lanes = 16;

    // Whether this processor runs the kernel.
    static bool supported()
    {
#if ODDEVEN_SPLIT_SSE2 == 2
        __builtin_cpu_init();
        return __builtin_cpu_supports("sse2") != 0;
#else
        return true;
#endif
    }

    ODDEVEN_SPLIT_SSE2_CODE static __m128i load(const char* p)
    {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    }

    ODDEVEN_SPLIT_SSE2_CODE static __m128i bytes(char c)
    {
        return _mm_set1_epi8(c);
    }

    // 0xFF in each byte from `low` to `low + count - 1`, 0 elsewhere. SSE2
    // compares signed bytes only: adding 128 - low, mod 256, maps the range
    // onto -128 to -128 + count - 1 and keeps every other byte above it.
    ODDEVEN_SPLIT_SSE2_CODE static __m128i bytes_in_range(__m128i v, char low, int count)
    {
        const __m128i shifted = _mm_add_epi8(v, bytes(static_cast<char>(-128 - low)));
        return _mm_cmplt_epi8(shifted, bytes(static_cast<char>(-128 + count)));
    }

    ODDEVEN_SPLIT_SSE2_CODE static std::uint64_t mask_of(__m128i marks)
    {
        return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(marks)));
    }

    ODDEVEN_SPLIT_SSE2_CODE static BlockMasks classify(const char* p)
    {
        BlockMasks masks;
        for (std::size_t i = 0; i < block_size; i += lanes) {
            const __m128i v = load(p + i);
            const __m128i space = _mm_or_si128(_mm_cmpeq_epi8(v, bytes(' ')), bytes_in_range(v, '\t', '\r' - '\t' + 1));
            const __m128i minus = _mm_cmpeq_epi8(v, bytes('-'));
            masks.space |= mask_of(space) << i;
            masks.digit |= mask_of(bytes_in_range(v, '0', 10)) << i;
            masks.sign |= mask_of(_mm_or_si128(_mm_cmpeq_epi8(v, bytes('+')), minus)) << i;
            masks.minus |= mask_of(minus) << i;
            masks.zero |= mask_of(_mm_cmpeq_epi8(v, bytes('0'))) << i;
            masks.low_bit |= mask_of(_mm_slli_epi16(v, 7)) << i;  // each byte's lowest bit moved to its highest
        }
        return masks;
    }

    // As SwarKernel::count_line_feeds. Each byte lane counts its line feeds
    // (a match is -1, subtracted) for at most 255 rounds, then the lanes are
    // summed.
    ODDEVEN_SPLIT_SSE2_CODE static std::uint64_t count_line_feeds(const char* from, const char* to)
    {
        constexpr std::ptrdiff_t most_rounds = 255;
        std::uint64_t count = 0;
        while (to - from >= static_cast<std::ptrdiff_t>(lanes)) {
            const std::ptrdiff_t rounds = std::min((to - from) / static_cast<std::ptrdiff_t>(lanes), most_rounds);
            __m128i lane_counts = _mm_setzero_si128();
            for (std::ptrdiff_t round = 0; round < rounds; ++round, from += lanes) {
                lane_counts = _mm_sub_epi8(lane_counts, _mm_cmpeq_epi8(load(from), bytes('\n')));
            }
            const __m128i halves = _mm_sad_epu8(lane_counts, _mm_setzero_si128());
            count += static_cast<unsigned>(_mm_cvtsi128_si32(halves)) +
                     static_cast<unsigned>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(halves, halves)));
        }
        return count + SwarKernel::count_line_feeds(from, to);
    }
};
#endif

#endif
