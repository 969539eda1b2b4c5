// What this x86 processor, and its operating system, let the program run:
// read from cpuid and XGETBV once, for the supported() of the kernels that
// are chosen at run time. Empty where the build has no such kernel.
#ifndef ODDEVEN_SPLIT_KERNELS_X86_FEATURES_HPP
#define ODDEVEN_SPLIT_KERNELS_X86_FEATURES_HPP

#include "instruction_sets.hpp"

#if ODDEVEN_SPLIT_SSE2 == 2 || ODDEVEN_SPLIT_SSSE3 || ODDEVEN_SPLIT_AVX2 || ODDEVEN_SPLIT_AVX512
#include <cpuid.h>
#include <immintrin.h>

#include <array>
#include <optional>

// The registers eax, ebx, ecx and edx that cpuid answers for `leaf` and
// `subleaf` (ecx), or nothing where the processor has no such leaf: the
// largest basic or extended leaf, asked first (leaf 0 or 0x80000000), is
// below it, or, on 32-bit x86, the processor has no cpuid at all.
inline std::optional<std::array<unsigned, 4>> cpuid_leaf(unsigned leaf, unsigned subleaf = 0)
{
    unsigned eax = 0;
    unsigned ebx = 0;
    unsigned ecx = 0;
    unsigned edx = 0;
    if (__get_cpuid_count(leaf, subleaf, &eax, &ebx, &ecx, &edx) == 0) {
        return std::nullopt;
    }
    return std::array<unsigned, 4>{eax, ebx, ecx, edx};
}

// The instructions that the x86 kernels are compiled for, as this processor
// and its operating system let the program run them, read from cpuid alone.
// Not from GCC's __builtin_cpu_supports: GCC 12's reports no feature at all
// on a vendor it does not know (Hygon's Dhyana, a Zen), and neither GCC's
// nor Clang's can ask for lzcnt. Each kernel's supported() requires every
// feature of its target attributes (instruction_sets.hpp).
struct X86Features {
    bool sse2 = false;         // leaf 1, edx bit 26
    bool ssse3 = false;        // leaf 1, ecx bit 9
    bool popcnt = false;       // leaf 1, ecx bit 23
    bool lzcnt = false;        // leaf 0x80000001, ecx bit 5 (ABM)
    bool bmi1 = false;         // leaf 7, ebx bit 3
    bool bmi2 = false;         // leaf 7, ebx bit 8
    bool avx2 = false;         // leaf 7, ebx bit 5, with AVX and the registers saved
    bool avx512f = false;      // leaf 7, ebx bit 16, with the registers saved
    bool avx512bw = false;     // leaf 7, ebx bit 30, with the registers saved
    bool avx512vbmi2 = false;  // leaf 7, ecx bit 6, with the registers saved
};

// XCR0, the register states that the operating system saves and restores
// across a switch of tasks; asked only where cpuid says that the system
// has enabled xgetbv (OSXSAVE).
__attribute__((target("xsave"))) inline unsigned long long saved_register_states()
{
    return static_cast<unsigned long long>(_xgetbv(0));
}

constexpr bool has_bit(unsigned value, unsigned bit)
{
    return ((value >> bit) & 1U) != 0;
}

inline X86Features read_x86_features()
{
    X86Features features;
    const auto basic = cpuid_leaf(1);
    if (!basic) {
        return features;
    }
    const unsigned ecx1 = (*basic)[2];
    features.sse2 = has_bit((*basic)[3], 26);
    features.ssse3 = has_bit(ecx1, 9);
    features.popcnt = has_bit(ecx1, 23);
    if (const auto extended = cpuid_leaf(0x80000001)) {
        features.lzcnt = has_bit((*extended)[2], 5);
    }
    // A processor with AVX whose operating system does not save the wide
    // registers (XCR0: bits 1 and 2, the SSE and AVX halves; bits 5 to 7
    // as well for AVX-512's mask registers and upper halves) must not run
    // them: their contents would be lost at a switch of tasks.
    const unsigned long long states = has_bit(ecx1, 27) ? saved_register_states() : 0;
    const bool avx = has_bit(ecx1, 28) && (states & 0x6U) == 0x6U;
    const bool avx512_states = avx && (states & 0xE0U) == 0xE0U;
    if (const auto structured = cpuid_leaf(7, 0)) {
        const unsigned ebx7 = (*structured)[1];
        features.bmi1 = has_bit(ebx7, 3);
        features.bmi2 = has_bit(ebx7, 8);
        features.avx2 = avx && has_bit(ebx7, 5);
        features.avx512f = avx512_states && has_bit(ebx7, 16);
        features.avx512bw = avx512_states && has_bit(ebx7, 30);
        features.avx512vbmi2 = avx512_states && has_bit((*structured)[2], 6);
    }
    return features;
}

// This processor's, asked once.
inline const X86Features& x86_features()
{
    static const X86Features features = read_x86_features();
    return features;
}
#endif

#endif
