/*
 * Checks that a file is replaced whole or left as it was. A writer fills the staged path that
 * atomic_file hands it, and its outcome decides whether the target is replaced. Both tests then
 * list the folder, where a staged file left behind would show up as an extra name.
 */
#include "ground/atomic_file.hpp"
#include "support/test_database.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace quorbel {
namespace {

namespace fs = std::filesystem;
using testing::names_in;
using testing::read_file;

atomic_file::Writer writing(std::string const& content)
{
    // Holds its own copy of the content, so the writer can run after the argument is gone.
    return [content](fs::path const& staged) -> atomic_file::Outcome {
        // The stream is a temporary that closes at the end of this statement, so the bytes are
        // written out before success is reported.
        std::ofstream(staged, std::ios::binary) << content;
        return {};
    };
}

TEST(AtomicFile, WriteAndCopyReplaceTheTarget)
{
    testing::TempDir const temp;
    auto const target = temp.path() / "export.csv";
    auto const copy = temp.path() / "copy.csv";
    for (auto const& file : { target, copy })
        std::ofstream(file) << "former";

    ASSERT_TRUE(atomic_file::write(target, writing("a;b\n")));
    ASSERT_TRUE(atomic_file::copy(target, copy));
    EXPECT_EQ(read_file(target), "a;b\n");
    EXPECT_EQ(read_file(copy), "a;b\n");
    EXPECT_EQ(names_in(temp.path()), (std::vector<std::string> { "copy.csv", "export.csv" }))
        << "no temporary file left";
}

TEST(AtomicFile, AFailedWriteLeavesNoFileAndKeepsTheFormerTarget)
{
    testing::TempDir const temp;
    auto const target = temp.path() / "export.csv";
    std::ofstream(target) << "former";
    auto const missing = temp.path() / "missing.csv";
    auto const gone = temp.path() / "gone";
    auto const folder = temp.path() / "folder";
    fs::create_directories(folder / "inside");
    // Writes part of the content before it fails, so there is a staged file to clean up.
    auto const failing = [](fs::path const& staged) -> atomic_file::Outcome {
        std::ofstream(staged) << "half";
        return std::unexpected("disk full");
    };

    struct Case {
        std::string name;
        atomic_file::Outcome outcome;
        std::string error;
    };
    // The calls run in order while this list is built, so the checks after the loop see the state
    // left by all four.
    std::vector<Case> const cases {
        { "the writer fails", atomic_file::write(target, failing), "disk full" },
        { "the source is missing", atomic_file::copy(missing, target),
          "cannot copy " + missing.string() + " to " + target.string() + ": No such file or directory" },
        { "the folder is missing", atomic_file::write(gone / "export.csv", writing("new")),
          "cannot create a file in " + gone.string() + ": No such file or directory" },
        { "a folder stands at the target", atomic_file::copy(target, folder),
          "cannot write " + folder.string() + ": Is a directory" },
    };
    for (auto const& failed : cases) {
        ASSERT_FALSE(failed.outcome) << failed.name;
        EXPECT_EQ(failed.outcome.error(), failed.error) << failed.name;
    }
    EXPECT_EQ(read_file(target), "former");
    EXPECT_EQ(names_in(temp.path()), (std::vector<std::string> { "export.csv", "folder" }));
    EXPECT_EQ(names_in(folder), std::vector<std::string> { "inside" });
}

} // namespace
} // namespace quorbel
