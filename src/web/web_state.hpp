#pragma once

#include "db/pool.hpp"
#include "services/access_token_service.hpp"

#include <filesystem>
#include <memory>

namespace quorbel {

// What every LAN request handler works on. Built once per server start and
// never changed; handlers take their own copy, which shares the pool.
struct WebState {
    std::filesystem::path static_dir;
    std::filesystem::path locales_dir;
    std::filesystem::path data_dir;
    std::shared_ptr<db::Pool> pool;
    // Shared by every copy: the tokens the server has already confirmed.
    std::shared_ptr<access_token_service::TokenCache> tokens;
};

} // namespace quorbel
