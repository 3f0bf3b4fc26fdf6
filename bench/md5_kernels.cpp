// The throughput of each MD5 kernel of updateEach, on 1, 2, 4 and 8 messages at once, against
// the scalar code alone: the figure that tells whether a kernel pays where it is picked.
//
//   md5_kernels [MiB per message, default 16] [rounds, default 7]
//
// Each message is its own buffer of random bytes, fed in pieces of 128 KiB as the
// recovery pass feeds its slices. A row gives the median over the rounds of all messages'
// bytes by the wall time, in GB/s (10^9 bytes) on one thread, and the median of its ratios
// to the scalar run of the same round.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <span>
#include <vector>

#include "recovery/md5.h"

namespace {

using zarn::recovery::Md5;
using zarn::recovery::Md5Kernel;
using zarn::recovery::Md5Piece;

constexpr std::size_t kPieceSize = 128 << 10;

// Where the digests go, so that no part of the work can be left out.
volatile std::uint8_t digestSink = 0;

using Messages = std::span<const std::vector<std::uint8_t>>;

double gigabytesPerSecond(Messages messages, Md5Kernel kernel) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<Md5> md5s(messages.size());
    std::vector<Md5Piece> pieces;
    for (std::size_t at = 0; at < messages.front().size(); at += kPieceSize) {
        pieces.clear();
        for (std::size_t m = 0; m < messages.size(); ++m)
            pieces.push_back({&md5s[m], {messages[m].data() + at, kPieceSize}});
        updateEach(pieces, kernel);
    }
    for (Md5& md5 : md5s)
        digestSink = digestSink ^ md5.finish()[0];
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return static_cast<double>(messages.size() * messages.front().size()) / seconds / 1e9;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

const char* nameOf(Md5Kernel kernel) {
    switch (kernel) {
        case Md5Kernel::Scalar:
            return "scalar";
        case Md5Kernel::Sse2:
            return "sse2 (4 lanes)";
        case Md5Kernel::Avx2:
            return "avx2 (8 lanes)";
        case Md5Kernel::Avx512:
            return "avx512 (8 lanes)";
        case Md5Kernel::Automatic:
            break;
    }
    return "automatic";
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t mebibytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 16;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
    if (mebibytes == 0 || rounds <= 0) {
        std::fprintf(stderr, "usage: md5_kernels [MiB per message] [rounds]\n");
        return 2;
    }
    std::mt19937 random(1321);
    std::vector<std::vector<std::uint8_t>> all(8);
    for (std::vector<std::uint8_t>& message : all) {
        message.resize(mebibytes << 20);
        for (std::uint8_t& byte : message)
            byte = static_cast<std::uint8_t>(random());
    }
    const Md5Kernel kernels[] = {Md5Kernel::Scalar, Md5Kernel::Sse2, Md5Kernel::Avx2,
                                 Md5Kernel::Avx512};
    std::printf("%-16s %8s %10s %10s\n", "kernel", "messages", "GB/s", "x scalar");
    for (const std::size_t count :
         {std::size_t{1}, std::size_t{2}, std::size_t{4}, std::size_t{8}}) {
        const Messages messages(all.data(), count);
        // The kernels take turns round by round, and each ratio is taken against the scalar
        // run of its own round, so that a machine whose speed drifts moves every kernel alike.
        std::vector<double> rates[std::size(kernels)];
        std::vector<double> ratios[std::size(kernels)];
        for (int round = 0; round < rounds; ++round) {
            double scalar = 0;
            for (std::size_t k = 0; k < std::size(kernels); ++k) {
                if (!zarn::recovery::md5KernelAvailable(kernels[k])) continue;
                const double rate = gigabytesPerSecond(messages, kernels[k]);
                if (k == 0) scalar = rate;
                rates[k].push_back(rate);
                ratios[k].push_back(rate / scalar);
            }
        }
        for (std::size_t k = 0; k < std::size(kernels); ++k) {
            if (rates[k].empty()) {
                std::printf("%-16s %8zu %10s\n", nameOf(kernels[k]), count, "not here");
                continue;
            }
            std::printf("%-16s %8zu %10.3f %10.2f\n", nameOf(kernels[k]), count, median(rates[k]),
                        median(ratios[k]));
        }
    }
    return 0;
}
