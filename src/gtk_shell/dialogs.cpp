/*
 * Builds the GTK message, prompt and file dialogs and reports each answer through a callback. The
 * show functions return as soon as the dialog is on screen; the answer arrives later from the main
 * loop, in the dialog's "response" handler. The caller's callback travels to that handler as a
 * heap object behind the signal's data pointer. Each handler takes the callback back, reads what
 * the user entered, disposes of the dialog and only then calls the callback, so the callback can
 * open another dialog without the old one still up.
 */
#include "gtk_shell/dialogs.hpp"

#include <memory>

namespace quorbel::gtk {

namespace {

// Boxes a callback so that it fits through the single untyped pointer a GTK signal carries.
template <class Callback>
struct Pending {
    Callback callback;
};

// Hands a heap-held callback to a GTK signal; the signal handler takes it back.
template <class Callback>
gpointer hold(Callback callback)
{
    return new Pending<Callback> { std::move(callback) };
}

// The pointer has lost its type, so Callback must be the same type that was given to hold. Call it
// once per held pointer: the returned owner deletes the box when the handler ends.
template <class Callback>
std::unique_ptr<Pending<Callback>> release(gpointer data)
{
    return std::unique_ptr<Pending<Callback>>(static_cast<Pending<Callback>*>(data));
}

// Any kind other than "warning" or "error", including an empty one, shows as information.
GtkMessageType message_type(std::string const& kind)
{
    if (kind == "warning")
        return GTK_MESSAGE_WARNING;
    if (kind == "error")
        return GTK_MESSAGE_ERROR;
    return GTK_MESSAGE_INFO;
}

// Buttons the user sees in the language of the desktop, unless the page
// names its own.
void add_buttons(GtkDialog* dialog, shell::MessageDialog const& request)
{
    using shell::DialogButtons;
    if (request.buttons == DialogButtons::Ok) {
        gtk_dialog_add_button(dialog, request.ok_label ? request.ok_label->c_str() : g_dgettext("gtk30", "_OK"),
                              GTK_RESPONSE_OK);
        return;
    }
    // Both two-button forms answer with the same CANCEL and OK responses, so the handler need not
    // know the wording: "_Yes" and "_OK" both come back as GTK_RESPONSE_OK. The underscore marks
    // the keyboard mnemonic.
    bool const yes_no = request.buttons == DialogButtons::YesNo;
    auto const* cancel = request.cancel_label ? request.cancel_label->c_str()
                                              : g_dgettext("gtk30", yes_no ? "_No" : "_Cancel");
    auto const* ok = request.ok_label ? request.ok_label->c_str() : g_dgettext("gtk30", yes_no ? "_Yes" : "_OK");
    gtk_dialog_add_button(dialog, cancel, GTK_RESPONSE_CANCEL);
    gtk_dialog_add_button(dialog, ok, GTK_RESPONSE_OK);
    gtk_dialog_set_default_response(dialog, GTK_RESPONSE_OK);
}

void add_filters(GtkFileChooser* chooser, std::vector<shell::FileFilter> const& filters)
{
    for (auto const& filter : filters) {
        auto* gtk_filter = gtk_file_filter_new();
        gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
        // Extensions come without a dot: "png" becomes the pattern "*.png", while "*" stays as it
        // is and matches every file.
        for (auto const& extension : filter.extensions)
            gtk_file_filter_add_pattern(gtk_filter, extension == "*" ? "*" : ("*." + extension).c_str());
        // The chooser takes over the new filter's floating reference, so there is nothing to free
        // here.
        gtk_file_chooser_add_filter(chooser, gtk_filter);
    }
}

// Splits a suggested path into folder and file name. With "/tmp/report.pdf", not a directory, the
// chooser opens in "/tmp" and a save dialog also proposes "report.pdf". A bare "report.pdf" has no
// parent, so the folder is left alone.
void set_default_path(GtkFileChooser* chooser, std::filesystem::path const& path, GtkFileChooserAction action)
{
    // With the error code, a path that cannot be examined counts as not a directory instead of
    // throwing.
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        gtk_file_chooser_set_current_folder(chooser, path.c_str());
        return;
    }
    if (path.has_parent_path())
        gtk_file_chooser_set_current_folder(chooser, path.parent_path().c_str());
    if (action == GTK_FILE_CHOOSER_ACTION_SAVE)
        gtk_file_chooser_set_current_name(chooser, path.filename().c_str());
}

std::vector<std::filesystem::path> chosen_paths(GtkFileChooser* chooser)
{
    std::vector<std::filesystem::path> paths;
    // The caller owns both the list and its strings: each string is copied into a path before it
    // is freed, then the list nodes go. A null list gives an empty result.
    auto* files = gtk_file_chooser_get_filenames(chooser);
    for (auto* item = files; item; item = item->next) {
        paths.emplace_back(static_cast<char const*>(item->data));
        g_free(item->data);
    }
    g_slist_free(files);
    return paths;
}

} // namespace

