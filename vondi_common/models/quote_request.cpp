/*
 * Converts quote requests and their short summaries between JSON and typed fields. Each fromJson
 * checks that it was given an object, then reads member by member through the shared json_read
 * helpers, supplying defaults for required fields and handing nested lists to the readers of their
 * own types. Each toJson goes the other way and leaves out what is unset or empty. The start date
 * takes its own path through parseDateOnly and formatDateOnly, because it stands for a calendar
 * day and not for a moment in time.
 */
#include "vondi_common/models/quote_request.h"
#include "vondi_common/models/wire_names.h"

#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/utils/text.h"

#include <cstdio>

namespace vondi {

namespace {

// Both tables are indexed by the enum's numeric value, so their order must stay open, closed. A
// further status needs an entry in each of them and in values().
constexpr std::array<std::string_view, 2> kQuoteRequestStatusWire = {"OPEN", "CLOSED"};
constexpr std::array<std::string_view, 2> kQuoteRequestStatusNames = {"open", "closed"};

bool isDigit(char ch) { return ch >= '0' && ch <= '9'; }

// Expects ASCII digits only and does not check. "2024" builds up as 2, 20, 202, 2024; callers pass
// at most four digits, so int cannot overflow.
int digits(std::string_view text) {
    int value = 0;
    for (char ch : text) value = value * 10 + (ch - '0');
    return value;
}

// What "." of a regular expression does not match.
bool holdsLineTerminator(std::string_view text) {
    // The multi-byte sequences are searched as whole strings, since find_first_of would match any
    // single byte of them inside other characters.
    return text.find_first_of("\n\r") != std::string_view::npos ||
           text.find("\xE2\x80\xA8") != std::string_view::npos || text.find("\xE2\x80\xA9") != std::string_view::npos;
}

// Pads 7 to "07"; a wider number keeps its digits.
std::string twoDigits(int value) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%02d", value);
    return buffer;
}

}  // namespace

// QuoteRequestStatus

std::string_view QuoteRequestStatus::wireText() const { return kQuoteRequestStatusWire[v_]; }
std::string_view QuoteRequestStatus::name() const { return kQuoteRequestStatusNames[v_]; }
std::string QuoteRequestStatus::toString() const { return "QuoteRequestStatus." + std::string(name()); }

QuoteRequestStatus QuoteRequestStatus::fromString(const std::optional<std::string>& text) {
    if (text && upperCaseForMatching(*text) == "CLOSED") return closed;
    return open;
}

const std::array<QuoteRequestStatus, 2>& QuoteRequestStatus::values() {
    // Built once, on the first call, so the returned reference stays valid for callers.
    static const std::array<QuoteRequestStatus, 2> all = {open, closed};
    return all;
}

// QuoteRequestSummary

QuoteRequestSummary QuoteRequestSummary::fromJson(const Json& json) {
    requireObject(json);
    // With neither key present the id becomes empty text, and reading goes on.
    QuoteRequestSummary summary(uidOrId(json).value_or(std::string{}));
    summary.title = optionalText(json, "title").value_or(std::string{});
    summary.status = QuoteRequestStatus::fromString(optionalText(json, "status"));
    // Two reads of the same reply without this key give different times, so the value is no use
    // for comparing summaries.
    summary.createdAt = optionalDateTime(json, "createdAt").value_or(DateTime::now());
    summary.contractorCount = optionalTruncatedInt(json, "contractorCount").value_or(0);
    summary.submittedCount = optionalTruncatedInt(json, "submittedCount").value_or(0);
    // Kept optional, so "none applied" stays distinct from an empty id.
    summary.appliedContractorQuoteUID = optionalText(json, "appliedContractorQuoteUID");
    return summary;
}

Json QuoteRequestSummary::toJson() const {
    Json json = Json::object();
    json["id"] = id;
    json["title"] = title;
    json["status"] = status.toJson();
    json["createdAt"] = *SkeletonModel::formatDateTime(createdAt);
    json["contractorCount"] = contractorCount;
    json["submittedCount"] = submittedCount;
    if (appliedContractorQuoteUID) json["appliedContractorQuoteUID"] = *appliedContractorQuoteUID;
    return json;
}

// QuoteRequest

