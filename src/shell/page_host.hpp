#pragma once

#include <nlohmann/json.hpp>

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quorbel::shell {

enum class DialogButtons {
    Ok,
    YesNo,
    OkCancel,
};

// A message box or a question; `kind` is "info", "warning" or "error". Custom
// labels replace those of the buttons.
struct MessageDialog {
    DialogButtons buttons { DialogButtons::Ok };
    std::string text;
    std::string title;
    std::string kind;
    std::optional<std::string> ok_label;
    std::optional<std::string> cancel_label;
};

struct PromptDialog {
    std::string text;
    std::string title;
    std::string default_value;
};

struct FileFilter {
    std::string name;
    std::vector<std::string> extensions;
};

struct FileDialog {
    std::string title;
    bool directory { false };
    bool multiple { false };
    std::vector<FileFilter> filters;
    std::optional<std::string> default_path;
};

// How a print that did not fail ended: the user may close its dialog without
// printing, and a print in parts must then not go on.
enum class PrintEnd {
    Printed,
    Cancelled,
};
using PrintDone = std::function<void(std::expected<PrintEnd, std::string>)>;
using PrintClosed = std::function<void(std::expected<void, std::string>)>;

// A child window with one of the program's own pages; `url` is relative to
// the root of the embedded front end.
struct WindowRequest {
    std::string label;
    std::string url;
    std::string title;
    int width { 800 };
    int height { 600 };
    std::optional<int> min_width;
    std::optional<int> min_height;
};

// What the page operations need from the shell that shows the pages: the GTK
// desktop shell, or the page test host that answers as a test scripts it.
// Every call comes on the shell's own thread; callbacks may run later, once.
class PageHost {
public:
    virtual ~PageHost() = default;

    virtual void show_message(std::string const& caller, MessageDialog const& dialog, std::function<void()> closed) = 0;
    virtual void ask(std::string const& caller, MessageDialog const& dialog, std::function<void(bool)> answered) = 0;
    virtual void prompt(std::string const& caller, PromptDialog const& dialog,
                        std::function<void(std::optional<std::string>)> answered)
        = 0;
    // Nothing picked is an empty list.
    virtual void pick_open(std::string const& caller, FileDialog const& dialog,
                           std::function<void(std::vector<std::filesystem::path>)> picked)
        = 0;
    virtual void pick_save(std::string const& caller, FileDialog const& dialog,
                           std::function<void(std::optional<std::filesystem::path>)> picked)
        = 0;

    // Hands a checked address (a file: URI for paths) to the system's handler.
    virtual std::expected<void, std::string> open_with_system(std::string const& uri) = 0;

    virtual void exit(int code) = 0;
    virtual void restart() = 0;

    virtual std::expected<void, std::string> create_window(WindowRequest const& request) = 0;
    virtual bool window_exists(std::string const& label) const = 0;
    virtual std::expected<void, std::string> close_window(std::string const& label) = 0;
    virtual std::expected<void, std::string> center_window(std::string const& label) = 0;
    virtual std::expected<void, std::string> focus_window(std::string const& label) = 0;
    // Prints the caller's page; options WebKit cannot honour are ignored.
    // `done` runs once the printing is over (printed, failed or cancelled):
    // until then the page keeps what it drew for paper.
    virtual void print(std::string const& caller, nlohmann::ordered_json const& options, PrintDone done) = 0;
    // Ends the caller's print in parts (options `part`), whether its last
    // part was printed or the page gave it up: what was printed is put
    // together where the user chose. `closed` runs once that is done.
    virtual void end_print(std::string const& caller, PrintClosed closed) = 0;
};

} // namespace quorbel::shell
