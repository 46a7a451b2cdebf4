#pragma once

// The estimate the line-item tree's demos show: Harbour Street, groups three
// deep, a lining with two dependencies, and preferences that load at once.

#include "app/core/ui_preferences_controller.h"
#include "engine/state/state.h"
#include "testing/fake_backend.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/utils/json.h"

#include <memory>
#include <optional>

#include <string>
#include <vector>

namespace line_item_demo {

using testing_support::Reply;
using vondi::Json;

class LoadedPreferences : public quillory::UIPreferencesController {
protected:
    engine::Future<quillory::AppUIPreferences> build() override { co_return quillory::AppUIPreferences::defaults(); }
};

inline int order = 0;

inline Json priced(const std::string& id, const std::string& name, double quantity, double price, const char* unit,
                   const char* type = "MATERIAL") {
    return Json::object({{"id", id},
                         {"name", name},
                         {"orderKey", ++order},
                         {"lineItemType", type},
                         {"quantity", quantity},
                         {"unitPrice", price},
                         {"unit", unit},
                         {"margin", 0.2}});
}

inline Json groupOf(const std::string& id, const std::string& name, std::vector<Json> children) {
    Json list = Json::array();
    for (Json& child : children) list.push_back(std::move(child));
    return Json::object({{"id", id}, {"name", name}, {"orderKey", ++order}, {"lineItemType", "GROUP"},
                         {"childLineItems", std::move(list)}});
}

// Harbour Street: groups three deep, a lining with two dependencies.
inline Json estimate() {
    Json framing = groupOf("g-frame", "Framing",
                           {priced("li-studs", "Timber studs 90x45", 120, 6.5, "m"), priced("li-nogs", "Nogs", 40, 4.2, "m"),
                            priced("li-carpenter", "Carpenter", 24, 85, "hours", "LABOUR")});
    Json slab = priced("li-slab", "Slab", 12.5, 240, "m3");
    slab["warningMessage"] = "Check the slab thickness against the drawings";
    Json paint = priced("li-paint", "Paint walls", 172, 9.5, "m2");
    paint["tags"] = "painting";
    Json lining = priced("li-lining", "Wall lining, 13 mm plasterboard", 86, 18, "m2");
    lining["dependencyLineItems"] =
        Json::array({priced("li-screws", "Board screws", 6, 12, "box"), priced("li-tape", "Joint tape", 4, 9, "roll")});
    return Json::object(
        {{"allItems",
          Json::array({groupOf("g-struct", "Structure",
                               {groupOf("g-walls", "Walls",
                                        {std::move(framing), std::move(lining)}),
                                groupOf("g-floor", "Floor", {std::move(slab)})}),
                       groupOf("g-finish", "Finishes",
                               {std::move(paint),
                                priced("li-skirt", "Skirting", 64, 11, "m")}),
                       groupOf("g-site", "Site", {priced("li-skip", "Skip hire", 2, 450, "ea", "EQUIPMENT")})})},
         {"quantitySources", Json::object({{"li-studs", "placed"}, {"li-nogs", "formula"}, {"li-paint", "document"}})}});
}

// A signed-in container whose REST origin is backend, serving the estimate for "a1".
inline std::shared_ptr<engine::ProviderContainer> demoContainer(testing_support::FakeBackend& backend) {
    backend.on("GET", "/go-api/assessments/:id/line-items-tree", Reply::json(200, estimate()));
    vondi::Config::resetForTesting();
    auto settings = vondi::Config::deploymentSettings();
    settings.prodRestUrl = backend.baseUrl();
    vondi::Config::setDeploymentSettings(settings);
    auto token = [] { return engine::makeReadyFuture(std::optional<std::string>("demo-token")); };
    auto container = std::make_shared<engine::ProviderContainer>(engine::ProviderContainerOptions{
        .overrides = {vondi::httpClientProvider.overrideWithValue(std::make_shared<vondi::HttpClientWrapper>(token, token)),
                      quillory::uiPreferencesControllerProvider.overrideWith(
                          [] { return std::make_shared<LoadedPreferences>(); })}});
    container->setUserScope("demo");
    engine::initializeGlobalProviderContainer(container);
    return container;
}

}  // namespace line_item_demo
