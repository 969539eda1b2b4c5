// The I/O floor of the oddeven_split benchmark: reads input.txt in 64 KiB
// chunks and writes them, in turn, to odd.dat and even.dat: as many bytes
// read and written as the split moves, and nothing else done with them.

#include <cstdio>
#include <cstdlib>

int main()
{
    constexpr std::size_t chunk_size = 64 * 1024;
    static char chunk[chunk_size];
    std::FILE* const in = std::fopen("input.txt", "rb");
    std::FILE* const odd = std::fopen("odd.dat", "wb");
    std::FILE* const even = std::fopen("even.dat", "wb");
    if (in == nullptr || odd == nullptr || even == nullptr) {
        std::perror("copy_floor");
        return EXIT_FAILURE;
    }
    // Unbuffered: each chunk goes straight to the system, as the split's blocks do.
    std::setvbuf(odd, nullptr, _IONBF, 0);
    std::setvbuf(even, nullptr, _IONBF, 0);
    std::FILE* out = odd;
    for (std::size_t size = 0; (size = std::fread(chunk, 1, chunk_size, in)) != 0; out = out == odd ? even : odd) {
        if (std::fwrite(chunk, 1, size, out) != size) {
            std::perror("copy_floor");
            return EXIT_FAILURE;
        }
    }
    const bool failed = std::ferror(in) != 0;
    return (std::fclose(even) | std::fclose(odd) | std::fclose(in)) != 0 || failed ? EXIT_FAILURE : EXIT_SUCCESS;
}
