// Moving a mark from one byte of a number to another without BMI2: what the
// compressing path asks of move_marks, for kernels on processors that lack
// pdep and pext, or run them slowly, and for those that are not x86 at all.
#ifndef ODDEVEN_SPLIT_KERNELS_MARK_MOVES_HPP
#define ODDEVEN_SPLIT_KERNELS_MARK_MOVES_HPP

#include <cstdint>

// move_marks (see CompressingKernel), as pdep(pext(marks, from), to) is,
// for the masks that the reader gives it, where the bits pair up
// as a block's numbers make them: the k-th bit of `to` (a number's start) is
// at or below the k-th bit of `from` (its first significant digit, or its
// last digit), which lies below the k+1-th bit of `to` with at least one
// byte between them (the whitespace after the number), and `from` has no bit 63.
//
// Each pair spans the bytes of one number from its start, and a mark is
// carried down through them, in steps of doubling reach: after the step
// with `distance` d, a byte holds the marks of the 2d bytes from it that lie
// inside its number, and `within` says which bytes see 2d bytes of their
// number ahead of them. Four steps reach 16 bytes; the last two run only
// for a block where a number that long begins (see docs/performance.md).
constexpr std::uint64_t move_marks_within_numbers(std::uint64_t marks, std::uint64_t from, std::uint64_t to)
{
    // The bytes from each bit of `to` to its bit of `from`: each pair
    // subtracted as one number, (bit of from + 1) - (bit of to).
    std::uint64_t within = (from << 1) - to;
    std::uint64_t reached = marks & from;
    unsigned distance = 1;
    for (; distance < 16; distance *= 2) {
        reached |= (reached >> distance) & within;
        within &= within >> distance;
    }
    // Numbers of 16 bytes or more are rare (leading zeros): two more steps
    // only where one starts.
    if ((within & to) != 0) {
        for (; distance < 64; distance *= 2) {
            reached |= (reached >> distance) & within;
            within &= within >> distance;
        }
    }
    return reached & to;
}

#endif
