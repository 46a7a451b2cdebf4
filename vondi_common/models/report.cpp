/*
 * Reads reports and their sections from JSON, writes them as JSON or as maps, and derives a
 * report's title, status and administrators from its fields. Report::fromJson reads the plain
 * members first, because the fallback that builds sections from the fixed text blocks needs those
 * blocks and the content format. Some members may arrive packed as text and are then parsed within
 * limits. Report::stampObjectScopes copies the report's id into its stored object, and runs both
 * in the constructor and at the end of a read. ReportState::copyWith stands apart and produces
 * changed copies of a list state.
 */
#include "vondi_common/models/report.h"
#include "vondi_common/models/wire_names.h"

#include "vondi_common/models/assessment.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/models/user.h"
#include "vondi_common/models/user_role.h"
#include "vondi_common/utils/text.h"

#include <stdexcept>

namespace vondi {

namespace {

// The order must match the values of ContentFormat: wireText and name index this table by value,
// and fromString turns a matching index back into a value. Moving a row would silently rename
// formats.
constexpr std::array<WireName, 5> kFormatNames = {{
    {"MARKDOWN", "markdown"},
    {"HTML", "html"},
    {"PDF", "pdf"},
    {"DOCX", "docx"},
    {"XLSX", "xlsx"},
}};

// Indexed by value like the table above. ReportSectionPlacement::fromWire spells out the footer's
// wire text itself, so a change to that text has to be made in both places.
constexpr std::array<WireName, 2> kPlacementNames = {{
    {"flow", "flow"},
    {"schedule-footer", "scheduleFooter"},
}};

// Report data packed into a text (hideItems, metadata, sections). Nesting
// beyond any real report or an object with a vast number of keys counts as
// unreadable: either would cost the stack or memory.
std::optional<Json> parsePackedJson(std::string_view text) { return parseBoundedJson(text, 48, 10000); }

bool isBlank(const std::optional<std::string>& text) { return !text || trimWhitespace(*text).empty(); }

// Takes the map as an object or as a text holding one; the text form is what Report::toJson
// writes. Anything else counts as absent instead of failing the report.
std::optional<Json> readHideItems(const Json& json) {
    const Json* value = presentMember(json, "hideItems");
    if (!value) return std::nullopt;
    if (value->is_object()) return *value;
    if (value->is_string()) {
        std::optional<Json> parsed = parsePackedJson(value->get_ref<const std::string&>());
        if (parsed && parsed->is_object()) return parsed;
    }
    return std::nullopt;
}

// Works like readHideItems, with a blank text turned away before parsing. Report::toJson writes
// this member as an object, not as text.
std::optional<Json> readReportMetadata(const Json& json) {
    const Json* value = presentMember(json, "metadata");
    if (!value) return std::nullopt;
    if (value->is_object()) return *value;
    if (value->is_string()) {
        const std::string& text = value->get_ref<const std::string&>();
        if (trimWhitespace(text).empty()) return std::nullopt;
        std::optional<Json> parsed = parsePackedJson(text);
        if (parsed && parsed->is_object()) return parsed;
    }
    return std::nullopt;
}

// Elements that are not objects are skipped and the others keep their order in the list; the
// sections' own order numbers are not used to sort.
std::vector<ReportSection> sectionsFromList(const Json& list) {
    std::vector<ReportSection> out;
    for (const Json& element : list) {
        if (element.is_object()) out.push_back(ReportSection::fromJson(element));
    }
    return out;
}

// Sections never fail the read: anything unreadable gives no sections.
std::vector<ReportSection> readSections(const Json& json) {
    const Json* value = presentMember(json, "sections");
    if (!value) return {};
    // An error in one section drops the whole list, including the sections already read.
    // Report::fromJson may then fall back to the fixed blocks. Exceptions of other types still
    // reach the caller.
    try {
        if (value->is_array()) return sectionsFromList(*value);
        if (value->is_string() && !value->get_ref<const std::string&>().empty()) {
            std::optional<Json> parsed = parsePackedJson(value->get_ref<const std::string&>());
            if (parsed && parsed->is_array()) return sectionsFromList(*parsed);
        }
    } catch (const TypeError&) {
    } catch (const FormatException&) {
    }
    return {};
}

// Older reports keep their body in fixed blocks; each non-blank one becomes a
// section, and a report with none gets one empty overview to write into.
std::vector<ReportSection> sectionsFromBlocks(const Report& report) {
    // Holds pointers into the report, so no block is copied before it is known to be filled. The
    // order of the rows decides the order of the sections.
    const std::array<std::tuple<const char*, const char*, const std::optional<std::string>*>, 6> blocks = {{
        {"overview", "Overview", &report.overview},
        {"details", "Details", &report.details},
        {"risks", "Risks", &report.risks},
        {"recommendations", "Recommendations", &report.recommendations},
        {"exclusions", "Exclusions", &report.exclusions},
        {"conclusion", "Conclusion", &report.conclusion},
    }};
    std::vector<ReportSection> out;
    for (const auto& [key, title, text] : blocks) {
        if (isBlank(*text)) continue;
        ReportSection section;
        section.key = key;
        section.title = title;
        // Counts the sections kept, not the rows passed: with only risks and conclusion filled,
        // they get 1 and 2.
        section.order = static_cast<std::int64_t>(out.size()) + 1;
        section.markdown = std::string(trimWhitespace(**text));
        out.push_back(std::move(section));
    }
    // Guarantees that the result is never empty. The section made here has no text, so
    // Report::hasContent does not count it as content.
    if (out.empty()) {
        ReportSection section;
        section.key = "overview";
        section.title = "Overview";
        section.order = 1;
        out.push_back(std::move(section));
    }
    return out;
}

// The id of a small {"id": …} object; the member must be an object when present.
std::optional<std::string> nestedId(const Json& json, const std::string& key) {
    const Json* value = presentMember(json, key);
    if (!value) return std::nullopt;
    if (!value->is_object()) throwWrongType(*value, "Map<String, dynamic>?", key);
    return optionalText(*value, "id");
}

// Follows the keys one level at a time: the path event, id finds "E7" in {"event":{"id":"E7"}}. A
// missing step or a final value that is not a string gives none, where nestedId would raise an
// error for a member of the wrong type.
std::optional<std::string> textAt(const Json& json, std::initializer_list<const char*> path) {
    const Json* value = &json;
    for (const char* key : path) {
        value = presentMember(*value, key);
        if (!value) return std::nullopt;
    }
    if (!value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

// A logo without an id is treated as no logo, so requiredText below is not reached with the id
// missing. An "image" object takes precedence: if it has no "url", the logo has no address, even
// with "imageUrl" present.
std::optional<BrandLogo> readBrandLogo(const Json& json) {
    const Json* value = presentMember(json, "brandLogo");
    if (!value || !value->is_object() || !presentMember(*value, "id")) return std::nullopt;
    std::optional<std::string> imageUrl;
    if (const Json* image = presentMember(*value, "image"); image && image->is_object()) {
        imageUrl = optionalText(*image, "url");
    } else if (const Json* url = presentMember(*value, "imageUrl"); url && url->is_string()) {
        // Our own written form, so a report read back keeps its logo's address.
        imageUrl = url->get<std::string>();
    }
    return BrandLogo(requiredText(*value, "id"), optionalText(*value, "name"), std::move(imageUrl));
}

// An empty id counts as none, so a held value is never an empty text.
std::optional<std::string> readDerivedFromId(const Json& json) {
    const Json* value = presentMember(json, "derivedFrom");
    if (!value || !value->is_object()) return std::nullopt;
    const Json* id = presentMember(*value, "id");
    if (!id || !id->is_string() || id->get_ref<const std::string&>().empty()) return std::nullopt;
    return id->get<std::string>();
}

// Stricter than the readers for hideItems and metadata: a member that is present but not an object
// fails the whole report.
std::optional<S3Object> readReportObject(const Json& json) {
    const Json* value = presentMember(json, "reportObject");
    if (!value) return std::nullopt;
    if (!value->is_object()) throwWrongType(*value, "Map<String, dynamic>?", "reportObject");
    return S3Object::fromJson(*value);
}

// A heading marker: one to six "#" followed by white space.
std::string_view withoutHeadingMarker(std::string_view line) {
    // Expects a line already trimmed, since the test below takes any shortening as white space
    // after the marker. "## Roof" leaves 4 characters of the 5 after the marker and becomes
    // "Roof"; "##Roof" leaves 4 of 4 and stays as it is.
    std::size_t hashes = 0;
    while (hashes < line.size() && line[hashes] == '#') ++hashes;
    // Seven or more "#" are ordinary text, and so is a line made of nothing else.
    if (hashes == 0 || hashes > 6 || hashes == line.size()) return line;
    std::string_view rest = trimWhitespace(line.substr(hashes));
    // Only white space may follow the marker.
    if (rest.size() == line.size() - hashes) return line;
    return rest;
}

// Finds the first line with text once its heading marker and enclosing bold marks are gone. "##
// **Roof damage**" loses the marker first and then the asterisks, which gives "Roof damage"; in
// the other order the asterisks would not be at the start of the line.
std::optional<std::string> firstReadableLine(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    std::string_view rest = trimWhitespace(*text);
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = trimWhitespace(rest.substr(0, end));
        // Without a further line break the rest becomes empty, which ends the loop after this
        // line.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        line = withoutHeadingMarker(line);
        // More than four characters are needed so that the opening and closing pairs are separate
        // and enclose something; "****" stays whole.
        if (line.size() > 4 && line.substr(0, 2) == "**" && line.substr(line.size() - 2) == "**") {
            line = trimWhitespace(line.substr(2, line.size() - 4));
        }
        // Bold marks around white space alone leave nothing, and the search moves on to the next
        // line.
        if (!line.empty()) return std::string(line);
    }
    return std::nullopt;
}

}  // namespace

// ContentFormat

std::string_view ContentFormat::wireText() const { return kFormatNames[v_].wire; }

std::string_view ContentFormat::name() const { return kFormatNames[v_].name; }

std::string ContentFormat::toString() const { return "ContentFormat." + std::string(name()); }

const std::array<ContentFormat, 5>& ContentFormat::values() {
    static const std::array<ContentFormat, 5> all = {markdown, html, pdf, docx, xlsx};
    return all;
}

// Ignores case: "pdf" is compared as "PDF", matches at index 2 and becomes the value 2. Absent and
// unknown texts both give markdown, so a caller that must tell absent apart has to check before
// calling.
ContentFormat ContentFormat::fromString(const std::optional<std::string>& text) {
    if (!text) return markdown;
    const std::string upper = upperCaseForMatching(*text);
    for (std::size_t i = 0; i < kFormatNames.size(); ++i) {
        if (kFormatNames[i].wire == upper) return ContentFormat(static_cast<Value>(i));
    }
    return markdown;
}

// ReportSectionPlacement

std::string_view ReportSectionPlacement::wireText() const { return kPlacementNames[v_].wire; }

std::string_view ReportSectionPlacement::name() const { return kPlacementNames[v_].name; }

std::string ReportSectionPlacement::toString() const { return "ReportSectionPlacement." + std::string(name()); }

const std::array<ReportSectionPlacement, 2>& ReportSectionPlacement::values() {
    static const std::array<ReportSectionPlacement, 2> all = {flow, scheduleFooter};
    return all;
}

// White space around the text and the case of ASCII letters don't matter, so " Schedule-Footer "
// is recognised. Absent, empty and unknown texts give flow.
ReportSectionPlacement ReportSectionPlacement::fromWire(const std::optional<std::string>& text) {
    if (!text) return flow;
    // Lower-cased match: only ASCII letters lower to these texts, whereas
    // upper-casing would also let U+017F (long s) through as "S".
    std::string lower(trimWhitespace(*text));
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower == "schedule-footer" ? scheduleFooter : flow;
}

// ReportSection

ReportSection ReportSection::fromJson(const Json& json) {
    // Only the object itself is demanded. Missing members take defaults, such as an empty title
    // and order 0, so a sparse section is still readable.
    requireObject(json, "ReportSection");
    ReportSection section;
    section.key = optionalText(json, "key").value_or("");
    section.title = optionalText(json, "title").value_or("");
    section.order = optionalInt(json, "order").value_or(0);
    section.markdown = optionalText(json, "markdown").value_or("");
    section.placement = ReportSectionPlacement::fromWire(optionalText(json, "placement"));
    section.pageBreakBefore = optionalBool(json, "pageBreakBefore").value_or(false);
    section.sourceSnippetId = optionalText(json, "sourceSnippetId");
    section.sourceSnippetVersion = optionalText(json, "sourceSnippetVersion");
    return section;
}

// Leaves out what fromJson restores as a default: flow placement and no page break. Empty snippet
// texts are dropped as well, so they read back as absent.
Json ReportSection::toJson() const {
    Json json = Json::object();
    json["key"] = key;
    json["title"] = title;
    json["order"] = order;
    json["markdown"] = markdown;
    if (placement != ReportSectionPlacement::flow) json["placement"] = placement.toJson();
    if (pageBreakBefore) json["pageBreakBefore"] = true;
    if (sourceSnippetId && !sourceSnippetId->empty()) json["sourceSnippetId"] = *sourceSnippetId;
    if (sourceSnippetVersion && !sourceSnippetVersion->empty()) json["sourceSnippetVersion"] = *sourceSnippetVersion;
    return json;
}

// Lists every key whatever its value, unlike toJson, which leaves defaults out.
AnyMap ReportSection::toMap() const {
    return AnyMap{
        {"key", key},
        {"title", title},
        {"order", order},
        {"markdown", markdown},
        {"placement", placement},
        {"pageBreakBefore", pageBreakBefore},
        {"sourceSnippetId", sourceSnippetId},
        {"sourceSnippetVersion", sourceSnippetVersion},
    };
}

// Report

Report::Report(std::string id, std::optional<S3Object> reportObject)
    : BaseModelWithStatus(std::move(id)), reportObject(std::move(reportObject)) {
    // Inside the member function the name reportObject means the field. In this body it would mean
    // the parameter, which has already been moved from.
    stampObjectScopes();
}

// Does nothing without an object. Code that replaces reportObject or changes id has to call this
// again, or the object keeps the id it had.
void Report::stampObjectScopes() {
    if (reportObject) reportObject->reportId = id;
}

ReportPtr Report::fromJson(const Json& json) {
    // Must stay a named local: it lives until the function returns, so the nested reads of images,
    // line items and the assessment all happen while it is held.
    ReadDepthGuard guard;
    requireObject(json, "Report");
    // Built with the id alone; everything else is assigned afterwards. If a later read throws, the
    // shared pointer releases the partly filled report.
    auto report = std::make_shared<Report>(requiredText(json, "id"));
    Report& r = *report;
    r.name = optionalText(json, "name");
    r.inspectionRecordId = nestedId(json, "inspectionRecord");
    r.reportContent = optionalText(json, "reportContent");
    r.renderedMarkdown = optionalText(json, "renderedMarkdown");
    r.reportObject = readReportObject(json);
    // An absent format stays absent instead of becoming markdown, so toJson doesn't write a format
    // the input never had. Report::hasContent treats absent as markdown.
    if (auto format = optionalText(json, "contentFormat")) r.contentFormat = ContentFormat::fromString(format);
    r.images = readObjectList(json, "images", AssessmentImage::fromJson);
    r.files = readObjectList(json, "files", AssessmentFile::fromJson);
    r.lineItems = readObjectList(json, "lineItems", LineItem::fromJson);
    r.usages = readObjectList(json, "usages", Usage::fromJson);
    r.userRoles = readObjectList(json, "userRoles", UserRole::fromJson);
    r.overview = optionalText(json, "overview");
    r.details = optionalText(json, "details");
    r.risks = optionalText(json, "risks");
    r.recommendations = optionalText(json, "recommendations");
    r.exclusions = optionalText(json, "exclusions");
    r.conclusion = optionalText(json, "conclusion");
    r.hideItems = readHideItems(json);
    if (const Json* assessment = presentMember(json, "assessment")) {
        if (!assessment->is_object()) throwWrongType(*assessment, "Map<String, dynamic>?", "assessment");
        r.assessment = Assessment::fromJson(*assessment);
        // Both texts are taken from the assessment's raw JSON, not from the report's top level,
        // and a value of another type leaves them absent.
        r.eventCode = textAt(*assessment, {"event", "id"});
        r.category = textAt(*assessment, {"category"});
    }
    r.sections = readSections(json);
    // Relies on the blocks and contentFormat having been read above. An HTML report is left
    // without sections, while an absent format differs from html and so gets them.
    if (r.sections.empty() && r.contentFormat != ContentFormat::html) r.sections = sectionsFromBlocks(r);
    r.reportStyle = optionalText(json, "reportStyle");
    r.renderTemplate = optionalText(json, "renderTemplate");
    // Absent theme and layout become empty texts, which toJson writes out again.
    r.renderTheme = optionalText(json, "renderTheme").value_or("");
    r.renderLayout = optionalText(json, "renderLayout").value_or("");
    r.metadata = readReportMetadata(json);
    r.brandLogo = readBrandLogo(json);
    r.derivedFromId = readDerivedFromId(json);
    // Left unset when the input has none, which lets Report::displayStatus work the status out
    // from the content.
    if (auto status = optionalText(json, "status")) r.status = ProcessingStatus::fromString(status);
    r.errorMessage = optionalText(json, "errorMessage");
    r.createdAt = optionalDateTime(json, "createdAt");
    r.updatedAt = optionalDateTime(json, "updatedAt");
    r.deletedAt = optionalDateTime(json, "deletedAt");
    // The constructor ran before reportObject was assigned, so its own stamping found nothing to
    // mark.
    r.stampObjectScopes();
    return report;
}

Json Report::toJson() const {
    Json json = BaseModelWithStatus::toJson();
    // Skips absent texts but writes empty ones, so a text that was cleared stays distinct from one
    // that was never set.
    auto put = [&json](const char* key, const std::optional<std::string>& value) {
        if (value) json[key] = *value;
    };
    put("name", name);
    // Wraps the id in the object form that nestedId expects when reading.
    if (inspectionRecordId) json["inspectionRecord"] = Json{{"id", *inspectionRecordId}};
    put("reportContent", reportContent);
    put("renderedMarkdown", renderedMarkdown);
    if (reportObject) json["reportObject"] = reportObject->toJson();
    if (contentFormat) json["contentFormat"] = contentFormat->toJson();
    if (!images.empty()) json["images"] = toJsonList(images);
    if (!files.empty()) json["files"] = toJsonList(files);
    if (!lineItems.empty()) json["lineItems"] = toJsonList(lineItems);
    if (!usages.empty()) json["usages"] = toJsonList(usages);
    if (!userRoles.empty()) json["userRoles"] = toJsonList(userRoles);
    put("overview", overview);
    put("exclusions", exclusions);
    put("details", details);
    put("risks", risks);
    put("recommendations", recommendations);
    put("conclusion", conclusion);
    // The backend keeps this map as text.
    if (hideItems) json["hideItems"] = hideItems->dump(-1, ' ', false, Json::error_handler_t::replace);
    if (assessment) json["assessment"] = assessment->toJson();
    put("eventCode", eventCode);
    put("category", category);
    // Sections that were made from the fixed blocks are written as well, so the next read takes
    // them from here and no longer builds them from the blocks.
    if (!sections.empty()) json["sections"] = toJsonList(sections);
    put("reportStyle", reportStyle);
    put("renderTemplate", renderTemplate);
    json["renderTheme"] = renderTheme;
    json["renderLayout"] = renderLayout;
    if (metadata) json["metadata"] = *metadata;
    if (brandLogo) json["brandLogo"] = brandLogo->toJson();
    if (derivedFromId) json["derivedFrom"] = Json{{"id", *derivedFromId}};
    return json;
}

AnyMap Report::toMap() const {
    AnyMap map = BaseModelWithStatus::toMap();
    // An absent map becomes an empty AnyValue, so its key is still set.
    auto jsonMap = [](const std::optional<Json>& value) { return value ? AnyValue::fromJson(*value) : AnyValue(); };
    AnyList sectionMaps;
    // Uses the sections' toMap rather than their JSON, so default values stay visible in the map.
    for (const ReportSection& section : sections) sectionMaps.emplace_back(section.toMap());
    map.set("name", name);
    map.set("reportContent", reportContent);
    map.set("renderedMarkdown", renderedMarkdown);
    map.set("reportObject", reportObject);
    map.set("contentFormat", contentFormat);
    map.set("images", images);
    map.set("files", files);
    map.set("lineItems", lineItems);
    map.set("usages", usages);
    map.set("userRoles", userRoles);
    map.set("overview", overview);
    map.set("exclusions", exclusions);
    map.set("details", details);
    map.set("risks", risks);
    map.set("recommendations", recommendations);
    map.set("conclusion", conclusion);
    map.set("hideItems", jsonMap(hideItems));
    map.set("category", category);
    map.set("sections", std::move(sectionMaps));
    map.set("reportStyle", reportStyle);
    map.set("renderTemplate", renderTemplate);
    map.set("renderTheme", renderTheme);
    map.set("renderLayout", renderLayout);
    map.set("metadata", jsonMap(metadata));
    map.set("brandLogo", brandLogo ? AnyValue::fromJson(brandLogo->toJson()) : AnyValue());
    map.set("derivedFromId", derivedFromId);
    return map;
}

// What counts as content depends on the format. HTML needs text in reportContent, and PDF, DOCX
// and XLSX need the stored object, whatever the text fields hold.
bool Report::hasContent() const {
    const ContentFormat format = contentFormat.value_or(ContentFormat::markdown);
    switch (format) {
        case ContentFormat::html: return !isBlank(reportContent);
        case ContentFormat::pdf:
        case ContentFormat::docx:
        case ContentFormat::xlsx: return reportObject.has_value();
        // Markdown leaves the switch for the search below, where one non-blank text in a field or
        // a section is enough.
        case ContentFormat::markdown: break;
    }
    for (const auto* text : {&reportContent, &renderedMarkdown, &overview, &exclusions, &details, &risks,
                             &recommendations, &conclusion}) {
        if (!isBlank(*text)) return true;
    }
    for (const ReportSection& section : sections) {
        if (!trimWhitespace(section.markdown).empty()) return true;
    }
    return false;
}

// The first answer wins: a status that was set, then the marker in the metadata, then the content.
// A marked report therefore shows as not started even when it already has text.
ProcessingStatus Report::displayStatus() const {
    if (status) return *status;
    // Report generation marks a new report this way until its first run is done.
    if (metadata && metadata->is_object() && metadata->contains("_quillory_initial_generation")) {
        return ProcessingStatus::notStarted;
    }
    return hasContent() ? ProcessingStatus::succeeded : ProcessingStatus::notStarted;
}

// Prefers a name that isn't blank, then the first readable line of the texts, then a fixed title.
std::string Report::displayTitle() const {
    if (name) {
        std::string_view trimmed = trimWhitespace(*name);
        if (!trimmed.empty()) return std::string(trimmed);
    }
    // Has to come before the search for a line, because the first line of an HTML body would be
    // markup.
    if (contentFormat == ContentFormat::html) return "Assessment report";
    // The order sets the priority: a line in the overview beats one in the rendered text. Sections
    // are not consulted.
    for (const auto* text : {&overview, &renderedMarkdown, &reportContent, &details, &conclusion}) {
        if (auto line = firstReadableLine(*text)) return *line;
    }
    return "Assessment report";
}

bool Report::isInspectionRecord() const { return inspectionRecordId && !inspectionRecordId->empty(); }

// Collects the users of owner and admin roles in role order. A user with two such roles appears
// twice, and a role's user is passed on unchecked, so callers must expect null entries.
std::vector<UserPtr> Report::adminUsers() const {
    std::vector<UserPtr> out;
    for (const UserRolePtr& role : userRoles) {
        if (role && role->role && (*role->role == Role::owner || *role->role == Role::admin)) out.push_back(role->user);
    }
    return out;
}

// Compares ids, not pointers, so a separately loaded copy of the same user is recognised.
bool Report::isAdmin(const User& user) const {
    for (const UserPtr& admin : adminUsers()) {
        if (admin && admin->id == user.id) return true;
    }
    return false;
}

// ReportState

ReportState ReportState::copyWith(Changes changes) const {
    // Starts from a copy and leaves this state untouched. Members absent from the changes keep
    // their values, apart from error and currentOffset.
    ReportState copy = *this;
    if (changes.reports) copy.reports = std::move(*changes.reports);
    if (changes.filteredReports) copy.filteredReports = std::move(*changes.filteredReports);
    if (changes.isLoading) copy.isLoading = *changes.isLoading;
    // Assigned without a test, unlike its neighbours: a change that carries no error clears the
    // earlier one, so setting just isLoading also removes an old message.
    copy.error = std::move(changes.error);
    // Every change goes back to the first page: nothing pages further yet.
    copy.currentOffset = 0;
    if (changes.hasMore) copy.hasMore = *changes.hasMore;
    return copy;
}

}  // namespace vondi
