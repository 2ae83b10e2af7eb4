#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <utility>

namespace quorbel {

// A failure of the database layer as SQLite or the pool reported it. Only the
// log ever shows it; users see the fixed database text instead.
struct DatabaseFailure {
    std::string description;
    std::string debug;
    // SQLite's extended result code; 0 when the failure did not come from SQLite.
    int code { 0 };
    // The causes the user can do something about: wait while the file is
    // replaced, or free space on the disk.
    enum class Cause { Other, Closed, DiskFull };
    Cause cause { Cause::Other };
};

class [[nodiscard]] AppError {
public:
    enum class Kind {
        Database,
        UserNotFound,
        InvalidCredentials,
        Unauthorized,
        PasswordHash,
        Validation,
        NotFound,
    };

    // Every database failure passes through here, so it is logged exactly once
    // before any caller sees it.
    static AppError from_db_error(DatabaseFailure failure);
    static AppError user_not_found() { return AppError(Kind::UserNotFound); }
    static AppError invalid_credentials() { return AppError(Kind::InvalidCredentials); }
    static AppError unauthorized() { return AppError(Kind::Unauthorized); }
    static AppError password_hash(std::string library_message);
    static AppError validation(std::string message);
    static AppError not_found() { return AppError(Kind::NotFound); }

    Kind kind() const { return m_kind; }
    // A database failure of one of the causes the user can act on.
    bool has_cause(DatabaseFailure::Cause cause) const { return m_kind == Kind::Database && m_database.cause == cause; }
    // The text a Validation or PasswordHash error carries; empty for the others.
    std::string const& payload() const { return m_payload; }

    // English one-line description; LAN clients receive it with status 500.
    // A full disk is named, so that someone frees space rather than looks for
    // a fault in the data.
    std::string description() const;
    // Variant name with its payload, for the log lines of failed commands.
    std::string debug() const;

private:
    explicit AppError(Kind kind, std::string payload = {})
        : m_kind(kind)
        , m_payload(std::move(payload))
    {
    }

    Kind m_kind;
    std::string m_payload;
    DatabaseFailure m_database;
};

// The text the pages show for an error.
std::string error_message(AppError const& error);

// A text in double quotes with the escapes of a debug dump.
std::string debug_quoted(std::string_view text);

// The answer of whatever can fail: its value or the AppError. A class of its
// own only to be nodiscard, which std::expected is not in libstdc++ 12: a
// dropped result, an error nobody looked at, is a compiler warning.
template <class T>
class [[nodiscard]] Result : public std::expected<T, AppError> {
public:
    using std::expected<T, AppError>::expected;
};

// A request the rules turn down, with the text its caller shows; it converts
// to the failure of any `Result<T>`.
inline std::unexpected<AppError> refused(std::string message)
{
    return std::unexpected(AppError::validation(std::move(message)));
}

} // namespace quorbel

// Evaluates an expected once; on error returns the error from the enclosing
// function, otherwise the whole expression is the value. Works for any pair of
// error types where the caller's can be built from the callee's.
#define QUORBEL_TRY_IMPL(result, expression, return_keyword)                                                           \
    __extension__({                                                                                                    \
        auto&& result = (expression);                                                                                  \
        if (!result.has_value())                                                                                       \
            return_keyword std::unexpected(std::move(result).error());                                                 \
        *std::move(result);                                                                                            \
    })
#define QUORBEL_TRY_NAME(line) quorbel_try_result_##line
#define QUORBEL_TRY_NAME_AT(line) QUORBEL_TRY_NAME(line)
#define TRY(...) QUORBEL_TRY_IMPL(QUORBEL_TRY_NAME_AT(__COUNTER__), (__VA_ARGS__), return )
#define CO_TRY(...) QUORBEL_TRY_IMPL(QUORBEL_TRY_NAME_AT(__COUNTER__), (__VA_ARGS__), co_return )
