/*
 * Packs the server address and public key, both fixed by build macros, into Settings; compilation
 * stops if either is undefined.
 */
#include "updater/updater_settings.hpp"

#if !defined(QUORBEL_UPDATE_SERVER) || !defined(QUORBEL_UPDATER_PUBKEY)
#error "QUORBEL_UPDATE_SERVER and QUORBEL_UPDATER_PUBKEY must come from the build settings"
#endif

namespace quorbel::updater {

Settings built_in_settings()
{
    return { .active = true, .server = QUORBEL_UPDATE_SERVER, .pubkey = QUORBEL_UPDATER_PUBKEY };
}

} // namespace quorbel::updater
