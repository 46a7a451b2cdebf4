#pragma once

// Ids that make a chat request idempotent: the service drops a repeat that
// carries an id it has seen.

#include <string>

namespace vondi {

// 16 bytes from a secure random source, URL-safe base64 without "=":
// 22 characters. Throws std::runtime_error when the source fails.
std::string newChatRequestId();

}  // namespace vondi
