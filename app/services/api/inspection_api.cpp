/*
 * Wraps the site-visit endpoints: a call builds its URL and body, waits for the HTTP client and
 * decodes the reply with static helpers. Calls that fetch, start or detach a visit go through
 * keep, which also hands the raw JSON to the optional offline cache; action and the calls built on
 * it decode the visit without writing there. HTTP 409 replies with a recognised body become typed
 * conflicts that callers can catch, and other errors pass on unchanged. Coroutines copy the shared
 * pointers they need before waiting, because the API object may be gone when the reply arrives.
 */
#include "app/services/api/inspection_api.h"

#include "app/models/record_read.h"
#include "app/services/api/api_reply.h"
#include "app/services/api/invalid_argument_error.h"
#include "app/services/api/reply_times.h"
#include "app/services/inspection/cache/inspection_record_cache.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/json_read.h"

namespace quillory {

using vondi::ApiError;
using vondi::HttpClientWrapper;
using vondi::InspectionRecord;
using vondi::RecordEntry;
using vondi::UserRolePtr;

namespace {

// A bad count must not cost the user the whole row, so a missing value, a non-number such as "12"
// in quotes, and a number the reader throws on all give 0.
std::int64_t countOrZero(const Json& json, std::string_view key) {
    const Json* value = json.findMember(key);
    if (!value || !value->is_number()) return 0;
    try {
        return vondi::optionalTruncatedInt(json, key).value_or(0);
    } catch (const std::exception&) {
        return 0;
    }
}

// The 409 body as an object, or null.
std::optional<Json> conflictBody(const ApiError& error) {
    // The comparison is between optionals, so an error without a code simply does not match. The
    // body is usable only when the error's cause holds a string; text that does not parse, or
    // parses to something other than an object, falls through to the null return at the end.
    if (error.code() != std::optional<std::string>("HTTP_409")) return std::nullopt;
    const auto* body = std::get_if<std::string>(&error.cause());
    if (!body) return std::nullopt;
    try {
        Json parsed = Json::parse(*body);
        if (parsed.is_object()) return parsed;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// A list the reply must carry: absent or null is a TypeError, as is a non-object element.
template <typename F>
auto requiredObjectList(const Json& object, std::string_view key, F read) {
    if (!vondi::presentMember(object, key)) vondi::throwWrongType(Json(), "List<dynamic>", key);
    return vondi::readObjectList(object, key, read);
}

// The fields naming an entry and the version the change was made against.
Json entryFields(const RecordEntry& entry) {
    Json fields = Json::object();
    fields["entryId"] = entry.id;
    // An entry without a timestamp sends no expected version at all, not a null one.
    if (entry.updatedAt) fields["expectedEntryUpdatedAt"] = *entry.updatedAt;
    return fields;
}

std::string citedText(std::int64_t count) {
    if (count == 1) return "1 line item cites this site visit and would lose the citation";
    return std::to_string(count) + " line items cite this site visit and would lose the citation";
}

}  // namespace

InspectionSummary InspectionSummary::fromJson(const Json& json) {
    vondi::requireObject(json, "InspectionSummary");
    InspectionSummary row;
    row.id = vondi::requiredText(json, "id");
    // A row with an unusable title still lists; only the id is required.
    if (const Json* title = json.findMember("title"); title && title->is_string()) row.title = title->get<std::string>();
    if (const Json* status = json.findMember("status"); status && status->is_string()) {
        row.status = vondi::InspectionStatus::fromString(status->get<std::string>());
    }
    // A missing member is passed on as JSON null, so the reference readers treat absent and null
    // alike.
    row.inspector = vondi::InspectionRef::fromJson(json.value("inspector", Json()));
    row.assessments = vondi::InspectionRef::listFromJson(json.value("assessments", Json()));
    row.property = vondi::InspectionRef::fromJson(json.value("property", Json()));
    row.entryCount = countOrZero(json, "entryCount");
    row.photoCount = countOrZero(json, "photoCount");
    row.clipCount = countOrZero(json, "clipCount");
    row.mine = memberIsTrue(json, "mine");
    row.createdAt = lenientTime(json, "createdAt");
    row.startedAt = lenientTime(json, "startedAt");
    return row;
}

// Each step needs a non-empty name, so a property with a blank name falls through to the
// assessment. An assessment's name is used only when there is exactly one; with two or more,
// neither would identify the visit, and the date is used instead.
std::string InspectionSummary::displayTitle() const {
    if (!title.empty()) return title;
    if (property && !property->name.empty()) return property->name;
    if (assessments.size() == 1 && !assessments.front().name.empty()) return assessments.front().name;
    const auto& when = startedAt ? startedAt : createdAt;
    if (!when) return "Inspection";
    // The first ten characters of an ISO 8601 time are its YYYY-MM-DD part. Converting to local
    // time first matters near midnight: 23:30 UTC belongs to the next day in a zone two hours
    // ahead.
    return "Inspection " + when->toLocal().toIso8601String().substr(0, 10);
}

// Stricter than a summary row, since the title is required as well as the id. Absent items give an
// empty list and an absent use count gives 0.
SavedSection SavedSection::fromJson(const Json& json) {
    vondi::requireObject(json, "SavedSection");
    SavedSection section;
    section.id = vondi::requiredText(json, "id");
    section.title = vondi::requiredText(json, "title");
    section.sensitive = memberIsTrue(json, "sensitive");
    section.alwaysSuggest = memberIsTrue(json, "alwaysSuggest");
    section.items = vondi::optionalTextList(json, "items").value_or(std::vector<std::string>{});
    section.useCount = vondi::optionalInt(json, "useCount").value_or(0);
    section.lastUsedAt = lenientTime(json, "lastUsedAt");
    section.removedAt = lenientTime(json, "removedAt");
    return section;
}

RoomGap RoomGap::fromJson(const Json& json) {
    vondi::requireObject(json, "RoomGap");
    // The values are matched to the struct's members by position. All four are strings, so
    // reordering the members without changing this line would still compile and silently swap
    // them.
    return RoomGap{vondi::requiredText(json, "kind"), vondi::requiredText(json, "label"),
                   vondi::optionalText(json, "unit").value_or(""), vondi::optionalText(json, "reason").value_or("")};
}

// The text is built from the member error_, because the parameter has already been moved from.
// This relies on error_ being declared before text_ in the class, as members are initialised in
// declaration order.
EntryConflict::EntryConflict(std::string error, RecordEntry entry)
    : error_(std::move(error)), entry_(std::move(entry)), text_("EntryConflict: " + error_) {}

std::optional<EntryConflict> EntryConflict::from(const ApiError& error) {
    auto body = conflictBody(error);
    if (!body) return std::nullopt;
    const Json* entry = body->findMember("entry");
    // A 409 without an entry object is some other conflict, so the caller gets nothing here and
    // can rethrow the original error. When there is one, it is the server's version of the entry,
    // which the exception carries to whoever has to resolve the conflict.
    if (!entry || !entry->is_object()) return std::nullopt;
    const Json* text = body->findMember("error");
    std::string message = text && text->is_string() ? text->get<std::string>() : "Entry changed elsewhere";
    return EntryConflict(std::move(message), RecordEntry::fromJson(*entry));
}

CitedLineItemsConflict::CitedLineItemsConflict(std::int64_t citedLineItems)
    : citedLineItems_(citedLineItems), text_(citedText(citedLineItems)) {}

// Recognises the conflict by a numeric "citedLineItems". A 409 body of {"citedLineItems": 3} gives
// an exception whose text starts "3 line items cite this site visit"; a body without the number,
// or with one the reader throws on, gives nothing.
std::optional<CitedLineItemsConflict> CitedLineItemsConflict::from(const ApiError& error) {
    auto body = conflictBody(error);
    if (!body) return std::nullopt;
    const Json* cited = body->findMember("citedLineItems");
    if (!cited || !cited->is_number()) return std::nullopt;
    try {
        return CitedLineItemsConflict(vondi::optionalTruncatedInt(*body, "citedLineItems").value_or(0));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

RecordEntry capturedEntry(const InspectionRecord& record, const std::string& captureKey) {
    // Returned by value: the pointer leads into the record, which is often a local of the caller,
    // as in fileCaptured.
    if (const RecordEntry* entry = record.entryByCaptureKey(captureKey)) return *entry;
    throw vondi::StateError("The server did not file observation " + captureKey);
}

InspectionApi::InspectionApi(std::shared_ptr<HttpClientWrapper> http, std::shared_ptr<InspectionRecordCache> cache)
    : http_(std::move(http)), cache_(std::move(cache)) {}

// Static, with the cache passed in, so that it can run after a wait without touching an
// InspectionApi that may no longer exist. A null cache is allowed and just skips the write.
InspectionRecord InspectionApi::keep(const std::shared_ptr<InspectionRecordCache>& cache, const Json& object) {
    requireReplyObject(object);
    // Decoding comes before the cache write, so an object that fails to decode throws here and is
    // not stored. The cache receives the reply's own JSON, not a re-encoded record.
    InspectionRecord record = InspectionRecord::fromJson(object);
    // The copy is written on; the caller does not wait for it.
    if (cache) (void)cache->put(record.id, object);
    return record;
}

std::vector<InspectionSummary> InspectionApi::decodeSummaries(const HttpResponse& reply) {
    return memberList(replyObject(reply), "records", ListStyle::strict, InspectionSummary::fromJson);
}

std::vector<UserRolePtr> InspectionApi::decodeRoles(const HttpResponse& reply) {
    return memberList(replyObject(reply), "userRoles", ListStyle::strict, vondi::UserRole::fromJson);
}

InspectionRecordExport InspectionApi::decodeExport(const HttpResponse& reply) {
    const Json object = replyObject(reply);
    InspectionRecordExport out{vondi::requiredText(object, "reportId"), vondi::requiredText(object, "recordId"),
                               vondi::requiredText(object, "pdfPath")};
    // An empty string in any of the three is refused too, so callers holding an export can use its
    // fields without testing them.
    if (out.reportId.empty() || out.recordId.empty() || out.pdfPath.empty()) {
        throw vondi::FormatException("Site visit report identifiers are missing");
    }
    return out;
}

// Most actions send their fields flat beside "action"; "file_entry" nests them. For example,
// {"sectionId": "s1", "imageIds": ["a", "b"], "note": "Crack"} becomes {"action": "file_entry",
// "sectionId": "s1", "entry": {"note": "Crack", "images": [{"id": "a"}, {"id": "b"}]}}. Fields
// that are not an object count as empty.
Json InspectionApi::actionBody(const std::string& actionName, const Json& fields) {
    Json copy = fields.is_object() ? fields : Json::object();
    if (actionName == "file_entry") {
        Json entry = Json::object();
        for (const auto& [key, value] : copy.items()) {
            if (key != "sectionId" && key != "imageIds") entry[key] = value;
        }
        // The ids were left out of the entry above, so an "imageIds" that is not an array is
        // dropped altogether. An empty array still sends an empty "images" list, and the list
        // built here replaces any "images" among the fields.
        if (const Json* ids = copy.findMember("imageIds"); ids && ids->is_array()) {
            Json images = Json::array();
            for (const Json& id : *ids) images.push_back(Json{{"id", id}});
            entry["images"] = std::move(images);
        }
        Json outer = Json::object();
        if (const Json* section = copy.findMember("sectionId")) outer["sectionId"] = *section;
        outer["entry"] = std::move(entry);
        copy = std::move(outer);
    }
    Json body = Json::object();
    body["action"] = actionName;
    for (const auto& [key, value] : copy.items()) {
        // A field that is itself called "action" is skipped, so it cannot replace the action name
        // set above.
        if (key != "action") body[key] = value;
    }
    return body;
}

engine::Future<std::vector<InspectionSummary>> InspectionApi::list(std::optional<std::string> notOn) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    vondi::QueryParameters query{{"scope", "all"}};
    if (notOn) query.emplace_back("notOn", *notOn);
    HttpResponse reply = co_await http->get(vondi::apiUrl({"inspections"}, query));
    co_return decodeSummaries(reply);
}

engine::Future<std::vector<InspectionSummary>> InspectionApi::listForAssessment(std::string assessmentId) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    HttpResponse reply = co_await http->get(vondi::apiUrl({"assessments", assessmentId, "inspections"}));
    co_return decodeSummaries(reply);
}

engine::Future<InspectionRecord> InspectionApi::getById(std::string recordId) const {
    std::shared_ptr<InspectionRecordCache> cache = cache_;
    std::shared_ptr<HttpClientWrapper> http = http_;
    HttpResponse reply = co_await http->get(vondi::apiUrl({"inspections", recordId}));
    co_return keep(cache, replyObject(reply));
}

engine::Future<std::optional<InspectionRecord>> InspectionApi::forAssessment(std::string assessmentId) const {
    std::shared_ptr<InspectionRecordCache> cache = cache_;
    std::shared_ptr<HttpClientWrapper> http = http_;
    HttpResponse reply = co_await http->get(vondi::apiUrl({"assessments", assessmentId, "inspection"}));
    const Json body = replyJson(reply);
    // An assessment without a visit may answer null or {}, so the body is read with replyJson, not
    // replyObject. Any other body goes to keep, which requires an object.
    if (body.is_null() || (body.is_object() && body.empty())) co_return std::nullopt;
    co_return keep(cache, body);
}

engine::Future<InspectionRecord> InspectionApi::start(std::string assessmentId, Json body) const {
    std::shared_ptr<InspectionRecordCache> cache = cache_;
    std::shared_ptr<HttpClientWrapper> http = http_;
    // The singular "inspection" path is the one forAssessment reads; the plural path under an
    // assessment serves the list.
    const std::string url = vondi::apiUrl({"assessments", assessmentId, "inspection"});
    HttpResponse reply = co_await http->post(url, {.body = std::move(body)});
    co_return keep(cache, replyObject(reply));
}

engine::Future<InspectionRecord> InspectionApi::startStandalone(Json body) const {
    std::shared_ptr<InspectionRecordCache> cache = cache_;
    std::shared_ptr<HttpClientWrapper> http = http_;
    HttpResponse reply = co_await http->post(vondi::apiUrl({"inspections"}), {.body = std::move(body)});
    co_return keep(cache, replyObject(reply));
}

engine::Future<InspectionRecord> InspectionApi::action(std::string recordId, std::string actionName,
                                                       Json fields) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    const std::string url = vondi::apiUrl({"inspections", recordId, "actions"});
    Json body = actionBody(actionName, fields);
    // Declared outside the try so the reply can be decoded after it. That keeps decoding errors
    // out of the handler, which is meant for failed requests only.
    std::optional<HttpResponse> reply;
    try {
        reply = co_await http->post(url, {.body = std::move(body)});
    } catch (const ApiError& error) {
        // A stale entry surfaces as EntryConflict with the server's entry inside; the bare throw
        // below passes every other ApiError on as it was. Callers of the methods built on action
        // therefore have to expect both types.
        if (auto conflict = EntryConflict::from(error)) throw *conflict;
        throw;
    }
    co_return InspectionRecord::fromJson(replyObject(*reply));
}

engine::Future<RecordEntry> InspectionApi::fileCaptured(std::string recordId, Json fields) const {
    // Checked before anything is sent: without the key, the filed entry could not be found again
    // in the returned record.
    const Json* key = fields.is_object() ? fields.findMember("captureKey") : nullptr;
    if (!key || !key->is_string() || key->get<std::string>().empty()) {
        throw InvalidArgumentError("fields", "needs a captureKey", fields);
    }
    // Copied out because key points into fields, which the next statement moves away.
    const std::string captureKey = key->get<std::string>();
    InspectionRecord record = co_await action(std::move(recordId), "file_entry", std::move(fields));
    co_return capturedEntry(record, captureKey);
}

engine::Future<InspectionRecord> InspectionApi::entryAction(std::string recordId, std::string actionName,
                                                            RecordEntry entry, Json extra) const {
    Json fields = entryFields(entry);
    if (extra.is_object()) {
        // Extra values are written last and win: an "expectedEntryUpdatedAt" in extra replaces the
        // one taken from the entry.
        for (const auto& [key, value] : extra.items()) fields[key] = value;
    }
    return action(std::move(recordId), std::move(actionName), std::move(fields));
}

// Sends the changed values together with a list of their names: changes of {"note": "Dry", "unit":
// null} give "fields": ["note", "unit"] and the same object as "entry". A key set to null is thus
// still named.
engine::Future<InspectionRecord> InspectionApi::updateEntry(std::string recordId, RecordEntry entry,
                                                            Json changes) const {
    Json fields = entryFields(entry);
    Json names = Json::array();
    if (changes.is_object()) {
        for (const auto& [key, value] : changes.items()) names.push_back(key);
    }
    fields["fields"] = std::move(names);
    // Moved only now, since the loop above reads the keys from changes.
    fields["entry"] = std::move(changes);
    return action(std::move(recordId), "update_entry", std::move(fields));
}

engine::Future<void> InspectionApi::abandonAudio(std::string entryId, std::optional<std::string> assessmentId,
                                                 std::optional<std::string> recordId) const {
    // This object may be a temporary: the calls after a wait go through a copy.
    const InspectionApi self = *this;
    std::optional<std::string> target = std::move(recordId);
    // A given record id wins, and the assessment is looked up only without one. That lookup goes
    // through forAssessment, so it also writes the visit it finds to the cache.
    if (!target && assessmentId) {
        auto record = co_await self.forAssessment(*assessmentId);
        if (record) target = record->id;
    }
    // With no id at all, or an assessment that has no visit, there is nothing to abandon and the
    // call ends quietly, not with an error.
    if (!target) co_return;
    co_await self.action(*target, "abandon_audio", Json{{"entryId", entryId}});
}

engine::Future<InspectionRecordExport> InspectionApi::exportRecord(std::string recordId) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    const std::string url = vondi::apiUrl({"inspections", recordId, "actions"});
    // Posts to the action endpoint directly because this reply holds report identifiers; action
    // would try to decode it as a visit.
    HttpResponse reply = co_await http->post(url, {.body = Json{{"action", "export_record"}}});
    co_return decodeExport(reply);
}

engine::Future<std::vector<InspectionSummary>> InspectionApi::attach(std::string assessmentId,
                                                                     std::vector<std::string> recordIds,
                                                                     std::optional<std::string> moveFrom,
                                                                     bool confirmCitedLineItems) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    const std::string url = vondi::apiUrl({"assessments", assessmentId, "inspections", "attach"});
    Json body = Json::object();
    body["recordIds"] = Json(recordIds);
    if (moveFrom) body["moveFrom"] = *moveFrom;
    // Sent only when true. The usual course is a first call without it, a CitedLineItemsConflict
    // if line items would lose their citation, and a second call with it once the user agrees.
    if (confirmCitedLineItems) body["confirmCitedLineItems"] = true;
    std::optional<HttpResponse> reply;
    try {
        reply = co_await http->post(url, {.body = std::move(body)});
    } catch (const ApiError& error) {
        if (auto conflict = CitedLineItemsConflict::from(error)) throw *conflict;
        throw;
    }
    co_return decodeSummaries(*reply);
}

