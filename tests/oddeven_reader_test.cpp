// The fast reader of oddeven_split against `>>` stream extraction: the same
// numbers, the same place to stop, whatever the chunk borders.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "oddeven_reading.hpp"

namespace {

// Chunk sizes that put a chunk border at every place in short inputs, and the
// program's own.
const std::size_t chunk_sizes[] = {1, 2, 3, 4, 5, 7, 11, 16, read_chunk_size};

void expect_same_reading(const std::string& text)
{
    const Reading expected = read_with_extraction(text);
    for (const std::size_t chunk_size : chunk_sizes) {
        SCOPED_TRACE("chunk size " + std::to_string(chunk_size));
        EXPECT_EQ(read_with_program(text, chunk_size), expected);
    }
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
    EXPECT_EQ(read_with_extraction("1 +2 -03"), (Reading{{"1", "2", "-3"}, ReadEnd::end_of_input, 0, 0}));
    EXPECT_EQ(read_with_extraction("3 x 4"), (Reading{{"3"}, ReadEnd::not_an_integer, 1, 3}));
    EXPECT_EQ(read_with_extraction("1\n\n  2147483648"), (Reading{{"1"}, ReadEnd::out_of_range, 3, 3}));
    EXPECT_EQ(read_with_extraction("-5 -2147483649"), (Reading{{"-5"}, ReadEnd::out_of_range, 1, 4}));
}

// The grammar of a number and where reading stops, from a table of inputs.
TEST(OddEvenReader, MatchesExtractionOnTable)
{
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
    };
    // Short inputs take the careful path near the end of the data; the same
    // text followed by blanks takes the fast path for numbers well inside it.
    const std::string blanks(40, ' ');
    for (const std::string& text : cases) {
        SCOPED_TRACE("input \"" + text + "\"");
        expect_same_reading(text);
        expect_same_reading(text + blanks);
        expect_same_reading("1 -2 +3\n" + text + "\n" + blanks + "4");
    }
}

// Generated inputs, mostly numbers with the odd bad byte, at every chunk border.
TEST(OddEvenReader, MatchesExtractionOnGeneratedInputs)
{
    std::mt19937 random(20261215);  // fixed seed: a failure can be replayed
    const std::string pieces[] = {
        " ", " ", " ", "\n", "\r\n", "\t", "-", "+", "0", "00", "7", "13", "2147483647",
        "2147483648", "-2147483648", "4294967295", "99999999999", "x", ".", "\x7f", "\xff",
    };
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
    std::uniform_int_distribution<int> length(0, 40);
    std::uniform_int_distribution<int> digit(0, 9);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        for (int i = length(random); i > 0; --i) {
            text += pieces[pick(random)];
            text += static_cast<char>('0' + digit(random));
        }
        SCOPED_TRACE("input \"" + text + "\"");
        expect_same_reading(text);
        if (HasFailure()) {
            return;
        }
    }
}

// A read error part-way through: every number that the bytes before it hold
// whole is handed on, as `>>` reads them before its stream turns bad, and a
// number that the error cuts off (even right after its last digit) is
// dropped. The error falls at every byte of each input, with chunk borders
// everywhere.
TEST(OddEvenReader, ReadErrorKeepsEverythingBeforeIt)
{
    const std::string cases[] = {
        "1 2 3", "12 -34\n+56 7", "2147483647 -2147483648 8", "1 x 2", "- 5", "00000000000000000000001 2",
    };
    for (const std::string& text : cases) {
        for (std::size_t readable = 0; readable <= text.size(); ++readable) {
            SCOPED_TRACE("input \"" + text + "\", read error after " + std::to_string(readable) + " bytes");
            const Reading expected = read_with_extraction(text, readable);
            for (const std::size_t chunk_size : chunk_sizes) {
                SCOPED_TRACE("chunk size " + std::to_string(chunk_size));
                EXPECT_EQ(read_with_program(text, chunk_size, readable), expected);
            }
        }
    }
    // The reference itself, on cases whose answer is known.
    EXPECT_EQ(read_with_extraction("12 34", 4), (Reading{{"12"}, ReadEnd::read_error, 0, 0}));
    EXPECT_EQ(read_with_extraction("12 34", 5), (Reading{{"12"}, ReadEnd::read_error, 0, 0}));
    EXPECT_EQ(read_with_extraction("12 34 ", 6), (Reading{{"12", "34"}, ReadEnd::read_error, 0, 0}));
    EXPECT_EQ(read_with_extraction("1 x 2", 3), (Reading{{"1"}, ReadEnd::not_an_integer, 1, 3}));
}

// The lowest bit of the two's-complement value, read off the text: -7 is odd,
// 0 and -8 are even.
TEST(OddEvenWriter, LowestBitOfTheText)
{
    for (const Integer n : {0, 1, -1, -7, -8, 10, 2147483647, -2147483647 - 1, 123456789, -123456788}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(lowest_bit(std::to_string(n)), static_cast<std::uint32_t>(n) & 1U);
    }
}

}  // namespace
