// The SSSE3 scanning kernel, which compresses without BMI2: it classifies as
// the SSE2 kernel does, moves marks with plain 64-bit operations
// (mark_moves.hpp), and gathers the bytes to keep eight at a time with
// SSSE3's byte shuffle. It is the kernel of the x86 processors without AVX2,
// and of those whose pdep and pext are microcoded (AMD's before Zen 3). On
// x86-64 and 32-bit x86 with GCC or Clang, chosen at run time
// (instruction_sets.hpp).
#ifndef ODDEVEN_SPLIT_KERNELS_SSSE3_KERNEL_HPP
#define ODDEVEN_SPLIT_KERNELS_SSSE3_KERNEL_HPP

#include "instruction_sets.hpp"

#if ODDEVEN_SPLIT_SSSE3
#include <tmmintrin.h>

#include <bit>
#include <cstddef>
#include <cstdint>

#include "block_masks.hpp"
#include "gathering_shuffles.hpp"
#include "mark_moves.hpp"
#include "sse2_kernel.hpp"

// The compressing kernel for processors with SSSE3: Sse2Kernel's four
// registers of sixteen bytes classify the block, and write_kept gathers the
// bytes to keep with a shuffle from a table for each group of eight. The
// reader runs it compiled for these instructions (compiled_for).
struct Ssse3Kernel {
    static constexpr const char* name = "ssse3";
    static constexpr bool compresses = true;
    // move_marks holds only for the masks that a block's numbers make (see
    // move_marks_within_numbers), not for any three masks as BMI2's does.
    static constexpr bool moves_marks_within_numbers = true;

    // Whether this processor runs the kernel.
    static bool supported()
    {
        __builtin_cpu_init();
        return static_cast<bool>(__builtin_cpu_supports("ssse3")) &&
               static_cast<bool>(__builtin_cpu_supports("popcnt"));
    }

    ODDEVEN_SPLIT_SSSE3_CODE static BlockMasks classify(const char* p) { return Sse2Kernel::classify(p); }

    // For each k, keeps the k-th set bit of `to` where the k-th set bit of
    // `from` is in `marks`, for `from` and `to` as the reader gives them:
    // each number's start and a digit of the same number.
    ODDEVEN_SPLIT_SSSE3_CODE static std::uint64_t move_marks(std::uint64_t marks, std::uint64_t from, std::uint64_t to)
    {
        return move_marks_within_numbers(marks, from, to);
    }

    // As Avx512Kernel::write_kept: writes the bytes of the block at p that
    // `kept` marks, in order, at `at`, each whitespace byte as ' ', and
    // returns how many it wrote. Sixteen bytes at a time, each group of
    // eight gathered by one shuffle into a half of the register, and each
    // half stored as eight bytes where the bytes of the groups before it
    // end, so that nothing is stored past at + block_size.
    ODDEVEN_SPLIT_SSSE3_CODE static std::size_t write_kept(char* at, const char* p, std::uint64_t kept)
    {
        constexpr std::size_t group = 8;
        std::size_t count = 0;
        for (std::size_t i = 0; i < block_size; i += 2 * group) {
            const __m128i text =
                _mm_max_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), _mm_set1_epi8(' '));
            const auto first = static_cast<std::uint8_t>(kept >> i);
            const auto second = static_cast<std::uint8_t>(kept >> (i + group));
            const __m128i shuffle = _mm_set_epi64x(static_cast<long long>(gathering_shuffle[1][second]),
                static_cast<long long>(gathering_shuffle[0][first]));
            const __m128i gathered = _mm_shuffle_epi8(text, shuffle);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(at + count), gathered);
            count += static_cast<std::size_t>(std::popcount(first));
            _mm_storeh_pi(reinterpret_cast<__m64*>(at + count), _mm_castsi128_ps(gathered));
            count += static_cast<std::size_t>(std::popcount(second));
        }
        return count;
    }

    ODDEVEN_SPLIT_SSSE3_CODE static std::uint64_t count_line_feeds(const char* from, const char* to)
    {
        return Sse2Kernel::count_line_feeds(from, to);
    }
};
#endif

#endif
