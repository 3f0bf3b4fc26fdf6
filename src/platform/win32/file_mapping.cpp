// Views of files for reading (SystemFile::mapForReading), and what keeps a fault on
// reading one from ending the process.
#include "platform/win32/windows_headers.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>

#include "platform/mapped_views.h"
#include "platform/system_file.h"

namespace zarn {

namespace {

std::once_flag handlerAdded;
std::uint64_t granularity = 64 * 1024;

// While a file is mapped nobody can cut it shorter, and the read sharing that the source
// is opened with keeps writers out; what is left is storage that cannot be read (a disk
// that fails, a network that goes), an in-page error on the first touch of the page. The
// view then becomes zeros in the same place (released and reserved again at once), is
// marked cut, and the read that faulted goes on.
LONG CALLBACK onPageError(EXCEPTION_POINTERS* pointers) {
    const EXCEPTION_RECORD* const record = pointers->ExceptionRecord;
    if (record->ExceptionCode != EXCEPTION_IN_PAGE_ERROR || record->NumberParameters < 2) {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    const auto address = static_cast<std::uintptr_t>(record->ExceptionInformation[1]);
    const auto view = MappedViews::find(address);
    if (!view) return EXCEPTION_CONTINUE_SEARCH;
    void* const start = reinterpret_cast<void*>(view->start);
    if (!UnmapViewOfFile(start)) return EXCEPTION_CONTINUE_SEARCH;
    if (VirtualAlloc(start, view->length, MEM_RESERVE | MEM_COMMIT, PAGE_READONLY) != start) {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    MappedViews::markCut(view->slot);
    return EXCEPTION_CONTINUE_EXECUTION;
}

void addHandler() {
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    if (system.dwAllocationGranularity != 0) granularity = system.dwAllocationGranularity;
    AddVectoredExceptionHandler(1, &onPageError);
}

// A view that faulted is plain memory now.
void unmapView(void* base, std::size_t /*length*/, bool cut) {
    if (cut) {
        VirtualFree(base, 0, MEM_RELEASE);
    } else {
        UnmapViewOfFile(base);
    }
}

}  // namespace

std::unique_ptr<MappedBytes> SystemFile::mapForReading(std::uint64_t offset, std::size_t count) {
    if (count == 0 || offset > length() || count > length() - offset) return nullptr;
    std::call_once(handlerAdded, &addHandler);
    // A view starts on the system's allocation granularity; the bytes asked for lie that
    // far into it.
    const std::uint64_t base = offset / granularity * granularity;
    const auto lead = static_cast<std::size_t>(offset - base);
    if (count > std::numeric_limits<std::size_t>::max() - lead) return nullptr;
    const std::size_t viewLength = lead + count;
    // The mapping object may go at once: the view keeps what it needs.
    HANDLE const mapping = CreateFileMappingA(reinterpret_cast<HANDLE>(handle_), nullptr,
                                              PAGE_READONLY, 0, 0, nullptr);
    if (mapping == nullptr) {
        noteError(static_cast<int>(GetLastError()));
        return nullptr;
    }
    void* const view = MapViewOfFile(mapping, FILE_MAP_READ, static_cast<DWORD>(base >> 32),
                                     static_cast<DWORD>(base & 0xFFFFFFFFu), viewLength);
    if (view == nullptr) noteError(static_cast<int>(GetLastError()));
    CloseHandle(mapping);
    if (view == nullptr) return nullptr;
    const std::optional<std::size_t> slot =
        MappedViews::add(reinterpret_cast<std::uintptr_t>(view), viewLength);
    if (!slot) {
        UnmapViewOfFile(view);
        return nullptr;
    }
    return std::make_unique<TrackedView>(
        view, viewLength, *slot, std::span(static_cast<const std::uint8_t*>(view) + lead, count),
        &unmapView);
}

}  // namespace zarn
