// Shared by the differential test and the fuzz target: reads the same bytes
// with oddeven_split's reader and with `>>` stream extraction, so that the two
// readings can be compared.
#ifndef ODDEVEN_READING_HPP
#define ODDEVEN_READING_HPP

#include <cctype>
#include <cstdint>
#include <limits>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#define main oddeven_split_main
#include "../oddeven_split/main.cpp"
#undef main

// The numbers read, as the text that `<<` writes for each, and how and where
// the reading ended.
struct Reading {
    std::vector<std::string> numbers;
    ReadEnd end = ReadEnd::end_of_input;
    std::uint64_t line = 0;    // of the rejected text; 0 at the end of input
    std::uint64_t column = 0;

    bool operator==(const Reading& other) const
    {
        return std::tie(numbers, end, line, column) ==
               std::tie(other.numbers, other.end, other.line, other.column);
    }
};

inline std::ostream& operator<<(std::ostream& out, const Reading& reading)
{
    out << "numbers:";
    for (const std::string& n : reading.numbers) {
        out << ' ' << n;
    }
    const char* const ends[] = {"end_of_input", "not_an_integer", "out_of_range", "read_error"};
    return out << "; end: " << ends[static_cast<int>(reading.end)] << " at " << reading.line << ':'
               << reading.column;
}

// The program's reader, reading `text` in chunks of `chunk_size` bytes.
inline Reading read_with_program(const std::string& text, std::size_t chunk_size)
{
    std::istringstream in(text);
    Reading reading;
    const StopPlace stop = for_each_integer(
        in, [&](IntegerText n) { reading.numbers.emplace_back(n); }, chunk_size);
    reading.end = std::get<0>(stop);
    if (reading.end != ReadEnd::end_of_input) {
        reading.line = std::get<1>(stop);
        reading.column = std::get<2>(stop);
    }
    return reading;
}

// The textbook reading: `while (in >> n)`. Where it stopped is the first
// non-whitespace byte after the last number read; a failed extraction sets n
// to 0 for text that is no number and to a limit for one out of range.
inline Reading read_with_extraction(const std::string& text)
{
    std::istringstream in(text);
    Reading reading;
    Integer n = 0;
    std::streamoff before = 0;
    for (;;) {
        before = in.rdbuf()->pubseekoff(0, std::ios::cur, std::ios::in);
        if (!(in >> n)) {
            break;
        }
        reading.numbers.push_back(std::to_string(n));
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
