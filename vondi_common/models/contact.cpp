/*
 * Reads contacts and their nested records from JSON and writes them back. Name tables at the top
 * back the enumerations; small helpers below them set how dates and free-form values are read,
 * from forgiving to strict. Contact::fromJson drives the reading and hands nested objects to the
 * other records' readers. Writing is not the mirror of reading: uid, creation and update times,
 * activities, tasks and deals are read into a contact but not written by its toJson.
 */
#include "vondi_common/models/contact.h"
#include "vondi_common/models/wire_names.h"

#include "vondi_common/models/json_read.h"
#include "vondi_common/models/line_item_type.h"
#include "vondi_common/utils/errors.h"
#include "vondi_common/utils/text.h"

#include <utility>

namespace vondi {

namespace {

// Columns are wire text, name and label. The accessors index the table with the enum's value, so
// rows must keep the enum's order. A row too few still compiles and leaves empty texts at the end,
// so add the row together with the value.
constexpr std::array<LabelledWireName, ContactStage::count> kContactStageNames = {{
    {"LEAD", "lead", "Lead"},
    {"MARKETING_QUALIFIED", "marketingQualified", "Marketing Qualified"},
    {"SALES_QUALIFIED", "salesQualified", "Sales Qualified"},
    {"OPPORTUNITY", "opportunity", "Opportunity"},
    {"CUSTOMER", "customer", "Customer"},
    {"EVANGELIST", "evangelist", "Evangelist"},
    {"OTHER", "other", "Other"},
}};

// The first name is newStatus because new is a C++ keyword; the wire text is still NEW.
constexpr std::array<LabelledWireName, ContactStatus::count> kContactStatusNames = {{
    {"NEW", "newStatus", "New"},
    {"OPEN", "open", "Open"},
    {"IN_PROGRESS", "inProgress", "In Progress"},
    {"OPEN_DEAL", "openDeal", "Open Deal"},
    {"UNQUALIFIED", "unqualified", "Unqualified"},
    {"ATTEMPTED_TO_CONTACT", "attemptedToContact", "Attempted to Contact"},
    {"CONNECTED", "connected", "Connected"},
    {"BAD_TIMING", "badTiming", "Bad Timing"},
}};

constexpr std::array<LabelledWireName, ContactCategory::count> kContactCategoryNames = {{
    {"SUPPLIER", "supplier", "Supplier"},
    {"SUBCONTRACTOR", "subcontractor", "Subcontractor"},
    {"CLIENT", "client", "Client"},
}};

// The DealStage accessors below use the wire and name columns, so the label column is left empty.
// The next two tables do the same.
constexpr std::array<LabelledWireName, DealStage::count> kDealStageNames = {{
    {"APPOINTMENT_SCHEDULED", "appointmentScheduled", ""},
    {"QUALIFIED_TO_BUY", "qualifiedToBuy", ""},
    {"PRESENTATION_SCHEDULED", "presentationScheduled", ""},
    {"DECISION_MAKER_BOUGHT_IN", "decisionMakerBoughtIn", ""},
    {"CONTRACT_SENT", "contractSent", ""},
    {"CLOSED_WON", "closedWon", ""},
    {"CLOSED_LOST", "closedLost", ""},
}};

constexpr std::array<LabelledWireName, TaskStatus::count> kTaskStatusNames = {{
    {"NOT_STARTED", "notStarted", ""},
    {"IN_PROGRESS", "inProgress", ""},
    {"WAITING", "waiting", ""},
    {"COMPLETED", "completed", ""},
    {"DEFERRED", "deferred", ""},
}};

constexpr std::array<LabelledWireName, ActivityType::count> kActivityTypeNames = {{
    {"NOTE", "note", ""},
    {"EMAIL_INBOUND", "emailInbound", ""},
    {"EMAIL_OUTBOUND", "emailOutbound", ""},
    {"CALL", "call", ""},
    {"MEETING", "meeting", ""},
    {"TASK", "task", ""},
    {"LINKEDIN", "linkedin", ""},
    {"STAGE_CHANGE", "stageChange", ""},
    {"OTHER", "other", ""},
}};

// Missing and unknown texts both end in the fallback, so a caller cannot tell them apart
// afterwards. The calls name E explicitly, which lets the fallback convert to the enumeration
// class instead of taking part in deducing E.
template <typename E, std::size_t N>
E matchOrDefault(const std::array<LabelledWireName, N>& names, const std::optional<std::string>& text, E fallback) {
    if (!text) return fallback;
    return matchWire<E>(names, *text).value_or(fallback);
}

// The text form of any member value. Nested lists and maps are written out
// recursively, so hostile nesting is refused before it can exhaust the stack.
std::string memberTextForm(const Json& value) {
    // The depth is measured first with a list of pending nodes instead of recursion, so the check
    // itself uses no more stack for deeper input. Just after it passes is the value handed to
    // jsonTextForm.
    constexpr std::size_t maxDepth = ReadDepthGuard::maxDepth;
    if (value.is_structured()) {
        // The outermost list or map counts as level 1, and scalars add no level: [[5]] has depth
        // 2. The pointers stay valid because the value is not changed during the walk.
        std::vector<std::pair<const Json*, std::size_t>> pending{{&value, 1}};
        while (!pending.empty()) {
            // Copied, not bound by reference: pop_back destroys the entry, and the loop below may
            // reallocate the vector.
            const auto [json, depth] = pending.back();
            pending.pop_back();
            // A depth equal to the limit still passes; one level more raises.
            if (depth > maxDepth) throw FormatException("Value is nested too deeply");
            for (const Json& child : *json) {
                if (child.is_structured()) pending.emplace_back(&child, depth + 1);
            }
        }
    }
    return detail::jsonTextForm(value);
}

void putIsoTime(Json& out, const char* key, const std::optional<DateTime>& value) {
    // Without a value the key is left out, not set to null.
    if (value) out[key] = value->toIso8601String();
}

// Absent gives none; a text that is not a date-time gives none too.
std::optional<DateTime> lenientTime(const Json& json, const std::string& key) {
    const Json* value = presentMember(json, key);
    if (!value) return std::nullopt;
    // The type is still checked: the text "soon" gives none, but the number 5 raises TypeError.
    if (!value->is_string()) throwWrongType(*value, "String?", key);
    return DateTime::tryParse(value->get_ref<const std::string&>());
}

// Any present value, as text; whatever does not parse gives none. A list or
// map never reads as a date, however deeply it is nested.
std::optional<DateTime> documentTime(const Json& json, const std::string& key) {
    const Json* value = presentMember(json, key);
    // Lists and maps are turned away before memberTextForm is called, so its nesting exception
    // cannot arise from a date field.
    if (!value || value->is_structured()) return std::nullopt;
    return DateTime::tryParse(memberTextForm(*value));
}

// Absent gives the current local time; a present value must be a date-time text.
DateTime strictTime(const Json& json, const std::string& key) {
    const Json* value = presentMember(json, key);
    // The fallback depends on when the reading happens, so the same JSON read twice can give two
    // different times. Do not take such a value as proof that the sender supplied one.
    if (!value) return DateTime::now();
    if (!value->is_string()) throwWrongType(*value, "String", key);
    return DateTime::parse(value->get_ref<const std::string&>());
}

// Every element in its text form; null or absent gives an empty list.
std::vector<std::string> textFormList(const Json& json, const std::string& key) {
    std::vector<std::string> out;
    const Json* value = presentMember(json, key);
    if (!value) return out;
    if (!value->is_array()) throwWrongType(*value, "List<dynamic>?", key);
    out.reserve(value->size());
    // Each element yields one entry, nulls included, so positions and length match the received
    // list. An element nested too deeply raises and fails the whole list.
    for (const Json& element : *value) out.push_back(memberTextForm(element));
    return out;
}

}  // namespace

// Enumerations

std::string_view ContactStage::wireText() const { return kContactStageNames[v_].wire; }
std::string_view ContactStage::name() const { return kContactStageNames[v_].name; }
std::string_view ContactStage::label() const { return kContactStageNames[v_].label; }
// Missing or unknown stages count as lead.
ContactStage ContactStage::fromString(const std::optional<std::string>& text) {
    return matchOrDefault<ContactStage>(kContactStageNames, text, lead);
}
const std::array<ContactStage, ContactStage::count>& ContactStage::values() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. The other values() functions work the same way.
    static const auto all = allEnumValues<ContactStage>();
    return all;
}

