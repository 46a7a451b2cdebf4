#pragma once

#include "vondi_common/models/any_value.h"
#include "vondi_common/models/processing_status.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/json.h"

#include <optional>
#include <string>
#include <string_view>

namespace vondi {

// The root of every record exchanged as JSON: a text id, property lookup, a
// partial update from JSON, the two map forms and equality by id. Records
// are mutable; updateFromJson changes them in place.
class SkeletonModel {
public:
    std::string id;

    SkeletonModel() noexcept;
    explicit SkeletonModel(std::string id);
    SkeletonModel(const SkeletonModel&);
    SkeletonModel& operator=(const SkeletonModel&);
    SkeletonModel(SkeletonModel&&) noexcept;
    SkeletonModel& operator=(SkeletonModel&&) noexcept;
    virtual ~SkeletonModel();

    // "id" directly, else the value in toMap() (null when absent). Never
    // throws: a failure is logged and gives null.
    virtual AnyValue operator[](const std::string& key) const;
    // Takes "id" when present (it must be a text). Not atomic: fields handled
    // before a type error keep their new values.
    virtual void updateFromJson(const Json& json);
    // In-memory form: the record's own values (times, enumerations, records).
    virtual AnyMap toMap() const = 0;
    // Wire form.
    virtual Json toJson() const = 0;

    // Equal to a record of the BaseModel family with the same id (any kind),
    // to itself, and to nothing else.
    bool operator==(const SkeletonModel& other) const;
    // Equal to a JSON map whose "id" is this id.
    bool operator==(const Json& other) const;
    // As ==, with null unequal.
    bool equals(const SkeletonModel* other) const { return other && *this == *other; }

    // Null or empty text gives none; otherwise ISO-8601, a malformed text raising FormatException.
    static std::optional<DateTime> parseDateTime(const std::optional<std::string>& text);
    // The same for text held elsewhere, without copying it.
    static std::optional<DateTime> parseDateTimeText(std::string_view text);
    // The same for a JSON member value, which must be text or null (else TypeError).
    static std::optional<DateTime> parseDateTimeJson(const Json& value);
    // UTC ISO-8601 with milliseconds (and microseconds when not zero) and "Z".
    static std::optional<std::string> formatDateTime(const std::optional<DateTime>& time);
};

// Writes time under key in the form above, only when there is one.
void putFormattedTime(Json& json, const char* key, const std::optional<DateTime>& time);

// Adds the server's created, updated and deleted times.
class BaseModel : public SkeletonModel {
public:
    std::optional<DateTime> createdAt;
    std::optional<DateTime> updatedAt;
    std::optional<DateTime> deletedAt;

    BaseModel() noexcept;
    explicit BaseModel(std::string id, std::optional<DateTime> createdAt = std::nullopt,
                       std::optional<DateTime> updatedAt = std::nullopt,
                       std::optional<DateTime> deletedAt = std::nullopt);

    // The three times directly, as time values.
    AnyValue operator[](const std::string& key) const override;
    // Present time keys replace the field (null or empty text clears it); absent keys leave it.
    void updateFromJson(const Json& json) override;
    // "id", then the times that are set.
    AnyMap toMap() const override;
    Json toJson() const override;
};

// Adds the processing status and the server's error text.
class BaseModelWithStatus : public BaseModel {
public:
    std::optional<ProcessingStatus> status;
    std::optional<std::string> errorMessage;

    BaseModelWithStatus() noexcept;
    explicit BaseModelWithStatus(std::string id, std::optional<ProcessingStatus> status = std::nullopt,
                                 std::optional<std::string> errorMessage = std::nullopt,
                                 std::optional<DateTime> createdAt = std::nullopt,
                                 std::optional<DateTime> updatedAt = std::nullopt,
                                 std::optional<DateTime> deletedAt = std::nullopt);

    AnyValue operator[](const std::string& key) const override;
    // A present null "status" keeps the old status; a null "errorMessage" clears it.
    void updateFromJson(const Json& json) override;
    // "id", "status", "errorMessage", then the times; unset ones left out.
    AnyMap toMap() const override;
    Json toJson() const override;
};

}  // namespace vondi