void show_message(GtkWindow* parent, shell::MessageDialog const& request, std::function<void(bool)> answered)
{
    // The text goes in as an argument to "%s", never as the format itself, so a percent sign in it
    // is shown literally.
    auto* dialog = gtk_message_dialog_new(
        parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
        message_type(request.kind), GTK_BUTTONS_NONE, "%s", request.text.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), request.title.c_str());
    // One without a window to sit on (a failed start) goes mid-screen.
    if (!parent)
        gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    add_buttons(GTK_DIALOG(dialog), request);
    using Callback = std::function<void(bool)>;
    g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* self, gint response, gpointer data) {
                         auto const pending = release<Callback>(data);
                         gtk_widget_destroy(GTK_WIDGET(self));
                         // Closing the dialog by other means than a button gives a different
                         // response code and so counts as false, even when OK is the sole button.
                         pending->callback(response == GTK_RESPONSE_OK);
                     }),
                     hold<Callback>(std::move(answered)));
    gtk_widget_show_all(dialog);
}

// Answers with the entered text on OK, which may be an empty string, and with no value on any
// other response, so callers can tell an empty answer from a cancelled one.
void show_prompt(GtkWindow* parent, shell::PromptDialog const& request,
                 std::function<void(std::optional<std::string>)> answered)
{
    auto* dialog = gtk_message_dialog_new(
        parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), GTK_MESSAGE_QUESTION,
        GTK_BUTTONS_OK_CANCEL, "%s", request.text.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), request.title.c_str());
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    auto* entry = gtk_entry_new();
    gtk_entry_set_text(GTK_ENTRY(entry), request.default_value.c_str());
    // Enter in the field triggers the default response, which is why OK is made the default above.
    gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
    gtk_box_pack_end(GTK_BOX(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog))), entry, FALSE, FALSE, 0);
    using Callback = std::function<void(std::optional<std::string>)>;
    // The signal's data pointer is already taken by the callback, so the handler finds the entry
    // through the dialog. The dialog owns the entry; this is a borrowed pointer.
    g_object_set_data(G_OBJECT(dialog), "entry", entry);
    g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* self, gint response, gpointer data) {
                         auto const pending = release<Callback>(data);
                         std::optional<std::string> answer;
                         if (response == GTK_RESPONSE_OK)
                             answer = gtk_entry_get_text(GTK_ENTRY(g_object_get_data(G_OBJECT(self), "entry")));
                         // Destroys the entry too, so its text has to be copied into the answer
                         // before this.
                         gtk_widget_destroy(GTK_WIDGET(self));
                         pending->callback(std::move(answer));
                     }),
                     hold<Callback>(std::move(answered)));
    gtk_widget_show_all(dialog);
}

// Serves both opening and saving, depending on the action. Cancelling yields an empty vector.
void show_file_chooser(GtkWindow* parent, shell::FileDialog const& request, GtkFileChooserAction action,
                       std::function<void(std::vector<std::filesystem::path>)> picked)
{
    auto* native = gtk_file_chooser_native_new(request.title.empty() ? nullptr : request.title.c_str(), parent, action,
                                               nullptr, nullptr);
    auto* chooser = GTK_FILE_CHOOSER(native);
    // Saving has a single target, so a request for multiple selection is ignored there.
    gtk_file_chooser_set_select_multiple(chooser, request.multiple && action != GTK_FILE_CHOOSER_ACTION_SAVE);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    add_filters(chooser, request.filters);
    if (request.default_path)
        set_default_path(chooser, *request.default_path, action);
    using Callback = std::function<void(std::vector<std::filesystem::path>)>;
    g_signal_connect(native, "response", G_CALLBACK(+[](GtkNativeDialog* self, gint response, gpointer data) {
                         auto const pending = release<Callback>(data);
                         auto paths = response == GTK_RESPONSE_ACCEPT ? chosen_paths(GTK_FILE_CHOOSER(self))
                                                                      : std::vector<std::filesystem::path> {};
                         // Drops the reference obtained at creation, which kept the dialog alive
                         // while it was showing. The paths must be read first, since they come
                         // from the chooser itself.
                         g_object_unref(self);
                         pending->callback(std::move(paths));
                     }),
                     hold<Callback>(std::move(picked)));
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
}

} // namespace quorbel::gtk
