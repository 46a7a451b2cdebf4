#pragma once

#include "vondi_common/models/model_fwd.h"
#include "vondi_common/models/skeleton_model.h"

#include <optional>
#include <string>

namespace vondi {

class JsonTextWriter;

// One entry of a record's edit log: who changed it and when.
class EditLog : public SkeletonModel {
public:
    UserPtr user;
    std::optional<DateTime> createdAt;
    std::optional<DateTime> updatedAt;
    std::optional<DateTime> deletedAt;

    EditLog() = default;
    explicit EditLog(std::string id, UserPtr user = nullptr) : SkeletonModel(std::move(id)), user(std::move(user)) {}

    // A missing or null "id" gives the empty text; "user" is read only when it
    // and its "id" are not null. A malformed time raises FormatException, a
    // wrongly typed member TypeError.
    static EditLogPtr fromJson(const Json& json);
    // fromJson from the parser's tape: the same record and errors.
    static EditLogPtr fromTape(const JsonTapeValue& json);

    // All five keys, unset ones as null.
    AnyMap toMap() const override;
    // The times as held (not converted to UTC).
    Json toJson() const override;
    void writeJson(JsonTextWriter& writer) const;
};

}  // namespace vondi
