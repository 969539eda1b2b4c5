// How the parity writer's full blocks reach their files: written at once by
// the thread that fills them, or handed to a writer thread that writes them
// while the next ones fill, so that the system's copying of the outputs
// overlaps the reading. Memory stays flat either way: a fixed number of
// blocks, taken from a buffer that the caller provides.
//
// The writer thread keeps every effect of the single-thread program, in the
// same order: the blocks are written one at a time in the order they filled,
// a failed write is reported by the file as it happens, and the program's
// own thread reads the input (whose error the input file reports too) only
// once every block handed over before has been written, so that no two
// reports cross. Where the program's thread would wait for a block that the
// writer thread has not begun, it writes that block itself. Nothing is
// written after the point where the reading stops: only blocks that the
// reading filled are ever handed over.
#ifndef ODDEVEN_SPLIT_BLOCK_WRITER_HPP
#define ODDEVEN_SPLIT_BLOCK_WRITER_HPP

#include <cstddef>
#include <span>

// The one place that says whether the build has threads. Not with the
// win32 thread model of mingw-w64, nor on WebAssembly (WASI), nor when
// ODDEVEN_SPLIT_ONE_THREAD asks for the single-thread program.
#if defined(ODDEVEN_SPLIT_ONE_THREAD)
#define ODDEVEN_SPLIT_WRITER_THREAD 0
#elif defined(_LIBCPP_VERSION)
#if defined(_LIBCPP_HAS_NO_THREADS) || (defined(_LIBCPP_HAS_THREADS) && !_LIBCPP_HAS_THREADS)
#define ODDEVEN_SPLIT_WRITER_THREAD 0
#else
#define ODDEVEN_SPLIT_WRITER_THREAD 1
#endif
#elif defined(__GLIBCXX__)
#if defined(_GLIBCXX_HAS_GTHREADS)
#define ODDEVEN_SPLIT_WRITER_THREAD 1
#else
#define ODDEVEN_SPLIT_WRITER_THREAD 0
#endif
#elif defined(_MSC_VER)
#define ODDEVEN_SPLIT_WRITER_THREAD 1
#else
#define ODDEVEN_SPLIT_WRITER_THREAD 0
#endif

#if ODDEVEN_SPLIT_WRITER_THREAD
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#if defined(__linux__)
#include <sched.h>
#endif
#endif

// Whether the build can hand blocks to a writer thread.
constexpr bool writer_thread_built = ODDEVEN_SPLIT_WRITER_THREAD != 0;

// How blocks are written: by the thread that fills them, or by a writer thread.
enum class Writing { direct, writer_thread };

// Whether the program may run on more than one processor at once; a writer
// thread on the same single processor would only add the cost of switching.
inline bool several_processors()
{
#if ODDEVEN_SPLIT_WRITER_THREAD && defined(__linux__)
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        return CPU_COUNT(&allowed) > 1;  // taskset and cgroups may allow fewer than there are
    }
#endif
#if ODDEVEN_SPLIT_WRITER_THREAD
    return std::thread::hardware_concurrency() != 1;
#else
    return false;
#endif
}

// The most blocks in use at once: one being filled for each file, and the
// ones handed to the writer thread and not yet written. Two waiting is
// plenty, as writing a block takes less time than filling one.
constexpr std::size_t block_count = 4;

// `Sink` is an output file with
//     void write(const char* data, std::size_t size)
// which writes all the bytes or, after a failure that it reports itself,
// drops them.
template <typename Sink>
class BlockWriter {
public:
    // `buffer` holds block_count blocks of `block_bytes` bytes. With
    // Writing::writer_thread, starts the thread; where it cannot be started
    // (no threads in the build, or no room for one), writes directly.
    BlockWriter(std::span<char> buffer, std::size_t block_bytes, Writing writing)
    {
        for (std::size_t i = 0; i < block_count; ++i) {
            free_[i] = buffer.data() + i * block_bytes;
        }
        free_count_ = block_count;
#if ODDEVEN_SPLIT_WRITER_THREAD
        if (writing == Writing::writer_thread) {
            try {
                thread_ = std::thread([this] { write_handed_blocks(); });
            } catch (const std::exception&) {
                // Written directly, as where the build has no threads.
            }
        }
#else
        static_cast<void>(writing);
#endif
    }

