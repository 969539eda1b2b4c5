// The fast reader of oddeven_split against `>>` stream extraction: the same
// numbers, the same place to stop, whatever the chunk borders.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <random>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "../oddeven_split/kernels/mark_moves.hpp"
#include "../oddeven_split/side_by_side.hpp"
#include "oddeven_reading.hpp"

#if defined(ODDEVEN_SPLIT_HAS_THREADS)
#include <chrono>
#include <thread>
#endif

namespace {

// For each k, keeps the k-th set bit of `to` where the k-th set bit of `from`
// is in `marks`, a bit at a time: what BMI2's pdep(pext(marks, from), to)
// computes, for any masks. The kernels' move_marks are held against it.
constexpr std::uint64_t move_marks_bit_by_bit(std::uint64_t marks, std::uint64_t from, std::uint64_t to)
{
    std::uint64_t moved = 0;
    for (; from != 0 && to != 0; from &= from - 1, to &= to - 1) {
        if ((marks & from & (~from + 1)) != 0) {
            moved |= to & (~to + 1);
        }
    }
    return moved;
}

// Chunk sizes that put a chunk border at every place in short inputs, some
// that leave room for a block or two, and the program's own.
const std::size_t chunk_sizes[] = {1, 2, 3, 4, 5, 7, 11, 16, block_size, block_size + 1, 100, 200, read_chunk_size};

// The reading of every kernel, at every chunk size, against `>>`, with a read
// error after `readable` bytes.
void expect_same_reading(const std::string& text, std::size_t readable = never)
{
    const Reading expected = read_with_extraction(text, readable);
    for_each_kernel([&](auto kernel) {
        using Kernel = decltype(kernel);
        SCOPED_TRACE(std::string("kernel ") + Kernel::name);
        for (const std::size_t chunk_size : chunk_sizes) {
            SCOPED_TRACE("chunk size " + std::to_string(chunk_size));
            EXPECT_EQ(read_with_program<Kernel>(text, chunk_size, readable), expected);
        }
    });
}

// A chunk size and the fill at which a block is handed over.
struct Sizes {
    std::size_t chunk;
    std::size_t full_at;
};

// The files of every kernel, at each of the chunk sizes and block fills
// `sizes`, against the textbook loop's.
void expect_same_files(const std::string& text,
    std::initializer_list<Sizes> sizes = {{7, 1}, {100, 50}, {read_chunk_size, write_block_size}})
{
    const SplitFiles expected = split_as_textbook(read_with_extraction(text));
    for_each_kernel([&](auto kernel) {
        using Kernel = decltype(kernel);
        SCOPED_TRACE(std::string("kernel ") + Kernel::name);
        for (const Sizes size : sizes) {
            SCOPED_TRACE(
                "chunk size " + std::to_string(size.chunk) + ", block full at " + std::to_string(size.full_at));
            const SplitRun run = split_with_program<Kernel>(text, size.chunk, never, {size.full_at});
            EXPECT_EQ(run.files, expected);
        }
    });
}

bool is_space(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// Every kernel classifies each byte value in each position of a block as the
// byte-wise tests do, whatever its neighbours.
TEST(OddEvenKernels, ClassifyEveryByteInEveryPosition)
{
    const unsigned char neighbours[] = {0x00, ' ', '\n', '0', '5', '-', 0x7F, 0x80, 0xFF};
    for_each_kernel([&](auto kernel) {
        using Kernel = decltype(kernel);
        SCOPED_TRACE(std::string("kernel ") + Kernel::name);
        for (unsigned value = 0; value < 256; ++value) {
            for (std::size_t position = 0; position < block_size; ++position) {
                for (const unsigned char neighbour : neighbours) {
                    char bytes[block_size];
                    std::memset(bytes, neighbour, block_size);
                    bytes[position] = static_cast<char>(value);
                    BlockMasks expected;
                    for (std::size_t i = 0; i < block_size; ++i) {
                        const char c = bytes[i];
                        const auto bit = [&](bool b) { return std::uint64_t{b ? 1U : 0U} << i; };
                        expected.space |= bit(is_space(c));
                        expected.digit |= bit(c >= '0' && c <= '9');
                        expected.sign |= bit(c == '+' || c == '-');
                        expected.minus |= bit(c == '-');
                        expected.zero |= bit(c == '0');
                        expected.low_bit |= bit((static_cast<unsigned char>(c) & 1U) != 0);
                    }
                    const BlockMasks masks = Kernel::classify(bytes);
                    ASSERT_EQ(masks.space, expected.space) << value << " at " << position;
                    ASSERT_EQ(masks.digit, expected.digit) << value << " at " << position;
                    ASSERT_EQ(masks.sign, expected.sign) << value << " at " << position;
                    ASSERT_EQ(masks.minus, expected.minus) << value << " at " << position;
                    ASSERT_EQ(masks.zero, expected.zero) << value << " at " << position;
                    ASSERT_EQ(masks.low_bit, expected.low_bit) << value << " at " << position;
                }
            }
        }
    });
}

// Every kernel counts the line feeds of any stretch as std::count does,
// including stretches longer than the wide kernel's 255 rounds per sum.
TEST(OddEvenKernels, CountLineFeeds)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> byte(0, 3);
    std::vector<std::string> texts = {"", "\n", std::string(10000, '\n'), std::string(4097, '\n') + "x\n"};
    for (std::size_t length = 1; length < 300; length += 7) {
        std::string text;
        for (std::size_t i = 0; i < length; ++i) {
            text += "\n a\xFF"[byte(random)];
        }
        texts.push_back(text);
    }
    for_each_kernel([&](auto kernel) {
        using Kernel = decltype(kernel);
        SCOPED_TRACE(std::string("kernel ") + Kernel::name);
        for (const std::string& text : texts) {
            for (std::size_t from = 0; from < std::min<std::size_t>(text.size(), 17); ++from) {
                const char* const begin = text.data();
                const auto expected = static_cast<std::uint64_t>(std::count(begin + from, begin + text.size(), '\n'));
                ASSERT_EQ(Kernel::count_line_feeds(begin + from, begin + text.size()), expected)
                    << "length " << text.size() << " from " << from;
            }
        }
    });
}

// The word-wise byte tests agree with the byte-wise ones, for every byte value
// in every position of the word, whatever its neighbours.
TEST(OddEvenReader, WordTestsMatchByteTests)
{
    const unsigned char neighbours[] = {0x00, ' ', '0', '9', 0x7F, 0x80, 0xFF};
    for (unsigned value = 0; value < 256; ++value) {
        for (std::size_t lane = 0; lane < word_size; ++lane) {
            for (const unsigned char neighbour : neighbours) {
                char bytes[word_size];
                std::memset(bytes, neighbour, word_size);
                bytes[lane] = static_cast<char>(value);
                const std::uint64_t word = load_word(bytes);
                const auto lane_of = [&](std::uint64_t marks) { return ((marks >> (8 * lane)) & 0x80) != 0; };
                const char c = bytes[lane];
                const bool space = std::isspace(static_cast<unsigned char>(c)) != 0;
                const bool digit = c >= '0' && c <= '9';
                ASSERT_EQ(lane_of(non_space_bytes(word)), !space) << value << " in lane " << lane;
                ASSERT_EQ(lane_of(bytes_below(word ^ ('0' * every_byte), 10)), digit) << value;
                ASSERT_EQ(lane_of(bytes_below(word ^ ('0' * every_byte), 1)), c == '0') << value;
                ASSERT_EQ(lane_of(bytes_below(word ^ ('\n' * every_byte), 1)), c == '\n') << value;
            }
        }
    }
}

// The reference itself, on cases whose answer is known: a check that the
// comparison below compares the right things.
TEST(OddEvenReader, ExtractionReferenceReadsKnownCases)
{
    EXPECT_EQ(read_with_extraction("1 +2 -03"), (Reading{{"1", "2", "-3"}, "oeo", ReadEnd::end_of_input, 0, 0}));
    EXPECT_EQ(read_with_extraction("3 x 4"), (Reading{{"3"}, "o", ReadEnd::not_an_integer, 1, 3}));
    EXPECT_EQ(read_with_extraction("1\n\n  2147483648"), (Reading{{"1"}, "o", ReadEnd::out_of_range, 3, 3}));
    EXPECT_EQ(read_with_extraction("-8 -5 -2147483649"), (Reading{{"-8", "-5"}, "eo", ReadEnd::out_of_range, 1, 7}));
}

// The grammar of a number and where reading stops, from a table of inputs.
TEST(OddEvenReader, MatchesExtractionOnTable)
{
    // clang-format off
    const std::string cases[] = {
        "", " ", "\t\n\v\f\r ", "1 2 3 4 5", "1 2 3 4 5\n", "0 -7 -8 7",
        "3 x 4", "12abc 7", "3.5", "1,000", "5-3", "1+2", "- 5", "--5", "+-5", "-", "+", "5 -",
        "-0", "+0", "010 08 007", "0x10", "+6", "2147483647", "-2147483648", "2147483648",
        "-2147483649", "99999999999999999999", "0000000000000000000000000000042",
        "-000000000000000000000002147483648", "00000000000000000000002147483648",
        "4294967296", "4294967297 1", "9223372036854775807", "9223372036854775808",
        "18446744073709551616", "1\r\n2\r\n3", "1\t2\v3\f4\r5", "12", "\xEF\xBB\xBF" "1",
        "\x80", "7\x80", std::string("1\0" "2", 3), "1 2\n3 x", "\n\n\n   +", "a", ".5",
        "1e5", "12 34 56abc", "   -12   ", "+2147483647 -2147483647",
        // Ten digits on either side of the limits, as the block path compares them.
        "1999999999", "2147483646", "-2147483647", "2147483649", "-2147483650", "2147483657",
        "2147483747", "2147493647", "2148483647", "3000000000", "9999999999", "-9999999999",
        "1000000000", "-1000000000", "2047483647", "2147483640",
        // Leading zeros and signed zeros, which the block path reads too.
        "-00", "+00", "-007 +007 007", "-0000000005", "-0002147483648", "+0002147483647",
        "-0002147483649", "00000000000 0", "-0 +0 0 -00 +00", "--0", "-+0", "0-0", "00x",
        "0000000000000000000000000000000000000000000000000000000000000001",
    };
    // clang-format on
    // Short inputs take the general path near the end of the data; the same
    // text after and before enough blanks or numbers takes the block path,
    // at several places in a block of 64 bytes.
    const std::string blanks(block_size + 16, ' ');
    for (const std::string& text : cases) {
        SCOPED_TRACE("input \"" + text + "\"");
        expect_same_reading(text);
        expect_same_reading(text + blanks);
        expect_same_reading("1 -2 +3\n" + text + "\n" + blanks + "4");
        for (const std::size_t offset : {1U, 30U, 55U, 62U, 63U, 64U}) {
            expect_same_reading(std::string(offset, ' ') + text + " 5 -6\n7" + blanks);
        }
    }
}

// The fast path runs: every block of plain numbers whose last byte is
// whitespace arrives in one batch, as one block where the kernel compresses
// (put_block), or number by number in one batch where it does not. A block
// path that gives up on blocks it could read (a region_is_unusual that says
// yes too often, a read_block that returns early) hands them to the general
// path, a number to a batch, and fails here, though the numbers and files
// stay right.
TEST(OddEvenReader, PlainBlocksTakeTheBlockPath)
{
    // clang-format off
    const std::vector<std::vector<std::string>> blocks = {
        {"1", "22", "-333", "+4444", "0", "-0", "+0", "007", "-0008", "9\n10", "11\t12"},
        {"2147483647", "-2147483648", "+2147483647", "-0002147483648", "1000000000"},
        {"-1", "-2", "-3", "-4", "-5", "-6", "-7", "-8", "-9", "-10", "-11", "-12", "-13", "-14", "-15"},
        {"0000000000000000000000000000000000000000000000000000000000042"},
    };
    // clang-format on
    std::string text;
    std::vector<RecordedBatch> one_by_one;
    for (const std::vector<std::string>& numbers : blocks) {
        std::string block;
        std::size_t count = 0;
        for (const std::string& n : numbers) {
            block += n + ' ';
            count += 1 + static_cast<std::size_t>(std::count_if(n.begin(), n.end(), is_space));
        }
        ASSERT_LE(block.size(), block_size) << block;
        block.resize(block_size, ' ');
        text += block;
        one_by_one.push_back(RecordedBatch{count, false});
    }
    const Reading expected = read_with_extraction(text);
    for_each_kernel([&](auto kernel) {
        using Kernel = decltype(kernel);
        SCOPED_TRACE(std::string("kernel ") + Kernel::name);
        std::vector<RecordedBatch> expected_batches = one_by_one;
        for (RecordedBatch& batch : expected_batches) {
            batch.as_block = Kernel::compresses;
        }
        std::vector<RecordedBatch> batches;
        EXPECT_EQ(read_with_program<Kernel>(text, read_chunk_size, never, &batches), expected);
        EXPECT_EQ(batches, expected_batches);
    });
}

// Generated inputs, mostly numbers with the odd bad byte, at every chunk border.
TEST(OddEvenReader, MatchesExtractionOnGeneratedInputs)
{
    std::mt19937 random(20261215);  // fixed seed: a failure can be replayed
    // clang-format off
    const std::string pieces[] = {
        " ", " ", " ", " ", " ", " ", "\n", "\r\n", "\t", "   ", "-", "+", "-0", "+0", "0", "00", "7", "13",
        "2147483647", "214748364", "-214748364", "2147483648", "-2147483648", "4294967295", "99999999999",
        "x", ".", "\x7f", "\xff",
    };
    // clang-format on
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
    std::uniform_int_distribution<int> length(0, 60);
    std::uniform_int_distribution<int> digit(0, 9);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        for (int i = length(random); i > 0; --i) {
            text += pieces[pick(random)];
            text += static_cast<char>('0' + digit(random));
        }
        SCOPED_TRACE("input \"" + text + "\"");
        expect_same_reading(text);
        expect_same_files(text);
        if (HasFailure()) {
            return;
        }
    }
}

