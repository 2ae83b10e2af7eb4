#include "gtk_shell/print_job.hpp"

#include "ground/logging.hpp"
#include "gtk_shell/main_thread.hpp"
#include "shell/pdf_join.hpp"

#include <fmt/format.h>

#include <array>
#include <cerrno>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace quorbel::gtk {

// Where the parts of a print to one PDF file go, and those printed whole.
struct PrintInParts::FileParts {
    std::filesystem::path target;
    std::filesystem::path folder;
    std::vector<std::filesystem::path> printed;

    std::filesystem::path part(int number) const { return folder / fmt::format("{}.pdf", number); }
};

namespace {

constexpr char const* kPrintDoneKey = "quorbel-print-done";
constexpr std::string_view kTarget = "quorbel_lib::shell";

// Tells the page its printing is over, once, and lets the operation go.
void settle(WebKitPrintOperation* operation, std::expected<shell::PrintEnd, std::string> outcome)
{
    auto* done = static_cast<PrintDone*>(g_object_steal_data(G_OBJECT(operation), kPrintDoneKey));
    if (!done)
        return;
    (*done)(std::move(outcome));
    delete done;
    g_object_unref(operation);
}

// The format a file printer writes, named by the file's extension as the
// print dialog offers them; PDF when the name says none.
char const* file_format_of(std::string_view uri)
{
    for (char const* format : std::array { "pdf", "ps", "svg" }) {
        auto const extension = std::string(".") + format;
        if (uri.size() > extension.size() && uri.ends_with(extension))
            return format;
    }
    return "pdf";
}

// The dialog hands back a file printer's settings without the file's
// format; WebKit then writes every landscape sheet blank. A print to a file
// is known by its output address.
void keep_file_format(GtkPrintSettings* settings)
{
    char const* uri = gtk_print_settings_get(settings, GTK_PRINT_SETTINGS_OUTPUT_URI);
    if (!uri || gtk_print_settings_get(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT))
        return;
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, file_format_of(uri));
}

GtkWidget* new_dialog(GtkWindow* parent, GtkPageSetup* setup)
{
    auto* dialog = gtk_print_unix_dialog_new(nullptr, parent);
    auto* unix_dialog = GTK_PRINT_UNIX_DIALOG(dialog);
    gtk_print_unix_dialog_set_page_setup(unix_dialog, setup);
    gtk_print_unix_dialog_set_embed_page_setup(unix_dialog, TRUE);
    // What WebKit does itself rather than the printer: as its own dialog offers.
    gtk_print_unix_dialog_set_manual_capabilities(
        unix_dialog,
        static_cast<GtkPrintCapabilities>(GTK_PRINT_CAPABILITY_GENERATE_PDF | GTK_PRINT_CAPABILITY_PAGE_SET
                                          | GTK_PRINT_CAPABILITY_COPIES | GTK_PRINT_CAPABILITY_COLLATE
                                          | GTK_PRINT_CAPABILITY_REVERSE | GTK_PRINT_CAPABILITY_SCALE
                                          | GTK_PRINT_CAPABILITY_NUMBER_UP | GTK_PRINT_CAPABILITY_NUMBER_UP_LAYOUT));
    return dialog;
}

// Runs the dialog; on "Print" answers the printer and paper chosen (owned
// by the caller), nothing when the user cancels.
std::optional<std::pair<GtkPrintSettings*, GtkPageSetup*>> choose_printing(GtkWindow* parent, GtkPageSetup* setup)
{
    auto* dialog = new_dialog(parent, setup);
    std::optional<std::pair<GtkPrintSettings*, GtkPageSetup*>> chosen;
    if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_OK) {
        auto* unix_dialog = GTK_PRINT_UNIX_DIALOG(dialog);
        auto* settings = gtk_print_unix_dialog_get_settings(unix_dialog);
        if (auto* printer = gtk_print_unix_dialog_get_selected_printer(unix_dialog))
            gtk_print_settings_set_printer(settings, gtk_printer_get_name(printer));
        keep_file_format(settings);
        chosen.emplace(settings, gtk_page_setup_copy(gtk_print_unix_dialog_get_page_setup(unix_dialog)));
    }
    gtk_widget_destroy(dialog);
    return chosen;
}

