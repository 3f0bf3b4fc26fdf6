#include "ui/gtk/gtk_ui.h"

#include <sys/utsname.h>

#include <cstdlib>
#include <fstream>

#include "platform/forwarding_platform.h"
#include "ui/gtk/gtk_desktop_shell.h"
#include "ui/gtk/gtk_icons.h"
#include "ui/gtk/gtk_main_thread.h"
#include "ui/gtk/gtk_modal_dialogs.h"
#include "ui/gtk/gtk_program_ui.h"
#include "ui/gtk/gtk_wizard_sheet.h"
#include "ui/main_window_table.h"
#include "ui/renderer_wizard.h"

namespace zarn::ui::gtk {

namespace {

// The distribution's own name for itself, from os-release.
std::string distributionName() {
    // A file that cannot be opened yields no lines, so the search simply moves on to the second
    // path.
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
        std::ifstream file(path);
        std::string line;
        while (std::getline(file, line)) {
            if (!line.starts_with("PRETTY_NAME=")) continue;
            // 12 is the length of "PRETTY_NAME=". A quoted value then loses its first and last
            // character: "Foo 1" in quotes has 7 characters, of which the middle 5 are kept.
            std::string value = line.substr(12);
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'')) {
                value = value.substr(1, value.size() - 2);
            }
            return value;
        }
    }
    return {};
}

}  // namespace

namespace {

// The window icon comes from the icon theme, which has "zarn" once the program is
// installed; a program run from where it was built or copied to brings its own drawing,
// written into a folder of the user's runtime directory that the theme then searches.
void provideProgramIcon() {
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr) return;
    GtkIconTheme* theme = gtk_icon_theme_get_for_display(display);
    if (gtk_icon_theme_has_icon(theme, "zarn")) return;
    const std::string_view drawing = iconDrawing(kProgramIcon);
    if (drawing.empty()) return;
    // Laid out as the fallback theme's own folders, which every search path has.
    gchar* folder = g_build_filename(g_get_user_runtime_dir(), "zarn-icons", nullptr);
    gchar* apps = g_build_filename(folder, "hicolor", "scalable", "apps", nullptr);
    gchar* file = g_build_filename(apps, "zarn.svg", nullptr);
    if (g_mkdir_with_parents(apps, 0700) == 0 &&
        g_file_set_contents(file, drawing.data(), static_cast<gssize>(drawing.size()), nullptr)) {
        gtk_icon_theme_add_search_path(theme, folder);
    }
    g_free(file);
    g_free(apps);
    g_free(folder);
}

}  // namespace

bool startGtk() {
    // The program's name is the window's class (WM_CLASS "zarn", "Zarn"), by which the
    // desktop matches the window to zarn.desktop and keeps its recent files.
    g_set_prgname("zarn");
    g_set_application_name("Zarn");
    if (!gtk_init_check()) return false;
    recordMainThread();
    provideProgramIcon();
    return true;
}

GtkUi::GtkUi()
    : RendererUi(std::make_unique<GtkModalDialogs>()), loop_(g_main_loop_new(nullptr, FALSE)) {}

GtkUi::~GtkUi() {
    g_main_loop_unref(loop_);
}

DialogWindow* GtkUi::makeMainWindow() {
    main_ = std::make_unique<GtkDialogWindow>(mainDialogTable(), GtkDialogWindow::Kind::TopLevel);
    // The keys a desktop program answers: open a file, help, and leave (as Cancel does).
    main_->addShortcut(GDK_KEY_o, GDK_CONTROL_MASK, kInputChooseButton);
    main_->addShortcut(GDK_KEY_F1, static_cast<GdkModifierType>(0), kHelpButton);
    main_->addShortcut(GDK_KEY_q, GDK_CONTROL_MASK, kCancelButton);
    main_->addShortcut(GDK_KEY_w, GDK_CONTROL_MASK, kCancelButton);
    main_->setMnemonics(mainWindowMnemonics());
    return main_.get();
}

void GtkUi::runMainLoop(MainWindow& main, Platform& platform) {
    main_->setEvents(&main);
    // Later starts hand their paths over on the platform's thread; the window answers on
    // its own, and only while it runs.
    const auto target = std::make_shared<WindowEvents*>(&main);
    (void)platform.receiveHandOvers([target](std::string_view path) {
        return callOnMainThread([&] {
            return *target != nullptr ? (*target)->onHandOver(path) : HandOverReply::NoAnswer;
        });
    });
    main.onCreate();
    main_->show();
    g_main_loop_run(loop_);
    *target = nullptr;
    main_->setEvents(nullptr);
    if (!main_->destroyed()) main_->destroy();
}

void GtkUi::endMainLoop() {
    g_main_loop_quit(loop_);
}

std::string GtkUi::systemName() const {
    return operatingSystemName();
}

std::unique_ptr<WizardRunner> GtkUi::makeWizard(JobContext context, const Folders& folders,
                                                ArgumentReader arguments) {
    return std::make_unique<RendererWizard>(std::make_unique<GtkWizardSheets>(),
                                            std::make_unique<GtkModalDialogs>(), context, folders,
                                            std::move(arguments));
}

std::string operatingSystemName() {
    std::string name;
    struct utsname system {};
    if (::uname(&system) == 0) name = std::string(system.sysname) + " " + system.release;
    const std::string distribution = distributionName();
    // With both parts the result reads "Linux 6.1 (Foo 1)"; if uname fails the distribution stands
    // alone without brackets, and with neither it is "Linux".
    if (!distribution.empty()) name += name.empty() ? distribution : " (" + distribution + ")";
    return name.empty() ? "Linux" : name;
}

std::unique_ptr<Platform> makeDesktopPlatform(Platform& program) {
    return std::make_unique<ForwardingPlatform>(program, std::make_unique<DesktopShell>(program));
}

std::unique_ptr<ProgramUi> startProgramUi(std::string& whyNot) {
    if (!displayNamed()) {
        whyNot = kNoDisplay;
        return nullptr;
    }
    if (!startGtk()) {
        whyNot = "GTK could not open the display";
        return nullptr;
    }
    return std::make_unique<GtkUi>();
}

}  // namespace zarn::ui::gtk
