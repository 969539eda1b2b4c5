// The block path of oddeven_split's reader: a scanning kernel (kernels/)
// classifies 64 bytes at once into bit masks, and the numbers of the block
// are read from the masks, walked with count-trailing-zeros, or, where the
// kernel compresses, written as one piece for each file. What it does not
// read plainly, it leaves to the general path (general_path.hpp).
#ifndef ODDEVEN_SPLIT_BLOCK_PATH_HPP
#define ODDEVEN_SPLIT_BLOCK_PATH_HPP

#include <bit>
#include <cstddef>
#include <cstdint>

#include "integer_text.hpp"
#include "kernels/block_masks.hpp"
#include "kernels/word_primitives.hpp"

// The place of a block's last byte, and of the highest bit of its masks; an
// int, as the bit counts that it meets are.
constexpr int last_in_block = static_cast<int>(block_size) - 1;

// The first `count` bits.
constexpr std::uint64_t low_bits(unsigned count)
{
    return count > last_in_block ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
}

// The value of the ten digits at p.
inline std::uint64_t ten_digit_value(const char* p)
{
    return digits_value(load_digits(p), word_size) * 100 + digits_value(load_digits(p + word_size), 2);
}

// Whether the `count` significant digits at p make an Integer, with a minus
// sign or without.
inline bool in_range(const char* p, std::size_t count, bool negative)
{
    return count < most_digits ||
           (count == most_digits && ten_digit_value(p) <= largest_magnitude - (negative ? 0 : 1));
}

// The part of a block whose numbers the block path reads, and what it reads
// there: the bytes up to and including the block's last whitespace byte, so
// that no number crosses its end.
struct BlockRegion {
    std::uint64_t bytes;   // bit mask of the region
    std::uint64_t starts;  // the first byte of each number (its sign or first digit)
    std::uint64_t ends;    // the whitespace byte right after each number
};

inline BlockRegion region_of(const BlockMasks& m)
{
    const auto last_space = static_cast<unsigned>(last_in_block - std::countl_zero(m.space));
    const std::uint64_t bytes = low_bits(last_space + 1);
    const std::uint64_t token = m.digit | m.sign;
    // The block begins at the start of a number or at whitespace, never inside a number.
    return BlockRegion{bytes, token & ~(token << 1) & bytes, m.space & (token << 1) & bytes};
}

// Whether the region holds anything but whitespace and numbers of an optional
// sign and digits: a stray byte, a sign inside a number or one that no digit follows.
inline bool region_is_unusual(const BlockMasks& m, const BlockRegion& r)
{
    const std::uint64_t stray = ~(m.space | m.digit | m.sign);
    const std::uint64_t misplaced_sign = m.sign & (~r.starts | ~(m.digit >> 1));
    return ((stray | misplaced_sign) & r.bytes) != 0;
}

// The number of the block at p that runs from byte `start` to before byte `end`,
// an optional sign and digits.
inline IntegerText number_in_block(const char* p, const BlockMasks& m, unsigned start, unsigned end)
{
    const unsigned first_digit = start + static_cast<unsigned>((m.sign >> start) & 1);
    const unsigned last_digit = end - 1;
    // The first significant digit: the first that is not 0, or else the last.
    const std::uint64_t from_first_digit = ~std::uint64_t{0} << first_digit;
    const std::uint64_t candidates = ((m.digit & ~m.zero) | (std::uint64_t{1} << last_digit)) & from_first_digit;
    const auto significant = static_cast<unsigned>(std::countr_zero(candidates));
    const bool zero_value = ((m.zero >> significant) & 1) != 0;  // the last digit alone, and it is 0
    return IntegerText{p[start] == '-' && !zero_value, p + significant, end - significant};
}

// Bit i set where bits i to i + 9 of `bits` all are: the first ten of each
// run of ten or more.
constexpr std::uint64_t runs_of_ten(std::uint64_t bits)
{
    const std::uint64_t two = bits & (bits >> 1);
    const std::uint64_t four = two & (two >> 2);
    const std::uint64_t eight = four & (four >> 4);
    return eight & (two >> 8);
}

