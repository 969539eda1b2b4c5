// Shared by the differential test and the fuzz target: reads the same bytes
// with oddeven_split's reader and with `>>` stream extraction, so that the two
// readings can be compared, also when a read fails part-way through.
#ifndef ODDEVEN_READING_HPP
#define ODDEVEN_READING_HPP

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <istream>
#include <limits>
#include <memory>
#include <ostream>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "../oddeven_split/kernels/kernel_choice.hpp"
#include "../oddeven_split/split.hpp"
#include "../oddeven_split/write_behind.hpp"

#if defined(ODDEVEN_SPLIT_HAS_THREADS)
#include <chrono>
#include <thread>
#endif

// The numbers read, as the text that `<<` writes for each, the file that
// each goes to, and how and where the reading ended.
struct Reading {
    std::vector<std::string> numbers;
    std::string files;  // for each number, 'o' where it goes to odd.dat, 'e' for even.dat
    ReadEnd end = ReadEnd::end_of_input;
    std::uint64_t line = 0;  // of the rejected text; 0 for the end of input and a read error
    std::uint64_t column = 0;

    bool operator==(const Reading& other) const
    {
        return std::tie(numbers, files, end, line, column) ==
               std::tie(other.numbers, other.files, other.end, other.line, other.column);
    }
};

inline std::ostream& operator<<(std::ostream& out, const Reading& reading)
{
    out << "numbers:";
    for (std::size_t i = 0; i < reading.numbers.size(); ++i) {
        out << ' ' << reading.numbers[i] << " (" << (i < reading.files.size() ? reading.files[i] : '?') << ')';
    }
    const char* const ends[] = {"end_of_input", "not_an_integer", "out_of_range", "read_error"};
    return out << "; end: " << ends[static_cast<int>(reading.end)] << " at " << reading.line << ':' << reading.column;
}

// Where no read fails.
constexpr std::size_t never = std::numeric_limits<std::size_t>::max();

// What the program in memory reports, one line for each report, in order:
// a failed read or write as the file reports it, then where the reading
// stopped.
using Reports = std::vector<std::string>;

// A byte source for the program's reader: serves `text` in pieces of at most
// `piece` bytes, and fails as a disk would once `readable` bytes have been
// served, or ends there when that is the whole text. The failure is reported
// once, to `reports` if given.
class TextSource {
public:
    TextSource(std::string_view text, std::size_t piece, std::size_t readable = never, Reports* reports = nullptr)
        : text_(text.substr(0, readable)), piece_(piece), fails_(readable != never), reports_(reports)
    {
    }

    // As InputFile::read: a read error is reported right after before_reporting().
    template <typename BeforeReporting>
    std::size_t read(char* into, std::size_t capacity, BeforeReporting before_reporting)
    {
        if (failed_) {
            return 0;
        }
        const std::size_t size = std::min({capacity, piece_, text_.size() - served_});
        text_.copy(into, size, served_);
        served_ += size;
        failed_ = size == 0 && fails_;
        if (failed_) {
            before_reporting();
            if (reports_ != nullptr) {
                reports_->push_back("input.txt: read error");
            }
        }
        return size;
    }
    std::size_t read(char* into, std::size_t capacity)
    {
        return read(into, capacity, [] {});
    }

    bool failed() const { return failed_; }

private:
    std::string_view text_;
    std::size_t piece_;
    std::size_t served_ = 0;
    bool fails_;
    bool failed_ = false;
    Reports* reports_;
};

// The text of n as `<< n` writes it.
inline std::string text_of(IntegerText n)
{
    std::string text(n.minus ? 1 : 0, '-');
    return text.append(n.digits, n.count);
}

// A batch as the reader handed it on: how many numbers it held, and whether
// they came as one block of a compressing kernel (put_block).
struct RecordedBatch {
    std::size_t numbers = 0;
    bool as_block = false;

    bool operator==(const RecordedBatch&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const RecordedBatch& batch)
{
    return out << batch.numbers << (batch.as_block ? " as a block" : " one by one");
}

// A taker for the reader that keeps the text of every number, in order, the
// file that the reader chose for it, and the batches in which they came.
class NumberRecorder {
public:
    class Batch {
    public:
        explicit Batch(NumberRecorder& recorder) : recorder_(&recorder) {}

