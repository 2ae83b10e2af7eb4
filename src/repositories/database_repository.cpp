#include "repositories/database_repository.hpp"

namespace quorbel::database_repository {

namespace {

// Enough to tell the user what is wrong; the check stops there.
constexpr int kProblemsNamed = 5;

} // namespace

Result<void> write_snapshot(db::Connection& connection, std::filesystem::path const& file)
{
    db::Connection::WholeFileWalk const walk { connection };
    TRY(connection.execute("VACUUM INTO ?", file.string()));
    return {};
}

Result<std::vector<std::string>> integrity_problems(db::Connection& connection)
{
    auto verdict = TRY(connection.query<std::string>(
        "SELECT integrity_check AS value FROM pragma_integrity_check(?)",
        [](db::Row const& row) { return row.text("value"); }, kProblemsNamed));
    // SQLite answers "ok" alone for a whole file; no answer at all is no verdict.
    if (verdict.empty())
        return std::vector<std::string> { "integrity_check did not answer" };
    if (verdict == std::vector<std::string> { "ok" })
        verdict.clear();
    return verdict;
}

} // namespace quorbel::database_repository
