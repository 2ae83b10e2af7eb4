/*
 * Sets five registry writes against another writer that commits the same code first, and checks
 * that each is refused with its own text. A table of cases pairs the other writer's SQL with the
 * service call, and one loop plays them in order. The database is not reset between cases, so the
 * rows of earlier cases stay and the counts are taken relative to the start of each case.
 */
#include "services/department_service.hpp"
#include "services/document_category_service.hpp"
#include "services/issue_category_service.hpp"
#include "services/issue_type_service.hpp"
#include "support/held_write.hpp"
#include "support/test_database.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace quorbel {
namespace {

using testing::CoreTest;

// Starts with one category and one type, both with id 1, whose codes CA and TI differ from the
// codes the cases compete for.
class CodedRegistryTest : public CoreTest {
protected:
    void SetUp() override
    {
        start();
        // The category goes in first because the type refers to it by id.
        execute_sql("INSERT INTO issue_categories (id, code, name, created_by) VALUES (1, 'CA', 'Categoria', 1);"
                    "INSERT INTO issue_types (id, issue_category_id, code, name, created_by) "
                    "VALUES (1, 1, 'TI', 'Tipo', 1)");
    }

    // Drops the value of a successful answer and passes an error on, so that services with
    // different result types all fit the one function signature held by Case.
    template <class T>
    static Result<void> written(Result<T> answer)
    {
        TRY(std::move(answer));
        return {};
    }
};

// Another writer takes the code and commits before the registry's write has
// its turn: the code is checked on the write's own transaction, so the
// write is refused with the registry's text and stores nothing, no row and
// no audit row.
TEST_F(CodedRegistryTest, ACodeTakenBeforeTheWritesTurnIsRefusedAndNothingIsWritten)
{
    struct Case {
        char const* label;
        // The table whose rows are counted before and after the write; it must be the one that
        // taking_the_code inserts into.
        char const* table;
        std::string taking_the_code;
        // The lambdas capture the fixture by reference and run inside the test body, so pool() is
        // still valid when they are called.
        std::function<Result<void>()> write;
        char const* refusal;
    };
    std::vector<Case> const cases {
        { "new issue category", "issue_categories",
          "INSERT INTO issue_categories (code, name, created_by) VALUES ('AA', 'Altra', 1)",
          [&] {
              return written(issue_category_service::create_issue_category(
                  pool(), { .code = "AA", .name = "Nuova", .description = std::nullopt }, 1));
          },
          "Codice categoria già in uso. Scegli un codice diverso." },
        { "new issue type", "issue_types",
          "INSERT INTO issue_types (issue_category_id, code, name, created_by) VALUES (1, 'AA', 'Altro', 1)",
          [&] {
              return written(issue_type_service::create_issue_type(pool(),
                                                                   { .issue_category_id = 1,
                                                                     .code = "AA",
                                                                     .name = "Nuovo",
                                                                     .description = std::nullopt,
                                                                     .severity_default = std::nullopt },
                                                                   1));
          },
          "Codice tipo già in uso. Scegli un codice diverso." },
        { "issue type given the code", "issue_types",
          "INSERT INTO issue_types (issue_category_id, code, name, created_by) VALUES (1, 'BB', 'Altro', 1)",
          [&] {
              // Type 1 keeps its category and name and would change only its code, from TI to BB.
              // The case before has left a row with AA in this table, so this one competes for a
              // different code.
              return written(issue_type_service::update_issue_type(pool(),
                                                                   { .id = 1,
                                                                     .issue_category_id = 1,
                                                                     .code = "BB",
                                                                     .name = "Tipo",
                                                                     .description = std::nullopt,
                                                                     .severity_default = std::nullopt,
                                                                     .active = 1 },
                                                                   1));
          },
          "Codice tipo già in uso. Scegli un codice diverso." },
        { "new document category", "document_categories",
          "INSERT INTO document_categories (code, name) VALUES ('AA', 'Altra')",
          [&] {
              // This is the only one of the five calls that takes no user id.
              return written(document_category_service::create_document_category(
                  pool(), { .code = "AA", .name = "Nuova", .description = std::nullopt, .sort_order = std::nullopt }));
          },
          "Codice categoria già in uso. Scegli un codice diverso." },
        { "new department", "departments", "INSERT INTO departments (code, name, created_by) VALUES ('AA', 'Altro', 1)",
          [&] {
              return written(department_service::create_department(
                  pool(), { .code = "AA", .name = "Nuovo", .description = std::nullopt }, 1));
          },
          "Codice reparto già in uso. Scegli un codice diverso." },
    };
    // Counted once, after the setup and before the first case. One audit row left by any refused
    // write would make the comparison at the end fail.
    auto const journal_before = query_text("SELECT COUNT(*) FROM audit_logs");
    for (auto const& c : cases) {
        SCOPED_TRACE(c.label);
        // Counted anew for each case because issue_types is used twice: it goes from 1 row to 2 in
        // the second case and from 2 to 3 in the third.
        auto const rows_before = query_text(std::string("SELECT COUNT(*) FROM ") + c.table);
        auto const answer = testing::write_after_held_change(pool(), c.taking_the_code, c.write);
        // Stops the test if the write got through, since there would then be no error to read.
        ASSERT_FALSE(answer);
        EXPECT_EQ(error_message(answer.error()), c.refusal);
        // One row more, not two: the other writer's row has stayed and the refused write has added
        // none.
        EXPECT_EQ(query_text(std::string("SELECT COUNT(*) FROM ") + c.table),
                  std::to_string(std::stoi(rows_before) + 1))
            << "only the other writer's row";
        // This matters for the update case. The row count rises by one there whether or not type 1
        // was changed, so only its code shows that TI was not replaced by BB.
        EXPECT_EQ(query_text("SELECT code FROM issue_types WHERE id = 1"), "TI");
    }
    EXPECT_EQ(query_text("SELECT COUNT(*) FROM audit_logs"), journal_before);
}

} // namespace
} // namespace quorbel
