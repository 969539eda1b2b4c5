// block_picture: draws one block of 64 input bytes as oddeven_split's reader
// sees it, for the reading guide docs/oddeven_split.md and the page's "Look
// inside". The masks come from the scanning kernel that the program uses (the
// one that with_fastest_kernel chooses), through the one call that classifies
// a block; the region, the number starts and ends and the numbers come from
// the block path's own functions (region_of, region_is_unusual,
// number_in_block, in_range), and the masks of the compressing path, each
// step under the name that the code gives it, from compressing_steps and
// text_of_region, with the word kernel's portable move_marks, then the text
// it keeps from checked_text_of_region, which trims the long numbers as the
// program does. The picture is
// what the code computes, not a drawing.
//
// The guide holds the picture of its own block in the fenced block that
// follows the line `marker` below. The picture is plain ASCII and the same on
// every target, WebAssembly included: the masks say which bytes are
// whitespace, digits and so on, whichever kernel computed them.

#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

#include "../oddeven_split/integer_reader.hpp"
#include "../oddeven_split/kernels/block_masks.hpp"
#include "../oddeven_split/kernels/kernel_choice.hpp"
#include "../oddeven_split/kernels/swar_kernel.hpp"

namespace {

constexpr const char* tool_name = "block_picture";

// The guide's block, drawn when no other is given: signs, leading zeros, two
// ten-digit numbers at the ends of the range, line feeds, a blank line, and a
// number that the end of the block cuts off.
constexpr std::string_view guide_block = "12 -7 +006 0\n2147483647 -2147483648 41 9 8 +35\n\n-905 77 -00 2718";
static_assert(guide_block.size() == block_size, "the picture shows exactly one block");

// The line in the guide after which its copy of the picture stands, fenced.
constexpr std::string_view marker = "<!-- block_picture: the output of tools/block_picture.cpp, checked by a test -->";
constexpr std::string_view fence_open = "```text";
constexpr std::string_view fence_close = "```";

constexpr int label_width = 20;

constexpr const char* usage =
    "Usage: block_picture [- | --help | --check GUIDE | --update GUIDE]\n"
    "Draws a block of 64 input bytes as oddeven_split's reader sees it: the masks\n"
    "of its kernel, one row of marks per mask under the bytes (byte 0, bit 0 of\n"
    "each mask, on the left), the numbers it finds, and what each file gets.\n"
    "\n"
    "The bytes are the first 64 of standard input (the picture says so when it\n"
    "holds more), which is read unless it is a terminal; with -, it is read\n"
    "whatever it is. With fewer than 64 bytes the picture says so, and draws\n"
    "them as the block path would see them followed by zero bytes (the program\n"
    "itself reads so short an input with its general path). With no bytes at all\n"
    "(a terminal, or empty input) it draws the reading guide's block.\n"
    "    block_picture                         the guide's block\n"
    "    head -c 64 input.txt | block_picture  the first block of input.txt\n"
    "    block_picture -                       a block typed at the terminal, then Ctrl-D\n"
    "\n"
    "--check GUIDE   exits with 1 when GUIDE's copy of the guide's picture differs\n"
    "--update GUIDE  writes the guide's picture into GUIDE\n";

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

// One mask as a row of marks under the first `width` bytes of the text, bit i
// under byte i, followed by its value as a number (where bit 0 is the
// rightmost digit), in as many hexadecimal digits as the row has bytes by four.
void print_row(std::ostream& out, std::string_view label, std::uint64_t mask, std::size_t width)
{
    out << std::left << std::setw(label_width) << label;
    for (std::size_t i = 0; i < width; ++i) {
        out << (((mask >> i) & 1U) != 0 ? 'x' : '.');
    }
    out << "  0x" << std::right << std::hex << std::setfill('0') << std::setw(static_cast<int>((width + 3) / 4)) << mask
        << std::dec << std::setfill(' ') << '\n';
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

// The picture of the first 64 of the `given` bytes (all of them when fewer),
// `given` being what standard input held, or the guide's block.
std::string picture(std::string_view given)
{
    const std::string_view block = given.substr(0, block_size);
    const std::size_t width = block.size();
    // The block as the reader holds it: inside a chunk, with zero bytes after
    // it, so that the reader may look past its end as in the program.
    char bytes[block_size + chunk_padding] = {};
    std::memcpy(bytes, block.data(), width);
    const BlockMasks m = with_fastest_kernel([&](auto kernel) { return decltype(kernel)::classify(bytes); });
    const std::uint64_t token = m.digit | m.sign;
    const auto print = [&](std::ostream& to, std::string_view label, std::uint64_t mask) {
        print_row(to, label, mask, width);
    };

    std::ostringstream out;
    out << "block " << c_string(block) << '\n';
    if (given.size() > block_size) {
        out << "the first " << block_size << " of the " << given.size() << " bytes given\n";
    } else if (width < block_size) {
        out << width << " bytes, fewer than a block of " << block_size
            << ": the program reads them with its general path;\n"
               "drawn here as the block path would see them, followed by zero bytes\n";
    }
    out << '\n' << std::left << std::setw(label_width) << "byte";
    for (std::size_t i = 0; i < width; i += 10) {
        out << std::setw(i + 10 < width ? 10 : 0) << i / 10;
    }
    out << '\n' << std::setw(label_width) << "";
    for (std::size_t i = 0; i < width; ++i) {
        out << i % 10;
    }
    out << '\n' << std::setw(label_width) << "text";
    for (const char c : block) {
        out << shown(c);
    }
    out << '\n';
    print(out, "m.space", m.space);
    print(out, "m.digit", m.digit);
    print(out, "m.sign", m.sign);
    print(out, "m.zero", m.zero);
    print(out, "m.minus", m.minus);
    print(out, "m.low_bit", m.low_bit);
    out << '\n';
    print(out, "token", token);
    print(out, "token << 1", token << 1);
    if (m.space == 0) {
        out << "\nno whitespace: the general path reads the whole block\n";
        return out.str();
    }
    const BlockRegion r = region_of(m);
    print(out, "r.bytes", r.bytes);
    print(out, "r.starts", r.starts);
    print(out, "r.ends", r.ends);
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
    const CheckedText checked = checked_text_of_region<SwarKernel>(bytes, m, r);
    out << "\nall at once, as every kernel but SSE2 reads the region:\n";
    print(out, "token", steps.token);
    print(out, "last_digits", steps.last_digits);
    print(out, "nonzero", steps.nonzero);
    print(out, "before_significant", steps.before_significant);
    print(out, "leading", steps.leading);
    print(out, "significant", steps.significant);
    print(out, "firsts", steps.firsts);
    print(out, "firsts & m.zero", steps.firsts & m.zero);
    print(out, "zero_starts", steps.zero_starts);
    print(out, "minus", steps.minus);
    print(out, "odd_last_digits", steps.odd_last_digits);
    print(out, "odd_starts", steps.odd_starts);
    print(out, "odd_ends", steps.odd_ends);
    print(out, "text.kept", text.kept);
    print(out, "text.odd", text.odd);
    print(out, "kept & odd", text.kept & text.odd);
    print(out, "kept & ~odd", text.kept & ~text.odd);
    print(out, "text.long_numbers", text.long_numbers);
    const auto region_end = static_cast<unsigned>(last_in_block + 1 - std::countl_zero(r.bytes));
    if (checked.done != region_end) {
        // checked_text_of_region cut the text before a long number out of range.
        out << "checked: byte " << checked.done
            << " starts a number out of range: the text is kept up to it, and the general path reads the rest\n";
        print(out, "checked.text.kept", checked.text.kept);
    }
    out << "odd.dat gets  \"" << kept_text(bytes, checked.text.kept & checked.text.odd) << "\"\n";
    out << "even.dat gets \"" << kept_text(bytes, checked.text.kept & ~checked.text.odd) << "\"\n";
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

// The bytes given on standard input, none when it is a terminal (nobody is
// asked to type a block) unless `even_a_terminal`; false when it cannot be
// read. (The page's standard input looks like a terminal to a program, so
// the page says `-`.)
bool read_standard_input(std::string& given, bool even_a_terminal)
{
#if defined(_WIN32)
    if (!even_a_terminal && _isatty(_fileno(stdin)) != 0) {
        return true;
    }
    _setmode(_fileno(stdin), _O_BINARY);
#else
    if (!even_a_terminal && isatty(STDIN_FILENO) != 0) {
        return true;
    }
#endif
    char part[4096];
    std::size_t got = 0;
    while ((got = std::fread(part, 1, sizeof part, stdin)) != 0) {
        given.append(part, got);
    }
    return std::ferror(stdin) == 0;
}

int main(int argc, char** argv)
{
    if (argc == 1 || (argc == 2 && std::string_view(argv[1]) == "-")) {
        std::string given;
        if (!read_standard_input(given, argc == 2)) {
            return fail(std::string("standard input: ") + std::strerror(errno));
        }
        std::cout << picture(given.empty() ? guide_block : std::string_view(given));
        return std::cout.flush() ? EXIT_SUCCESS : fail(std::string("write error: ") + std::strerror(errno));
    }
    const std::string_view command = argv[1];
    if (argc == 2 && command == "--help") {
        std::cout << usage;
        return std::cout.flush() ? EXIT_SUCCESS : fail(std::string("write error: ") + std::strerror(errno));
    }
    if (argc != 3 || (command != "--check" && command != "--update")) {
        std::cerr << tool_name << ": usage: " << tool_name << " [- | --help | --check GUIDE | --update GUIDE]"
                  << std::endl;
        return 2;
    }
    const std::string drawn = picture(guide_block);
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
