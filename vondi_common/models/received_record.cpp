/*
 * Keeps a received JSON object whole and lays a few typed base fields over it. Reading fills both;
 * writing starts from the kept object and changes a base key only where the held field no longer
 * agrees with it. A flag remembers whether the times were parsed, which tells a time that was
 * cleared from one that was never read.
 */
#include "vondi_common/models/received_record.h"

#include "vondi_common/models/json_read.h"
#include "vondi_common/utils/errors.h"

#include <array>
#include <utility>

namespace vondi {

namespace {

constexpr std::array<const char*, 4> kBaseKeys = {"id", "createdAt", "updatedAt", "deletedAt"};

bool isBaseKey(const std::string& key) {
    for (const char* base : kBaseKeys) {
        if (key == base) return true;
    }
    return false;
}

// The kept time text still stands for the held value (or both are unset).
bool sameTime(const Json& object, const char* key, const std::optional<DateTime>& held) {
    // Stays none for a missing key, a null or an empty text, so all three agree with an unset held
    // time.
    std::optional<DateTime> kept;
    auto it = object.find(key);
    if (it != object.end() && it->is_string() && !it->get_ref<const std::string&>().empty()) {
        kept = DateTime::tryParse(it->get_ref<const std::string&>());
        if (!kept) return false;
    } else if (it != object.end() && !it->is_null() && !it->is_string()) {
        return false;
    }
    if (!kept || !held) return !kept && !held;
    // Compares moments, not spelling: 10:00Z and 12:00+02:00 are equal, so the received text
    // survives.
    return kept->isAtSameMomentAs(*held);
}

}  // namespace

void ReceivedRecord::readReceived(const Json& json, IdRule idRule, bool readTimes) {
    ReadDepthGuard guard;
    if (!json.is_object()) {
        throw TypeError("type '" + jsonTypeName(json) + "' is not a subtype of type 'Map<String, dynamic>'");
    }
    id = idRule == IdRule::requiredText ? requiredText(json, "id") : optionalText(json, "id").value_or("");
    if (readTimes) {
        createdAt = optionalDateTime(json, "createdAt");
        updatedAt = optionalDateTime(json, "updatedAt");
        deletedAt = optionalDateTime(json, "deletedAt");
    }
    // Set after all the reads, so one that throws leaves the flag and the kept object alone.
    timesRead_ = readTimes;
    received_ = json;
}

AnyMap ReceivedRecord::toMap() const {
    AnyMap map = BaseModel::toMap();
    for (const auto& [key, value] : received_.items()) {
        // Parsed times win over their received text; unparsed ones are passed on as received
        // unless the base map already has the key.
        if (isBaseKey(key) && (timesRead_ || map.contains(key))) continue;
        map.set(key, AnyValue::fromJson(value));
    }
    return map;
}

Json ReceivedRecord::toJson() const {
    Json out = received_;
    auto idIt = out.find("id");
    // A missing "id" agrees with an empty held id, so no empty "id" is added.
    const bool idKept = idIt != out.end() ? idIt->is_string() && idIt->get_ref<const std::string&>() == id
                                          : id.empty();
    if (!idKept) out["id"] = id;
    const std::array<std::pair<const char*, const std::optional<DateTime>*>, 3> times = {
        {{"createdAt", &createdAt}, {"updatedAt", &updatedAt}, {"deletedAt", &deletedAt}}};
    for (const auto& [key, held] : times) {
        // A record that kept its times as text only still writes them as received.
        if (!timesRead_ && !held->has_value()) continue;
        if (sameTime(out, key, *held)) continue;
        if (held->has_value()) {
            out[key] = *formatDateTime(*held);
        } else {
            // The time was read and later cleared, so the key goes instead of becoming null.
            out.erase(key);
        }
    }
    return out;
}

void ReceivedRecord::updateFromJson(const Json& json) {
    // Runs first, so if it throws, the kept object is not touched.
    BaseModel::updateFromJson(json);
    // A shallow merge: a nested object replaces the earlier one whole, and keys not mentioned
    // stay.
    for (const auto& [key, value] : json.items()) received_[key] = value;
}

}  // namespace vondi
