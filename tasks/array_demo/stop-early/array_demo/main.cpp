// array_demo: three routines over a run of integers (print it, search it,
// bubble-sort it while tracing every pass) and a fixed transcript that shows
// what each of them produces.

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <iterator>

#include "../common/command_line.hpp"

using Integer = std::int32_t;

// Writes the n elements of array on one line, each followed by one space.
// A count of 0 or less writes an empty line.
void print_array(const Integer* array, Integer n)
{
    for (Integer k = 0; k < n; ++k) {
        std::cout << array[k] << ' ';
    }
    std::cout << std::endl;
}

// Returns the first index whose element equals x, or n when none does
// (so a negative count comes back unchanged).
Integer search_array(const Integer* array, Integer n, Integer x)
{
    for (Integer i = 0; i < n; ++i) {
        if (array[i] == x) {
            return i;
        }
    }
    return n;
}

// Sorts the n elements into ascending order and prints the whole run after
// every pass. A pass that exchanges nothing finds the run sorted and is the
// last. Equal neighbours are never exchanged, so the sort is stable.
void bubble_sort(Integer* array, Integer n)
{
    for (Integer i = 1; i < n; ++i) {
        // After pass i the i largest values stand in the last i places.
        bool exchanged = false;
        for (Integer j = 0; j < n - i; ++j) {
            if (array[j] > array[j + 1]) {
                const Integer c = array[j];
                array[j] = array[j + 1];
                array[j + 1] = c;
                exchanged = true;
            }
        }
        print_array(array, n);
        if (!exchanged) {
            return;
        }
    }
}

constexpr const char* program_name = "array_demo";

constexpr const char* usage =
    "Usage: array_demo\n"
    "Prints the sizes of three fixed arrays of integers, prints two of them,\n"
    "searches both for 0 and bubble-sorts the third, printing it after every pass:\n"
    "the same 18 lines on every run. Reads no input and touches no file.\n"
    "\n"
    "Exit status: 0 on success; 1 when standard output cannot be written, as said\n"
    "on standard error; 2 for an unexpected argument.\n";

int main(int argc, char** argv)
{
    fail_writes_past_file_size_limit();
    if (const auto status = answer_arguments(argc, argv, program_name, usage)) {
        return *status;
    }
    errno = 0;  // a write error found at the end reports this errno, not a stale one

    Integer a[] = {1, 2, 3, 4, 5};
    Integer b[] = {1, 2, 3, 4, 5, 8, 0, 0, 0, 0};
    Integer d[] = {5, 1, 2, 3, 4};

    std::cout << "Array size:" << std::endl;
    std::cout << std::size(a) << std::endl;  // element count
    std::cout << std::size(b) << std::endl;
    std::cout << sizeof(a) << std::endl;  // bytes, not elements
    std::cout << sizeof(d) << std::endl;
    std::cout << std::endl;

    std::cout << "Array: " << std::endl;
    print_array(a, 5);
    print_array(b, 10);
    std::cout << std::endl;

    std::cout << "Search 0:" << std::endl;
    std::cout << search_array(a, 5, 0) << std::endl;
    std::cout << search_array(b, 10, 0) << std::endl;
    std::cout << std::endl;

    std::cout << "Bubble Sort:" << std::endl;
    bubble_sort(d, 5);

    return exit_status_after_output(program_name);
}
