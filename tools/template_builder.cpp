// Builds the empty-database template from the schema and seed files and adds
// the owner user, whose password is hashed here so no plain text is stored.

#include "db/database_file.hpp"
#include "services/user_service.hpp"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> sql_files(fs::path const& directory)
{
    std::vector<fs::path> files;
    for (auto const& entry : fs::directory_iterator(directory)) {
        if (entry.path().extension() == ".sql")
            files.push_back(entry.path());
    }
    // Directory iteration order is unspecified, so the sort fixes the order in which scripts run.
    // Paths compare as text, not as numbers: 10_b.sql runs before 2_a.sql unless the numbers are
    // zero-padded.
    std::ranges::sort(files);
    return files;
}

std::string read_file(fs::path const& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

std::map<std::string, std::string> parse_options(int argc, char** argv)
{
    std::map<std::string, std::string> options;
    // Arguments are read as name and value pairs. A trailing name without a value is dropped, so
    // main reports it as missing if it is required, and a repeated name keeps its last value.
    for (int i = 1; i + 1 < argc; i += 2)
        options[argv[i]] = argv[i + 1];
    return options;
}

void build(std::map<std::string, std::string> const& options, fs::path const& output)
{
    // Hashing comes before the database is opened, so a failure here creates no file.
    auto const password_hash = quorbel::user_service::hash_password(options.at("--owner-password"));
    if (!password_hash)
        throw std::runtime_error(password_hash.error().description());

    SQLite::Database database(output.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    // A rollback journal keeps every committed change in the main file, so a
    // plain copy of the file is a complete backup.
    database.exec("PRAGMA journal_mode = DELETE");
    database.exec("PRAGMA application_id = " + std::to_string(quorbel::db::database_file::kApplicationId));
    database.exec("PRAGMA foreign_keys = ON");
    // Scripts and owner row commit together, and an exception rolls them all back. The scripts
    // therefore can't contain their own BEGIN or COMMIT.
    SQLite::Transaction transaction(database);
    // Schema goes first because the seed rows need its tables.
    for (auto const* folder : { "--schema", "--seed" }) {
        for (auto const& file : sql_files(options.at(folder))) {
            try {
                database.exec(read_file(file));
            } catch (std::exception const& error) {
                // Adds the path, since the SQLite message alone doesn't tell which script failed.
                throw std::runtime_error(file.string() + ": " + error.what());
            }
        }
    }
    SQLite::Statement owner(database,
                            "INSERT INTO users (nick_name, password_hash, first_name, last_name, role, active) "
                            "VALUES (?, ?, 'Owner', 'Owner', 'owner', 1)");
    owner.bind(1, options.at("--owner-nick"));
    owner.bind(2, *password_hash);
    owner.exec();
    transaction.commit();
    // Runs after the scripts, so it overrides any user_version they set.
    database.exec("PRAGMA user_version = 0");
}

} // namespace

int main(int argc, char** argv)
{
    auto const options = parse_options(argc, argv);
    for (auto const* required : { "--schema", "--seed", "--owner-nick", "--owner-password", "--output" }) {
        if (!options.contains(required)) {
            std::cerr << "missing option " << required << '\n';
            return 2;
        }
    }
    fs::path const output = options.at("--output");
    // Being in the same directory as the output, the partial file can be renamed without crossing
    // file systems.
    fs::path const partial = output.string() + ".partial";
    try {
        fs::create_directories(output.parent_path());
        // A leftover from an interrupted run would otherwise be opened and built upon.
        fs::remove(partial);
        build(options, partial);
        // The database is already closed when build returns, and an existing output is replaced
        // only after a complete build.
        fs::rename(partial, output);
    } catch (std::exception const& error) {
        std::cerr << "template builder: " << error.what() << '\n';
        fs::remove(partial);
        return 1;
    }
    return 0;
}
