#pragma once

#include "web/router.hpp"

namespace quorbel::app {

// Every REST route of the program over this state, with the static files of
// `state.static_dir` behind them.
web::Router build_router(WebState state);

} // namespace quorbel::app
