// The byte-level primitives of oddeven_split's reader: tests on the bytes of
// one 64-bit word (SWAR, eight bytes at a time, on every target), and the
// classification of a whole block of 64 bytes into bit masks by a scanning
// kernel: on x86-64 with AVX-512 or AVX2 where the processor has them
// (chosen at run time), else with SSE2, which the compiler targets there;
// with SSE2 chosen at run time on 32-bit x86 (every x86 processor of this
// century has it), and with words elsewhere.
#ifndef ODDEVEN_SPLIT_BYTE_BLOCKS_HPP
#define ODDEVEN_SPLIT_BYTE_BLOCKS_HPP

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <tuple>

// Whether the build has the SSE2 kernel, and whether it may run it without
// asking the processor: ODDEVEN_SPLIT_SSE2 is 1 where the compiler targets
// SSE2, 2 where the kernel is compiled for it alone and chosen at run time.
#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define ODDEVEN_SPLIT_SSE2 1
#define ODDEVEN_SPLIT_SSE2_CODE
#elif defined(__i386__) && (defined(__GNUC__) || defined(__clang__))
#define ODDEVEN_SPLIT_SSE2 2
#define ODDEVEN_SPLIT_SSE2_CODE __attribute__((target("sse2")))
#else
#define ODDEVEN_SPLIT_SSE2 0
#endif

#if ODDEVEN_SPLIT_SSE2
#include <emmintrin.h>
#endif

// Whether the build has the two compressing kernels, chosen at run time: on
// x86-64 with GCC or Clang. The AVX-512 kernel where the processor has the
// byte instructions (AVX-512 BW) and the byte compression (VBMI2) that it
// needs; the AVX2 kernel where it has AVX2 and moves bits fast with BMI2.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ODDEVEN_SPLIT_AVX512 1
#define ODDEVEN_SPLIT_AVX512_CODE __attribute__((target("avx512f,avx512bw,avx512vbmi2,bmi,bmi2,popcnt,lzcnt")))
#define ODDEVEN_SPLIT_AVX2 1
#define ODDEVEN_SPLIT_AVX2_CODE __attribute__((target("avx2,bmi,bmi2,popcnt,lzcnt")))
#include <cpuid.h>
#include <immintrin.h>
#else
#define ODDEVEN_SPLIT_AVX512 0
#define ODDEVEN_SPLIT_AVX2 0
#endif

// ---------------------------------------------------------------------------
// Eight bytes at a time. The tests below look at the bytes of one 64-bit word
// (the first byte lowest). Every test works within each byte on its own,
// nothing carries from one byte into the next, and a byte's answer is its
// high bit.

constexpr std::size_t word_size = 8;
// Multiplying a byte value by it repeats the value in every byte of a word.
constexpr std::uint64_t every_byte = 0x0101010101010101;
// The high bit of every byte: where the tests leave their answers.
constexpr std::uint64_t high_bits = 0x8080808080808080;

inline std::uint64_t load_word(const char* p)
{
    std::uint64_t word = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&word, p, word_size);
    } else {
        for (std::size_t i = word_size; i-- > 0;) {
            word = (word << 8) | static_cast<unsigned char>(p[i]);
        }
    }
    return word;
}

// High bit set in each byte less than `limit` (at most 128).
constexpr std::uint64_t bytes_below(std::uint64_t word, unsigned limit)
{
    return ~word & ~((word & ~high_bits) + (128 - limit) * every_byte) & high_bits;
}

// High bit set in each byte equal to c.
constexpr std::uint64_t bytes_equal(std::uint64_t word, char c)
{
    return bytes_below(word ^ (static_cast<unsigned char>(c) * every_byte), 1);
}

// High bit set in each byte that is not whitespace as the classic locale has
// it, that is neither ' ' nor one of \t, \n, \v, \f and \r (9 to 13). For the
// low seven bits x of a byte, x + (128 - k) reaches the high bit exactly when
// x >= k, and x ^ ' ' + 127 exactly when x is not ' '.
constexpr std::uint64_t non_space_bytes(std::uint64_t word)
{
    const std::uint64_t low7 = word & ~high_bits;
    const std::uint64_t from_tab = low7 + (128 - '\t') * every_byte;
    const std::uint64_t past_return = low7 + (128 - '\r' - 1) * every_byte;
    const std::uint64_t not_blank = (low7 ^ (' ' * every_byte)) + 127 * every_byte;
    return (word | (not_blank & (past_return | ~from_tab))) & high_bits;
}

