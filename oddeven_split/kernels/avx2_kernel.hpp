// The AVX2 scanning kernel, which compresses as the AVX-512 kernel does with
// the instructions of processors without AVX-512: two registers of 32 bytes
// classify the block, BMI2's pdep and pext move marks, and the bytes to keep
// are gathered eight at a time with SSSE3's byte shuffle, which every AVX2
// processor has (Ssse3Kernel::write_kept, VEX-encoded here). On x86-64 with
// GCC or Clang, chosen at run time where pdep and pext are fast
// (instruction_sets.hpp, and preferred() below); the reader runs it compiled
// for these instructions (compiled_for).
#ifndef ODDEVEN_SPLIT_KERNELS_AVX2_KERNEL_HPP
#define ODDEVEN_SPLIT_KERNELS_AVX2_KERNEL_HPP

#include "instruction_sets.hpp"
#include "x86_features.hpp"

#if ODDEVEN_SPLIT_AVX2
#include <immintrin.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "block_masks.hpp"
#include "compiled_for.hpp"
#include "ssse3_kernel.hpp"
#include "swar_kernel.hpp"

// Whether BMI2's pdep and pext, of which move_marks is made, are microcoded
// on the processor whose cpuid vendor is `vendor` and whose signature (leaf 1,
// eax) is `signature`. They are on AMD's processors before Zen 3, families
// 15h to 18h: Excavator, Zen, Zen+, Zen 2 and Hygon's Dhyana, a Zen. Each
// then takes tens to hundreds of cycles, depending on the mask, where
// Intel's processors since Haswell and AMD's since Zen 3 take three. The
// compressing path makes four of them for each block: there the SSSE3
// kernel, which moves marks with shifts (mark_moves.hpp), is chosen instead.
constexpr bool bit_moves_are_microcoded(std::string_view vendor, std::uint32_t signature)
{
    const std::uint32_t base_family = (signature >> 8) & 0xF;
    const std::uint32_t family = base_family == 0xF ? base_family + ((signature >> 20) & 0xFF) : base_family;
    return (vendor == "AuthenticAMD" || vendor == "HygonGenuine") && family < 0x19;
}

// The same for this processor.
inline bool bit_moves_are_microcoded()
{
    const auto vendor_leaf = cpuid_leaf(0);
    const auto signature_leaf = cpuid_leaf(1);
    if (!vendor_leaf || !signature_leaf) {
        return false;
    }
    char vendor[12];  // ebx, edx, ecx
    std::memcpy(vendor, &(*vendor_leaf)[1], 4);
    std::memcpy(vendor + 4, &(*vendor_leaf)[3], 4);
    std::memcpy(vendor + 8, &(*vendor_leaf)[2], 4);
    return bit_moves_are_microcoded(std::string_view(vendor, sizeof vendor), (*signature_leaf)[0]);
}

// Its classify is the loop of lane_scans.hpp written out for 32-byte
// registers: a function template compiled without AVX cannot take or return
// them (Clang refuses the call, GCC warns that the ABI changes), and no
// template parameter can give it the target attribute that would allow it.
struct Avx2Kernel {
    static constexpr const char* name = "avx2";
    static constexpr bool compresses = true;
    static constexpr std::size_t lanes = 32;

    static bool supported()
    {
        const X86Features& has = x86_features();
        return has.avx2 && has.bmi1 && has.bmi2 && has.popcnt && has.lzcnt;
    }

    // Not where pdep and pext are microcoded (see bit_moves_are_microcoded):
    // the SSSE3 kernel is chosen there, though this one runs.
    static bool preferred() { return !bit_moves_are_microcoded(); }

    ODDEVEN_SPLIT_AVX2_CODE static __m256i load(const char* p)
    {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    }

    ODDEVEN_SPLIT_AVX2_CODE static __m256i bytes(char c) { return _mm256_set1_epi8(c); }

    // As Sse2Lanes::in_range.
    ODDEVEN_SPLIT_AVX2_CODE static __m256i bytes_in_range(__m256i v, char low, int count)
    {
        const __m256i shifted = _mm256_add_epi8(v, bytes(static_cast<char>(-128 - low)));
        return _mm256_cmpgt_epi8(bytes(static_cast<char>(-128 + count)), shifted);
    }

    ODDEVEN_SPLIT_AVX2_CODE static std::uint64_t mask_of(__m256i marks)
    {
        return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(marks)));
    }

    ODDEVEN_SPLIT_AVX2_CODE static BlockMasks classify(const char* p)
    {
        BlockMasks masks;
        for (std::size_t i = 0; i < block_size; i += lanes) {
            const __m256i v = load(p + i);
            const __m256i space =
                _mm256_or_si256(_mm256_cmpeq_epi8(v, bytes(' ')), bytes_in_range(v, '\t', '\r' - '\t' + 1));
            const __m256i minus = _mm256_cmpeq_epi8(v, bytes('-'));
            masks.space |= mask_of(space) << i;
            masks.digit |= mask_of(bytes_in_range(v, '0', 10)) << i;
            masks.sign |= mask_of(_mm256_or_si256(_mm256_cmpeq_epi8(v, bytes('+')), minus)) << i;
            masks.minus |= mask_of(minus) << i;
            masks.zero |= mask_of(_mm256_cmpeq_epi8(v, bytes('0'))) << i;
            masks.low_bit |= mask_of(_mm256_slli_epi16(v, 7)) << i;  // each byte's lowest bit moved to its highest
        }
        return masks;
    }

    ODDEVEN_SPLIT_AVX2_CODE static std::uint64_t move_marks(std::uint64_t marks, std::uint64_t from, std::uint64_t to)
    {
        return _pdep_u64(_pext_u64(marks, from), to);
    }

    ODDEVEN_SPLIT_AVX2_CODE static std::size_t write_kept(char* at, const char* p, std::uint64_t kept)
    {
        return Ssse3Kernel::write_kept(at, p, kept);
    }

    // A register's line feeds at a time, counted by popcount.
    ODDEVEN_SPLIT_AVX2_CODE static std::uint64_t count_line_feeds(const char* from, const char* to)
    {
        std::uint64_t count = 0;
        for (; to - from >= static_cast<std::ptrdiff_t>(lanes); from += lanes) {
            count += static_cast<std::uint64_t>(std::popcount(
                static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(load(from), bytes('\n'))))));
        }
        return count + SwarKernel::count_line_feeds(from, to);
    }
};
static_assert(ScanningKernel<Avx2Kernel> && HasPreference<Avx2Kernel>);
ODDEVEN_SPLIT_COMPILED_FOR(Avx2Kernel, ODDEVEN_SPLIT_AVX2_CODE);
#endif

#endif
