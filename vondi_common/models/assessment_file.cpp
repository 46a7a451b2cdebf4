/*
 * Builds an assessment file record from JSON, given either as a parsed value tree or as the
 * parser's tape, and turns it back into JSON or an in-memory map. Both inputs run through one
 * template, readAssessmentFile, which picks small per-member readers by the type of the member
 * reference. Speaker labels take a path of their own, since they travel as a text that itself
 * holds a JSON object: a plain scanner tries it first and the bounded parser takes what the
 * scanner refuses. The S3 objects carry the id of their file, so stampObjectScopes has to run
 * after they are assigned.
 */
#include "vondi_common/models/assessment_file.h"

#include "vondi_common/models/assessment_file_reading.h"

#include "vondi_common/models/json_members.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/models/tape_read.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/models/pdf_page.h"
#include "vondi_common/models/usage.h"
#include "vondi_common/models/user_role.h"
#include "vondi_common/utils/json_tape.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <type_traits>
#include <unordered_set>

#include <glib.h>

namespace vondi {

namespace {

// Non-text elements are dropped; anything but an array gives none.
std::vector<std::string> parseStringList(MemberRef member) {
    std::vector<std::string> out;
    const Json* value = presentMember(member);
    if (!value || !value->is_array()) return out;
    for (const Json& element : *value) {
        if (element.is_string()) out.push_back(element.get<std::string>());
    }
    return out;
}
std::vector<std::string> parseStringList(const TapeMemberRef& member) {
    std::vector<std::string> out;
    // Tests presence and type in the same order as the tree version, so both inputs give the same
    // list.
    if (!presentOnTape(member) || !member.value.isArray()) return out;
    member.value.forEachElement([&](const JsonTapeValue& element) {
        if (element.isString()) out.emplace_back(element.text());
    });
    return out;
}

// A whole-number count of any JSON number, truncated toward zero; none for
// other values and for numbers with no 64-bit whole-number form.
std::optional<std::int64_t> truncatedCount(const Json& value) {
    if (value.is_number_unsigned()) {
        auto number = value.get<std::uint64_t>();
        // An unsigned value can exceed the int64 maximum of 9223372036854775807, and the cast
        // below would turn it into a negative count. This branch stands before the plain integer
        // one so that the range is tested first.
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(number);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (!value.is_number_float()) return std::nullopt;
    double number = value.get<double>();
    // The range is written as a negated condition so that NaN, which fails both comparisons, is
    // refused too. The bounds lie just inside the int64 limits of about 9.22e18, because casting a
    // double outside them is undefined behaviour. 2.9 gives 2 and -2.9 gives -2.
    if (!(number > -9.2e18 && number < 9.2e18)) return std::nullopt;
    return static_cast<std::int64_t>(std::trunc(number));
}

// Numbers truncated toward zero; other values dropped.
AssessmentFile::PageRoles parsePageRoles(MemberRef member) {
    AssessmentFile::PageRoles out;
    const Json* value = presentMember(member);
    if (!value || !value->is_object()) return out;
    for (auto it = value->begin(); it != value->end(); ++it) {
        // An entry without a count is skipped alone and the others stay: {"a":2.7,"b":"x"} gives a
        // single role, a with 2.
        if (auto count = truncatedCount(it.value())) out[it.key()] = *count;
    }
    return out;
}

// A member name that is not a decimal whole number counts as speaker 0.
std::int64_t speakerNumber(const std::string& name) {
    std::int64_t number = 0;
    const char* begin = name.data();
    const char* end = name.data() + name.size();
    // from_chars accepts a minus sign but no plus, so one leading plus is stepped over here.
    // Without the check that follows, "+-5" would then be read as -5.
    if (begin != end && *begin == '+') {
        ++begin;
        if (begin != end && *begin == '-') return 0;
    }
    auto [ptr, ec] = std::from_chars(begin, end, number);
    // A ptr short of end means trailing characters, as in "3a", and a number beyond 64 bits sets
    // ec. Both give 0, as does an empty name or a lone plus.
    if (ec != std::errc() || ptr != end || begin == end) return 0;
    return number;
}

// The labels as the service writes them, {"0":"Ann","1":"Ben"}: decimal
// speaker numbers, plain texts, no blanks, escapes or repeated speakers. False
// for any other text, which the JSON reader then reads.
bool readPlainSpeakerLabels(std::string_view text, AssessmentFile::SpeakerLabels& out) {
    const std::size_t n = text.size();
    // The length check also makes the reads of text[0] and text[1] valid.
    if (n < 2 || text[0] != '{') return false;
    std::size_t i = 1;
    // An empty object passes only if nothing follows its closing brace.
    if (text[i] == '}') return n == 2;
    // Few labels: a long list goes to the reader, which bounds it.
    for (int labels = 0; labels < 64; ++labels) {
        if (i >= n || text[i] != '"') return false;
        const std::size_t digits = ++i;
        while (i < n && text[i] >= '0' && text[i] <= '9') ++i;
        // Up to 18 digits fit in an int64, so the from_chars below cannot overflow and its result
        // needs no check. The test of i + 2 covers the quote, colon and quote that must follow. In
        // {"0":"Ann"} the digits start at 2, i stops at 3 and the label starts at 6.
        if (i == digits || i - digits > 18 || i + 2 >= n || text[i] != '"' || text[i + 1] != ':' ||
            text[i + 2] != '"') {
            return false;
        }
        std::int64_t speaker = 0;
        std::from_chars(text.data() + digits, text.data() + i, speaker);
        i += 3;
        const std::size_t label = i;
        while (i < n && text[i] != '"') {
            const auto c = static_cast<unsigned char>(text[i]);
            // Escapes need decoding, raw control characters are not valid inside a JSON string,
            // and bytes from 0x80 up would need a UTF-8 check. A label with one of these is left
            // to the parser.
            if (c < 0x20 || c == '\\' || c >= 0x80) return false;
            ++i;
        }
        // The first test covers both a label with no closing quote and a text that ends right
        // after one, so text[i] stays in range after the step below. Repeats are found by number,
        // so "1" and "01" are the same speaker.
        if (i + 1 >= n || out.count(speaker)) return false;
        out[speaker] = std::string(text.substr(label, i - label));
        ++i;
        // The closing brace must be the last character; even a trailing newline fails the scan.
        if (text[i] == '}') return i + 1 == n;
        if (text[i] != ',') return false;
        // After a trailing comma the next round finds no opening quote and fails.
        ++i;
    }
    // Reached when 64 labels were read and each was followed by a comma.
    return false;
}

}  // namespace

// The labels travel as the JSON text of an object; anything malformed gives none.
AssessmentFile::SpeakerLabels speakerLabelsFromText(std::string_view text) {
    AssessmentFile::SpeakerLabels out;
    if (text.empty()) return out;
    if (readPlainSpeakerLabels(text, out)) return out;
    // The scanner stores labels as it goes and can fail midway, so what it has stored is dropped
    // before the second reading.
    out.clear();
    // Labels are flat texts: a deeply nested value is as malformed as bad JSON
    // (and would otherwise recurse through the parser's output unbounded).
    std::optional<Json> parsed = parseBoundedJson(text, 33, 20000);
    if (!parsed) return out;
    const Json& decoded = *parsed;
    if (!decoded.is_object()) return out;
    for (auto it = decoded.begin(); it != decoded.end(); ++it) {
        const Json& label = it.value();
        // A label that is not a text is kept as its JSON, so {"0":5} gives speaker 0 the label 5.
        // Names that are not numbers all fall on speaker 0, where a later label replaces an
        // earlier one.
        out[speakerNumber(it.key())] = label.is_string() ? label.get<std::string>() : label.dump();
    }
    return out;
}

namespace {

// The member must be a text that holds the JSON. Labels given directly as a nested object are not
// read and give none.
AssessmentFile::SpeakerLabels parseSpeakerLabels(MemberRef member) {
    const Json* value = presentMember(member);
    if (!value || !value->is_string()) return {};
    return speakerLabelsFromText(value->stringRef());
}
AssessmentFile::SpeakerLabels parseSpeakerLabels(const TapeMemberRef& member) {
    if (!presentOnTape(member) || !member.value.isString()) return {};
    return speakerLabelsFromText(member.value.text());
}
// There is no tape reading of the roles themselves: withMember hands the member to the tree
// version above. The presence test comes first, so a file without roles skips that step.
AssessmentFile::PageRoles parsePageRoles(const TapeMemberRef& member) {
    if (!presentOnTape(member)) return {};
    return withMember(member, [](MemberRef value) { return parsePageRoles(value); });
}
std::optional<std::int64_t> pageCount(MemberRef member) { return optionalInt(member); }
std::optional<std::int64_t> pageCount(const TapeMemberRef& member) {
    if (!presentOnTape(member)) return std::nullopt;
    // A number the tape already holds as int64 is taken as it is. Other kinds go through
    // optionalInt, so that its conversions and errors hold for both inputs.
    if (member.value.kind() == JsonTape::Kind::int64) return member.value.int64();
    return withMember(member, [](MemberRef value) { return optionalInt(value); });
}
// An absent text stays an absent status and does not reach fromString.
std::optional<ProcessingStatus> statusOf(std::optional<std::string> text) {
    if (!text) return std::nullopt;
    return ProcessingStatus::fromString(text);
}

// The comparison key of a tag: trimmed of white space and in lower case.
std::string tagKey(const std::string& tag) {
    // The GLib character functions below need valid UTF-8, so this check decides how the key is
    // made. Given an explicit length, it also refuses embedded NUL bytes, which would otherwise
    // cut the key short where it is copied from a C string.
    if (!g_utf8_validate(tag.data(), static_cast<gssize>(tag.size()), nullptr)) {
        // Not UTF-8: compare the bytes trimmed of ASCII blanks, ASCII letters folded.
        const char* blanks = " \t\n\r\f\v";
        std::size_t begin = tag.find_first_not_of(blanks);
        if (begin == std::string::npos) return {};
        // The last position surely exists here, since begin has already found a character that is
        // not blank.
        std::string key = tag.substr(begin, tag.find_last_not_of(blanks) - begin + 1);
        // Taking the byte as unsigned char keeps it in the range tolower accepts; a plain char may
        // be negative for bytes from 0x80 up.
        std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
        return key;
    }
    const char* begin = tag.data();
    const char* end = tag.data() + tag.size();
    while (begin < end && g_unichar_isspace(g_utf8_get_char(begin))) begin = g_utf8_next_char(begin);
    while (end > begin) {
        // Steps back by a whole character, so a space of several bytes, such as U+3000, is tested
        // and cut as one. A space leaves end at its first byte, and the loop goes on from there.
        const char* last = g_utf8_find_prev_char(begin, end);
        if (!last || !g_unichar_isspace(g_utf8_get_char(last))) break;
        end = last;
    }
    // The length is passed because end may lie before the end of the tag. GLib returns a newly
    // allocated text, which is copied into key before g_free releases it. A tag of blanks alone
    // gives an empty key.
    gchar* lower = g_utf8_strdown(begin, end - begin);
    std::string key = lower;
    g_free(lower);
    return key;
}

}  // namespace

// The parameters share their names with members: inside the parentheses of the initialisers, name
// and file mean the parameters. The id is set through the base class before the body runs, so the
// stamp finds both the id and the file in place.
AssessmentFile::AssessmentFile(std::string id, std::optional<std::string> name, std::optional<S3Object> file)
    : BaseModelWithStatus(std::move(id)), name(std::move(name)), file(std::move(file)) {
    stampObjectScopes();
}

void AssessmentFile::stampObjectScopes() {
    // The loop goes over pointers to the members, so the stamp changes the objects themselves and
    // not copies. Absent objects are skipped.
    for (std::optional<S3Object>* object : {&file, &thumbnail, &previewFile}) {
        if (*object) (*object)->assessmentFileId = id;
    }
}

namespace {

// recordMembers works from this list, and isAssessmentFileMember answers from it as well. A member
// added to readAssessmentFile therefore has to be added here too.
constexpr auto kAssessmentFileKeys = memberKeys({
    "id", "name", "description", "location", "path", "summary", "file", "thumbnail", "previewFile", "isChecked",
    "lineItems", "userRoles", "usages", "pages", "totalPages", "isProcessed", "pageExtractionStatus",
    "outlineStatus", "summaryStatus", "speakerCount", "durationSec", "transcriptJson", "transcriptSource",
    "mindmap", "speakerLabels", "assessmentId", "assessmentName", "tags", "autoTags", "setType", "takeoffUse",
    "pageRoles", "status", "errorMessage", "createdAt", "updatedAt", "deletedAt"
});

// One reading for the value tree and the tape, member by member in the same order.
template <typename J>
AssessmentFilePtr readAssessmentFile(const J& json) {
    // Lives until the return, so it also spans the reading of the line items, roles, usages and
    // pages nested in the file.
    ReadDepthGuard guard;
    // The two input types name their test differently, and only the branch that fits J is
    // compiled. A tape value is turned into a tree here just to report the error.
    if constexpr (std::is_same_v<J, Json>) {
        if (!json.is_object()) throwWrongType(json, "Map<String, dynamic>", "AssessmentFile");
    } else {
        if (!json.isObject()) throwWrongType(json.toJson(), "Map<String, dynamic>", "AssessmentFile");
    }
    const auto in = recordMembers<kAssessmentFileKeys>(json);
    // The constructor needs the id up front. A missing one becomes an empty text, not an error.
    auto record = std::make_shared<AssessmentFile>(optionalText(in["id"]).value_or(""));
    AssessmentFile& f = *record;
    readText(f.name, in["name"]);
    readText(f.description, in["description"]);
    readText(f.location, in["location"]);
    readText(f.path, in["path"]);
    readText(f.summary, in["summary"]);
    f.file = readObject(in["file"], readFromSource<S3Object>);
    f.thumbnail = readObject(in["thumbnail"], readFromSource<S3Object>);
    f.previewFile = readObject(in["previewFile"], readFromSource<S3Object>);
    // Replaces the member's default of true. A file read without isChecked therefore has no value,
    // while one made by the constructor alone starts as checked.
    f.isChecked = optionalBool(in["isChecked"]);
    f.lineItems = readObjectList(in["lineItems"], readFromSource<LineItem>);
    f.userRoles = readObjectList(in["userRoles"], readFromSource<UserRole>);
    f.usages = readObjectList(in["usages"], readFromSource<Usage>);
    f.pages = readObjectList(in["pages"], readFromSource<PDFPage>);
    f.totalPages = pageCount(in["totalPages"]);
    f.isProcessed = optionalBool(in["isProcessed"]);
    f.pageExtractionStatus = statusOf(optionalText(in["pageExtractionStatus"]));
    readText(f.outlineStatus, in["outlineStatus"]);
    readText(f.summaryStatus, in["summaryStatus"]);
    f.speakerCount = optionalTruncatedInt(in["speakerCount"]);
    f.durationSec = optionalDouble(in["durationSec"]);
    readText(f.transcriptJson, in["transcriptJson"]);
    readText(f.transcriptSource, in["transcriptSource"]);
    readText(f.mindmap, in["mindmap"]);
    f.speakerLabels = parseSpeakerLabels(in["speakerLabels"]);
    readText(f.assessmentId, in["assessmentId"]);
    readText(f.assessmentName, in["assessmentName"]);
    f.tags = parseStringList(in["tags"]);
    f.autoTags = parseStringList(in["autoTags"]);
    readText(f.setType, in["setType"]);
    readText(f.takeoffUse, in["takeoffUse"]);
    f.pageRoles = parsePageRoles(in["pageRoles"]);
    // The members from here on are inherited. toJson and toMap do not set them and leave them to
    // the base class.
    f.status = statusOf(optionalText(in["status"]));
    readText(f.errorMessage, in["errorMessage"]);
    f.createdAt = optionalDateTime(in["createdAt"]);
    f.updatedAt = optionalDateTime(in["updatedAt"]);
    f.deletedAt = optionalDateTime(in["deletedAt"]);
    // The constructor ran before any S3 object was read, so its own stamp found nothing to mark.
    // This call must stay after the three assignments above.
    f.stampObjectScopes();
    return record;
}

}  // namespace

// find returns the size of the list for a name that is not in it.
bool isAssessmentFileMember(std::string_view name) { return kAssessmentFileKeys.find(name) != kAssessmentFileKeys.size; }

AssessmentFilePtr AssessmentFile::fromJson(const Json& json) { return readAssessmentFile(json); }

AssessmentFilePtr AssessmentFile::fromTape(const JsonTapeValue& json) { return readAssessmentFile(json); }

Json AssessmentFile::toJson() const {
    // Starts from the base class's object and adds to it. Absent values and empty lists leave no
    // key, and the reader gives none or empty for such keys.
    Json json = BaseModelWithStatus::toJson();
    if (name) json["name"] = *name;
    if (description) json["description"] = *description;
    if (location) json["location"] = *location;
    if (path) json["path"] = *path;
    if (summary) json["summary"] = *summary;
    if (file) json["file"] = file->toJson();
    if (thumbnail) json["thumbnail"] = thumbnail->toJson();
    if (previewFile) json["previewFile"] = previewFile->toJson();
    // The exception among the optional members: without a value it is written as null and not left
    // out.
    json["isChecked"] = isChecked ? Json(*isChecked) : Json();
    if (!lineItems.empty()) json["lineItems"] = toJsonList(lineItems);
    if (!userRoles.empty()) json["userRoles"] = toJsonList(userRoles);
    if (!usages.empty()) json["usages"] = toJsonList(usages);
    if (!pages.empty()) json["pages"] = toJsonList(pages);
    if (totalPages) json["totalPages"] = *totalPages;
    if (isProcessed) json["isProcessed"] = *isProcessed;
    if (pageExtractionStatus) json["pageExtractionStatus"] = pageExtractionStatus->toJson();
    if (outlineStatus) json["outlineStatus"] = *outlineStatus;
    if (summaryStatus) json["summaryStatus"] = *summaryStatus;
    if (speakerCount) json["speakerCount"] = *speakerCount;
    if (durationSec) json["durationSec"] = *durationSec;
    if (transcriptJson) json["transcriptJson"] = *transcriptJson;
    if (transcriptSource) json["transcriptSource"] = *transcriptSource;
    if (mindmap) json["mindmap"] = *mindmap;
    // The labels go out as a text that holds the object's JSON, the form parseSpeakerLabels reads;
    // nested directly they would be lost on reading. Speaker 0 with Ann gives the text
    // {"0":"Ann"}, compact enough for the plain scanner. The replace handler puts a substitute for
    // invalid UTF-8, where the default one would throw.
    if (!speakerLabels.empty()) {
        Json labels = Json::object();
        for (const auto& [speaker, label] : speakerLabels) labels[std::to_string(speaker)] = label;
        json["speakerLabels"] = labels.dump(-1, ' ', false, Json::error_handler_t::replace);
    }
    if (assessmentId) json["assessmentId"] = *assessmentId;
    if (assessmentName) json["assessmentName"] = *assessmentName;
    if (!tags.empty()) json["tags"] = tags;
    if (!autoTags.empty()) json["autoTags"] = autoTags;
    if (setType) json["setType"] = *setType;
    if (takeoffUse) json["takeoffUse"] = *takeoffUse;
    // Unlike the speaker labels, the roles are nested as a real object, which is what
    // parsePageRoles looks for.
    if (!pageRoles.empty()) {
        Json roles = Json::object();
        for (const auto& [role, count] : pageRoles) roles[role] = count;
        json["pageRoles"] = roles;
    }
    return json;
}

AnyMap AssessmentFile::toMap() const {
    // Unlike toJson, the lines below hand every listed member to the map, whether or not it holds
    // a value.
    AnyMap map = BaseModelWithStatus::toMap();
    map.set("name", name);
    map.set("description", description);
    map.set("location", location);
    map.set("file", file);
    map.set("thumbnail", thumbnail);
    map.set("previewFile", previewFile);
    map.set("summary", summary);
    map.set("isChecked", isChecked);
    map.set("lineItems", lineItems);
    map.set("userRoles", userRoles);
    map.set("usages", usages);
    map.set("pages", pages);
    map.set("totalPages", totalPages);
    map.set("isProcessed", isProcessed);
    map.set("pageExtractionStatus", pageExtractionStatus);
    map.set("outlineStatus", outlineStatus);
    map.set("summaryStatus", summaryStatus);
    map.set("speakerCount", speakerCount);
    map.set("durationSec", durationSec);
    map.set("transcriptJson", transcriptJson);
    map.set("transcriptSource", transcriptSource);
    map.set("mindmap", mindmap);
    // The in-memory map has text keys only: speaker numbers as decimal text.
    AnyMap labels;
    for (const auto& [speaker, label] : speakerLabels) labels.set(std::to_string(speaker), label);
    map.set("speakerLabels", labels);
    map.set("assessmentId", assessmentId);
    map.set("assessmentName", assessmentName);
    map.set("tags", tags);
    map.set("autoTags", autoTags);
    map.set("setType", setType);
    map.set("takeoffUse", takeoffUse);
    AnyMap roles;
    for (const auto& [role, count] : pageRoles) roles.set(role, count);
    map.set("pageRoles", roles);
    return map;
}

std::vector<std::string> AssessmentFile::displayTags() const {
    std::vector<std::string> out;
    // Hashed: a long tag list must not cost a comparison with every earlier tag.
    std::unordered_set<std::string> seen;
    for (const std::vector<std::string>* list : {&tags, &autoTags}) {
        for (const std::string& tag : *list) {
            // insert reports whether the key is new, so the first spelling is kept and an entry of
            // tags goes before its match in autoTags: "Roof" followed by " roof " gives just
            // "Roof". Tags made of blanks share the empty key, so one of them stays at most.
            if (seen.insert(tagKey(tag)).second) out.push_back(tag);
        }
    }
    return out;
}

}  // namespace vondi
