#pragma once

#include "platform/platform.h"
#include "recovery/folder_port.h"

namespace zarn {

// The folder operations of the recovery module, over the platform port.
class RecoveryFolders final : public recovery::FolderPort {
public:
    explicit RecoveryFolders(Platform& platform) : platform_(platform) {}

    [[nodiscard]] std::vector<FolderFile> filesIn(const std::string& folder) override;
    [[nodiscard]] bool moveReplacing(const std::string& from, const std::string& to) override;

private:
    // Held by reference, so the platform must outlive this object.
    Platform& platform_;
};

}  // namespace zarn
