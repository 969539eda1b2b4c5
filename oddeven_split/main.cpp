// oddeven_split: reads the integers of input.txt and writes each of them,
// followed by one space, to odd.dat or even.dat according to its lowest bit.
//
// The files hold exactly what the textbook loop
//     while (infile >> n) (n & 1 ? oddfile : evenfile) << n << ' ';
// writes; the reader (integer_reader.hpp) finds the same numbers several
// times faster. Unlike that loop, the program says when it could not do the
// whole job (input it had to stop at, a file it could not open, read, write
// or close, an output that is the input under another name): one line on
// standard error for each, and exit status 1.

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <span>

#include "../common/command_line.hpp"
#include "files.hpp"
#include "integer_reader.hpp"
#include "parity_writer.hpp"

constexpr const char* input_name = "input.txt";
constexpr const char* odd_name = "odd.dat";
constexpr const char* even_name = "even.dat";

constexpr const char* usage =
    "Usage: oddeven_split\n"
    "Reads the whitespace-separated integers of input.txt in the current directory\n"
    "and writes each of them, followed by one space, to odd.dat or even.dat there,\n"
    "by its parity. Both files are created or emptied on every run.\n"
    "\n"
    "Exit status: 0 when every integer of input.txt was written; 1 when reading\n"
    "stopped early, a file could not be opened, read, written or closed, two of\n"
    "the names are one file, or there is too little memory, as said on standard\n"
    "error (also when this text cannot be written); 2 for an unexpected argument.\n";

// Says where the reading stopped early, if it did; returns whether it read
// the whole input. A read error has been reported by the input file.
bool report_read_stop(const ReadStop& stop)
{
    switch (stop.end) {
    case ReadEnd::end_of_input:
        return true;
    case ReadEnd::read_error:
        return false;
    case ReadEnd::not_an_integer:
    case ReadEnd::out_of_range:
        std::cerr << program_name << ": " << input_name << ':' << stop.line << ':' << stop.column << ": "
                  << (stop.end == ReadEnd::not_an_integer ? "not an integer" : "integer out of range")
                  << std::endl;
        return false;
    }
    return false;
}

// Whether the three names are three files, said when they are not: writing an
// output that is the input, or the other output, would destroy what it reads
// or writes.
bool names_are_distinct_files()
{
    const char* const pairs[][2] = {{odd_name, input_name}, {even_name, input_name}, {even_name, odd_name}};
    for (const auto& [name, other] : pairs) {
        if (same_file(name, other)) {
            std::cerr << program_name << ": " << name << ": is the same file as " << other << std::endl;
            return false;
        }
    }
    return true;
}

int main(int argc, char** argv)
{
    if (const auto status = answer_arguments(argc, argv, program_name, usage)) {
        return *status;
    }
    if (!standard_descriptors_open()) {
        report_file_error("/dev/null", errno);
        return EXIT_FAILURE;
    }
    // Everything the split needs, obtained before any file is created or
    // emptied. From malloc, which says no by returning null: where memory is
    // that short, even the nothrow form of new may find no room to throw the
    // bad_alloc it catches, and ends the program.
    constexpr std::size_t memory_size = reader_buffer_size() + writer_buffer_size;
    const std::unique_ptr<char, decltype(&std::free)> memory(static_cast<char*>(std::malloc(memory_size)), &std::free);
    if (!memory) {
        std::cerr << program_name << ": " << std::strerror(ENOMEM) << std::endl;
        return EXIT_FAILURE;
    }
    if (!names_are_distinct_files()) {
        return EXIT_FAILURE;
    }
    const std::span<char> reader_buffer(memory.get(), reader_buffer_size());
    const std::span<char> writer_buffer(memory.get() + reader_buffer_size(), writer_buffer_size);

    InputFile infile(input_name);
    OutputFile oddfile(odd_name);
    OutputFile evenfile(even_name);

    // Full blocks are written as they fill. Built with
    // ODDEVEN_SPLIT_USE_WRITER_THREAD, a writer thread writes them while the
    // next ones fill, where the program can run on two processors at once;
    // on the virtual machines measured so far, waking it for each block cost
    // more than the writing it took over, so by default there is none.
    // Either way the input is read once the blocks before have been written,
    // so that every report comes in the order of a single thread's.
#if defined(ODDEVEN_SPLIT_USE_WRITER_THREAD)
    const Writing writing = several_processors() ? Writing::writer_thread : Writing::direct;
#else
    const Writing writing = Writing::direct;
#endif
    BlockWriter<OutputFile> blocks(writer_buffer, block_room, writing);
    ParityWriter<OutputFile> writer(evenfile, oddfile, blocks);
    ReadAfterWrites input(infile, blocks);
    const ReadStop stop = for_each_integer(input, reader_buffer, writer);
    writer.flush();

    bool complete = report_read_stop(stop);
    // Closed in the reverse order of opening, each checked: a file system may
    // report a failed write only at the close.
    complete = evenfile.close() && complete;
    complete = oddfile.close() && complete;
    return complete ? EXIT_SUCCESS : EXIT_FAILURE;
}
