// Writing behind the reading: where the input is large, the parity writer's
// full blocks are written to their files by a thread of their own, the
// writer, while the program's thread reads and classifies the next ones.
// The writer first empties the two outputs (empty_both in main.cpp), so
// that this too is done beside the reading, and writes nothing before.
//
// The whole exchange between the two threads is four blocks and one lock:
//
//   - the program's thread fills a block for each output; once one is full,
//     it takes a free block (waiting for one if there is none), copies the
//     bytes past the full part there, and puts the full block at the end of
//     the queue, with its file and the size to write;
//   - the writer takes the first block of the queue, writes it to its file
//     as the program's thread would have, and puts it back among the free.
//
// Blocks are written in the order they were handed over, so each file gets
// its bytes in order, and the memory is the same whatever the input's size.
// The writer waits on one condition (work: a block in the queue, or the
// end), the program's thread on the other (room: a free block, or
// everything written); each only where the other is behind, and a run
// wakes the writer once a block at most (256 KiB), not for every write.
//
// The faults come out in the order of one thread: the writer logs a failed
// emptying or write as it happens, and the program's thread, before it logs
// a failed read, waits until everything handed over before it is written
// (SourceAfterWrites). It logs nothing else until the writer has ended.
//
// Only where the system has threads (ODDEVEN_SPLIT_HAS_THREADS); elsewhere,
// or where none can be started, the program does the same work on its own
// thread. The reading guide's section 8 says why and when.
#ifndef ODDEVEN_SPLIT_WRITE_BEHIND_HPP
#define ODDEVEN_SPLIT_WRITE_BEHIND_HPP

#include "side_by_side.hpp"

#if defined(ODDEVEN_SPLIT_HAS_THREADS)

#include <array>
#include <cstddef>
#include <cstring>
#include <span>

#include "integer_reader.hpp"
#include "parity_writer.hpp"

// The blocks that a writer thread writes, and how many there are: two being
// filled, two on their way to their files. Blocks of 1 MiB cost the program's
// thread more (docs/performance.md).
constexpr std::size_t behind_block_size = 256 * 1024;
constexpr std::size_t behind_block_count = 4;

// The memory of the blocks.
constexpr std::size_t behind_memory_size = behind_block_count * block_room_for(behind_block_size);

// The writer thread and its blocks. `Sink` is an output file as the parity
// writer takes it (OutputFile, or a test's file in memory).
template <typename Sink>
class WriteBehind {
public:
    // The blocks lie in `memory`, behind_block_count of them, each with
    // room for a block full at `full_at` bytes (block_room_for): in the
    // program behind_memory_size bytes; less in the tests, to fill many.
    explicit WriteBehind(std::span<char> memory, std::size_t full_at = behind_block_size) : full_at_(full_at)
    {
        for (std::size_t i = 0; i < behind_block_count; ++i) {
            free_[i] = memory.data() + i * block_room_for(full_at);
        }
    }
    ~WriteBehind()
    {
        if (started_) {
            finish();
        }
    }
    WriteBehind(const WriteBehind&) = delete;
    WriteBehind& operator=(const WriteBehind&) = delete;

    std::size_t full_at() const { return full_at_; }

    // Starts the writer, which runs `first()` and then writes what it is
    // handed. Returns false, having run nothing, where no thread could be
    // started. `first` lives until finish().
    template <typename First>
    bool start(First& first)
    {
        first_ = [](void* work) { (*static_cast<First*>(work))(); };
        first_work_ = &first;
        if (pthread_mutex_init(&lock_, nullptr) != 0) {
            return false;
        }
        if (pthread_cond_init(&work_, nullptr) == 0) {
            if (pthread_cond_init(&room_, nullptr) == 0) {
                unwritten_ = 1;  // first()
                started_ = start_side_thread(thread_, run_writer, this);
                if (started_) {
                    return true;
                }
                pthread_cond_destroy(&room_);
            }
            pthread_cond_destroy(&work_);
        }
        pthread_mutex_destroy(&lock_);
        return false;
    }

    // A free block, once there is one.
    char* take_block()
    {
        pthread_mutex_lock(&lock_);
        while (free_count_ == 0) {
            pthread_cond_wait(&room_, &lock_);
        }
        char* const block = free_[--free_count_];
        pthread_mutex_unlock(&lock_);
        return block;
    }

