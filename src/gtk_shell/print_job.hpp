#pragma once

#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>
#include <webkit2/webkit2.h>

#include <expected>
#include <filesystem>
#include <functional>
#include <string>

namespace quorbel::gtk {

using PrintDone = std::function<void(std::expected<void, std::string>)>;

enum class Orientation { Portrait, Landscape };

// Asks the user where and how to print `view` (the dialog runs its own loop,
// so call this from an idle turn of the main loop, never from inside a page
// call), then prints it. `done` hears once: at the end of the printing, when
// the user cancels (a success: nothing was asked to be printed), or with the
// reason the printing failed.
void print_with_dialog(WebKitWebView* view, GtkWindow* parent, Orientation orientation, PrintDone done);
// Prints `view` to the PDF file `file` with no dialog; `done` as above.
void print_to_file(WebKitWebView* view, Orientation orientation, std::filesystem::path const& file, PrintDone done);

} // namespace quorbel::gtk
