// The baseline for oddeven_split: the textbook loop, one `>>` and one `<<` per
// number. Its files are the reference the benchmark compares against.

#include <cstdint>
#include <fstream>

int main()
{
    std::ifstream infile("input.txt");
    std::ofstream oddfile("odd.dat");
    std::ofstream evenfile("even.dat");
    std::int32_t n;
    while (infile >> n) {
        if ((static_cast<std::uint32_t>(n) & 1U) != 0) {
            oddfile << n << ' ';
        } else {
            evenfile << n << ' ';
        }
    }
    return 0;
}
