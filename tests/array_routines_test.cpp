// Unit tests of the array routines. The program is one source file, so the
// test includes it whole with its main renamed.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#if defined(__unix__)
#include <sys/mman.h>
#include <unistd.h>
#endif

#define main array_demo_main
#include "../array_demo/main.cpp"
#undef main

namespace {

// Runs `action` with std::cout sent to a string and returns what it wrote.
template <typename Action>
std::string console_output_of(Action action)
{
    std::ostringstream captured;
    std::streambuf* const console = std::cout.rdbuf(captured.rdbuf());
    action();
    std::cout.rdbuf(console);
    return captured.str();
}

// search_array: first match, absent value, and counts of zero or less.
TEST(SearchArray, ReturnsFirstMatchOrTheCount)
{
    const std::vector<Integer> five = {1, 2, 3, 4, 5};
    const std::vector<Integer> ten = {1, 2, 3, 4, 5, 8, 0, 0, 0, 0};
    const std::vector<Integer> repeats = {7, -3, 7, -3};
    struct Case {
        const char* name;
        const std::vector<Integer>& run;
        Integer n;
        Integer x;
        Integer expected;
    };
    const Case cases[] = {
        {"absent value gives the count", five, 5, 0, 5},
        {"first of four zeros", ten, 10, 0, 6},
        {"match at index 0", five, 5, 1, 0},
        {"match at the last index", five, 5, 5, 4},
        {"first of repeated values", repeats, 4, -3, 1},
        {"match beyond the count is not seen", five, 3, 4, 3},
        {"count 0 reads nothing", five, 0, 1, 0},
        {"negative count comes back", five, -4, 1, -4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(search_array(c.run.data(), c.n, c.x), c.expected);
    }
}

// search_array with a count of 0 must not touch the array at all.
TEST(SearchArray, CountZeroAcceptsNullArray)
{
    EXPECT_EQ(search_array(nullptr, 0, 0), 0);
    EXPECT_EQ(search_array(nullptr, -1, 0), -1);
}

// print_array: one space after every element, then the line break.
TEST(PrintArray, WritesEachElementWithOneSpace)
{
    const Integer run[] = {1, -20, 300, 2147483647, -2147483647 - 1, 0};
    struct Case {
        const char* name;
        Integer n;
        const char* expected;
    };
    const Case cases[] = {
        {"whole run, signs and limits", 6, "1 -20 300 2147483647 -2147483648 0 \n"},
        {"one element", 1, "1 \n"},
        {"count 0 writes an empty line", 0, "\n"},
        {"negative count writes an empty line", -3, "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(console_output_of([&] { print_array(run, c.n); }), c.expected);
    }
}

// The line break is a newline and then a flush of std::cout, once per line.
TEST(PrintArray, FlushesOnceAfterTheLine)
{
    struct SyncCountingBuf : std::stringbuf {
        int syncs = 0;
        int sync() override
        {
            ++syncs;
            return std::stringbuf::sync();
        }
    } counting;
    const Integer run[] = {4, 5};
    std::streambuf* const console = std::cout.rdbuf(&counting);
    print_array(run, 2);
    std::cout.rdbuf(console);
    EXPECT_EQ(counting.str(), "4 5 \n");
    EXPECT_EQ(counting.syncs, 1);
}

// bubble_sort: the sorted run, and exactly one printed line per pass.
TEST(BubbleSort, PrintsEveryPassWithoutEarlyExit)
{
    struct Case {
        const char* name;
        std::vector<Integer> run;
        std::vector<Integer> sorted;
        const char* trace;
    };
    const Case cases[] = {
        {"the demonstration's run", {9, 8, 3, 5}, {3, 5, 8, 9}, "8 3 5 9 \n3 5 8 9 \n3 5 8 9 \n"},
        {"already sorted still makes n-1 passes", {1, 2, 3}, {1, 2, 3}, "1 2 3 \n1 2 3 \n"},
        {"negatives sort below zero", {-2, 7, -9}, {-9, -2, 7}, "-2 -9 7 \n-9 -2 7 \n"},
        {"reversed run", {4, 3, 2, 1}, {1, 2, 3, 4}, "3 2 1 4 \n2 1 3 4 \n1 2 3 4 \n"},
        {"limits", {2147483647, -2147483647 - 1}, {-2147483647 - 1, 2147483647}, "-2147483648 2147483647 \n"},
        {"two equal values", {5, 5}, {5, 5}, "5 5 \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Integer> run = c.run;
        const std::string trace = console_output_of([&] { bubble_sort(run.data(), static_cast<Integer>(run.size())); });
        EXPECT_EQ(run, c.sorted);
        EXPECT_EQ(trace, c.trace);
    }
}

// Counts of 1 or less neither change nor print anything, not even a line break.
TEST(BubbleSort, ShortRunsAreLeftAloneAndSilent)
{
    for (const Integer n : {1, 0, -1, -2147483647 - 1}) {
        SCOPED_TRACE(n);
        Integer run[] = {3, 1};
        EXPECT_EQ(console_output_of([&] { bubble_sort(run, n); }), "");
        EXPECT_EQ(run[0], 3);
        EXPECT_EQ(run[1], 1);
    }
}

#if defined(__unix__)
// Equal neighbours are never exchanged, which is what keeps equal values in
// their order; equal integers cannot show it in the result, but a write can be
// caught. A run already in order, equal values included, must sort without a
// single write: in read-only memory any exchange ends the process.
TEST(BubbleSortDeathTest, InOrderRunWithEqualValuesIsNeverWritten)
{
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    void* const memory = mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(memory, MAP_FAILED);
    auto* const run = static_cast<Integer*>(memory);
    const Integer in_order[] = {-3, 2, 2, 2, 7, 7};
    std::copy(std::begin(in_order), std::end(in_order), run);
    ASSERT_EQ(mprotect(memory, page, PROT_READ), 0);

    EXPECT_EXIT(
        {
            bubble_sort(run, 6);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    munmap(memory, page);
}
#endif

}  // namespace
