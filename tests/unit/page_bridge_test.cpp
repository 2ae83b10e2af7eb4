/*
 * Drives a PageBridge in-process, with a fake desktop behind it and a real application core and
 * data folder beside it. A test sends a window label, a command name and JSON arguments through
 * page_call, then compares the answer with the exact JSON value or error text. What the bridge
 * passes on to the desktop lands in the recording fields of FakeHost, and events sent to pages
 * land in m_delivered. Tests set the dialog answers or picks on the fake before the call that uses
 * them, since the fake answers dialogs at once.
 */
#include "shell/page_bridge.hpp"
#include "support/test_database.hpp"

#include <gtest/gtest.h>

#include <future>
#include <set>

namespace quorbel {
namespace {

using commands::Json;

// Answers dialogs as the test sets them and records what would reach the
// desktop.
class FakeHost final : public shell::PageHost {
public:
    void show_message(std::string const&, shell::MessageDialog const&, std::function<void()> closed) override
    {
        closed();
    }
    void ask(std::string const&, shell::MessageDialog const& dialog, std::function<void(bool)> answered) override
    {
        asked.push_back(dialog.text);
        answered(answer);
    }
    void prompt(std::string const&, shell::PromptDialog const&,
                std::function<void(std::optional<std::string>)> answered) override
    {
        // nullopt stands for a prompt that gave no text.
        answered(std::nullopt);
    }
    void pick_open(std::string const&, shell::FileDialog const&,
                   std::function<void(std::vector<std::filesystem::path>)> picked) override
    {
        picked(picks);
    }
    void pick_save(std::string const&, shell::FileDialog const&,
                   std::function<void(std::optional<std::filesystem::path>)> picked) override
    {
        // An empty picks acts as a cancelled dialog. Otherwise the first entry is the chosen file,
        // wrapped in an optional so that both branches convert to one type.
        picked(picks.empty() ? std::nullopt : std::optional(picks.front()));
    }
    std::expected<void, std::string> open_with_system(std::string const& uri) override
    {
        opened.push_back(uri);
        return {};
    }
    void exit(int code) override { exit_code = code; }
    void restart() override { }
    std::expected<void, std::string> create_window(shell::WindowRequest const& request) override
    {
        windows.insert(request.label);
        // Succeeds even for a label already in the set, so a duplicate-label error seen by a test
        // has to come from the bridge, not from here.
        return {};
    }
    bool window_exists(std::string const& label) const override { return windows.contains(label); }
    std::expected<void, std::string> close_window(std::string const& label) override
    {
        windows.erase(label);
        return {};
    }
    // Succeeds for unknown labels too, so a "window not found" answer is the bridge's own.
    std::expected<void, std::string> center_window(std::string const&) override { return {}; }
    std::expected<void, std::string> focus_window(std::string const&) override { return {}; }
    // The one callback here that is kept instead of called. The test decides when printing ends by
    // calling it, and can look at the state in between.
    void print(std::string const&, Json const&, shell::PrintDone done) override { printing = std::move(done); }
    void end_print(std::string const&, shell::PrintClosed closed) override { closed({}); }

    bool answer { false };
    std::vector<std::filesystem::path> picks;
    std::vector<std::string> asked;
    std::vector<std::string> opened;
    // The main window exists from the start, without a create_window call.
    std::set<std::string> windows { "main" };
    // Starts at -1 so that a recorded exit with code 0 can be told from no exit at all.
    int exit_code { -1 };
    shell::PrintDone printing;
};

// Fixture that wires the bridge to the fake host and an event hub. Member order matters:
// m_delivered and m_host come before the objects that refer to them, and m_events comes before
// m_bridge, which takes it by reference. The base class must have set m_application by then,
// because it is dereferenced before the constructor body calls start().
class PageBridgeTest : public testing::CoreTest {
protected:
    PageBridgeTest()
    {
        start();
        std::filesystem::create_directories(m_outside);
    }

