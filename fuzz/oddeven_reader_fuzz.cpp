// libFuzzer target: oddeven_split's reader against `>>` stream extraction on
// arbitrary bytes. Any difference in the numbers read, in their text, or in
// how and where the reading stops is a crash.
//
// The first byte picks the chunk size, so that chunk borders fall everywhere;
// the rest is the input.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>

#include "../tests/oddeven_reading.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const std::size_t chunk_size = data[0] < 64 ? std::size_t{data[0]} + 1 : read_chunk_size;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    const Reading expected = read_with_extraction(text);
    const Reading actual = read_with_program(text, chunk_size);
    if (!(actual == expected)) {
        std::cerr << "chunk size " << chunk_size << "\nexpected " << expected << "\nactual   " << actual
                  << std::endl;
        std::abort();
    }
    return 0;
}
