/*
 * Parses the write-ahead log beside a SQLite database straight from its bytes, to tell how much
 * SQLite would replay, and keeps a text file naming logs already folded in. A scan continues,
 * frame by frame, the running checksum that the header read hands it. FoldWatch remembers the
 * header in before_close and notes its lineage on destruction if the log has gone by then, so the
 * connection must close between the two. A later lookup compares a header with those notes, under
 * the mutex that also guards their rewriting.
 */
#include "db/write_ahead_log.hpp"

#include "ground/atomic_file.hpp"

#include <fmt/format.h>

#include <array>
#include <deque>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace quorbel::db::write_ahead_log {

namespace {

// SQLite's log format: a 32-byte header, then frames of a 24-byte header
// and one page. Numbers are big-endian; the magic's lowest bit says in which
// byte order the checksums read the content.
constexpr std::size_t kHeaderBytes = 32;
constexpr std::size_t kFrameHeaderBytes = 24;
constexpr std::uint32_t kMagic = 0x377f0682;
constexpr std::uint32_t kFormatVersion = 3007000;
constexpr std::uint32_t kSmallestPage = 512;
constexpr std::uint32_t kLargestPage = 65536;

// Lineages noted beyond this many are dropped, oldest first: the file stays
// small however long the program runs.
constexpr std::size_t kNotedLineages = 1000;

using Bytes = std::vector<unsigned char>;

// Each byte is widened to 32 unsigned bits before its shift: left as promoted int, a byte of 0x80
// or more shifted by 24 would run into the sign bit.
std::uint32_t big_endian(unsigned char const* at)
{
    return (std::uint32_t { at[0] } << 24) | (std::uint32_t { at[1] } << 16) | (std::uint32_t { at[2] } << 8)
        | std::uint32_t { at[3] };
}

std::uint32_t little_endian(unsigned char const* at)
{
    return (std::uint32_t { at[3] } << 24) | (std::uint32_t { at[2] } << 16) | (std::uint32_t { at[1] } << 8)
        | std::uint32_t { at[0] };
}

// SQLite's running checksum over `size` bytes (a multiple of 8).
struct Checksum {
    bool big_endian_words;
    std::uint32_t s1 { 0 };
    std::uint32_t s2 { 0 };

    void add(unsigned char const* data, std::size_t size)
    {
        for (std::size_t at = 0; at + 8 <= size; at += 8) {
            auto const x0 = big_endian_words ? big_endian(data + at) : little_endian(data + at);
            auto const x1 = big_endian_words ? big_endian(data + at + 4) : little_endian(data + at + 4);
            // The order matters, since s2 takes in the s1 just updated. From zero sums, the words
            // 1 and 2 give s1 = 1 and s2 = 3; the words 3 and 4 then give 7 and 14. Sums wrap at
            // 32 bits.
            s1 += x0 + s2;
            s2 += x1 + s1;
        }
    }
    // The stored sums are big-endian even when the content is summed as little-endian words.
    bool matches(unsigned char const* stored) const { return big_endian(stored) == s1 && big_endian(stored + 4) == s2; }
};

bool is_page_size(std::uint32_t size)
{
    // A power of two shares no bit with the number below it: 4096 & 4095 is 0, while 1000 & 999 is
    // 992.
    return size >= kSmallestPage && size <= kLargestPage && (size & (size - 1)) == 0;
}

std::filesystem::path notes_of(std::filesystem::path const& database_path)
{
    auto notes = database_path;
    notes += "-folded-logs";
    return notes;
}

struct Noted {
    std::uint32_t lineage;
    std::uint32_t checkpoint_sequence;
};

std::deque<Noted> read_notes(std::filesystem::path const& database_path)
{
    std::deque<Noted> noted;
    std::ifstream in(notes_of(database_path));
    Noted line {};
    // A missing file yields no notes, and reading ends at the first entry that does not parse as
    // two numbers.
    while (in >> line.lineage >> line.checkpoint_sequence)
        noted.push_back(line);
    return noted;
}

// Connections of one file close on several threads.
std::mutex g_notes_mutex;

void note_folded(std::filesystem::path const& database_path, Header const& header)
{
    // Held from the read to the write, or two connections closing together could each write back a
    // list without the other's note.
    std::lock_guard lock(g_notes_mutex);
    auto noted = read_notes(database_path);
    noted.push_back({ lineage(header), header.checkpoint_sequence });
    while (noted.size() > kNotedLineages)
        noted.pop_front();
    std::string text;
    for (auto const& line : noted)
        text += fmt::format("{} {}\n", line.lineage, line.checkpoint_sequence);
    // Best effort: without the note, a copy of this log put back later is
    // judged by the other checks alone.
    (void)atomic_file::write(notes_of(database_path), atomic_file::bytes_writer(text));
}

// A header of SQLite's log format, with the checksum its first frame
// continues. SQLite ignores the whole log when the header is not whole.
struct ReadHeader {
    Header header;
    std::uint32_t page_size;
    Checksum checksum;
    bool whole;
};

std::optional<ReadHeader> read_header(std::ifstream& in)
{
    std::array<unsigned char, kHeaderBytes> bytes {};
    if (!in.read(reinterpret_cast<char*>(bytes.data()), bytes.size()))
        return std::nullopt;
    auto const magic = big_endian(bytes.data());
    auto const page_size = big_endian(bytes.data() + 8);
    // Masking the lowest bit accepts both magics, 0x377f0682 and 0x377f0683.
    if ((magic & ~1U) != kMagic || big_endian(bytes.data() + 4) != kFormatVersion || !is_page_size(page_size))
        return std::nullopt;
    Checksum checksum { .big_endian_words = (magic & 1U) != 0 };
    // The header's sum covers its first 24 bytes; the last 8 hold the sum itself.
    checksum.add(bytes.data(), kHeaderBytes - 8);
    bool const whole = checksum.matches(bytes.data() + kHeaderBytes - 8);
    return ReadHeader { .header = { .checkpoint_sequence = big_endian(bytes.data() + 12),
                                    .salt1 = big_endian(bytes.data() + 16),
                                    .salt2 = big_endian(bytes.data() + 20) },
                        .page_size = page_size,
                        .checksum = { .big_endian_words = checksum.big_endian_words,
                                      .s1 = big_endian(bytes.data() + 24),
                                      .s2 = big_endian(bytes.data() + 28) },
                        .whole = whole };
}

bool carries_salts(Bytes const& frame, Header const& header)
{
    return big_endian(frame.data() + 8) == header.salt1 && big_endian(frame.data() + 12) == header.salt2;
}

// A commit frame stores the database's size in pages here; other frames store zero.
bool is_commit(Bytes const& frame) { return big_endian(frame.data() + 4) != 0; }

} // namespace