// How many bytes come before the first nonzero byte of `marks` (8 if none).
inline std::size_t bytes_before_mark(std::uint64_t marks)
{
    return static_cast<std::size_t>(std::countr_zero(marks)) / 8;
}

// The word at p with every byte XORed with '0': exactly the digits become 0 to 9.
inline std::uint64_t load_digits(const char* p)
{
    return load_word(p) ^ ('0' * every_byte);
}

// How many of the bytes of a load_digits word, from the first, are digits (0 to 8).
inline std::size_t digit_count(std::uint64_t digits)
{
    return bytes_before_mark(~bytes_below(digits, 10) & high_bits);
}

// The value of the first `count` digits (0 to 8) of a load_digits word, the
// first byte the most significant digit.
inline std::uint64_t digits_value(std::uint64_t digits, std::size_t count)
{
    // Zeros shifted in front of the digits act as leading zeros. The shift is
    // made in two halves so that a count of 0, a shift by the whole width, gives 0.
    const std::size_t half_shift = 4 * (word_size - count);
    std::uint64_t v = (digits << half_shift) << half_shift;
    v = ((v * 10) + (v >> 8)) & 0x00FF00FF00FF00FF;         // pairs of digits
    v = ((v * 100) + (v >> 16)) & 0x0000FFFF0000FFFF;       // groups of four
    return ((v * 10000) + (v >> 32)) & 0x00000000FFFFFFFF;  // all eight
}

