/*
 * Builds the ground the core tests stand on: a temporary data directory, a shell, an application
 * with its log, and direct SQLite access to the same database file. A test constructs the fixture,
 * then calls `start`, which sets the core up and makes the pool and state that the acting and
 * calling helpers use. Commands go through the application's dispatcher, while the SQL helpers
 * open short-lived connections beside the program's pool. Destruction runs the other way, ending
 * with the directory.
 */
#include "support/test_database.hpp"

#include "app/command_table.hpp"
#include "db/migrations.hpp"
#include "ground/logging.hpp"
#include "services/user_service.hpp"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <future>
#include <sstream>

namespace quorbel::testing {

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "quorbel-test-XXXXXX").string();
    // mkdtemp creates the directory and writes its final name over the six X's, so it needs a
    // writable buffer, and `pattern` holds the real path only after this call.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir()
{
    // The error_code overloads keep the destructor from throwing. Owner rights are added back
    // first, because a directory a test made read-only would not let its entries be removed.
    std::error_code ec;
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(m_path, ec);
}

std::filesystem::path built_resource_dir() { return QUORBEL_TEST_RESOURCE_DIR; }

// A file that cannot be opened reads as an empty string, not as a failure.
std::string read_file(std::filesystem::path const& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

std::vector<std::string> names_in(std::filesystem::path const& directory)
{
    std::vector<std::string> names;
    for (auto const& entry : std::filesystem::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    // directory_iterator gives entries in no specified order, so only the sort makes the result
    // comparable.
    std::ranges::sort(names);
    return names;
}

std::vector<std::string> lost_objects_in(std::filesystem::path const& database)
{
    SQLite::Database db(database.string());
    SQLite::Statement held(db, "SELECT count(*) FROM sqlite_schema WHERE type = ? AND name = ?");
    std::vector<std::string> found;
    for (auto const& lost : db::migrations::kLostObjects) {
        held.bind(1, std::string(lost.type));
        held.bind(2, std::string(lost.name));
        held.executeStep();
        if (held.getColumn(0).getInt() > 0)
            found.push_back(std::string(lost.type) + " " + std::string(lost.name));
        // SQLite refuses new bindings on a statement that has been stepped, so it is reset before
        // the next object is bound.
        held.reset();
    }
    return found;
}

namespace {

// The program's background tasks may be writing when a test reads or writes
// the file beside it: wait for them as the program's own connections do.
SQLite::Database open_beside_the_program(std::filesystem::path const& path, int flags)
{
    SQLite::Database database(path.string(), flags);
    database.setBusyTimeout(5000);
    return database;
}

} // namespace

CoreTest::CoreTest()
    : m_shell(m_temp.path() / "data", built_resource_dir())
    , m_application(std::make_unique<commands::Application>(m_shell, app::build_command_table()))
{
    auto const started = logging::start(m_shell.log_dir());
    EXPECT_TRUE(started) << (started ? "" : started.error());
}

CoreTest::~CoreTest()
{
    // The application goes while logging still runs, so whatever it logs on its way out has a
    // place to go. The shell and the temporary directory, declared before it, are destroyed
    // afterwards.
    m_application.reset();
    logging::stop();
}

void CoreTest::start(OwnerPassword owner_password)
{
    db::PoolSettings settings;
    settings.acquire_timeout = std::chrono::milliseconds(300);
    auto const ready = app::setup(*m_application, settings);
    ASSERT_TRUE(ready) << ready.error();
    // The search texts are finished before the password is written, so that work does not compete
    // with this write.
    wait_for_search_texts();
    if (owner_password == OwnerPassword::ForTests)
        set_owner_password(kOwnerPassword);
}

void CoreTest::set_owner_password(std::string const& password) const
{
    // Hashing is slow by design: once per password and test program.
    static std::map<std::string, std::string> hashes;
    if (!hashes.contains(password)) {
        auto const hash = user_service::hash_password(password);
        ASSERT_TRUE(hash);
        hashes[password] = *hash;
    }
    // This writes to the file directly, so it needs the database that `start` has set up. A failed
    // hash returns above and leaves the old password in place.
    auto database = open_beside_the_program(database_path(), SQLite::OPEN_READWRITE);
    SQLite::Statement update(database, "UPDATE users SET password_hash = ? WHERE nick_name = ?");
    update.bind(1, hashes[password]);
    update.bind(2, kOwnerNick);
    update.exec();
}

CallResult as_document(commands::CommandResult result)
{
    if (!result)
        return std::unexpected(std::move(result).error());
    // An answer that is already JSON text is parsed, and one held as a document is moved out.
    // Errors pass through unchanged.
    if (auto const* ready = std::get_if<commands::JsonText>(&*result))
        return commands::Json::parse(ready->text());
    return std::get<commands::Json>(*std::move(result));
}

commands::CommandResult CoreTest::raw_call(std::string_view name, nlohmann::ordered_json arguments)
{
    // The callback refers to this local promise, so the function must not return before a known
    // command has answered. For an unknown name it returns at once, since waiting on the future
    // would never end.
    std::promise<commands::CommandResult> answer;
    auto settled = answer.get_future();
    bool const known = m_application->dispatch(
        name, std::move(arguments), [&answer](commands::CommandResult result) { answer.set_value(std::move(result)); });
    if (!known)
        return std::unexpected(nlohmann::ordered_json(commands::command_not_found_text(name)));
    return settled.get();
}

CallResult CoreTest::call(std::string_view name, nlohmann::ordered_json arguments)
{
    return as_document(raw_call(name, std::move(arguments)));
}

void CoreTest::login_as_owner()
{
    auto const user = call("login", { { "nick", kOwnerNick }, { "password", kOwnerPassword } });
    ASSERT_TRUE(user) << user.error().dump();
}

void CoreTest::act_as_owner()
{
    // Reads the user with id 1 through the pool, so `start` must have run.
    auto owner = user_service::get_user_by_id(pool(), 1);
    ASSERT_TRUE(owner);
    state().current_user.set(*owner);
}

void CoreTest::execute_sql(std::string const& sql) const
{
    open_beside_the_program(database_path(), SQLite::OPEN_READWRITE).exec(sql);
}

std::string CoreTest::query_text(std::string const& sql) const
{
    auto database = open_beside_the_program(database_path(), SQLite::OPEN_READONLY);
    SQLite::Statement query(database, sql);
    return query.executeStep() ? query.getColumn(0).getString() : std::string();
}

std::string CoreTest::log_text() const { return read_file(m_shell.log_dir() / logging::kLogFileName); }

} // namespace quorbel::testing
