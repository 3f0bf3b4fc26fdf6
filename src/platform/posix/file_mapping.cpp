// Views of files for reading (SystemFile::mapForReading), and what keeps a fault on
// reading one from ending the process.
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>

#include "platform/mapped_views.h"
#include "platform/system_file.h"

namespace zarn {

namespace {

std::once_flag handlerInstalled;
struct sigaction previousAction {};
std::uintptr_t pageSize = 4096;

// A file cut shorter under a view, or a read error of its storage, raises SIGBUS on the
// first touch of a page that cannot be had. The rest of the view becomes zeros (one
// mmap in place, which the kernel does at once), the view is marked cut, and the read
// that faulted goes on.
extern "C" void onBusError(int signalNumber, siginfo_t* info, void* context) {
    if (info != nullptr && info->si_code > 0) {
        const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
        if (const auto view = MappedViews::find(address)) {
            const std::uintptr_t intoPage = address & (pageSize - 1);
            void* const page = static_cast<char*>(info->si_addr) - intoPage;
            void* const zeros = ::mmap(page, view->start + view->length - (address - intoPage),
                                       PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
            if (zeros != MAP_FAILED) {
                MappedViews::markCut(view->slot);
                return;
            }
        }
    }
    // Not a fault of ours: whatever handled it before handles it now (the program ends as
    // it always would, or a sanitizer reports it). A fault happens again on return; a
    // signal sent by someone is sent again.
    ::sigaction(SIGBUS, &previousAction, nullptr);
    if (info == nullptr || info->si_code <= 0) (void)::raise(signalNumber);
    (void)context;
}

void installHandler() {
    const long size = ::sysconf(_SC_PAGESIZE);
    if (size > 0) pageSize = static_cast<std::uintptr_t>(size);
    struct sigaction action {};
    action.sa_sigaction = &onBusError;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGBUS, &action, &previousAction);
}

// A view cut by a fault has zeros mapped in its place, which go the same way.
void unmapView(void* base, std::size_t length, bool /*cut*/) {
    ::munmap(base, length);
}

}  // namespace

std::unique_ptr<MappedBytes> SystemFile::mapForReading(std::uint64_t offset, std::size_t count) {
    if (count == 0 || offset > length() || count > length() - offset) return nullptr;
    std::call_once(handlerInstalled, &installHandler);
    // A view starts on a page; the bytes asked for lie that far into it.
    const std::uint64_t base = offset & ~std::uint64_t{pageSize - 1};
    const auto lead = static_cast<std::size_t>(offset - base);
    if (count > std::numeric_limits<std::size_t>::max() - lead ||
        base > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
        return nullptr;
    }
    const std::size_t mappedLength = lead + count;
    void* const view = ::mmap(nullptr, mappedLength, PROT_READ, MAP_SHARED,
                              static_cast<int>(handle_), static_cast<off_t>(base));
    if (view == MAP_FAILED) {
        noteError(errno);
        return nullptr;
    }
    const auto start = reinterpret_cast<std::uintptr_t>(view);
    const std::optional<std::size_t> slot = MappedViews::add(start, mappedLength);
    if (!slot) {
        ::munmap(view, mappedLength);
        return nullptr;
    }
    return std::make_unique<TrackedView>(
        view, mappedLength, *slot, std::span(static_cast<const std::uint8_t*>(view) + lead, count),
        &unmapView);
}

}  // namespace zarn