        void put(IntegerText n)
        {
            recorder_->numbers.push_back(text_of(n));
            recorder_->files += lowest_bit(n) != 0 ? 'o' : 'e';
            ++batch_.numbers;
        }

        // The numbers of a block, in order: the kept bytes up to each
        // whitespace byte, which ends a number, and the file of each, that
        // of the mask that holds its bytes ('?' where the two masks share
        // them out).
        template <typename Kernel>
        void put_block(const char* p, std::uint64_t even, std::uint64_t odd)
        {
            batch_.as_block = true;
            std::string number;
            bool in_even = false;
            bool in_odd = false;
            for (std::uint64_t kept = even | odd; kept != 0; kept &= kept - 1) {
                const int at = std::countr_zero(kept);
                in_even = in_even || ((even >> at) & 1) != 0;
                in_odd = in_odd || ((odd >> at) & 1) != 0;
                const char c = p[at];
                if (std::isspace(static_cast<unsigned char>(c)) != 0) {
                    recorder_->numbers.push_back(number);
                    recorder_->files += in_even == in_odd ? '?' : in_odd ? 'o' : 'e';
                    ++batch_.numbers;
                    number.clear();
                    in_even = false;
                    in_odd = false;
                } else {
                    number += c;
                }
            }
            if (!number.empty()) {
                recorder_->numbers.push_back(number + " (no whitespace after it)");
                recorder_->files += '?';
            }
        }

    private:
        friend class NumberRecorder;
        NumberRecorder* recorder_;
        RecordedBatch batch_;
    };

    Batch open_batch() { return Batch(*this); }
    void close_batch(const Batch& batch) { batches.push_back(batch.batch_); }

    std::vector<std::string> numbers;
    std::string files;
    std::vector<RecordedBatch> batches;
};

// The program's reader with the scanning kernel `Kernel`, reading `text` in
// chunks of `chunk_size` bytes, with a read error after `readable` bytes.
// The batches in which the numbers came go to `batches` if given.
template <typename Kernel>
Reading read_with_program(std::string_view text, std::size_t chunk_size, std::size_t readable = never,
    std::vector<RecordedBatch>* batches = nullptr)
{
    TextSource source(text, chunk_size, readable);
    std::vector<char> buffer(reader_buffer_size(chunk_size));
    NumberRecorder recorder;
    const ReadStop stop = for_each_integer_with<Kernel>(source, std::span<char>(buffer), recorder);
    if (batches != nullptr) {
        *batches = recorder.batches;
    }
    return Reading{std::move(recorder.numbers), std::move(recorder.files), stop.end, stop.line, stop.column};
}

// Says once, on standard error, which kernels of the build this processor
// cannot run, which the tests then skip: a run that skips one tests less
// than it seems to.
inline void say_skipped_kernels()
{
    static const bool said = [] {
        for (const KernelEntry& kernel : kernel_table) {
            if (!kernel.supported()) {
                std::cerr << "skipping kernel " << kernel.name << ": this processor cannot run it" << std::endl;
            }
        }
        return true;
    }();
    static_cast<void>(said);
}

// Calls f(Kernel{}) for every scanning kernel that the build contains and
// the processor runs, whether it is the one chosen there or not; says which
// it skips.
template <typename F>
void for_each_kernel(F f)
{
    say_skipped_kernels();
    std::apply([&](auto... kernels) { ((decltype(kernels)::supported() ? f(kernels) : void()), ...); }, BuiltKernels{});
}

// The two files' bytes, even and odd.
struct SplitFiles {
    std::string even;
    std::string odd;

    bool operator==(const SplitFiles& other) const { return even == other.even && odd == other.odd; }
};

inline std::ostream& operator<<(std::ostream& out, const SplitFiles& files)
{
    return out << "even: \"" << files.even << "\", odd: \"" << files.odd << '"';
}

// An output file in memory, with room for `room` bytes: a write past them
// stores what fits, then fails as a full disk does, and everything after is
// dropped. The failure is reported once, to `reports`.
class StringSink {
public:
    explicit StringSink(std::string& bytes, const char* name = "", Reports* reports = nullptr, std::size_t room = never)
        : bytes_(&bytes), name_(name), reports_(reports), room_(room)
    {
    }

