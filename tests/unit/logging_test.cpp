/*
 * Checks what the logger puts on disk: the shape of a record, when size makes it begin a new file,
 * what a start keeps, a start that fails, and the record a panic leaves. The tests log into a
 * temporary directory and read the file back as text. The logger belongs to the whole process, so
 * the fixture stops it when a test ends.
 */
#include "ground/fatal_fault.hpp"
#include "ground/logging.hpp"
#include "support/test_database.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

namespace quorbel {
namespace {

class LoggingTest : public ::testing::Test {
protected:
    // The destructor body runs before m_dir is destroyed, so logging has stopped before the
    // directory object goes.
    ~LoggingTest() override { logging::stop(); }
    std::filesystem::path file() const { return m_dir.path() / logging::kLogFileName; }
    std::string text() const { return testing::read_file(file()); }
    testing::TempDir m_dir;
};

TEST_F(LoggingTest, WritesOneLinePerRecordInUtcWithTargetAndLevel)
{
    ASSERT_TRUE(logging::start(m_dir.path()));
    logging::info("quorbel_lib", "STARTING");
    logging::warn("quorbel_lib::state::app_state", "Nessun utente autenticato");
    logging::error("quorbel_lib::errors", "two\nlines");
    logging::debug("quorbel_lib", "never written");

    std::regex const line(R"(\[\d{4}-\d{2}-\d{2}\]\[\d{2}:\d{2}:\d{2}\]\[([a-z_:]+)\]\[(INFO|WARN|ERROR)\] .*)");
    auto const log = text();
    EXPECT_TRUE(std::regex_search(log, line));
    EXPECT_NE(log.find("[quorbel_lib][INFO] STARTING\n"), std::string::npos);
    EXPECT_NE(log.find("[quorbel_lib::state::app_state][WARN] Nessun utente autenticato\n"), std::string::npos);
    // The newline inside the message is kept as it is, so one record can span two lines.
    EXPECT_NE(log.find("[quorbel_lib::errors][ERROR] two\nlines\n"), std::string::npos);
    EXPECT_EQ(log.find("never written"), std::string::npos);
}

TEST_F(LoggingTest, StartsANewFileInsteadOfPassingTheCap)
{
    ASSERT_TRUE(logging::start(m_dir.path()));
    std::string const chunk(100000, 'x');
    for (int i = 0; i < 4; ++i)
        logging::info("quorbel_lib", chunk);
    auto const before = std::filesystem::file_size(file());
    EXPECT_LE(before, logging::kLargestFileBytes);
    // Four records come to a little over 400000 bytes and fit; a fifth would pass 500000, so it
    // goes alone into a new file.
    logging::info("quorbel_lib", chunk + "last");
    auto const after = text();
    EXPECT_LT(after.size(), before);
    EXPECT_NE(after.find("last"), std::string::npos);

    // A record longer than the cap still goes whole into an empty file.
    logging::stop();
    std::filesystem::remove(file());
    ASSERT_TRUE(logging::start(m_dir.path()));
    logging::info("quorbel_lib", std::string(600000, 'y'));
    EXPECT_GT(std::filesystem::file_size(file()), logging::kLargestFileBytes);
}

TEST_F(LoggingTest, AtStartAFullFileIsDeletedAndASmallerOneKept)
{
    // The temporary stream closes at the end of this statement, so start finds exactly
    // kLargestFileBytes on disk; that size already counts as full.
    std::ofstream(file()) << std::string(logging::kLargestFileBytes, 'z');
    ASSERT_TRUE(logging::start(m_dir.path()));
    logging::info("quorbel_lib", "fresh");
    EXPECT_EQ(text().find('z'), std::string::npos);

    logging::stop();
    ASSERT_TRUE(logging::start(m_dir.path()));
    logging::info("quorbel_lib", "appended");
    EXPECT_NE(text().find("fresh"), std::string::npos);
    EXPECT_NE(text().find("appended"), std::string::npos);
}

TEST_F(LoggingTest, StartFailsWhenTheDirectoryCannotBeMade)
{
    std::ofstream(m_dir.path() / "blocker") << "a file, not a folder";
    EXPECT_FALSE(logging::start(m_dir.path() / "blocker" / "logs"));
}

TEST_F(LoggingTest, PanicLogsOneRecordAndEndsTheProcess)
{
    auto const dir = m_dir.path();
    EXPECT_DEATH(
        {
            (void)logging::start(dir);
            fatal_fault::panic("boom");
        },
        "");
    // Logging was started only in the child process that EXPECT_DEATH runs, so this text reached
    // the disk before that process died.
    auto const log = text();
    EXPECT_NE(log.find("[quorbel_lib][ERROR] PANIC: panicked at "), std::string::npos);
    EXPECT_NE(log.find(":\nboom\n"), std::string::npos);
}

} // namespace
} // namespace quorbel