// The files of a large input, which fills the writer's blocks many times:
// numbers of every length and sign, with leading zeros, in every whitespace.
// Blocks asked to be full at fewer bytes than a batch adds, too: they are
// written at a batch's size, so that what stays unwritten never piles up past
// a block's room into the other block.
TEST(OddEvenWriter, LargeInputSplitsAsTheTextbookLoop)
{
    std::mt19937 random(5);
    std::uniform_int_distribution<std::int64_t> value(-2147483648LL, 2147483647LL);
    std::uniform_int_distribution<int> shape(0, 7);
    const char* const separators[] = {" ", "\n", "\t", "  ", "\r\n", "      "};
    std::string text;
    while (text.size() < 600 * 1024) {
        const int kind = shape(random);
        const std::int64_t n = kind < 3 ? value(random) % 100 : kind < 6 ? value(random) : value(random) % 100000;
        // Leading zeros after a sign or none: "-00" + digits, "+0" + digits, "00" + digits.
        text += kind == 6 ? (n < 0 ? "-00" : "+0") : kind == 7 ? "00" : "";
        text += std::to_string(kind >= 6 && n < 0 ? -n : n);
        text += separators[static_cast<std::size_t>(shape(random)) % std::size(separators)];
    }
    expect_same_files(text, {{100, 4096}, {read_chunk_size, write_block_size}, {read_chunk_size, 1}, {7, 40}});
}