QuoteRequest QuoteRequest::fromJson(const Json& json) {
    // Held until the function returns, so it also spans the nested list reads below.
    ReadDepthGuard guard;
    requireObject(json);
    QuoteRequest request;
    request.id = uidOrId(json).value_or(std::string{});
    request.title = optionalText(json, "title").value_or(std::string{});
    request.notes = optionalText(json, "notes");
    request.status = QuoteRequestStatus::fromString(optionalText(json, "status"));
    request.createdAt = optionalDateTime(json, "createdAt").value_or(DateTime::now());
    // The clock is read separately for each missing time, so createdAt and updatedAt may differ
    // slightly when both are absent.
    request.updatedAt = optionalDateTime(json, "updatedAt").value_or(DateTime::now());
    request.files = readObjectList(json, "files", [](const Json& file) { return AssessmentFile::fromJson(file); });
    request.images =
        readObjectList(json, "images", [](const Json& image) { return AssessmentImage::fromJson(image); });
    request.contractorQuotes = readObjectList(json, "contractorQuotes",
                                              [](const Json& quote) { return ContractorQuote::fromJson(quote); });
    // Older replies name the scope "lineItems".
    const char* scopeKey = presentMember(json, "scopeLineItems") ? "scopeLineItems" : "lineItems";
    // When both keys are present, only "scopeLineItems" is read and the two lists are not merged.
    // The fallback also matters for our own output, since toJson writes "lineItems".
    request.lineItems = readObjectList(json, scopeKey, [](const Json& item) { return LineItem::fromJson(item); });
    request.ableToStartDate = parseDateOnly(optionalText(json, "ableToStartDate"));
    request.workPeriod = optionalTruncatedInt(json, "workPeriod");
    return request;
}

Json QuoteRequest::toJson() const {
    Json json = Json::object();
    json["id"] = id;
    json["title"] = title;
    if (notes) json["notes"] = *notes;
    json["status"] = status.toJson();
    json["createdAt"] = *formatDateTime(createdAt);
    json["updatedAt"] = *formatDateTime(updatedAt);
    if (!files.empty()) json["files"] = toJsonList(files);
    if (!images.empty()) json["images"] = toJsonList(images);
    if (!lineItems.empty()) json["lineItems"] = toJsonList(lineItems);
    if (!contractorQuotes.empty()) json["contractorQuotes"] = toJsonList(contractorQuotes);
    // formatDateOnly gives none only for an unset date, so the check makes the dereference valid.
    if (ableToStartDate) json["ableToStartDate"] = *formatDateOnly(ableToStartDate);
    if (workPeriod) json["workPeriod"] = *workPeriod;
    return json;
}

// Unlike toJson, this lists every key, with unset optionals and empty lists included, and passes
// the typed values instead of wire text.
AnyMap QuoteRequest::toMap() const {
    return AnyMap{
        {"id", id},
        {"title", title},
        {"notes", notes},
        {"status", status},
        {"createdAt", createdAt},
        {"updatedAt", updatedAt},
        {"files", files},
        {"images", images},
        {"lineItems", lineItems},
        {"contractorQuotes", contractorQuotes},
        {"ableToStartDate", ableToStartDate},
        {"workPeriod", workPeriod},
    };
}

// Works in three stages: the shape by character position, then whether the day exists, then the
// first local hour that falls on it.
std::optional<DateTime> QuoteRequest::parseDateOnly(const std::optional<std::string>& text) {
    // Missing text becomes an empty view, which the length check then turns away. The view points
    // into the argument, so nothing is copied.
    const std::string_view trimmed = trimWhitespace(text ? std::string_view(*text) : std::string_view());
    // Must come before the indexing below, which reads up to position 9.
    if (trimmed.size() < 10) return std::nullopt;
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (!isDigit(trimmed[i])) return std::nullopt;
    }
    if (trimmed[4] != '-' || trimmed[7] != '-') return std::nullopt;
    // "2024-05-01Tabc" is accepted as 1 May, while "2024-05-011" fails because position 10 holds a
    // digit. With a bare trailing "T" the size is 11, and substr(11) is then a valid empty view.
    if (trimmed.size() > 10) {
        // Any time part is ignored, but it must be one line.
        if (trimmed[10] != 'T' && trimmed[10] != ' ') return std::nullopt;
        if (holdsLineTerminator(trimmed.substr(11))) return std::nullopt;
    }
    const int year = digits(trimmed.substr(0, 4));
    const int month = digits(trimmed.substr(5, 2));
    const int day = digits(trimmed.substr(8, 2));
    // 30 February and the like roll over into another day. Checked in UTC:
    // a local midnight inside a daylight-saving gap lands on the day before.
    const DateTime fields = DateTime::utc(year, month, day);
    // 2023-02-30 rolls over to 2 March, so the month no longer matches and the text is refused.
    // Month 13 fails the same way.
    if (fields.year() != year || fields.month() != month || fields.day() != day) return std::nullopt;
    // Where the clocks skip midnight, the day begins at the end of the gap.
    for (int hour = 0; hour <= 3; ++hour) {
        // Hour 0 normally matches at once. If it lands on the previous day, hour 1 is tried next,
        // and so on up to 3.
        const DateTime date = DateTime::local(year, month, day, hour);
        if (date.year() == year && date.month() == month && date.day() == day) return date;
    }
    // Reached when none of the first four hours falls on the wanted day, as when a time zone skips
    // a whole date.
    return std::nullopt;
}

std::optional<std::string> QuoteRequest::formatDateOnly(const std::optional<DateTime>& date) {
    if (!date) return std::nullopt;
    // Uses the date's own fields without converting to UTC, which could move a local midnight onto
    // a neighbouring day.
    return std::to_string(date->year()) + "-" + twoDigits(date->month()) + "-" + twoDigits(date->day());
}

}  // namespace vondi