// Three restarts take a salt of 1000 and a count of 0 to 1003 and 3, and the difference stays
// 1000. Unsigned wrap-around keeps this true when the salt overflows.
std::uint32_t lineage(Header const& header) { return header.salt1 - header.checkpoint_sequence; }

std::filesystem::path log_of(std::filesystem::path const& database_path)
{
    auto log = database_path;
    log += "-wal";
    return log;
}

std::optional<Scan> scan(std::filesystem::path const& log_path)
{
    std::ifstream in(log_path, std::ios::binary);
    auto read = read_header(in);
    if (!read)
        return std::nullopt;
    auto const& header = read->header;
    auto const page_size = read->page_size;
    auto& checksum = read->checksum;
    Scan scanned { .header = header, .header_whole = read->whole };
    Bytes frame(kFrameHeaderBytes + page_size);
    bool replaying = read->whole;
    std::uint64_t frames = 0;
    std::uint64_t commits = 0;
    // A frame cut short still enters the loop if its 24-byte header arrived, so that its salts can
    // be judged.
    while (in.read(reinterpret_cast<char*>(frame.data()), static_cast<std::streamsize>(frame.size()))
           || in.gcount() >= static_cast<std::streamsize>(kFrameHeaderBytes)) {
        bool const whole = static_cast<std::size_t>(in.gcount()) == frame.size();
        if (replaying) {
            // The sum skips the salts and the stored checksum. In a cut frame the buffer's tail is
            // stale, but `whole` is false then and ends the replay anyway.
            checksum.add(frame.data(), 8);
            checksum.add(frame.data() + kFrameHeaderBytes, page_size);
            // Once false this stays false: each sum builds on the one before, so nothing after a
            // bad frame can be verified.
            replaying = whole && big_endian(frame.data()) != 0 && carries_salts(frame, header)
                && checksum.matches(frame.data() + 16);
        }
        if (replaying) {
            ++frames;
            if (is_commit(frame)) {
                ++commits;
                // Only a commit moves the replayed count forward. With five good frames and
                // commits at the second and fourth, it ends at 4, and the fifth is added to the
                // unread ones after the loop.
                scanned.replayed_frames = frames;
                scanned.replayed_commits = commits;
            }
        } else if (carries_salts(frame, header)) {
            ++scanned.unread_frames;
            if (whole && is_commit(frame))
                ++scanned.unread_commits;
        }
        if (!whole)
            break;
    }
    // Frames of a commit that never came are not replayed either.
    scanned.unread_frames += frames - scanned.replayed_frames;
    return scanned;
}

bool was_folded(std::filesystem::path const& database_path, Header const& header)
{
    std::lock_guard lock(g_notes_mutex);
    auto const found = lineage(header);
    for (auto const& line : read_notes(database_path)) {
        // A note covers its own generation and the earlier ones, because the log restarts only
        // after a checkpoint: a note of 4 matches counts 0 to 4, but not 5.
        if (line.lineage == found && header.checkpoint_sequence <= line.checkpoint_sequence)
            return true;
    }
    return false;
}

FoldWatch::FoldWatch(std::filesystem::path database_path)
    : m_database_path(std::move(database_path))
{
}

void FoldWatch::before_close()
{
    std::ifstream in(log_of(m_database_path), std::ios::binary);
    // With no log, or a header that fails its checksum, nothing is remembered and the destructor
    // notes nothing.
    if (auto const read = read_header(in); read && read->whole)
        m_header = read->header;
}

FoldWatch::~FoldWatch()
{
    std::error_code ec;
    // A log still present was not removed by this close. `exists` also answers false on an error,
    // so `ec` must be clear before the log counts as gone.
    if (m_header && !std::filesystem::exists(log_of(m_database_path), ec) && !ec)
        note_folded(m_database_path, *m_header);
}

} // namespace quorbel::db::write_ahead_log
