// The writer of oddeven_split: gathers the text of each number, and one space,
// in a block for the file of its parity, and writes a block to its file once
// it is full. Memory stays flat: two blocks, taken from a buffer that the
// caller provides.
#ifndef ODDEVEN_SPLIT_PARITY_WRITER_HPP
#define ODDEVEN_SPLIT_PARITY_WRITER_HPP

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "integer_text.hpp"
#include "kernels/block_masks.hpp"

// A block is written once it holds this much: large enough that the cost of
// each write call disappears, small enough that memory stays flat.
constexpr std::size_t write_block_size = 64 * 1024;

// The most bytes that one batch adds to a block: the reader puts at most one
// block of input in a batch, and a number with the space after it never
// takes more bytes than it did in the input followed by whitespace. The
// kernels' stores of a whole block of input stay within it too.
constexpr std::size_t batch_capacity = block_size;

// The fill at which a block is written: `full_at`, or a batch's size where
// that is more. Each write takes that many bytes, so what stays in a block
// after it is less than a batch, and the block holds less than its fill
// before each batch. (Were the fill smaller than a batch, what stays would
// grow by up to a batch each time, past any room.)
constexpr std::size_t block_fill(std::size_t full_at)
{
    return full_at < batch_capacity ? batch_capacity : full_at;
}

// What a block holds past its fill at most: a batch, and the fixed-size copy
// that may end it.
constexpr std::size_t block_margin = batch_capacity + text_window + 1;

// Room for a block that is full at `full_at` bytes.
constexpr std::size_t block_room_for(std::size_t full_at)
{
    return block_fill(full_at) + block_margin;
}
constexpr std::size_t block_room = block_room_for(write_block_size);

// The size of the buffer that a ParityWriter needs: a block for each file.
constexpr std::size_t writer_buffer_size = 2 * block_room;

// `Sink` is an output file with
//     void write(const char* data, std::size_t size)
// which writes all the bytes or, after a failure that it reports itself,
// drops them; or one that a writer thread writes (write_behind.hpp), with
//     char* hand_over(char* block, std::size_t size, std::size_t rest)
// which takes the first `size` bytes of a block to be written and returns
// the block to fill next, the `rest` bytes after them at its start.
template <typename Sink>
class ParityWriter {
public:
    // Where the two blocks end while numbers are put in them. A copy of the
    // writer's own ends, so that the compiler can keep them in registers:
    // the bytes written through them cannot change them.
    class Batch {
    public:
        // Appends the text of n and one space, the bytes of `file << n << ' '`,
        // to the block of n's parity. Equivalent to
        //     (odd ? odd_end : even_end) += write(text of n, ' ')
        // without a branch: the bytes go to both blocks, in one fixed-size
        // move each, and only the end of the matching block moves past them.
        void put(IntegerText n)
        {
            const std::size_t odd = lowest_bit(n);
            const std::size_t length = (n.minus ? 1 : 0) + n.count + 1;
            write_text(even_end_, n);
            write_text(odd_end_, n);
            even_end_ += length & (odd - 1);  // all ones for an even number, 0 for an odd one
            odd_end_ += length & (0 - odd);   // the other way round
        }

        // Appends what a block of input writes: the bytes of the block at p
        // that `even` marks to the even block, and those that `odd` marks
        // to the odd block, each whitespace byte as a space.
        template <CompressingKernel Kernel>
        void put_block(const char* p, std::uint64_t even, std::uint64_t odd)
        {
            if constexpr (WritesBothFilesAtOnce<Kernel>) {
                const auto counts = Kernel::write_kept_apart(even_end_, odd_end_, p, even, odd);
                even_end_ += counts[0];
                odd_end_ += counts[1];
            } else {
                even_end_ += Kernel::write_kept(even_end_, p, even);
                odd_end_ += Kernel::write_kept(odd_end_, p, odd);
            }
        }

    private:
        friend class ParityWriter;
        Batch(char* even_end, char* odd_end) : even_end_(even_end), odd_end_(odd_end) {}

        static void write_text(char* at, IntegerText n)
        {
            at[0] = '-';
            char* const digits = at + (n.minus ? 1 : 0);
            std::memcpy(digits, n.digits, text_window);
            digits[n.count] = ' ';
        }

        char* even_end_;
        char* odd_end_;
    };

    // `buffer` holds writer_buffer_size bytes or more. A block is written
    // once it holds `full_at` bytes (block_fill), at most as many as two
    // blocks in `buffer` can (write_block_size in writer_buffer_size; less in
    // the tests, so that short inputs fill many blocks).
    ParityWriter(Sink& even_file, Sink& odd_file, std::span<char> buffer, std::size_t full_at = write_block_size)
        : ParityWriter(even_file, odd_file, buffer.data(),
              buffer.data() + block_room_for(fitting(full_at, buffer.size())), fitting(full_at, buffer.size()))
    {
    }

    // The same with the blocks at `even_block` and `odd_block`, each of
    // block_room_for(full_at) bytes.
    ParityWriter(Sink& even_file, Sink& odd_file, char* even_block, char* odd_block, std::size_t full_at)
        : even_file_(even_file),
          odd_file_(odd_file),
          full_at_(block_fill(full_at)),
          even_block_(even_block),
          odd_block_(odd_block),
          even_end_(even_block_),
          odd_end_(odd_block_)
    {
    }

    Batch open_batch() const { return Batch(even_end_, odd_end_); }

    // Takes back where the blocks end, and writes out the first full_at
    // bytes of a block that holds as many. The rest moves to the start of
    // the next block: writes of a whole number of pages (64 KiB) cost the
    // system far less than writes that end inside one.
    void close_batch(const Batch& batch)
    {
        even_end_ = batch.even_end_;
        odd_end_ = batch.odd_end_;
        if (filled(even_block_, even_end_) >= full_at_) {
            write_block(even_file_, even_block_, even_end_, full_at_);
        }
        if (filled(odd_block_, odd_end_) >= full_at_) {
            write_block(odd_file_, odd_block_, odd_end_, full_at_);
        }
    }

    // Writes out what both blocks hold.
    void flush()
    {
        write_block(even_file_, even_block_, even_end_, filled(even_block_, even_end_));
        write_block(odd_file_, odd_block_, odd_end_, filled(odd_block_, odd_end_));
    }

private:
    static std::size_t filled(const char* block, const char* end) { return static_cast<std::size_t>(end - block); }

    // `full_at`, or less where two such blocks would not fit in `size` bytes.
    static constexpr std::size_t fitting(std::size_t full_at, std::size_t size)
    {
        const std::size_t most = size / 2 - block_margin;
        return full_at < most ? full_at : most;
    }

    // Writes the first `size` bytes of the block to `file`, and moves the
    // rest to the block's start; or hands them over to be written, and goes
    // on with the block it gets back, the rest at its start.
    static void write_block(Sink& file, char*& block, char*& end, std::size_t size)
    {
        if (size == 0) {
            return;
        }
        const std::size_t rest = filled(block, end) - size;
        if constexpr (requires { file.hand_over(block, size, rest); }) {
            block = file.hand_over(block, size, rest);
        } else {
            file.write(block, size);
            std::memmove(block, block + size, rest);
        }
        end = block + rest;
    }

    Sink& even_file_;
    Sink& odd_file_;
    std::size_t full_at_;
    char* even_block_;
    char* odd_block_;
    char* even_end_;
    char* odd_end_;
};

#endif
