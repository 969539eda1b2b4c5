// oddeven_split: reads the integers of input.txt and writes each of them,
// followed by one space, to odd.dat or even.dat according to its lowest bit.
//
// The files hold exactly what the textbook loop
//     while (infile >> n) (n & 1 ? oddfile : evenfile) << n << ' ';
// writes; the split (split.hpp: the reader, integer_reader.hpp, into the
// parity writer) finds the same numbers several times faster. Unlike that
// loop, the program says when it could not do the whole job (input it had to
// stop at, a file it could not open, read, write or close, an output that is
// the input under another name): one line on standard error for each, and
// exit status 1.
// A reading guide to the whole program, one real block at a time: docs/oddeven_split.md.

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "../common/command_line.hpp"
#include "files.hpp"
#include "kernels/kernel_choice.hpp"
#include "side_by_side.hpp"
#include "split.hpp"
#include "write_behind.hpp"

constexpr const char* program_name = "oddeven_split";
constexpr const char* input_name = "input.txt";
constexpr const char* odd_name = "odd.dat";
constexpr const char* even_name = "even.dat";
constexpr int standard_error_descriptor = 2;  // on every system, Windows' C runtime too

// The text of --help, with the names of the kernels that the build has.
constexpr std::string_view usage_before_kernels =
    "Usage: oddeven_split\n"
    "Reads the whitespace-separated integers of input.txt in the current directory\n"
    "and writes each of them, followed by one space, to odd.dat or even.dat there,\n"
    "by its parity. Both files are created or emptied on every run.\n"
    "\n"
    "Environment: ODDEVEN_SPLIT_KERNEL names the scanning kernel that reads\n"
    "input.txt, one of this build's: ";
constexpr std::string_view usage_after_kernels =
    ".\n"
    "The files are the same with each. Unset or empty, the fastest one that\n"
    "this processor runs.\n"
    "\n"
    "Exit status: 0 when every integer of input.txt was written; 1 when reading\n"
    "stopped early, a file could not be opened, read, written or closed, two of\n"
    "the names are one file, or there is too little memory, as said on standard\n"
    "error (also when this text cannot be written); 2 where ODDEVEN_SPLIT_KERNEL\n"
    "names no kernel that this processor runs, and 2 for an unexpected argument.\n";
constexpr std::string_view kernel_separator = ", ";

constexpr auto usage = [] {
    std::array<char, usage_before_kernels.size() + kernel_names_size(kernel_separator) + usage_after_kernels.size() + 1>
        text{};
    char* at = std::copy(usage_before_kernels.begin(), usage_before_kernels.end(), text.data());
    at = write_kernel_names(at, kernel_separator);
    std::copy(usage_after_kernels.begin(), usage_after_kernels.end(), at);
    return text;
}();

// The environment variable that names the kernel to read with, so that the
// tests and the benchmark can meet every kernel through the real program.
constexpr const char* kernel_variable = "ODDEVEN_SPLIT_KERNEL";

void report_file_error(const char* name, int error)
{
    std::cerr << program_name << ": " << name << ": " << std::strerror(error) << std::endl;
}

// Says each failure of the files not yet said, in the order in which they
// happened: taken before every other report, so that the lines come in the
// order of the events.
void report_file_errors(FileErrors& file_errors)
{
    file_errors.take(report_file_error);
}

// Says where the reading stopped early, if it did; returns whether it read
// the whole input. A read error is the input file's to report.
bool report_read_stop(const ReadStop& stop, FileErrors& file_errors)
{
    report_file_errors(file_errors);
    if (stopped_at_text(stop)) {
        std::cerr << program_name << ": " << input_name << ':';
        describe(std::cerr, stop);
        std::cerr << std::endl;
    }
    return stop.end == ReadEnd::end_of_input;
}

// Writing an output that is the input, or the other output, or standard
// error, would destroy what it reads or writes (a message on standard error
// would land among the numbers, at an offset of its own): they must be
// different files. Each pair to compare is an output, then the other file.
template <typename File>
struct FilePair {
    const File& output;
    const File& other;
};

// Says that the output of `pair` is the same file as its other file.
template <typename File>
void report_same_file(const FilePair<File>& pair, FileErrors& file_errors)
{
    report_file_errors(file_errors);
    std::cerr << program_name << ": " << pair.output.name << ": is the same file as " << pair.other.name << std::endl;
}

