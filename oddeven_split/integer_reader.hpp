// The reader of oddeven_split: finds the Integers in a byte source exactly as
// repeated `in >> n` finds them, and hands the text of each, as `<< n` writes
// it, to a taker (the parity writer, or a test's recorder).
//
// Two paths share the work. The block path classifies 64 bytes at once into
// bit masks (a scanning kernel, kernels/) and walks the numbers of the block with
// count-trailing-zeros; the general path, a byte or a word at a time, takes
// whatever the block path leaves: blocks with anything unusual in them, a
// number that meets the end of a chunk, and every kind of rejected text.
#ifndef ODDEVEN_SPLIT_INTEGER_READER_HPP
#define ODDEVEN_SPLIT_INTEGER_READER_HPP

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <span>

#include "kernels/block_masks.hpp"
#include "kernels/kernel_choice.hpp"
#include "kernels/word_primitives.hpp"

using Integer = std::int32_t;

// Input is read in chunks: large enough that the cost of each read call
// disappears, small enough that memory stays flat whatever the size of the input.
constexpr std::size_t read_chunk_size = 64 * 1024;

// The magnitude of the most negative Integer, 2147483648: the largest that a
// number may reach while it is read before it is out of range whatever its sign.
constexpr std::uint64_t largest_magnitude = std::uint64_t{1} << 31;

// The most digits an Integer has without leading zeros.
constexpr std::size_t most_digits = 10;

// ---------------------------------------------------------------------------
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

// ---------------------------------------------------------------------------
// How the reading ended.

enum class ReadEnd {
    end_of_input,    // nothing but whitespace after the last number
    not_an_integer,  // text where no number begins, such as a letter or a lone sign
    out_of_range,    // a number outside the Integer range
    read_error,      // the file could not be read
};

// How the reading ended and, for rejected text, where it begins.
struct ReadStop {
    ReadEnd end = ReadEnd::end_of_input;
    std::uint64_t line = 0;    // from 1; 0 unless the end is not_an_integer or out_of_range
    std::uint64_t column = 0;  // in bytes, from 1; 0 as line
};

// The bytes after a chunk that the scans may look at, all zero: zero is
// neither whitespace nor a digit, so the word-wise scans of the general path
// stop there at the latest, and the block path copies a text_window from the
// digits of a number inside the chunk.
constexpr std::size_t chunk_padding = 2 * text_window;

// The size of the buffer that for_each_integer needs to read `chunk_size`
// bytes at a time. The caller provides it, so that a program can obtain all
// its memory before it touches any file.
constexpr std::size_t reader_buffer_size(std::size_t chunk_size = read_chunk_size)
{
    return chunk_size + chunk_padding;
}

// ---------------------------------------------------------------------------
// Where the reading is, in bytes from the start of the input, and how many
// lines it has passed: what the report of a rejected number needs. Line feeds
// are counted a chunk at a time, after it, or up to the rejected number.

template <typename Kernel>
class InputPosition {
public:
    void start_chunk(const char* begin) { begin_ = begin; }

    void end_chunk(const char* end)
    {
        count_lines_to(end);
        chunk_offset_ += static_cast<std::uint64_t>(end - begin_);
    }

    std::uint64_t offset_of(const char* p) const { return chunk_offset_ + static_cast<std::uint64_t>(p - begin_); }

    // Where the number that begins at number_offset stands; lines have been
    // counted up to `reached` in this chunk, and no line feed lies between the
    // number and `reached`.
    ReadStop stop(ReadEnd why, std::uint64_t number_offset, const char* reached)
    {
        count_lines_to(reached);
        return stop_after_counting(why, number_offset);
    }

    ReadStop stop_after_counting(ReadEnd why, std::uint64_t number_offset) const
    {
        return ReadStop{why, line_, number_offset - line_offset_ + 1};
    }

private:
    void count_lines_to(const char* to)
    {
        const std::uint64_t feeds = Kernel::count_line_feeds(begin_, to);
        if (feeds == 0) {
            return;  // still on the same line: no need to look back for its start
        }
        line_ += feeds;
        const char* start = to;
        while (start[-1] != '\n') {  // stops at the last of the feeds just counted
            --start;
        }
        line_offset_ = offset_of(start);
    }

    const char* begin_ = nullptr;
    std::uint64_t chunk_offset_ = 0;  // of the chunk's first byte
    std::uint64_t line_ = 1;
    std::uint64_t line_offset_ = 0;  // of the first byte of the line, as far as counted
};

// ---------------------------------------------------------------------------
// The taker receives numbers in batches, so that the writer can keep where
// its blocks end in registers while a block of input is read:
//     auto batch = take.open_batch();
//     batch.put(n);  // at most block_size bytes of text and spaces per batch
//     take.close_batch(batch);