// A read error part-way through: every number that the bytes before it hold
// whole is handed on, as `>>` reads them before its stream turns bad, and a
// number that the error cuts off (even right after its last digit) is
// dropped. The error falls at every byte of each input, with chunk borders
// everywhere.
TEST(OddEvenReader, ReadErrorKeepsEverythingBeforeIt)
{
    if (!read_errors_modelled) {
        GTEST_SKIP() << "the reference meets a read error through a C++ exception, which this build lacks";
    }
    // clang-format off
    const std::string cases[] = {
        "1 2 3", "12 -34\n+56 7", "2147483647 -2147483648 8", "1 x 2", "- 5", "00000000000000000000001 2",
        // Out of range, but `>>` reads all its digits first: an error before their end is a read error.
        "1 77777777777777777777777777777777777777 2",
        // Long enough for the block path, which must hand on nothing past the error either.
        "1 22 333 4444 -5 +6 -07 008 9\n10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30",
    };
    // clang-format on
    for (const std::string& text : cases) {
        for (std::size_t readable = 0; readable <= text.size(); ++readable) {
            SCOPED_TRACE("input \"" + text + "\", read error after " + std::to_string(readable) + " bytes");
            expect_same_reading(text, readable);
        }
    }
    // The reference itself, on cases whose answer is known.
    EXPECT_EQ(read_with_extraction("12 34", 4), (Reading{{"12"}, "e", ReadEnd::read_error, 0, 0}));
    EXPECT_EQ(read_with_extraction("12 34", 5), (Reading{{"12"}, "e", ReadEnd::read_error, 0, 0}));
    EXPECT_EQ(read_with_extraction("12 34 ", 6), (Reading{{"12", "34"}, "ee", ReadEnd::read_error, 0, 0}));
    EXPECT_EQ(read_with_extraction("1 x 2", 3), (Reading{{"1"}, "o", ReadEnd::not_an_integer, 1, 3}));
}

