// The writer of oddeven_split: gathers the text of each number, and one space,
// in a block for the file of its parity, and writes a block to its file once
// it is full.
#ifndef ODDEVEN_SPLIT_PARITY_WRITER_HPP
#define ODDEVEN_SPLIT_PARITY_WRITER_HPP

#include <cstddef>
#include <cstring>
#include <span>

#include "integer_reader.hpp"

// A block is written once it holds this much: large enough that the cost of
// each write call disappears, small enough that memory stays flat.
constexpr std::size_t write_block_size = 64 * 1024;

// Room for a full block and for the fixed-size copy of a number that may end it.
constexpr std::size_t block_room = write_block_size + text_window + 1;

// The size of the buffer that a ParityWriter needs: a block for each file.
constexpr std::size_t writer_buffer_size = 2 * block_room;

// `Sink` is an output file with
//     void write(const char* data, std::size_t size)
// which writes all the bytes or, after a failure that it reports itself,
// drops them.
template <typename Sink>
class ParityWriter {
public:
    // `buffer` holds writer_buffer_size bytes.
    ParityWriter(Sink& even_file, Sink& odd_file, std::span<char> buffer)
        : files_{&even_file, &odd_file},
          blocks_{buffer.data(), buffer.data() + block_room},
          ends_{blocks_[0], blocks_[1]}
    {
    }

    // Appends the text of n and one space, the bytes of `file << n << ' '`,
    // to the block of n's parity; the lowest bit picks it without a branch.
    void write(IntegerText n)
    {
        const std::size_t bit = lowest_bit(n);
        char*& end = ends_[bit];
        std::memcpy(end, n.data(), text_window);  // a fixed width: one move, whatever the length
        end[n.size()] = ' ';
        end += n.size() + 1;
        if (static_cast<std::size_t>(end - blocks_[bit]) >= write_block_size) {
            write_block(bit);
        }
    }

    // Writes out what both blocks hold.
    void flush()
    {
        write_block(0);
        write_block(1);
    }

private:
    void write_block(std::size_t bit)
    {
        if (ends_[bit] != blocks_[bit]) {
            files_[bit]->write(blocks_[bit], static_cast<std::size_t>(ends_[bit] - blocks_[bit]));
        }
        ends_[bit] = blocks_[bit];
    }

    // Indexed by the lowest bit: 0 for the even file, 1 for the odd one.
    Sink* files_[2];
    char* blocks_[2];
    char* ends_[2];
};

#endif
