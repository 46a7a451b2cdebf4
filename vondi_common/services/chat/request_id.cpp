/*
 * Encodes fresh random bytes on each call; a retry must reuse its id.
 */
#include "vondi_common/services/chat/request_id.h"

#include "vondi_common/identity/identity_crypto.h"

namespace vondi {

std::string newChatRequestId() { return identity::base64UrlEncode(identity::secureRandomBytes(16)); }

}  // namespace vondi