constexpr std::uint64_t powers_of_ten[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// Bit i set for each byte i of a word whose high bit is set: the eight answers
// of a test above as eight bits. Multiplying by this constant, the sum of
// 2^(7j) for j from 0 to 7, moves the high bit of byte i (bit 8i + 7) to bit
// 56 + i, and every other product to a bit of its own, so nothing carries.
constexpr std::uint64_t gather_high_bits = 0x0002040810204081;

constexpr std::uint64_t high_bits_to_mask(std::uint64_t marks)
{
    return ((marks & high_bits) * gather_high_bits) >> 56;
}

// ---------------------------------------------------------------------------
// Blocks. A scanning kernel classifies the block_size bytes at p into bit
// masks, bit i standing for byte i, and counts line feeds. Every kernel
// answers exactly as the byte-wise tests would (the kernel test checks every
// byte value in every position, for each kernel the build contains).

constexpr std::size_t block_size = 64;

struct BlockMasks {
    std::uint64_t space = 0;    // whitespace: ' ', \t, \n, \v, \f, \r
    std::uint64_t digit = 0;    // '0' to '9'
    std::uint64_t sign = 0;     // '+' or '-'
    std::uint64_t minus = 0;    // '-'
    std::uint64_t zero = 0;     // the digit '0'
    std::uint64_t low_bit = 0;  // a byte whose lowest bit is 1: among the digits, the odd ones
};

// The portable kernel: eight words of eight bytes.
struct SwarKernel {
    static constexpr const char* name = "swar";
    // Whether the kernel compresses the bytes to keep of a block (see Avx512Kernel).
    static constexpr bool compresses = false;

    // Whether this processor runs the kernel: every one does.
    static bool supported() { return true; }

    static BlockMasks classify(const char* p)
    {
        BlockMasks masks;
        for (std::size_t i = 0; i < block_size; i += word_size) {
            const std::uint64_t word = load_word(p + i);
            const std::uint64_t digits = word ^ ('0' * every_byte);
            masks.space |= high_bits_to_mask(~non_space_bytes(word)) << i;
            masks.digit |= high_bits_to_mask(bytes_below(digits, 10)) << i;
            const std::uint64_t minus = bytes_equal(word, '-');
            masks.sign |= high_bits_to_mask(bytes_equal(word, '+') | minus) << i;
            masks.minus |= high_bits_to_mask(minus) << i;
            masks.zero |= high_bits_to_mask(bytes_below(digits, 1)) << i;
            masks.low_bit |= high_bits_to_mask(word << 7) << i;
        }
        return masks;
    }

    // For each k, bit k of `to` set where the k-th set bit of `from` is in
    // `marks`, a bit at a time: what BMI2's pdep(pext(marks, from), to)
    // computes. Only the compressing kernel needs it; this one serves the
    // tests and the reading guide's picture on every processor.
    static std::uint64_t move_marks(std::uint64_t marks, std::uint64_t from, std::uint64_t to)
    {
        std::uint64_t moved = 0;
        for (; from != 0 && to != 0; from &= from - 1, to &= to - 1) {
            if ((marks & from & (~from + 1)) != 0) {
                moved |= to & (~to + 1);
            }
        }
        return moved;
    }

    // How many line feeds [from, to) holds; equivalent to std::count(from, to, '\n').
    static std::uint64_t count_line_feeds(const char* from, const char* to)
    {
        std::uint64_t count = 0;
        for (; to - from >= static_cast<std::ptrdiff_t>(word_size); from += word_size) {
            const std::uint64_t feeds = bytes_equal(load_word(from), '\n');
            count += ((feeds >> 7) * every_byte) >> 56;  // adds up the bytes' 0 and 1
        }
        for (; from != to; ++from) {
            count += *from == '\n' ? 1 : 0;
        }
        return count;
    }
};

#if ODDEVEN_SPLIT_SSE2
// The wide kernel: four SSE2 registers of sixteen bytes. Each function that
// touches them is compiled for SSE2 (ODDEVEN_SPLIT_SSE2_CODE), also where
// the rest of the program is not.
struct Sse2Kernel {
    static constexpr const char* name = "sse2";
    static constexpr bool compresses = false;
    static constexpr std::size_t lanes = 16;

    // Whether this processor runs the kernel.
    static bool supported()
    {
#if ODDEVEN_SPLIT_SSE2 == 2
        __builtin_cpu_init();
        return __builtin_cpu_supports("sse2") != 0;
#else
        return true;
#endif
    }

    ODDEVEN_SPLIT_SSE2_CODE static __m128i load(const char* p)
    {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    }

    ODDEVEN_SPLIT_SSE2_CODE static __m128i bytes(char c)
    {
        return _mm_set1_epi8(c);
    }

    // 0xFF in each byte from `low` to `low + count - 1`, 0 elsewhere. SSE2
    // compares signed bytes only: adding 128 - low, mod 256, maps the range
    // onto -128 to -128 + count - 1 and keeps every other byte above it.
    ODDEVEN_SPLIT_SSE2_CODE static __m128i bytes_in_range(__m128i v, char low, int count)
    {
        const __m128i shifted = _mm_add_epi8(v, bytes(static_cast<char>(-128 - low)));
        return _mm_cmplt_epi8(shifted, bytes(static_cast<char>(-128 + count)));
    }

    ODDEVEN_SPLIT_SSE2_CODE static std::uint64_t mask_of(__m128i marks)
    {
        return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(marks)));
    }

    ODDEVEN_SPLIT_SSE2_CODE static BlockMasks classify(const char* p)
    {
        BlockMasks masks;
        for (std::size_t i = 0; i < block_size; i += lanes) {
            const __m128i v = load(p + i);
            const __m128i space = _mm_or_si128(_mm_cmpeq_epi8(v, bytes(' ')), bytes_in_range(v, '\t', '\r' - '\t' + 1));
            const __m128i minus = _mm_cmpeq_epi8(v, bytes('-'));
            masks.space |= mask_of(space) << i;
            masks.digit |= mask_of(bytes_in_range(v, '0', 10)) << i;
            masks.sign |= mask_of(_mm_or_si128(_mm_cmpeq_epi8(v, bytes('+')), minus)) << i;
            masks.minus |= mask_of(minus) << i;
            masks.zero |= mask_of(_mm_cmpeq_epi8(v, bytes('0'))) << i;
            masks.low_bit |= mask_of(_mm_slli_epi16(v, 7)) << i;  // each byte's lowest bit moved to its highest
        }
        return masks;
    }

    // As SwarKernel::count_line_feeds. Each byte lane counts its line feeds
    // (a match is -1, subtracted) for at most 255 rounds, then the lanes are
    // summed.
    ODDEVEN_SPLIT_SSE2_CODE static std::uint64_t count_line_feeds(const char* from, const char* to)
    {
        constexpr std::ptrdiff_t most_rounds = 255;
        std::uint64_t count = 0;
        while (to - from >= static_cast<std::ptrdiff_t>(lanes)) {
            const std::ptrdiff_t rounds = std::min((to - from) / static_cast<std::ptrdiff_t>(lanes), most_rounds);
            __m128i lane_counts = _mm_setzero_si128();
            for (std::ptrdiff_t round = 0; round < rounds; ++round, from += lanes) {
                lane_counts = _mm_sub_epi8(lane_counts, _mm_cmpeq_epi8(load(from), bytes('\n')));
            }
            const __m128i halves = _mm_sad_epu8(lane_counts, _mm_setzero_si128());
            count += static_cast<unsigned>(_mm_cvtsi128_si32(halves)) +
                     static_cast<unsigned>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(halves, halves)));
        }
        return count + SwarKernel::count_line_feeds(from, to);
    }
};
#endif

