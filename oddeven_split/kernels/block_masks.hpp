// What every scanning kernel answers. A kernel classifies the block_size
// bytes at p into bit masks, bit i standing for byte i, and counts line
// feeds; every kernel answers exactly as the byte-wise tests of
// word_primitives.hpp would (the kernel test checks every byte value in every
// position, for each kernel the build contains). A kernel is a struct with
//     static constexpr const char* name;     // as kernel_choice.hpp lists it
//     static constexpr bool compresses;      // whether it has move_marks and write_kept
//     static bool supported();               // whether this processor runs it
//     static BlockMasks classify(const char* p);
//     static std::uint64_t count_line_feeds(const char* from, const char* to);
// and, where it compresses (see avx512_kernel.hpp),
//     static std::uint64_t move_marks(std::uint64_t marks, std::uint64_t from, std::uint64_t to);
//     static std::size_t write_kept(char* at, const char* p, std::uint64_t kept);
// and, where writing both files in one pass saves work (see swar_kernel.hpp),
//     static std::array<std::size_t, 2> write_kept_apart(
//         char* even_at, char* odd_at, const char* p, std::uint64_t even, std::uint64_t odd);
// A kernel whose move_marks holds only for the masks that the reader gives
// it, a block's numbers (see mark_moves.hpp), says so with
//     static constexpr bool moves_marks_within_numbers = true;
#ifndef ODDEVEN_SPLIT_KERNELS_BLOCK_MASKS_HPP
#define ODDEVEN_SPLIT_KERNELS_BLOCK_MASKS_HPP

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

#endif
