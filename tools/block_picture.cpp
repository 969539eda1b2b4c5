// block_picture: draws one block of 64 input bytes as oddeven_split's reader
// sees it, for the reading guide docs/oddeven_split.md. The masks come from
// the scanning kernel that the program uses (the one that with_fastest_kernel
// chooses), through the one call that classifies a block; the region, the
// number starts and ends and the numbers come from the block path's own functions
// (region_of, region_is_unusual, number_in_block, in_range), and the masks of
// the compressing path, each step under the name that the code gives it,
// from compressing_steps and text_of_region, with the word kernel's portable
// move_marks. The picture is what the code computes, not a drawing.
//
//     block_picture                  prints the picture
//     block_picture --check GUIDE    exit 1 when GUIDE's copy of it differs
//     block_picture --update GUIDE   writes the picture into GUIDE
//
// The guide holds the picture in the fenced block that follows the line
// `marker` below. The picture is plain ASCII and the same on every target:
// the masks say which bytes are whitespace, digits and so on, whichever
// kernel computed them.

#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "../oddeven_split/integer_reader.hpp"
#include "../oddeven_split/kernels/block_masks.hpp"
#include "../oddeven_split/kernels/kernel_choice.hpp"
#include "../oddeven_split/kernels/swar_kernel.hpp"

