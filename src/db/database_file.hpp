#pragma once

#include "db/sqlite_connection.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorbel::db::database_file {

// Stored in the header of every database made from the template ("QRBL"), so
// that another program's SQLite file is never taken for ours.
inline constexpr std::int32_t kApplicationId = 0x5152424C;

enum class Found {
    Missing,
    // Holds no data at all: a copy or a first start that died before writing.
    Empty,
    File,
};

// What lies at the database path, judged without opening it. Refuses, with a
// text for the user, a path that is not a file, a file that is not SQLite, and
// a file or data folder that could be read but never written.
std::expected<Found, std::string> inspect(std::filesystem::path const& database_path);

// The user's text for a file that SQLite refused to open.
std::string open_failure_text(std::filesystem::path const& database_path, DatabaseFailure const& failure);

// SQLite's walk through the whole file (`PRAGMA quick_check`): what it
// found wrong, or nothing.
std::expected<void, std::string> quick_check(Connection& connection);

// SQLite's full check (`PRAGMA integrity_check`): quick_check's walk, and
// every index compared with its table. What it found wrong, or nothing.
std::expected<void, std::string> integrity_check(Connection& connection);

// Refuses a file that SQLite finds damaged anywhere (`PRAGMA quick_check`),
// before anything writes to it.
std::expected<void, std::string> check_intact(Connection& connection, std::filesystem::path const& database_path);

// Whether opening the file for this program leaves it as it is: it carries
// our application id, `migrations::is_current` holds and it is in
// write-ahead-log mode. Only a file that the start will change needs
// `check_intact` first; it reads the whole file. Refuses, as damaged, a file
// whose header or schema cannot be read.
std::expected<bool, std::string> opens_unchanged(Connection& connection, std::filesystem::path const& database_path);

// Refuses another program's database: ours carry the application id, and
// files made before the template carried it hold exactly the template's
// tables with exactly their columns (a table a migration adds, or a column
// the template gained since, may be missing).
std::expected<void, std::string> check_ours(Connection& connection, std::filesystem::path const& database_path);

// Accepts a file to take the records' place only when it is this program's
// to the last object: our application id (or none, as files made before
// the template carried it), and, once the start's upgrades have run on both,
// the tables, columns, keys, indexes, triggers and views of the template at
// `template_path`. Both files are only read.
std::expected<void, std::string> check_same_schema(Connection& connection, std::filesystem::path const& database_path,
                                                   std::filesystem::path const& template_path);

// Gives a file that passed `check_ours` the application id, so that the next
// start knows it as ours however the template changes.
Result<void> mark_ours(Connection& connection);

// Puts the file in write-ahead-log mode, which it keeps: readers then never
// wait for the writer, and a commit costs one sync of the log. SQLite folds
// the log back into the file, and removes it, when the last connection
// closes. Answers false, leaving the mode as it was, where the file system
// cannot hold the log's shared memory.
Result<bool> use_write_ahead_log(Connection& connection);

// A journal or write-ahead log beside the database is read into it by the
// first connection. After a crash it belongs to the file and completes it;
// after a backup copied by hand over the file, or beside a copy of another
// file, it would corrupt it. So, while no other process has the file open, a
// log is first applied to a copy in a private folder beside it: kept when
// the copy comes out whole and still ours; moved aside when the file alone is
// whole; and the start refused, with nothing written, when neither is.
//
// A log belongs to the file only while it continues it: one whose lineage
// was already folded into the file (a copy of an earlier log put back) is
// moved aside without being applied, and the copy it is applied to must
// pass `PRAGMA integrity_check`, which also compares every index with its
// table.
//
// A log whose frames past a damaged one, or past the point where it was
// cut, still carry its own salts loses those changes: SQLite replays only
// up to the last whole commit before them. The log is then applied as far
// as it reads, and a copy of it kept aside as the evidence of what is lost.
struct UnreadLog {
    std::filesystem::path kept_copy;
    std::uint64_t replayed_commits { 0 };
    std::uint64_t unread_commits { 0 };
    std::uint64_t unread_frames { 0 };
    // The newest row of the audit log the file holds once the log is
    // applied: records made after it may be missing. Empty when none.
    std::string last_audit_time;
};
struct SettledLog {
    // The logs that did not belong to the file, where they went.
    std::vector<std::filesystem::path> moved_aside {};
    std::optional<UnreadLog> unread {};
    // Whether SQLite walked the whole file as the start opens it: the copy
    // that kept its log, or the file alone once its log went aside.
    bool walked_whole { false };
};
std::expected<SettledLog, std::string> settle_leftover_log(std::filesystem::path const& database_path);

// Removes from `folder` what the program's own staging left there when a
// kill or a power cut stopped it: staged copies (`atomic_file::stage`) of a
// file whose name `staged_for` accepts, with the journal, log and shared
// memory that SQLite kept beside them, and the private folders in which a
// start checked a leftover log. Only what was last changed before
// `started`: nothing that a staging still running writes. Answers what went.
std::vector<std::filesystem::path> remove_stale_staged_copies(
    std::filesystem::path const& folder, std::function<bool(std::string_view target)> const& staged_for,
    std::filesystem::file_time_type started);

// Takes the group's and others' access off the data folder, the database
// and the files SQLite keeps beside it, which it makes with the database's
// own permissions.
void keep_files_private(std::filesystem::path const& database_path);

// Moves the journal, write-ahead log and shared-memory files beside the
// database path out of SQLite's sight, renamed with the time: left there they
// would be read as part of whatever file is put at that path next. They are
// kept, not deleted, as they may hold the last of someone's data. Answers the
// new names.
std::expected<std::vector<std::filesystem::path>, std::string> move_aside_companions(
    std::filesystem::path const& database_path);

} // namespace quorbel::db::database_file
