/*
 * Maps provider names to enum values and labels, reads the provider list out of a configuration
 * text, and normalizes e-mails. The list reader lowers each entry's case before the name lookup,
 * because that lookup compares exactly.
 */
#include "vondi_common/utils/auth_utils.h"

#include "vondi_common/utils/json.h"
#include "vondi_common/utils/text.h"

#include <algorithm>

namespace vondi {

std::string_view authProviderLabel(AuthProvider provider) {
    switch (provider) {
    case AuthProvider::apple: return "Apple";
    case AuthProvider::google: return "Google";
    case AuthProvider::facebook: return "Facebook";
    case AuthProvider::amazon: return "Amazon";
    }
    return "";
}

std::optional<AuthProvider> authProviderForName(std::string_view name) {
    if (name == "apple" || name == "sign_in_with_apple") return AuthProvider::apple;
    if (name == "google") return AuthProvider::google;
    if (name == "facebook") return AuthProvider::facebook;
    if (name == "amazon" || name == "login_with_amazon") return AuthProvider::amazon;
    return std::nullopt;
}

std::vector<AuthProvider> socialProvidersFromCloudConfig(std::string_view configText) {
    try {
        // The configuration is a small local document; the limits only keep a hostile one cheap.
        const Json config = Json::parse(configText, JsonLimits{.maxDepth = 64});
        if (!config.is_object()) return {};
        const Json* node = &config;
        // Each step needs an object holding the next key; a missing or null member anywhere on the
        // path ends with an empty list.
        for (std::string_view key : {"auth", "plugins", "awsCognitoAuthPlugin", "Auth", "Default", "socialProviders"}) {
            if (!node->is_object()) return {};
            node = node->findMember(key);
            if (!node || node->is_null()) return {};
        }
        if (!node->is_array()) return {};
        std::vector<AuthProvider> providers;
        for (const Json& element : *node) {
            // An element that is not a string becomes its JSON text, such as 5 or {}, which
            // matches no provider name and is dropped.
            const std::string name = element.is_string() ? element.get<std::string>() : element.dump();
            if (auto provider = authProviderForName(lowerCaseForMatching(name))) providers.push_back(*provider);
        }
        // The stable form keeps the others in order: google, apple, facebook becomes apple,
        // google, facebook. Duplicates stay.
        std::stable_partition(providers.begin(), providers.end(),
                              [](AuthProvider p) { return p == AuthProvider::apple; });
        return providers;
    } catch (...) {
        // Parse errors and exceeded limits end here as well.
        return {};
    }
}

std::string normalizeAuthEmail(std::string_view email) {
    return lowerCaseForMatching(trimWhitespace(email));
}

}  // namespace vondi
