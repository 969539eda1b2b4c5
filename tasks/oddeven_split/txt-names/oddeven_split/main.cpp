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
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <string_view>

#include "../common/command_line.hpp"
#include "files.hpp"
#include "kernels/kernel_choice.hpp"
#include "split.hpp"

constexpr const char* program_name = "oddeven_split";
constexpr const char* input_name = "input.txt";
constexpr const char* odd_name = "odd.txt";
constexpr const char* even_name = "even.txt";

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

// The failures of the files, each reported in one line in the order in
// which they happened: taken before every other report, so that the lines
// come in the order of the events.
FileErrors file_errors;

void report_file_errors()
{
    file_errors.take(report_file_error);
}

// Says where the reading stopped early, if it did; returns whether it read
// the whole input. A read error is the input file's to report.
bool report_read_stop(const ReadStop& stop)
{
    report_file_errors();
    if (stopped_at_text(stop)) {
        std::cerr << program_name << ": " << input_name << ':';
        describe(std::cerr, stop);
        std::cerr << std::endl;
    }
    return stop.end == ReadEnd::end_of_input;
}

// Writing an output that is the input, or the other output, would destroy
// what it reads or writes: the three must be three files. The files by
// index, and the pairs to compare, each an output first.
constexpr const char* file_names[] = {input_name, odd_name, even_name};
constexpr int file_pairs[][2] = {{1, 0}, {2, 0}, {2, 1}};

// Says which pair of files is one file, the first for which `one_file(a, b)`
// holds of their indexes; returns whether no pair is.
template <typename OneFile>
bool no_two_are_one_file(OneFile one_file)
{
    const auto* const same = std::find_if(
        std::begin(file_pairs), std::end(file_pairs), [&](const auto& pair) { return one_file(pair[0], pair[1]); });
    if (same == std::end(file_pairs)) {
        return true;
    }
    report_file_errors();
    std::cerr << program_name << ": " << file_names[(*same)[0]] << ": is the same file as " << file_names[(*same)[1]]
              << std::endl;
    return false;
}

// Whether the three names are, as far as a look at them can tell, three
// files; said when they are not. Taken before anything is opened, so that a
// named pipe that is an output as well as the input is refused rather than
// waited for.
bool names_are_distinct_files()
{
    return no_two_are_one_file([](int a, int b) { return names_one_existing_file(file_names[a], file_names[b]); });
}

// Whether the files as opened are three files, said when they are not, or
// when that cannot be told. This decides, before any output is emptied: a
// name may have come to mean another file since it was looked at (a link
// swapped in between, or one through /proc/self/fd to a file opened since).
bool opened_files_are_distinct(const FileState& infile, const FileState& oddfile, const FileState& evenfile)
{
    const FileState* const files[] = {&infile, &oddfile, &evenfile};
    FileIdentity ids[3];
    for (int i = 0; i < 3; ++i) {
        if (!files[i]->is_open()) {
            continue;  // reported already, and no file to destroy
        }
        if (const int reason = files[i]->identify(ids[i])) {
            report_file_errors();
            report_file_error(files[i]->name, reason);
            return false;
        }
    }
    return no_two_are_one_file(
        [&](int a, int b) { return files[a]->is_open() && files[b]->is_open() && same_file(ids[a], ids[b]); });
}

// `text` between single quotes, in one line that a terminal shows as it
// stands: a byte outside printable ASCII is written as \n, \t, \r or \xHH,
// and a backslash or a quote inside is escaped, so that a name given as
// $'sse2\n' or holding a terminal's escape sequence is shown, not obeyed.
void write_quoted(std::ostream& out, std::string_view text)
{
    constexpr char hex_digits[] = "0123456789abcdef";
    out << '\'';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\' || c == '\'') {
            out << '\\' << c;
        } else if (c == '\n') {
            out << "\\n";
        } else if (c == '\t') {
            out << "\\t";
        } else if (c == '\r') {
            out << "\\r";
        } else if (byte < 0x20 || byte >= 0x7f) {
            out << "\\x" << hex_digits[byte >> 4] << hex_digits[byte & 0xf];
        } else {
            out << c;
        }
    }
    out << '\'';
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
    constexpr std::size_t memory_size = split_memory_size();
    const std::unique_ptr<char, decltype(&std::free)> memory(static_cast<char*>(std::malloc(memory_size)), &std::free);
    if (!memory) {
        std::cerr << program_name << ": " << std::strerror(ENOMEM) << std::endl;
        return EXIT_FAILURE;
    }
    if (!names_are_distinct_files()) {
        return EXIT_FAILURE;
    }

    InputFile infile(input_name, file_errors);
    OutputFile oddfile(odd_name, file_errors);
    OutputFile evenfile(even_name, file_errors);
    if (!opened_files_are_distinct(infile.state(), oddfile.state(), evenfile.state())) {
        evenfile.close();  // as their destructors would, with any failure reported
        oddfile.close();
        report_file_errors();
        return EXIT_FAILURE;
    }
    oddfile.start_writing();
    evenfile.start_writing();

    const SplitBuffers buffers = split_buffers(memory.get());
    const ReadStop stop =
        with_kernel(*kernel, [&](auto chosen) { return split(infile, evenfile, oddfile, buffers, chosen); });

    bool complete = report_read_stop(stop);
    // Closed in the reverse order of opening, each checked: a file system may
    // report a failed write only at the close.
    complete = evenfile.close() && complete;
    complete = oddfile.close() && complete;
    report_file_errors();
    return complete ? EXIT_SUCCESS : EXIT_FAILURE;
}
