// Writes a deterministic input.txt for the oddeven_split benchmark: random
// Integers over the whole range, most of them short, separated by a mixture of
// spaces, tabs, line feeds and CR LF.
//
// usage: generate_input SIZE_MIB OUTPUT

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: generate_input SIZE_MIB OUTPUT" << std::endl;
        return EXIT_FAILURE;
    }
    const std::uint64_t target = std::strtoull(argv[1], nullptr, 10) * 1024 * 1024;
    std::ofstream out(argv[2], std::ios::binary);

    std::mt19937_64 random(42);  // fixed seed: every run measures the same bytes
    const char* const separators[] = {" ", " ", " ", " ", "\n", "\t", "  ", "\r\n"};
    std::string text;
    while (text.size() < target) {
        const std::uint64_t bits = random();
        // A quarter each: up to 2, 4, 6 and all 10 digits, either sign.
        const int digits = 2 * static_cast<int>((bits >> 8) & 3) + 2;
        std::int64_t value = static_cast<std::int64_t>(bits >> 32);
        if (digits < 10) {
            std::int64_t limit = 1;
            for (int i = 0; i < digits; ++i) {
                limit *= 10;
            }
            value %= limit;
        }
        if ((bits & 1) != 0) {
            value = -value - 1;  // reaches -2147483648 as well
        }
        if (value > 2147483647) {
            value -= 2147483648;
        }
        text += std::to_string(value);
        text += separators[(bits >> 4) & 7];
    }
    text.resize(target);
    // The cut may leave a bare sign at the end; end on whitespace instead.
    text.back() = '\n';
    out << text;
    out.close();
    if (!out) {
        std::cerr << "generate_input: " << argv[2] << ": write error" << std::endl;
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
