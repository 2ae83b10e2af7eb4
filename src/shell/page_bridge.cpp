/*
 * Carries out the calls a page makes to the program. handle sends plain names to the application's
 * commands and prefixed ones through the handlers table, after a grant check, to a member function
 * that receives the whole Call. Handlers read their arguments, act through the host, the event hub
 * or the file scope, and answer through settle, either at once or from a later callback. Paths
 * picked in the file dialogs are admitted to the same file scope that later file operations are
 * checked against.
 */
#include "shell/page_bridge.hpp"

#include "ground/atomic_file.hpp"
#include "ground/errors.hpp"
#include "records/json_record.hpp"
#include "services/document_service.hpp"
#include "shell/opener.hpp"

#include <boost/asio/post.hpp>
#include <boost/url/parse.hpp>
#include <fmt/format.h>
#include <openssl/evp.h>

#include <fstream>
#include <sstream>

namespace quorbel::shell {

QUORBEL_RECORD(FileFilter, (name, extensions))

namespace {

using commands::CommandResult;
using commands::Json;

// Errors travel to the page as JSON, so a plain message is wrapped as a JSON string.
CommandResult refuse(std::string text) { return std::unexpected(Json(std::move(text))); }

// Messages carry `shown`, the path as the page wrote it, and not the checked path that is really
// read.
std::expected<std::string, std::string> read_whole_file(std::filesystem::path const& path, std::string_view shown)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    // Opening a directory for reading can succeed on Linux, so the file type is tested as well.
    // content is left out of the test on purpose: an empty file sets its fail bit, yet must be
    // returned as an empty string.
    if (!file || !std::filesystem::is_regular_file(path))
        return std::unexpected(fmt::format("failed to read file at path: {}", shown));
    return content.str();
}

// The page learns only which file it failed to write, whatever the cause.
std::expected<void, std::string> as_shown(atomic_file::Outcome const& written, std::string_view shown)
{
    if (!written)
        return std::unexpected(fmt::format("failed to write file at path: {}", shown));
    return {};
}

std::string base64(std::string const& bytes)
{
    // Each started group of three bytes takes four characters, and EVP_EncodeBlock adds a
    // terminating null that needs the extra one. Five bytes reserve 4 * 2 + 1 = 9, and the
    // returned length of 8 then cuts the null off.
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    auto const length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                                        reinterpret_cast<unsigned char const*>(bytes.data()),
                                        static_cast<int>(bytes.size()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

// Runs one fs operation to its end on the calling thread. Disk access uses the path that
// scope.check returns, while the text from the page serves only for messages.
CommandResult run_file_operation(FileScope const& scope, PageBridge::Call const& call)
{
    auto const& op = call.operation;
    auto const& args = call.args;
    if (op == "fs.copy_file") {
        auto const from_text = TRY(args.required<std::string>("fromPath"));
        auto const to_text = TRY(args.required<std::string>("toPath"));
        // Both ends are checked before anything is copied, so a refused target leaves the disk
        // untouched.
        auto const from = TRY(scope.check(op, from_text));
        auto const to = TRY(scope.check(op, to_text));
        TRY(as_shown(atomic_file::copy(from, to), to_text));
        return Json(nullptr);
    }
    auto const path_text = TRY(args.required<std::string>("path"));
    auto const path = TRY(scope.check(op, path_text));
    if (op == "fs.exists") {
        // With an error code the test does not throw; a path that cannot be examined is reported
        // as not existing.
        std::error_code ec;
        return Json(std::filesystem::exists(path, ec));
    }
    if (op == "fs.read_text_file")
        return Json(TRY(read_whole_file(path, path_text)));
    if (op == "fs.read_file")
        return Json(base64(TRY(read_whole_file(path, path_text))));
    if (op == "fs.write_text_file") {
        auto const contents = TRY(args.required<std::string>("contents"));
        TRY(as_shown(atomic_file::write(path,
                                        [&](std::filesystem::path const& staged) -> atomic_file::Outcome {
                                            std::ofstream file(staged, std::ios::binary | std::ios::trunc);
                                            file << contents;
                                            // Closing flushes the buffer, so a failure that shows
                                            // only then, such as a full disk, still reaches the
                                            // test below.
                                            file.close();
                                            if (!file)
                                                return std::unexpected(fmt::format("cannot write {}", staged.string()));
                                            return {};
                                        }),
                     path_text));
        return Json(nullptr);
    }
    // What is left is fs.remove, the only other name the handlers table sends here. A new fs
    // operation needs its own branch above this point, or it would delete the path it is given.
    std::error_code ec;
    // remove returns false without setting an error when nothing was there, hence the separate
    // "not found" text. It does not descend, so a directory that still has entries is refused.
    if (!std::filesystem::remove(path, ec) || ec)
        return refuse(fmt::format("failed to remove path: {}: {}", path_text, ec ? ec.message() : "not found"));
    return Json(nullptr);
}

// The first argument of the wrong type ends the reading with its error. Missing button labels stay
// unset for the host to deal with, while title and kind get defaults here.
std::expected<MessageDialog, std::string> read_message_dialog(commands::CommandArgs const& args, DialogButtons buttons)
{
    return MessageDialog {
        .buttons = buttons,
        .text = TRY(args.required<std::string>("message")),
        .title = TRY(args.optional<std::string>("title")).value_or("Quorbel"),
        .kind = TRY(args.optional<std::string>("kind")).value_or("info"),
        .ok_label = TRY(args.optional<std::string>("okLabel")),
        .cancel_label = TRY(args.optional<std::string>("cancelLabel")),
    };
}

// Without any arguments this describes a dialog for one existing or new file, with no filters and
// no starting path.
std::expected<FileDialog, std::string> read_file_dialog(commands::CommandArgs const& args)
{
    return FileDialog {
        .title = TRY(args.optional<std::string>("title")).value_or(""),
        .directory = TRY(args.optional<bool>("directory")).value_or(false),
        .multiple = TRY(args.optional<bool>("multiple")).value_or(false),
        .filters = TRY(args.optional<std::vector<FileFilter>>("filters")).value_or(std::vector<FileFilter> {}),
        .default_path = TRY(args.optional<std::string>("defaultPath")),
    };
}

// Child windows show the program's own pages only: a path, never an address.
std::expected<std::string, std::string> own_page_url(std::string const& url)
{
    auto const parsed = boost::urls::parse_relative_ref(url);
    if (!parsed || parsed->has_authority())
        return std::unexpected(fmt::format("window url is not one of the program's pages: {}", url));
    return url;
}

} // namespace

// Dialog callbacks and posted jobs keep a pointer to the bridge, so it must stay alive until they
// have run.
PageBridge::PageBridge(commands::Application& application, PageHost& host, EventHub& events, ScopeRoots const& roots)
    : m_application(application)
    , m_host(host)
    , m_events(events)
    , m_files(roots)
{
}

// The table is built on first use and shared by all bridges. Names that share a handler are told
// apart there by call.operation, so adding one to a shared handler means extending its branches as
// well.
std::map<std::string_view, PageBridge::Handler, std::less<>> const& PageBridge::handlers()
{
    static std::map<std::string_view, Handler, std::less<>> const table {
        { "dialog.message", &PageBridge::dialog_message },
        { "dialog.ask", &PageBridge::dialog_ask },
        { "dialog.confirm", &PageBridge::dialog_ask },
        { "dialog.prompt", &PageBridge::dialog_prompt },
        { "dialog.open", &PageBridge::dialog_open },
        { "dialog.save", &PageBridge::dialog_save },
        { "fs.read_text_file", &PageBridge::fs_operation },
        { "fs.write_text_file", &PageBridge::fs_operation },
        { "fs.read_file", &PageBridge::fs_operation },
        { "fs.copy_file", &PageBridge::fs_operation },
        { "fs.remove", &PageBridge::fs_operation },
        { "fs.exists", &PageBridge::fs_operation },
        { "opener.open_path", &PageBridge::opener_open_path },
        { "opener.open_url", &PageBridge::opener_open_url },
        { "process.exit", &PageBridge::process_exit },
        { "process.restart", &PageBridge::process_restart },
        { "event.listen", &PageBridge::event_operation },
        { "event.unlisten", &PageBridge::event_operation },
        { "event.emit", &PageBridge::event_operation },
        { "event.emit_to", &PageBridge::event_operation },
        { "path.app_data_dir", &PageBridge::path_app_data_dir },
        { "path.join", &PageBridge::path_join },
        { "window.create", &PageBridge::window_create },
        { "window.get_by_label", &PageBridge::window_get_by_label },
        { "window.close", &PageBridge::window_action },
        { "window.center", &PageBridge::window_action },
        { "window.focus", &PageBridge::window_action },
        { "window.print", &PageBridge::window_print },
        { "window.end_print", &PageBridge::window_end_print },
    };
    return table;
}

void PageBridge::handle(std::string const& label, std::string const& name, commands::Json arguments,
                        commands::Settle settle)
{
    if (!name.starts_with(kPluginPrefix)) {
        // settle is passed as a copy, because it is still needed here when dispatch does not know
        // the name.
        if (!m_application.dispatch(name, std::move(arguments), settle))
            settle(std::unexpected(Json(commands::command_not_found_text(name))));
        return;
    }
    auto operation = name.substr(kPluginPrefix.size());
    // Tested before the grant, so an unknown operation is answered as not found and not as
    // forbidden; run_operation also relies on the name being in the table.
    if (!handlers().contains(operation)) {
        settle(std::unexpected(Json(commands::command_not_found_text(name))));
        return;
    }
    // The grant depends on the operation and on the window that asks, so the same call may succeed
    // from one page and fail from another.
    if (auto const granted = check_grant(operation, label); !granted) {
        settle(std::unexpected(Json(granted.error())));
        return;
    }
    run_operation(Call { label, operation, commands::CommandArgs(operation, std::move(arguments)), std::move(settle) });
}

// Expects an operation that is in the table: the result of find is used without a test, which
// handle has already made.
void PageBridge::run_operation(Call call)
{
    auto const handler = handlers().find(call.operation)->second;
    (this->*handler)(std::move(call));
}

void PageBridge::dialog_message(Call call)
{
    auto dialog = read_message_dialog(call.args, DialogButtons::Ok);
    if (!dialog)
        return call.settle(refuse(dialog.error()));
    // The callback holds its own copy of settle, since call is gone once this method returns and
    // the answer may come later.
    m_host.show_message(call.label, *dialog, [settle = call.settle] { settle(Json(nullptr)); });
}

void PageBridge::dialog_ask(Call call)
{
    // dialog.confirm and dialog.ask differ only in their buttons; both answer with true or false.
    auto const buttons = call.operation == "dialog.confirm" ? DialogButtons::OkCancel : DialogButtons::YesNo;
    auto dialog = read_message_dialog(call.args, buttons);
    if (!dialog)
        return call.settle(refuse(dialog.error()));
    m_host.ask(call.label, *dialog, [settle = call.settle](bool yes) { settle(Json(yes)); });
}

void PageBridge::dialog_prompt(Call call)
{
    // The lambda gives TRY something to return from: a bad argument leaves only the lambda, and
    // the error is then settled in one place.
    auto const dialog = [&]() -> std::expected<PromptDialog, std::string> {
        return PromptDialog {
            .text = TRY(call.args.required<std::string>("message")),
            .title = TRY(call.args.optional<std::string>("title")).value_or("Quorbel"),
            .default_value = TRY(call.args.optional<std::string>("defaultValue")).value_or(""),
        };
    }();
    if (!dialog)
        return call.settle(refuse(dialog.error()));
    m_host.prompt(call.label, *dialog, [settle = call.settle](std::optional<std::string> answer) {
        // A cancelled prompt answers null, while an empty answer stays an empty string, so the
        // page can tell them apart.
        settle(answer ? Json(*answer) : Json(nullptr));
    });
}

void PageBridge::dialog_open(Call call)
{
    auto dialog = read_file_dialog(call.args);
    if (!dialog)
        return call.settle(refuse(dialog.error()));
    // The dialog description is copied into the callback because its answer is needed after the
    // local one is gone.
    m_host.pick_open(call.label, *dialog,
                     [this, settle = call.settle, dialog = *dialog](std::vector<std::filesystem::path> picked) {
                         // Admission comes before the answer, so the page can use a path in an fs
                         // call as soon as it receives it.
                         for (auto const& path : picked) {
                             if (dialog.directory)
                                 m_files.admit_directory(path);
                             else
                                 m_files.admit_file(path);
                         }
                         // The shape of the answer follows the request: null when nothing was
                         // picked, one string for a single choice, and an array when multiple was
                         // asked for, even if it holds just one path.
                         if (picked.empty())
                             return settle(Json(nullptr));
                         if (!dialog.multiple)
                             return settle(Json(picked.front().string()));
                         Json paths = Json::array();
                         for (auto const& path : picked)
                             paths.push_back(path.string());
                         settle(paths);
                     });
}

void PageBridge::dialog_save(Call call)
{
    auto dialog = read_file_dialog(call.args);
    if (!dialog)
        return call.settle(refuse(dialog.error()));
    m_host.pick_save(call.label, *dialog, [this, settle = call.settle](std::optional<std::filesystem::path> picked) {
        if (!picked)
            return settle(Json(nullptr));
        // The chosen file may not exist yet; it is admitted by path so that the page can write it
        // afterwards.
        m_files.admit_file(*picked);
        settle(Json(picked->string()));
    });
}

void PageBridge::fs_operation(Call call)
{
    // Disk work is posted to the runtime so that the calling thread does not wait for it. The job
    // owns the call, and settle is therefore invoked from the runtime and not from within handle.
    boost::asio::post(m_application.runtime(),
                      [this, call = std::move(call)] { call.settle(run_file_operation(m_files, call)); });
}

void PageBridge::opener_open_path(Call call)
{
    // Posted like the file operations, since the checks ahead of the open touch the disk and the
    // database pool.
    boost::asio::post(m_application.runtime(), [this, call = std::move(call)] {
        auto const result = [&]() -> CommandResult {
            auto const requested = TRY(call.args.required<std::string>("path"));
            // The steps build on each other: the requested text becomes a checked path, the
            // archive rule is applied to both, and only then is the file or its folder turned into
            // a URI for the system. A failure at any step settles with that step's error and opens
            // nothing.
            auto const path = TRY(check_open_path(requested));
            auto const archive = document_service::archive_dir(TRY(m_application.shell().app_data_dir()));
            TRY(check_archive_rule(requested, path, archive));
            TRY(m_host.open_with_system(
                TRY(file_uri(opened_for(path, document_service::lies_in_archive(path, archive))))));
            return Json(nullptr);
        }();
        call.settle(result);
    });
}

// The page asks for documents' paths through the document commands, which
// apply the archive rule; the opener applies it again to whatever it is
// handed, so that no page can pass a LAN client's path straight through.
std::expected<void, std::string> PageBridge::check_archive_rule(std::string const& requested,
                                                                std::filesystem::path const& canonical,
                                                                std::filesystem::path const& archive) const
{
    // One text serves all refusals here, so the page cannot tell a missing state from a failed
    // lookup or a plain no.
    auto const refused = [&] { return std::unexpected(fmt::format("Not allowed to open path {}", requested)); };
    // Without application state there is no pool to ask, and the path is refused.
    auto const state = m_application.app_state();
    if (!state)
        return refused();
    // Both spellings have to pass, because a link or a path with .. can read as lying elsewhere
    // while its canonical form lies in the archive.
    for (auto const& form : { std::filesystem::path(requested), canonical }) {
        auto const allowed = document_service::may_open_path(*state->pool, form, archive);
        if (!allowed || !*allowed)
            return refused();
    }
    return {};
}

void PageBridge::opener_open_url(Call call)
{
    auto const result = [&]() -> CommandResult {
        // What goes to the system is the value check_open_url returns, not the page's own text.
        auto const url = TRY(check_open_url(TRY(call.args.required<std::string>("url"))));
        TRY(m_host.open_with_system(url));
        return Json(nullptr);
    }();
    call.settle(result);
}

void PageBridge::process_exit(Call call)
{
    auto const code = call.args.optional<int>("code");
    if (!code)
        return call.settle(refuse(code.error()));
    // Answered before the host is told to exit, since the page may no longer be there to receive
    // anything afterwards. A code of the wrong type is refused and the program keeps running; a
    // missing one means 0.
    call.settle(Json(nullptr));
    m_host.exit(code->value_or(0));
}

void PageBridge::process_restart(Call call)
{
    // Same order as in process_exit: the answer has to leave before the restart begins.
    call.settle(Json(nullptr));
    m_host.restart();
}

void PageBridge::event_operation(Call call)
{
    auto const result = [&]() -> CommandResult {
        auto const event = TRY(call.args.required<std::string>("event"));
        // Listening concerns the calling window, emit goes to the listening windows, and the
        // remaining case, event.emit_to, names its target. The hub delivers within these calls, so
        // a page that starts to listen may get its waiting events before its listen call is
        // answered. A missing payload is sent as null.
        if (call.operation == "event.listen")
            m_events.listen(call.label, event);
        else if (call.operation == "event.unlisten")
            m_events.unlisten(call.label, event);
        else if (call.operation == "event.emit")
            m_events.emit(event, TRY(call.args.optional<Json>("payload")).value_or(Json(nullptr)));
        else
            m_events.emit_to(TRY(call.args.required<std::string>("target")), event,
                             TRY(call.args.optional<Json>("payload")).value_or(Json(nullptr)));
        return Json(nullptr);
    }();
    call.settle(result);
}

void PageBridge::path_app_data_dir(Call call)
{
    auto const directory = m_application.shell().app_data_dir();
    call.settle(directory ? CommandResult(Json(directory->string())) : refuse(directory.error()));
}

void PageBridge::path_join(Call call)
{
    auto const parts = call.args.required<std::vector<std::string>>("paths");
    if (!parts)
        return call.settle(refuse(parts.error()));
    std::filesystem::path joined;
    // An absolute part replaces everything before it: /a and /b join to /b.
    for (auto const& part : *parts)
        joined /= part;
    // Normalising works on the text alone, without looking at the disk: /data, x and ../y.txt give
    // /data/y.txt. Nothing is admitted by joining; an fs call with the result is still checked
    // against the scope.
    call.settle(Json(joined.lexically_normal().string()));
}

void PageBridge::window_create(Call call)
{
    auto const result = [&]() -> CommandResult {
        auto const label = TRY(call.args.required<std::string>("label"));
        // All arguments are read before the host is involved, so a wrong one leaves no half-made
        // window. Size defaults to 800 by 600, and absent minimums stay unset.
        WindowRequest request {
            .label = label,
            .url = TRY(own_page_url(TRY(call.args.required<std::string>("url")))),
            .title = TRY(call.args.optional<std::string>("title")).value_or(""),
            .width = TRY(call.args.optional<int>("width")).value_or(800),
            .height = TRY(call.args.optional<int>("height")).value_or(600),
            .min_width = TRY(call.args.optional<int>("minWidth")),
            .min_height = TRY(call.args.optional<int>("minHeight")),
        };
        // Labels address windows in later calls and events, so a second window may not take one
        // that is in use.
        if (m_host.window_exists(label))
            return refuse(fmt::format("a window with label `{}` already exists", label));
        TRY(m_host.create_window(request));
        return Json(nullptr);
    }();
    call.settle(result);
}

void PageBridge::window_get_by_label(Call call)
{
    auto const label = call.args.required<std::string>("label");
    // The answer is only whether such a window exists, as true or false; an unknown label is not
    // an error.
    call.settle(label ? CommandResult(Json(m_host.window_exists(*label))) : refuse(label.error()));
}

void PageBridge::window_action(Call call)
{
    auto const result = [&]() -> CommandResult {
        // The label comes from the arguments, so a page can act on a window other than its own. An
        // unknown one is refused before the host is asked.
        auto const label = TRY(call.args.required<std::string>("label"));
        if (!m_host.window_exists(label))
            return refuse(fmt::format("window not found: {}", label));
        // window.focus is the last case, so another action routed here needs a branch before it.
        if (call.operation == "window.close")
            TRY(m_host.close_window(label));
        else if (call.operation == "window.center")
            TRY(m_host.center_window(label));
        else
            TRY(m_host.focus_window(label));
        return Json(nullptr);
    }();
    call.settle(result);
}

void PageBridge::window_print(Call call)
{
    auto const options = call.args.optional<Json>("options");
    if (!options)
        return call.settle(refuse(options.error()));
    // Prints the calling window. Missing options become an empty object, and the answer, sent once
    // printing has ended, is true only for PrintEnd::Printed; another ending gives false, while a
    // failure is refused with its text.
    m_host.print(call.label, options->value_or(Json::object()),
                 [settle = call.settle](std::expected<PrintEnd, std::string> ended) {
                     settle(ended ? CommandResult(Json(*ended == PrintEnd::Printed)) : refuse(ended.error()));
                 });
}

void PageBridge::window_end_print(Call call)
{
    // Concerns the calling window, and is answered only when the host reports back, with null on
    // success or its error text.
    m_host.end_print(call.label, [settle = call.settle](std::expected<void, std::string> closed) {
        settle(closed ? CommandResult(Json(nullptr)) : refuse(closed.error()));
    });
}

} // namespace quorbel::shell
