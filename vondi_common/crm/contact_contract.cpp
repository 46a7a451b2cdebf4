/*
 * Checks decoded CRM replies, normalises a contact write, and compares the stored contact with
 * that write. Small predicates read members through shared helpers and answer true or false; the
 * public require functions combine them and turn a false answer into a FormatException that names
 * the operation. Contact validation descends into the nested activities, tasks, deals and
 * documents, so one malformed child rejects the whole contact, and with it the page that holds it.
 * A write goes through normalizeContactEnums first, and its result is what
 * requireContactConfirmation expects as the submitted side. No state changes between calls, and
 * the references returned point into the caller's reply.
 */
#include "vondi_common/crm/contact_contract.h"

#include "vondi_common/crm/contact_filters.h"
#include "vondi_common/models/contact.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/decimal_text.h"
#include "vondi_common/utils/errors.h"
#include "vondi_common/utils/text.h"

#include <glib.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <set>
#include <tuple>
#include <string>
#include <vector>

namespace vondi::contact_contract {

namespace {

// Lives for the whole program so that member() can return a reference even when the key is absent;
// a local null would dangle.
const Json kNull;

// A member, with absent read as null.
const Json& member(const Json& object, std::string_view key) {
    // The result refers either into object or to kNull, so object must outlive it. Code that has
    // to tell an absent key from an explicit null calls findMember itself.
    const Json* value = object.findMember(key);
    return value ? *value : kNull;
}

bool nullOrString(const Json& value) { return value.is_null() || value.is_string(); }

// The value's text form, trimmed; null gives empty. A value nested past what
// the readers take gives none, which no rule accepts.
std::optional<std::string> textOf(const Json& value) {
    // Null and blank text both end up as an empty string here, which is why later rules can treat
    // them alike. The empty optional is kept for a value that could not be written out.
    if (value.is_null()) return std::string();
    if (value.is_string()) return std::string(trimWhitespace(value.get_ref<const std::string&>()));
    try {
        return std::string(trimWhitespace(contactTextForm(value)));
    } catch (const FormatException&) {
        return std::nullopt;
    }
}

// The key text, empty when absent or null.
std::string keyText(const Json& object, std::string_view key) { return textOf(member(object, key)).value_or("\x01"); }

std::string recordId(const Json& object) {
    // A non-blank uid wins and id is only the fallback: uid "a" with id "b" gives "a", while a
    // blank or null uid with id "b" gives "b". An empty result means that the record has no
    // identity.
    std::string uid = keyText(object, "uid");
    return uid.empty() ? keyText(object, "id") : uid;
}

std::optional<DateTime> dateTimeText(const Json& value) {
    // A number is not taken as a timestamp. Absent, blank and unparsable text give the same empty
    // result, so a caller that permits null has to test for it first, as isNullableDateTime does.
    if (!value.is_string()) return std::nullopt;
    const std::string_view trimmed = trimWhitespace(value.get_ref<const std::string&>());
    if (trimmed.empty()) return std::nullopt;
    return DateTime::tryParse(trimmed);
}

bool isDateTimeText(const Json& value) { return dateTimeText(value).has_value(); }
bool isNullableDateTime(const Json& value) { return value.is_null() || isDateTimeText(value); }

// The comparison is exact, so callers that want to accept another letter case must upper-case the
// text first.
template <typename Enum>
bool isWireValue(std::string_view text) {
    for (const auto value : Enum::values()) {
        if (value.wireText() == text) return true;
    }
    return false;
}

// Written exactly as the wire value: no spaces around it, upper case.
template <typename Enum>
bool isCanonical(const Json& value) {
    if (!value.is_string()) return false;
    const std::string& text = value.get_ref<const std::string&>();
    // Comparing the text with its own trimmed, upper-cased form rejects loose spellings: "LEAD"
    // passes for a stage, while "lead" and " LEAD" differ from their normal form and fail.
    return text == upperCaseForMatching(trimWhitespace(text)) && isWireValue<Enum>(text);
}

// The same rule for text that has already been read out of its JSON value.
template <typename Enum>
bool isCanonicalText(std::string_view text) {
    return text == upperCaseForMatching(trimWhitespace(text)) && isWireValue<Enum>(text);
}

bool isNonNegativeInteger(const Json& value) {
    // A whole number written as text counts too, since integerReading accepts it. The optional is
    // tested before it is dereferenced.
    const auto n = integerReading(value);
    return n && *n >= 0;
}

bool isPositiveInteger(const Json& value) {
    const auto n = integerReading(value);
    return n && *n >= 1;
}

// Null passes as "not given". Otherwise the reading must lie between zero and the bound, both
// included: with a bound of 100, 0 and 100 pass, and -1 and 100.5 fail. Without a bound only the
// lower limit applies.
bool isBoundedNumber(const Json& value, std::optional<double> bound) {
    if (value.is_null()) return true;
    const auto n = numberReading(value);
    return n && *n >= 0 && (!bound || *n <= *bound);
}

bool isArrayOfStrings(const Json& value) {
    if (!value.is_array()) return false;
    for (const Json& element : value) {
        if (!element.is_string()) return false;
    }
    return true;
}

// Checks an insurance or a license object. The dates and certifications are common to both; the
// flag selects which remaining fields are checked, category and amount for insurance or legalName
// for a license.
bool isRecordDocument(const Json& value, bool insurance) {
    if (!value.is_object()) return false;
    if (!isNullableDateTime(member(value, "startDate")) || !isNullableDateTime(member(value, "endDate"))) return false;
    const Json& certifications = member(value, "certifications");
    if (!certifications.is_null()) {
        if (!certifications.is_array()) return false;
        for (const Json& certification : certifications) {
            // Each certification needs an identity, because replacedCertifications later compares
            // certifications by id alone.
            if (!certification.is_object() || recordId(certification).empty()) return false;
            if (!nullOrString(member(certification, "name"))) return false;
            const Json& file = member(certification, "file");
            if (!file.is_null() && !file.is_object()) return false;
        }
    }
    if (insurance) {
        return nullOrString(member(value, "category")) && isBoundedNumber(member(value, "amount"), std::nullopt);
    }
    return nullOrString(member(value, "legalName"));
}

// Without an expected id, any non-empty identity will do. With one, the record must be that very
// record, so a well-formed reply about another record is still refused.
bool hasExpectedId(const Json& value, const std::optional<std::string>& expectedId) {
    if (!value.is_object()) return false;
    const std::string id = recordId(value);
    return !id.empty() && (!expectedId || id == *expectedId);
}

template <typename Check>
bool everyElement(const Json& object, std::string_view key, Check check) {
    // Uses findMember rather than member so that an absent list passes while an explicit null,
    // which is not an array, fails. An empty array passes.
    const Json* list = object.findMember(key);
    if (!list) return true;
    if (!list->is_array()) return false;
    for (const Json& element : *list) {
        if (!check(element)) return false;
    }
    return true;
}

// The canonical identifier: lower-case hexadecimal in the 8-4-4-4-12 groups.
bool isCanonicalIdentifier(const std::string& text) {
    // Compiled once, on the first call, and kept for the life of the process. Should compilation
    // fail, the pointer is null and the function answers false for every text.
    static GRegex* const pattern = [] {
        return g_regex_new("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$", G_REGEX_OPTIMIZE,
                           static_cast<GRegexMatchFlags>(0), nullptr);
    }();
    // The regex call sees a C string and stops at the first NUL, so a valid identifier followed by
    // NUL and more text would match. The search over the whole std::string closes that gap.
    return pattern && g_regex_match(pattern, text.c_str(), static_cast<GRegexMatchFlags>(0), nullptr) &&
           text.find('\0') == std::string::npos;
}

// Callers rely on this not returning: requireContactFunnel dereferences optionals straight after
// checks that end in fail().
[[noreturn]] void fail(std::string_view operation, const char* what) {
    throw FormatException(std::string(operation) + " response " + what);
}

// A sum of non-negative 64-bit counts that cannot overflow.
using Sum = unsigned __int128;

// ---- the confirmation's comparisons ----

std::vector<std::string> trimmedList(const Json& value) {
    std::vector<std::string> out;
    // Anything but an array counts as an empty list, so a stored null or absent list agrees with a
    // submitted []. Order and duplicates are kept and therefore matter when two lists are
    // compared.
    if (!value.is_array()) return out;
    for (const Json& element : value) out.push_back(textOf(element).value_or("\x01"));
    return out;
}

// Compares values rather than spellings, so the text "5" agrees with the number 5. If either side
// has no numeric reading the answer is false, even when both are unreadable.
bool sameNumber(const Json& submitted, const Json& stored) {
    const auto a = numberReading(submitted);
    const auto b = numberReading(stored);
    return a && b && *a == *b;
}

// The submitted object replaces the stored one whole: each field must agree.
bool replacedText(const Json& submitted, const Json& stored) {
    // The type check comes first so that a number is not accepted through its text form. After it,
    // null, absent and blank text agree with one another, and surrounding spaces are ignored.
    if (!nullOrString(submitted) || !nullOrString(stored)) return false;
    return textOf(submitted) == textOf(stored);
}

bool replacedDate(const Json& submitted, const Json& stored) {
    // A null or blank date asks for the date to be removed, so the stored member must be null or
    // absent; a stored blank text does not satisfy it.
    if (submitted.is_null() ||
        (submitted.is_string() && trimWhitespace(submitted.get_ref<const std::string&>()).empty())) {
        return stored.is_null();
    }
    const auto wanted = dateTimeText(submitted);
    if (!wanted) return false;
    const auto held = dateTimeText(stored);
    // Compares moments, not characters, so the stored date may be spelled differently from the
    // submitted one as long as both name the same instant.
    return held && held->isAtSameMomentAs(*wanted);
}

bool replacedNumber(const Json& submitted, const Json& stored) {
    if (submitted.is_null()) return stored.is_null();
    return numberReading(submitted) && sameNumber(submitted, stored);
}

// The two sides have different shapes: the write carries a list of id strings, the stored document
// a list of certification objects. Both are reduced to sets of ids, so order does not matter.
// Submitted ["a", " a ", ""] becomes {a} and agrees with one stored object whose id is "a".
bool replacedCertifications(const Json& submitted, const Json& stored) {
    std::set<std::string> wanted;
    if (!submitted.is_null()) {
        if (!isArrayOfStrings(submitted)) return false;
        for (const Json& id : submitted) {
            std::string text(trimWhitespace(id.get_ref<const std::string&>()));
            if (!text.empty()) wanted.insert(std::move(text));
        }
    }
    std::set<std::string> held;
    if (!stored.is_null()) {
        if (!stored.is_array()) return false;
        for (const Json& certification : stored) {
            if (!certification.is_object()) return false;
            std::string id = recordId(certification);
            // Repeats in the submitted list collapse silently, but a stored certification without
            // an id, or with one already seen, makes the comparison fail.
            if (id.empty() || !held.insert(std::move(id)).second) return false;
        }
    }
    return wanted == held;
}

bool replacedDocument(const Json& submitted, const Json& stored, bool insurance) {
    if (!submitted.is_object() || !stored.is_object()) return false;
    // A field left out of the submitted document is read as null and still compared. Omitting
    // endDate thus requires the stored endDate to be null or absent; it does not mean "leave
    // unchanged".
    const auto same = [&](const char* key, auto rule) { return rule(member(submitted, key), member(stored, key)); };
    if (!same("startDate", replacedDate) || !same("endDate", replacedDate) ||
        !same("certifications", replacedCertifications)) {
        return false;
    }
    if (insurance) return same("category", replacedText) && same("amount", replacedNumber);
    return same("legalName", replacedText);
}

// Only a JSON true sets a clear flag; the text "true" or the number 1 does not.
bool isTrue(const Json& object, std::string_view key) {
    const Json& value = member(object, key);
    return value.is_boolean() && value.get<bool>();
}

// Compares field by field, looking only at what the write asked for. Stored fields that the write
// does not mention are ignored, and the first disagreement ends the comparison.
bool confirms(const Json& stored, const Json& submitted) {
    if (!stored.is_object()) return false;
    const auto submittedText = [&](std::string_view key) { return keyText(submitted, key); };
    const auto storedText = [&](std::string_view key) { return keyText(stored, key); };
    for (const char* key : {"displayName", "email", "phone", "companyName", "title", "country", "marketingPersonUid",
                            "source", "ownerNotes", "icpTier", "legalName", "category", "taxName", "taxNumber",
                            "account", "paymentPeriod", "areaOfService", "website", "supplierPreferenceNote"}) {
        const std::string wanted = submittedText(key);
        // A blank or absent text makes no demand in this loop. Removing a value is expressed by
        // the clear flags, or by the extra rule for supplierPreferenceNote below.
        if (wanted.empty()) continue;
        if (member(stored, key).is_null() || storedText(key) != wanted) return false;
    }
    if (isTrue(submitted, "clearTitle") && !storedText("title").empty()) return false;
    for (const char* key : {"stage", "status"}) {
        // Stage and status are compared without regard to letter case, unlike category, which sits
        // in the exact list above and so depends on the write having been normalised.
        const std::string wanted = upperCaseForMatching(submittedText(key));
        if (!wanted.empty() && upperCaseForMatching(storedText(key)) != wanted) return false;
    }
    // The clear flag takes precedence: when it is set, a marketingCompanyUid in the same write is
    // not looked at.
    if (isTrue(submitted, "clearMarketingCompany")) {
        if (!storedText("marketingCompanyUid").empty()) return false;
    } else {
        const std::string wanted = submittedText("marketingCompanyUid");
        if (!wanted.empty() && storedText("marketingCompanyUid") != wanted) return false;
    }
    if (const Json& score = member(submitted, "icpScore"); !score.is_null()) {
        if (!sameNumber(score, member(stored, "icpScore"))) return false;
    }
    // Presence counts here, not just a non-null value: a submitted false must be stored as false,
    // and a stored contact lacking the member does not confirm it.
    if (const Json* flag = submitted.findMember("doNotContact")) {
        if (!(member(stored, "doNotContact") == *flag)) return false;
    }
    if (const Json& rank = member(submitted, "supplierPreferenceRank"); !rank.is_null()) {
        if (integerReading(rank) != integerReading(member(stored, "supplierPreferenceRank"))) return false;
    }
    // Covers the case that the loop above skips. If the key is present but blank, the stored note
    // must be blank or null as well, so emptying a note is confirmed too.
    if (submitted.findMember("supplierPreferenceNote") &&
        submittedText("supplierPreferenceNote") != storedText("supplierPreferenceNote")) {
        return false;
    }
    for (const char* key : {"tags", "supplierPreferenceScope"}) {
        // An absent key leaves the list unchecked, whereas a submitted [] requires the stored list
        // to be empty or absent. Elements must agree in order after trimming.
        if (const Json* list = submitted.findMember(key)) {
            if (trimmedList(*list) != trimmedList(member(stored, key))) return false;
        }
    }
    // Clearing covers the three preference members together: rank null, scope empty and note
    // blank.
    if (isTrue(submitted, "clearSupplierPreference")) {
        if (!member(stored, "supplierPreferenceRank").is_null() ||
            !trimmedList(member(stored, "supplierPreferenceScope")).empty() ||
            !storedText("supplierPreferenceNote").empty()) {
            return false;
        }
    }
    // Insurance and license follow one rule: a clear flag requires the stored document to be gone,
    // and otherwise a non-null document must match in full. A null or absent document makes no
    // demand.
    for (const auto& [key, clear, insurance] : {std::tuple{"insurance", "clearInsurance", true},
                                                std::tuple{"license", "clearLicense", false}}) {
        if (isTrue(submitted, clear)) {
            if (!member(stored, key).is_null()) return false;
        } else if (const Json& document = member(submitted, key); !document.is_null()) {
            if (!replacedDocument(document, member(stored, key), insurance)) return false;
        }
    }
    return true;
}

}  // namespace

std::optional<std::int64_t> integerReading(const Json& value) {
    switch (value.type()) {
        case Json::value_t::number_integer: return value.get<std::int64_t>();
        case Json::value_t::number_unsigned: {
            const auto n = value.get<std::uint64_t>();
            // The upper half of the unsigned range would turn negative in the cast, so
            // 9223372036854775807 is the largest value accepted.
            if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
            return static_cast<std::int64_t>(n);
        }
        case Json::value_t::number_float: {
            // An integer with its own digit text is refused before the double is read, since the
            // double could be a rounded neighbour of the number that was sent.
            if (value.bigIntegerDigits()) return std::nullopt;
            // These tests must precede the cast, because converting a double outside the target
            // range is undefined behaviour. 3.0 gives 3; 3.5 gives none.
            const double d = value.get<double>();
            // 2^63 itself does not fit; every double below it with no fraction does.
            if (!std::isfinite(d) || d != std::trunc(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0) {
                return std::nullopt;
            }
            return static_cast<std::int64_t>(d);
        }
        case Json::value_t::string: return parseWholeNumber(value.get_ref<const std::string&>());
        default: return std::nullopt;
    }
}

// Text passes through DecimalText, and finiteness is tested again after conversion because a valid
// decimal may still be too large for a double.
std::optional<double> numberReading(const Json& value) {
    if (value.is_number()) {
        const double d = value.get<double>();
        return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
    }
    if (!value.is_string()) return std::nullopt;
    const auto decimal = DecimalText::parse(trimWhitespace(value.get_ref<const std::string&>()));
    if (!decimal) return std::nullopt;
    const auto d = decimal->toDouble();
    return d && std::isfinite(*d) ? d : std::nullopt;
}

// Name, stage and both record timestamps are required. The amount, currency and closing dates may
// be null or absent, but a value that is present must have the right form.
bool isValidDeal(const Json& value, const std::optional<std::string>& expectedId) {
    return hasExpectedId(value, expectedId) && !keyText(value, "name").empty() &&
           isCanonical<DealStage>(member(value, "stage")) && isBoundedNumber(member(value, "amount"), std::nullopt) &&
           nullOrString(member(value, "currency")) && isNullableDateTime(member(value, "expectedCloseAt")) &&
           isNullableDateTime(member(value, "closedAt")) && isDateTimeText(member(value, "createdAt")) &&
           isDateTimeText(member(value, "updatedAt"));
}

bool isValidTask(const Json& value, const std::optional<std::string>& expectedId) {
    return hasExpectedId(value, expectedId) && !keyText(value, "title").empty() &&
           nullOrString(member(value, "description")) && isCanonical<TaskStatus>(member(value, "status")) &&
           isNullableDateTime(member(value, "dueAt")) && isNullableDateTime(member(value, "completedAt")) &&
           isDateTimeText(member(value, "createdAt")) && isDateTimeText(member(value, "updatedAt"));
}

bool isValidActivity(const Json& value) {
    if (!hasExpectedId(value, std::nullopt)) return false;
    // The type is read as trimmed text but must match a wire value in exact case, since nothing
    // upper-cases it here.
    const std::string type = keyText(value, "activityType");
    if (!isWireValue<ActivityType>(type)) return false;
    if (!nullOrString(member(value, "subject")) || !nullOrString(member(value, "body")) ||
        !nullOrString(member(value, "direction")) || !isNullableDateTime(member(value, "occurredAt")) ||
        !isDateTimeText(member(value, "createdAt"))) {
        return false;
    }
    // A stage change must carry a canonical transition id and two different known stages: LEAD to
    // CUSTOMER passes, LEAD to LEAD fails. For other types the same three members may be null or
    // any string.
    if (type == "STAGE_CHANGE") {
        const std::string from = keyText(value, "fromStage");
        const std::string to = keyText(value, "toStage");
        return isCanonicalIdentifier(keyText(value, "transitionId")) && isCanonicalText<ContactStage>(from) &&
               isCanonicalText<ContactStage>(to) && from != to;
    }
    return nullOrString(member(value, "transitionId")) && nullOrString(member(value, "fromStage")) &&
           nullOrString(member(value, "toStage"));
}

bool isValidContact(const Json& value, const std::optional<std::string>& expectedId) {
    if (!hasExpectedId(value, expectedId) || keyText(value, "displayName").empty()) return false;
    if (!isCanonical<ContactStage>(member(value, "stage")) || !isCanonical<ContactStatus>(member(value, "status"))) {
        return false;
    }
    if (!isDateTimeText(member(value, "createdAt")) || !isDateTimeText(member(value, "updatedAt"))) return false;
    for (const char* key : {"email", "phone", "companyName", "title", "country", "marketingPersonUid",
                            "marketingCompanyUid", "legalName", "taxName", "taxNumber", "account", "paymentPeriod",
                            "areaOfService", "website", "supplierPreferenceNote", "source", "ownerNotes", "icpTier"}) {
        if (!nullOrString(member(value, key))) return false;
    }
    if (const Json& category = member(value, "category"); !category.is_null() && !isCanonical<ContactCategory>(category)) {
        return false;
    }
    if (!isBoundedNumber(member(value, "icpScore"), 100.0)) return false;
    // An absent flag passes, but an explicit null fails because it is not a boolean. The list
    // members below follow the same distinction.
    if (const Json* flag = value.findMember("doNotContact"); flag && !flag->is_boolean()) return false;
    // Ranks start at 1, so 0 is refused while null stands for no rank.
    if (const Json& rank = member(value, "supplierPreferenceRank"); !rank.is_null() && !isPositiveInteger(rank)) {
        return false;
    }
    if (!isNullableDateTime(member(value, "lastContactedAt")) || !isNullableDateTime(member(value, "nextFollowUpAt"))) {
        return false;
    }
    for (const char* key : {"tags", "supplierPreferenceScope"}) {
        if (const Json* list = value.findMember(key); list && !isArrayOfStrings(*list)) return false;
    }
    // The nested records are checked without an expected id, so each needs some identity, though
    // nothing here ties it to the contact.
    if (!everyElement(value, "activities", [](const Json& e) { return isValidActivity(e); }) ||
        !everyElement(value, "tasks", [](const Json& e) { return isValidTask(e); }) ||
        !everyElement(value, "deals", [](const Json& e) { return isValidDeal(e); })) {
        return false;
    }
    if (const Json& insurance = member(value, "insurance"); !insurance.is_null() && !isRecordDocument(insurance, true)) {
        return false;
    }
    if (const Json& license = member(value, "license"); !license.is_null() && !isRecordDocument(license, false)) {
        return false;
    }
    return true;
}

// A priority entry is a shorter record than a full contact: its identity is id alone, without the
// uid fallback, and a reason is required. requireContactFunnel uses the same id to detect repeats.
bool isValidPriorityContact(const Json& value) {
    if (!value.is_object() || keyText(value, "id").empty() || keyText(value, "displayName").empty()) return false;
    if (!nullOrString(member(value, "companyName"))) return false;
    const Json& stage = member(value, "stage");
    if (!stage.is_string()) return false;
    const std::string& text = stage.get_ref<const std::string&>();
    // Only these four stages are accepted, so a known stage such as CUSTOMER or OTHER makes the
    // entry invalid.
    if (text != "LEAD" && text != "MARKETING_QUALIFIED" && text != "SALES_QUALIFIED" && text != "OPPORTUNITY") {
        return false;
    }
    return isBoundedNumber(member(value, "icpScore"), 100.0) && isNullableDateTime(member(value, "nextFollowUpAt")) &&
           !keyText(value, "reason").empty();
}

const Json& requireObject(const Json& reply, std::string_view operation) {
    if (!reply.is_object()) fail(operation, "must be a JSON object");
    return reply;
}

const Json& requireContactPage(const Json& reply) {
    constexpr std::string_view operation = "listContacts";
    requireObject(reply, operation);
    const Json& items = member(reply, "items");
    // An empty items array is valid, and the total is not compared with the number of items. The
    // limit must be at least 1.
    bool valid = items.is_array() && isNonNegativeInteger(member(reply, "total")) &&
                 isNonNegativeInteger(member(reply, "offset")) && isPositiveInteger(member(reply, "limit"));
    if (valid) {
        for (const Json& item : items) {
            if (!isValidContact(item)) {
                valid = false;
                break;
            }
        }
    }
    if (!valid) fail(operation, "missing items, pagination, or valid contact fields");
    return reply;
}

const Json& requireContactEnvelope(const Json& reply, std::string_view operation,
                                   const std::optional<std::string>& expectedId) {
    requireObject(reply, operation);
    const Json& contact = member(reply, "contact");
    if (!contact.is_object() || !isValidContact(contact, expectedId)) fail(operation, "missing valid persisted contact");
    // Returns the inner contact, not the envelope. The reference points into reply, so reply must
    // be kept alive while the contact is in use.
    return contact;
}

const Json& requireContactFunnel(const Json& reply) {
    constexpr std::string_view operation = "getContactFunnel";
    requireObject(reply, operation);
    const Json& summary = member(reply, "summary");
    const Json& priority = member(reply, "topPriority");
    if (!summary.is_object() || !priority.is_array() || !isNonNegativeInteger(member(summary, "total")) ||
        !isNonNegativeInteger(member(summary, "overdueFollowUps")) || !member(summary, "byStage").is_array() ||
        !member(summary, "byStatus").is_array()) {
        fail(operation, "missing valid summary or priority contacts");
    }
    // Dereferencing is valid because the check above established that both readings exist and are
    // not negative, which also makes the unsigned casts exact.
    const auto total = static_cast<std::uint64_t>(*integerReading(member(summary, "total")));
    const auto overdue = static_cast<std::uint64_t>(*integerReading(member(summary, "overdueFollowUps")));
    const Json& stages = member(summary, "byStage");
    if (overdue > total || stages.size() != ContactStage::count || priority.size() > total || priority.size() > 10) {
        fail(operation, "has inconsistent counts");
    }
    Sum stageSum = 0;
    for (std::size_t i = 0; i < ContactStage::count; ++i) {
        const Json& bucket = stages[i];
        // Buckets must follow the order of ContactStage::values(), one for each stage, including
        // those with a count of 0. A reordered list fails even if its numbers are right.
        if (!bucket.is_object() || keyText(bucket, "stage") != ContactStage::values()[i].wireText() ||
            !isNonNegativeInteger(member(bucket, "count"))) {
            fail(operation, "has invalid canonical stage buckets");
        }
        stageSum += static_cast<std::uint64_t>(*integerReading(member(bucket, "count")));
    }
    Sum statusSum = 0;
    std::set<std::string> statuses;
    for (const Json& entry : member(summary, "byStatus")) {
        if (!entry.is_object()) fail(operation, "has invalid status counts");
        const std::string status = keyText(entry, "status");
        // Status entries may come in any order and letter case, and may be missing, but an exact
        // repeat of a status text is refused.
        if (!isWireValue<ContactStatus>(upperCaseForMatching(status)) || !isNonNegativeInteger(member(entry, "count")) ||
            !statuses.insert(status).second) {
            fail(operation, "has invalid status counts");
        }
        statusSum += static_cast<std::uint64_t>(*integerReading(member(entry, "count")));
    }
    // Every contact must fall in a stage bucket, but some may lack a status. With a total of 5,
    // stages 3 + 2 and statuses adding up to 4 pass; stages adding up to 4, or statuses to 6,
    // fail.
    bool consistent = stageSum == total && statusSum <= total;
    std::set<std::string> ids;
    for (const Json& contact : priority) {
        if (!consistent) break;
        // The entry is validated before its id is inserted, and an id that occurs twice makes the
        // reply inconsistent.
        consistent = isValidPriorityContact(contact) && ids.insert(keyText(contact, "id")).second;
    }
    if (!consistent) fail(operation, "has inconsistent records");
    return reply;
}

Json normalizeContactEnums(const Json& submitted) {
    // Works on a copy. A body that is not an object is returned as it is, with nothing normalised.
    Json body = submitted;
    if (!body.is_object()) return body;
    using Canonical = std::optional<std::string> (*)(const std::string&, const char*);
    for (const auto& [key, canonical] : {std::pair<const char*, Canonical>{"stage", canonicalContactStage},
                                         std::pair<const char*, Canonical>{"status", canonicalContactStatus},
                                         std::pair<const char*, Canonical>{"category", canonicalContactCategory}}) {
        const Json* value = body.findMember(key);
        if (!value) continue;
        std::string given;
        if (!value->is_null()) {
            try {
                given = contactTextForm(*value);
            } catch (const FormatException&) {
                // This text is not blank, so it is not dropped as a missing value; it matches no
                // wire value and canonical() raises ArgumentError.
                given = "\x01";  // too deep to write out: no wire value
            }
        }
        // The key doubles as the argument name in the error. A stage of " lead " becomes "LEAD",
        // while a null or blank one is erased so that it is not sent at all.
        if (auto wire = canonical(given, key)) {
            body[key] = std::move(*wire);
        } else {
            body.erase(key);
        }
    }
    for (const char* key : {"legalName", "taxName", "taxNumber", "account", "paymentPeriod", "areaOfService"}) {
        const Json* value = body.findMember(key);
        if (!value) continue;
        const std::string text = textOf(*value).value_or("");
        if (text.empty()) {
            body.erase(key);
        } else {
            // Stores the text form, so a finance value submitted as a number leaves here as a
            // string.
            body[key] = text;
        }
    }
    return body;
}

// Expects the output of normalizeContactEnums as submitted. A raw category "client" would not
// match a stored "CLIENT", because that comparison is exact.
void requireContactConfirmation(const Json& stored, const Json& submitted, std::string_view operation) {
    if (!confirms(stored, submitted)) fail(operation, "missing matching submitted contact fields");
}

}  // namespace vondi::contact_contract