#if ODDEVEN_SPLIT_AVX512 || ODDEVEN_SPLIT_AVX2
// Whether this processor has lzcnt (cpuid leaf 0x80000001, ecx bit 5), which
// the compressing kernels are compiled for. Every processor with AVX2 and
// BMI2 has it, but
// where it lacked, the instruction would run as bsr and count wrong instead
// of failing; and neither GCC's nor Clang's __builtin_cpu_supports can ask
// for it.
inline bool has_lzcnt()
{
    unsigned eax = 0;
    unsigned ebx = 0;
    unsigned ecx = 0;
    unsigned edx = 0;
    return __get_cpuid(0x80000001, &eax, &ebx, &ecx, &edx) != 0 && (ecx & (1U << 5)) != 0;
}

#endif

#if ODDEVEN_SPLIT_AVX512
// The widest kernel: one AVX-512 register holds the whole block, compares
// answer in bit masks directly, VBMI2 compresses the bytes to keep into
// consecutive ones, and BMI2 moves marks from one number's bit to another's.
// The reader runs it compiled for these instructions (compiled_for below).
struct Avx512Kernel {
    static constexpr const char* name = "avx512";
    static constexpr bool compresses = true;

    // Whether this processor runs the kernel.
    static bool supported()
    {
        __builtin_cpu_init();
        return static_cast<bool>(__builtin_cpu_supports("avx512bw")) &&
               static_cast<bool>(__builtin_cpu_supports("avx512vbmi2")) &&
               static_cast<bool>(__builtin_cpu_supports("bmi2")) &&
               static_cast<bool>(__builtin_cpu_supports("popcnt")) && has_lzcnt();
    }

    ODDEVEN_SPLIT_AVX512_CODE static __m512i load(const char* p) { return _mm512_loadu_si512(p); }

    ODDEVEN_SPLIT_AVX512_CODE static __m512i bytes(char c) { return _mm512_set1_epi8(c); }

    ODDEVEN_SPLIT_AVX512_CODE static std::uint64_t bytes_in_range(__m512i v, char low, int count)
    {
        return _mm512_cmplt_epu8_mask(_mm512_sub_epi8(v, bytes(low)), bytes(static_cast<char>(count)));
    }

    ODDEVEN_SPLIT_AVX512_CODE static BlockMasks classify(const char* p)
    {
        const __m512i v = load(p);
        BlockMasks masks;
        masks.space = _mm512_cmpeq_epi8_mask(v, bytes(' ')) | bytes_in_range(v, '\t', '\r' - '\t' + 1);
        masks.digit = bytes_in_range(v, '0', 10);
        masks.minus = _mm512_cmpeq_epi8_mask(v, bytes('-'));
        masks.sign = _mm512_cmpeq_epi8_mask(v, bytes('+')) | masks.minus;
        masks.zero = _mm512_cmpeq_epi8_mask(v, bytes('0'));
        masks.low_bit = _mm512_test_epi8_mask(v, bytes(1));
        return masks;
    }

    // For each k, bit k of `to` set where the k-th set bit of `from` is in `marks`.
    ODDEVEN_SPLIT_AVX512_CODE static std::uint64_t move_marks(std::uint64_t marks, std::uint64_t from, std::uint64_t to)
    {
        return _pdep_u64(_pext_u64(marks, from), to);
    }