std::string_view ContactStatus::wireText() const { return kContactStatusNames[v_].wire; }
std::string_view ContactStatus::name() const { return kContactStatusNames[v_].name; }
std::string_view ContactStatus::label() const { return kContactStatusNames[v_].label; }
// Missing or unknown statuses count as newStatus.
ContactStatus ContactStatus::fromString(const std::optional<std::string>& text) {
    return matchOrDefault<ContactStatus>(kContactStatusNames, text, newStatus);
}
const std::array<ContactStatus, ContactStatus::count>& ContactStatus::values() {
    static const auto all = allEnumValues<ContactStatus>();
    return all;
}

std::string_view ContactCategory::wireText() const { return kContactCategoryNames[v_].wire; }
std::string_view ContactCategory::name() const { return kContactCategoryNames[v_].name; }
std::string_view ContactCategory::label() const { return kContactCategoryNames[v_].label; }
// No default here: an unknown category stays none, so it is never mistaken for a real one. Blank
// text is treated as missing, and " CLIENT " is trimmed to "CLIENT" before matching. The trimmed
// view points into text, which outlives its use.
std::optional<ContactCategory> ContactCategory::fromString(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    const std::string_view trimmed = trimWhitespace(*text);
    if (trimmed.empty()) return std::nullopt;
    return matchWire<ContactCategory>(kContactCategoryNames, trimmed);
}
const std::array<ContactCategory, ContactCategory::count>& ContactCategory::values() {
    static const auto all = allEnumValues<ContactCategory>();
    return all;
}