    // Queues the first `size` bytes of `block` to be written to `file`, and
    // returns a free block (once there is one) that holds the `rest` bytes
    // after them at its start.
    char* hand_over(Sink& file, char* block, std::size_t size, std::size_t rest)
    {
        char* const next = take_block();
        std::memcpy(next, block + size, rest);
        pthread_mutex_lock(&lock_);
        queue_[(first_queued_ + queued_) % queue_.size()] = Job{&file, block, size};
        ++queued_;
        ++unwritten_;
        pthread_cond_signal(&work_);
        pthread_mutex_unlock(&lock_);
        return next;
    }

    // Waits until first() is done and every block handed over is written.
    void wait_until_written()
    {
        pthread_mutex_lock(&lock_);
        while (unwritten_ != 0) {
            pthread_cond_wait(&room_, &lock_);
        }
        pthread_mutex_unlock(&lock_);
    }

    // Lets the writer write what is queued and end, and waits for it.
    void finish()
    {
        pthread_mutex_lock(&lock_);
        ending_ = true;
        pthread_cond_signal(&work_);
        pthread_mutex_unlock(&lock_);
        pthread_join(thread_, nullptr);
        started_ = false;
        pthread_cond_destroy(&room_);
        pthread_cond_destroy(&work_);
        pthread_mutex_destroy(&lock_);
    }

private:
    struct Job {
        Sink* file;
        char* block;
        std::size_t size;
    };

    static void* run_writer(void* argument)
    {
        auto& self = *static_cast<WriteBehind*>(argument);
        self.first_(self.first_work_);
        pthread_mutex_lock(&self.lock_);
        --self.unwritten_;
        pthread_cond_signal(&self.room_);
        for (;;) {
            while (self.queued_ == 0 && !self.ending_) {
                pthread_cond_wait(&self.work_, &self.lock_);
            }
            if (self.queued_ == 0) {
                break;
            }
            const Job job = self.queue_[self.first_queued_];
            self.first_queued_ = (self.first_queued_ + 1) % self.queue_.size();
            --self.queued_;
            pthread_mutex_unlock(&self.lock_);
            job.file->write(job.block, job.size);
            pthread_mutex_lock(&self.lock_);
            self.free_[self.free_count_++] = job.block;
            --self.unwritten_;
            pthread_cond_signal(&self.room_);
        }
        pthread_mutex_unlock(&self.lock_);
        return nullptr;
    }

    std::size_t full_at_;
    void (*first_)(void*) = nullptr;
    void* first_work_ = nullptr;
    pthread_t thread_{};
    bool started_ = false;

    // Guarded by lock_ while the writer runs.
    pthread_mutex_t lock_{};
    pthread_cond_t work_{};  // the writer waits on it
    pthread_cond_t room_{};  // the program's thread waits on it
    std::array<char*, behind_block_count> free_{};
    std::size_t free_count_ = behind_block_count;
    std::array<Job, behind_block_count> queue_{};
    std::size_t first_queued_ = 0;
    std::size_t queued_ = 0;
    std::size_t unwritten_ = 0;  // jobs handed over and not yet written, and first() until it is done
    bool ending_ = false;
};

// An output as the parity writer sees it when the writer thread writes: a
// full block is handed over rather than written.
template <typename Sink>
struct BehindSink {
    WriteBehind<Sink>* behind;
    Sink* file;

    char* hand_over(char* block, std::size_t size, std::size_t rest)
    {
        return behind->hand_over(*file, block, size, rest);
    }
};

// The input as the reader sees it when the writer thread writes: a failed
// read is logged only once every block handed over before it is written,
// so that the faults come out in the order of one thread.
template <typename Source, typename Sink>
struct SourceAfterWrites {
    Source* source;
    WriteBehind<Sink>* behind;

    std::size_t read(char* into, std::size_t capacity)
    {
        return source->read(into, capacity, [this] { behind->wait_until_written(); });
    }
    bool failed() const { return source->failed(); }
};

// split (split.hpp) with the writes on the writer of `behind`, started: the
// same files and faults. Returns once the writer has written everything and ended.
template <typename Source, typename Sink, typename Kernel>
ReadStop split_writing_behind(
    Source& source, Sink& even, Sink& odd, std::span<char> reader, WriteBehind<Sink>& behind, Kernel /*kernel*/)
{
    BehindSink<Sink> even_sink{&behind, &even};
    BehindSink<Sink> odd_sink{&behind, &odd};
    char* const even_block = behind.take_block();
    char* const odd_block = behind.take_block();
    ParityWriter<BehindSink<Sink>> writer(even_sink, odd_sink, even_block, odd_block, behind.full_at());
    SourceAfterWrites<Source, Sink> input{&source, &behind};
    const ReadStop stop = for_each_integer_with<Kernel>(input, reader, writer);
    writer.flush();
    behind.finish();
    return stop;
}

#endif
#endif