engine::Future<InspectionRecord> InspectionApi::detach(std::string recordId, std::string assessmentId,
                                                       bool confirmCitedLineItems) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    const std::string url = vondi::apiUrl({"inspections", recordId, "detach"});
    std::shared_ptr<InspectionRecordCache> cache = cache_;
    Json body = Json::object();
    body["assessmentId"] = assessmentId;
    if (confirmCitedLineItems) body["confirmCitedLineItems"] = true;
    std::optional<HttpResponse> reply;
    try {
        reply = co_await http->post(url, {.body = std::move(body)});
    } catch (const ApiError& error) {
        if (auto conflict = CitedLineItemsConflict::from(error)) throw *conflict;
        throw;
    }
    const Json object = replyObject(*reply);
    const Json* record = object.findMember("record");
    // Here the visit is nested under "record", unlike in the replies of getById or start. A
    // missing member is reported as null in the type error, and only the inner object goes to the
    // cache.
    if (!record || !record->is_object()) vondi::throwWrongType(record ? *record : Json(), "Map<String, dynamic>", "record");
    co_return keep(cache, *record);
}

engine::Future<std::vector<UserRolePtr>> InspectionApi::shares(std::string recordId) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    // Reading, adding, changing and removing shares all decode their reply with decodeRoles, so a
    // change hands back a list of roles in the same form as this one.
    HttpResponse reply = co_await http->get(vondi::apiUrl({"inspections", recordId, "user-roles"}));
    co_return decodeRoles(reply);
}

