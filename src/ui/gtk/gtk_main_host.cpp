/*
 * Gives the main window's logic its GTK file choosers, button icons and context command. Both
 * choosers are set up here and then handed to runChooser, which blocks in a nested main loop until
 * the response handler stores the path and quits that loop. Owners that are not GTK dialog windows
 * are tolerated: a chooser opens without a parent, and the other calls do nothing.
 */
#include "ui/renderer_main_host.h"

#include "ui/gtk/gtk_keep_above.h"
#include "ui/gtk/gtk_modal_dialogs.h"
#include "ui/gtk/gtk_window.h"
#include "ui/main_window.h"

namespace zarn::ui {

namespace {

// Lives on runChooser's stack and is shared with the response handler; path stays empty unless a
// file was accepted.
struct ChooserRun {
    GMainLoop* loop = nullptr;
    std::optional<std::string> path;
};

void onChooserResponse(GtkNativeDialog* dialog, int response, gpointer data) {
    auto* run = static_cast<ChooserRun*>(data);
    if (response == GTK_RESPONSE_ACCEPT) {
        if (GFile* file = gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialog))) {
            // A location without a local path gives null here, and the run then ends as if nothing
            // had been chosen.
            if (gchar* path = g_file_get_path(file)) {
                run->path = std::string(path);
                g_free(path);
            }
            g_object_unref(file);
        }
    }
    // Every response ends the loop, cancelling included; otherwise runChooser would never return.
    g_main_loop_quit(run->loop);
}

// Runs the chooser until it is answered: the window logic waits for the path, as it does
// for the common dialogs of Windows.
std::optional<std::string> runChooser(GtkFileChooserNative* chooser) {
    // Takes over the caller's reference to the chooser and releases it, so a caller must not use
    // the chooser afterwards.
    ChooserRun run;
    run.loop = g_main_loop_new(nullptr, FALSE);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
    g_signal_connect(chooser, "response", G_CALLBACK(onChooserResponse), &run);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
    g_main_loop_run(run.loop);
    g_main_loop_unref(run.loop);
    // The handler's data is the local run, so it is disconnected before run goes out of scope.
    g_signal_handlers_disconnect_by_data(chooser, &run);
    // Destroying a native dialog does not drop the caller's reference, hence the separate unref.
    gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(chooser));
    g_object_unref(chooser);
    // A path longer than kMaxFieldText bytes is cut to that length.
    if (run.path && run.path->size() > kMaxFieldText) run.path->resize(kMaxFieldText);
    return run.path;
}

// "*.*" is every file, as on Windows; "*.ext" a suffix in any case.
void addPattern(GtkFileFilter* filter, std::string_view pattern) {
    if (pattern == "*.*" || pattern == "*") {
        gtk_file_filter_add_pattern(filter, "*");
    } else if (pattern.starts_with("*.")) {
        // The suffix is passed without its dot: "*.txt" becomes "txt", and "*.tar.gz" becomes
        // "tar.gz".
        const std::string suffix(pattern.substr(2));
        gtk_file_filter_add_suffix(filter, suffix.c_str());
    } else {
        const std::string copy(pattern);
        gtk_file_filter_add_pattern(filter, copy.c_str());
    }
}

}  // namespace

std::optional<std::string> RendererMainWindowHost::chooseFileToOpen(
    Window& owner, std::string_view initialPath, std::span<const FileFilter> filters) {
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
        "Open", gtk::topLevelOf(&owner), GTK_FILE_CHOOSER_ACTION_OPEN, "_Open", "_Cancel");
    for (const FileFilter& entry : filters) {
        GtkFileFilter* filter = gtk_file_filter_new();
        const std::string name(entry.name);
        gtk_file_filter_set_name(filter, name.c_str());
        addPattern(filter, entry.pattern);
        gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), filter);
        // The chooser holds its own reference to the filter, so the one from its creation is given
        // up here.
        g_object_unref(filter);
    }
    const std::string initial(initialPath);
    // Only an existing regular file is preselected; an empty path, a folder or a file that has
    // gone leaves the chooser where it opens by itself.
    if (!initial.empty() && g_file_test(initial.c_str(), G_FILE_TEST_IS_REGULAR)) {
        GFile* file = g_file_new_for_path(initial.c_str());
        (void)gtk_file_chooser_set_file(GTK_FILE_CHOOSER(chooser), file, nullptr);
        g_object_unref(file);
    }
    return runChooser(chooser);
}

std::optional<std::string> RendererMainWindowHost::browseForFolder(Window& owner,
                                                                   std::string_view title) {
    const std::string caption(title);
    GtkFileChooserNative* chooser =
        gtk_file_chooser_native_new(caption.c_str(), gtk::topLevelOf(&owner),
                                    GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Select", "_Cancel");
    return runChooser(chooser);
}

// Linux has no system menu: the command goes into the window's context menu, where the
// window system can carry it out at all.
void RendererMainWindowHost::resetSystemMenu(Window& owner, int command, std::string_view text) {
    auto* window = dynamic_cast<gtk::GtkDialogWindow*>(&owner);
    // The command is left out entirely where it could have no effect, so the menu never offers it
    // on such a display.
    if (window == nullptr || !gtk::canKeepAbove(window->content())) return;
    window->addContextCommand(command, text);
}

void RendererMainWindowHost::setButtonIcon(Window& owner, int id, int iconId) {
    if (auto* window = dynamic_cast<gtk::GtkDialogWindow*>(&owner))
        window->setButtonIcon(id, iconId);
}

// GTK shows a widget's tooltip by itself; there is no window to make for it.
void RendererMainWindowHost::createTooltipWindow(Window& owner) {
    (void)owner;
}

}  // namespace zarn::ui
