#pragma once

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "main_window_fixture.h"
#include "persist/settings_file.h"
#include "ui/headless/wizard_sheets.h"
#include "ui/wizard.h"
#include "ui/wizard_table.h"

namespace zarn::ui::testing {

using headless::HeadlessSheet;
using headless::HeadlessWizardSheets;
using headless::SheetEnding;

// The real main window with the real wizard on the headless renderer: each wizard run
// is driven by the function the test gives, which acts on the sheet as a user would.
class WizardTest : public MainWindowTest {
protected:
    WizardTest() { settings.destinationKind = DestinationKind::Folder; }

    // Creates the main window with the wizard and runs its initialisation, as start-up
    // does; with wizardAtStart set that runs the wizard.
    void openMain() {
        realWizard = std::make_unique<Wizard>(
            WizardPorts{JobContext{platform, unowned, notice, job, settings, options}, notices,
                        shell, folders, argumentReader(), sheets});
        main = std::make_unique<MainWindow>(
            MainWindowPorts{JobContext{platform, unowned, notice, job, settings, options}, notices,
                            window, shell, folders, argumentReader(), realWizard.get()});
        window.setEvents(main.get());
        main->onCreate();
        window.show();
        ASSERT_TRUE(window.fireTimer(kInitTimer));
    }

    // Opens the wizard from the main window's button and drives it.
    void runWizard(HeadlessWizardSheets::Driver driver) {
        sheets.queueDriver(std::move(driver));
        ASSERT_TRUE(window.click(kWizardButton));
        EXPECT_EQ(sheets.unendedCount(), 0u) << "the driver left the sheet open";
    }

    // The wizard at start-up, driven by the function.
    void startWithWizard(HeadlessWizardSheets::Driver driver) {
        settings.wizardAtStart = 1;
        sheets.queueDriver(std::move(driver));
        openMain();
        EXPECT_EQ(sheets.unendedCount(), 0u) << "the driver left the sheet open";
    }

    [[nodiscard]] ArgumentReader argumentReader() {
        return [this](std::uint32_t n, std::string& output) {
            if (n >= arguments.size()) {
                output.clear();
                return false;
            }
            output = arguments[n];
            return true;
        };
    }

    [[nodiscard]] std::string path(const std::string& folder, const std::string& name) const {
        return folder + platform.pathSeparator() + name;
    }

    // A set made by splitting a source through the main window, for the join tests.
    std::string makeSet(const std::string& name, std::size_t size, const std::string& out) {
        const std::string source = makeFile(name, size);
        window.replaceText(kFileField, source);
        window.replaceText(kOutputField, out);
        window.replaceText(kCountField, "3");
        window.click(kStartButton);
        runJobToEnd();
        return out;
    }

    // A file of the size whose bytes do not matter: only its size is looked at.
    std::string makeSizedFile(const std::string& name, std::uint64_t size) {
        const std::string file = temp.file(name);
        zarn::testing::writeBytes(file, {1});
        std::filesystem::resize_file(file, size);
        return file;
    }

    [[nodiscard]] std::vector<std::string> filesIn(const std::string& folder) const {
        std::vector<std::string> names;
        if (!std::filesystem::exists(folder)) return names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    [[nodiscard]] SettingsRecord savedSettings() {
        SettingsRecord saved;
        saved.wizardAtStart = 77;
        loadSettings(platform, folders.dataFolder, saved);
        return saved;
    }

    HeadlessWizardSheets sheets;
    std::unique_ptr<Wizard> realWizard;
};

}  // namespace zarn::ui::testing
