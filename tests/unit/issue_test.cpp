/*
 * Checks the commands that create, change, delete and list issue categories and the issue types
 * that belong to them, mostly by the exact error text a client receives. Requests go through
 * call() into a fresh database, so ids start at 1 and the tests name rows by number. A test must
 * log in before it creates anything, and a type needs an existing category. Deleting marks a row
 * inactive and keeps it, which is why codes stay taken and deleted rows still show up in lists.
 */
#include "repositories/issue_type_repository.hpp"
#include "support/test_database.hpp"

#include <gtest/gtest.h>

namespace quorbel {
namespace {

using commands::Json;
using testing::CoreTest;

// The error shape of the create, update and delete commands. A failed list read returns a bare
// string instead, as the last test shows.
Json message(std::string const& text) { return { { "message", text } }; }

class IssueTest : public CoreTest {
protected:
    // Does not log in, so that a test can also check the refusal without a user.
    void SetUp() override { start(); }

    // Without a description the key is still sent, holding null, which is stored as null and stays
    // distinct from an empty string.
    CallResult create_category(Json const& code, Json const& name, Json description = nullptr)
    {
        return call(
            "create_issue_category",
            { { "category", { { "code", code }, { "name", name }, { "description", std::move(description) } } } });
    }

    CallResult create_type(std::int64_t category, Json const& code, Json const& name)
    {
        return call("create_issue_type",
                    { { "issueType", { { "issue_category_id", category }, { "code", code }, { "name", name } } } });
    }

    // An update sends the active flag too: the default of 1 keeps the category active, 0 switches
    // it off.
    static Json category_change(std::int32_t id, std::string const& code, std::string const& name, int active = 1)
    {
        return { { "category", { { "id", id }, { "code", code }, { "name", name }, { "active", active } } } };
    }

