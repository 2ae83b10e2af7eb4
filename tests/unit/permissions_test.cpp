/*
 * Checks the rules on what a window may ask for: plug-in operations by window label, paths by glob
 * and by directory scope, and addresses or paths to open. The plain functions are run over tables
 * of accepted and refused input. FileScope is tested on real directories built by FileScopeTest,
 * since links and parent steps need a file system to resolve. Refusals are compared by their full
 * text, which repeats the input as it was given.
 */
#include "shell/permissions.hpp"
#include "support/test_database.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace quorbel {
namespace {

using shell::FileScope;

TEST(PermissionsTest, PlugInOperationsAreGrantedToTheTableWindowsOnly)
{
    for (auto const label : shell::kGrantedWindows)
        EXPECT_TRUE(shell::check_grant("fs.copy_file", label)) << label;
    EXPECT_EQ(shell::check_grant("dialog.ask", "other").error(), "dialog.ask not allowed on window \"other\"");
    // The label comes back in the refusal exactly as sent, with its capital.
    EXPECT_EQ(shell::check_grant("dialog.ask", "Main").error(), "dialog.ask not allowed on window \"Main\"");
    EXPECT_EQ(shell::check_grant("window.set_title", "main").error(),
              "window.set_title not allowed on window \"main\"");
}

TEST(PermissionsTest, GlobsMatchWithinAndAcrossComponents)
{
    struct Case {
        std::string_view glob;
        std::string_view path;
        bool matches;
    };
    std::vector<Case> const cases {
        { "**", "", true },
        { "**", "a/b/c.db", true },
        { "*", "a", true },
        { "*", "a/b", false },
        { "*.db", "quorbel.db", true },
        { "*.db", "quorbel.db.bak", false },
        { "resources/**", "resources/locales/it.json", true },
        { "resources/**", "resource/x", false },
        { "a/**/c", "a/c", true },
        { "a/**/c", "a/b/b/c", true },
        { "quorbel.db", "quorbel.db", true },
        { "", "", true },
        { "", "x", false },
    };
    for (auto const& [glob, path, matches] : cases)
        EXPECT_EQ(shell::glob_matches_path(glob, path), matches) << glob << " ~ " << path;
}

// Two directories inside the scope and one beside them that holds a file. The members are
// initialised in the order they are declared, each path from m_temp and the scope from two of the
// paths, so that order must stay. The scope is built before the constructor's body creates the
// directories.
class FileScopeTest : public ::testing::Test {
protected:
    FileScopeTest()
    {
        std::filesystem::create_directories(m_data);
        std::filesystem::create_directories(m_resources / "locales");
        std::filesystem::create_directories(m_outside);
        std::ofstream(m_outside / "secret.txt") << "x";
    }

    // Folds a grant and a refusal into one string, so a test compares both with the same kind of
    // line.
    std::string allowed(std::string_view operation, std::filesystem::path const& path) const
    {
        auto const checked = m_scope.check(operation, path.string());
        return checked ? "allowed" : checked.error();
    }

    testing::TempDir m_temp;
    std::filesystem::path m_data { m_temp.path() / "data" };
    std::filesystem::path m_resources { m_temp.path() / "resources" };
    std::filesystem::path m_outside { m_temp.path() / "outside" };
    FileScope m_scope { { m_data, m_resources } };
};

TEST_F(FileScopeTest, PathsInsideTheDataAndResourceDirsAreAllowedAndNothingElse)
{
    auto const forbidden = [](std::filesystem::path const& path) { return "forbidden path: " + path.string(); };
    EXPECT_EQ(allowed("fs.remove", m_data / "quorbel.db"), "allowed");
    EXPECT_EQ(allowed("fs.read_file", m_data), "allowed");
    // Neither "new" nor "deep" exists yet: a path still to be created is judged by where it would
    // lie.
    EXPECT_EQ(allowed("fs.write_text_file", m_data / "new" / "deep" / "file.csv"), "allowed");
    EXPECT_EQ(allowed("fs.exists", m_resources / "locales" / "it.json"), "allowed");
    EXPECT_EQ(allowed("fs.read_text_file", m_outside / "secret.txt"), forbidden(m_outside / "secret.txt"));
    // The text begins with the data directory, but the parent step leads out of it. The refusal
    // shows the path unresolved.
    EXPECT_EQ(allowed("fs.read_text_file", m_data / ".." / "outside" / "secret.txt"),
              forbidden(m_data / ".." / "outside" / "secret.txt"));
    // A relative path is refused even when its first component is called data.
    EXPECT_EQ(allowed("fs.read_text_file", "data/quorbel.db"), "forbidden path: data/quorbel.db");
    EXPECT_EQ(allowed("fs.read_text_file", "/etc/passwd"), "forbidden path: /etc/passwd");
    // The NUL is appended as a one-character string, because a plain literal would be cut at it.
    auto const with_nul = (m_data / "a").string() + std::string(1, '\0') + "b";
    EXPECT_FALSE(m_scope.check("fs.read_text_file", with_nul));
}

TEST_F(FileScopeTest, ALinkInsideTheDataDirDoesNotLeadOutside)
{
    // From here the path text lies inside the data directory while the file itself lies outside.
    std::filesystem::create_directory_symlink(m_outside, m_data / "link");
    EXPECT_EQ(allowed("fs.read_text_file", m_data / "link" / "secret.txt"),
              "forbidden path: " + (m_data / "link" / "secret.txt").string());
}

TEST_F(FileScopeTest, PickedFilesAndTheFilesDirectlyInPickedFoldersAreAdmittedForTheRun)
{
    auto const picked_folder = m_outside / "backups";
    std::filesystem::create_directories(picked_folder / "nested");
    m_scope.admit_file(m_outside / "secret.txt");
    // A folder is admitted one level deep: a file directly in it passes even before it exists,
    // while nested/x.db stays refused. An admitted file opens nothing beside it, as other.txt
    // shows.
    m_scope.admit_directory(picked_folder);
    EXPECT_EQ(allowed("fs.read_file", m_outside / "secret.txt"), "allowed");
    EXPECT_EQ(allowed("fs.copy_file", picked_folder / "quorbel_backup_20250101.db"), "allowed");
    EXPECT_EQ(allowed("fs.copy_file", picked_folder / "nested" / "x.db"),
              "forbidden path: " + (picked_folder / "nested" / "x.db").string());
    EXPECT_EQ(allowed("fs.read_file", m_outside / "other.txt"),
              "forbidden path: " + (m_outside / "other.txt").string());
}

TEST(PermissionsTest, TheOpenerTakesTheFourAddressKindsAndAbsolutePaths)
{
    for (auto const url :
         { "mailto:info@example.com", "tel:+390612345", "http://example.com/a", "https://example.com" })
        EXPECT_TRUE(shell::check_open_url(url)) << url;
    for (auto const url : { "file:///etc/passwd", "ftp://example.com", "javascript:alert(1)", "HTTPS://example.com",
                            "https//example.com", "quorbel://localhost/index.html", "" })
        EXPECT_EQ(shell::check_open_url(url).error(), std::string("Not allowed to open url ") + url) << url;
    EXPECT_EQ(shell::check_open_path("/srv/archivio/fattura.pdf"), std::filesystem::path("/srv/archivio/fattura.pdf"));
    EXPECT_EQ(shell::check_open_path("fattura.pdf").error(), "Not allowed to open path fattura.pdf");
}

} // namespace
} // namespace quorbel
