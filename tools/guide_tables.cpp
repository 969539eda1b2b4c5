// guide_tables: prints the tables of the reading guide docs/oddeven_split.md
// that are not block pictures, from the code they explain: section 4.1's
// digit test on the small example's first word (load_word, load_digits,
// bytes_below), and section 4.3's transposes of the word kernel, the bytes
// and then the bits (exchange, with the steps of SwarKernel::classify). The
// guide holds a copy of each after a marker line; check_guide_tables.py
// holds the copies to what this prints.
//
//     guide_tables --names    the tables' names, one a line
//     guide_tables NAME       the table NAME
//
// Each table checks what it draws against the code's own answer (the digit
// test's row against bytes_below, the planes against SwarKernel::classify and
// against the definition of a transpose), and the tool fails rather than
// print a table that the code does not give.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "../oddeven_split/kernels/block_masks.hpp"
#include "../oddeven_split/kernels/swar_kernel.hpp"
#include "../oddeven_split/kernels/word_primitives.hpp"

namespace {

constexpr const char* tool_name = "guide_tables";

// The small example of the guide's section 4, which the tables follow.
constexpr std::string_view example = "7 -03 12\n+5 0 4 ";

using Words = std::array<std::uint64_t, 8>;

// One step of a transpose across the eight words: the exchanges between the
// words `distance` apart, as SwarKernel::classify makes them.
struct TransposeStep {
    unsigned distance;  // between the words exchanged: 1, 2 or 4
    unsigned shift;
    std::uint64_t low_half;
};

// The byte transpose, then the bit transpose within each byte position.
constexpr std::array<TransposeStep, 3> byte_steps = {
    {{1, 8, 0x00FF00FF00FF00FF}, {2, 16, 0x0000FFFF0000FFFF}, {4, 32, 0x00000000FFFFFFFF}}};
constexpr std::array<TransposeStep, 3> bit_steps = {
    {{1, 1, 0x5555555555555555}, {2, 2, 0x3333333333333333}, {4, 4, 0x0F0F0F0F0F0F0F0F}}};

void apply(Words& b, const TransposeStep& step)
{
    for (unsigned j = 0; j < b.size(); ++j) {
        if ((j & step.distance) == 0) {
            exchange(b[j], b[j + step.distance], step.shift, step.low_half);
        }
    }
}

// The block as the word kernel loads it: word j holds bytes 8j to 8j + 7.
Words loaded(const char* block)
{
    Words b{};
    for (std::size_t j = 0; j < b.size(); ++j) {
        b[j] = load_word(block + j * word_size);
    }
    return b;
}

// The small example followed by zero bytes, a block as the reader holds it.
std::array<char, block_size> example_block()
{
    std::array<char, block_size> block{};
    example.copy(block.data(), example.size());
    return block;
}

// A byte of the text as the table shows it, quoted.
std::string quoted(char c)
{
    return std::string("'") + c + "'";
}

// Byte `i` of a word, the first byte lowest.
unsigned byte_of(std::uint64_t word, unsigned i)
{
    return static_cast<unsigned>((word >> (8 * i)) & 0xFF);
}

// Section 4.1: bytes_below(load_digits(p), 10) on the first word, row by row.
bool digit_test(std::ostream& out)
{
    const std::array<char, block_size> block = example_block();
    const std::uint64_t word = load_word(block.data());
    const std::uint64_t digits = load_digits(block.data());
    constexpr unsigned limit = 10;
    const std::uint64_t sum = (digits & ~high_bits) + (128 - limit) * every_byte;
    const std::uint64_t below = bytes_below(digits, limit);
    if ((~digits & ~sum & high_bits) != below) {
        std::cerr << tool_name << ": the table's high bits are not bytes_below's answer" << std::endl;
        return false;
    }
    // A row of cells three characters wide, under the byte numbers.
    const auto row = [&](std::string_view label, const std::function<std::string(unsigned)>& cell) {
        std::ostringstream line;
        line << std::left << std::setw(16) << label << std::right;
        for (unsigned i = 0; i < word_size; ++i) {
            line << (i == 0 ? "" : "  ") << std::setw(3) << cell(i);
        }
        std::string text = line.str();
        text.erase(text.find_last_not_of(' ') + 1);
        out << text << '\n';
    };
    const auto hex = [](unsigned value) {
        std::ostringstream text;
        text << std::uppercase << std::hex << std::setw(2) << std::setfill('0') << value;
        return text.str();
    };
    row("byte", [](unsigned i) { return std::to_string(i) + ' '; });
    row("text", [&](unsigned i) { return quoted(block[i]); });
    row("value", [&](unsigned i) { return hex(byte_of(word, i)); });
    row("XOR " + hex('0'), [&](unsigned i) { return hex(byte_of(digits, i)); });
    row("+ " + hex(128 - limit), [&](unsigned i) { return hex(byte_of(sum, i)); });
    row("high bit", [&](unsigned i) { return std::to_string(byte_of(sum, i) >> 7); });
    row("below " + std::to_string(limit) + '?', [&](unsigned i) { return byte_of(below, i) != 0 ? "yes" : "no"; });
    return true;
}

// The low eight bits of a word, bit 0 on the left.
std::string low_bits(std::uint64_t word)
{
    std::string bits;
    for (unsigned k = 0; k < 8; ++k) {
        bits += ((word >> k) & 1U) != 0 ? '1' : '0';
    }
    return bits;
}

// Whether `planes` is the transpose of `block`: bit i of plane k is bit k of byte i.
bool is_transpose(const Words& planes, const std::array<char, block_size>& block)
{
    for (unsigned k = 0; k < 8; ++k) {
        for (unsigned i = 0; i < block_size; ++i) {
            if (((planes[k] >> i) & 1U) != ((static_cast<unsigned>(static_cast<unsigned char>(block[i])) >> k) & 1U)) {
                return false;
            }
        }
    }
    return true;
}

// Section 4.3, the bit transpose: the small example's block after the byte
// transpose, whose words' low bytes are its first eight bytes, through the
// three bit steps; each word's low eight bits.
bool bit_transpose(std::ostream& out)
{
    const std::array<char, block_size> block = example_block();
    Words b = loaded(block.data());
    for (const TransposeStep& step : byte_steps) {
        apply(b, step);
    }
    std::array<std::string, 8> rows;
    for (unsigned j = 0; j < rows.size(); ++j) {
        rows[j] = "word " + std::to_string(j) + "  " + quoted(block[j]) + "   " + low_bits(b[j]);
    }
    for (const TransposeStep& step : bit_steps) {
        apply(b, step);
        for (unsigned j = 0; j < rows.size(); ++j) {
            rows[j] += "   " + low_bits(b[j]);
        }
    }
    if (!is_transpose(b, block) || b[0] != SwarKernel::classify(block.data()).low_bit) {
        std::cerr << tool_name << ": the steps do not give the bit planes of SwarKernel::classify" << std::endl;
        return false;
    }
    out << "              start      step 1     step 2     step 3\n";
    for (unsigned j = 0; j < rows.size(); ++j) {
        out << rows[j] << "   plane " << j << '\n';
    }
    return true;
}

// Section 4.3, the byte transpose: each byte of the block holding its own
// number, before and after the three byte steps.
bool byte_transpose(std::ostream& out)
{
    std::array<char, block_size> numbered{};
    for (unsigned i = 0; i < block_size; ++i) {
        numbered[i] = static_cast<char>(i);
    }
    const Words before = loaded(numbered.data());
    Words after = before;
    for (const TransposeStep& step : byte_steps) {
        apply(after, step);
    }
    const auto bytes = [](std::uint64_t word) {
        std::ostringstream text;
        for (unsigned i = 0; i < word_size; ++i) {
            text << (i == 0 ? "" : " ") << std::setw(2) << byte_of(word, i);
        }
        return text.str();
    };
    out << "           before: word j holds bytes 8j to 8j+7      after: word k holds byte k of each word\n";
    for (unsigned j = 0; j < before.size(); ++j) {
        for (unsigned i = 0; i < word_size; ++i) {
            if (byte_of(after[j], i) != i * word_size + j) {
                std::cerr << tool_name << ": the byte steps do not transpose the bytes" << std::endl;
                return false;
            }
        }
        out << "word " << j << "     " << bytes(before[j]) << "                    " << bytes(after[j]) << '\n';
    }
    return true;
}

struct Table {
    std::string_view name;
    bool (*print)(std::ostream&);
};

constexpr std::array<Table, 3> tables = {{
    {"digit_test", digit_test},
    {"byte_transpose", byte_transpose},
    {"bit_transpose", bit_transpose},
}};

}  // namespace

int main(int argc, char** argv)
{
    const std::string_view asked = argc == 2 ? argv[1] : "";
    if (asked == "--names") {
        for (const Table& table : tables) {
            std::cout << table.name << '\n';
        }
        return std::cout.flush() ? EXIT_SUCCESS : EXIT_FAILURE;
    }
    for (const Table& table : tables) {
        if (table.name == asked) {
            std::ostringstream out;
            if (!table.print(out)) {
                return EXIT_FAILURE;
            }
            std::cout << out.str();
            return std::cout.flush() ? EXIT_SUCCESS : EXIT_FAILURE;
        }
    }
    std::cerr << tool_name << ": usage: " << tool_name << " --names | NAME (a name that --names lists)" << std::endl;
    return 2;
}