// A failed write, a read error and a stop, alone and together: every file
// holds what the textbook loop's would until its disk is full, and the
// reports come in the order in which the program meets the failures; with
// blocks written at other fills, the same failures are reported, each once.
TEST(OddEvenWriter, FailuresAreReportedInTheOrderTheyHappen)
{
    std::string text;
    for (int i = 0; text.size() < 300 * 1024; ++i) {
        text += std::to_string((i * 7919) % 100003 - 50000) + (i % 9 == 8 ? "\n" : " ");
    }
    const std::string stopped = text + "12 x 5";
    const std::string out_of_range = text + "12 -2147483649 5";
    const std::uint64_t stop_line = static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    const std::string stop_report = "input.txt:" + std::to_string(stop_line) + ':' +
                                    std::to_string(text.size() - text.rfind('\n') + 3) + ": not an integer";
    const std::string range_report = "input.txt:" + std::to_string(stop_line) + ':' +
                                     std::to_string(text.size() - text.rfind('\n') + 3) + ": integer out of range";
    const std::size_t far = 250 * 1024;  // past the first full blocks of both files
    struct Case {
        const std::string* text;
        std::size_t readable;
        std::size_t even_room;
        std::size_t odd_room;
        Reports reports;  // of the program as it writes its blocks of 64 KiB
    };
    const Case cases[] = {
        {&text, never, never, never, {}},
        {&text, never, 10, never, {"even.dat: write error"}},
        {&text, never, never, 70000, {"odd.dat: write error"}},
        {&text, never, 70000, 10, {"odd.dat: write error", "even.dat: write error"}},
        {&text, far, 10, never, {"even.dat: write error", "input.txt: read error"}},
        {&text, 100, 10, never, {"input.txt: read error", "even.dat: write error"}},
        {&text, 100, never, never, {"input.txt: read error"}},
        {&stopped, never, 10, 10, {"odd.dat: write error", "even.dat: write error", stop_report}},
        {&stopped, never, never, never, {stop_report}},
        {&out_of_range, never, never, 10, {"odd.dat: write error", range_report}},
    };
    std::size_t skipped = 0;
    for (const Case& c : cases) {
        if (c.readable != never && !read_errors_modelled) {
            ++skipped;
            continue;
        }
        SCOPED_TRACE("read error after " + std::to_string(c.readable) + ", room for " + std::to_string(c.even_room) +
                     " even and " + std::to_string(c.odd_room) + " odd bytes");
        const SplitFiles expected =
            split_as_textbook(read_with_extraction(*c.text, c.readable), c.even_room, c.odd_room);
        for_each_kernel([&](auto kernel) {
            using Kernel = decltype(kernel);
            SCOPED_TRACE(std::string("kernel ") + Kernel::name);
            const SplitRun run = split_with_program<Kernel>(
                *c.text, read_chunk_size, c.readable, {write_block_size, c.even_room, c.odd_room});
            EXPECT_EQ(run.files, expected);
            EXPECT_EQ(run.reports, c.reports);
            Reports sorted_reports = c.reports;
            std::sort(sorted_reports.begin(), sorted_reports.end());
            for (const std::size_t full_at : {std::size_t{100}, std::size_t{5000}}) {
                for (const std::size_t chunk_size : {std::size_t{100}, read_chunk_size}) {
                    SCOPED_TRACE(
                        "block full at " + std::to_string(full_at) + ", chunk size " + std::to_string(chunk_size));
                    SplitRun other =
                        split_with_program<Kernel>(*c.text, chunk_size, c.readable, {full_at, c.even_room, c.odd_room});
                    EXPECT_EQ(other.files, expected);
                    std::sort(other.reports.begin(), other.reports.end());
                    EXPECT_EQ(other.reports, sorted_reports);
                }
            }
        });
    }
    if (skipped != 0) {
        GTEST_SKIP() << skipped << " cases with a read error need C++ exceptions, which this build lacks";
    }
}

