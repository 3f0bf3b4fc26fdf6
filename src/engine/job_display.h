#pragma once

#include <cstdint>
#include <string_view>

namespace zarn {

// What a window shows of a running job as the worker reports it: the status text (the
// caption) and the checksum the split computed. The main window implements it; a batch
// run passes none. The worker calls it on its own thread, so an implementation carries
// the calls over to its window's thread. The progress and the end are not reported but
// kept in the job record (`progress`, `phase`, `result`), which the watcher reads when
// it likes.
class JobDisplay {
public:
    virtual ~JobDisplay() = default;
    virtual void showStatus(std::string_view text) = 0;
    virtual void showChecksum(std::uint32_t checksum) = 0;
};

}  // namespace zarn