std::string uri_of(std::filesystem::path const& file)
{
    auto* uri = g_filename_to_uri(file.c_str(), nullptr, nullptr);
    std::string text(uri ? uri : "");
    g_free(uri);
    return text;
}

void set_output_file(GtkPrintSettings* settings, std::filesystem::path const& file)
{
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri_of(file).c_str());
}

// GTK names its file printer in the desktop's language ("Stampa su file"),
// from its own translations: the name is looked up there, not written out.
char const* file_printer_name() { return g_dgettext("gtk30", "Print to File"); }

GtkPrintSettings* new_file_settings(std::filesystem::path const& file)
{
    auto* settings = gtk_print_settings_new();
    gtk_print_settings_set_printer(settings, file_printer_name());
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    set_output_file(settings, file);
    return settings;
}

// The PDF file the settings print to; none for a printer or another format.
std::optional<std::filesystem::path> pdf_file_of(GtkPrintSettings* settings)
{
    char const* uri = gtk_print_settings_get(settings, GTK_PRINT_SETTINGS_OUTPUT_URI);
    char const* format = gtk_print_settings_get(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT);
    if (!uri || !format || std::string_view(format) != "pdf")
        return std::nullopt;
    auto* name = g_filename_from_uri(uri, nullptr, nullptr);
    if (!name)
        return std::nullopt;
    std::filesystem::path file(name);
    g_free(name);
    return file;
}

// A hidden folder beside `target`, open to the user only: on the target's
// own file system, the joined file then takes the target's place in one
// step.
std::expected<std::filesystem::path, std::string> new_parts_folder(std::filesystem::path const& target)
{
    auto pattern = (target.parent_path() / fmt::format(".{}-XXXXXX", target.filename().string())).string();
    if (!g_mkdtemp(pattern.data()))
        return std::unexpected(fmt::format("cannot create a folder beside {}: {}", target.string(), g_strerror(errno)));
    return std::filesystem::path(pattern);
}

// Joins the parts printed whole, if any, into the target; the parts go in
// any case.
std::expected<void, std::string> put_together(std::filesystem::path const& target, std::filesystem::path const& folder,
                                              std::vector<std::filesystem::path> const& printed)
{
    auto joined = printed.empty() ? std::expected<void, std::string>() : shell::join_pdf_files(printed, target);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return joined;
}

// GTK lists every file it prints to among the recently used ones: the list
// names the file chosen, not the parts, which are gone.
void list_recently_used(std::filesystem::path const& folder, std::filesystem::path const& target, bool joined)
{
    auto* recent = gtk_recent_manager_get_default();
    auto const parts = uri_of(folder) + "/";
    auto* items = gtk_recent_manager_get_items(recent);
    for (auto* item = items; item; item = item->next) {
        auto* info = static_cast<GtkRecentInfo*>(item->data);
        if (std::string_view(gtk_recent_info_get_uri(info)).starts_with(parts))
            gtk_recent_manager_remove_item(recent, gtk_recent_info_get_uri(info), nullptr);
        gtk_recent_info_unref(info);
    }
    g_list_free(items);
    if (joined)
        gtk_recent_manager_add_item(recent, uri_of(target).c_str());
}

// A print of `view` whose end `done` hears once.
WebKitPrintOperation* new_operation(WebKitWebView* view, PrintDone done)
{
    auto* operation = webkit_print_operation_new(view);
    g_object_set_data_full(G_OBJECT(operation), kPrintDoneKey, new PrintDone(std::move(done)),
                           [](gpointer pending) { delete static_cast<PrintDone*>(pending); });
    // WebKit lays the page out for paper once asked to print and says
    // "finished" when it is done, after "failed" too: the first word heard
    // is the one the page gets.
    g_signal_connect(operation, "failed", G_CALLBACK(+[](WebKitPrintOperation* failed, GError* error, gpointer) {
                         settle(failed, std::unexpected(std::string(error ? error->message : "print failed")));
                     }),
                     nullptr);
    g_signal_connect(operation, "finished", G_CALLBACK(+[](WebKitPrintOperation* finished, gpointer) {
                         settle(finished, shell::PrintEnd::Printed);
                     }),
                     nullptr);
    return operation;
}

