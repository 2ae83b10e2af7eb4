/*
 * Builds the errors that carry data and turns any error into text for three readers. `description`
 * gives a short English line, `debug` adds the stored details for the log, and `error_message`
 * gives the text for the pages. Each one switches on the kind, so a new kind needs a case in each,
 * and in `kind_name` as well.
 */
#include "ground/errors.hpp"

#include "ground/logging.hpp"

#include <fmt/format.h>

namespace quorbel {

namespace {

constexpr std::string_view kErrorsTarget = "quorbel_lib::errors";

std::string_view kind_name(AppError::Kind kind)
{
    switch (kind) {
    case AppError::Kind::Database:
        return "Database";
    case AppError::Kind::UserNotFound:
        return "UserNotFound";
    case AppError::Kind::InvalidCredentials:
        return "InvalidCredentials";
    case AppError::Kind::Unauthorized:
        return "Unauthorized";
    case AppError::Kind::PasswordHash:
        return "PasswordHash";
    case AppError::Kind::Validation:
        return "Validation";
    case AppError::Kind::NotFound:
        return "NotFound";
    }
    // Reached only by a value outside the enumerators; with no default label, compilers can warn
    // about a kind left out above.
    return "Unknown";
}

} // namespace

AppError AppError::from_db_error(DatabaseFailure failure)
{
    // Logging comes first because `failure` is moved into the error just below.
    logging::error(kErrorsTarget, "Errore database: " + failure.description);
    AppError error(Kind::Database);
    error.m_database = std::move(failure);
    return error;
}

// The library's message shows up in `debug` and `payload`, while `description` and `error_message`
// keep to a fixed text.
AppError AppError::password_hash(std::string library_message)
{
    return AppError(Kind::PasswordHash, std::move(library_message));
}

AppError AppError::validation(std::string message) { return AppError(Kind::Validation, std::move(message)); }

std::string AppError::description() const
{
    switch (m_kind) {
    case Kind::Database:
        return m_database.cause == DatabaseFailure::Cause::DiskFull ? "Database error: disk full" : "Database error";
    case Kind::UserNotFound:
        return "User not found";
    case Kind::InvalidCredentials:
        return "Invalid credentials";
    case Kind::Unauthorized:
        return "Unauthorized";
    case Kind::PasswordHash:
        return "Password hash error";
    case Kind::Validation:
        return "Validation error: " + m_payload;
    case Kind::NotFound:
        return "Record not found";
    }
    return {};
}

std::string AppError::debug() const
{
    switch (m_kind) {
    case Kind::Database:
        return fmt::format("Database({})", m_database.debug);
    case Kind::PasswordHash:
    case Kind::Validation:
        // Quoting escapes line breaks, so a payload cannot split the log line: a"b becomes
        // Validation("a\"b").
        return fmt::format("{}({})", kind_name(m_kind), debug_quoted(m_payload));
    default:
        return std::string(kind_name(m_kind));
    }
}

std::string error_message(AppError const& error)
{
    switch (error.kind()) {
    case AppError::Kind::Database:
        if (error.has_cause(DatabaseFailure::Cause::DiskFull))
            return "Il disco è pieno: i dati non sono stati salvati. Liberare spazio sul disco e riprovare.";
        return "Si è verificato un errore di lettura nella base di dati";
    case AppError::Kind::UserNotFound:
        return "User not found";
    case AppError::Kind::InvalidCredentials:
        return "Invalid credentials";
    case AppError::Kind::Unauthorized:
        return "Unauthorized";
    case AppError::Kind::PasswordHash:
        return "Errore nella creazione dell'hash della password";
    // The payload is shown as it stands, so whoever creates a validation error must word it for
    // the user.
    case AppError::Kind::Validation:
        return error.payload();
    case AppError::Kind::NotFound:
        return "Record non trovato";
    }
    return {};
}

std::string debug_quoted(std::string_view text)
{
    std::string quoted = "\"";
    for (char const c : text) {
        switch (c) {
        case '"':
            quoted += "\\\"";
            break;
        case '\\':
            quoted += "\\\\";
            break;
        case '\n':
            quoted += "\\n";
            break;
        case '\r':
            quoted += "\\r";
            break;
        case '\t':
            quoted += "\\t";
            break;
        case '\0':
            quoted += "\\0";
            break;
        default:
            if (auto const byte = static_cast<unsigned char>(c); byte < 0x20 || byte == 0x7f)
                quoted += fmt::format("\\u{{{:x}}}", byte);
            else
                quoted += c;
        }
    }
    quoted += '"';
    return quoted;
}

} // namespace quorbel