    void write(const char* data, std::size_t size)
    {
        if (failed_) {
            return;
        }
        const std::size_t fits = std::min(size, room_ - std::min(room_, bytes_->size()));
        bytes_->append(data, fits);
        if (fits < size) {
            failed_ = true;
            if (reports_ != nullptr) {
                reports_->push_back(std::string(name_) + ": write error");
            }
        }
    }

private:
    std::string* bytes_;
    const char* name_;
    Reports* reports_;
    std::size_t room_;
    bool failed_ = false;
};

// How the program in memory writes: the fill at which a block is written,
// and the room of each file before a write fails.
struct WriteSetup {
    std::size_t full_at = write_block_size;
    std::size_t even_room = never;
    std::size_t odd_room = never;
};

// What the program in memory made: the two files, and its reports.
struct SplitRun {
    SplitFiles files;
    Reports reports;
};

// Adds to the reports of `run` where the reading stopped at rejected text,
// if it did, as the program reports it.
inline void add_stop_report(SplitRun& run, const ReadStop& stop)
{
    if (stopped_at_text(stop)) {
        std::ostringstream report;
        report << "input.txt:";
        describe(report, stop);
        run.reports.push_back(report.str());
    }
}

// The whole program in memory, as main() runs it: the split with `Kernel`,
// then the report of where the reading stopped.
template <typename Kernel>
SplitRun split_with_program(
    std::string_view text, std::size_t chunk_size, std::size_t readable = never, const WriteSetup& setup = {})
{
    SplitRun run;
    TextSource source(text, chunk_size, readable, &run.reports);
    // Left unset, as the program's own memory is: nothing reads a byte it did not write.
    const std::size_t writer_size = std::max(writer_buffer_size, 2 * block_room_for(setup.full_at));
    const std::unique_ptr<char[]> memory(new char[split_memory_size(chunk_size, writer_size)]);
    SplitBuffers buffers = split_buffers(memory.get(), chunk_size, writer_size);
    buffers.full_at = setup.full_at;
    StringSink even(run.files.even, "even.dat", &run.reports, setup.even_room);
    StringSink odd(run.files.odd, "odd.dat", &run.reports, setup.odd_room);
    add_stop_report(run, split(source, even, odd, buffers, Kernel{}));
    return run;
}

#if defined(ODDEVEN_SPLIT_HAS_THREADS)
// A file in memory that a writer thread reaches late: each write waits
// `delay` first, so that the program's thread runs ahead of the writer as
// far as the blocks let it.
struct LateSink {
    StringSink file;
    std::chrono::microseconds delay;

