/*
 * Implements what JSON records share: identity, property lookup, partial updates, time handling
 * and the two map forms. Each level of the class chain handles its own members and leaves the rest
 * to its base: lookup tries its own fields before calling the base, while an update calls the base
 * first and then reads its own keys. Lookup ends in SkeletonModel, which searches the virtual
 * toMap, so a derived record's members are found there without lookup code of their own. Times
 * arriving as text go through one function with a quick path for the usual UTC form and a general
 * parser behind it.
 */
#include "vondi_common/models/skeleton_model.h"

#include "engine/async/uncaught.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/utils/errors.h"

#include <array>
#include <type_traits>

namespace vondi {

namespace {

// Updates look members up by key, so null, arrays and plain values are refused here before a field
// is touched.
void requireMap(const Json& json) {
    if (!json.is_object()) {
        throw TypeError("type '" + jsonTypeName(json) + "' is not a subtype of type 'Map<String, dynamic>'");
    }
}

// Paired by position with the field pointers in BaseModel::updateFromJson; both lists must keep
// the same order.
constexpr std::array<const char*, 3> kTimeKeys = {"createdAt", "updatedAt", "deletedAt"};

}  // namespace

// A declared destructor or copy suppresses the implicit moves, so all of them are spelled out.
// Without the move pair, moving a record would copy it.
SkeletonModel::SkeletonModel() noexcept = default;
SkeletonModel::SkeletonModel(std::string id) : id(std::move(id)) {}
SkeletonModel::SkeletonModel(const SkeletonModel&) = default;
SkeletonModel& SkeletonModel::operator=(const SkeletonModel&) = default;
SkeletonModel::SkeletonModel(SkeletonModel&&) noexcept = default;
SkeletonModel& SkeletonModel::operator=(SkeletonModel&&) noexcept = default;
SkeletonModel::~SkeletonModel() = default;

// Records are moved in containers only when moving cannot throw.
static_assert(std::is_nothrow_move_assignable_v<SkeletonModel>);

BaseModel::BaseModel() noexcept = default;
BaseModel::BaseModel(std::string id, std::optional<DateTime> createdAt, std::optional<DateTime> updatedAt,
                     std::optional<DateTime> deletedAt)
    : SkeletonModel(std::move(id)), createdAt(createdAt), updatedAt(updatedAt), deletedAt(deletedAt) {}

BaseModelWithStatus::BaseModelWithStatus() noexcept = default;
BaseModelWithStatus::BaseModelWithStatus(std::string id, std::optional<ProcessingStatus> status,
                                         std::optional<std::string> errorMessage, std::optional<DateTime> createdAt,
                                         std::optional<DateTime> updatedAt, std::optional<DateTime> deletedAt)
    : BaseModel(std::move(id), createdAt, updatedAt, deletedAt), status(status), errorMessage(std::move(errorMessage)) {}
// A new member whose move can throw stops the build here, instead of making containers fall back
// to copying.
static_assert(std::is_nothrow_move_constructible_v<BaseModelWithStatus> &&
              std::is_nothrow_move_assignable_v<BaseModelWithStatus>);

AnyValue SkeletonModel::operator[](const std::string& key) const {
    if (key == "id") return id;
    try {
        // The whole map is built for a single lookup, which is why derived classes answer their
        // frequent keys before coming here. The value is returned as a copy because the map ends
        // with this block.
        const AnyMap map = toMap();
        if (const AnyValue* value = map.find(key)) return *value;
        return {};
    } catch (...) {
        logError("Error accessing property " + key + ": " + engine::describeException(std::current_exception()));
        return {};
    }
}

void SkeletonModel::updateFromJson(const Json& json) {
    requireMap(json);
    auto it = json.find("id");
    if (it == json.end()) return;
    // A null id counts as present and raises TypeError, unlike a null time, which clears its
    // field.
    if (!it->is_string()) {
        throw TypeError("type '" + jsonTypeName(*it) + "' is not a subtype of type 'String' in \"id\"");
    }
    id = it->get<std::string>();
}

// Just the id is compared: two BaseModel records of different kinds, or with different contents,
// are equal when their ids match, and so are two whose ids are both empty.
bool SkeletonModel::operator==(const SkeletonModel& other) const {
    if (this == &other) return true;
    if (dynamic_cast<const BaseModel*>(&other)) return other.id == id;
    return false;
}

// The id must be text on both sides, so a map with the number 7 is unequal to a record whose id is
// "7".
bool SkeletonModel::operator==(const Json& other) const {
    if (!other.is_object()) return false;
    auto it = other.find("id");
    return it != other.end() && it->is_string() && it->get_ref<const std::string&>() == id;
}

std::optional<DateTime> SkeletonModel::parseDateTime(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return parseDateTimeText(*text);
}

namespace {

// The form the backend writes every time in, "2024-02-10T09:15:30.250Z" (the
// fraction optional), read without the general scan. False for any other
// text, which goes to DateTime::parse; a four-digit year is always in range.
bool readUtcStamp(std::string_view text, DateTime& out) {
    // "2024-02-10T09:15:30Z" has 20 characters, and three fraction digits with their point make
    // 24. Testing the length first also keeps the fixed positions below within the text.
    if (text.size() != 20 && text.size() != 24) return false;
    // A character below '0' wraps round to a huge unsigned number, so the one test for more than 9
    // rejects both sides: '/' wraps, and ':' gives 10.
    const auto at = [&](std::size_t i) { return static_cast<unsigned>(text[i] - '0'); };
    const auto digits = [&](std::size_t from, std::size_t count, int& value) {
        value = 0;
        for (std::size_t i = from; i < from + count; ++i) {
            if (at(i) > 9) return false;
            // Builds the number from the left: "250" gives 2, then 25, then 250.
            value = value * 10 + static_cast<int>(at(i));
        }
        return true;
    };
    int year, month, day, hour, minute, second, milli = 0;
    if (text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':' ||
        text.back() != 'Z') {
        return false;
    }
    if (!digits(0, 4, year) || !digits(5, 2, month) || !digits(8, 2, day) || !digits(11, 2, hour) ||
        !digits(14, 2, minute) || !digits(17, 2, second)) {
        return false;
    }
    // In the long form the point is at 19, the digits at 20 to 22 and the "Z" at 23. In the short
    // form milli keeps its initial 0.
    if (text.size() == 24 && (text[19] != '.' || !digits(20, 3, milli))) return false;
    // Other months carry into the year; DateTime::parse has the rule.
    if (month < 1 || month > 12) return false;
    // out is written on success alone. Day, hour, minute and second are passed on as read, having
    // been checked for digits but not for range.
    out = DateTime::utc(year, month, day, hour, minute, second, milli);
    return true;
}

}  // namespace

std::optional<DateTime> SkeletonModel::parseDateTimeText(std::string_view text) {
    if (text.empty()) return std::nullopt;
    // A refusal here is not an error: "2024-02-10T09:15:30+01:00" has 25 characters, so it goes on
    // to the general parser, which decides whether a text is malformed.
    if (DateTime stamp; readUtcStamp(text, stamp)) return stamp;
    return DateTime::parse(text);
}

std::optional<DateTime> SkeletonModel::parseDateTimeJson(const Json& value) {
    if (value.is_null()) return std::nullopt;
    if (!value.is_string()) {
        throw TypeError("type '" + jsonTypeName(value) + "' is not a subtype of type 'String?'");
    }
    return parseDateTimeText(value.get_ref<const std::string&>());
}

void putFormattedTime(Json& json, const char* key, const std::optional<DateTime>& time) {
    // The dereference relies on the test before it, as formatDateTime gives none just for an
    // absent time.
    if (time) json[key] = *SkeletonModel::formatDateTime(time);
}

std::optional<std::string> SkeletonModel::formatDateTime(const std::optional<DateTime>& time) {
    if (!time) return std::nullopt;
    // Converting first makes equal moments produce equal text: 10:15 at one hour ahead of UTC is
    // written as 09:15 with "Z".
    return time->toUtc().toIso8601String();
}

AnyValue BaseModel::operator[](const std::string& key) const {
    if (key == "createdAt") return createdAt;
    if (key == "updatedAt") return updatedAt;
    if (key == "deletedAt") return deletedAt;
    return SkeletonModel::operator[](key);
}

void BaseModel::updateFromJson(const Json& json) {
    // Running the base first ensures that json is an object before the find calls below.
    SkeletonModel::updateFromJson(json);
    std::array<std::optional<DateTime>*, 3> fields = {&createdAt, &updatedAt, &deletedAt};
    for (std::size_t i = 0; i < kTimeKeys.size(); ++i) {
        auto it = json.find(kTimeKeys[i]);
        // Parsing finishes before the assignment, so a bad "updatedAt" leaves updatedAt as it was,
        // though id and createdAt may already have changed.
        if (it != json.end()) *fields[i] = parseDateTimeJson(*it);
    }
}

AnyMap BaseModel::toMap() const {
    AnyMap map;
    map.set("id", id);
    if (createdAt) map.set("createdAt", *createdAt);
    if (updatedAt) map.set("updatedAt", *updatedAt);
    if (deletedAt) map.set("deletedAt", *deletedAt);
    return map;
}

// Writes the same keys as toMap, but with times as text. A new field has to be added to both, and
// to updateFromJson if the backend can change it.
Json BaseModel::toJson() const {
    Json json = Json::object();
    json["id"] = id;
    if (createdAt) json["createdAt"] = *formatDateTime(createdAt);
    if (updatedAt) json["updatedAt"] = *formatDateTime(updatedAt);
    if (deletedAt) json["deletedAt"] = *formatDateTime(deletedAt);
    return json;
}

AnyValue BaseModelWithStatus::operator[](const std::string& key) const {
    if (key == "status") return status;
    if (key == "errorMessage") return errorMessage;
    return BaseModel::operator[](key);
}

void BaseModelWithStatus::updateFromJson(const Json& json) {
    BaseModel::updateFromJson(json);
    auto s = json.find("status");
    if (s != json.end() && !s->is_null()) {
        if (!s->is_string()) {
            throw TypeError("type '" + jsonTypeName(*s) + "' is not a subtype of type 'String?' in \"status\"");
        }
        status = ProcessingStatus::fromString(s->get<std::string>());
    }
    // Testing contains first separates an absent key, which leaves the message alone, from a null
    // one, for which optionalText gives none.
    if (json.contains("errorMessage")) errorMessage = optionalText(json, "errorMessage");
}

// Written out in full rather than extending BaseModel::toMap, so that status and error message are
// set between the id and the times. A field added to BaseModel must be added here too.
AnyMap BaseModelWithStatus::toMap() const {
    AnyMap map;
    map.set("id", id);
    if (status) map.set("status", *status);
    if (errorMessage) map.set("errorMessage", *errorMessage);
    if (createdAt) map.set("createdAt", *createdAt);
    if (updatedAt) map.set("updatedAt", *updatedAt);
    if (deletedAt) map.set("deletedAt", *deletedAt);
    return map;
}

// Repeats the BaseModel members as well, so it needs the same care when a field is added there.
Json BaseModelWithStatus::toJson() const {
    Json json = Json::object();
    json["id"] = id;
    if (status) json["status"] = status->toJson();
    if (errorMessage) json["errorMessage"] = *errorMessage;
    if (createdAt) json["createdAt"] = *formatDateTime(createdAt);
    if (updatedAt) json["updatedAt"] = *formatDateTime(updatedAt);
    if (deletedAt) json["deletedAt"] = *formatDateTime(deletedAt);
    return json;
}

}  // namespace vondi
