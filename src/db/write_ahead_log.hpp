#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

// SQLite's write-ahead log as it lies beside a database: what SQLite would
// replay of it, and where it came from.
namespace quorbel::db::write_ahead_log {

struct Header {
    std::uint32_t checkpoint_sequence { 0 };
    std::uint32_t salt1 { 0 };
    std::uint32_t salt2 { 0 };
};

// SQLite begins every new log file with random salts and a checkpoint count
// of 0, and each restart of the log after a checkpoint adds one to both the
// first salt and the count: their difference names every generation of one
// log file.
std::uint32_t lineage(Header const& header);

struct Scan {
    Header header;
    // SQLite replays nothing of a log whose header fails its checksum; its
    // frames may still carry the header's salts.
    bool header_whole { false };
    // What SQLite replays: the frames up to the last commit before the first
    // frame that fails its checksum, and the commits among them.
    std::uint64_t replayed_frames { 0 };
    std::uint64_t replayed_commits { 0 };
    // Past that point, frames that still carry this log's salts (a damaged
    // frame in the middle, a log cut short in a frame) and the commits among
    // them: changes SQLite will not replay.
    std::uint64_t unread_frames { 0 };
    std::uint64_t unread_commits { 0 };
};

// Empty for a file that is not a log of SQLite's format at all: a header
// that is cut, or of another format or page size.
std::optional<Scan> scan(std::filesystem::path const& log_path);

// The log beside a database, by SQLite's naming.
std::filesystem::path log_of(std::filesystem::path const& database_path);

// Logs whose whole content SQLite has folded into the database and removed
// are noted beside it by lineage: a copy of one of them put back beside the
// file would replay older pages over newer ones.
bool was_folded(std::filesystem::path const& database_path, Header const& header);

// Watches one connection's closing: SQLite folds the log into the file, and
// removes it, when the last connection closes, and its lineage is then
// noted. The header is read just before the close, since the log is gone
// after it.
class FoldWatch {
public:
    explicit FoldWatch(std::filesystem::path database_path);
    ~FoldWatch();
    FoldWatch(FoldWatch const&) = delete;
    FoldWatch& operator=(FoldWatch const&) = delete;

    void before_close();

private:
    std::filesystem::path m_database_path;
    std::optional<Header> m_header;
};

} // namespace quorbel::db::write_ahead_log
