#pragma once

#include "shell/page_host.hpp"

#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>
#include <webkit2/webkit2.h>

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace quorbel::gtk {

using shell::PrintClosed;
using shell::PrintDone;

enum class Orientation { Portrait, Landscape };

// A print that the page sends in parts, each part a print of its own: the
// printer, paper and file chosen for the first part serve every later one.
// WebKit keeps every sheet of one print in memory until the last is drawn,
// so a large list printed at once would hold gigabytes. A printer gets one
// job per part; a PDF file chosen once is one file: the parts print to a
// hidden folder beside it and are joined into it when the print ends.
class PrintInParts {
public:
    PrintInParts() = default;
    PrintInParts(PrintInParts const&) = delete;
    PrintInParts& operator=(PrintInParts const&) = delete;
    // Ends an open print and waits for its file.
    ~PrintInParts();

    // The first part (or the whole print, unless `in_parts`). Asks the user
    // where and how to print `view` (the dialog runs its own loop, so call
    // this from an idle turn of the main loop, never from inside a page
    // call), or, when `file` is given, prints to that PDF file with no
    // dialog. The choice is kept for the later parts; a print in parts
    // still open ends first. `done` hears once: at the end of the printing,
    // when the user cancels (nothing was asked to be printed, and no later
    // part follows), or with the reason the printing failed.
    void print_first(WebKitWebView* view, GtkWindow* parent, Orientation orientation,
                     std::optional<std::filesystem::path> const& file, bool in_parts, PrintDone done);
    // Part `number` (2, 3, …) with the first part's choice, no dialog; to a
    // PostScript or SVG file, it goes beside the first part's file, numbered
    // ("name.ps", "name-2.ps", …). `done` as above; it fails when the first
    // part was cancelled.
    void print_next(WebKitWebView* view, int number, PrintDone done);
    // Ends a print in parts, whatever became of its last part: the parts
    // printed whole to a PDF file are joined, in order, into the file the
    // user chose, away from the main loop, and their folder removed.
    // `closed` hears once the file is in place, or why it could not be.
    void end(PrintClosed closed);
    // Ends a print in parts whose page is gone: a failure is only logged.
    void end_unheard();

private:
    struct FileParts;

    void keep(GtkPrintSettings* settings, GtkPageSetup* setup);
    void start(WebKitWebView* view, int number, PrintDone done);

    GtkPrintSettings* m_settings = nullptr;
    GtkPageSetup* m_setup = nullptr;
    std::shared_ptr<FileParts> m_file_parts;
    std::thread m_joining;
};

} // namespace quorbel::gtk