engine::Future<std::vector<UserRolePtr>> InspectionApi::addShare(std::string recordId, std::string userId,
                                                                 vondi::Role role) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    const std::string url = vondi::apiUrl({"inspections", recordId, "user-roles"});
    Json body = Json::object();
    body["userId"] = userId;
    body["role"] = role.toJson();
    HttpResponse reply = co_await http->post(url, {.body = std::move(body)});
    co_return decodeRoles(reply);
}

engine::Future<std::vector<UserRolePtr>> InspectionApi::updateShare(std::string recordId, std::string userRoleId,
                                                                    vondi::Role role) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    const std::string url = vondi::apiUrl({"inspections", recordId, "user-roles", userRoleId});
    HttpResponse reply = co_await http->patch(url, Json{{"role", role.toJson()}});
    co_return decodeRoles(reply);
}

engine::Future<std::vector<UserRolePtr>> InspectionApi::removeShare(std::string recordId,
                                                                    std::string userRoleId) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    const std::string url = vondi::apiUrl({"inspections", recordId, "user-roles", userRoleId});
    HttpResponse reply = co_await http->del(url);
    co_return decodeRoles(reply);
}

engine::Future<std::vector<SavedSection>> InspectionApi::savedSections() const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    HttpResponse reply = co_await http->get(vondi::apiUrl({"inspection", "saved-sections"}));
    const Json object = replyObject(reply);
    co_return requiredObjectList(object, "sections", SavedSection::fromJson);
}

