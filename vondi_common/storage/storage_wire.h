#pragma once

// Decoding the replies of the identity pool (JSON) and of the storage service
// (XML errors). Failures carry the service's code and message and nothing of
// the request: no key, token or signature ever enters them.

#include "vondi_common/storage/signature_v4.h"

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vondi {

// A refusal of the storage service: its status, its code ("NoSuchKey",
// "AccessDenied", …; "HTTP_<status>" when the reply names none) and message.
class StorageServiceException : public std::runtime_error {
public:
    StorageServiceException(int status, std::string code, std::string message);
    int status() const { return status_; }
    const std::string& code() const { return code_; }
    const std::string& message() const { return message_; }

private:
    int status_;
    std::string code_;
    std::string message_;
};

namespace storage_wire {

// Temporary credentials of the identity pool; expiration in Unix seconds.
struct PoolCredentials {
    sigv4::Credentials credentials;
    std::int64_t expiration = 0;
};

// GetId: the identity id. Errors and malformed replies throw IdentityException.
std::string decodeIdentityIdReply(int status, const std::map<std::string, std::string>& headers,
                                  std::string_view body);
// GetCredentialsForIdentity: the credentials, all four members present.
PoolCredentials decodeCredentialsReply(int status, const std::map<std::string, std::string>& headers,
                                       std::string_view body);
// Throws StorageServiceException for a status outside 2xx; returns otherwise.
void checkStorageReply(int status, std::string_view body);

}  // namespace storage_wire

}  // namespace vondi