std::string_view DealStage::wireText() const { return kDealStageNames[v_].wire; }
std::string_view DealStage::name() const { return kDealStageNames[v_].name; }
// Falls back to the first stage of the table.
DealStage DealStage::fromString(const std::optional<std::string>& text) {
    return matchOrDefault<DealStage>(kDealStageNames, text, appointmentScheduled);
}
const std::array<DealStage, DealStage::count>& DealStage::values() {
    static const auto all = allEnumValues<DealStage>();
    return all;
}

std::string_view TaskStatus::wireText() const { return kTaskStatusNames[v_].wire; }
std::string_view TaskStatus::name() const { return kTaskStatusNames[v_].name; }
TaskStatus TaskStatus::fromString(const std::optional<std::string>& text) {
    return matchOrDefault<TaskStatus>(kTaskStatusNames, text, notStarted);
}
const std::array<TaskStatus, TaskStatus::count>& TaskStatus::values() {
    static const auto all = allEnumValues<TaskStatus>();
    return all;
}

std::string_view ActivityType::wireText() const { return kActivityTypeNames[v_].wire; }
std::string_view ActivityType::name() const { return kActivityTypeNames[v_].name; }
// Falls back to other, so an activity of an unknown kind is still read.
ActivityType ActivityType::fromString(const std::optional<std::string>& text) {
    return matchOrDefault<ActivityType>(kActivityTypeNames, text, other);
}
const std::array<ActivityType, ActivityType::count>& ActivityType::values() {
    static const auto all = allEnumValues<ActivityType>();
    return all;
}

// ContactCertification

ContactCertification ContactCertification::fromJson(const Json& json) {
    requireObject(json);
    ContactCertification out;
    // The id may come under either key, with "id" preferred, and may be of any type because it is
    // stored in its text form.
    const Json* id = presentMember(json, "id");
    if (!id) id = presentMember(json, "uid");
    if (id) out.id = memberTextForm(*id);
    out.name = optionalText(json, "name");
    const Json* file = presentMember(json, "file");
    // A file that is not an object is passed over without an error. Inside an object, url and
    // contentType still go through the typed reader.
    if (file && file->is_object()) {
        out.url = optionalText(*file, "url");
        out.contentType = optionalText(*file, "contentType");
    }
    return out;
}

