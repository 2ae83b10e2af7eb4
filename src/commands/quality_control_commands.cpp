#include "commands/quality_control_commands.hpp"

#include "commands/service_commands.hpp"
#include "services/quality_control_service.hpp"

namespace quorbel::commands {

namespace {

constexpr auto kShape = app::RejectAs::Plain;
constexpr std::string_view kTarget = "quorbel_lib::commands::quality_control_commands";

} // namespace

void register_quality_control_commands(app::CommandTable& table)
{
    table.add("create_qc", app::user_write_command<InternalQcDto>("data", kShape, { kTarget, "create_qc error: " },
                                                                  quality_control_service::create_qc));
    table.add("update_qc", app::user_write_command<InternalQcDto>("data", kShape, { kTarget, "update_qc error: " },
                                                                  quality_control_service::update_qc));
    table.add("delete_qc", app::user_write_command<std::int64_t>("qcId", kShape, { kTarget, "delete_qc error: " },
                                                                 quality_control_service::delete_qc));
    table.add("get_qcs", app::windowed_listing_command<QualityControlListQuery>(kShape, { kTarget, "get_qcs error: " },
                                                                               quality_control_service::get_qcs,
                                                                               quality_control_service::get_qc_window));
    table.add("get_qc_by_id", app::argument_command<std::int64_t>("qcId", kShape, { kTarget, "get_qc_by_id error: " },
                                                                  quality_control_service::get_qc_by_id));
}

} // namespace quorbel::commands
