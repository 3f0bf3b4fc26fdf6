/*
 * Does arithmetic on 16-bit field elements, where adding is XOR and multiplying adds logarithms,
 * and builds matrix inversion and a multiply-add over byte buffers on top. The logarithm tables
 * are built on first use and only read afterwards. multiplyAdd chooses the kernel; the table loop
 * finishes what the AVX2 kernel leaves over.
 */
#include "recovery/gf16.h"

#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "platform/processor_features.h"
#include "recovery/gf16_kernels.h"

namespace zarn::recovery {

static_assert(std::endian::native == std::endian::little,
              "the kernels read the format's little-endian words as native words");

namespace {

constexpr std::uint32_t kGenerator = 0x1100B;
// The number of nonzero elements; the powers of 2 run through all of them and then repeat.
constexpr std::uint32_t kOrder = 65535;

struct LogTables {
    std::array<std::uint16_t, 65536> log{};
    // Twice the order long, so a sum of two logarithms needs no reduction.
    std::array<std::uint16_t, 2 * kOrder> antilog{};
    std::vector<std::uint16_t> constants;

    LogTables() {
        std::uint32_t value = 1;
        for (std::uint32_t exponent = 0; exponent < kOrder; ++exponent) {
            antilog[exponent] = static_cast<std::uint16_t>(value);
            antilog[exponent + kOrder] = static_cast<std::uint16_t>(value);
            // Zero is no power of 2, so log[0] keeps its initial 0, the same as log[1]. Callers
            // must therefore deal with zero before looking up a logarithm.
            log[value] = static_cast<std::uint16_t>(exponent);
            value <<= 1;
            // Doubling past 16 bits is brought back by the XOR, which also clears bit 16: 0x8000
            // doubles to 0x10000 and becomes 0x100B.
            if ((value & 0x10000) != 0) value ^= kGenerator;
        }
        constants.reserve(kMaximumInputSlices);
        for (std::uint32_t n = 1; constants.size() < kMaximumInputSlices; ++n) {
            // 65535 is 3 * 5 * 17 * 257, so only exponents sharing no factor with the order are
            // kept. The first are 1, 2, 4, 7 and 8, giving the constants 2, 4, 16, 128 and 256.
            if (n % 3 != 0 && n % 5 != 0 && n % 17 != 0 && n % 257 != 0) {
                constants.push_back(antilog[n % kOrder]);
            }
        }
    }
};

const LogTables& tables() {
    static const LogTables instance;
    return instance;
}

}  // namespace

std::uint16_t gfMultiply(std::uint16_t a, std::uint16_t b) {
    if (a == 0 || b == 0) return 0;
    const LogTables& t = tables();
    // The sum is at most 65534 + 65534 = 131068, inside the 131070 entries.
    return t.antilog[std::uint32_t{t.log[a]} + t.log[b]];
}

std::uint16_t gfPower(std::uint16_t base, std::uint32_t exponent) {
    if (exponent == 0) return 1;
    if (base == 0) return 0;
    const LogTables& t = tables();
    // Taken in 64 bits, as a logarithm times a large exponent overflows 32.
    const std::uint64_t logarithm = std::uint64_t{t.log[base]} * exponent % kOrder;
    return t.antilog[logarithm];
}

std::uint16_t gfInverse(std::uint16_t value) {
    if (value == 0) return 0;
    const LogTables& t = tables();
    // The outer remainder matters for the value 1: its logarithm is 0, and 65535 - 0 wraps back to
    // 0.
    return t.antilog[(kOrder - t.log[value]) % kOrder];
}

std::uint16_t inputSliceConstant(std::size_t index) {
    // An index past the last constant throws std::out_of_range.
    return tables().constants.at(index);
}

// Gauss-Jordan elimination: the row steps that turn the matrix into the identity turn an identity
// into the inverse. The matrix must be square. On false it is singular and has been left partly
// reduced, so its old contents are gone.
bool gfInvert(std::vector<std::vector<std::uint16_t>>& matrix) {
    const std::size_t size = matrix.size();
    std::vector<std::vector<std::uint16_t>> inverse(size, std::vector<std::uint16_t>(size, 0));
    for (std::size_t i = 0; i < size; ++i)
        inverse[i][i] = 1;
    for (std::size_t column = 0; column < size; ++column) {
        std::size_t pivot = column;
        // Any nonzero pivot will do, because field arithmetic is exact and has no rounding to keep
        // small.
        while (pivot < size && matrix[pivot][column] == 0)
            ++pivot;
        if (pivot == size) return false;
        std::swap(matrix[pivot], matrix[column]);
        std::swap(inverse[pivot], inverse[column]);
        // Copied first, since the loop below overwrites the pivot it comes from.
        const std::uint16_t scale = gfInverse(matrix[column][column]);
        for (std::size_t j = 0; j < size; ++j) {
            matrix[column][j] = gfMultiply(matrix[column][j], scale);
            inverse[column][j] = gfMultiply(inverse[column][j], scale);
        }
        for (std::size_t row = 0; row < size; ++row) {
            const std::uint16_t factor = matrix[row][column];
            if (row == column || factor == 0) continue;
            for (std::size_t j = 0; j < size; ++j) {
                matrix[row][j] ^= gfMultiply(factor, matrix[column][j]);
                inverse[row][j] ^= gfMultiply(factor, inverse[column][j]);
            }
        }
    }
    matrix = std::move(inverse);
    return true;
}

bool avx2Available() {
    return processorHasAvx2();
}

void multiplyAddSplitTable(std::uint8_t* target, const std::uint8_t* source, std::size_t length,
                           std::uint16_t factor) {
    // Two tables of 256 products, one per byte of a word: a product is the XOR of the
    // products of its low and its high byte.
    std::uint16_t low[256];
    std::uint16_t high[256];
    for (unsigned byte = 0; byte < 256; ++byte) {
        low[byte] = gfMultiply(factor, static_cast<std::uint16_t>(byte));
        high[byte] = gfMultiply(factor, static_cast<std::uint16_t>(byte << 8));
    }
    for (std::size_t at = 0; at + 2 <= length; at += 2) {
        std::uint16_t word = 0;
        // memcpy lets the buffers start at any address, aligned or not.
        std::memcpy(&word, source + at, 2);
        std::uint16_t sum = 0;
        std::memcpy(&sum, target + at, 2);
        // The word 0x1234 takes low[0x34] and high[0x12].
        sum = static_cast<std::uint16_t>(sum ^ low[word & 0xff] ^ high[word >> 8]);
        std::memcpy(target + at, &sum, 2);
    }
}

void addInto(std::uint8_t* target, const std::uint8_t* source, std::size_t length) {
    std::size_t at = 0;
    for (; at + 8 <= length; at += 8) {
        std::uint64_t a = 0;
        std::uint64_t b = 0;
        std::memcpy(&a, target + at, 8);
        std::memcpy(&b, source + at, 8);
        a ^= b;
        std::memcpy(target + at, &a, 8);
    }
    for (; at < length; ++at)
        target[at] ^= source[at];
}

void multiplyAdd(std::span<std::uint8_t> target, std::span<const std::uint8_t> source,
                 std::uint16_t factor, GfKernel kernel) {
    // The shorter span sets the length, and an odd last byte is left untouched: 7 bytes become 6.
    const std::size_t length = std::min(target.size(), source.size()) & ~std::size_t{1};
    if (factor == 0 || length == 0) return;
    if (factor == 1) {
        addInto(target.data(), source.data(), length);
        return;
    }
    if (kernel == GfKernel::Automatic) {
        static const bool haveAvx2 = avx2Available();
        kernel = haveAvx2 ? GfKernel::Avx2 : GfKernel::SplitTable;
    }
    // Asked again even for an explicit Avx2, so a processor without it falls through to the
    // tables.
    if (kernel == GfKernel::Avx2 && avx2Available()) {
        // The kernel returns how many bytes it handled from the front; the rest starts there.
        const std::size_t done = multiplyAddAvx2(target.data(), source.data(), length, factor);
        if (done < length) {
            multiplyAddSplitTable(target.data() + done, source.data() + done, length - done,
                                  factor);
        }
        return;
    }
    multiplyAddSplitTable(target.data(), source.data(), length, factor);
}

}  // namespace zarn::recovery