#if defined(ODDEVEN_SPLIT_HAS_THREADS)
// With a writer thread, the program makes what it makes on one thread with
// blocks of the same size: the same files, byte for byte, and the same
// reports in the same order, a read error after the failed writes of the
// blocks handed over before it and before those of the blocks after it.
// Small blocks, so that the four blocks go round the writer many times,
// and the program's own; the failures of the test above, and none. With
// blocks of 5000 bytes the writer is made late, so that a block whose
// write fails is still on its way when the read fails.
TEST(OddEvenWriter, WriterThreadMakesWhatOneThreadMakes)
{
    std::string text;
    for (int i = 0; text.size() < 300 * 1024; ++i) {
        text += std::to_string((i * 7919) % 100003 - 50000) + (i % 9 == 8 ? "\n" : " ");
    }
    const std::string stopped = text + "12 x 5";
    struct Case {
        const std::string* text;
        std::size_t readable;
        std::size_t even_room;
        std::size_t odd_room;
    };
    const Case cases[] = {
        {&text, never, never, never},
        {&text, never, 70000, 10},
        {&text, 250 * 1024, 10, never},
        {&text, 100, 10, never},
        {&text, 66000, 27000, never},  // even.dat full in a block handed over shortly before the read error
        {&stopped, never, 10, 10},
    };
    for (const Case& c : cases) {
        if (c.readable != never && !read_errors_modelled) {
            continue;
        }
        SCOPED_TRACE("read error after " + std::to_string(c.readable) + ", room for " + std::to_string(c.even_room) +
                     " even and " + std::to_string(c.odd_room) + " odd bytes");
        for_each_kernel([&](auto kernel) {
            using Kernel = decltype(kernel);
            SCOPED_TRACE(std::string("kernel ") + Kernel::name);
            for (const std::size_t full_at : {std::size_t{100}, std::size_t{5000}, behind_block_size}) {
                SCOPED_TRACE("block full at " + std::to_string(full_at));
                const WriteSetup setup{full_at, c.even_room, c.odd_room};
                const SplitRun alone = split_with_program<Kernel>(*c.text, read_chunk_size, c.readable, setup);
                const auto delay = std::chrono::microseconds(full_at == 5000 ? 100 : 0);
                const SplitRun behind =
                    split_writing_behind_with_program<Kernel>(*c.text, read_chunk_size, c.readable, setup, delay);
                EXPECT_EQ(behind.files, alone.files);
                EXPECT_EQ(behind.reports, alone.reports);
            }
        });
    }
}
#endif

