/*
 * Reads an account record from JSON, writes it back out, and merges partial replies into a record
 * already held. One reader template serves both the parsed tree and the parser's tape, and one
 * writer template serves both the tree and direct text, so each pair shares a single list of
 * members. The field map and the merge keep lists of their own, so a new field has to be added to
 * the key table, the reader, the writer, the map and the merge. Nested roles go to their own
 * reader, which leads back here for the accounts they hold.
 */
#include "vondi_common/models/user.h"

#include "vondi_common/models/activity.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/json_members.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/models/tape_read.h"
#include "vondi_common/models/policy.h"
#include "vondi_common/models/record_members.h"

#include <utility>

namespace vondi {

namespace {

// Null or absent gives none; any other non-object raises TypeError.
std::optional<S3Object> readAvatar(MemberRef avatar) {
    const Json* value = presentMember(avatar);
    // Absent and null end alike here, so a caller that must tell them apart has to test for the
    // key itself.
    if (!value) return std::nullopt;
    if (!value->is_object()) throwWrongType(*value, "Map<String, dynamic>?", avatar.key);
    return S3Object::fromJson(*value);
}

}  // namespace

// The table is a template argument of recordMembers, so it must stay a compile-time constant. The
// thirty-six names are those readUser looks up; keep the two in step.
constexpr auto kUserKeys = memberKeys({
    "id", "email", "firstName", "lastName", "userType", "cognitoId", "avatar", "telephone", "address", "description",
    "userRoles", "entityRoles", "usages", "policies", "activities", "tutorialCompleted", "legalName", "industry",
    "companySize", "website", "labourRate", "marginRate", "materialRate", "taxRate", "taxName", "taxNumber",
    "currencySymbol", "currency", "country", "postCode", "weekStartsOn", "allowedEmailDomains", "records",
    "createdAt", "updatedAt", "deletedAt"
});

namespace {

// Instantiated for Json and for JsonTapeValue, so the body may use only what works for both. The
// record starts with just its id and is then filled field by field; if a reader raises on the way,
// the half-filled record is dropped, because nothing else holds it yet.
template <typename J>
UserPtr readUser(const J& json) {
    // Accounts hold roles and roles hold accounts, so the input decides how deeply these calls
    // nest. The guard lives until the return and so spans the nested readers called below.
    ReadDepthGuard guard;
    requireObject(json);
    const auto in = recordMembers<kUserKeys>(json);
    // The names are made in their place, in the order the constructor takes them.
    auto user = std::make_shared<User>(requiredText(in["id"]), std::nullopt, std::nullopt, std::nullopt,
                                       UserType::contractor);
    if (in.has("email")) readText(user->email, in["email"]);
    if (in.has("firstName")) readText(user->firstName, in["firstName"]);
    if (in.has("lastName")) readText(user->lastName, in["lastName"]);
    // Read without a has test, because a missing type needs no separate case: missing and unknown
    // text both end as contractor, while "team" gives team.
    user->userType = UserType::fromString(optionalText(in["userType"]));
    // Most accounts name a handful of these: an absent member keeps the default its reader gives.
    if (in.has("cognitoId")) readText(user->cognitoId, in["cognitoId"]);
    if (in.has("avatar")) user->avatar = withMember(in["avatar"], readAvatar);
    if (in.has("telephone")) readText(user->telephone, in["telephone"]);
    if (in.has("address")) readText(user->address, in["address"]);
    if (in.has("description")) readText(user->description, in["description"]);
    // An absent list stays the empty vector the record was built with, so after reading, "not
    // sent" and "sent empty" look the same.
    if (in.has("userRoles")) user->userRoles = readObjectList(in["userRoles"], &UserRole::fromJson);
    if (in.has("entityRoles")) user->entityRoles = readObjectList(in["entityRoles"], &UserRole::fromJson);
    if (in.has("usages")) user->usages = readObjectList(in["usages"], &Usage::fromJson);
    if (in.has("policies")) user->policies = readObjectList(in["policies"], &Policy::fromJson);
    if (in.has("activities")) user->activities = readObjectList(in["activities"], &Activity::fromJson);
    if (in.has("tutorialCompleted")) readText(user->tutorialCompleted, in["tutorialCompleted"]);
    if (in.has("legalName")) readText(user->legalName, in["legalName"]);
    if (in.has("industry")) readText(user->industry, in["industry"]);
    if (in.has("companySize")) readText(user->companySize, in["companySize"]);
    if (in.has("website")) readText(user->website, in["website"]);
    if (in.has("labourRate")) user->labourRate = optionalDouble(in["labourRate"]);
    if (in.has("marginRate")) user->marginRate = optionalDouble(in["marginRate"]);
    if (in.has("materialRate")) user->materialRate = optionalDouble(in["materialRate"]);
    if (in.has("taxRate")) user->taxRate = optionalDouble(in["taxRate"]);
    if (in.has("taxName")) readText(user->taxName, in["taxName"]);
    if (in.has("taxNumber")) readText(user->taxNumber, in["taxNumber"]);
    if (in.has("currencySymbol")) readText(user->currencySymbol, in["currencySymbol"]);
    if (in.has("currency")) readText(user->currency, in["currency"]);
    if (in.has("country")) readText(user->country, in["country"]);
    if (in.has("postCode")) readText(user->postCode, in["postCode"]);
    if (in.has("weekStartsOn")) user->weekStartsOn = optionalTruncatedInt(in["weekStartsOn"]);
    if (in.has("allowedEmailDomains")) user->allowedEmailDomains = optionalTextList(in["allowedEmailDomains"]);
    if (in.has("records")) user->records = readObjectList(in["records"], &AssessmentFile::fromJson);
    if (in.has("createdAt")) user->createdAt = optionalDateTime(in["createdAt"]);
    if (in.has("updatedAt")) user->updatedAt = optionalDateTime(in["updatedAt"]);
    if (in.has("deletedAt")) user->deletedAt = optionalDateTime(in["deletedAt"]);
    return user;
}

}  // namespace

User::User() = default;
// In each initializer the outer name is the member and the inner one the parameter. Code added to
// the body would see the members under these names only through this->, and the text parameters
// would already be moved from.
User::User(std::string id, std::optional<std::string> email, std::optional<std::string> firstName,
           std::optional<std::string> lastName, UserType userType)
    : BaseModel(std::move(id)),
      email(std::move(email)),
      firstName(std::move(firstName)),
      lastName(std::move(lastName)),
      userType(userType) {}

UserPtr User::fromJson(const Json& json) { return readUser(json); }

UserPtr User::fromTape(const JsonTapeValue& json) { return readUser(json); }

namespace {

// The wire members in order, for the value tree and the direct text alike.
template <typename W>
void putUserMembers(const User& u, W& w) {
    // Add a wire member here rather than in toJson or writeJson: both run this function, and that
    // is what keeps their output equal. The id and userType are written for every account,
    // whatever else is unset.
    w.put("id", u.id);
    w.putIfSet("cognitoId", u.cognitoId);
    w.putIfSet("email", u.email);
    w.putIfSet("firstName", u.firstName);
    w.putIfSet("lastName", u.lastName);
    if (u.avatar) w.putTree("avatar", *u.avatar);
    w.putIfSet("telephone", u.telephone);
    w.putIfSet("address", u.address);
    w.putIfSet("description", u.description);
    w.putIfSet("legalName", u.legalName);
    w.putIfSet("industry", u.industry);
    w.putIfSet("companySize", u.companySize);
    w.putIfSet("website", u.website);
    w.putIfSet("labourRate", u.labourRate);
    w.putIfSet("marginRate", u.marginRate);
    w.putIfSet("materialRate", u.materialRate);
    w.putIfSet("taxRate", u.taxRate);
    w.putIfSet("taxName", u.taxName);
    w.putIfSet("taxNumber", u.taxNumber);
    w.putIfSet("currencySymbol", u.currencySymbol);
    w.putIfSet("currency", u.currency);
    w.putIfSet("country", u.country);
    w.putIfSet("postCode", u.postCode);
    w.putIfSet("weekStartsOn", u.weekStartsOn);
    // Written even when it is the default, so a contractor goes out as "CONTRACTOR" and reads back
    // as the same value.
    w.put("userType", u.userType.wireText());
    // An empty list writes no key. If this output is given to updateFromJson on another record,
    // that record keeps its old roles instead of losing them.
    if (!u.userRoles.empty()) w.putTrees("userRoles", u.userRoles);
    if (!u.entityRoles.empty()) w.putTrees("entityRoles", u.entityRoles);
    if (!u.usages.empty()) w.putTrees("usages", u.usages);
    if (!u.activities.empty()) w.putTrees("activities", u.activities);
    if (!u.policies.empty()) w.putTrees("policies", u.policies);
    w.putIfSet("tutorialCompleted", u.tutorialCompleted);
    // Unlike the record lists around it, this one is optional: a list that is set but empty still
    // goes to the writer, and only an unset one leaves the key out.
    if (u.allowedEmailDomains) w.putValues("allowedEmailDomains", *u.allowedEmailDomains);
    if (!u.records.empty()) w.putTrees("records", u.records);
    w.putUtcTime("createdAt", u.createdAt);
    w.putUtcTime("updatedAt", u.updatedAt);
    w.putUtcTime("deletedAt", u.deletedAt);
}

}  // namespace

Json User::toJson() const {
    Json json = Json::object();
    TreeMembers w(json);
    putUserMembers(*this, w);
    return json;
}

void User::writeJson(JsonTextWriter& writer) const {
    // putUserMembers writes only the members, so the object has to be opened before it and closed
    // after it here.
    writer.beginObject();
    TextMembers w(writer);
    putUserMembers(*this, w);
    writer.endObject();
}

AnyMap User::toMap() const {
    // Each key listed is present even when its field is unset or its list empty, whereas toJson
    // leaves such keys out.
    return AnyMap{
        {"id", id},
        {"cognitoId", cognitoId},
        {"email", email},
        {"firstName", firstName},
        {"lastName", lastName},
        {"avatar", avatar},
        {"telephone", telephone},
        {"address", address},
        {"description", description},
        {"legalName", legalName},
        {"industry", industry},
        {"companySize", companySize},
        {"website", website},
        {"labourRate", labourRate},
        {"marginRate", marginRate},
        {"materialRate", materialRate},
        {"taxRate", taxRate},
        {"taxName", taxName},
        {"taxNumber", taxNumber},
        {"currencySymbol", currencySymbol},
        {"currency", currency},
        {"country", country},
        {"postCode", postCode},
        {"weekStartsOn", weekStartsOn},
        {"userType", userType},
        {"userRoles", userRoles},
        {"entityRoles", entityRoles},
        {"usages", usages},
        {"activities", activities},
        {"policies", policies},
        {"tutorialCompleted", tutorialCompleted},
        {"allowedEmailDomains", allowedEmailDomains},
        {"createdAt", createdAt},
        {"updatedAt", updatedAt},
        {"deletedAt", deletedAt},
    };
}

// Fields are assigned one after another, in the order below. If the reader raises on "taxRate",
// for example, the names and the address sent with it have already changed, while "taxName" and
// the later keys have not been looked at.
void User::updateFromJson(const Json& json) {
    // Nothing below touches the id or the three time stamps, so any change to them comes from this
    // call.
    BaseModel::updateFromJson(json);
    auto has = [&json](const char* key) { return json.contains(key); };
    // The field is a pointer to member, taken as auto because some texts are std::optional and
    // others OptionalBox. A null value clears the field: {"website": null} unsets website, while
    // {} keeps it.
    auto text = [&](const char* key, auto field) {
        if (has(key)) this->*field = optionalText(json, key);
    };
    auto rate = [&](const char* key, std::optional<double>& field) {
        if (has(key)) field = optionalDouble(json, key);
    };

    text("cognitoId", &User::cognitoId);
    text("email", &User::email);
    // A null type does not keep the one held: fromString turns missing text into contractor.
    if (has("userType")) userType = UserType::fromString(optionalText(json, "userType"));
    text("firstName", &User::firstName);
    text("lastName", &User::lastName);
    text("telephone", &User::telephone);
    // A null avatar keeps the one held.
    if (auto value = readAvatar({json.findMember("avatar"), "avatar"})) avatar = std::move(value);
    // The list sent replaces the held one whole. Roles that are not in it are dropped from this
    // record, including any that addUser appended earlier.
    if (has("userRoles")) userRoles = readObjectList(json, "userRoles", &UserRole::fromJson);
    text("address", &User::address);
    text("description", &User::description);
    text("legalName", &User::legalName);
    text("industry", &User::industry);
    text("companySize", &User::companySize);
    text("website", &User::website);
    rate("labourRate", labourRate);
    rate("marginRate", marginRate);
    rate("materialRate", materialRate);
    rate("taxRate", taxRate);
    text("taxName", &User::taxName);
    text("taxNumber", &User::taxNumber);
    text("currencySymbol", &User::currencySymbol);
    text("currency", &User::currency);
    text("country", &User::country);
    text("postCode", &User::postCode);
    if (has("weekStartsOn")) weekStartsOn = optionalTruncatedInt(json, "weekStartsOn");
    if (has("entityRoles")) entityRoles = readObjectList(json, "entityRoles", &UserRole::fromJson);
    if (has("usages")) usages = readObjectList(json, "usages", &Usage::fromJson);
    if (has("activities")) activities = readObjectList(json, "activities", &Activity::fromJson);
    if (has("policies")) policies = readObjectList(json, "policies", &Policy::fromJson);
    text("tutorialCompleted", &User::tutorialCompleted);
    if (has("allowedEmailDomains")) allowedEmailDomains = optionalTextList(json, "allowedEmailDomains");
}

// With first name " Ada" and no last name the joined text is " Ada ": begin is 1, end is 3, and
// substr(1, 3) gives "Ada". The single space between the names is also trimmed when one side is
// missing.
std::optional<std::string> User::name() const {
    if (!firstName && !lastName) return std::nullopt;
    const std::string joined = firstName.value_or("") + " " + lastName.value_or("");
    const char* blanks = " \t\n\r\f\v";
    const auto begin = joined.find_first_not_of(blanks);
    // Names that are set but blank give an empty text, not none, so a caller looking for a usable
    // name has to test for both. Returning here also keeps npos from reaching substr, which would
    // raise.
    if (begin == std::string::npos) return std::string();
    const auto end = joined.find_last_not_of(blanks);
    return joined.substr(begin, end - begin + 1);
}

std::vector<UserRolePtr> User::entities() const {
    std::vector<UserRolePtr> out;
    for (const auto& role : userRoles) {
        // The result shares its role records with userRoles, so a change made through one is seen
        // through the other. Null entries are skipped before the type is read, and entityRoles is
        // not consulted.
        if (role && role->userRoleType == UserRoleType::entity) out.push_back(role);
    }
    return out;
}

}  // namespace vondi
