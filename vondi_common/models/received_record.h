#pragma once

#include "vondi_common/models/skeleton_model.h"
#include "vondi_common/utils/json.h"

namespace vondi {

// A record of another area that this package only passes through: it checks
// the id (and optionally the base times), keeps the object as received and
// writes it back unchanged, so a read-write round trip is byte-exact.
class ReceivedRecord : public BaseModel {
public:
    ReceivedRecord() = default;
    explicit ReceivedRecord(std::string id) : BaseModel(std::move(id)) {}

    // The object as received (merged with later updates); empty when built in code.
    const Json& received() const { return received_; }

    // The base keys as held, then the other received members as plain values.
    AnyMap toMap() const override;
    // The received object, with "id" and the times replaced only where the
    // held values differ from it.
    Json toJson() const override;
    // Merges the members into the kept object, then updates the base fields.
    void updateFromJson(const Json& json) override;

protected:
    enum class IdRule { optionalText, requiredText };
    // Raises TypeError for a non-object, a wrongly typed (or, when required,
    // missing) "id", and, when readTimes, a wrongly typed time; a malformed
    // time text raises FormatException.
    void readReceived(const Json& json, IdRule idRule, bool readTimes);

private:
    Json received_ = Json::object();
    bool timesRead_ = false;
};

}  // namespace vondi
