#include "gtk_shell/print_job.hpp"

#include <fmt/format.h>

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace quorbel::gtk {

namespace {

constexpr char const* kPrintDoneKey = "quorbel-print-done";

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

GtkPrintSettings* new_file_settings(std::filesystem::path const& file)
{
    auto* settings = gtk_print_settings_new();
    gtk_print_settings_set_printer(settings, "Print to File");
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    auto* uri = g_filename_to_uri(file.c_str(), nullptr, nullptr);
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
    g_free(uri);
    return settings;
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

PrintInParts::~PrintInParts() { keep(nullptr, nullptr); }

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
                               std::optional<std::filesystem::path> const& file, PrintDone done)
{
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
    auto* operation = new_operation(view, std::move(done));
    webkit_print_operation_set_print_settings(operation, m_settings);
    webkit_print_operation_set_page_setup(operation, m_setup);
    webkit_print_operation_print(operation);
}

void PrintInParts::print_next(WebKitWebView* view, int number, PrintDone done)
{
    if (!m_settings)
        return done(std::unexpected(std::string("no print to continue")));
    auto* settings = gtk_print_settings_copy(m_settings);
    if (char const* uri = gtk_print_settings_get(m_settings, GTK_PRINT_SETTINGS_OUTPUT_URI))
        gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, numbered_uri(uri, number).c_str());
    auto* operation = new_operation(view, std::move(done));
    webkit_print_operation_set_print_settings(operation, settings);
    webkit_print_operation_set_page_setup(operation, m_setup);
    g_object_unref(settings);
    webkit_print_operation_print(operation);
}

} // namespace quorbel::gtk