// The lowest bit of the two's-complement value, read off the text: -7 is odd,
// 0 and -8 are even.
TEST(OddEvenWriter, LowestBitOfTheText)
{
    for (const Integer n : {0, 1, -1, -7, -8, 10, 2147483647, -2147483647 - 1, 123456789, -123456788}) {
        SCOPED_TRACE(n);
        char text[2 * text_window] = {};
        EXPECT_EQ(lowest_bit(format_integer(text, n)), static_cast<std::uint32_t>(n) & 1U);
    }
}

// The two pieces of work that the program hands to run_side_by_side (the
// emptying, then the closing, of its two outputs) run at the same time: each
// waits, at most ten seconds, for a sign that the other has begun, which one
// after the other it would never see. Where a thread is not worth it, they
// run one after the other, the thread's piece first.
TEST(OddEvenFiles, SideBySideRunsTheTwoTogether)
{
#if defined(ODDEVEN_SPLIT_HAS_THREADS)
    std::atomic<bool> beside_began{false};
    std::atomic<bool> here_began{false};
    const auto other_began = [](const std::atomic<bool>& began) {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!began.load() && std::chrono::steady_clock::now() < give_up) {
            std::this_thread::yield();
        }
        return began.load();
    };
    bool beside_saw_here = false;
    bool here_saw_beside = false;
    run_side_by_side(
        true,
        [&] {
            beside_began = true;
            beside_saw_here = other_began(here_began);
        },
        [&] {
            here_began = true;
            here_saw_beside = other_began(beside_began);
        });
    EXPECT_TRUE(beside_saw_here);
    EXPECT_TRUE(here_saw_beside);
#endif
    std::string order;
    run_side_by_side(
        false, [&] { order += "beside, "; }, [&] { order += "here"; });
    EXPECT_EQ(order, "beside, here");
}

// Masks as a block's numbers make them, for move_marks_within_numbers:
// runs of one to 63 bytes with gaps between them, each run's start its bit
// of `to`, a byte inside it (its first significant digit) or its last byte
// its bit of `from`, and marks on some. Short numbers most of the time, as in
// a block; now and then one of any length.
struct NumberMasks {
    std::uint64_t marks, from, to;
};

NumberMasks number_masks(std::mt19937_64& random, int i)
{
    std::uint64_t from = 0;
    std::uint64_t to = 0;
    const unsigned longest = i % 16 == 0 ? 63 : 12;
    for (auto at = static_cast<unsigned>(random() % 3); at < 63;) {
        const auto length = 1 + static_cast<unsigned>(random() % longest);
        if (at + length > 63) {
            break;  // bit 63 is whitespace: a block's region ends there
        }
        to |= std::uint64_t{1} << at;
        const unsigned mark_at = i % 2 == 0 ? at + length - 1 : at + static_cast<unsigned>(random() % length);
        from |= std::uint64_t{1} << mark_at;
        at += length + 1 + static_cast<unsigned>(random() % 4);
    }
    return NumberMasks{from & random(), from, to};
}

}  // namespace

