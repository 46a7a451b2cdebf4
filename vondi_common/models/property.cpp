/*
 * Converts properties to and from JSON and manages who holds which role on them. Reading is
 * lenient for numbers sent as text and strict for most other members. The role operations are
 * coroutines that follow one path: check the argument, fetch an access token, send the request,
 * judge the status, and only then change the local role data. A rejected request therefore raises
 * and leaves the roles held here as they were.
 */
#include "vondi_common/models/property.h"
#include "vondi_common/models/wire_names.h"

#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_io.h"
#include "vondi_common/api/http_response.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/event.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/models/plain_request.h"
#include "vondi_common/models/policy.h"
#include "vondi_common/models/user.h"
#include "vondi_common/utils/errors.h"
#include "vondi_common/utils/text.h"

#include <charconv>
#include <stdexcept>

namespace vondi {

namespace {

// Indexed by the enum's number, and fromString turns the row number back into a value, so the rows
// must keep the order residential, commercial, industrial.
constexpr std::array<LabelledWireName, 3> kPropertyTypeNames = {{
    {"RESIDENTIAL", "residential", "Residential"},
    {"COMMERCIAL", "commercial", "Commercial"},
    {"INDUSTRIAL", "industrial", "Industrial"},
}};

// Handed to the roomHeight read alone; the other lenient numbers are read without a fallback of
// their own.
constexpr double kRoomHeightFallback = 2.4;

// A number, or text holding one; text that is not a number gives fallback.
// A whole number, or text that is nothing but a decimal integer; other text
// gives none. A number with a fraction raises TypeError.
std::optional<std::int64_t> lenientInt(const Json& json, const char* key) {
    const Json* value = presentMember(json, key);
    // Anything but text goes to the strict read, which also deals with a missing member.
    if (!value || !value->is_string()) return optionalInt(json, key);
    const std::string& text = value->get_ref<const std::string&>();
    const char* begin = text.data();
    const char* end = begin + text.size();
    // from_chars accepts a minus but no plus, so a leading plus is stepped over by hand: "+12"
    // gives 12.
    if (begin != end && *begin == '+') {
        ++begin;
        // from_chars would take the sign of "+-5".
        if (begin != end && *begin == '-') return std::nullopt;
    }
    std::int64_t number = 0;
    auto [stop, error] = std::from_chars(begin, end, number);
    // The whole text must be used up and fit 64 bits. "1987" gives 1987; "1987.5" stops at the
    // point and gives none, as do "12a", "" and a lone "+".
    if (error != std::errc() || stop != end || begin == end) return std::nullopt;
    return number;
}

// Goes through HttpResponse, as addUser does for its JSON, so error texts and parsed replies come
// from the same handling of the body.
std::string replyText(const http_io::Reply& reply) {
    return HttpResponse::fromHttpResponse(reply.status, reply.headers, reply.body).body;
}

// Builds the exception without throwing it; callers write the throw themselves. A refused addUser
// reads "Failed to add property user: HTTP 403: " followed by the reply's text.
std::runtime_error statusFailure(const char* what, const http_io::Reply& reply) {
    return std::runtime_error(std::string(what) + ": HTTP " + std::to_string(reply.status) + ": " + replyText(reply));
}

// Tolerates null entries and entries without a user, both of which count as not matching.
bool holdsUser(const UserRolePtr& role, const std::string& userId) {
    return role && role->user && role->user->id == userId;
}

}  // namespace

std::string_view PropertyType::wireText() const { return kPropertyTypeNames[v_].wire; }
std::string_view PropertyType::name() const { return kPropertyTypeNames[v_].name; }
std::string_view PropertyType::displayText() const { return kPropertyTypeNames[v_].label; }
std::string PropertyType::toString() const { return "PropertyType." + std::string(name()); }

PropertyType PropertyType::fromString(const std::optional<std::string>& text) {
    if (!text) return residential;
    const std::string upper = upperCaseForMatching(*text);
    for (std::size_t i = 0; i < kPropertyTypeNames.size(); ++i) {
        if (kPropertyTypeNames[i].wire == upper) return PropertyType(static_cast<Value>(i));
    }
    // An unknown text is not reported: it becomes residential, the same as none.
    return residential;
}

const std::array<PropertyType, 3>& PropertyType::values() {
    static const std::array<PropertyType, 3> all = {residential, commercial, industrial};
    return all;
}

PropertyPtr Property::fromJson(const Json& json) {
    // Stays in force while the nested policy, assessments, events and roles are read, until the
    // property is returned.
    ReadDepthGuard guard;
    requireObject(json);
    auto p = std::make_shared<Property>(requiredText(json, "id"));
    p->name = optionalText(json, "name");
    p->address = optionalText(json, "address");
    p->latitude = lenientDouble(json, "latitude");
    p->longitude = lenientDouble(json, "longitude");
    p->insurer = optionalText(json, "insurer");
    p->propertyType = PropertyType::fromString(optionalText(json, "propertyType"));
    p->country = optionalText(json, "country");
    p->policyNumber = optionalText(json, "policyNumber");
    p->policyType = optionalText(json, "policyType");
    p->yearBuilt = lenientInt(json, "yearBuilt");
    p->roomHeight = lenientDouble(json, "roomHeight", kRoomHeightFallback);
    p->propertyOwner = optionalText(json, "propertyOwner");
    p->description = optionalText(json, "description");
    p->squareMeter = lenientDouble(json, "squareMeter");
    p->bedrooms = lenientInt(json, "bedrooms");
    p->bathrooms = lenientInt(json, "bathrooms");
    p->constructionType = optionalText(json, "constructionType");
    p->roofType = optionalText(json, "roofType");
    if (const Json* policy = presentMember(json, "policy")) {
        // Rejects a wrongly typed policy here so that the error names the "policy" member.
        if (!policy->is_object()) throwWrongType(*policy, "Map<String, dynamic>?", "policy");
        p->policy = Policy::fromJson(*policy);
    }
    p->images = readObjectList(json, "images", &S3Object::fromJson);
    p->documents = readObjectList(json, "documents", &S3Object::fromJson);
    p->assessments = readObjectList(json, "assessments", &Assessment::fromJson);
    p->events = readObjectList(json, "events", &Event::fromJson);
    p->userRoles = readObjectList(json, "userRoles", &UserRole::fromJson);
    p->createdAt = optionalDateTime(json, "createdAt");
    p->updatedAt = optionalDateTime(json, "updatedAt");
    p->deletedAt = optionalDateTime(json, "deletedAt");
    return p;
}

Json Property::toJson() const {
    Json json = Json::object();
    auto put = [&json](const char* key, const auto& value) {
        // Tests whether a value is set, not whether it is zero: 0 bedrooms is written, unset
        // bedrooms are left out.
        if (value) json[key] = *value;
    };
    json["id"] = id;
    put("name", name);
    put("address", address);
    put("latitude", latitude);
    put("longitude", longitude);
    put("insurer", insurer);
    put("propertyOwner", propertyOwner);
    put("description", description);
    put("squareMeter", squareMeter);
    put("bedrooms", bedrooms);
    put("bathrooms", bathrooms);
    put("constructionType", constructionType);
    put("roofType", roofType);
    if (policy) json["policy"] = policy->toJson();
    // Has no unset state, so a property read without a type is written back as "RESIDENTIAL".
    json["propertyType"] = propertyType.toJson();
    // Written as null when unset, unlike the optional members around it, whose keys are left out.
    json["roomHeight"] = roomHeight ? Json(*roomHeight) : Json();
    put("country", country);
    put("yearBuilt", yearBuilt);
    put("policyNumber", policyNumber);
    put("policyType", policyType);
    if (!images.empty()) json["images"] = toJsonList(images);
    if (!assessments.empty()) json["assessments"] = toJsonList(assessments);
    if (!documents.empty()) json["documents"] = toJsonList(documents);
    if (!events.empty()) json["events"] = toJsonList(events);
    if (!userRoles.empty()) json["userRoles"] = toJsonList(userRoles);
    if (createdAt) json["createdAt"] = *formatDateTime(createdAt);
    if (updatedAt) json["updatedAt"] = *formatDateTime(updatedAt);
    if (deletedAt) json["deletedAt"] = *formatDateTime(deletedAt);
    return json;
}

AnyMap Property::toMap() const {
    return AnyMap{
        {"id", id},
        {"name", name},
        {"address", address},
        {"latitude", latitude},
        {"longitude", longitude},
        {"insurer", insurer},
        {"propertyOwner", propertyOwner},
        {"description", description},
        {"squareMeter", squareMeter},
        {"bedrooms", bedrooms},
        {"bathrooms", bathrooms},
        {"constructionType", constructionType},
        {"roofType", roofType},
        {"policy", policy},
        {"propertyType", propertyType},
        {"yearBuilt", yearBuilt},
        {"roomHeight", roomHeight},
        {"country", country},
        {"images", images},
        {"assessments", assessments},
        {"documents", documents},
        {"policyNumber", policyNumber},
        {"policyType", policyType},
        {"events", events},
        {"userRoles", userRoles},
        {"createdAt", createdAt},
        {"updatedAt", updatedAt},
        {"deletedAt", deletedAt},
    };
}

std::vector<UserPtr> Property::adminUsers() const {
    std::vector<UserPtr> users;
    for (const auto& role : userRoles) {
        // An entry may be null or carry no role, so both are tested before the role is compared.
        if (role && role->role && (*role->role == Role::owner || *role->role == Role::admin)) {
            // The user is added unchecked, so the result can hold null pointers, and a user with
            // two such roles appears twice. Callers must test each pointer, as isAdmin does.
            users.push_back(role->user);
        }
    }
    return users;
}

bool Property::isAdmin(const User& user) const {
    for (const auto& admin : adminUsers()) {
        if (admin && admin->id == user.id) return true;
    }
    return false;
}

engine::Future<void> Property::addUser(UserPtr user, Role role) {
    // Keeps a property owned by a shared_ptr alive across the awaits below, which still use its
    // members afterwards. For one not owned that way this is null, and the caller has to keep it
    // alive until the future completes.
    auto self = weak_from_this().lock();
    if (!user) throw ArgumentError("No user to add");
    for (const auto& entry : userRoles) {
        // Someone already listed is left as is with no request sent, even when the role asked for
        // differs; updatePropertyUserRole is the way to change it.
        if (holdsUser(entry, user->id)) co_return;
    }
    const std::string token = co_await identityAccessToken();
    Json body = Json::object();
    body["userId"] = user->id;
    body["role"] = role.toJson();
    http_io::Reply reply =
        co_await sendWithBearer("POST", apiUrl({"properties", id, "user-roles"}), token, std::move(body));
    if (reply.status != 200 && reply.status != 201) throw statusFailure("Failed to add property user", reply);
    Json created = HttpResponse::fromHttpResponse(reply.status, reply.headers, reply.body).json();
    requireObject(created);
    // Adds the entry the server returned, not one built from the arguments, because deleteUser and
    // updatePropertyUserRole need its id for their addresses.
    userRoles.push_back(UserRole::fromJson(created));
}

engine::Future<void> Property::deleteUser(UserPtr user) {
    auto self = weak_from_this().lock();
    if (!user) throw ArgumentError("No user to remove");
    // Copied so that the requests and the final removal work with the same id, whatever happens to
    // the user object during the awaits.
    const std::string userId = user->id;
    // Gathered before the first await: userRoles may change while a request is pending, which
    // would invalidate an iteration over it.
    std::vector<std::string> roleIds;
    for (const auto& entry : userRoles) {
        if (holdsUser(entry, userId)) roleIds.push_back(entry->id);
    }
    // A user without a role here costs neither a token nor a request.
    if (roleIds.empty()) co_return;
    const std::string token = co_await identityAccessToken();
    // One request per role, each awaited before the next starts; the first refusal ends the loop.
    for (const std::string& roleId : roleIds) {
        http_io::Reply reply =
            co_await sendWithBearer("DELETE", apiUrl({"property-user-roles", roleId}), token, std::nullopt);
        // A failure part-way keeps every role here, even those already gone
        // on the server: the list changes only after the whole batch is confirmed.
        if (reply.status != 200 && reply.status != 204) throw statusFailure("Failed to remove property user", reply);
    }
    // Matches by user on the list as it is now, so no position from before the awaits is relied
    // on.
    std::erase_if(userRoles, [&userId](const UserRolePtr& entry) { return holdsUser(entry, userId); });
}

engine::Future<void> Property::updatePropertyUserRole(UserRolePtr userRole, Role role) {
    auto self = weak_from_this().lock();
    if (!userRole) throw ArgumentError("No role entry to update");
    const std::string token = co_await identityAccessToken();
    Json body = Json::object();
    body["role"] = role.toJson();
    std::string method = "PATCH";
    std::string url = apiUrl({"property-user-roles", userRole->id, "role"});
    http_io::Reply reply = co_await sendWithBearer(std::move(method), std::move(url), token, std::move(body));
    // Only 200 counts as success here. A redirect comes back as an ordinary 3xx reply and so ends
    // up in this failure too.
    if (reply.status != 200) throw statusFailure("Failed to update property user role", reply);
    // Changes the shared entry itself, so other holders of the pointer see the new role. Whether
    // the entry belongs to this property's list is not checked.
    userRole->role = role;
}

}  // namespace vondi
