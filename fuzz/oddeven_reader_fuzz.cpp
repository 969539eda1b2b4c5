// libFuzzer target: oddeven_split's reader, with every scanning kernel that
// the build contains, against `>>` stream extraction on arbitrary bytes. Any
// difference in the numbers read, in their text, in how and where the reading
// stops, or in the two files that the parity writer makes of them, is a crash.
//
// The first byte picks the chunk size, so that chunk borders fall everywhere,
// and whether a read fails part-way: from 128 on, the second byte says after
// how many bytes of the input. The rest is the input.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>

#include "../tests/oddeven_reading.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || (data[0] >= 128 && size < 2)) {
        return 0;
    }
    const unsigned choice = data[0] & 127U;
    const std::size_t chunk_size = choice < 64 ? std::size_t{choice} + 1 : read_chunk_size;
    const bool read_fails = data[0] >= 128;
    const std::size_t header = read_fails ? 2 : 1;
    const std::string text(reinterpret_cast<const char*>(data + header), size - header);
    const std::size_t readable = read_fails ? data[1] % (text.size() + 1) : never;

    const Reading expected = read_with_extraction(text, readable);
    const SplitFiles expected_files = split_as_textbook(expected);
    for_each_kernel([&](auto kernel) {
        using Kernel = decltype(kernel);
        const Reading actual = read_with_program<Kernel>(text, chunk_size, readable);
        const SplitFiles files = split_with_program<Kernel>(text, chunk_size, readable);
        if (!(actual == expected) || !(files == expected_files)) {
            std::cerr << "kernel " << Kernel::name << ", chunk size " << chunk_size << ", readable " << readable
                      << "\nexpected " << expected << "\nactual   " << actual << "\nexpected " << expected_files
                      << "\nactual   " << files << std::endl;
            std::abort();
        }
    });
    return 0;
}
