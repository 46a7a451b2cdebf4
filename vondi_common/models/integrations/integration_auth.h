#pragma once

// The credentials a new or changed connected account sends as its "auth"
// object. They are only ever written into that request body: no text form,
// nothing that a log or an error message could pick up.

#include "vondi_common/utils/json.h"

#include <memory>
#include <optional>
#include <string>

namespace vondi {

class IntegrationAuth {
public:
    virtual ~IntegrationAuth() = default;
    virtual Json toJson() const = 0;
};

using IntegrationAuthPtr = std::shared_ptr<const IntegrationAuth>;

class FergusAuth final : public IntegrationAuth {
public:
    explicit FergusAuth(std::string apiToken) : apiToken(std::move(apiToken)) {}
    std::string apiToken;
    Json toJson() const override;
};

class DizaredezedAuth final : public IntegrationAuth {
public:
    explicit DizaredezedAuth(std::string apiToken) : apiToken(std::move(apiToken)) {}
    std::string apiToken;
    Json toJson() const override;
};

class PrimeEcoAuth final : public IntegrationAuth {
public:
    std::optional<std::string> username;
    std::optional<std::string> password;
    std::optional<std::string> clientId;
    std::optional<std::string> clientSecret;
    Json toJson() const override;
};

}  // namespace vondi
