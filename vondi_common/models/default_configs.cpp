#include "vondi_common/models/default_configs.h"

#include "vondi_common/api/api_error.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/api/shared_http_client.h"

#include <stdexcept>

namespace vondi {

DefaultConfigs DefaultConfigs::fromJson(const Json& json) {
    requireObject(json);
    DefaultConfigs configs(requiredText(json, "id"), requiredText(json, "country"));
    configs.labourRate = optionalDouble(json, "labourRate");
    configs.marginRate = optionalDouble(json, "marginRate");
    configs.materialRate = optionalDouble(json, "materialRate");
    configs.taxRate = optionalDouble(json, "taxRate");
    configs.taxName = optionalText(json, "taxName");
    configs.currency = optionalText(json, "currency");
    configs.currencySymbol = optionalText(json, "currencySymbol");
    configs.unitSystem = optionalText(json, "unitSystem");
    configs.createdAt = optionalDateTime(json, "createdAt");
    configs.updatedAt = optionalDateTime(json, "updatedAt");
    configs.deletedAt = optionalDateTime(json, "deletedAt");
    return configs;
}

Json DefaultConfigs::toJson() const {
    Json json = Json::object();
    json["id"] = id;
    json["country"] = country;
    auto put = [&json](const char* key, const auto& value) {
        if (value) json[key] = *value;
    };
    put("labourRate", labourRate);
    put("marginRate", marginRate);
    put("materialRate", materialRate);
    put("taxRate", taxRate);
    put("taxName", taxName);
    put("currency", currency);
    put("currencySymbol", currencySymbol);
    put("unitSystem", unitSystem);
    put("createdAt", formatDateTime(createdAt));
    put("updatedAt", formatDateTime(updatedAt));
    put("deletedAt", formatDateTime(deletedAt));
    return json;
}

AnyMap DefaultConfigs::toMap() const {
    return AnyMap{
        {"id", id},
        {"country", country},
        {"labourRate", labourRate},
        {"marginRate", marginRate},
        {"materialRate", materialRate},
        {"taxRate", taxRate},
        {"taxName", taxName},
        {"currency", currency},
        {"currencySymbol", currencySymbol},
        {"unitSystem", unitSystem},
        {"createdAt", createdAt},
        {"updatedAt", updatedAt},
        {"deletedAt", deletedAt},
    };
}

engine::Future<std::optional<DefaultConfigs>> DefaultConfigs::getByCountry(
    std::string country, std::shared_ptr<HttpClientWrapper> httpClient) {
    // The code becomes one encoded path segment. One that cannot name a
    // resource ("", ".", "..") has no defaults; nothing is sent.
    std::string url;
    try {
        url = apiUrl({"default-configs", country});
    } catch (const std::invalid_argument&) {
        co_return std::nullopt;
    }
    std::shared_ptr<HttpClientWrapper> client = httpClient;
    if (!client) client = co_await getSharedHttpClient_();
    std::optional<HttpResponse> response;
    try {
        response = co_await client->get(url, {.operationName = "getDefaultConfigs"});
    } catch (const ApiError& error) {
        if (error.code() == "HTTP_404") co_return std::nullopt;
        throw;
    }
    Json body = response->json();
    co_return fromJson(body);
}

engine::Future<std::shared_ptr<HttpClientWrapper>> DefaultConfigs::getSharedHttpClient_() {
    return sharedHttpClient();
}

}  // namespace vondi