template <typename Take>
void take_one(Take& take, IntegerText n)
{
    auto batch = take.open_batch();
    batch.put(n);
    take.close_batch(batch);
}

// ---------------------------------------------------------------------------
// The general path: a byte or a word at a time through three phases, which
// carry a number across chunk borders. A number needs a digit at its start
// or right after its sign.

inline bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// Skips whitespace from p; stops at the zero padding after the data at the latest.
inline const char* skip_spaces(const char* p)
{
    for (;;) {
        const std::uint64_t others = non_space_bytes(load_word(p));
        if (others != 0) {
            return p + bytes_before_mark(others);
        }
        p += word_size;
    }
}

// Reads the run of digits from p into `magnitude`, which holds the digits
// before them, and returns where the run ends: at the first other byte (at the
// end of the data at the latest) or as soon as the magnitude passes
// largest_magnitude.
inline const char* read_digits(const char* p, std::uint64_t& magnitude)
{
    for (;;) {
        const std::uint64_t digits = load_digits(p);
        const std::size_t count = digit_count(digits);
        magnitude = magnitude * powers_of_ten[count] + digits_value(digits, count);
        p += count;
        if (count < word_size || magnitude > largest_magnitude) {
            return p;
        }
    }
}

// Skips the run of digits from p; stops at the zero padding after the data at the latest.
inline const char* skip_digits(const char* p)
{
    for (;;) {
        const std::size_t count = digit_count(load_digits(p));
        p += count;
        if (count < word_size) {
            return p;
        }
    }
}

// Where a run of the general path got to, and why it stopped, if it did
// (end_of_input: it did not).
struct GeneralRun {
    const char* reached;
    ReadEnd stop = ReadEnd::end_of_input;
};

class GeneralPath {
public:
    bool between_numbers() const { return phase_ == Phase::between_numbers; }
    std::uint64_t number_offset() const { return number_offset_; }

    // Reads from p until it has passed `until` (at least) or reached `end`,
    // the end of the chunk's data.
    template <typename Position, typename Take>
    GeneralRun read(const char* p, const char* until, const char* end, const Position& position, Take& take)
    {
        while (p < until) {
            if (phase_ == Phase::between_numbers) {
                p = skip_spaces(p);
                if (p == end) {
                    break;
                }
                number_offset_ = position.offset_of(p);
                negative_ = *p == '-';
                magnitude_ = 0;
                phase_ = Phase::needs_digit;
                if (*p == '-' || *p == '+') {
                    ++p;
                }
            }
            if (phase_ == Phase::needs_digit) {
                if (p == end) {
                    break;  // the digits may follow in the next chunk
                }
                if (!is_digit(*p)) {
                    return {p, ReadEnd::not_an_integer};
                }
                phase_ = Phase::in_digits;
            }
            p = read_digits(p, magnitude_);
            if (magnitude_ > largest_magnitude) {
                // Out of range, but `>>` reads the rest of the digits first: a
                // read error before their end is a read error.
                magnitude_ = largest_magnitude + 1;
                p = skip_digits(p);
            }
            if (p == end) {
                break;  // the number may go on in the next chunk
            }
            if (!finish_number(take)) {
                return {p, ReadEnd::out_of_range};
            }
            phase_ = Phase::between_numbers;
        }
        return {p};
    }

    // At the end of the input: hands on the number it ends, if any.
    template <typename Take>
    ReadEnd finish(Take& take)
    {
        switch (phase_) {
        case Phase::between_numbers:
            break;
        case Phase::needs_digit:
            return ReadEnd::not_an_integer;
        case Phase::in_digits:
            if (!finish_number(take)) {
                return ReadEnd::out_of_range;
            }
            break;
        }
        return ReadEnd::end_of_input;
    }

private:
    // Hands on the number just read, unless it is out of range: above
    // 2147483648, or that without a minus.
    template <typename Take>
    bool finish_number(Take& take)
    {
        if (magnitude_ > largest_magnitude || (!negative_ && magnitude_ == largest_magnitude)) {
            return false;
        }
        const auto value = static_cast<std::int64_t>(magnitude_);
        char text[2 * text_window] = {};
        take_one(take, format_integer(text, static_cast<Integer>(negative_ ? -value : value)));
        return true;
    }

    enum class Phase { between_numbers, needs_digit, in_digits };
    Phase phase_ = Phase::between_numbers;
    bool negative_ = false;
    std::uint64_t magnitude_ = 0;
    std::uint64_t number_offset_ = 0;  // of the current number's first byte
};

// ---------------------------------------------------------------------------
// The block path.