    static Json type_change(std::int32_t id, std::int64_t category, std::string const& code, std::string const& name)
    {
        return {
            { "issueType",
              { { "id", id }, { "issue_category_id", category }, { "code", code }, { "name", name }, { "active", 1 } } }
        };
    }
};

TEST_F(IssueTest, CategoriesAreCheckedCodeFirstAndKeepTheirDescriptionAsSent)
{
    EXPECT_EQ(create_category("TE", "Temperatura").error(), message("Nessun utente autenticato"));
    login_as_owner();
    // Trimming leaves one character that takes two bytes in UTF-8, so the length must be counted
    // in characters. The name is too short as well, which shows that the code is checked first.
    EXPECT_EQ(create_category(" é ", "X").error(),
              message("Il codice della categoria deve essere di almeno 2 caratteri"));
    // U+2003 is a Unicode space. Were it not trimmed, the name would count two characters and
    // pass.
    EXPECT_EQ(create_category("TE", "\u2003X").error(),
              message("La denominazione della categoria deve essere di almeno 2 caratteri"));

    auto const created = create_category(" TE ", " Temperatura ", "");
    ASSERT_TRUE(created) << created.error().dump();
    // The creation time differs from run to run, so it is compared with itself; the other fields
    // are fixed. Code and name come back trimmed, and the empty description stays empty.
    EXPECT_EQ(*created,
              Json({ { "id", 1 },
                     { "code", "TE" },
                     { "name", "Temperatura" },
                     { "description", "" },
                     { "active", 1 },
                     { "created_at", (*created)["created_at"] },
                     { "created_by", 1 },
                     { "updated_at", "" },
                     { "updated_by", 0 } }));
    EXPECT_TRUE((*create_category("IM", "Imballo"))["description"].is_null());
}

TEST_F(IssueTest, CategoryCodesStayReservedAndChangesOfUnknownIdsAreNotFound)
{
    login_as_owner();
    ASSERT_TRUE(create_category("TE", "Temperatura"));
    ASSERT_TRUE(create_category("IM", "Imballo"));
    EXPECT_EQ(call("delete_issue_category", { { "categoryId", 1 } }), Json(nullptr));
    // Deleting an already inactive row succeeds again, because the row still exists.
    EXPECT_EQ(call("delete_issue_category", { { "categoryId", 1 } }), Json(nullptr));
    EXPECT_EQ(create_category("TE", "Altro").error(),
              message("Codice categoria già in uso. Scegli un codice diverso."));
    EXPECT_EQ(call("update_issue_category", category_change(2, "TE", "Imballo")).error(),
              message("Codice categoria già in uso. Scegli un codice diverso."));

    // Sending a category its own code is no conflict; the uniqueness check has to leave out the
    // row being changed.
    auto const kept = call("update_issue_category", category_change(2, "IM", "Imballaggio", 0));
    ASSERT_TRUE(kept);
    EXPECT_EQ((*kept)["active"], Json(0));
    EXPECT_EQ((*kept)["updated_by"], Json(1));

    EXPECT_EQ(call("update_issue_category", category_change(9, "ZZ", "Nuova")).error(), message("Record non trovato"));
    EXPECT_EQ(call("delete_issue_category", { { "categoryId", 9 } }).error(), message("Record non trovato"));

    auto const listed = *call("get_issue_categories");
    ASSERT_EQ(listed.size(), 2U);
    // Row 2 comes before row 1, so the list is not in id order, and the deleted category is still
    // in it.
    EXPECT_EQ(listed[0]["name"], Json("Imballaggio"));
    EXPECT_EQ(listed[1]["active"], Json(0));
}

TEST_F(IssueTest, TypesAreCheckedCodeNameThenCategory)
{
    login_as_owner();
    ASSERT_TRUE(create_category("TE", "Temperatura"));
    // Category 0 is wrong in the first three calls. Each call mends one earlier field, so the next
    // check in line becomes the one that answers.
    EXPECT_EQ(create_type(0, "X", "Y").error(), message("Il codice del tipo deve essere di almeno 2 caratteri"));
    EXPECT_EQ(create_type(0, "AL", "Y").error(),
              message("La denominazione del tipo deve essere di almeno 2 caratteri"));
    EXPECT_EQ(create_type(0, "AL", "Alta").error(), message("Seleziona una categoria per il tipo di problema"));
    // A nonzero id passes the selection check and fails only when the row is stored.
    EXPECT_EQ(create_type(7, "AL", "Alta").error(), message("Si è verificato un errore di lettura nella base di dati"))
        << "a category that does not exist is refused by the schema";

    auto const created = create_type(1, " AL ", "Alta");
    ASSERT_TRUE(created);
    EXPECT_EQ((*created)["issue_category_id"], Json(1));
    EXPECT_TRUE((*created)["severity_default"].is_null());
    EXPECT_EQ(create_type(1, "AL", "Altra").error(), message("Codice tipo già in uso. Scegli un codice diverso."));
    EXPECT_TRUE(call("update_issue_type", type_change(1, 1, "AL", "Alta temperatura")));
    EXPECT_EQ(call("update_issue_type", type_change(5, 1, "BB", "Bassa")).error(), message("Record non trovato"));
    EXPECT_EQ(call("delete_issue_type", { { "issueTypeId", 1 } }), Json(nullptr));
    EXPECT_EQ(call("delete_issue_type", { { "issueTypeId", 5 } }).error(), message("Record non trovato"));
    EXPECT_EQ((*call("get_issue_types"))[0]["active"], Json(0));

    auto connection = pool().acquire();
    EXPECT_EQ(issue_type_repository::get_by_id(**connection, 1)->name, "Alta temperatura") << "inactive types are read";
    EXPECT_FALSE(issue_type_repository::get_by_id(**connection, 5));
}

TEST_F(IssueTest, IdsBeyondThirtyTwoBitsFailTheRead)
{
    login_as_owner();
    ASSERT_TRUE(create_category("TE", "Temperatura"));
    // 4294967296 is 2^32. Cut down to 32 bits it would become 0 and pass for an inactive row, so
    // the read must fail instead.
    execute_sql("UPDATE issue_categories SET active = 4294967296");
    EXPECT_EQ(call("get_issue_categories").error(), Json("Si è verificato un errore di lettura nella base di dati"));
    EXPECT_NE(log_text().find("Failed to load issue_categories: Database(ColumnDecode("), std::string::npos);
}

} // namespace
} // namespace quorbel