Json ContactCertification::toJson() const {
    Json out = Json::object();
    // Written as "id" even when it was read from "uid".
    out["id"] = id;
    putIfSet(out, "name", name);
    // The two flat fields go back under "file", where fromJson looks for them. With neither set
    // there is no "file" key at all, not an empty object.
    if (url || contentType) {
        Json file = Json::object();
        putIfSet(file, "url", url);
        putIfSet(file, "contentType", contentType);
        out["file"] = std::move(file);
    }
    return out;
}

// ContactInsurance and ContactLicense

std::optional<ContactInsurance> ContactInsurance::tryFromJson(const Json& json) {
    // Anything but an object gives none instead of raising, so a badly shaped insurance does not
    // stop the contact from being read.
    if (!json.is_object()) return std::nullopt;
    ContactInsurance out;
    out.category = optionalText(json, "category");
    out.startDate = documentTime(json, "startDate");
    out.endDate = documentTime(json, "endDate");
    out.amount = optionalDouble(json, "amount");
    out.certifications = readObjectListSkipping(json, "certifications", ContactCertification::fromJson);
    // An insurance with nothing in it is reported as none, so one that exists has at least one
    // detail. The tests ask for presence, not for a non-zero value: {"amount":0} is kept, {} is
    // not.
    if (!out.category && !out.startDate && !out.endDate && !out.amount && out.certifications.empty()) {
        return std::nullopt;
    }
    return out;
}

Json ContactInsurance::toJson() const {
    Json out = Json::object();
    putIfSet(out, "category", category);
    putIsoTime(out, "startDate", startDate);
    putIsoTime(out, "endDate", endDate);
    if (amount) out["amount"] = *amount;
    // Written even when empty, unlike the fields above.
    out["certifications"] = toJsonList(certifications);
    return out;
}

std::optional<ContactLicense> ContactLicense::tryFromJson(const Json& json) {
    if (!json.is_object()) return std::nullopt;
    ContactLicense out;
    out.legalName = optionalText(json, "legalName");
    out.startDate = documentTime(json, "startDate");
    out.endDate = documentTime(json, "endDate");
    out.certifications = readObjectListSkipping(json, "certifications", ContactCertification::fromJson);
    // Same rule as for insurance: a licence without any detail is none. A field added to this
    // record must join the test, or a licence holding just that field would be lost.
    if (!out.legalName && !out.startDate && !out.endDate && out.certifications.empty()) return std::nullopt;
    return out;
}

Json ContactLicense::toJson() const {
    Json out = Json::object();
    putIfSet(out, "legalName", legalName);
    putIsoTime(out, "startDate", startDate);
    putIsoTime(out, "endDate", endDate);
    out["certifications"] = toJsonList(certifications);
    return out;
}

// ContactDeal, ContactTask, ContactActivity

ContactDeal ContactDeal::fromJson(const Json& json) {
    requireObject(json);
    ContactDeal out;
    out.id = uidOrId(json);
    out.name = optionalText(json, "name").value_or(std::string{});
    out.stage = DealStage::fromString(optionalText(json, "stage"));
    out.amount = optionalDouble(json, "amount");
    out.currency = optionalText(json, "currency");
    // The closing dates are optional, so unreadable text leaves them unset. The same text in
    // createdAt or updatedAt below raises FormatException.
    out.expectedCloseAt = lenientTime(json, "expectedCloseAt");
    out.closedAt = lenientTime(json, "closedAt");
    out.createdAt = strictTime(json, "createdAt");
    out.updatedAt = strictTime(json, "updatedAt");
    return out;
}

