#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "platform/platform.h"
#include "support/temp_folder.h"

namespace zarn::testing {
namespace {

// Reading a view of a file that another program cuts shorter meanwhile faults on the
// pages past the new end; the process lives on and the view tells.
TEST(FileViewCut, AFileCutUnderItsViewReadsZerosAndIsNotIntact) {
    TempFolder temp;
    const std::unique_ptr<Platform> platform = makeSystemPlatform();
    const auto bytes = patternBytes(64 * 1024 + 100, 4);
    const std::string path = temp.file("data.bin");
    writeBytes(path, bytes);
    const auto file = platform->openForReading(path, Sharing::OthersMayRead);
    ASSERT_NE(file, nullptr);
    const auto view = file->mapForReading(100, bytes.size() - 100);
    ASSERT_NE(view, nullptr);
    const auto other = file->mapForReading(0, 10);
    ASSERT_NE(other, nullptr);

    constexpr std::size_t kKept = 10'000;
    ASSERT_EQ(::truncate(path.c_str(), kKept), 0);
    const std::span<const std::uint8_t> seen = view->bytes();
    // The page that holds the new end still reads; the ones past it fault.
    const std::size_t pageEnd = (kKept + 4095) / 4096 * 4096 - 100;
    EXPECT_TRUE(std::equal(seen.begin(), seen.begin() + (kKept - 100), bytes.begin() + 100));
    EXPECT_TRUE(std::all_of(seen.begin() + static_cast<std::ptrdiff_t>(pageEnd), seen.end(),
                            [](std::uint8_t b) { return b == 0; }));
    EXPECT_FALSE(view->intact());
    EXPECT_TRUE(other->intact()) << "only the view that faulted is marked";
}

// A bus error that no view explains still ends the program as it always did (or as a
// sanitizer that handled it before reports it): a fault on a mapping of someone else's,
// and the signal sent.
TEST(FileViewCut, ABusErrorOutsideAnyViewStillEndsTheProgram) {
    TempFolder temp;
    const std::unique_ptr<Platform> platform = makeSystemPlatform();
    const std::string path = temp.file("data.bin");
    writeBytes(path, patternBytes(3 * 4096, 2));
    const auto file = platform->openForReading(path, Sharing::OthersMayRead);
    ASSERT_NE(file, nullptr);
    ASSERT_NE(file->mapForReading(0, 4096), nullptr);  // the handler is in place
    void* const foreign = ::mmap(nullptr, 3 * 4096, PROT_READ, MAP_SHARED,
                                 static_cast<int>(*file->systemHandle()), 0);
    ASSERT_NE(foreign, MAP_FAILED);
    ASSERT_EQ(::truncate(path.c_str(), 100), 0);
    EXPECT_DEATH(
        {
            const volatile std::uint8_t* past = static_cast<const std::uint8_t*>(foreign) + 8192;
            std::fprintf(stderr, "read %d\n", *past);
        },
        "");
    EXPECT_DEATH(::raise(SIGBUS), "");
    ::munmap(foreign, 3 * 4096);
}

}  // namespace
}  // namespace zarn::testing
