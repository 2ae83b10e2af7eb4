/*
 * Reads and adds label templates and looks up lot status codes, one SQL statement per call, with a
 * database failure handed back in the Result.
 */
#include "repositories/label_repository.hpp"

#include "db/row_reading.hpp"

namespace quorbel::label_repository {

Result<std::int64_t> count_templates(db::Connection& connection)
{
    // COUNT without GROUP BY gives exactly one row, 0 for an empty table, so front() has an
    // element once TRY has passed.
    auto const counts = TRY(
        connection.query<std::int64_t>("SELECT COUNT(*) AS count FROM label_templates", db::read<std::int64_t>));
    return counts.front();
}

Result<void> insert_default_template(db::WriteTransaction& transaction, std::int64_t user_id)
{
    // The eight bound values follow the column order, skipping template_data and active, which the
    // SQL text fixes as '{}' and 1.
    TRY(transaction.execute(
        "INSERT INTO label_templates (name, code, description, paper_width_mm, paper_height_mm, orientation, "
        "template_data, available_fields, active, created_by) VALUES (?, ?, ?, ?, ?, ?, '{}', ?, 1, ?)",
        "Etichetta alimento 60x40", "LABEL_FOOD_60x40",
        "Etichetta standard per alimenti al banco/laboratorio (60x40 mm)", 60.0, 40.0, "portrait",
        "company_name,food_name,allergens,storage,lot_number,production_date,expiration_date", user_id));
    return {};
}

Result<std::vector<LabelTemplate>> get_active_templates(db::Connection& connection)
{
    // The column list and the row reader both come from LabelTemplate, which keeps them in step.
    return connection.query<LabelTemplate>("SELECT " + db::columns_of<LabelTemplate>()
                                               + " FROM label_templates WHERE active = 1 ORDER BY name",
                                           db::read<LabelTemplate>);
}

Result<std::string> get_status_code(db::Connection& connection, std::int64_t status_id)
{
    return db::query_one<std::string>(connection, "SELECT code FROM lot_status WHERE id = ?", db::read<std::string>,
                                      status_id);
}

} // namespace quorbel::label_repository
