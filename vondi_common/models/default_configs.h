#pragma once

#include "engine/async/future.h"
#include "vondi_common/models/any_value.h"
#include "vondi_common/models/skeleton_model.h"
#include "vondi_common/utils/json.h"

#include <memory>
#include <optional>
#include <string>

namespace vondi {

class HttpClientWrapper;

// The backend's default settings for one country.
class DefaultConfigs : public BaseModel {
public:
    std::string country;
    std::optional<double> labourRate;
    std::optional<double> marginRate;
    std::optional<double> materialRate;
    std::optional<double> taxRate;
    std::optional<std::string> taxName;
    std::optional<std::string> currency;
    std::optional<std::string> currencySymbol;
    std::optional<std::string> unitSystem;

    DefaultConfigs() = default;
    DefaultConfigs(std::string id, std::string country) : BaseModel(std::move(id)), country(std::move(country)) {}

    // "id" and "country" must be texts; the rates any JSON number.
    static DefaultConfigs fromJson(const Json& json);
    Json toJson() const override;
    // Every key of the wire form, with the values as held (none as null).
    AnyMap toMap() const override;

    // GET /go-api/default-configs/<country> through httpClient, else the
    // shared client. None when the backend has no defaults for the country
    // (404); other failures reach the caller.
    static engine::Future<std::optional<DefaultConfigs>> getByCountry(
        std::string country, std::shared_ptr<HttpClientWrapper> httpClient = nullptr);

private:
    friend class User;
    // The container's shared client; StateError when no global container is registered.
    static engine::Future<std::shared_ptr<HttpClientWrapper>> getSharedHttpClient_();
};

}  // namespace vondi
