// The AVX-512 scanning kernel, the widest, which compresses: the whole block
// in one register, compares that answer in bit masks directly, VBMI2's byte
// compression for the bytes to keep, BMI2's pdep and pext to move marks
// from one number's bit to another's. On x86-64 with GCC or Clang, chosen at
// run time (instruction_sets.hpp); the reader runs it compiled for these
// instructions (compiled_for).
#ifndef ODDEVEN_SPLIT_KERNELS_AVX512_KERNEL_HPP
#define ODDEVEN_SPLIT_KERNELS_AVX512_KERNEL_HPP

#include "instruction_sets.hpp"
#include "x86_features.hpp"

#if ODDEVEN_SPLIT_AVX512
#include <immintrin.h>

#include <bit>
#include <cstddef>
#include <cstdint>

#include "block_masks.hpp"
#include "compiled_for.hpp"

struct Avx512Kernel {
    static constexpr const char* name = "avx512";
    static constexpr bool compresses = true;

    static bool supported()
    {
        const X86Features& has = x86_features();
        return has.avx512f && has.avx512bw && has.avx512vbmi2 && has.bmi1 && has.bmi2 && has.popcnt && has.lzcnt;
    }

    ODDEVEN_SPLIT_AVX512_CODE static __m512i load(const char* p) { return _mm512_loadu_si512(p); }

    ODDEVEN_SPLIT_AVX512_CODE static __m512i bytes(char c) { return _mm512_set1_epi8(c); }

    ODDEVEN_SPLIT_AVX512_CODE static std::uint64_t bytes_in_range(__m512i v, char low, int count)
    {
        return _mm512_cmplt_epu8_mask(_mm512_sub_epi8(v, bytes(low)), bytes(static_cast<char>(count)));
    }

    ODDEVEN_SPLIT_AVX512_CODE static BlockMasks classify(const char* p)
    {
        const __m512i v = load(p);
        BlockMasks masks;
        masks.space = _mm512_cmpeq_epi8_mask(v, bytes(' ')) | bytes_in_range(v, '\t', '\r' - '\t' + 1);
        masks.digit = bytes_in_range(v, '0', 10);
        masks.minus = _mm512_cmpeq_epi8_mask(v, bytes('-'));
        masks.sign = _mm512_cmpeq_epi8_mask(v, bytes('+')) | masks.minus;
        masks.zero = _mm512_cmpeq_epi8_mask(v, bytes('0'));
        masks.low_bit = _mm512_test_epi8_mask(v, bytes(1));
        return masks;
    }

    ODDEVEN_SPLIT_AVX512_CODE static std::uint64_t move_marks(std::uint64_t marks, std::uint64_t from, std::uint64_t to)
    {
        return _pdep_u64(_pext_u64(marks, from), to);
    }

    // The largest of a byte and ' ' is ' ' for whitespace and the byte
    // itself for the others that are kept (digits, minus signs). Stores a
    // whole block at `at`, whatever the number of bytes kept.
    ODDEVEN_SPLIT_AVX512_CODE static std::size_t write_kept(char* at, const char* p, std::uint64_t kept)
    {
        const __m512i text = _mm512_max_epu8(load(p), bytes(' '));
        _mm512_storeu_si512(at, _mm512_maskz_compress_epi8(kept, text));
        return static_cast<std::size_t>(std::popcount(kept));
    }

    // As SwarKernel::count_line_feeds; the last bytes, fewer than a block,
    // through a masked load, which reads no byte outside the mask.
    ODDEVEN_SPLIT_AVX512_CODE static std::uint64_t count_line_feeds(const char* from, const char* to)
    {
        std::uint64_t count = 0;
        for (; to - from >= static_cast<std::ptrdiff_t>(block_size); from += block_size) {
            count += static_cast<std::uint64_t>(std::popcount(_mm512_cmpeq_epi8_mask(load(from), bytes('\n'))));
        }
        const auto rest = static_cast<unsigned>(to - from);
        const std::uint64_t in_rest = rest == 0 ? 0 : ~std::uint64_t{0} >> (block_size - rest);
        const __m512i last = _mm512_maskz_loadu_epi8(in_rest, from);
        return count +
               static_cast<std::uint64_t>(std::popcount(_mm512_mask_cmpeq_epi8_mask(in_rest, last, bytes('\n'))));
    }
};
static_assert(ScanningKernel<Avx512Kernel>);
ODDEVEN_SPLIT_COMPILED_FOR(Avx512Kernel, ODDEVEN_SPLIT_AVX512_CODE);
#endif

#endif
