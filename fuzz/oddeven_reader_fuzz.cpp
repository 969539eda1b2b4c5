// libFuzzer target: oddeven_split's reader, with every scanning kernel that
// the build contains, against `>>` stream extraction on arbitrary bytes. Any
// difference in the numbers read, in their text, in how and where the reading
// stops, or in the two files that the parity writer makes of them, is a
// crash.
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

    // Blocks handed over at a fill that the chunk size picks too, so that
    // short inputs fill many; with a read failure, the second byte's low bit
    // says whether even.dat has room for only as many bytes as are readable.
    const std::size_t full_at = choice < 64 ? std::size_t{choice} * 3 + 1 : write_block_size;
    const std::size_t even_room = read_fails && (data[1] & 1U) != 0 ? readable : never;

    const Reading expected = read_with_extraction(text, readable);
    const SplitFiles expected_files = split_as_textbook(expected, even_room);
    for_each_kernel([&](auto kernel) {
        using Kernel = decltype(kernel);
        const Reading actual = read_with_program<Kernel>(text, chunk_size, readable);
        const SplitRun run = split_with_program<Kernel>(text, chunk_size, readable, {full_at, even_room});
        if (!(actual == expected) || !(run.files == expected_files)) {
            std::cerr << "kernel " << Kernel::name << ", chunk size " << chunk_size << ", block full at " << full_at
                      << ", readable " << readable << ", even room " << even_room << "\nexpected " << expected
                      << "\nactual   " << actual << "\nexpected " << expected_files << "\nactual   " << run.files
                      << std::endl;
            std::abort();
        }
    });
    return 0;
}
