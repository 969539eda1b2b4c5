// The SSSE3 scanning kernel, which compresses without BMI2: it classifies as
// the SSE2 kernel does, moves marks with plain 64-bit operations
// (mark_moves.hpp), and gathers the bytes to keep eight at a time with
// SSSE3's byte shuffle (gathering_shuffles.hpp). It is the kernel of the x86
// processors without AVX2, and of those whose pdep and pext are microcoded
// (AMD's before Zen 3). On x86-64 and 32-bit x86 with GCC or Clang, chosen
// at run time (instruction_sets.hpp); the reader runs it compiled for these
// instructions (compiled_for).
#ifndef ODDEVEN_SPLIT_KERNELS_SSSE3_KERNEL_HPP
#define ODDEVEN_SPLIT_KERNELS_SSSE3_KERNEL_HPP

#include "instruction_sets.hpp"
#include "x86_features.hpp"

#if ODDEVEN_SPLIT_SSSE3
#include <tmmintrin.h>

#include <cstddef>
#include <cstdint>

#include "block_masks.hpp"
#include "compiled_for.hpp"
#include "gathering_shuffles.hpp"
#include "mark_moves.hpp"
#include "sse2_kernel.hpp"

// Sse2Lanes with what write_kept_by_shuffles asks, SSSE3's byte shuffle among it.
struct Ssse3Lanes : Sse2Lanes {
    ODDEVEN_SPLIT_SSSE3_CODE static Vector max_with_space(Vector v) { return _mm_max_epu8(v, _mm_set1_epi8(' ')); }

    ODDEVEN_SPLIT_SSSE3_CODE static Vector shuffle(Vector v, std::uint64_t low, std::uint64_t high)
    {
        return _mm_shuffle_epi8(v, _mm_set_epi64x(static_cast<long long>(high), static_cast<long long>(low)));
    }

    ODDEVEN_SPLIT_SSSE3_CODE static void store_low(char* at, Vector v)
    {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(at), v);
    }

    ODDEVEN_SPLIT_SSSE3_CODE static void store_high(char* at, Vector v)
    {
        _mm_storeh_pi(reinterpret_cast<__m64*>(at), _mm_castsi128_ps(v));
    }
};

struct Ssse3Kernel {
    static constexpr const char* name = "ssse3";
    static constexpr bool compresses = true;
    static constexpr bool moves_marks_within_numbers = true;

    static bool supported() { return x86_features().ssse3 && x86_features().popcnt; }

    ODDEVEN_SPLIT_SSSE3_CODE static BlockMasks classify(const char* p) { return Sse2Kernel::classify(p); }

    ODDEVEN_SPLIT_SSSE3_CODE static std::uint64_t move_marks(std::uint64_t marks, std::uint64_t from, std::uint64_t to)
    {
        return move_marks_within_numbers(marks, from, to);
    }

    ODDEVEN_SPLIT_SSSE3_CODE static std::size_t write_kept(char* at, const char* p, std::uint64_t kept)
    {
        return write_kept_by_shuffles<Ssse3Lanes>(at, p, kept);
    }

    ODDEVEN_SPLIT_SSSE3_CODE static std::uint64_t count_line_feeds(const char* from, const char* to)
    {
        return Sse2Kernel::count_line_feeds(from, to);
    }
};
static_assert(ScanningKernel<Ssse3Kernel> && MovesMarksWithinNumbers<Ssse3Kernel>);
ODDEVEN_SPLIT_COMPILED_FOR(Ssse3Kernel, ODDEVEN_SPLIT_SSSE3_CODE);
#endif

#endif