    void write(const char* data, std::size_t size)
    {
        std::this_thread::sleep_for(delay);
        file.write(data, size);
    }
};

// The same with a writer thread (write_behind.hpp), its blocks full at
// `setup.full_at`, as the program splits a large input; each of its writes
// `delay` late. The files hold old bytes until the writer's first work
// empties them, as the program's writer empties its outputs: a block
// written before would be lost with them. Where no thread can be started,
// the only report says so.
template <typename Kernel>
SplitRun split_writing_behind_with_program(std::string_view text, std::size_t chunk_size, std::size_t readable,
    const WriteSetup& setup, std::chrono::microseconds delay = {})
{
    SplitRun run{{"old even ", "old odd "}, {}};
    TextSource source(text, chunk_size, readable, &run.reports);
    const std::size_t writer_size = behind_block_count * block_room_for(setup.full_at);
    const std::unique_ptr<char[]> memory(new char[split_memory_size(chunk_size, writer_size)]);
    const SplitBuffers buffers = split_buffers(memory.get(), chunk_size, writer_size);
    LateSink even{StringSink(run.files.even, "even.dat", &run.reports, setup.even_room), delay};
    LateSink odd{StringSink(run.files.odd, "odd.dat", &run.reports, setup.odd_room), delay};
    WriteBehind<LateSink> behind(buffers.writer, setup.full_at);
    auto empty_files = [&run] {
        run.files.even.clear();
        run.files.odd.clear();
    };
    if (!behind.start(empty_files)) {
        run.reports.assign({"no writer thread"});
        return run;
    }
    add_stop_report(run, split_writing_behind(source, even, odd, buffers.reader, behind, Kernel{}));
    return run;
}
#endif

// What the textbook loop writes for the numbers of a reading: each, and a
// space, to the file of its value's parity; files that have room for
// `even_room` and `odd_room` bytes keep only those.
inline SplitFiles split_as_textbook(const Reading& reading, std::size_t even_room = never, std::size_t odd_room = never)
{
    SplitFiles files;
    for (const std::string& n : reading.numbers) {
        ((static_cast<std::uint32_t>(std::stoi(n)) & 1U) != 0 ? files.odd : files.even) += n + ' ';
    }
    files.even.resize(std::min(files.even.size(), even_room));
    files.odd.resize(std::min(files.odd.size(), odd_room));
    return files;
}

// Whether the reference below can meet a read error: its stream buffer
// throws, as a file stream's does, and the WebAssembly build has no C++
// exceptions. Without them, the tests that need a read error are skipped.
#if defined(__cpp_exceptions)
constexpr bool read_errors_modelled = true;
#else
constexpr bool read_errors_modelled = false;
#endif

// A stream buffer over `text` that serves its first `readable` bytes and then
// throws from underflow, as a file stream's buffer does on a read error; at
// the end of the text it ends as usual. It tells its position, which is where
// the next extraction begins.
class TextBuffer : public std::streambuf {
public:
    TextBuffer(std::string& text, std::size_t readable) : fails_(readable != never)
    {
        char* const begin = text.data();
        setg(begin, begin, begin + (fails_ ? readable : text.size()));
    }

protected:
    int_type underflow() override
    {
        if (fails_) {
#if defined(__cpp_exceptions)
            throw std::runtime_error("read error");
#else
            std::abort();  // no test asks for a read error without exceptions
#endif
        }
        return traits_type::eof();
    }

    pos_type seekoff(off_type, std::ios_base::seekdir, std::ios_base::openmode) override
    {
        return pos_type(gptr() - eback());
    }

private:
    bool fails_;
};

// The textbook reading: `while (in >> n)`. Where it stopped is the first
// non-whitespace byte after the last number read; a failed extraction sets n
// to 0 for text that is no number and to a limit for one out of range, and a
// read error turns the stream bad.
inline Reading read_with_extraction(std::string text, std::size_t readable = never)
{
    TextBuffer buffer(text, readable);
    std::istream in(&buffer);
    Reading reading;
    Integer n = 0;
    std::streamoff before = 0;
    for (;;) {
        before = in.rdbuf()->pubseekoff(0, std::ios::cur, std::ios::in);
        bool extracted = false;
#if defined(__cpp_exceptions)
        try {
            extracted = static_cast<bool>(in >> n);
        } catch (const std::runtime_error&) {
            // libc++ lets a read error that strikes while whitespace is
            // skipped leave `>>`; libstdc++ catches it and turns the stream bad.
            in.setstate(std::ios::badbit);
        }
#else
        extracted = static_cast<bool>(in >> n);
#endif
        if (!extracted) {
            break;
        }
        reading.numbers.push_back(std::to_string(n));
        reading.files += (static_cast<std::uint32_t>(n) & 1U) != 0 ? 'o' : 'e';
    }
    if (in.bad()) {
        reading.end = ReadEnd::read_error;
        return reading;
    }
    auto at = static_cast<std::size_t>(before);
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])) != 0) {
        ++at;
    }
    if (at == text.size()) {
        return reading;
    }
    const bool at_limit = n == std::numeric_limits<Integer>::max() || n == std::numeric_limits<Integer>::min();
    reading.end = at_limit ? ReadEnd::out_of_range : ReadEnd::not_an_integer;
    reading.line = 1;
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < at; ++i) {
        if (text[i] == '\n') {
            ++reading.line;
            line_start = i + 1;
        }
    }
    reading.column = at - line_start + 1;
    return reading;
}

#endif
