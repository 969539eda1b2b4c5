// What every scanning kernel answers, and the contract that the compiler
// holds each kernel to (ScanningKernel, static_asserted in the kernel's own
// header). A kernel classifies the block_size bytes at p into bit masks, bit
// i standing for byte i, and counts line feeds; every kernel answers exactly
// as the byte-wise tests of word_primitives.hpp would (the kernel test checks
// every byte value in every position, for each kernel the build contains).
#ifndef ODDEVEN_SPLIT_KERNELS_BLOCK_MASKS_HPP
#define ODDEVEN_SPLIT_KERNELS_BLOCK_MASKS_HPP

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>

constexpr std::size_t block_size = 64;

struct BlockMasks {
    std::uint64_t space = 0;    // whitespace: ' ', \t, \n, \v, \f, \r
    std::uint64_t digit = 0;    // '0' to '9'
    std::uint64_t sign = 0;     // '+' or '-'
    std::uint64_t minus = 0;    // '-'
    std::uint64_t zero = 0;     // the digit '0'
    std::uint64_t low_bit = 0;  // a byte whose lowest bit is 1: among the digits, the odd ones
};

// What every kernel has: its name as kernel_choice.hpp lists it, whether it
// compresses, whether this processor can run it, and the two scans.
template <typename Kernel>
concept KernelEssentials = requires(const char* p)
{
    requires std::convertible_to<decltype(Kernel::name), const char*>;
    requires std::convertible_to<decltype(Kernel::compresses), bool>;
    requires std::same_as<decltype(Kernel::supported()), bool>;
    requires std::same_as<decltype(Kernel::classify(p)), BlockMasks>;
    requires std::same_as<decltype(Kernel::count_line_feeds(p, p)), std::uint64_t>;
};

// What a kernel that compresses has: move_marks keeps, for each k, the k-th
// set bit of `to` where the k-th set bit of `from` is in `marks` (what
// BMI2's pdep(pext(marks, from), to) computes); write_kept writes the bytes
// of the block at p that `kept` marks at `at`, in order, each whitespace
// byte as ' ', and returns how many. write_kept may store a whole block at
// `at`, whatever the number of bytes kept, and nothing past it.
template <typename Kernel>
concept CompressingKernel = KernelEssentials<Kernel> && Kernel::compresses &&
    requires(char* at, const char* p, std::uint64_t mask)
{
    requires std::same_as<decltype(Kernel::move_marks(mask, mask, mask)), std::uint64_t>;
    requires std::same_as<decltype(Kernel::write_kept(at, p, mask)), std::size_t>;
};

// Optional: write_kept for both files in one pass, where that saves work
// (see swar_kernel.hpp); returns how many bytes each file received.
template <typename Kernel>
concept WritesBothFilesAtOnce = CompressingKernel<Kernel> && requires(char* at, const char* p, std::uint64_t mask)
{
    requires std::same_as<decltype(Kernel::write_kept_apart(at, at, p, mask, mask)), std::array<std::size_t, 2>>;
};

// Optional: whether the kernel is the one to choose among those that this
// processor runs, where that is not every one of them (see avx2_kernel.hpp).
// Without it, a kernel that runs is preferred.
template <typename Kernel>
concept HasPreference = requires
{
    requires std::same_as<decltype(Kernel::preferred()), bool>;
};

// Optional: a compressing kernel whose move_marks holds only for the masks
// that the reader gives it, a block's numbers (see mark_moves.hpp), says so
// with `static constexpr bool moves_marks_within_numbers = true`.
template <typename Kernel>
concept MovesMarksWithinNumbers = CompressingKernel<Kernel> && requires
{
    requires Kernel::moves_marks_within_numbers;
};

// The whole contract: the essentials, and the compressing part where the
// kernel says it compresses. Each kernel's header static_asserts it, and
// the optional parts that it has.
template <typename Kernel>
concept ScanningKernel = KernelEssentials<Kernel> &&(!Kernel::compresses || CompressingKernel<Kernel>);

#endif
