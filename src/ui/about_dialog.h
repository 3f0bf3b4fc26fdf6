#pragma once

#include <functional>
#include <string>

#include "persist/folders.h"
#include "platform/platform.h"
#include "ui/dialog_window.h"

namespace zarn::ui {

inline constexpr int kAboutOk = 1;
inline constexpr int kAboutClose = 2;
inline constexpr int kAboutProgramFolderButton = 1201;
inline constexpr int kAboutDataFolderButton = 1202;
inline constexpr int kAboutSystemText = 1203;
inline constexpr int kAboutVersionText = 1204;
inline constexpr int kAboutLicenceText = 1205;

// Who holds the copyright and on what terms the program may be passed on; the LICENSE
// file beside the sources and in every package holds the whole text.
inline constexpr const char* kAboutLicence =
    "Copyright (c) 2026 The Zarn developers. Free software under the MIT licence.";

[[nodiscard]] const DialogTable& aboutDialogTable();

// The about dialog: the program's name and version, where help is, the two folders a
// support request asks about, and the operating system it runs on.
class AboutDialog final : public DialogHandler {
public:
    AboutDialog(Platform& platform, std::string programFolder, std::string dataFolder,
                std::string systemName)
        : platform_(platform),
          programFolder_(std::move(programFolder)),
          dataFolder_(std::move(dataFolder)),
          systemName_(std::move(systemName)) {}

    void onInit(DialogWindow& dialog) override;
    void onCommand(DialogWindow& dialog, int id) override;
    void onTimer(DialogWindow& dialog, int timerId) override { (void)dialog, (void)timerId; }

private:
    Platform& platform_;
    std::string programFolder_;
    std::string dataFolder_;
    std::string systemName_;
};

// What the main window's about command runs: the about dialog over the program's
// folders and the system's name, modal over its owner through the renderer's dialogs.
[[nodiscard]] std::function<void(Window&)> aboutDialogRunner(ModalDialogs& dialogs,
                                                             Platform& platform,
                                                             const Folders& folders,
                                                             std::string systemName);

}  // namespace zarn::ui
