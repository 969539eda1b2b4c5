// The portable scanning kernel: a block as eight 64-bit words, with the word
// primitives. It runs on every processor, and is the kernel wherever the
// build has no other (WebAssembly, ARM, s390x, old 32-bit x86).
#ifndef ODDEVEN_SPLIT_KERNELS_SWAR_KERNEL_HPP
#define ODDEVEN_SPLIT_KERNELS_SWAR_KERNEL_HPP

#include <cstddef>
#include <cstdint>

#include "block_masks.hpp"
#include "word_primitives.hpp"

// The portable kernel: eight words of eight bytes.
struct SwarKernel {
    static constexpr const char* name = "swar";
    // Whether the kernel compresses the bytes to keep of a block (see Avx512Kernel).
    static constexpr bool compresses = false;

    // Whether this processor runs the kernel: every one does.
    static bool supported() { return true; }

    static BlockMasks classify(const char* p)
    {
        BlockMasks masks;
        for (std::size_t i = 0; i < block_size; i += word_size) {
            const std::uint64_t word = load_word(p + i);
            const std::uint64_t digits = word ^ ('0' * every_byte);
            masks.space |= high_bits_to_mask(~non_space_bytes(word)) << i;
            masks.digit |= high_bits_to_mask(bytes_below(digits, 10)) << i;
            const std::uint64_t minus = bytes_equal(word, '-');
            masks.sign |= high_bits_to_mask(bytes_equal(word, '+') | minus) << i;
            masks.minus |= high_bits_to_mask(minus) << i;
            masks.zero |= high_bits_to_mask(bytes_below(digits, 1)) << i;
            masks.low_bit |= high_bits_to_mask(word << 7) << i;
        }
        return masks;
    }

    // For each k, keeps the k-th set bit of `to` where the k-th set bit of `from` is in
    // `marks`, a bit at a time: what BMI2's pdep(pext(marks, from), to)
    // computes. Only the compressing kernels need it; this one serves the
    // tests and the reading guide's picture on every processor.
    static std::uint64_t move_marks(std::uint64_t marks, std::uint64_t from, std::uint64_t to)
    {
        std::uint64_t moved = 0;
        for (; from != 0 && to != 0; from &= from - 1, to &= to - 1) {
            if ((marks & from & (~from + 1)) != 0) {
                moved |= to & (~to + 1);
            }
        }
        return moved;
    }

    // How many line feeds [from, to) holds; equivalent to std::count(from, to, '\n').
    static std::uint64_t count_line_feeds(const char* from, const char* to)
    {
        std::uint64_t count = 0;
        for (; to - from >= static_cast<std::ptrdiff_t>(word_size); from += word_size) {
            const std::uint64_t feeds = bytes_equal(load_word(from), '\n');
            count += ((feeds >> 7) * every_byte) >> 56;  // adds up the bytes' 0 and 1
        }
        for (; from != to; ++from) {
            count += *from == '\n' ? 1 : 0;
        }
        return count;
    }
};

#endif