    // Turns the callback interface into a blocking call: the callback fulfils a promise and get()
    // waits for it. The promise is a local captured by reference, which holds only because the
    // function does not return before the answer. A command whose answer waits on a later step of
    // the test, such as a print, would hang here, so that test calls handle directly.
    CallResult page_call(std::string const& label, std::string const& name, Json arguments = Json::object())
    {
        std::promise<commands::CommandResult> answer;
        auto settled = answer.get_future();
        m_bridge.handle(label, name, std::move(arguments),
                        [&answer](commands::CommandResult result) { answer.set_value(std::move(result)); });
        return testing::as_document(settled.get());
    }

    std::filesystem::path data_dir() const { return m_temp.path() / "data"; }

    FakeHost m_host;
    std::vector<std::string> m_delivered;
    shell::EventHub m_events { [this](std::string const& label, std::string const& event, Json const& payload) {
        m_delivered.push_back(label + " " + event + " " + payload.dump());
    } };
    shell::PageBridge m_bridge {
        *m_application, m_host, m_events, { m_temp.path() / "data", testing::built_resource_dir() }
    };
    // A sibling of the data folder, so paths below it start out beyond what the file operations
    // accept.
    std::filesystem::path m_outside { m_temp.path() / "outside" };
};

TEST_F(PageBridgeTest, CommandsGoToTheDispatcherAndPlugInOperationsToTheTable)
{
    EXPECT_EQ(page_call("main", "get_platform"), Json("linux"));
    EXPECT_EQ(page_call("other", "get_platform"), Json("linux"));
    EXPECT_EQ(page_call("main", "nope").error(), Json("Command nope not found"));
    EXPECT_EQ(page_call("main", "plugin:fs.format_disk").error(), Json("Command plugin:fs.format_disk not found"));
    // The same label got an answer from get_platform above, so the refusal depends on the window
    // and the plug-in operation together.
    EXPECT_EQ(page_call("other", "plugin:path.app_data_dir").error(),
              Json("path.app_data_dir not allowed on window \"other\""));
    EXPECT_EQ(page_call("seconda-finestra", "plugin:path.app_data_dir"), Json(data_dir().string()));
    // The parts are joined and ".." is resolved: /a/b with ../c gives /a/c, and d.db then gives
    // /a/c/d.db.
    EXPECT_EQ(page_call("main", "plugin:path.join", { { "paths", { "/a/b", "../c", "d.db" } } }), Json("/a/c/d.db"));
}

TEST_F(PageBridgeTest, FileOperationsWorkInsideTheScopesAndTouchNothingOutside)
{
    auto const file = (data_dir() / "export" / "fornitori.csv").string();
    auto const copy = (data_dir() / "copia.csv").string();
    // The path is in scope, so the error is a failed write and not "forbidden path". The parent
    // folder does not exist and the write must not create it, as the next check confirms.
    EXPECT_EQ(page_call("main", "plugin:fs.write_text_file", { { "path", file }, { "contents", "x" } }).error(),
              Json("failed to write file at path: " + file));
    EXPECT_FALSE(std::filesystem::exists(data_dir() / "export"));
    std::filesystem::create_directories(data_dir() / "export");
    ASSERT_EQ(page_call("main", "plugin:fs.write_text_file", { { "path", file }, { "contents", "a;b\nè;1\n" } }),
              Json(nullptr));
    EXPECT_EQ(page_call("main", "plugin:fs.read_text_file", { { "path", file } }), Json("a;b\nè;1\n"));
    // The binary read answers in base64. The text is nine bytes in UTF-8, with è taking two, which
    // makes twelve characters and no padding.
    EXPECT_EQ(page_call("main", "plugin:fs.read_file", { { "path", file } }), Json("YTtiCsOoOzEK"));
    ASSERT_EQ(page_call("main", "plugin:fs.copy_file", { { "fromPath", file }, { "toPath", copy } }), Json(nullptr));
    EXPECT_EQ(page_call("main", "plugin:fs.exists", { { "path", copy } }), Json(true));
    ASSERT_EQ(page_call("main", "plugin:fs.remove", { { "path", copy } }), Json(nullptr));
    EXPECT_EQ(page_call("main", "plugin:fs.exists", { { "path", copy } }), Json(false));

    auto const outside = (m_outside / "fornitori.csv").string();
    // The source is readable, so the destination alone causes the refusal, and the error names it.
    EXPECT_EQ(page_call("main", "plugin:fs.copy_file", { { "fromPath", file }, { "toPath", outside } }).error(),
              Json("forbidden path: " + outside));
    EXPECT_FALSE(std::filesystem::exists(outside));
    EXPECT_EQ(page_call("main", "plugin:fs.read_text_file", Json::object()).error(),
              Json("invalid args `path` for command `fs.read_text_file`: command fs.read_text_file missing required "
                   "key path"));
}

TEST_F(PageBridgeTest, AFolderPickedForABackupAdmitsTheCopyIntoIt)
{
    auto const backup = (m_outside / "quorbel_backup_20250101T000000Z.db").string();
    auto const database = database_path().string();
    // Refused first, so that the identical copy succeeding further down can only be due to the
    // folder picked in between.
    EXPECT_EQ(page_call("main", "plugin:fs.copy_file", { { "fromPath", database }, { "toPath", backup } }).error(),
              Json("forbidden path: " + backup));
    m_host.picks = { m_outside };
    // Picking a single folder answers with a plain string, not an array.
    EXPECT_EQ(page_call("main", "plugin:dialog.open", { { "directory", true } }), Json(m_outside.string()));
    EXPECT_EQ(page_call("main", "plugin:fs.copy_file", { { "fromPath", database }, { "toPath", backup } }),
              Json(nullptr));
    EXPECT_EQ(std::filesystem::file_size(backup), std::filesystem::file_size(database));
}

TEST_F(PageBridgeTest, QuestionsAnswerTheUsersChoice)
{
    m_host.answer = true;
    EXPECT_EQ(page_call("main", "plugin:dialog.ask",
                        { { "message", "Vuoi uscire dall'applicazione?" }, { "kind", "warning" } }),
              Json(true));
    m_host.answer = false;
    EXPECT_EQ(page_call("main", "plugin:dialog.confirm", { { "message", "Sicuro?" } }), Json(false));
    // Both ask and confirm reach the host's yes/no question, in call order and with the text
    // unchanged.
    EXPECT_EQ(m_host.asked, (std::vector<std::string> { "Vuoi uscire dall'applicazione?", "Sicuro?" }));
    EXPECT_EQ(page_call("main", "plugin:process.exit", { { "code", 0 } }), Json(nullptr));
    EXPECT_EQ(m_host.exit_code, 0);
}

// A page puts back what it drew for paper once the print answers: the answer
// waits for the end of the printing.
TEST_F(PageBridgeTest, APrintAnswersOnceThePrintingIsOver)
{
    // Each row pairs the outcome the host reports with the answer the page must get: true for
    // printed, false for cancelled, and an error carrying the host's own text for a failure.
    for (auto const& [outcome, answer] : {
             std::pair { std::expected<shell::PrintEnd, std::string>(shell::PrintEnd::Printed),
                         commands::CommandResult(Json(true)) },
             // A print in parts goes on only while the user prints.
             std::pair { std::expected<shell::PrintEnd, std::string>(shell::PrintEnd::Cancelled),
                         commands::CommandResult(Json(false)) },
             std::pair { std::expected<shell::PrintEnd, std::string>(std::unexpected("Printer not found")),
                         commands::CommandResult(std::unexpected(Json("Printer not found"))) },
         }) {
        std::optional<commands::CommandResult> settled;
        m_bridge.handle("main", "plugin:window.print", { { "options", { { "orientation", "landscape" } } } },
                        [&settled](commands::CommandResult result) { settled = std::move(result); });
        ASSERT_TRUE(m_host.printing);
        // The host holds the callback but has not called it, so an answer at this point would have
        // come too early.
        EXPECT_FALSE(settled);
        // Taking the callback out leaves the field empty, so the check in the next round proves
        // that a new print reached the host.
        std::exchange(m_host.printing, nullptr)(outcome);
        EXPECT_EQ(settled, answer);
    }
}

TEST_F(PageBridgeTest, TheOpenerHandsOnlyAllowedTargetsToTheSystem)
{
    EXPECT_EQ(page_call("main", "plugin:opener.open_url", { { "url", "tel:+39061234" } }), Json(nullptr));
    EXPECT_EQ(page_call("main", "plugin:opener.open_url", { { "url", "smb://server/share" } }).error(),
              Json("Not allowed to open url smb://server/share"));
    EXPECT_EQ(page_call("main", "plugin:opener.open_path", { { "path", "/srv/doc.pdf" } }), Json(nullptr));
    EXPECT_EQ(page_call("main", "plugin:opener.open_path", { { "path", "doc.pdf" } }).error(),
              Json("Not allowed to open path doc.pdf"));
    // Two entries for four calls: the refused targets never got to the host.
    EXPECT_EQ(m_host.opened, (std::vector<std::string> { "tel:+39061234", "file:///srv/doc.pdf" }));
}

TEST_F(PageBridgeTest, PrintWindowsShowOwnPagesOneWindowPerLabelAndGetTheirData)
{
    // The label stays the same across the calls, so the later success also shows that a refused
    // URL does not use the label up.
    auto const request = [](std::string url) {
        return Json { { "label", "stampa-anomalia" }, { "url", std::move(url) }, { "width", 1000 }, { "height", 800 } };
    };
    EXPECT_EQ(page_call("main", "plugin:window.create", request("https://example.com/x.html")).error(),
              Json("window url is not one of the program's pages: https://example.com/x.html"));
    // Has no scheme, yet a browser would read it as another host, so looking for "https:" alone
    // would not catch it.
    EXPECT_EQ(page_call("main", "plugin:window.create", request("//example.com/x.html")).error(),
              Json("window url is not one of the program's pages: //example.com/x.html"));
    auto const page = "pages/temperature/temperature_anomaly_print.html";
    EXPECT_EQ(page_call("main", "plugin:window.create", request(page)), Json(nullptr));
    EXPECT_EQ(page_call("main", "plugin:window.create", request(page)).error(),
              Json("a window with label `stampa-anomalia` already exists"));
    EXPECT_EQ(page_call("main", "plugin:window.get_by_label", { { "label", "stampa-anomalia" } }), Json(true));

    // The fake host does not tell the event hub about new windows, so the test registers the
    // window itself.
    m_events.open_window("stampa-anomalia");
    // Sent before the page listens, as happens when the opener is faster than the page's loading.
    // The event must be kept and not lost: after the listen call it has been delivered exactly
    // once.
    EXPECT_EQ(page_call("main", "plugin:event.emit_to",
                        { { "target", "stampa-anomalia" }, { "event", "init" }, { "payload", { { "id", 3 } } } }),
              Json(nullptr));
    EXPECT_EQ(page_call("stampa-anomalia", "plugin:event.listen", { { "event", "init" } }), Json(nullptr));
    EXPECT_EQ(m_delivered, (std::vector<std::string> { "stampa-anomalia init {\"id\":3}" }));

    EXPECT_EQ(page_call("main", "plugin:window.close", { { "label", "stampa-anomalia" } }), Json(nullptr));
    // After the close the label is unknown again, so centring it fails.
    EXPECT_EQ(page_call("main", "plugin:window.center", { { "label", "stampa-anomalia" } }).error(),
              Json("window not found: stampa-anomalia"));
}

} // namespace
} // namespace quorbel
