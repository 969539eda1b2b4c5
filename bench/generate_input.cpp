// Writes a deterministic input.txt for the oddeven_split benchmark, in one of
// several shapes:
//   mixed   random Integers over the whole range, most of them short, either
//           sign, separated by spaces, tabs, line feeds and CR LF (the default)
//   small   numbers from 0 to 99, one space apart
//   zeros   short numbers with leading zeros: "-0", "+0" and "00" before them
//   blanks  short numbers between wide runs of blanks and tabs
//   lines   one number of the whole range per line
//
// usage: generate_input SIZE_MIB OUTPUT [SHAPE]

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <string_view>

namespace {

constexpr const char* usage = "usage: generate_input SIZE_MIB OUTPUT [mixed|small|zeros|blanks|lines]";

// The size in MiB: a positive integer of at most four digits, or 0 for none.
std::uint64_t parse_size(std::string_view text)
{
    constexpr std::size_t most_digits = 4;
    std::uint64_t size = 0;
    if (text.empty() || text.size() > most_digits) {
        return 0;
    }
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return 0;
        }
        size = size * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return size;
}

// A random Integer with up to `digits` digits, either sign.
std::int64_t random_integer(std::mt19937_64& random, int digits)
{
    const std::uint64_t bits = random();
    std::int64_t value = static_cast<std::int64_t>(bits >> 32);
    if (digits < 10) {
        std::int64_t limit = 1;
        for (int i = 0; i < digits; ++i) {
            limit *= 10;
        }
        value %= limit;
    }
    if ((bits & 1) != 0) {
        value = -value - 1;  // reaches -2147483648 as well
    }
    if (value > 2147483647) {
        value -= 2147483648;
    }
    return value;
}

// One number and the whitespace after it, in the given shape.
void append_number(std::string& text, std::string_view shape, std::mt19937_64& random)
{
    const std::uint64_t bits = random();
    if (shape == "mixed") {
        // A quarter each: up to 2, 4, 6 and all 10 digits, either sign.
        const char* const separators[] = {" ", " ", " ", " ", "\n", "\t", "  ", "\r\n"};
        text += std::to_string(random_integer(random, 2 * static_cast<int>((bits >> 8) & 3) + 2));
        text += separators[(bits >> 4) & 7];
    } else if (shape == "small") {
        text += std::to_string(bits % 100);
        text += ' ';
    } else if (shape == "zeros") {
        const char* const prefixes[] = {"-0", "+0", "00", "-00", "+000", "0"};
        text += prefixes[(bits >> 8) % 6];
        text += std::to_string((bits >> 16) % 100000);
        text += (bits & 7) == 0 ? '\n' : ' ';
    } else if (shape == "blanks") {
        text += std::to_string(random_integer(random, 4));
        text.append(8 + (bits >> 8) % 24, (bits & 1) != 0 ? ' ' : '\t');
        text += (bits & 2) != 0 ? "\n" : "";
    } else {  // lines
        text += std::to_string(random_integer(random, 2 * static_cast<int>((bits >> 8) & 3) + 2));
        text += '\n';
    }
}

bool is_shape(std::string_view shape)
{
    return shape == "mixed" || shape == "small" || shape == "zeros" || shape == "blanks" || shape == "lines";
}

}  // namespace

int main(int argc, char** argv)
{
    const std::uint64_t size_mib = argc >= 3 ? parse_size(argv[1]) : 0;
    const std::string_view shape = argc == 4 ? argv[3] : "mixed";
    if (argc < 3 || argc > 4 || size_mib == 0 || !is_shape(shape)) {
        std::cerr << usage << "\n(SIZE_MIB: a positive integer)" << std::endl;
        return EXIT_FAILURE;
    }
    const std::uint64_t target = size_mib * 1024 * 1024;
    std::mt19937_64 random(42);  // fixed seed: every run measures the same bytes
    std::string text;
    while (text.size() < target) {
        append_number(text, shape, random);
    }
    // Cut at the last whitespace within the size, so that no number (nor a
    // bare sign) is cut short, and end with a line feed.
    text.erase(text.find_last_of(" \t\r\n", target - 1));
    text += '\n';

    std::ofstream out(argv[2], std::ios::binary);
    out << text;
    out.close();
    if (!out) {
        std::cerr << "generate_input: " << argv[2] << ": write error" << std::endl;
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