// move_marks carries the mark of the k-th set bit of one mask to the k-th set bit of another:
// known cases for the bit-by-bit reference, and every compressing kernel's against
// it: on masks as numbers make them for each, and on random masks, with more
// or fewer bits in `to` than in `from`, for those whose moves hold for any
// masks (BMI2's; not those that say moves_marks_within_numbers).
TEST(OddEvenKernels, MoveMarks)
{
    struct Case {
        std::uint64_t marks, from, to, moved;
    };
    const Case cases[] = {
        {0, 0, 0, 0},
        {0b1010, 0b1111, 0b1111'0000, 0b1010'0000},
        {0b0100'0001, 0b0100'0101, 0b0001'0011'0000, 0b0001'0001'0000},  // the 1st and 3rd of `from`
        {std::uint64_t{1} << 63, std::uint64_t{1} << 63, 1, 1},
        {~std::uint64_t{0}, ~std::uint64_t{0}, 0b101, 0b101},  // `to` runs out first
        {0b1000, 0b1000, 0b1, 0b1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(move_marks_bit_by_bit(c.marks, c.from, c.to), c.moved) << c.marks << ' ' << c.from << ' ' << c.to;
    }
    std::mt19937_64 random(11);
    for_each_kernel([&](auto kernel) {
        using Kernel = decltype(kernel);
        if constexpr (Kernel::compresses) {
            SCOPED_TRACE(std::string("kernel ") + Kernel::name);
            for (int i = 0; i < 10000; ++i) {
                const NumberMasks n = number_masks(random, i);
                const std::uint64_t moved =
                    compiled_for<Kernel>([&] { return Kernel::move_marks(n.marks, n.from, n.to); });
                ASSERT_EQ(moved, move_marks_bit_by_bit(n.marks, n.from, n.to))
                    << n.marks << ' ' << n.from << ' ' << n.to;
            }
            if constexpr (!MovesMarksWithinNumbers<Kernel>) {
                for (int i = 0; i < 10000; ++i) {
                    // Sparse masks, as a block's numbers make: a bit set one time in four, or in eight.
                    const std::uint64_t draws[] = {random(), random(), random(), random(), random(), random()};
                    const std::uint64_t from = draws[0] & draws[1];
                    const std::uint64_t marks = from & draws[2];
                    const std::uint64_t to = draws[3] & draws[4] & draws[5];
                    const std::uint64_t moved =
                        compiled_for<Kernel>([&] { return Kernel::move_marks(marks, from, to); });
                    ASSERT_EQ(moved, move_marks_bit_by_bit(marks, from, to)) << marks << ' ' << from << ' ' << to;
                }
            }
        }
    });
}

// move_marks_within_numbers against the bit-by-bit moves on masks made as
// a block's numbers make them.
TEST(OddEvenKernels, MoveMarksWithinNumbers)
{
    std::mt19937_64 random(17);
    for (int i = 0; i < 20000; ++i) {
        const NumberMasks n = number_masks(random, i);
        ASSERT_EQ(move_marks_within_numbers(n.marks, n.from, n.to), move_marks_bit_by_bit(n.marks, n.from, n.to))
            << n.marks << ' ' << n.from << ' ' << n.to;
    }
    // A number from byte 0 to byte 62, and 32 numbers of one byte, each
    // followed by whitespace, every other one marked.
    EXPECT_EQ(move_marks_within_numbers(std::uint64_t{1} << 62, std::uint64_t{1} << 62, 1), 1U);
    EXPECT_EQ(move_marks_within_numbers(0, std::uint64_t{1} << 62, 1), 0U);
    const std::uint64_t one_byte_numbers = 0x5555555555555555;
    EXPECT_EQ(move_marks_within_numbers(0x1111111111111111, one_byte_numbers, one_byte_numbers), 0x1111111111111111U);
}

// write_kept of every compressing kernel against a byte loop: the kept bytes
// of a block in order, whitespace as ' ', on masks with no bit, every bit,
// one bit at each end, and random ones, from blocks and to places at every
// alignment; nothing is stored past 64 bytes from where it writes. The same
// for write_kept_apart, where a kernel has it, with the kept bytes split
// between the two files.
TEST(OddEvenKernels, WriteKept)
{
    const char untouched = '#';
    const std::string_view kept_bytes = "0123456789- \t\n\v\f\r";
    std::mt19937_64 random(13);
    std::vector<std::uint64_t> masks = {0, ~std::uint64_t{0}, 1, std::uint64_t{1} << 63, 0xFF00FF00FF00FF00};
    for (int i = 0; i < 3000; ++i) {
        masks.push_back(random() & (i % 2 == 0 ? random() : ~random()));
    }
    for_each_kernel([&](auto kernel) {
        using Kernel = decltype(kernel);
        if constexpr (Kernel::compresses) {
            SCOPED_TRACE(std::string("kernel ") + Kernel::name);
            for (std::size_t i = 0; i < masks.size(); ++i) {
                const std::uint64_t kept = masks[i];
                const std::size_t offset = i % 32;
                char input[block_size + 32];
                for (char& c : input) {
                    c = kept_bytes[static_cast<std::size_t>(random() % kept_bytes.size())];
                }
                const char* const p = input + (i / 32) % 32;
                std::string expected;
                for (std::size_t b = 0; b < block_size; ++b) {
                    if (((kept >> b) & 1) != 0) {
                        expected += std::isspace(static_cast<unsigned char>(p[b])) != 0 ? ' ' : p[b];
                    }
                }
                char output[32 + block_size + block_size];  // a block after the bytes it may write, as a guard
                std::memset(output, untouched, sizeof output);
                char* const at = output + offset;
                const std::size_t count = compiled_for<Kernel>([&] { return Kernel::write_kept(at, p, kept); });
                ASSERT_EQ(std::string(at, count), expected) << std::hex << "mask 0x" << kept;
                ASSERT_EQ(std::string(output, offset), std::string(offset, untouched)) << std::hex << "mask 0x" << kept;
                const std::string after(at + block_size, output + sizeof output);
                ASSERT_EQ(after, std::string(after.size(), untouched)) << std::hex << "mask 0x" << kept;
                if constexpr (WritesBothFilesAtOnce<Kernel>) {
                    // Both files at once: the kept bytes split at random between them.
                    const std::uint64_t even = kept & random();
                    const std::uint64_t odd = kept & ~even;
                    char apart[2][32 + block_size + block_size];
                    std::memset(apart, untouched, sizeof apart);
                    const auto counts = Kernel::write_kept_apart(apart[0] + offset, apart[1] + offset, p, even, odd);
                    const std::uint64_t file_masks[] = {even, odd};
                    for (std::size_t file = 0; file < 2; ++file) {
                        std::string expected_file;
                        for (std::size_t b = 0; b < block_size; ++b) {
                            if (((file_masks[file] >> b) & 1) != 0) {
                                expected_file += std::isspace(static_cast<unsigned char>(p[b])) != 0 ? ' ' : p[b];
                            }
                        }
                        char* const file_at = apart[file] + offset;
                        ASSERT_EQ(std::string(file_at, counts[file]), expected_file)
                            << std::hex << "file " << file << " mask 0x" << file_masks[file];
                        ASSERT_EQ(std::string(apart[file], offset), std::string(offset, untouched));
                        const std::string file_after(file_at + block_size, apart[file] + sizeof apart[file]);
                        ASSERT_EQ(file_after, std::string(file_after.size(), untouched));
                    }
                }
            }
        }
    });
}

#if ODDEVEN_SPLIT_AVX2
// The processors whose pdep and pext are microcoded, which the AVX2 kernel
// leaves to the SSSE3 kernel, from cpuid's vendor and signature (family,
// extended family, model).
TEST(OddEvenKernels, MicrocodedBitMoves)
{
    struct Case {
        const char* vendor;
        std::uint32_t signature;
        bool microcoded;
    };
    const Case cases[] = {
        {"AuthenticAMD", 0x00660F01, true},   // family 15h, Excavator
        {"AuthenticAMD", 0x00800F11, true},   // 17h, Zen
        {"AuthenticAMD", 0x00830F10, true},   // 17h, Zen 2
        {"HygonGenuine", 0x00900F01, true},   // 18h, Dhyana
        {"AuthenticAMD", 0x00A20F10, false},  // 19h, Zen 3
        {"AuthenticAMD", 0x00A10F11, false},  // 19h, Zen 4
        {"AuthenticAMD", 0x00B00F21, false},  // 1Ah, Zen 5
        {"GenuineIntel", 0x000306C3, false},  // family 6, Haswell
        {"GenuineIntel", 0x000906EA, false},  // family 6, Coffee Lake
        {"GenuineIntel", 0x00000F29, false},  // family 0Fh, Pentium 4 (no AVX2 at all)
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bit_moves_are_microcoded(c.vendor, c.signature), c.microcoded)
            << c.vendor << std::hex << " 0x" << c.signature;
    }
}
#endif

