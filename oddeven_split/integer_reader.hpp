// The reader of oddeven_split: finds the Integers in a byte source exactly as
// repeated `in >> n` finds them, and hands the text of each, as `<< n` writes
// it (integer_text.hpp), to a taker (the parity writer, or a test's recorder).
//
// Two paths share the work, a chunk of input at a time. The block path
// (block_path.hpp) reads 64 bytes at once through a scanning kernel
// (kernels/); the general path (general_path.hpp), a byte or a word at a
// time, takes whatever the block path leaves. The read loop below hands the
// chunk from one to the other, and keeps count of lines for the report of
// rejected text.
#ifndef ODDEVEN_SPLIT_INTEGER_READER_HPP
#define ODDEVEN_SPLIT_INTEGER_READER_HPP

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "block_path.hpp"
#include "general_path.hpp"
#include "integer_text.hpp"
#include "kernels/block_masks.hpp"
#include "kernels/compiled_for.hpp"

// Input is read in chunks: large enough that the cost of each read call
// disappears, small enough that memory stays flat whatever the size of the input.
constexpr std::size_t read_chunk_size = 64 * 1024;

// The bytes after a chunk that the scans may look at, all zero: zero is
// neither whitespace nor a digit, so the word-wise scans of the general path
// stop there at the latest, and the block path copies a text_window from the
// digits of a number inside the chunk.
constexpr std::size_t chunk_padding = 2 * text_window;

// The size of the buffer that read_integers needs to read `chunk_size`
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
            if (run.rejected != Rejection::none) {
                return position.stop(read_end_of(run.rejected), general.number_offset(), run.reached);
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

#endif