GtkPageSetup* new_page_setup(Orientation orientation)
{
    auto* setup = gtk_page_setup_new();
    gtk_page_setup_set_orientation(
        setup, orientation == Orientation::Landscape ? GTK_PAGE_ORIENTATION_LANDSCAPE : GTK_PAGE_ORIENTATION_PORTRAIT);
    return setup;
}

// "file:///a/name.pdf" as part `number`: "file:///a/name-2.pdf".
std::string numbered_uri(std::string_view uri, int number)
{
    auto const slash = uri.rfind('/');
    auto const dot = uri.rfind('.');
    auto const stem_end = dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)
        ? dot
        : uri.size();
    return fmt::format("{}-{}{}", uri.substr(0, stem_end), number, uri.substr(stem_end));
}

} // namespace

PrintInParts::~PrintInParts()
{
    end_unheard();
    if (m_joining.joinable())
        m_joining.join();
    keep(nullptr, nullptr);
}

void PrintInParts::keep(GtkPrintSettings* settings, GtkPageSetup* setup)
{
    if (m_settings)
        g_object_unref(m_settings);
    if (m_setup)
        g_object_unref(m_setup);
    m_settings = settings;
    m_setup = setup;
}

void PrintInParts::print_first(WebKitWebView* view, GtkWindow* parent, Orientation orientation,
                               std::optional<std::filesystem::path> const& file, bool in_parts, PrintDone done)
{
    end_unheard();
    keep(nullptr, nullptr);
    auto* setup = new_page_setup(orientation);
    if (file) {
        keep(new_file_settings(*file), setup);
    } else {
        auto const chosen = choose_printing(parent, setup);
        g_object_unref(setup);
        if (!chosen)
            return done(shell::PrintEnd::Cancelled);
        keep(chosen->first, chosen->second);
    }
    if (auto const target = in_parts ? pdf_file_of(m_settings) : std::nullopt) {
        auto folder = new_parts_folder(*target);
        if (!folder)
            return done(std::unexpected(folder.error()));
        m_file_parts = std::make_shared<FileParts>(FileParts { *target, std::move(*folder), {} });
    }
    start(view, 1, std::move(done));
}

void PrintInParts::print_next(WebKitWebView* view, int number, PrintDone done)
{
    if (!m_settings)
        return done(std::unexpected(std::string("no print to continue")));
    start(view, number, std::move(done));
}

void PrintInParts::start(WebKitWebView* view, int number, PrintDone done)
{
    auto* settings = gtk_print_settings_copy(m_settings);
    if (m_file_parts) {
        auto part = m_file_parts->part(number);
        set_output_file(settings, part);
        done = [parts = m_file_parts, part = std::move(part),
                done = std::move(done)](std::expected<shell::PrintEnd, std::string> ended) {
            if (ended == shell::PrintEnd::Printed)
                parts->printed.push_back(part);
            done(std::move(ended));
        };
    } else if (char const* uri = gtk_print_settings_get(m_settings, GTK_PRINT_SETTINGS_OUTPUT_URI); uri && number > 1) {
        gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, numbered_uri(uri, number).c_str());
    }
    auto* operation = new_operation(view, std::move(done));
    webkit_print_operation_set_print_settings(operation, settings);
    webkit_print_operation_set_page_setup(operation, m_setup);
    g_object_unref(settings);
    webkit_print_operation_print(operation);
}

void PrintInParts::end(PrintClosed closed)
{
    auto const parts = std::exchange(m_file_parts, nullptr);
    if (!parts)
        return closed({});
    // One join at a time: the one before has long finished, or a new print
    // waits for the file it may print over.
    if (m_joining.joinable())
        m_joining.join();
    // The thread gets its own list: a part still printing may yet finish.
    m_joining = std::thread(
        [target = parts->target, folder = parts->folder, printed = parts->printed, closed = std::move(closed)] {
            auto joined = put_together(target, folder, printed);
            run_on_main([target, folder, any = !printed.empty(), closed, joined = std::move(joined)] {
                list_recently_used(folder, target, joined && any);
                closed(joined);
            });
        });
}

void PrintInParts::end_unheard()
{
    end([](std::expected<void, std::string> const& closed) {
        if (!closed)
            logging::warn(kTarget, closed.error());
    });
}

} // namespace quorbel::gtk
