// Permissions of the database file and its folder. Root writes through any
// permission bit, and CI runs as root: there each check runs in a child
// process that has become the user nobody.

#include "db/database_file.hpp"
#include "support/test_database.hpp"

#include <gtest/gtest.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

namespace quorbel {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;
constexpr int kCannotDropPrivileges = 3;

std::string outcome_text(std::expected<db::database_file::Found, std::string> const& found)
{
    if (!found)
        return found.error();
    return found == db::database_file::Found::File ? "file" : "missing or empty";
}

struct Inspection {
    bool privileges_dropped;
    std::string outcome;
};

// A fresh child process: the test process may hold threads, so the child
// only inspects and writes the answer down a pipe.
Inspection inspect_as_nobody(fs::path const& database)
{
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0)
        return { false, "pipe failed" };
    pid_t const child = fork();
    if (child == 0) {
        close(pipe_ends[0]);
        if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)
            _exit(kCannotDropPrivileges);
        auto const outcome = outcome_text(db::database_file::inspect(database));
        auto const written = write(pipe_ends[1], outcome.data(), outcome.size());
        _exit(written == static_cast<ssize_t>(outcome.size()) ? 0 : 1);
    }
    close(pipe_ends[1]);
    std::string outcome;
    char buffer[512];
    for (ssize_t got; (got = read(pipe_ends[0], buffer, sizeof buffer)) > 0;)
        outcome.append(buffer, static_cast<std::size_t>(got));
    close(pipe_ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    bool const dropped = !(WIFEXITED(status) && WEXITSTATUS(status) == kCannotDropPrivileges);
    return { dropped, outcome };
}

Inspection inspect_unprivileged(fs::path const& database)
{
    if (geteuid() == 0)
        return inspect_as_nobody(database);
    return { true, outcome_text(db::database_file::inspect(database)) };
}

// As root the folder and the file become nobody's, so that only their
// permission bits stand between that user and a write.
void hand_over(fs::path const& path, fs::perms permissions)
{
    if (geteuid() == 0) {
        ASSERT_EQ(chown(path.c_str(), kNobody, kNobody), 0);
    }
    fs::permissions(path, permissions);
}

struct PermissionCase {
    std::string name;
    fs::perms folder;
    fs::perms file;
    std::string expected;
};

TEST(DatabaseFileTest, FileOrFolderThatCannotBeWrittenIsRefused)
{
    using enum fs::perms;
    auto const writable_folder = owner_all | group_read | group_exec | others_read | others_exec;
    auto const readable_folder = owner_read | owner_exec | group_read | group_exec | others_read | others_exec;
    std::vector<PermissionCase> const cases {
        { "writable", writable_folder, owner_read | owner_write, "file" },
        { "read-only file", writable_folder, owner_read | group_read | others_read,
          "è di sola lettura (Permission denied)" },
        { "unreadable file", writable_folder, owner_write, "non si può leggere (Permission denied)" },
        { "read-only folder", readable_folder, owner_read | owner_write, "non è scrivibile (Permission denied)" },
    };
    testing::TempDir temp;
    fs::permissions(temp.path(), writable_folder);
    auto const template_path = testing::built_resource_dir() / "src/db/quorbel-empty-db.sqlite3";
    for (auto const& permission : cases) {
        SCOPED_TRACE(permission.name);
        auto const folder = temp.path() / permission.name;
        auto const database = folder / "quorbel.db";
        fs::create_directory(folder);
        fs::copy_file(template_path, database);
        hand_over(database, permission.file);
        hand_over(folder, permission.folder);

        auto const inspected = inspect_unprivileged(database);
        if (!inspected.privileges_dropped)
            GTEST_SKIP()
                << "running as root and cannot become the user nobody (uid 65534), so permission bits refuse nothing";
        EXPECT_NE(inspected.outcome.find(permission.expected), std::string::npos) << inspected.outcome;
    }
}

} // namespace
} // namespace quorbel
