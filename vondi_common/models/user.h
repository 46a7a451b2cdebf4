#pragma once

// The backend's record of an account (a person or a company) and the
// user-level REST calls.

#include "engine/async/future.h"
#include "vondi_common/models/any_value.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/models/optional_box.h"
#include "vondi_common/models/s3_object.h"
#include "vondi_common/models/skeleton_model.h"
#include "vondi_common/models/usage.h"
#include "vondi_common/models/user_role.h"
#include "vondi_common/utils/json.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vondi {

class HttpClientWrapper;
class JsonTextWriter;

class User : public BaseModel, public std::enable_shared_from_this<User> {
public:
    OptionalBox<std::string> cognitoId;
    std::optional<std::string> email;
    std::optional<std::string> firstName;
    std::optional<std::string> lastName;
    OptionalBox<S3Object> avatar;
    OptionalBox<std::string> telephone;
    OptionalBox<std::string> address;
    OptionalBox<std::string> description;
    UserType userType = UserType::contractor;
    std::vector<UserRolePtr> userRoles;
    std::vector<UserRolePtr> entityRoles;
    std::vector<Usage> usages;
    std::vector<PolicyPtr> policies;
    std::vector<ActivityPtr> activities;
    OptionalBox<std::string> tutorialCompleted;
    OptionalBox<std::string> legalName;
    OptionalBox<std::string> industry;
    OptionalBox<std::string> companySize;
    OptionalBox<std::string> website;
    std::optional<double> labourRate;
    std::optional<double> marginRate;
    std::optional<double> materialRate;
    std::optional<double> taxRate;
    OptionalBox<std::string> taxName;
    OptionalBox<std::string> taxNumber;
    OptionalBox<std::string> currencySymbol;
    OptionalBox<std::string> currency;
    OptionalBox<std::string> country;
    OptionalBox<std::string> postCode;
    std::optional<std::int64_t> weekStartsOn;
    OptionalBox<std::vector<std::string>> allowedEmailDomains;
    // The account's voice records.
    std::vector<AssessmentFilePtr> records;

    User();
    User(std::string id, std::optional<std::string> email, std::optional<std::string> firstName,
         std::optional<std::string> lastName, UserType userType);

    static UserPtr fromJson(const Json& json);
    // fromJson from the parser's tape: the same record and errors.
    static UserPtr fromTape(const JsonTapeValue& json);
    Json toJson() const override;
    // The same bytes as toJson().dump(), without the tree.
    void writeJson(JsonTextWriter& writer) const;
    // Every field but records, as held.
    AnyMap toMap() const override;
    // Present keys replace their fields; not atomic. "records" is not updated.
    void updateFromJson(const Json& json) override;

    // "first last" trimmed; none when both names are missing.
    std::optional<std::string> name() const;
    // The roles whose type is entity, in order.
    std::vector<UserRolePtr> entities() const;

    // POST /go-api/users. A missing or null "userType" in input is set to
    // "CONTRACTOR" (in the caller's map too).
    static engine::Future<UserPtr> create(Json& input, std::shared_ptr<HttpClientWrapper> client);
    // GET /go-api/users/by-email; null when the backend does not know the
    // e-mail. Missing tax settings are filled from the country's defaults.
    static engine::Future<UserPtr> getByEmail(std::string email,
                                              std::shared_ptr<HttpClientWrapper> httpClient = nullptr);
    // PATCH /go-api/users/<id> with setInput plus "remove": the keys of
    // removeInput. Gives the reply; applies it here when updateCurrent.
    engine::Future<Json> update(std::optional<Json> setInput = std::nullopt,
                                std::optional<Json> removeInput = std::nullopt, bool updateCurrent = true);
    // Invites other to this entity and adds the new role to userRoles.
    engine::Future<void> addUser(UserPtr other);
    // POST /go-api/account/activities; the new activity is added to activities.
    engine::Future<ActivityPtr> createActivity(Json input);
    // POST /go-api/assessments for this account's assessments.
    engine::Future<std::vector<AssessmentPtr>> getAssessments(std::int64_t first = 30, std::int64_t offset = 0);

private:
    // The raw user-pool access token of the current identity session.
    static engine::Future<std::string> getCognitoAccessToken_();
};

}  // namespace vondi