// Whether the three names are, as far as a look at them can tell, three
// files; said when they are not. Taken before anything is opened, so that a
// named pipe that is an output as well as the input is refused rather than
// waited for.
bool names_are_distinct_files(FileErrors& file_errors)
{
    struct Named {
        const char* name;
    };
    const Named input{input_name};
    const Named odd{odd_name};
    const Named even{even_name};
    for (const FilePair<Named>& pair : {FilePair<Named>{odd, input}, {even, input}, {even, odd}}) {
        if (names_one_existing_file(pair.output.name, pair.other.name)) {
            report_same_file(pair, file_errors);
            return false;
        }
    }
    return true;
}

// An earlier run's output this large takes a millisecond or more to empty
// on ext4, and its close as much again; below it, less than a thread costs
// to start.
constexpr std::uint64_t large_output_size = 4 * 1024 * 1024;

// Empties both outputs, before either is written. Where both hold a large
// earlier run, at once, odd.dat on a thread of its own: a run stopped
// between the two emptyings would leave one output empty and the other
// with the whole of its old contents, so the two begin together, and
// neither waits for the other's pages to be given back. A failure is logged
// after both, odd.dat's first, as if one after the other. Returns whether
// both were emptied of a large earlier run.
bool empty_both(OutputFile& oddfile, OutputFile& evenfile)
{
    const bool both_large = oddfile.bytes_held() >= large_output_size && evenfile.bytes_held() >= large_output_size;
    int odd_failure = 0;
    int even_failure = 0;
    run_side_by_side(
        both_large, [&] { odd_failure = oddfile.empty(); }, [&] { even_failure = evenfile.empty(); });
    oddfile.note_failure(odd_failure);
    evenfile.note_failure(even_failure);
    return both_large;
}

// Closes both outputs, each checked: a file system may report a failed
// write only at the close. Where both were emptied of a large earlier run,
// at once, as ext4 then starts writing each out at its close. Failures are
// logged even.dat's first, the reverse order of opening. Returns whether
// both hold everything they were given.
bool close_both(OutputFile& oddfile, OutputFile& evenfile, bool both_were_large)
{
    int odd_failure = 0;
    int even_failure = 0;
    run_side_by_side(
        both_were_large, [&] { even_failure = evenfile.release(); }, [&] { odd_failure = oddfile.release(); });
    evenfile.note_failure(even_failure);
    oddfile.note_failure(odd_failure);
    return evenfile.state().error == 0 && oddfile.state().error == 0;
}

#if defined(ODDEVEN_SPLIT_HAS_THREADS)
// An input this large, or one whose size cannot be told (a pipe, a
// device), is split with its writes on a thread of their own
// (write_behind.hpp). Below it, the thread's start and the pages of its
// blocks cost about what it takes off the program's thread
// (docs/performance.md).
constexpr std::uint64_t large_input_size = 8 * 1024 * 1024;

// The writer's memory: its two blocks, or a writer thread's.
constexpr std::size_t writer_memory_size = std::max(writer_buffer_size, behind_memory_size);
#else
constexpr std::size_t writer_memory_size = writer_buffer_size;
#endif

// Empties both outputs and splits the input into them with `Kernel`, in
// `buffers`, whose writer's part holds writer_memory_size bytes; sets
// `both_were_large` (empty_both). Where the input is large and a thread
// can be started, a writer thread empties the outputs while this one
// reads and classifies the first chunks, then writes what this one hands
// over; else this thread does it all, the emptying first.
template <typename Kernel>
ReadStop empty_and_split(InputFile& infile, OutputFile& evenfile, OutputFile& oddfile, const SplitBuffers& buffers,
    bool& both_were_large, Kernel kernel)
{
    auto empty_outputs = [&] { both_were_large = empty_both(oddfile, evenfile); };
#if defined(ODDEVEN_SPLIT_HAS_THREADS)
    if (infile.size_to_read() >= large_input_size) {
        WriteBehind<OutputFile> behind(buffers.writer);
        if (behind.start(empty_outputs)) {
            return split_writing_behind(infile, evenfile, oddfile, buffers.reader, behind, kernel);
        }
    }
#endif
    empty_outputs();
    return split(infile, evenfile, oddfile, buffers, kernel);
}