    ~BlockWriter()
    {
        finish();
    }
    BlockWriter(const BlockWriter&) = delete;
    BlockWriter& operator=(const BlockWriter&) = delete;

    // An empty block, to fill; there are always two to be had beside those
    // handed over. Where none is free, the calling thread writes the next
    // block itself, unless the writer thread is writing it.
    char* take_block()
    {
#if ODDEVEN_SPLIT_WRITER_THREAD
        std::unique_lock lock(mutex_);
        while (free_count_ == 0) {
            wait_or_write_next(lock);
        }
#endif
        return free_[--free_count_];
    }

    // Writes the `size` bytes of `block` to `file`, or hands them to the
    // writer thread; returns the empty block to fill next.
    char* hand_over(Sink& file, char* block, std::size_t size)
    {
#if ODDEVEN_SPLIT_WRITER_THREAD
        if (thread_.joinable()) {
            {
                const std::lock_guard lock(mutex_);
                jobs_[(first_job_ + job_count_) % block_count] = Job{&file, block, size};
                ++job_count_;
            }
            changed_.notify_all();
            return take_block();
        }
#endif
        file.write(block, size);
        return block;
    }

    // Returns once every block handed over has been written, writing those
    // that the writer thread has not begun: a thread that waits for it
    // would wait longer where it does not run at once (on a busy or a single
    // core).
    void wait_until_written()
    {
#if ODDEVEN_SPLIT_WRITER_THREAD
        if (thread_.joinable()) {
            std::unique_lock lock(mutex_);
            while (job_count_ != 0) {
                wait_or_write_next(lock);
            }
        }
#endif
    }

    // Writes every block handed over, and ends the writer thread; from here
    // on, blocks are written directly.
    void finish()
    {
#if ODDEVEN_SPLIT_WRITER_THREAD
        if (thread_.joinable()) {
            {
                const std::lock_guard lock(mutex_);
                finishing_ = true;
            }
            changed_.notify_all();
            thread_.join();
        }
#endif
    }

private:
#if ODDEVEN_SPLIT_WRITER_THREAD
    struct Job {
        Sink* file = nullptr;
        char* block = nullptr;
        std::size_t size = 0;
    };

    // Writes the first block handed over, which no one is writing, with the
    // lock held on entry and on return, not while it writes. One block is
    // written at a time, in the order handed over, by either thread: the
    // files, and the reports of failed writes, come out as from one thread.
    void write_next(std::unique_lock<std::mutex>& lock)
    {
        writing_ = true;
        const Job job = jobs_[first_job_];
        lock.unlock();
        job.file->write(job.block, job.size);
        lock.lock();
        writing_ = false;
        first_job_ = (first_job_ + 1) % block_count;
        --job_count_;
        free_[free_count_++] = job.block;
        changed_.notify_all();
    }

    // Writes the next block if it waits for a writer, or else waits for a change.
    void wait_or_write_next(std::unique_lock<std::mutex>& lock)
    {
        if (job_count_ != 0 && !writing_) {
            write_next(lock);
        } else {
            changed_.wait(lock);
        }
    }

    // The writer thread: writes the blocks handed over, until finish() has
    // been called and none is left.
    void write_handed_blocks()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return (job_count_ != 0 && !writing_) || (finishing_ && !writing_); });
            if (job_count_ == 0) {
                return;
            }
            write_next(lock);
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;  // a block handed over or written, or the end
    Job jobs_[block_count];
    std::size_t first_job_ = 0;
    std::size_t job_count_ = 0;
    bool writing_ = false;  // a block is being written, by one of the threads
    bool finishing_ = false;
    std::thread thread_;  // last: started once everything above is ready
#endif
    char* free_[block_count] = {};
    std::size_t free_count_ = 0;
};

// A byte source read only once every block handed to `blocks` has been
// written: a read error that the source reports comes after the report of
// any failed write before it, as in the single-thread program.
template <typename Source, typename Blocks>
class ReadAfterWrites {
public:
    ReadAfterWrites(Source& source, Blocks& blocks) : source_(source), blocks_(blocks) {}

    std::size_t read(char* into, std::size_t capacity)
    {
        blocks_.wait_until_written();
        return source_.read(into, capacity);
    }

    bool failed() const { return source_.failed(); }

private:
    Source& source_;
    Blocks& blocks_;
};

#endif
