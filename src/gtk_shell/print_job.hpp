#pragma once

#include "shell/page_host.hpp"

#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>
#include <webkit2/webkit2.h>

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace quorbel::gtk {

using shell::PrintDone;

enum class Orientation { Portrait, Landscape };

// A print that the page sends in parts, each part a print of its own: the
// printer, paper and file chosen for the first part serve every later one.
// WebKit keeps every sheet of one print in memory until the last is drawn,
// so a large list printed at once would hold gigabytes.
class PrintInParts {
public:
    PrintInParts() = default;
    PrintInParts(PrintInParts const&) = delete;
    PrintInParts& operator=(PrintInParts const&) = delete;
    ~PrintInParts();

    // The first part (or the whole print). Asks the user where and how to
    // print `view` (the dialog runs its own loop, so call this from an idle
    // turn of the main loop, never from inside a page call), or, when `file`
    // is given, prints to that PDF file with no dialog. The choice is kept
    // for the later parts. `done` hears once: at the end of the printing,
    // when the user cancels (nothing was asked to be printed, and no later
    // part follows), or with the reason the printing failed.
    void print_first(WebKitWebView* view, GtkWindow* parent, Orientation orientation,
                     std::optional<std::filesystem::path> const& file, PrintDone done);
    // Part `number` (2, 3, …) with the first part's choice, no dialog; to a
    // file printer, it goes beside the first part's file, numbered
    // ("name.pdf", "name-2.pdf", …). `done` as above; it fails when the
    // first part was cancelled.
    void print_next(WebKitWebView* view, int number, PrintDone done);

private:
    void keep(GtkPrintSettings* settings, GtkPageSetup* setup);

    GtkPrintSettings* m_settings = nullptr;
    GtkPageSetup* m_setup = nullptr;
};

} // namespace quorbel::gtk
