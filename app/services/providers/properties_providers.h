#pragma once

// The properties on which the signed-in user holds a role (with every change
// made to properties from the client) and the properties of the user's team.
// Both end with the user scope.

#include "engine/state/providers.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/models/property.h"
#include "vondi_common/utils/json.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vondi {
class PlatformFile;
class S3Object;
}  // namespace vondi

namespace quillory {

// The named arguments of addProperty.
struct NewProperty {
    std::string address;
    std::optional<std::string> country;
    std::optional<std::string> name;
    std::optional<std::string> owner;
    vondi::PropertyType propertyType = vondi::PropertyType::residential;
    std::optional<double> roomHeight;
    std::optional<std::int64_t> yearBuilt;
    std::optional<std::string> insurer;
    std::optional<std::string> policyNumber;
    std::optional<double> squareMeter;
    std::optional<std::int64_t> bedrooms;
    std::optional<std::int64_t> bathrooms;

    // Keys in the server's order; unset optional ones left out.
    vondi::Json toRequestBody() const;
};

// Every change keeps the holder alive until it ends, reloads the list on
// success (a failed reload leaves the list in its error state; the change
// still succeeds) and lets the team's list reload on its next watch. A
// failure is logged and raised as an ApiError with the change's code.
class PropertiesNotifier : public engine::AsyncNotifier<std::vector<vondi::PropertyPtr>> {
public:
    // Never fails: a failure becomes the error state.
    engine::Future<void> refresh();
    // The created property, or null when the reply holds none.
    engine::Future<vondi::PropertyPtr> addProperty(NewProperty property);
    engine::Future<void> updateProperty(vondi::PropertyPtr property, vondi::Json changes);
    engine::Future<void> deleteProperty(vondi::PropertyPtr property);
    // Stored as a PDF, registered as a user file, then added to the property
    // (unless it already holds that object). The record gets the document
    // appended only while the server call stands.
    engine::Future<void> addDocumentToProperty(std::shared_ptr<const vondi::PlatformFile> file,
                                               vondi::PropertyPtr property);
    engine::Future<void> deleteDocument(vondi::S3Object document, vondi::PropertyPtr property);

protected:
    engine::Future<std::vector<vondi::PropertyPtr>> build() override;

private:
    engine::Future<std::vector<vondi::PropertyPtr>> load();
    engine::Future<void> refreshAfterChange();
};

class TeamPropertiesNotifier : public engine::AsyncNotifier<std::vector<vondi::PropertyPtr>> {
public:
    // Never fails.
    engine::Future<void> refresh();

protected:
    engine::Future<std::vector<vondi::PropertyPtr>> build() override;

private:
    engine::Future<std::vector<vondi::PropertyPtr>> load();
};

extern const engine::AsyncNotifierProvider<PropertiesNotifier> propertiesProvider;
extern const engine::AsyncNotifierProvider<TeamPropertiesNotifier> teamPropertiesProvider;

}  // namespace quillory