// Leaves out id, createdAt and updatedAt. Feeding the result back to fromJson therefore gives a
// deal without its id and with the current time in both fields.
Json ContactDeal::toJson() const {
    Json out = Json::object();
    out["name"] = name;
    out["stage"] = stage.toJson();
    if (amount) out["amount"] = *amount;
    putIfSet(out, "currency", currency);
    putIsoTime(out, "expectedCloseAt", expectedCloseAt);
    putIsoTime(out, "closedAt", closedAt);
    return out;
}

ContactTask ContactTask::fromJson(const Json& json) {
    requireObject(json);
    ContactTask out;
    out.id = uidOrId(json);
    // A missing title becomes an empty text, which toJson writes as such.
    out.title = optionalText(json, "title").value_or(std::string{});
    out.description = optionalText(json, "description");
    out.status = TaskStatus::fromString(optionalText(json, "status"));
    out.dueAt = lenientTime(json, "dueAt");
    out.completedAt = lenientTime(json, "completedAt");
    out.createdAt = strictTime(json, "createdAt");
    out.updatedAt = strictTime(json, "updatedAt");
    return out;
}

// As with deals, the id and the creation and update times are not part of the output.
Json ContactTask::toJson() const {
    Json out = Json::object();
    out["title"] = title;
    out["status"] = status.toJson();
    putIfSet(out, "description", description);
    putIsoTime(out, "dueAt", dueAt);
    putIsoTime(out, "completedAt", completedAt);
    return out;
}

ContactActivity ContactActivity::fromJson(const Json& json) {
    requireObject(json);
    ContactActivity out;
    out.id = uidOrId(json);
    out.activityType = ActivityType::fromString(optionalText(json, "activityType"));
    out.subject = optionalText(json, "subject");
    out.body = optionalText(json, "body");
    out.direction = optionalText(json, "direction");
    out.transitionId = optionalText(json, "transitionId");
    // Both stages stay plain text and are not mapped to ContactStage, so a stage this code does
    // not know is kept as received instead of turning into lead.
    out.fromStage = optionalText(json, "fromStage");
    out.toStage = optionalText(json, "toStage");
    // Stays none when missing or unreadable; createdAt is not used in its place.
    out.occurredAt = lenientTime(json, "occurredAt");
    out.createdAt = strictTime(json, "createdAt");
    return out;
}

Json ContactActivity::toJson() const {
    Json out = Json::object();
    out["activityType"] = activityType.toJson();
    putIfSet(out, "subject", subject);
    putIfSet(out, "body", body);
    putIfSet(out, "direction", direction);
    putIfSet(out, "transitionId", transitionId);
    putIfSet(out, "fromStage", fromStage);
    putIfSet(out, "toStage", toStage);
    putIsoTime(out, "occurredAt", occurredAt);
    return out;
}

// Contact

