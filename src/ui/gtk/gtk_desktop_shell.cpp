/*
 * Hands a document to GIO as a file URI and falls back to the wrapped shell when no URI can be
 * made or the launch fails.
 */
#include "ui/gtk/gtk_desktop_shell.h"

#include <gio/gio.h>

namespace zarn::ui::gtk {

void DesktopShell::registerFileAssociation(const std::string& programFolder) {
    program_.registerFileAssociation(programFolder);
}

void DesktopShell::openDocument(const std::string& path) {
    if (path.empty()) return;
    GFile* file = g_file_new_for_path(path.c_str());
    gchar* uri = g_file_get_uri(file);
    g_object_unref(file);
    GError* error = nullptr;
    // The result alone decides the fallback; the error is only freed.
    const bool opened = uri != nullptr && g_app_info_launch_default_for_uri(uri, nullptr, &error);
    g_free(uri);
    if (error != nullptr) g_error_free(error);
    if (!opened) program_.openDocument(path);
}

}  // namespace zarn::ui::gtk
