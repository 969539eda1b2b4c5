// The one place where the scanning kernel is chosen: the kernels that the
// build contains, in the order of preference, with their names; the choice
// at run time of the first that the processor supports; and compiled_for,
// which runs the reading compiled for the chosen kernel's instructions. A
// new kernel is a header of its own beside the others (its macro in
// instruction_sets.hpp), a place in BuiltKernels, and a CompiledFor where it
// is compiled for instructions that the rest of the program is not.
#ifndef ODDEVEN_SPLIT_KERNELS_KERNEL_CHOICE_HPP
#define ODDEVEN_SPLIT_KERNELS_KERNEL_CHOICE_HPP

#include <array>
#include <cstddef>
#include <string_view>
#include <tuple>
#include <utility>

#include "avx2_kernel.hpp"
#include "avx512_kernel.hpp"
#include "instruction_sets.hpp"
#include "simd128_kernel.hpp"
#include "sse2_kernel.hpp"
#include "ssse3_kernel.hpp"
#include "swar_kernel.hpp"

// Every kernel that the build contains, the preferred first: on x86-64,
// AVX-512, then AVX2 (where pdep and pext are fast), then SSSE3, then SSE2;
// on 32-bit x86, SSSE3, then SSE2; in WebAssembly, SIMD128; the words last,
// as every processor runs them. The tests run each that the processor supports.
using BuiltKernels = std::tuple<
#if ODDEVEN_SPLIT_AVX512
    Avx512Kernel,
#endif
#if ODDEVEN_SPLIT_AVX2
    Avx2Kernel,
#endif
#if ODDEVEN_SPLIT_SSSE3
    Ssse3Kernel,
#endif
#if ODDEVEN_SPLIT_SSE2
    Sse2Kernel,
#endif
#if ODDEVEN_SPLIT_SIMD128
    Simd128Kernel,
#endif
    SwarKernel>;

constexpr std::size_t built_kernel_count = std::tuple_size_v<BuiltKernels>;

// A row of the table of kernels: its name ("avx512", "avx2", "ssse3",
// "sse2", "simd128", "swar") and whether this processor runs it.
struct KernelEntry {
    std::string_view name;
    bool (*supported)();
};

// The kernels of BuiltKernels, in the same order.
inline constexpr std::array<KernelEntry, built_kernel_count> kernel_table =
    []<std::size_t... I>(std::index_sequence<I...>)
{
    return std::array<KernelEntry, built_kernel_count>{
        KernelEntry{std::tuple_element_t<I, BuiltKernels>::name, &std::tuple_element_t<I, BuiltKernels>::supported}...};
}
(std::make_index_sequence<built_kernel_count>{});

// Calls f(Kernel{}) with the kernel at `index` of BuiltKernels (the last
// for an index past the end), and returns what f returns.
template <std::size_t I = 0, typename F>
auto with_kernel(std::size_t index, F f)
{
    using Kernel = std::tuple_element_t<I, BuiltKernels>;
    if constexpr (I + 1 == built_kernel_count) {
        return f(Kernel{});
    } else {
        return index == I ? f(Kernel{}) : with_kernel<I + 1>(index, f);
    }
}

// The index of the first kernel of the table that this processor supports,
// asked once; the last, SwarKernel, runs everywhere.
inline std::size_t fastest_kernel_index()
{
    static const std::size_t chosen = [] {
        std::size_t index = 0;
        while (index + 1 < built_kernel_count && !kernel_table[index].supported()) {
            ++index;
        }
        return index;
    }();
    return chosen;
}

// The index in kernel_table of the kernel called `name`, or
// built_kernel_count where the build has none of that name.
constexpr std::size_t kernel_named(std::string_view name)
{
    std::size_t index = 0;
    while (index < built_kernel_count && kernel_table[index].name != name) {
        ++index;
    }
    return index;
}

// Calls f(Kernel{}) with the fastest kernel that the build contains and the
// processor supports, and returns what f returns.
template <typename F>
auto with_fastest_kernel(F f)
{
    return with_kernel(fastest_kernel_index(), f);
}

// compiled_for<Kernel>(f) returns f(), with f and everything that it calls
// compiled into one function for the instructions that the kernel needs, so
// that the kernel's functions are inlined into the reader's loops: a
// function compiled for more instructions than the code around it is never
// inlined there.
template <typename Kernel>
struct CompiledFor {
    template <typename F>
    static auto run(F f)
    {
        return f();
    }
};

// The word kernel, flattened as the others are: its compressing path is
// long, and a compiler left to itself calls it as a function of its own.
#if defined(__GNUC__) || defined(__clang__)
template <>
struct CompiledFor<SwarKernel> {
    template <typename F>
    [[gnu::flatten]] static auto run(F f)
    {
        return f();
    }
};
#endif

#if ODDEVEN_SPLIT_SSE2 == 2
template <>
struct CompiledFor<Sse2Kernel> {
    template <typename F>
    [[gnu::flatten]] ODDEVEN_SPLIT_SSE2_CODE static auto run(F f)
    {
        return f();
    }
};
#endif

#if ODDEVEN_SPLIT_SSSE3
template <>
struct CompiledFor<Ssse3Kernel> {
    template <typename F>
    [[gnu::flatten]] ODDEVEN_SPLIT_SSSE3_CODE static auto run(F f)
    {
        return f();
    }
};
#endif

#if ODDEVEN_SPLIT_AVX2
template <>
struct CompiledFor<Avx2Kernel> {
    template <typename F>
    [[gnu::flatten]] ODDEVEN_SPLIT_AVX2_CODE static auto run(F f)
    {
        return f();
    }
};
#endif

#if ODDEVEN_SPLIT_AVX512
template <>
struct CompiledFor<Avx512Kernel> {
    template <typename F>
    [[gnu::flatten]] ODDEVEN_SPLIT_AVX512_CODE static auto run(F f)
    {
        return f();
    }
};
#endif

template <typename Kernel, typename F>
auto compiled_for(F f)
{
    return CompiledFor<Kernel>::run(f);
}

#endif