// What the numbers of a region write, as bit masks over the block: the bytes
// of their text as `<<` writes it, each followed by the whitespace byte
// after the number (written as a space), and which of them go to odd.dat.
struct BlockText {
    std::uint64_t kept;          // a kept minus sign, the digits from the first significant one, the whitespace after
    std::uint64_t odd;           // the bytes of the numbers whose last digit is odd, and the whitespace after each
    std::uint64_t long_numbers;  // the first significant digit of each number with ten or more of them
};

// The masks that text_of_region works out on the way, in order; the reading
// guide's picture draws each under its name (tools/block_picture.cpp).
struct CompressingSteps {
    std::uint64_t token;               // the bytes of the region's numbers: signs and digits
    std::uint64_t last_digits;         // the last digit of each number, the byte before its end
    std::uint64_t nonzero;             // the digits other than 0
    std::uint64_t before_significant;  // signs and zeros that are no last digit
    std::uint64_t leading;             // each number's sign and leading zeros
    std::uint64_t significant;         // the digits from the first significant one
    std::uint64_t firsts;              // each number's first significant digit
    std::uint64_t zero_starts;         // the start of each number whose value is 0
    std::uint64_t minus;               // the minus signs that are written
    std::uint64_t odd_last_digits;     // the last digits that are odd
    std::uint64_t odd_ends;            // the end of each odd number
    std::uint64_t odd_starts;          // the start of each odd number
};

template <typename Kernel>
CompressingSteps compressing_steps(const BlockMasks& m, const BlockRegion& r)
{
    CompressingSteps s{};
    s.token = (m.digit | m.sign) & r.bytes;
    s.last_digits = r.ends >> 1;
    s.nonzero = m.digit & ~m.zero & s.token;
    // The sign and leading zeros: the run from a number's start that holds
    // neither a nonzero digit nor the last digit. Adding a start's bit to
    // its run clears the run (and sets the bit after it).
    s.before_significant = s.token & ~(s.nonzero | s.last_digits);
    s.leading = s.before_significant & ~(s.before_significant + r.starts);
    s.significant = s.token & ~s.leading;
    s.firsts = s.significant & ~(s.significant << 1);
    // A minus sign is written unless the number is zero: unless its first
    // significant digit is a 0 (its last digit, then). Each number has one
    // bit in `firsts` and one in the starts: move_marks carries the mark of
    // the k-th first digit to the k-th start.
    s.zero_starts = Kernel::move_marks(s.firsts & m.zero, s.firsts, r.starts);
    s.minus = r.starts & m.minus & ~s.zero_starts;
    // The bytes of each odd number, from its start to the whitespace after
    // it: the pairs of start and end bits, subtracted as one number.
    s.odd_last_digits = s.last_digits & m.low_bit;
    s.odd_ends = s.odd_last_digits << 1;
    s.odd_starts = Kernel::move_marks(s.odd_last_digits, s.last_digits, r.starts);
    return s;
}

template <typename Kernel>
BlockText text_of_region(const BlockMasks& m, const BlockRegion& r)
{
    const CompressingSteps s = compressing_steps<Kernel>(m, r);
    return BlockText{s.significant | s.minus | r.ends, (s.odd_ends - s.odd_starts) | s.odd_ends,
        runs_of_ten(s.significant) & s.firsts};
}

// The start (sign or first digit) of the number of region r that holds byte `at`.
inline unsigned start_of_number(const BlockRegion& r, unsigned at)
{
    return static_cast<unsigned>(last_in_block - std::countl_zero(r.starts & low_bits(at + 1)));
}

// Whether the number of the block at p that starts at byte `start`, and
// whose significant digits begin at byte `first`, is an Integer: it has ten
// of them or fewer, and if ten, at most 2147483647, or 2147483648 after a minus.
inline bool long_number_in_range(const char* p, const BlockMasks& m, unsigned start, unsigned first)
{
    if (((m.digit >> (first + 10)) & 1) != 0) {
        return false;  // eleven digits or more
    }
    return in_range(p + first, most_digits, ((m.minus >> start) & 1) != 0);
}

