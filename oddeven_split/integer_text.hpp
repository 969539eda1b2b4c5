// The number's text, the first thing the reader of oddeven_split deals in:
// an Integer as `<< n` writes it, which both of the reader's paths hand on
// and the parity writer copies, and how they hand it on (in batches).
#ifndef ODDEVEN_SPLIT_INTEGER_TEXT_HPP
#define ODDEVEN_SPLIT_INTEGER_TEXT_HPP

#include <charconv>
#include <cstddef>
#include <cstdint>

using Integer = std::int32_t;

// The magnitude of the most negative Integer, 2147483648: the largest that a
// number may reach while it is read before it is out of range whatever its sign.
constexpr std::uint64_t largest_magnitude = std::uint64_t{1} << 31;

// The most digits an Integer has without leading zeros.
constexpr std::size_t most_digits = 10;

// The text of an Integer as `<< n` writes it: a minus sign or none, then the
// digits without leading zeros. The digits can be read, though not all belong
// to the number, for text_window bytes from their start, so that they can be
// copied in one fixed-size move. The minus sign need not stand before them:
// in "-007" it does not.

constexpr std::size_t text_window = 16;

struct IntegerText {
    bool minus = false;
    const char* digits = nullptr;
    std::size_t count = 0;  // of digits, 1 to 10
};

// The lowest bit of the Integer: that of its last digit, since 10 is even,
// and the digits '0' to '9' are the bytes 0x30 to 0x39.
inline std::size_t lowest_bit(IntegerText n)
{
    return static_cast<unsigned char>(n.digits[n.count - 1]) & 1U;
}

// Writes the text of n at `at`, which has room for 2 * text_window bytes.
inline IntegerText format_integer(char* at, Integer n)
{
    const auto length = static_cast<std::size_t>(std::to_chars(at, at + text_window, n).ptr - at);
    const bool minus = n < 0;
    return IntegerText{minus, at + (minus ? 1 : 0), length - (minus ? 1 : 0)};
}

// The taker receives numbers in batches, so that the writer can keep where
// its blocks end in registers while a block of input is read:
//     auto batch = take.open_batch();
//     batch.put(n);  // at most block_size bytes of text and spaces per batch
//     take.close_batch(batch);
// A compressing kernel's block path hands on a whole block's text in one
//     batch.template put_block<Kernel>(p, even, odd);
// the bytes of the block at p that the masks mark, for each file.

template <typename Take>
void take_one(Take& take, IntegerText n)
{
    auto batch = take.open_batch();
    batch.put(n);
    take.close_batch(batch);
}

#endif