    // Writes the bytes of the block at p that `kept` marks, in order, at
    // `at`, each whitespace byte as ' ', and returns how many it wrote. The
    // bytes kept are digits, minus signs and whitespace, and the largest of
    // a byte and ' ' is ' ' for whitespace and the byte itself for the
    // others. Stores a whole block at `at`, whatever the number of bytes kept.
    ODDEVEN_SPLIT_AVX512_CODE static std::size_t write_kept(char* at, const char* p, std::uint64_t kept)
    {
        const __m512i text = _mm512_max_epu8(load(p), bytes(' '));
        _mm512_storeu_si512(at, _mm512_maskz_compress_epi8(kept, text));
        return static_cast<std::size_t>(std::popcount(kept));
    }

    // As SwarKernel::count_line_feeds; the last bytes, fewer than a block,
    // through a masked load, which reads no byte outside the mask.
    ODDEVEN_SPLIT_AVX512_CODE static std::uint64_t count_line_feeds(const char* from, const char* to)
    {
        std::uint64_t count = 0;
        for (; to - from >= static_cast<std::ptrdiff_t>(block_size); from += block_size) {
            count += static_cast<std::uint64_t>(std::popcount(_mm512_cmpeq_epi8_mask(load(from), bytes('\n'))));
        }
        const auto rest = static_cast<unsigned>(to - from);
        const std::uint64_t in_rest = rest == 0 ? 0 : ~std::uint64_t{0} >> (block_size - rest);
        const __m512i last = _mm512_maskz_loadu_epi8(in_rest, from);
        return count +
               static_cast<std::uint64_t>(std::popcount(_mm512_mask_cmpeq_epi8_mask(in_rest, last, bytes('\n'))));
    }
};
#endif

#if ODDEVEN_SPLIT_AVX2
// Whether BMI2's pdep and pext, of which move_marks is made, are microcoded
// on the processor whose cpuid vendor is `vendor` and whose signature (leaf 1,
// eax) is `signature`. They are on AMD's processors before Zen 3, families
// 15h to 18h: Excavator, Zen, Zen+, Zen 2 and Hygon's Dhyana, a Zen. Each
// then takes tens to hundreds of cycles, depending on the mask, where
// Intel's processors since Haswell and AMD's since Zen 3 take three. The
// compressing path makes four of them for each block: there it would lose
// more than it gains over the SSE2 kernel's number-by-number path, which
// makes none.
constexpr bool bit_moves_are_microcoded(std::string_view vendor, std::uint32_t signature)
{
    const std::uint32_t base_family = (signature >> 8) & 0xF;
    const std::uint32_t family = base_family == 0xF ? base_family + ((signature >> 20) & 0xFF) : base_family;
    return (vendor == "AuthenticAMD" || vendor == "HygonGenuine") && family < 0x19;
}

// The same for this processor.
inline bool bit_moves_are_microcoded()
{
    unsigned eax = 0;
    unsigned ebx = 0;
    unsigned ecx = 0;
    unsigned edx = 0;
    if (__get_cpuid(0, &eax, &ebx, &ecx, &edx) == 0) {
        return false;
    }
    char vendor[12];
    std::memcpy(vendor, &ebx, 4);
    std::memcpy(vendor + 4, &edx, 4);
    std::memcpy(vendor + 8, &ecx, 4);
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) {
        return false;
    }
    return bit_moves_are_microcoded(std::string_view(vendor, sizeof vendor), eax);
}

// For each value of a byte of marks, the shuffle (_mm_shuffle_epi8) that
// gathers the bytes of a group of eight that it marks into the first bytes,
// in order: byte k of entry `marks` is the place of the k-th set bit of
// `marks`, and 8 more in the second table, for the second group of a
// register. The bytes after them are 0x80 or 0x88, which the shuffle turns
// into zeros.
constexpr std::array<std::array<std::uint64_t, 256>, 2> gathering_shuffles()
{
    std::array<std::array<std::uint64_t, 256>, 2> shuffles{};
    for (unsigned marks = 0; marks < 256; ++marks) {
        std::uint64_t shuffle = 0x80 * every_byte;
        unsigned k = 0;
        for (unsigned place = 0; place < 8; ++place) {
            if (((marks >> place) & 1U) != 0) {
                shuffle = (shuffle & ~(std::uint64_t{0xFF} << (8 * k))) | (std::uint64_t{place} << (8 * k));
                ++k;
            }
        }
        shuffles[0][marks] = shuffle;
        shuffles[1][marks] = shuffle + 8 * every_byte;
    }
    return shuffles;
}