// Whether the files as opened, and standard error, are four files, said
// when they are not, or when that cannot be told. This decides, before any
// output is emptied: a name may have come to mean another file since it
// was looked at (a link swapped in between, or one through /proc/self/fd to
// a file opened since), and standard error may have been sent into an
// output (`2> odd.dat`, `> even.dat 2>&1`). Standard output is left out:
// nothing is written there once the files are open.
bool opened_files_are_distinct(
    const FileState& infile, const FileState& oddfile, const FileState& evenfile, FileErrors& file_errors)
{
    const FileState standard_error{"standard error", standard_error_descriptor, &file_errors};
    const FilePair<FileState> pairs[] = {{oddfile, infile}, {evenfile, infile}, {evenfile, oddfile},
        {oddfile, standard_error}, {evenfile, standard_error}};
    for (const FilePair<FileState>& pair : pairs) {
        if (!pair.output.is_open() || !pair.other.is_open()) {
            continue;  // reported already, and no file to destroy
        }
        FileIdentity output_id;
        FileIdentity other_id;
        for (const auto& [file, id] : {std::pair{&pair.output, &output_id}, std::pair{&pair.other, &other_id}}) {
            if (const int reason = file->identify(*id)) {
                report_file_errors(file_errors);
                report_file_error(file->name, reason);
                return false;
            }
        }
        if (same_file(output_id, other_id)) {
            report_same_file(pair, file_errors);
            return false;
        }
    }
    return true;
}

// The index in kernel_table of the kernel that reads input.txt: the one
// that ODDEVEN_SPLIT_KERNEL names, or where it is unset or empty, the first
// that this processor runs and prefers (fastest_kernel_index). A name that is unknown, or whose kernel this
// processor cannot run, is said in one line with the kernels it can run;
// then there is none.
std::optional<std::size_t> chosen_kernel()
{
    const char* const name = std::getenv(kernel_variable);
    if (name == nullptr || *name == '\0') {
        return fastest_kernel_index();
    }
    const std::size_t index = kernel_named(name);
    if (index < built_kernel_count && kernel_table[index].supported()) {
        return index;
    }
    std::cerr << program_name << ": " << kernel_variable << ": "
              << (index < built_kernel_count ? "this processor cannot run kernel " : "no kernel named ");
    write_quoted(std::cerr, name);
    std::cerr << "; it runs";
    const char* separator = " ";
    for (const KernelEntry& kernel : kernel_table) {
        if (kernel.supported()) {
            std::cerr << separator << kernel.name;
            separator = ", ";
        }
    }
    std::cerr << std::endl;
    return std::nullopt;
}

int main(int argc, char** argv)
{
    fail_writes_past_file_size_limit();
    fail_writes_to_closed_pipes();
    if (const auto status = answer_arguments(argc, argv, program_name, usage.data())) {
        return *status;
    }
    if (!standard_descriptors_open()) {
        report_file_error("/dev/null", errno);
        return EXIT_FAILURE;
    }
    const std::optional<std::size_t> kernel = chosen_kernel();
    if (!kernel) {
        return exit_usage_error;
    }
    // Everything the split needs, obtained before any file is created or
    // emptied. From malloc, which says no by returning null: where memory is
    // that short, even the nothrow form of new may find no room to throw the
    // bad_alloc it catches, and ends the program.
    constexpr std::size_t memory_size = split_memory_size(read_chunk_size, writer_memory_size);
    const std::unique_ptr<char, decltype(&std::free)> memory(static_cast<char*>(std::malloc(memory_size)), &std::free);
    if (!memory) {
        std::cerr << program_name << ": " << std::strerror(ENOMEM) << std::endl;
        return EXIT_FAILURE;
    }
    FileErrors file_errors;  // each file's failures, to be said in the order in which they happen
    if (!names_are_distinct_files(file_errors)) {
        return EXIT_FAILURE;
    }

    InputFile infile(input_name, file_errors);
    OutputFile oddfile(odd_name, file_errors);
    OutputFile evenfile(even_name, file_errors);
    if (!opened_files_are_distinct(infile.state(), oddfile.state(), evenfile.state(), file_errors)) {
        evenfile.close();  // as their destructors would, with any failure reported
        oddfile.close();
        report_file_errors(file_errors);
        return EXIT_FAILURE;
    }
    const SplitBuffers buffers = split_buffers(memory.get(), read_chunk_size, writer_memory_size);
    bool both_were_large = false;
    const ReadStop stop = with_kernel(*kernel,
        [&](auto chosen) { return empty_and_split(infile, evenfile, oddfile, buffers, both_were_large, chosen); });

    const bool complete = report_read_stop(stop, file_errors);
    const bool closed = close_both(oddfile, evenfile, both_were_large);
    report_file_errors(file_errors);
    if (complete && closed) {
        return EXIT_SUCCESS;
    }
    // Text that is not an integer is the input's fault, not the files' or
    // the system's: a status of its own, for a script to tell apart, where
    // the files were otherwise fine.
    constexpr int exit_bad_input = 3;
    return closed && stopped_at_text(stop) ? exit_bad_input : EXIT_FAILURE;
}
