/*
 * Turns an access token sent as a JSON body into the identity of its owner. The token yields an
 * owner id, the id yields the user record, and the answer carries the id, a trimmed display name
 * and the role. A failed lookup at either step is answered by internal_error, a token without an
 * owner by unauthorized.
 */
#include "web/handlers/auth_handlers.hpp"

#include "repositories/user_repository.hpp"
#include "services/access_token_service.hpp"

namespace quorbel::handlers {

namespace {

bool is_white_space(char32_t const c)
{
    return (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0x85 || c == 0xa0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200a)
        || c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f || c == 0x3000;
}

// The code point at the start of a valid UTF-8 text, with its length in bytes.
std::pair<char32_t, std::size_t> first_code_point(std::string_view text)
{
    auto const lead = static_cast<unsigned char>(text[0]);
    std::size_t const length = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
    // A sequence cut short yields code point 0, which is not white space, so trimming stops there.
    if (length > text.size())
        return { 0, 1 };
    // The mask keeps the payload bits of the lead byte. For the bytes C2 A0, length 2 gives 0xc2 &
    // 0x1f = 2, and (2 << 6) | 0x20 = 0xa0, the no-break space.
    char32_t c = length == 1 ? lead : lead & (0x7f >> length);
    for (std::size_t i = 1; i < length; ++i)
        c = (c << 6) | (static_cast<unsigned char>(text[i]) & 0x3f);
    return { c, length };
}

// Steps back over continuation bytes (10xxxxxx). The text must not be empty, or size() - 1 wraps
// around.
std::size_t last_code_point_start(std::string_view text)
{
    auto start = text.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xc0) == 0x80)
        --start;
    return start;
}

// Trims Unicode white space, which names typed on phones may end with.
std::string trim_white_space(std::string_view text)
{
    while (!text.empty()) {
        auto const [c, length] = first_code_point(text);
        if (!is_white_space(c))
            break;
        text.remove_prefix(length);
    }
    while (!text.empty()) {
        auto const start = last_code_point_start(text);
        if (!is_white_space(first_code_point(text.substr(start)).first))
            break;
        text.remove_suffix(text.size() - start);
    }
    return std::string(text);
}

Result<DbUser> read_owner(db::Pool& pool, std::int64_t id)
{
    auto connection = TRY(pool.acquire());
    return user_repository::get_user_by_id(*connection, id);
}

} // namespace

web::Response authenticate_token(WebState const& state, web::JsonBody<AuthRequest> request)
{
    auto owner_id = access_token_service::validate_token(*state.pool, request.value.token);
    if (!owner_id)
        return internal_error(std::move(owner_id.error()));
    if (!*owner_id)
        return auth::unauthorized("Token non valido");
    auto owner = read_owner(*state.pool, **owner_id);
    if (!owner)
        return internal_error(std::move(owner.error()));
    // An empty first or last name leaves the joining space at one end, and the trim removes it.
    return web::reply::json(records::to_json(AuthResponse {
        .user_id = **owner_id,
        .user_name = trim_white_space(owner->first_name + " " + owner->last_name),
        .role = std::move(owner->role),
    }));
}

void register_auth_routes(web::Router& router) { router.add_public(web::http::verb::post, "/api/auth", authenticate_token); }

} // namespace quorbel::handlers
