#include "repositories/database_repository.hpp"

namespace quorbel::database_repository {

Result<void> write_snapshot(db::Connection& connection, std::filesystem::path const& file)
{
    db::Connection::WholeFileWalk const walk { connection };
    TRY(connection.execute("VACUUM INTO ?", file.string()));
    return {};
}

} // namespace quorbel::database_repository