inline constexpr std::array<std::array<std::uint64_t, 256>, 2> gathering_shuffle = gathering_shuffles();

// The compressing kernel for processors with AVX2 but not AVX-512 VBMI2:
// two registers of 32 bytes classify the block, BMI2 moves marks as for
// Avx512Kernel, and the bytes to keep are gathered eight at a time with a
// shuffle from a table. The reader runs it compiled for these instructions
// (compiled_for below).
struct Avx2Kernel {
    static constexpr const char* name = "avx2";
    static constexpr bool compresses = true;
    static constexpr std::size_t lanes = 32;

    // Whether this processor runs the kernel, and runs it faster than the
    // SSE2 kernel: not where pdep and pext are microcoded (see
    // bit_moves_are_microcoded), which keeps the SSE2 kernel there.
    static bool supported()
    {
        __builtin_cpu_init();
        return static_cast<bool>(__builtin_cpu_supports("avx2")) && static_cast<bool>(__builtin_cpu_supports("bmi")) &&
               static_cast<bool>(__builtin_cpu_supports("bmi2")) &&
               static_cast<bool>(__builtin_cpu_supports("popcnt")) && has_lzcnt() && !bit_moves_are_microcoded();
    }

    ODDEVEN_SPLIT_AVX2_CODE static __m256i load(const char* p)
    {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    }

    ODDEVEN_SPLIT_AVX2_CODE static __m256i bytes(char c) { return _mm256_set1_epi8(c); }

    // 0xFF in each byte from `low` to `low + count - 1`, as Sse2Kernel's.
    ODDEVEN_SPLIT_AVX2_CODE static __m256i bytes_in_range(__m256i v, char low, int count)
    {
        const __m256i shifted = _mm256_add_epi8(v, bytes(static_cast<char>(-128 - low)));
        return _mm256_cmpgt_epi8(bytes(static_cast<char>(-128 + count)), shifted);
    }

    ODDEVEN_SPLIT_AVX2_CODE static std::uint64_t mask_of(__m256i marks)
    {
        return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(marks)));
    }

    ODDEVEN_SPLIT_AVX2_CODE static BlockMasks classify(const char* p)
    {
        BlockMasks masks;
        for (std::size_t i = 0; i < block_size; i += lanes) {
            const __m256i v = load(p + i);
            const __m256i space =
                _mm256_or_si256(_mm256_cmpeq_epi8(v, bytes(' ')), bytes_in_range(v, '\t', '\r' - '\t' + 1));
            const __m256i minus = _mm256_cmpeq_epi8(v, bytes('-'));
            masks.space |= mask_of(space) << i;
            masks.digit |= mask_of(bytes_in_range(v, '0', 10)) << i;
            masks.sign |= mask_of(_mm256_or_si256(_mm256_cmpeq_epi8(v, bytes('+')), minus)) << i;
            masks.minus |= mask_of(minus) << i;
            masks.zero |= mask_of(_mm256_cmpeq_epi8(v, bytes('0'))) << i;
            masks.low_bit |= mask_of(_mm256_slli_epi16(v, 7)) << i;  // each byte's lowest bit moved to its highest
        }
        return masks;
    }

    // For each k, bit k of `to` set where the k-th set bit of `from` is in `marks`.
    ODDEVEN_SPLIT_AVX2_CODE static std::uint64_t move_marks(std::uint64_t marks, std::uint64_t from, std::uint64_t to)
    {
        return _pdep_u64(_pext_u64(marks, from), to);
    }

    // As Avx512Kernel::write_kept: writes the bytes of the block at p that
    // `kept` marks, in order, at `at`, each whitespace byte as ' ', and
    // returns how many it wrote. Each group of eight bytes is gathered by
    // one shuffle and stored as eight bytes where the bytes of the groups
    // before it end, so that nothing is stored past at + block_size.
    ODDEVEN_SPLIT_AVX2_CODE static std::size_t write_kept(char* at, const char* p, std::uint64_t kept)
    {
        constexpr std::size_t group = 8;
        std::size_t count = 0;
        for (std::size_t i = 0; i < block_size; i += 2 * group) {
            const __m128i text =
                _mm_max_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), _mm_set1_epi8(' '));
            const auto first = static_cast<std::uint8_t>(kept >> i);
            const auto second = static_cast<std::uint8_t>(kept >> (i + group));
            const __m128i shuffle = _mm_set_epi64x(static_cast<long long>(gathering_shuffle[1][second]),
                static_cast<long long>(gathering_shuffle[0][first]));
            const __m128i gathered = _mm_shuffle_epi8(text, shuffle);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(at + count), gathered);
            count += static_cast<std::size_t>(std::popcount(first));
            _mm_storeh_pi(reinterpret_cast<__m64*>(at + count), _mm_castsi128_ps(gathered));
            count += static_cast<std::size_t>(std::popcount(second));
        }
        return count;
    }

    ODDEVEN_SPLIT_AVX2_CODE static std::uint64_t count_line_feeds(const char* from, const char* to)
    {
        std::uint64_t count = 0;
        for (; to - from >= static_cast<std::ptrdiff_t>(lanes); from += lanes) {
            count += static_cast<std::uint64_t>(std::popcount(
                static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(load(from), bytes('\n'))))));
        }
        return count + SwarKernel::count_line_feeds(from, to);
    }
};
#endif

