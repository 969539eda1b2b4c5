// The split of oddeven_split as one pipeline: the reader, with one scanning
// kernel, into the parity writer; and what a report says of where the
// reading stopped. The program runs it on its files, the tests and the fuzz
// target on text and strings in memory: one pipeline for all of them.
#ifndef ODDEVEN_SPLIT_SPLIT_HPP
#define ODDEVEN_SPLIT_SPLIT_HPP

#include <cstddef>
#include <memory>
#include <ostream>
#include <span>

#include "integer_reader.hpp"
#include "parity_writer.hpp"

// The memory of a split, and the fill at which the writer writes a block.
struct SplitBuffers {
    std::span<char> reader;  // reader_buffer_size(chunk size) bytes: the reader reads chunks of the rest
    std::span<char> writer;  // writer_buffer_size bytes or more
    std::size_t full_at = write_block_size;  // less in the tests, to fill many blocks; more in some
};

// Where the reader's chunks begin: on a page. The system copies a read into
// a destination 8 or 16 bytes past a page, where malloc puts a block this
// size, several times slower than into one at the page's start (or 32 or 64
// bytes past it) on some processors; a write does not care. The figures are
// in docs/performance.md.
constexpr std::size_t read_alignment = 4096;

// The bytes of memory that a split reading `chunk_size` bytes at a time
// needs, wherever that memory starts: with the room to move to a page. The
// program gives the writer more (`writer_size`), for a writer thread's
// blocks (write_behind.hpp).
constexpr std::size_t split_memory_size(
    std::size_t chunk_size = read_chunk_size, std::size_t writer_size = writer_buffer_size)
{
    return read_alignment + reader_buffer_size(chunk_size) + writer_size;
}

// The buffers of a split in `memory`, which holds split_memory_size(chunk_size,
// writer_size) bytes: the reader's from the first page boundary in it, the
// writer's after.
inline SplitBuffers split_buffers(
    char* memory, std::size_t chunk_size = read_chunk_size, std::size_t writer_size = writer_buffer_size)
{
    const std::size_t used = reader_buffer_size(chunk_size) + writer_size;
    void* start = memory;
    std::size_t room = split_memory_size(chunk_size, writer_size);
    char* const reader = static_cast<char*>(std::align(read_alignment, used, start, room));
    return SplitBuffers{std::span<char>(reader, reader_buffer_size(chunk_size)),
        std::span<char>(reader + reader_buffer_size(chunk_size), writer_size)};
}

// Reads every Integer of `source` with `Kernel` and writes each, followed by
// one space, to `even` or `odd` by its lowest bit: the bytes of the textbook
// loop. Returns how the reading ended. A failed read or write is the
// source's or the file's to keep (see InputFile and OutputFile).
template <typename Source, typename Sink, typename Kernel>
ReadStop split(Source& source, Sink& even, Sink& odd, const SplitBuffers& buffers, Kernel /*kernel*/)
{
    ParityWriter<Sink> writer(even, odd, buffers.writer, buffers.full_at);
    const ReadStop stop = for_each_integer_with<Kernel>(source, buffers.reader, writer);
    writer.flush();
    return stop;
}

// Whether the reading stopped early at rejected text, which a report names;
// a read error is the input's own to report.
inline bool stopped_at_text(const ReadStop& stop)
{
    return stop.end == ReadEnd::not_an_integer || stop.end == ReadEnd::out_of_range;
}

// Writes where the reading stopped at rejected text, and why, as a report
// gives it after the input's name: "3:6: not an integer". Nothing for any
// other end.
inline void describe(std::ostream& out, const ReadStop& stop)
{
    if (stopped_at_text(stop)) {
        out << stop.line << ':' << stop.column << ": "
            << (stop.end == ReadEnd::not_an_integer ? "not an integer" : "integer out of range");
    }
}

#endif
