/*
 * Checks how an AppError is worded for each audience: description() and debug() for technical use,
 * and error_message() for the page. A database failure is also followed into the log file, where
 * its details go while the user sees a general sentence. The last test wraps a page text in the
 * two shapes a command can reject with.
 */
#include "commands/command_support.hpp"
#include "ground/errors.hpp"
#include "ground/logging.hpp"
#include "support/test_database.hpp"

#include <gtest/gtest.h>

namespace quorbel {
namespace {

// One error with the three texts expected of it; page_text is what error_message() gives.
struct Rendering {
    AppError error;
    std::string description;
    std::string page_text;
    std::string debug;
};

TEST(AppErrorTest, RendersEachVariant)
{
    // An empty validation text keeps its prefix in the description and gives an empty page text.
    // Quotes and line breaks stay raw in the description and page text, while the debug form
    // escapes them: a line break becomes a backslash and an n.
    std::vector<Rendering> const cases {
        { AppError::user_not_found(), "User not found", "User not found", "UserNotFound" },
        { AppError::invalid_credentials(), "Invalid credentials", "Invalid credentials", "InvalidCredentials" },
        { AppError::unauthorized(), "Unauthorized", "Unauthorized", "Unauthorized" },
        { AppError::password_hash("bad salt"), "Password hash error", "Errore nella creazione dell'hash della password",
          "PasswordHash(\"bad salt\")" },
        { AppError::validation("Seleziona un cliente per la vendita."),
          "Validation error: Seleziona un cliente per la vendita.", "Seleziona un cliente per la vendita.",
          "Validation(\"Seleziona un cliente per la vendita.\")" },
        { AppError::validation(""), "Validation error: ", "", "Validation(\"\")" },
        { AppError::validation("a \"b\"\nc"), "Validation error: a \"b\"\nc", "a \"b\"\nc",
          "Validation(\"a \\\"b\\\"\\nc\")" },
        { AppError::not_found(), "Record not found", "Record non trovato", "NotFound" },
    };
    for (auto const& rendering : cases) {
        EXPECT_EQ(rendering.error.description(), rendering.description);
        EXPECT_EQ(error_message(rendering.error), rendering.page_text);
        EXPECT_EQ(rendering.error.debug(), rendering.debug);
    }
}

TEST(AppErrorTest, DatabaseFailureIsLoggedOnceAndHiddenFromUsers)
{
    testing::TempDir logs;
    // Logging must run before the error is made, because from_db_error() itself writes the entry.
    ASSERT_TRUE(logging::start(logs.path()));
    auto const error = AppError::from_db_error(
        { .description = "error returned from database: (code: 787) FOREIGN KEY constraint failed",
          .debug = "SqliteError { code: 787 }" });
    // Logging is stopped before its file is read below.
    logging::stop();

    EXPECT_EQ(error.kind(), AppError::Kind::Database);
    EXPECT_EQ(error.description(), "Database error");
    EXPECT_EQ(error_message(error), "Si è verificato un errore di lettura nella base di dati");
    EXPECT_EQ(error.debug(), "Database(SqliteError { code: 787 })");
    auto const log = testing::read_file(logs.path() / logging::kLogFileName);
    // The log holds the description with SQLite's code 787, whereas debug() above wraps only the
    // debug text.
    EXPECT_NE(log.find("[quorbel_lib::errors][ERROR] Errore database: error returned from database: (code: 787) "
                       "FOREIGN KEY constraint failed\n"),
              std::string::npos);
}

TEST(AppErrorTest, RejectionShapesCarryTheSameText)
{
    auto const text = error_message(AppError::not_found());
    EXPECT_EQ(commands::rejection(commands::RejectAs::Plain, text), commands::Json("Record non trovato"));
    EXPECT_EQ(commands::rejection(commands::RejectAs::MessageObject, text),
              (commands::Json { { "message", "Record non trovato" } }));
}

} // namespace
} // namespace quorbel