// The first `count` bits.
constexpr std::uint64_t low_bits(unsigned count)
{
    return count >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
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
    const auto last_space = static_cast<unsigned>(63 - std::countl_zero(m.space));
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
    const std::uint64_t odd_sign = m.sign & (~r.starts | ~(m.digit >> 1));
    return ((stray | odd_sign) & r.bytes) != 0;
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
    return static_cast<unsigned>(63 - std::countl_zero(r.starts & low_bits(at + 1)));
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
    BlockText text = text_of_region<Kernel>(m, r);
    const char* done = region_end;
    // Numbers of ten significant digits or more are checked one by one; from
    // the first out of range on, the general path reads the region.
    for (std::uint64_t firsts = text.long_numbers; firsts != 0; firsts &= firsts - 1) {
        const auto first = static_cast<unsigned>(std::countr_zero(firsts));
        const unsigned start = start_of_number(r, first);
        if (!long_number_in_range(p, m, start, first)) {
            text.kept &= low_bits(start);
            done = p + start;
            break;
        }
    }
    auto batch = take.open_batch();
    batch.template put_block<Kernel>(p, text.kept & ~text.odd, text.kept & text.odd);
    take.close_batch(batch);
    return BlockRun{done, region_end};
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
    const char* const region_end = p + (64 - std::countl_zero(r.bytes));
    if (region_is_unusual(m, r)) {
        return BlockRun{p, region_end};
    }
    if constexpr (Kernel::compresses) {
        return read_region_compressed<Kernel>(p, m, r, region_end, take);
    } else {
        return read_region_by_numbers(p, m, r, region_end, take);
    }
}

// ---------------------------------------------------------------------------
// Reading.

// Reads every Integer from `source` as repeated `in >> n` would and hands the
// text of each to `take`: skip whitespace, take an optional sign touching one
// or more decimal digits, stop at the first byte that cannot continue the
// number and leave it for the next number. Reading ends at the end of the
// input, at text where no number begins, at a number outside the Integer
// range, or at a read error; nothing of a rejected number is handed on, nor
// one that a read error cuts off (as `>>` drops it when its stream turns bad).
// Equivalent to
//     while (in >> n) take(text of n);
// as the differential test and the fuzz target show, comparing the two on the
// same bytes with chunk borders everywhere, for every kernel.
//
// `source` is read a chunk at a time through
//     std::size_t read(char* into, std::size_t capacity)
// which returns how many bytes it stored, 0 at the end of the input or after
// a read error, and
//     bool failed() const
// which tells the two apart. `buffer` holds reader_buffer_size(chunk_size) bytes.
template <typename Kernel, typename Source, typename Take>
ReadStop read_integers(Source& source, std::span<char> buffer, Take& take)
{
    const std::size_t chunk_size = buffer.size() - chunk_padding;
    char* const begin = buffer.data();
    InputPosition<Kernel> position;
    GeneralPath general;

    for (std::size_t size = 0; (size = source.read(begin, chunk_size)) != 0;) {
        const char* const end = begin + size;
        std::fill(begin + size, begin + size + chunk_padding, '\0');
        position.start_chunk(begin);
        for (const char* p = begin; p != end;) {
            // The general path finishes a number that the last chunk began,
            // and takes the last bytes of the chunk, where no block fits.
            const char* until = general.between_numbers() ? end : p + 1;
            if (general.between_numbers() && end - p >= static_cast<std::ptrdiff_t>(block_size)) {
                const BlockRun run = read_block<Kernel>(p, take);
                p = run.done;
                until = run.region_end;
                if (p == until) {
                    continue;
                }
            }
            const GeneralRun run = general.read(p, until, end, position, take);
            if (run.stop != ReadEnd::end_of_input) {
                return position.stop(run.stop, general.number_offset(), run.reached);
            }
            p = run.reached;
        }
        position.end_chunk(end);
    }

    if (source.failed()) {
        return ReadStop{ReadEnd::read_error};  // a number that the error cut off is dropped
    }
    const ReadEnd last = general.finish(take);
    if (last != ReadEnd::end_of_input) {
        return position.stop_after_counting(last, general.number_offset());
    }
    return ReadStop{};
}

// The reading, compiled for the kernel's instructions.
template <typename Kernel, typename Source, typename Take>
ReadStop for_each_integer_with(Source& source, std::span<char> buffer, Take& take)
{
    return compiled_for<Kernel>([&] { return read_integers<Kernel>(source, buffer, take); });
}

// The same with the kernel at `kernel_index` of kernel_table: by default the
// fastest that the build contains and the processor supports.
template <typename Source, typename Take>
ReadStop for_each_integer(
    Source& source, std::span<char> buffer, Take& take, std::size_t kernel_index = fastest_kernel_index())
{
    return with_kernel(
        kernel_index, [&](auto kernel) { return for_each_integer_with<decltype(kernel)>(source, buffer, take); });
}

#endif
