// Which instruction sets the build has scanning kernels for, and how a
// function is compiled for a kernel's instructions where the rest of the
// program is not: the one place that says which kernels exist on which
// targets, a macro a kernel. Each kernel's own header is empty where its
// macro is 0; kernel_choice.hpp lists the kernels that are built, and
// chooses among them. What an x86 processor runs is asked in
// x86_features.hpp.
#ifndef ODDEVEN_SPLIT_KERNELS_INSTRUCTION_SETS_HPP
#define ODDEVEN_SPLIT_KERNELS_INSTRUCTION_SETS_HPP

// Marks a function that must be inlined where it is called: the loops that
// the vector kernels share (lane_scans.hpp) are compiled for no instructions
// of their own, and take those of the kernel's function that they are
// inlined into; a copy of their own would pass vector registers through
// memory.
#if defined(__GNUC__) || defined(__clang__)
#define ODDEVEN_SPLIT_INLINED [[gnu::always_inline]] inline
#else
#define ODDEVEN_SPLIT_INLINED inline
#endif

// Whether the build has the SSE2 kernel, and whether it may run it without
// asking the processor: ODDEVEN_SPLIT_SSE2 is 1 where the compiler targets
// SSE2, 2 where the kernel is compiled for it alone and chosen at run time.
#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define ODDEVEN_SPLIT_SSE2 1
#define ODDEVEN_SPLIT_SSE2_CODE
#elif defined(__i386__) && (defined(__GNUC__) || defined(__clang__))
#define ODDEVEN_SPLIT_SSE2 2
#define ODDEVEN_SPLIT_SSE2_CODE __attribute__((target("sse2")))
#else
#define ODDEVEN_SPLIT_SSE2 0
#endif

// Whether the build has the SSSE3 kernel, which compresses without BMI2,
// chosen at run time: on x86-64 and 32-bit x86 with GCC or Clang. It is
// compiled for SSSE3's byte shuffle and for popcnt, which every processor
// with SSSE3 but Intel's Core 2 and first Atoms has (those keep the SSE2
// kernel).
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define ODDEVEN_SPLIT_SSSE3 1
#define ODDEVEN_SPLIT_SSSE3_CODE __attribute__((target("ssse3,popcnt")))
#else
#define ODDEVEN_SPLIT_SSSE3 0
#endif

// Whether the build has the two BMI2 compressing kernels, chosen at run time: on
// x86-64 with GCC or Clang. The AVX-512 kernel where the processor has the
// byte instructions (AVX-512 BW) and the byte compression (VBMI2) that it
// needs; the AVX2 kernel where it has AVX2 and moves bits fast with BMI2.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ODDEVEN_SPLIT_AVX512 1
#define ODDEVEN_SPLIT_AVX512_CODE __attribute__((target("avx512f,avx512bw,avx512vbmi2,bmi,bmi2,popcnt,lzcnt")))
#define ODDEVEN_SPLIT_AVX2 1
#define ODDEVEN_SPLIT_AVX2_CODE __attribute__((target("avx2,bmi,bmi2,popcnt,lzcnt")))
#else
#define ODDEVEN_SPLIT_AVX512 0
#define ODDEVEN_SPLIT_AVX2 0
#endif

// Whether the build has the WebAssembly SIMD128 kernel: where the whole
// program is compiled for SIMD128 (-msimd128), as WebAssembly has no choice
// of instructions at run time.
#if defined(__wasm_simd128__)
#define ODDEVEN_SPLIT_SIMD128 1
#else
#define ODDEVEN_SPLIT_SIMD128 0
#endif

#endif
