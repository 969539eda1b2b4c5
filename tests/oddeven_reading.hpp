// Shared by the differential test and the fuzz target: reads the same bytes
// with oddeven_split's reader and with `>>` stream extraction, so that the two
// readings can be compared, also when a read fails part-way through.
#ifndef ODDEVEN_READING_HPP
#define ODDEVEN_READING_HPP

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <istream>
#include <limits>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "../oddeven_split/integer_reader.hpp"
#include "../oddeven_split/parity_writer.hpp"

// The numbers read, as the text that `<<` writes for each, and how and where
// the reading ended.
struct Reading {
    std::vector<std::string> numbers;
    ReadEnd end = ReadEnd::end_of_input;
    std::uint64_t line = 0;  // of the rejected text; 0 for the end of input and a read error
    std::uint64_t column = 0;

    bool operator==(const Reading& other) const
    {
        return std::tie(numbers, end, line, column) == std::tie(other.numbers, other.end, other.line, other.column);
    }
};

inline std::ostream& operator<<(std::ostream& out, const Reading& reading)
{
    out << "numbers:";
    for (const std::string& n : reading.numbers) {
        out << ' ' << n;
    }
    const char* const ends[] = {"end_of_input", "not_an_integer", "out_of_range", "read_error"};
    return out << "; end: " << ends[static_cast<int>(reading.end)] << " at " << reading.line << ':' << reading.column;
}

// Where no read fails.
constexpr std::size_t never = std::numeric_limits<std::size_t>::max();

// A byte source for the program's reader: serves `text` in pieces of at most
// `piece` bytes, and fails as a disk would once `readable` bytes have been
// served, or ends there when that is the whole text.
class TextSource {
public:
    TextSource(std::string_view text, std::size_t piece, std::size_t readable = never)
        : text_(text.substr(0, readable)), piece_(piece), fails_(readable != never)
    {
    }

    std::size_t read(char* into, std::size_t capacity)
    {
        const std::size_t size = std::min({capacity, piece_, text_.size() - served_});
        text_.copy(into, size, served_);
        served_ += size;
        failed_ = size == 0 && fails_;
        return size;
    }

    bool failed() const { return failed_; }

private:
    std::string_view text_;
    std::size_t piece_;
    std::size_t served_ = 0;
    bool fails_;
    bool failed_ = false;
};

// The text of n as `<< n` writes it.
inline std::string text_of(IntegerText n)
{
    std::string text(n.minus ? 1 : 0, '-');
    return text.append(n.digits, n.count);
}

// A taker for the reader that keeps the text of every number, in order.
class NumberRecorder {
public:
    class Batch {
    public:
        explicit Batch(std::vector<std::string>& numbers) : numbers_(&numbers) {}
        void put(IntegerText n) { numbers_->push_back(text_of(n)); }

    private:
        std::vector<std::string>* numbers_;
    };

    Batch open_batch() { return Batch(numbers); }
    void close_batch(const Batch&) {}

    std::vector<std::string> numbers;
};

// The program's reader with the scanning kernel `Kernel`, reading `text` in
// chunks of `chunk_size` bytes, with a read error after `readable` bytes.
template <typename Kernel>
Reading read_with_program(std::string_view text, std::size_t chunk_size, std::size_t readable = never)
{
    TextSource source(text, chunk_size, readable);
    std::vector<char> buffer(reader_buffer_size(chunk_size));
    NumberRecorder recorder;
    const ReadStop stop = for_each_integer_with<Kernel>(source, std::span<char>(buffer), recorder);
    return Reading{std::move(recorder.numbers), stop.end, stop.line, stop.column};
}

// Calls f(Kernel{}) for every scanning kernel that the build contains.
template <typename F>
void for_each_kernel(F f)
{
    std::apply([&](auto... kernels) { (f(kernels), ...); }, BuiltKernels{});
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

// An output file in memory.
class StringSink {
public:
    explicit StringSink(std::string& bytes) : bytes_(&bytes) {}
    void write(const char* data, std::size_t size) { bytes_->append(data, size); }

private:
    std::string* bytes_;
};

// The whole program in memory: the reader with `Kernel`, into the parity writer.
template <typename Kernel>
SplitFiles split_with_program(std::string_view text, std::size_t chunk_size, std::size_t readable = never)
{
    TextSource source(text, chunk_size, readable);
    std::vector<char> buffer(reader_buffer_size(chunk_size) + writer_buffer_size);
    SplitFiles files;
    StringSink even(files.even);
    StringSink odd(files.odd);
    ParityWriter<StringSink> writer(even, odd, std::span<char>(buffer).subspan(reader_buffer_size(chunk_size)));
    for_each_integer_with<Kernel>(source, std::span<char>(buffer).first(reader_buffer_size(chunk_size)), writer);
    writer.flush();
    return files;
}

// What the textbook loop writes for the numbers of a reading: each, and a
// space, to the file of its value's parity.
inline SplitFiles split_as_textbook(const Reading& reading)
{
    SplitFiles files;
    for (const std::string& n : reading.numbers) {
        ((static_cast<std::uint32_t>(std::stoi(n)) & 1U) != 0 ? files.odd : files.even) += n + ' ';
    }
    return files;
}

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
            throw std::runtime_error("read error");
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
        try {
            extracted = static_cast<bool>(in >> n);
        } catch (const std::runtime_error&) {
            // libc++ lets a read error that strikes while whitespace is
            // skipped leave `>>`; libstdc++ catches it and turns the stream bad.
            in.setstate(std::ios::badbit);
        }
        if (!extracted) {
            break;
        }
        reading.numbers.push_back(std::to_string(n));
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
