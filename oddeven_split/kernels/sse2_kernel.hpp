// The SSE2 scanning kernel: a block as four registers of sixteen bytes, its
// numbers read one by one (it does not compress). On x86-64 every processor
// has SSE2 and the compiler targets it; on 32-bit x86 each function that
// touches the registers is compiled for SSE2 alone (ODDEVEN_SPLIT_SSE2_CODE)
// and the kernel is chosen at run time (instruction_sets.hpp).
#ifndef ODDEVEN_SPLIT_KERNELS_SSE2_KERNEL_HPP
#define ODDEVEN_SPLIT_KERNELS_SSE2_KERNEL_HPP

#include "instruction_sets.hpp"
#include "x86_features.hpp"

#if ODDEVEN_SPLIT_SSE2
#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

#include "block_masks.hpp"
#include "compiled_for.hpp"
#include "lane_scans.hpp"

// One SSE2 register's bytes, for lane_scans.hpp.
struct Sse2Lanes {
    using Vector = __m128i;
    static constexpr std::size_t width = 16;

    ODDEVEN_SPLIT_SSE2_CODE static Vector load(const char* p)
    {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    }

    ODDEVEN_SPLIT_SSE2_CODE static Vector equal(Vector v, char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); }

    // SSE2 compares signed bytes only: adding 128 - low, mod 256, maps the
    // range onto -128 to -128 + count - 1 and keeps every other byte above it.
    ODDEVEN_SPLIT_SSE2_CODE static Vector in_range(Vector v, char low, int count)
    {
        const __m128i shifted = _mm_add_epi8(v, _mm_set1_epi8(static_cast<char>(-128 - low)));
        return _mm_cmplt_epi8(shifted, _mm_set1_epi8(static_cast<char>(-128 + count)));
    }

    ODDEVEN_SPLIT_SSE2_CODE static Vector either(Vector a, Vector b) { return _mm_or_si128(a, b); }

    ODDEVEN_SPLIT_SSE2_CODE static Vector low_bits_up(Vector v) { return _mm_slli_epi16(v, 7); }

    ODDEVEN_SPLIT_SSE2_CODE static std::uint64_t mask_of(Vector marks)
    {
        return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(marks)));
    }

    ODDEVEN_SPLIT_SSE2_CODE static Vector zero() { return _mm_setzero_si128(); }

    ODDEVEN_SPLIT_SSE2_CODE static Vector subtract(Vector a, Vector b) { return _mm_sub_epi8(a, b); }

    // The sums of each half's bytes (psadbw), added.
    ODDEVEN_SPLIT_SSE2_CODE static std::uint64_t sum_of_bytes(Vector v)
    {
        const __m128i halves = _mm_sad_epu8(v, _mm_setzero_si128());
        return static_cast<unsigned>(_mm_cvtsi128_si32(halves)) +
               static_cast<unsigned>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(halves, halves)));
    }
};

struct Sse2Kernel {
    static constexpr const char* name = "sse2";
    static constexpr bool compresses = false;

    static bool supported()
    {
#if ODDEVEN_SPLIT_SSE2 == 2
        return x86_features().sse2;
#else
        return true;
#endif
    }

    ODDEVEN_SPLIT_SSE2_CODE static BlockMasks classify(const char* p)
    {
        return classify_by_lanes<Sse2Lanes>(p);
    }

    ODDEVEN_SPLIT_SSE2_CODE static std::uint64_t count_line_feeds(const char* from, const char* to)
    {
        return count_line_feeds_by_lanes<Sse2Lanes>(from, to);
    }
};
static_assert(ScanningKernel<Sse2Kernel>);
#if ODDEVEN_SPLIT_SSE2 == 2
ODDEVEN_SPLIT_COMPILED_FOR(Sse2Kernel, ODDEVEN_SPLIT_SSE2_CODE);
#endif
#endif

#endif
