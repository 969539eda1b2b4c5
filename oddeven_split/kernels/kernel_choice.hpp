// The one place where the scanning kernel is chosen: the kernels that the
// build contains, in the order of preference, with their names, and the
// choice at run time of the first that the processor runs and prefers. A
// new kernel is a header of its own beside the others (its macro in
// instruction_sets.hpp, its line of ODDEVEN_SPLIT_COMPILED_FOR in the
// header) and a place in BuiltKernels; the tests, --help and the end-to-end
// tests take it from the table.
#ifndef ODDEVEN_SPLIT_KERNELS_KERNEL_CHOICE_HPP
#define ODDEVEN_SPLIT_KERNELS_KERNEL_CHOICE_HPP

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>
#include <tuple>
#include <utility>

#include "avx2_kernel.hpp"
#include "avx512_kernel.hpp"
#include "block_masks.hpp"
#include "instruction_sets.hpp"
#include "simd128_kernel.hpp"
#include "sse2_kernel.hpp"
#include "ssse3_kernel.hpp"
#include "swar_kernel.hpp"

// Every kernel that the build contains, the preferred first: on x86-64,
// AVX-512, then AVX2 (where pdep and pext are fast), then SSSE3, then SSE2;
// on 32-bit x86, SSSE3, then SSE2; in WebAssembly, SIMD128; the words last,
// as every processor runs them. The tests run each that the processor runs.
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

// Whether `Kernel` is the one to choose where this processor runs it: its
// preferred() where it has one, else yes.
template <ScanningKernel Kernel>
bool kernel_preferred()
{
    if constexpr (HasPreference<Kernel>) {
        return Kernel::preferred();
    } else {
        return true;
    }
}

// A row of the table of kernels: its name (the kernel's `name`, which --help
// lists), whether this processor can run it, and whether, if so, it is the
// one to choose over the kernels after it.
struct KernelEntry {
    std::string_view name;
    bool (*supported)();
    bool (*preferred)();
};

// The kernels of BuiltKernels, in the same order.
inline constexpr std::array<KernelEntry, built_kernel_count> kernel_table =
    []<std::size_t... I>(std::index_sequence<I...>)
{
    return std::array<KernelEntry, built_kernel_count>{
        KernelEntry{std::tuple_element_t<I, BuiltKernels>::name, &std::tuple_element_t<I, BuiltKernels>::supported,
            &kernel_preferred<std::tuple_element_t<I, BuiltKernels>>}...};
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

// The index of the first kernel of the table that this processor runs and
// that is preferred there, asked once; the last, SwarKernel, runs everywhere.
inline std::size_t fastest_kernel_index()
{
    static const std::size_t chosen = [] {
        std::size_t index = 0;
        while (
            index + 1 < built_kernel_count && !(kernel_table[index].supported() && kernel_table[index].preferred())) {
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

// Calls f(Kernel{}) with the kernel that fastest_kernel_index() chooses, and
// returns what f returns.
template <typename F>
auto with_fastest_kernel(F f)
{
    return with_kernel(fastest_kernel_index(), f);
}

// The length of the names of the build's kernels in the order of the
// table, `separator` between two (", " for --help).
constexpr std::size_t kernel_names_size(std::string_view separator)
{
    std::size_t size = 0;
    for (const KernelEntry& kernel : kernel_table) {
        size += kernel.name.size() + separator.size();
    }
    return size - separator.size();
}

// Writes those names at `at` and returns where they end: for text that is
// made when the program is compiled, such as --help's.
constexpr char* write_kernel_names(char* at, std::string_view separator)
{
    for (std::size_t i = 0; i < built_kernel_count; ++i) {
        if (i != 0) {
            at = std::copy(separator.begin(), separator.end(), at);
        }
        at = std::copy(kernel_table[i].name.begin(), kernel_table[i].name.end(), at);
    }
    return at;
}

#endif
