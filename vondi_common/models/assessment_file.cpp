#include "vondi_common/models/assessment_file.h"

#include "vondi_common/models/json_read.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/models/pdf_page.h"
#include "vondi_common/models/user_role.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <unordered_set>

#include <glib.h>

namespace vondi {

namespace {

// Non-text elements are dropped; anything but an array gives none.
std::vector<std::string> parseStringList(const Json& json, const std::string& key) {
    std::vector<std::string> out;
    const Json* value = presentMember(json, key);
    if (!value || !value->is_array()) return out;
    for (const Json& element : *value) {
        if (element.is_string()) out.push_back(element.get<std::string>());
    }
    return out;
}

// A whole-number count of any JSON number, truncated toward zero; none for
// other values and for numbers with no 64-bit whole-number form.
std::optional<std::int64_t> truncatedCount(const Json& value) {
    if (value.is_number_unsigned()) {
        auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(number);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (!value.is_number_float()) return std::nullopt;
    double number = value.get<double>();
    if (!(number > -9.2e18 && number < 9.2e18)) return std::nullopt;
    return static_cast<std::int64_t>(std::trunc(number));
}

// Numbers truncated toward zero; other values dropped.
AssessmentFile::PageRoles parsePageRoles(const Json& json) {
    AssessmentFile::PageRoles out;
    const Json* value = presentMember(json, "pageRoles");
    if (!value || !value->is_object()) return out;
    for (auto it = value->begin(); it != value->end(); ++it) {
        if (auto count = truncatedCount(it.value())) out[it.key()] = *count;
    }
    return out;
}

// A member name that is not a decimal whole number counts as speaker 0.
std::int64_t speakerNumber(const std::string& name) {
    std::int64_t number = 0;
    const char* begin = name.data();
    const char* end = name.data() + name.size();
    if (begin != end && *begin == '+') {
        ++begin;
        if (begin != end && *begin == '-') return 0;
    }
    auto [ptr, ec] = std::from_chars(begin, end, number);
    if (ec != std::errc() || ptr != end || begin == end) return 0;
    return number;
}

// The labels travel as the JSON text of an object; anything malformed gives none.
AssessmentFile::SpeakerLabels parseSpeakerLabels(const Json& json) {
    AssessmentFile::SpeakerLabels out;
    const Json* value = presentMember(json, "speakerLabels");
    if (!value || !value->is_string()) return out;
    const std::string& text = value->get_ref<const std::string&>();
    if (text.empty()) return out;
    // Labels are flat texts: a deeply nested value is as malformed as bad JSON
    // (and would otherwise recurse through the parser's output unbounded).
    std::optional<Json> parsed = parseBoundedJson(text, 33, 20000);
    if (!parsed) return out;
    const Json& decoded = *parsed;
    if (!decoded.is_object()) return out;
    for (auto it = decoded.begin(); it != decoded.end(); ++it) {
        const Json& label = it.value();
        out[speakerNumber(it.key())] = label.is_string() ? label.get<std::string>() : label.dump();
    }
    return out;
}

// The comparison key of a tag: trimmed of white space and in lower case.
std::string tagKey(const std::string& tag) {
    if (!g_utf8_validate(tag.data(), static_cast<gssize>(tag.size()), nullptr)) {
        // Not UTF-8: compare the bytes trimmed of ASCII blanks, ASCII letters folded.
        const char* blanks = " \t\n\r\f\v";
        std::size_t begin = tag.find_first_not_of(blanks);
        if (begin == std::string::npos) return {};
        std::string key = tag.substr(begin, tag.find_last_not_of(blanks) - begin + 1);
        std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
        return key;
    }
    const char* begin = tag.data();
    const char* end = tag.data() + tag.size();
    while (begin < end && g_unichar_isspace(g_utf8_get_char(begin))) begin = g_utf8_next_char(begin);
    while (end > begin) {
        const char* last = g_utf8_find_prev_char(begin, end);
        if (!last || !g_unichar_isspace(g_utf8_get_char(last))) break;
        end = last;
    }
    gchar* lower = g_utf8_strdown(begin, end - begin);
    std::string key = lower;
    g_free(lower);
    return key;
}

}  // namespace

AssessmentFile::AssessmentFile(std::string id, std::optional<std::string> name, std::optional<S3Object> file)
    : BaseModelWithStatus(std::move(id)), name(std::move(name)), file(std::move(file)) {
    stampObjectScopes();
}

void AssessmentFile::stampObjectScopes() {
    for (std::optional<S3Object>* object : {&file, &thumbnail, &previewFile}) {
        if (*object) (*object)->assessmentFileId = id;
    }
}

AssessmentFilePtr AssessmentFile::fromJson(const Json& json) {
    ReadDepthGuard guard;
    if (!json.is_object()) throwWrongType(json, "Map<String, dynamic>", "AssessmentFile");
    auto record = std::make_shared<AssessmentFile>(optionalText(json, "id").value_or(""));
    AssessmentFile& f = *record;
    f.name = optionalText(json, "name");
    f.description = optionalText(json, "description");
    f.location = optionalText(json, "location");
    f.path = optionalText(json, "path");
    f.summary = optionalText(json, "summary");
    f.file = readObject(json, "file", S3Object::fromJson);
    f.thumbnail = readObject(json, "thumbnail", S3Object::fromJson);
    f.previewFile = readObject(json, "previewFile", S3Object::fromJson);
    f.isChecked = optionalBool(json, "isChecked");
    f.lineItems = readObjectList(json, "lineItems", LineItem::fromJson);
    f.userRoles = readObjectList(json, "userRoles", UserRole::fromJson);
    f.usages = readObjectList(json, "usages", Usage::fromJson);
    f.pages = readObjectList(json, "pages", PDFPage::fromJson);
    f.totalPages = optionalInt(json, "totalPages");
    f.isProcessed = optionalBool(json, "isProcessed");
    if (auto text = optionalText(json, "pageExtractionStatus")) f.pageExtractionStatus = ProcessingStatus::fromString(text);
    f.outlineStatus = optionalText(json, "outlineStatus");
    f.summaryStatus = optionalText(json, "summaryStatus");
    f.speakerCount = optionalTruncatedInt(json, "speakerCount");
    f.durationSec = optionalDouble(json, "durationSec");
    f.transcriptJson = optionalText(json, "transcriptJson");
    f.transcriptSource = optionalText(json, "transcriptSource");
    f.mindmap = optionalText(json, "mindmap");
    f.speakerLabels = parseSpeakerLabels(json);
    f.assessmentId = optionalText(json, "assessmentId");
    f.assessmentName = optionalText(json, "assessmentName");
    f.tags = parseStringList(json, "tags");
    f.autoTags = parseStringList(json, "autoTags");
    f.setType = optionalText(json, "setType");
    f.takeoffUse = optionalText(json, "takeoffUse");
    f.pageRoles = parsePageRoles(json);
    if (auto text = optionalText(json, "status")) f.status = ProcessingStatus::fromString(text);
    f.errorMessage = optionalText(json, "errorMessage");
    f.createdAt = optionalDateTime(json, "createdAt");
    f.updatedAt = optionalDateTime(json, "updatedAt");
    f.deletedAt = optionalDateTime(json, "deletedAt");
    f.stampObjectScopes();
    return record;
}

Json AssessmentFile::toJson() const {
    Json json = BaseModelWithStatus::toJson();
    if (name) json["name"] = *name;
    if (description) json["description"] = *description;
    if (location) json["location"] = *location;
    if (path) json["path"] = *path;
    if (summary) json["summary"] = *summary;
    if (file) json["file"] = file->toJson();
    if (thumbnail) json["thumbnail"] = thumbnail->toJson();
    if (previewFile) json["previewFile"] = previewFile->toJson();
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
    if (!pageRoles.empty()) {
        Json roles = Json::object();
        for (const auto& [role, count] : pageRoles) roles[role] = count;
        json["pageRoles"] = roles;
    }
    return json;
}

AnyMap AssessmentFile::toMap() const {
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
            if (seen.insert(tagKey(tag)).second) out.push_back(tag);
        }
    }
    return out;
}

}  // namespace vondi