engine::Future<void> InspectionApi::updateSaved(std::string sectionId, Json changes) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    co_await http->patch(vondi::apiUrl({"inspection", "saved-sections", sectionId}), std::move(changes));
}

engine::Future<std::vector<Json>> InspectionApi::suggestions(std::string recordId) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    const std::string url = vondi::apiUrl({"inspections", recordId, "suggestions"});
    HttpResponse reply = co_await http->post(url, {.body = Json::object()});
    const Json object = replyObject(reply);
    // Elements are checked to be objects but returned as raw JSON, so reading their members is up
    // to the caller.
    co_return requiredObjectList(object, "suggestions", [](const Json& element) { return element; });
}

engine::Future<std::vector<RoomGap>> InspectionApi::roomGaps(std::string recordId, std::string sectionId) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    const std::string url = vondi::apiUrl({"inspections", recordId, "sections", sectionId, "gaps"});
    HttpResponse reply = co_await http->post(url, {.body = Json::object()});
    const Json object = replyObject(reply);
    co_return requiredObjectList(object, "items", RoomGap::fromJson);
}

engine::Future<void> InspectionApi::retryTranscript(std::string recordId, std::string entryId,
                                                    const vondi::AssessmentFile& voiceNote) const {
    // Thrown before any request goes out. The body names the audio by bucket and key and does not
    // contain it, so a voice note without a stored file has nothing to send.
    if (!voiceNote.file) throw vondi::StateError("Audio file is missing");
    Json body = Json::object();
    // voiceNote is held by reference, so its values are copied into the body before the wait and
    // not read afterwards.
    body["s3_bucket"] = voiceNote.file->bucket;
    body["s3_key_audio"] = voiceNote.file->key;
    body["inspection_record_uid"] = recordId;
    body["record_entry_uid"] = entryId;
    std::shared_ptr<HttpClientWrapper> http = http_;
    co_await http->post(vondi::apiUrl({"records", "summarize"}), {.body = std::move(body)});
}

}  // namespace quillory
