#pragma once

// Social sign-in providers offered by the identity service, and the one rule
// that turns a typed e-mail into an account name. No GTK here: the fuzz
// target links it on its own.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vondi {

enum class AuthProvider { apple, google, facebook, amazon };

// "Apple", "Google", "Facebook", "Amazon".
std::string_view authProviderLabel(AuthProvider provider);

// The provider for a lower-case name ("apple", "sign_in_with_apple", "google",
// "facebook", "amazon", "login_with_amazon"); none for any other name.
std::optional<AuthProvider> authProviderForName(std::string_view lowerCaseName);

// The providers listed under auth.plugins.awsCognitoAuthPlugin.Auth.Default
// .socialProviders of the cloud client's configuration text, Apple first and
// the others in list order. Unknown names are dropped; anything malformed
// gives an empty list. Never throws.
std::vector<AuthProvider> socialProvidersFromCloudConfig(std::string_view configText);

// The e-mail without surrounding white space, in lower case; nothing else.
std::string normalizeAuthEmail(std::string_view email);

}  // namespace vondi