#if defined(__wasm_simd128__)
#define ODDEVEN_SPLIT_SIMD128 1
#include "simd128_kernel.hpp"
#else
#define ODDEVEN_SPLIT_SIMD128 0
#endif

// compiled_for<Kernel>(f) returns f(), with f and everything that it calls
// compiled into one function for the instructions that the kernel needs, so
// that the kernel's functions are inlined into the reader's loops: a
// function compiled for more instructions than the code around it is never
// inlined there.
template <typename Kernel>
struct CompiledFor {
    template <typename F>
    static auto run(F f)
    {
        return f();
    }
};

#if ODDEVEN_SPLIT_SSE2 == 2
template <>
struct CompiledFor<Sse2Kernel> {
    template <typename F>
    [[gnu::flatten]] ODDEVEN_SPLIT_SSE2_CODE static auto run(F f)
    {
        return f();
    }
};
#endif

#if ODDEVEN_SPLIT_AVX2
template <>
struct CompiledFor<Avx2Kernel> {
    template <typename F>
    [[gnu::flatten]] ODDEVEN_SPLIT_AVX2_CODE static auto run(F f)
    {
        return f();
    }
};
#endif

#if ODDEVEN_SPLIT_AVX512
template <>
struct CompiledFor<Avx512Kernel> {
    template <typename F>
    [[gnu::flatten]] ODDEVEN_SPLIT_AVX512_CODE static auto run(F f)
    {
        return f();
    }
};
#endif

template <typename Kernel, typename F>
auto compiled_for(F f)
{
    return CompiledFor<Kernel>::run(f);
}

// Every kernel that the build contains, for the tests to run each (those
// that the processor supports).
using BuiltKernels = std::tuple<SwarKernel
#if ODDEVEN_SPLIT_SSE2
    ,
    Sse2Kernel
#endif
#if ODDEVEN_SPLIT_AVX2
    ,
    Avx2Kernel
#endif
#if ODDEVEN_SPLIT_AVX512
    ,
    Avx512Kernel
#endif
#if ODDEVEN_SPLIT_SIMD128
    ,
    Simd128Kernel
#endif
    >;

// The one place where the kernel is chosen: calls f(Kernel{}) with the
// widest kernel that the build contains and the processor supports, and
// returns what f returns.
template <typename F>
auto with_fastest_kernel(F f)
{
#if ODDEVEN_SPLIT_AVX512
    static const bool avx512 = Avx512Kernel::supported();
    if (avx512) {
        return f(Avx512Kernel{});
    }
#endif
#if ODDEVEN_SPLIT_AVX2
    static const bool avx2 = Avx2Kernel::supported();
    if (avx2) {
        return f(Avx2Kernel{});
    }
#endif
#if ODDEVEN_SPLIT_SIMD128
    return f(Simd128Kernel{});
#elif ODDEVEN_SPLIT_SSE2 == 1
    return f(Sse2Kernel{});
#elif ODDEVEN_SPLIT_SSE2 == 2
    return Sse2Kernel::supported() ? f(Sse2Kernel{}) : f(SwarKernel{});
#else
    return f(SwarKernel{});
#endif
}

#endif
