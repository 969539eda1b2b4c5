// Two pieces of work that wait on the system, run at the same time: the
// program empties its two outputs this way, and closes them. On ext4 each of
// these can take milliseconds of the kernel's work on a large file (giving
// back its pages and blocks; starting to write it out), and with a second
// processor free the pair then takes the time of the longer, not of both.
//
// One short-lived thread, started and joined here, which shares nothing with
// the program's own thread but a barrier at the start and the two results:
// no lock, no queue. Where
// there are no threads (Windows builds with mingw-w64's default thread model,
// WebAssembly), or none can be started (too little memory, too many
// processes), the two run one after the other on the program's thread.
#ifndef ODDEVEN_SPLIT_SIDE_BY_SIDE_HPP
#define ODDEVEN_SPLIT_SIDE_BY_SIDE_HPP

#include <cstddef>

#if !defined(_WIN32) && !defined(__wasi__)
#define ODDEVEN_SPLIT_HAS_THREADS 1
#include <pthread.h>
#endif

// The stack of the side thread: the work it runs is a system call or two.
// Far below the default (often 8 MiB of address space), so that a tight
// address-space limit leaves room for it.
constexpr std::size_t side_thread_stack_size = 256 * 1024;

#if defined(ODDEVEN_SPLIT_HAS_THREADS)
// Starts `run(argument)` on a thread with a small stack; returns whether it began.
inline bool start_side_thread(pthread_t& thread, void* (*run)(void*), void* argument)
{
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) {
        return false;
    }
    const bool started = pthread_attr_setstacksize(&attributes, side_thread_stack_size) == 0 &&
                         pthread_create(&thread, &attributes, run, argument) == 0;
    pthread_attr_destroy(&attributes);
    return started;
}
#endif

// Runs `beside()` on a thread of its own while this thread runs `here()`,
// and returns once both are done; where `worth_a_thread` is false, runs
// them one after the other: starting a thread costs some 0.3 ms of
// processor time, far more than a short piece of work. The two begin together: each waits for
// the other at a barrier first, so that neither starts while the thread is
// still being set up (on a busy machine that can take milliseconds). Where
// no thread can be started, runs `beside()` and then `here()`. The two must
// touch nothing in common.
template <typename Beside, typename Here>
void run_side_by_side([[maybe_unused]] bool worth_a_thread, Beside beside, Here here)
{
#if defined(ODDEVEN_SPLIT_HAS_THREADS)
    struct Shared {
        Beside* work;
        pthread_barrier_t start;
    } shared{&beside, {}};
    const auto run_beside = [](void* argument) -> void* {
        auto* const side = static_cast<Shared*>(argument);
        pthread_barrier_wait(&side->start);
        (*side->work)();
        return nullptr;
    };
    if (worth_a_thread && pthread_barrier_init(&shared.start, nullptr, 2) == 0) {
        pthread_t thread;
        const bool started = start_side_thread(thread, run_beside, &shared);
        if (started) {
            pthread_barrier_wait(&shared.start);
            here();
            pthread_join(thread, nullptr);
        }
        pthread_barrier_destroy(&shared.start);
        if (started) {
            return;
        }
    }
#endif
    beside();
    here();
}

#endif