// The table of kernels names each kernel of BuiltKernels in its place, once,
// the portable one last; with_kernel calls the kernel of that place, and the
// run-time choice is the first that the processor runs and prefers.
TEST(OddEvenKernels, KernelTableAndChoice)
{
    ASSERT_EQ(kernel_table.back().name, "swar");
    for (std::size_t i = 0; i < built_kernel_count; ++i) {
        SCOPED_TRACE(kernel_table[i].name);
        EXPECT_EQ(
            with_kernel(i, [](auto kernel) { return std::string_view(decltype(kernel)::name); }), kernel_table[i].name);
        EXPECT_EQ(std::count_if(kernel_table.begin(), kernel_table.end(),
                      [&](const KernelEntry& other) { return other.name == kernel_table[i].name; }),
            1);
    }
    // The rule: the chosen kernel runs here and is preferred (or is the
    // words, which need neither), and none before it in the table is both.
    const std::size_t chosen = fastest_kernel_index();
    ASSERT_LT(chosen, built_kernel_count);
    EXPECT_TRUE(kernel_table[chosen].supported());
    EXPECT_TRUE(kernel_table[chosen].preferred() || chosen + 1 == built_kernel_count);
    for (std::size_t earlier = 0; earlier < chosen; ++earlier) {
        EXPECT_FALSE(kernel_table[earlier].supported() && kernel_table[earlier].preferred())
            << kernel_table[earlier].name << " runs here, is preferred, and comes first";
    }
    EXPECT_EQ(with_fastest_kernel([](auto kernel) { return std::string_view(decltype(kernel)::name); }),
        kernel_table[chosen].name);
}