Contact Contact::fromJson(const Json& json) {
    // Taken before anything is read and held until the return, so it spans the readers of all
    // nested records too.
    ReadDepthGuard guard;
    requireObject(json);
    Contact out;
    // With neither key present the uid is empty, not an error.
    out.uid = uidOrId(json).value_or(std::string{});
    out.displayName = optionalText(json, "displayName").value_or(std::string{});
    out.email = optionalText(json, "email");
    out.phone = optionalText(json, "phone");
    out.companyName = optionalText(json, "companyName");
    out.title = optionalText(json, "title");
    out.country = optionalText(json, "country");
    out.marketingPersonUid = optionalText(json, "marketingPersonUid");
    out.marketingCompanyUid = optionalText(json, "marketingCompanyUid");
    // An unknown stage text is not remembered: the contact holds lead from here on, and toJson
    // writes the stage held.
    out.stage = ContactStage::fromString(optionalText(json, "stage"));
    out.status = ContactStatus::fromString(optionalText(json, "status"));
    out.legalName = optionalText(json, "legalName");
    out.category = ContactCategory::fromString(optionalText(json, "category"));
    out.taxName = optionalText(json, "taxName");
    out.taxNumber = optionalText(json, "taxNumber");
    out.account = optionalText(json, "account");
    out.paymentPeriod = optionalText(json, "paymentPeriod");
    out.areaOfService = optionalText(json, "areaOfService");
    out.website = optionalText(json, "website");
    // Two steps can leave this unset: the member is absent, or tryFromJson finds no object or no
    // details in it. The licence below follows the same path.
    if (const Json* insurance = presentMember(json, "insurance")) out.insurance = ContactInsurance::tryFromJson(*insurance);
    if (const Json* license = presentMember(json, "license")) out.license = ContactLicense::tryFromJson(*license);
    out.supplierPreferenceRank = optionalTruncatedInt(json, "supplierPreferenceRank");
    out.supplierPreferenceScope = textFormList(json, "supplierPreferenceScope");
    out.supplierPreferenceNote = optionalText(json, "supplierPreferenceNote");
    out.source = optionalText(json, "source");
    out.ownerNotes = optionalText(json, "ownerNotes");
    out.icpScore = optionalDouble(json, "icpScore");
    out.icpTier = optionalText(json, "icpTier");
    // A missing flag reads as false, meaning that contact is allowed.
    out.doNotContact = optionalBool(json, "doNotContact").value_or(false);
    out.lastContactedAt = lenientTime(json, "lastContactedAt");
    out.nextFollowUpAt = lenientTime(json, "nextFollowUpAt");
    out.tags = textFormList(json, "tags");
    // These two are the strict dates of the contact: malformed text raises and no contact is
    // returned, whereas the follow-up dates above would just stay unset.
    out.createdAt = strictTime(json, "createdAt");
    out.updatedAt = strictTime(json, "updatedAt");
    out.activities = readObjectList(json, "activities", ContactActivity::fromJson);
    out.tasks = readObjectList(json, "tasks", ContactTask::fromJson);
    out.deals = readObjectList(json, "deals", ContactDeal::fromJson);
    return out;
}

Json Contact::toJson() const {
    // displayName, stage, status, doNotContact and tags are written unconditionally; the other
    // members appear when they hold something.
    Json out = Json::object();
    out["displayName"] = displayName;
    putIfSet(out, "email", email);
    putIfSet(out, "phone", phone);
    putIfSet(out, "companyName", companyName);
    putIfSet(out, "title", title);
    putIfSet(out, "country", country);
    putIfSet(out, "marketingPersonUid", marketingPersonUid);
    putIfSet(out, "marketingCompanyUid", marketingCompanyUid);
    out["stage"] = stage.toJson();
    out["status"] = status.toJson();
    putIfSet(out, "legalName", legalName);
    if (category) out["category"] = category->toJson();
    putIfSet(out, "taxName", taxName);
    putIfSet(out, "taxNumber", taxNumber);
    putIfSet(out, "account", account);
    putIfSet(out, "paymentPeriod", paymentPeriod);
    putIfSet(out, "areaOfService", areaOfService);
    putIfSet(out, "website", website);
    if (insurance) out["insurance"] = insurance->toJson();
    if (license) out["license"] = license->toJson();
    if (supplierPreferenceRank) out["supplierPreferenceRank"] = *supplierPreferenceRank;
    // An empty scope is omitted, while empty tags are written below as an empty list, so a reader
    // of the output sees the two cases differently.
    if (!supplierPreferenceScope.empty()) out["supplierPreferenceScope"] = supplierPreferenceScope;
    putIfSet(out, "supplierPreferenceNote", supplierPreferenceNote);
    putIfSet(out, "source", source);
    putIfSet(out, "ownerNotes", ownerNotes);
    if (icpScore) out["icpScore"] = *icpScore;
    putIfSet(out, "icpTier", icpTier);
    out["doNotContact"] = doNotContact;
    putIsoTime(out, "lastContactedAt", lastContactedAt);
    putIsoTime(out, "nextFollowUpAt", nextFollowUpAt);
    out["tags"] = tags;
    return out;
}

// Makes the file-local helper callable from outside, with the same nesting limit and the same
// FormatException beyond it.
std::string contactTextForm(const Json& value) { return memberTextForm(value); }

}  // namespace vondi