namespace {

constexpr const char* tool_name = "block_picture";

// The block: signs, leading zeros, two ten-digit numbers at the ends of the
// range, line feeds, a blank line, and a number that the end of the block cuts off.
constexpr std::string_view block = "12 -7 +006 0\n2147483647 -2147483648 41 9 8 +35\n\n-905 77 -00 2718";
static_assert(block.size() == block_size, "the picture shows exactly one block");

// The line in the guide after which its copy of the picture stands, fenced.
constexpr std::string_view marker = "<!-- block_picture: the output of tools/block_picture.cpp, checked by a test -->";
constexpr std::string_view fence_open = "```text";
constexpr std::string_view fence_close = "```";

constexpr int label_width = 20;

// A byte as one character of the text row: itself when it is printable, a
// line feed as `$` (as `cat -A` shows it), anything else as `?`.
char shown(char c)
{
    if (c == '\n') {
        return '$';
    }
    return c >= ' ' && c <= '~' ? c : '?';
}

// The text as a C string literal, escapes and all.
std::string c_string(std::string_view text)
{
    std::ostringstream quoted;
    quoted << '"';
    for (const char c : text) {
        const char* const escapes = "\t\n\v\f\r\"\\";
        const char* const names = "tnvfr\"\\";
        if (const char* const found = c != '\0' ? std::strchr(escapes, c) : nullptr) {
            quoted << '\\' << names[found - escapes];
        } else if (c >= ' ' && c <= '~') {
            quoted << c;
        } else {
            quoted << "\\x" << std::hex << std::setw(2) << std::setfill('0')
                   << static_cast<unsigned>(static_cast<unsigned char>(c)) << std::dec << std::setfill(' ');
        }
    }
    quoted << '"';
    return quoted.str();
}

// One mask as a row of marks under the text, bit i under byte i, followed by
// its value as a number (where bit 0 is the rightmost digit).
void print_row(std::ostream& out, std::string_view label, std::uint64_t mask)
{
    out << std::left << std::setw(label_width) << label;
    for (std::size_t i = 0; i < block_size; ++i) {
        out << (((mask >> i) & 1U) != 0 ? 'x' : '.');
    }
    out << "  0x" << std::right << std::hex << std::setfill('0') << std::setw(16) << mask << std::dec
        << std::setfill(' ') << '\n';
}

// The bytes that `kept` marks, in order, whitespace written as a space.
std::string kept_text(const char* bytes, std::uint64_t kept)
{
    std::string text;
    for (; kept != 0; kept &= kept - 1) {
        const char c = bytes[std::countr_zero(kept)];
        text += c == '-' || (c >= '0' && c <= '9') ? c : ' ';
    }
    return text;
}

std::string picture()
{
    // The block as the reader holds it: inside a chunk, with zero bytes after
    // it, so that the reader may look past its end as in the program.
    char bytes[block_size + chunk_padding] = {};
    std::memcpy(bytes, block.data(), block_size);
    const BlockMasks m = with_fastest_kernel([&](auto kernel) { return decltype(kernel)::classify(bytes); });
    const std::uint64_t token = m.digit | m.sign;

    std::ostringstream out;
    out << "block " << c_string(block) << "\n\n";
    out << std::left << std::setw(label_width) << "byte";
    for (std::size_t i = 0; i < block_size; i += 10) {
        out << std::setw(i + 10 < block_size ? 10 : 0) << i / 10;
    }
    out << '\n' << std::setw(label_width) << "";
    for (std::size_t i = 0; i < block_size; ++i) {
        out << i % 10;
    }
    out << '\n' << std::setw(label_width) << "text";
    for (const char c : block) {
        out << shown(c);
    }
    out << '\n';
    print_row(out, "m.space", m.space);
    print_row(out, "m.digit", m.digit);
    print_row(out, "m.sign", m.sign);
    print_row(out, "m.zero", m.zero);
    print_row(out, "m.minus", m.minus);
    print_row(out, "m.low_bit", m.low_bit);
    out << '\n';
    print_row(out, "token", token);
    print_row(out, "token << 1", token << 1);
    if (m.space == 0) {
        out << "\nno whitespace: the general path reads the whole block\n";
        return out.str();
    }
    const BlockRegion r = region_of(m);
    print_row(out, "r.bytes", r.bytes);
    print_row(out, "r.starts", r.starts);
    print_row(out, "r.ends", r.ends);
    if (region_is_unusual(m, r)) {
        out << "\na stray byte or a sign out of place: the general path reads the region\n";
        return out.str();
    }

    out << "\nstart  end  in the block  written      file\n";
    for (std::uint64_t starts = r.starts, ends = r.ends; starts != 0; starts &= starts - 1, ends &= ends - 1) {
        const auto start = static_cast<unsigned>(std::countr_zero(starts));
        const auto end = static_cast<unsigned>(std::countr_zero(ends));
        const IntegerText n = number_in_block(bytes, m, start, end);
        if (!in_range(n.digits, n.count, bytes[start] == '-')) {
            out << std::right << std::setw(5) << start
                << "  out of range: the general path reads the rest of the region\n";
            break;
        }
        std::string written(n.minus ? 1 : 0, '-');
        written.append(n.digits, n.count);
        out << std::right << std::setw(5) << start << std::setw(5) << end << "  " << std::left << std::setw(12)
            << block.substr(start, end - start) << "  " << std::setw(11) << written << "  "
            << (lowest_bit(n) != 0 ? "odd.dat" : "even.dat") << '\n';
    }

    // The same region read at once, as the compressing kernels do: every
    // step of compressing_steps, then the bytes to keep, split by the parity
    // of their number.
    const CompressingSteps steps = compressing_steps<SwarKernel>(m, r);
    const BlockText text = text_of_region<SwarKernel>(m, r);
    out << "\nall at once, as the AVX-512 and AVX2 kernels read the region:\n";
    print_row(out, "token", steps.token);
    print_row(out, "last_digits", steps.last_digits);
    print_row(out, "nonzero", steps.nonzero);
    print_row(out, "before_significant", steps.before_significant);
    print_row(out, "leading", steps.leading);
    print_row(out, "significant", steps.significant);
    print_row(out, "firsts", steps.firsts);
    print_row(out, "firsts & m.zero", steps.firsts & m.zero);
    print_row(out, "zero_starts", steps.zero_starts);
    print_row(out, "minus", steps.minus);
    print_row(out, "odd_last_digits", steps.odd_last_digits);
    print_row(out, "odd_starts", steps.odd_starts);
    print_row(out, "odd_ends", steps.odd_ends);
    print_row(out, "text.kept", text.kept);
    print_row(out, "text.odd", text.odd);
    print_row(out, "kept & odd", text.kept & text.odd);
    print_row(out, "kept & ~odd", text.kept & ~text.odd);
    print_row(out, "text.long_numbers", text.long_numbers);
    out << "odd.dat gets  \"" << kept_text(bytes, text.kept & text.odd) << "\"\n";
    out << "even.dat gets \"" << kept_text(bytes, text.kept & ~text.odd) << "\"\n";
    return out.str();
}

// The text of `path`, with CR LF line ends read as LF; false when it cannot be read.
bool read_file(const char* path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream contents;
    if (!(in && contents << in.rdbuf())) {
        return false;
    }
    text.clear();
    for (const char c : contents.str()) {
        if (c == '\n' && !text.empty() && text.back() == '\r') {
            text.back() = '\n';
        } else {
            text += c;
        }
    }
    return true;
}

// Where the guide's copy of the picture stands in `guide`: the lines between
// the fences after the marker line. False when the guide has no such block.
bool find_copy(const std::string& guide, std::size_t& from, std::size_t& to)
{
    const std::string opening = std::string(marker) + '\n' + std::string(fence_open) + '\n';
    const std::size_t at = guide.find(opening);
    if (at == std::string::npos) {
        return false;
    }
    from = at + opening.size();
    const std::string closing = '\n' + std::string(fence_close) + '\n';
    const std::size_t close = guide.find(closing, from - 1);
    if (close == std::string::npos) {
        return false;
    }
    to = close + 1;
    return true;
}

// The number of the line of `text`, from 1, on which the first byte that
// differs from `other` stands.
std::size_t first_different_line(std::string_view text, std::string_view other)
{
    std::size_t line = 1;
    for (std::size_t i = 0; i < text.size() && i < other.size() && text[i] == other[i]; ++i) {
        if (text[i] == '\n') {
            ++line;
        }
    }
    return line;
}

int fail(const std::string& message)
{
    std::cerr << tool_name << ": " << message << std::endl;
    return EXIT_FAILURE;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string drawn = picture();
    if (argc == 1) {
        std::cout << drawn;
        return std::cout.flush() ? EXIT_SUCCESS : fail(std::string("write error: ") + std::strerror(errno));
    }
    const std::string_view command = argv[1];
    if (argc != 3 || (command != "--check" && command != "--update")) {
        std::cerr << tool_name << ": usage: " << tool_name << " [--check GUIDE | --update GUIDE]" << std::endl;
        return 2;
    }
    const char* const path = argv[2];
    std::string guide;
    if (!read_file(path, guide)) {
        return fail(std::string(path) + ": cannot be read");
    }
    std::size_t from = 0;
    std::size_t to = 0;
    if (!find_copy(guide, from, to)) {
        return fail(std::string(path) + ": no fenced block after the line " + std::string(marker));
    }
    const std::string_view copy = std::string_view(guide).substr(from, to - from);
    if (copy == drawn) {
        return EXIT_SUCCESS;
    }
    if (command == "--check") {
        const std::size_t line = first_different_line(guide, std::string(guide, 0, from) + drawn);
        return fail(std::string(path) + ':' + std::to_string(line) +
                    ": the block picture differs from the tool's output; `" + tool_name + " --update " + path +
                    "` redraws it");
    }
    guide.replace(from, to - from, drawn);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!(out << guide && out.flush())) {
        return fail(std::string(path) + ": cannot be written");
    }
    return EXIT_SUCCESS;
}