// The text that the compressing path keeps of a region, checked: that of
// text_of_region up to the first number of ten significant digits or more
// that is out of range, from whose start the general path reads the region.
struct CheckedText {
    BlockText text;  // its `kept` cut before that number
    unsigned done;   // the first byte left to the general path: that number's start, or the region's end
};

// The checked text of region r of the block at p: the one place where the
// compressing path, and the picture of it (tools/block_picture.cpp), trim
// the long numbers.
template <typename Kernel>
CheckedText checked_text_of_region(const char* p, const BlockMasks& m, const BlockRegion& r)
{
    BlockText text = text_of_region<Kernel>(m, r);
    // Numbers of ten significant digits or more are checked one by one.
    for (std::uint64_t firsts = text.long_numbers; firsts != 0; firsts &= firsts - 1) {
        const auto first = static_cast<unsigned>(std::countr_zero(firsts));
        const unsigned start = start_of_number(r, first);
        if (!long_number_in_range(p, m, start, first)) {
            text.kept &= low_bits(start);
            return CheckedText{text, start};
        }
    }
    return CheckedText{text, static_cast<unsigned>(last_in_block + 1 - std::countl_zero(r.bytes))};
}

// What the block path did with a block: the numbers before `done` are handed
// on; the general path takes [done, region_end) when that is not empty.
struct BlockRun {
    const char* done;
    const char* region_end;
};

// Hands on the numbers of region r of the block at p one by one.
template <typename Take>
BlockRun read_region_by_numbers(const char* p, const BlockMasks& m, BlockRegion r, const char* region_end, Take& take)
{
    auto batch = take.open_batch();
    for (; r.starts != 0; r.starts &= r.starts - 1, r.ends &= r.ends - 1) {
        const auto start = static_cast<unsigned>(std::countr_zero(r.starts));
        const IntegerText n = number_in_block(p, m, start, static_cast<unsigned>(std::countr_zero(r.ends)));
        if (!in_range(n.digits, n.count, p[start] == '-')) {
            take.close_batch(batch);
            return BlockRun{p + start, region_end};  // too long, or out of range: left to the general path
        }
        batch.put(n);
    }
    take.close_batch(batch);
    return BlockRun{region_end, region_end};
}

// Hands on the text of the numbers of region r of the block at p as one
// piece for each file, the bytes to keep compressed by the kernel.
template <typename Kernel, typename Take>
BlockRun read_region_compressed(
    const char* p, const BlockMasks& m, const BlockRegion& r, const char* region_end, Take& take)
{
    const CheckedText checked = checked_text_of_region<Kernel>(p, m, r);
    auto batch = take.open_batch();
    batch.template put_block<Kernel>(p, checked.text.kept & ~checked.text.odd, checked.text.kept & checked.text.odd);
    take.close_batch(batch);
    return BlockRun{p + checked.done, region_end};
}

// Reads the numbers of the block at p, which begins at whitespace or at the
// start of a number, and lies inside the chunk's data: one by one, or where
// the kernel compresses bytes, all at once. Equivalent to the general path
// on the same bytes, as the differential test and the fuzz target show for
// every kernel.
template <typename Kernel, typename Take>
BlockRun read_block(const char* p, Take& take)
{
    const BlockMasks m = Kernel::classify(p);
    if (m.space == 0) {
        return BlockRun{p, p + block_size};
    }
    const BlockRegion r = region_of(m);
    const char* const region_end = p + (last_in_block + 1 - std::countl_zero(r.bytes));
    if (region_is_unusual(m, r)) {
        return BlockRun{p, region_end};
    }
    if constexpr (Kernel::compresses) {
        return read_region_compressed<Kernel>(p, m, r, region_end, take);
    } else {
        return read_region_by_numbers(p, m, r, region_end, take);
    }
}

#endif
