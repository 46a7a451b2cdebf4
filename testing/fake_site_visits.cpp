/*
 * Plays the site-visit part of a server for a client under test: it keeps visits as JSON records
 * in memory and answers the backend's routes from them. The constructor registers handlers that
 * capture this, so the object must stay alive and in place while the backend can still call them.
 * Many handlers first hand out a queued reply, which stands in for the real work, so the records
 * stay untouched by that request. A posted action goes to act, which tries the section actions,
 * then the entry actions, then its own names, and mostly replies with the changed record. The
 * methods at the end read the backend's request log, not the records.
 */
#include "testing/fake_site_visits.h"

#include <algorithm>
#include <string_view>

namespace testing_support {

using vondi::Json;

namespace {

// Matches "/actions" anywhere in the path, not just at its end. The callers then parse the body as
// JSON, so a matching request has to carry one.
bool isActions(const LoggedRequest& request) { return request.path.find("/actions") != std::string::npos; }

// A visit is started on its own or on an assessment, through two different paths. The singular
// ending "/inspection" and the exact match on the other path keep listing, attaching and acting on
// visits out of the result.
bool isStart(const LoggedRequest& request) {
    if (request.method != "POST") return false;
    const std::string_view path = request.path;
    return path == "/go-api/inspections" ||
           (path.starts_with("/go-api/assessments/") && path.ends_with("/inspection"));
}

// Builds the short form of a record that list and attach send. The counts are worked out afresh
// from the entries: two entries with 2 images and 1 image give entryCount 2 and photoCount 3, and
// an entry without images adds 0.
Json summaryOf(const Json& record) {
    std::size_t photos = 0;
    const Json entries = record.value("entries", Json::array());
    for (const Json& entry : entries) photos += entry.value("images", Json::array()).size();
    Json row = Json::object({{"id", record.value("id", Json(""))},
                             {"title", record.value("title", Json(""))},
                             {"status", record.value("status", Json("IN_PROGRESS"))},
                             {"entryCount", entries.size()},
                             {"photoCount", photos}});
    // Copied only when the record has it, so a missing key stays missing in the row instead of
    // turning into null.
    if (const Json* assessments = record.findMember("assessments")) row["assessments"] = *assessments;
    // What the list cards show, as a record holds it.
    for (const char* key : {"inspector", "property", "mine", "clipCount", "createdAt", "startedAt"}) {
        if (const Json* value = record.findMember(key)) row[key] = *value;
    }
    return row;
}

// A record without assessments is on none. A reference without an id reads as "", so list checks
// that the id it asks about is not empty before calling this.
bool isOn(const Json& record, const std::string& assessmentId) {
    for (const Json& assessment : record.value("assessments", Json::array())) {
        if (assessment.value("id", "") == assessmentId) return true;
    }
    return false;
}

}  // namespace

// A non-empty recordId does two things: it seeds one visit under that id, and it lets the
// constructor go on to the upload, summary, file and analysis routes at its end. An empty one
// starts with no visits and leaves those routes unregistered.
FakeSiteVisits::FakeSiteVisits(FakeBackend& backend, std::string recordId) : backend_(backend) {
    if (!recordId.empty()) {
        add(Json::object({{"id", recordId}, {"title", "Unit 4"}, {"status", "IN_PROGRESS"},
                          {"sections", Json::array()}, {"entries", Json::array()}}));
    }
    backend.on("GET", "/go-api/inspections", [this](const LoggedRequest& r) { return list(r, ""); });
    backend.on("POST", "/go-api/inspections", [this](const LoggedRequest& r) { return start(r, ""); });
    backend.on("GET", "/go-api/inspections/:id", [this](const LoggedRequest& r) { return get(r.params.at("id")); });
    backend.on("POST", "/go-api/inspections/:id/actions",
               [this](const LoggedRequest& r) { return act(r.params.at("id"), Json::parse(r.body)); });
    backend.on("POST", "/go-api/inspections/:id/suggestions", [this](const LoggedRequest& r) {
        const std::string id = r.params.at("id");
        // "*" in either set stands for every visit, so a caller can hold or break suggestions
        // without knowing the ids in advance.
        auto listed = [&](const std::set<std::string>& ids) { return ids.contains(id) || ids.contains("*"); };
        if (listed(heldSuggestions)) return Reply::never();
        if (listed(brokenSuggestions)) return Reply::json(500, Json::object({{"error", "suggestions unavailable"}}));
        // The visit's own suggestions win over those under "*"; with neither, the reply is an
        // empty list and still a 200.
        auto found = suggestions.find(id);
        if (found == suggestions.end()) found = suggestions.find("*");
        return Reply::json(200, Json::object({{"suggestions", found == suggestions.end() ? Json::array() : found->second}}));
    });
    backend.on("GET", "/go-api/inspection/saved-sections", [this](const LoggedRequest&) {
        if (savedSectionsHeld) return Reply::never();
        if (savedSectionsBroken) return Reply::json(500, Json::object({{"error", "saved sections unavailable"}}));
        return Reply::json(200, Json::object({{"sections", savedSections}}));
    });
    backend.on("PATCH", "/go-api/inspection/saved-sections/:id", [this](const LoggedRequest& r) {
        // A queued reply ends the request here, so even a queued success leaves savedSections as
        // it was.
        if (!savedSectionUpdateReplies.empty()) {
            Reply reply = savedSectionUpdateReplies.front();
            savedSectionUpdateReplies.pop_front();
            return reply;
        }
        const std::string id = r.params.at("id");
        const Json changes = Json::parse(r.body);
        for (Json& section : savedSections) {
            if (section.value("id", "") != id) continue;
            // Removing only stamps the section. It stays in savedSections, and the GET route goes
            // on listing it with its removedAt.
            if (changes.value("removed", false)) section["removedAt"] = "2026-01-05T09:00:00Z";
            // Keys that were not sent keep their values, so a body with just a title leaves the
            // items and both flags alone.
            for (const char* key : {"alwaysSuggest", "sensitive", "title", "items"}) {
                if (const Json* value = changes.findMember(key)) section[key] = *value;
            }
            return Reply::json(200, section);
        }
        return Reply::json(404, Json::object({{"error", "saved section not found"}}));
    });
    backend.on("POST", "/go-api/inspections/:id/sections/:sid/gaps", [this](const LoggedRequest& r) {
        // The sets and the gaps map share this key form, visit id, slash, section id: "sv-1/sec-2"
        // for section sec-2 of visit sv-1.
        const std::string key = r.params.at("id") + "/" + r.params.at("sid");
        if (gapsHeld.contains(key)) return Reply::never();
        if (gapsBroken.contains(key)) return Reply::json(500, Json::object({{"error", "gap check unavailable"}}));
        auto found = gaps.find(key);
        return Reply::json(200, Json::object({{"items", found == gaps.end() ? Json::array() : found->second}}));
    });
    backend.on("GET", "/go-api/records/:id/share-view", [this](const LoggedRequest& r) {
        auto found = shareViewReplies.find(r.params.at("id"));
        // An id that was never set up and one whose queue is empty both read as an unknown record.
        if (found == shareViewReplies.end() || found->second.empty()) {
            return Reply::json(404, Json::object({{"error", "record not found"}}));
        }
        Reply reply = found->second.front();
        // The last reply is kept, so a client that polls goes on getting the final state: a queue
        // of two replies, A and B, answers A, B, B and so on.
        if (found->second.size() > 1) found->second.pop_front();
        return reply;
    });
    serveJobs(backend);
    backend.on("GET", "/go-api/assessments/:id/inspections",
               [this](const LoggedRequest& r) { return list(r, r.params.at("id")); });
    backend.on("POST", "/go-api/assessments/:id/inspection",
               [this](const LoggedRequest& r) { return start(r, r.params.at("id")); });
    if (recordId.empty()) return;
    // What a capture's photo needs on its way; run-fakes leaves these to the estate.
    backend.on("POST", "/go-api/s3-objects/upload-intent", [this](const LoggedRequest& request) {
        if (!uploadReplies.empty()) {
            Reply reply = uploadReplies.front();
            uploadReplies.pop_front();
            return reply;
        }
        // The key is built from the hash the client sends, so the same content gets the same key
        // each time: hash "ab12" gives "content/sha256/ab12".
        Json intent = Json::parse(request.body);
        return Reply::json(200, Json::object({{"bucket", "broker-bucket"},
                                              {"key", "content/sha256/" + intent["fileHash"].get<std::string>()},
                                              {"mode", "proxy"}}));
    });
    backend.on("PUT", "/go-api/s3-objects/upload-proxy/:hash", Reply::empty(200));
    backend.on("POST", "/go-api/records/summarize", [this](const LoggedRequest&) {
        // Once the queue has run out, or when nothing was queued, summarizeOtherwise answers every
        // further request.
        if (summarizeReplies.empty()) return summarizeOtherwise;
        Reply reply = summarizeReplies.front();
        summarizeReplies.pop_front();
        return reply;
    });
    backend.on("POST", "/go-api/user/files", [this](const LoggedRequest&) {
        ++fileCount;
        return Reply::json(201, Json::object({{"assessment_file_uid", "file-" + std::to_string(fileCount)}}));
    });
    backend.on("POST", "/go-api/files/:id/index", Reply::json(200, Json::object()));
    backend.on("POST", "/go-api/assessment-images/:id/analyze", [this](const LoggedRequest&) {
        if (!analysisReplies.empty()) {
            Reply reply = analysisReplies.front();
            analysisReplies.pop_front();
            return reply;
        }
        return Reply::json(200, Json::object());
    });
}

// Makes a reply fit for the shareViewReplies queues. The transcript goes in as a string holding
// JSON, not as parsed JSON, and an empty one leaves the key out.
Reply FakeSiteVisits::shareView(const std::string& id, const std::string& status, const std::string& transcriptJson) {
    Json record = Json::object({{"id", id}, {"title", "Briefing"}, {"status", status}});
    if (!transcriptJson.empty()) record["transcriptJson"] = transcriptJson;
    return Reply::json(200, record);
}

// Makes one item in the form the gap check sends, for use in the lists held by gaps.
Json FakeSiteVisits::gap(const std::string& kind, const std::string& label, const std::string& unit,
                         const std::string& reason) {
    return Json::object({{"kind", kind}, {"label", label}, {"unit", unit}, {"reason", reason}});
}

// Stores a record under its own id, replacing one that has the same id, and returns the stored one
// so that the caller can go on changing it. Both arrays are filled in when missing, because the
// entry and section code indexes them without checking.
Json& FakeSiteVisits::add(Json record) {
    // Copied out first, because the record is moved into the map below while its id is still
    // needed as the key.
    const std::string id = record.value("id", "");
    if (firstId_.empty()) firstId_ = id;
    Json& stored = records[id] = std::move(record);
    if (!stored.contains("sections")) stored["sections"] = Json::array();
    if (!stored.contains("entries")) stored["entries"] = Json::array();
    return stored;
}

// The pointer leads into the record's own array, so writing through it changes the stored visit.
// Null means that no entry has the id.
Json* FakeSiteVisits::entryIn(Json& record, const std::string& id) {
    for (Json& entry : record["entries"]) {
        if (entry.value("id", "") == id) return &entry;
    }
    return nullptr;
}

// The switches are checked before the queue, so a queued reply is not used up while the visit is
// offline, held or broken. The other handlers with queues that have such switches, like act, look
// at the queue first.
Reply FakeSiteVisits::get(const std::string& id) {
    if (offline) return Reply::drop();
    if (held.contains(id)) return Reply::never();
    if (broken.contains(id)) return Reply::json(500, Json::object({{"error", "site visit store unavailable"}}));
    if (!getReplies.empty()) {
        Reply reply = getReplies.front();
        getReplies.pop_front();
        return reply;
    }
    auto found = records.find(id);
    if (found == records.end()) return Reply::json(404, Json::object({{"error", "site visit not found"}}));
    return Reply::json(200, found->second);
}

// Both filters treat an empty id as no filter. With visit A on a1 and visit B on nothing,
// onAssessment "a1" lists A, notOn=a1 lists B, and neither filter lists both.
Reply FakeSiteVisits::list(const LoggedRequest& request, const std::string& onAssessment) {
    if (listHeld) return Reply::never();
    if (listBroken) return Reply::json(500, Json::object({{"error", "site visit store unavailable"}}));
    const std::string notOn = request.queryValue("notOn").value_or("");
    Json rows = Json::array();
    for (const auto& [id, record] : records) {
        if (!onAssessment.empty() && !isOn(record, onAssessment)) continue;
        if (!notOn.empty() && isOn(record, notOn)) continue;
        rows.push_back(summaryOf(record));
    }
    return Reply::json(200, Json::object({{"records", std::move(rows)}}));
}

// Starting is repeatable through startKey: a second request with a known key gets the visit made
// by the first and adds none. Without a key each request that reaches this point makes a new
// visit.
Reply FakeSiteVisits::start(const LoggedRequest& request, const std::string& assessmentId) {
    if (!startReplies.empty()) {
        Reply reply = startReplies.front();
        startReplies.pop_front();
        return reply;
    }
    const Json body = Json::parse(request.body);
    const std::string key = body.value("startKey", "");
    if (!key.empty()) {
        // The stored visit is sent as it stands now, with any entries or changes made since it was
        // started.
        if (auto known = started_.find(key); known != started_.end()) return Reply::json(200, records.at(known->second));
    }
    Json record = Json::object({{"id", "sv-new-" + std::to_string(++startedCount_)},
                                {"title", body.value("title", Json(""))},
                                {"status", "IN_PROGRESS"},
                                {"briefing", body.value("briefing", Json(""))},
                                {"peoplePresent", body.value("peoplePresent", Json::array())},
                                {"sections", Json::array()},
                                {"entries", Json::array()}});
    // The request gives only the property's id, so the name is left empty.
    if (const Json* property = body.findMember("propertyId")) {
        record["property"] = Json::object({{"id", *property}, {"name", ""}});
    }
    record["assessments"] = Json::array();
    // A visit started on its own still gets the array, just empty, so it can be attached to an
    // assessment later.
    if (!assessmentId.empty()) record["assessments"].push_back(Json::object({{"id", assessmentId}, {"name", ""}}));
    // Read before the record is moved into add, which would leave nothing to read it from.
    const std::string id = record.value("id", "");
    if (!key.empty()) started_[key] = id;
    return Reply::json(200, add(std::move(record)));
}

// New photos come first and get fresh ids from a count shared by all visits; images already known
// follow with just their id. From a count of 0, two new photos and a known "img-x" give img-1,
// img-2, img-x. A value that is missing or not an array adds nothing.
Json FakeSiteVisits::imagesFrom(const Json& entry) {
    Json images = Json::array();
    if (const Json* photos = entry.findMember("newPhotos"); photos && photos->is_array()) {
        for (const Json& photo : *photos) {
            images.push_back(Json::object({{"id", "img-" + std::to_string(++imageCount)}, {"name", photo.value("name", "")}}));
        }
    }
    if (const Json* known = entry.findMember("images"); known && known->is_array()) {
        for (const Json& image : *known) images.push_back(Json::object({{"id", image.value("id", "")}}));
    }
    return images;
}

// The name is split at its first space: "A B C" gives firstName "A" and lastName "B C". A single
// word sets only firstName, and an empty name sets neither.
Json FakeSiteVisits::userRole(const std::string& id, const std::string& userId, const std::string& name,
                              const std::string& role) {
    Json user = Json::object({{"id", userId}});
    const auto space = name.find(' ');
    if (!name.empty()) user["firstName"] = name.substr(0, space);
    if (space != std::string::npos) user["lastName"] = name.substr(space + 1);
    return Json::object({{"id", id}, {"role", role}, {"user", std::move(user)}});
}

void FakeSiteVisits::serveJobs(FakeBackend& backend) {
    backend.on("POST", "/go-api/assessments/:id/inspections/attach",
               [this](const LoggedRequest& r) { return attach(r.params.at("id"), Json::parse(r.body)); });
    backend.on("POST", "/go-api/inspections/:id/detach",
               [this](const LoggedRequest& r) { return detach(r.params.at("id"), Json::parse(r.body)); });
    // One handler serves all four methods and tells them apart by the request's method, so the
    // queued replies in userRoleReplies are shared between them.
    for (const char* method : {"GET", "POST"}) {
        backend.on(method, "/go-api/inspections/:id/user-roles", [this](const LoggedRequest& r) { return roles(r); });
    }
    for (const char* method : {"PATCH", "DELETE"}) {
        backend.on(method, "/go-api/inspections/:id/user-roles/:rid", [this](const LoggedRequest& r) { return roles(r); });
    }
    backend.on("GET", "/go-api/reports/:id/pdf", [this](const LoggedRequest&) {
        // Read when the request comes in, so a PDF or file name set after construction is the one
        // served.
        Reply reply = Reply::text(200, reportPdf, "application/pdf");
        reply.withHeader("x-report-file-name", reportPdfName);
        return reply;
    });
    // The count lives behind a shared pointer because the handler's captures are const and the
    // handler may be copied; all copies then go on counting together. The first run without a
    // queued reply gets sess-run-1.
    auto runs = std::make_shared<int>(0);
    backend.on("POST", "/go-api/assessment/:id/run", [this, runs](const LoggedRequest&) {
        if (!runReplies.empty()) {
            Reply reply = runReplies.front();
            runReplies.pop_front();
            return reply;
        }
        return Reply::json(200, Json::object({{"session_id", "sess-run-" + std::to_string(++*runs)}}));
    });
}

// Puts the listed visits on an assessment and, when moveFrom is given, takes them off that one in
// the same step.
Reply FakeSiteVisits::attach(const std::string& assessmentId, const Json& body) {
    if (!attachReplies.empty()) {
        Reply reply = attachReplies.front();
        attachReplies.pop_front();
        return reply;
    }
    const std::string moveFrom = body.value("moveFrom", "");
    // Asked before any record is touched, so a refused move leaves all visits where they were. The
    // same body with confirmCitedLineItems set to true then goes through. A plain attach, without
    // moveFrom, is not asked to confirm.
    if (!moveFrom.empty() && citedOnMove > 0 && !body.value("confirmCitedLineItems", false)) {
        return Reply::json(409, Json::object({{"citedLineItems", citedOnMove}}));
    }
    Json rows = Json::array();
    for (const Json& id : body.value("recordIds", Json::array())) {
        auto found = records.find(id.get<std::string>());
        // An unknown id is passed over, so the reply can hold fewer rows than the request had ids.
        if (found == records.end()) continue;
        Json& record = found->second;
        Json kept = Json::array();
        for (const Json& ref : record.value("assessments", Json::array())) {
            // Dropping the target as well keeps a visit from being listed twice on it when it is
            // attached again. Moving a visit on a1 and a2 from a1 to a3 leaves a2 and a3.
            if (ref.value("id", "") != moveFrom && ref.value("id", "") != assessmentId) kept.push_back(ref);
        }
        const auto named = assessmentNames.find(assessmentId);
        kept.push_back(Json::object({{"id", assessmentId}, {"name", named == assessmentNames.end() ? "" : named->second}}));
        record["assessments"] = std::move(kept);
        rows.push_back(summaryOf(record));
    }
    return Reply::json(200, Json::object({{"records", std::move(rows)}}));
}

Reply FakeSiteVisits::detach(const std::string& id, const Json& body) {
    if (!detachReplies.empty()) {
        Reply reply = detachReplies.front();
        detachReplies.pop_front();
        return reply;
    }
    auto found = records.find(id);
    if (found == records.end()) return Reply::json(404, Json::object({{"error", "site visit not found"}}));
    // As with a move, the count is reported and nothing changes until the client confirms. The
    // check comes after the lookup, so an unknown visit gets a 404 and not a request to confirm.
    if (citedOnDetach > 0 && !body.value("confirmCitedLineItems", false)) {
        return Reply::json(409, Json::object({{"citedLineItems", citedOnDetach}}));
    }
    Json& record = found->second;
    const std::string from = body.value("assessmentId", "");
    Json kept = Json::array();
    for (const Json& ref : record.value("assessments", Json::array())) {
        // An assessment the visit is not on matches nothing, and the request succeeds with the
        // references unchanged.
        if (ref.value("id", "") != from) kept.push_back(ref);
    }
    record["assessments"] = std::move(kept);
    return Reply::json(200, Json::object({{"record", record}}));
}

Reply FakeSiteVisits::roles(const LoggedRequest& request) {
    if (!userRoleReplies.empty()) {
        Reply reply = userRoleReplies.front();
        userRoleReplies.pop_front();
        return reply;
    }
    // Indexing creates the list for a visit asked about for the first time, and the next line
    // turns that new value into an array. The visit need not be among the records.
    Json& list = userRoles[request.params.at("id")];
    if (!list.is_array()) list = Json::array();
    if (request.method == "POST") {
        const Json body = Json::parse(request.body);
        const std::string userId = body.value("userId", "");
        // The request carries no name, so the user in the new row has only an id. The row's id
        // joins visit and user: user u2 on sv-1 becomes "ur-sv-1-u2", which is what later requests
        // name as rid.
        list.push_back(userRole("ur-" + request.params.at("id") + "-" + userId, userId, "", body.value("role", "VIEWER")));
    } else if (request.method == "PATCH" || request.method == "DELETE") {
        const std::string rid = request.params.at("rid");
        Json kept = Json::array();
        // Taken by value, since rows are moved into kept while list is still being read. An rid
        // that matches nothing leaves the list as it was.
        for (Json role : list) {
            if (role.value("id", "") != rid) {
                kept.push_back(std::move(role));
                continue;
            }
            if (request.method == "DELETE") continue;
            role["role"] = Json::parse(request.body).value("role", "VIEWER");
            kept.push_back(std::move(role));
        }
        list = std::move(kept);
    }
    return Reply::json(200, Json::object({{"userRoles", list}}));
}

// Runs one action on one visit. A queued reply is used before anything else, even for a visit that
// is held or does not exist. After that the action's name picks the step, and a name that nothing
// takes up falls through to the end.
Reply FakeSiteVisits::act(const std::string& id, const Json& body) {
    if (!actionReplies.empty()) {
        Reply reply = actionReplies.front();
        actionReplies.pop_front();
        return reply;
    }
    if (heldActions.contains(id)) return Reply::never();
    if (actionsOffline) return Reply::drop();
    auto found = records.find(id);
    if (found == records.end()) return Reply::json(404, Json::object({{"error", "site visit not found"}}));
    Json& record = found->second;
    const std::string action = body.value("action", "");
    // Changes nothing in the record. The report id and path follow from the visit's id: sv-1 gives
    // "rep-sv-1" and "records/sv-1.pdf".
    if (action == "export_record") {
        return Reply::json(200, Json::object({{"reportId", "rep-" + id}, {"recordId", id},
                                              {"pdfPath", "records/" + id + ".pdf"}}));
    }
    // True means that the name was a section action, not that something changed, so an unknown
    // section still gets a 200 with the record as it was.
    if (actOnSections(record, action, body)) return Reply::json(200, record);
    if (actOnEntries(record, action, body)) return Reply::json(200, record);
    if (action == "file_entry") {
        const Json& fields = body.at("entry");
        // Checked before the entry is built, so nothing is filed. The key is not taken out of the
        // set here, so repeats fail too until it is removed.
        if (unavailableCaptureKeys.contains(fields.value("captureKey", ""))) {
            return Reply::json(503, Json::object({{"message", "Service unavailable"}}));
        }
        Json entry = Json::object();
        // Numbered from the present size: with two entries in the record, the new one is entry-3.
        entry["id"] = "entry-" + std::to_string(record["entries"].size() + 1);
        for (const auto& [key, value] : fields.items()) {
            // Both photo lists are left out of the copy because imagesFrom joins them into the
            // single images list set below.
            if (key != "newPhotos" && key != "images") entry[key] = value;
        }
        // Set after the copy, so a section named beside the entry wins over one inside it.
        if (body.contains("sectionId")) entry["sectionId"] = body.at("sectionId");
        // These come after the copied fields so that a status or updatedAt sent by the client does
        // not replace them. Each new entry starts at "v1", the value an update must name.
        entry["status"] = "DONE";
        entry["updatedAt"] = "v1";
        entry["images"] = imagesFrom(fields);
        record["entries"].push_back(std::move(entry));
        // The entry is already stored at this point. The client is told of a failure although its
        // filing took effect, and a later read of the visit shows the entry.
        if (filedUnanswered > 0) {
            --filedUnanswered;
            return Reply::json(409, Json::object({{"error", "busy"}}));
        }
        return Reply::json(200, record);
    }
    if (action == "update_entry") {
        Json* entry = entryIn(record, body.value("entryId", ""));
        if (entry == nullptr) return Reply::json(404, Json::object({{"error", "no entry"}}));
        // An update must name the updatedAt it was based on; a missing one reads as "" and
        // conflicts with "v1". The reply carries the stored entry, from which the client can take
        // the current value and try again.
        if (conflictsLeft > 0 || body.value("expectedEntryUpdatedAt", "") != entry->value("updatedAt", "")) {
            if (conflictsLeft > 0) {
                // A forced conflict also moves the stamp on, from "v1" to "v1+", as if someone
                // else had changed the entry. Sending the old stamp again would then fail even
                // after the forced conflicts are used up.
                --conflictsLeft;
                (*entry)["updatedAt"] = entry->value("updatedAt", "") + "+";
            }
            return Reply::json(409, Json::object({{"error", "Entry changed elsewhere"}, {"entry", *entry}}));
        }
        const Json& changes = body.at("entry");
        // The typed fields and the status as sent; photos are added below.
        for (const auto& [key, value] : changes.items()) {
            if (key != "images" && key != "newPhotos") (*entry)[key] = value;
        }
        // Photos are added to those the entry has; leaving one out of the request does not remove
        // it.
        for (Json& image : imagesFrom(changes)) (*entry)["images"].push_back(std::move(image));
        (*entry)["updatedAt"] = entry->value("updatedAt", "") + "!";
        // The change is stored and the stamp has moved from "v1" to "v1!" before this failure is
        // sent. A client that repeats the same request with "v1" therefore runs into the conflict
        // above.
        if (updatedUnanswered > 0) {
            --updatedUnanswered;
            return Reply::json(502, Json::object({{"error", "gateway"}}));
        }
        return Reply::json(200, record);
    }
    if (action == "update_details") {
        // The fields list decides what is written. A name listed without a value is set to "",
        // which clears it, and a value whose name is not listed is ignored.
        for (const Json& field : body.value("fields", Json::array())) {
            const std::string name = field.get<std::string>();
            record[name] = body.value(name, Json(""));
        }
        return Reply::json(200, record);
    }
    if (action == "suggest_items") {
        for (const Json& item : body.value("entries", Json::array())) {
            Json entry = item;
            // The size grows with each item added, so ids run on: two items suggested for a visit
            // with one entry become entry-2 and entry-3.
            entry["id"] = "entry-" + std::to_string(record["entries"].size() + 1);
            entry["sectionId"] = body.value("sectionId", Json(""));
            entry["suggested"] = true;
            entry["status"] = "OPEN";
            entry["updatedAt"] = "v1";
            record["entries"].push_back(std::move(entry));
        }
        return Reply::json(200, record);
    }
    if (action == "sign_off") {
        record["status"] = "SIGNED_OFF";
        return Reply::json(200, record);
    }
    if (action == "insured_present") {
        const bool present = body.value("insuredPresent", false);
        // Saying that the insured is not present adds nothing, but the log is still written back,
        // so a record without one gets an empty array.
        Json log = record.value("insuredPresentLog", Json::array());
        if (present) log.push_back("2026-01-01T09:00:00Z/");
        record["insuredPresentLog"] = std::move(log);
        return Reply::json(200, record);
    }
    // An action no step knows is answered as a success with the record unchanged.
    return Reply::json(200, record);
}

namespace {

// Also finds sections marked with deletedAt, which restore_section and undo_merge depend on. The
// pointer leads into the record, and null means there is no such section.
Json* sectionIn(Json& record, const std::string& id) {
    for (Json& section : record["sections"]) {
        if (section.value("id", "") == id) return &section;
    }
    return nullptr;
}

// Sections by position, numbered again from 0 in that order.
void renumber(std::vector<Json>& ordered, Json& record) {
    Json sections = Json::array();
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        ordered[i]["position"] = static_cast<std::int64_t>(i);
        // The sections are moved out, so ordered holds nothing of use to the caller afterwards.
        sections.push_back(std::move(ordered[i]));
    }
    record["sections"] = std::move(sections);
}

// Gives copies, so a change to them reaches the record only through renumber. A section without a
// position counts as 0, and the stable sort keeps sections with equal positions in the record's
// order.
std::vector<Json> byPosition(const Json& record) {
    std::vector<Json> out;
    for (const Json& section : record.value("sections", Json::array())) out.push_back(section);
    std::stable_sort(out.begin(), out.end(), [](const Json& a, const Json& b) {
        return a.value("position", std::int64_t{0}) < b.value("position", std::int64_t{0});
    });
    return out;
}

// Files the listed entries (or every entry of from) under to; none unfiles them.
void refile(Json& record, const Json& entryIds, const std::string& from, const Json& to) {
    std::set<std::string> ids;
    if (entryIds.is_array()) {
        for (const Json& id : entryIds) ids.insert(id.get<std::string>());
    }
    for (Json& entry : record["entries"]) {
        // What is not an array selects by section, while an empty array selects nothing, so the
        // two must not be swapped. An entry with no section reads as null here, which differs from
        // the string in from.
        const bool listed = entryIds.is_array() ? ids.contains(entry.value("id", "")) : entry.value("sectionId", Json()) == Json(from);
        if (!listed) continue;
        // The key is erased rather than set to null, so an unfiled entry looks like one that never
        // had a section.
        if (to.is_null()) {
            entry.erase("sectionId");
        } else {
            entry["sectionId"] = to;
        }
    }
}

// A fixed time, so a deleted section reads the same in every run.
const char* const kDeletedAt = "2026-01-05T11:00:00Z";

}  // namespace

// Carries out the section actions and returns whether the name was one of them. Deleting and
// merging mark a section with deletedAt and keep it in the array, so it can be brought back, and
// it still takes a place when positions are numbered.
bool FakeSiteVisits::actOnSections(Json& record, const std::string& action, const Json& body) {
    // A filing with no section sends null.
    const Json* givenSection = body.findMember("sectionId");
    const std::string sectionId = givenSection && givenSection->is_string() ? givenSection->get<std::string>() : "";
    auto append = [&](Json section) {
        std::vector<Json> ordered = byPosition(record);
        ordered.push_back(std::move(section));
        renumber(ordered, record);
    };
    auto freshId = [&] {
        std::string id;
        // Starts one above the number of sections and steps past ids in use. With sec-1 and sec-3
        // the size is 2, so sec-3 is tried, found taken, and sec-4 is returned. The test for an
        // empty id makes the first round run.
        for (std::size_t n = record["sections"].size() + 1; id.empty() || sectionIn(record, id); ++n) {
            id = "sec-" + std::to_string(n);
        }
        return id;
    };
    if (action == "add_section") {
        const std::string id = freshId();
        append(Json::object({{"id", id}, {"title", body.value("title", "")}, {"sensitive", body.value("sensitive", false)},
                             {"origin", body.value("origin", "TYPED")},
                             {"savedSectionId", body.value("savedSectionId", Json("saved-" + id))}}));
        return true;
    }
    if (action == "duplicate_section") {
        Json* source = sectionIn(record, sectionId);
        // The action is still reported as handled, so act replies with the unchanged record
        // instead of trying the name elsewhere.
        if (source == nullptr) return true;
        Json copy = *source;
        copy["id"] = freshId();
        // The copy keeps the title and other fields but not the link to the saved section, which
        // stays with the source alone.
        copy.erase("savedSectionId");
        // Right after the one it copies.
        std::vector<Json> ordered = byPosition(record);
        auto at = std::find_if(ordered.begin(), ordered.end(), [&](const Json& s) { return s.value("id", "") == sectionId; });
        // The copy still has the position of its source here; renumber settles that. Copying A in
        // A, B gives A, copy, B at positions 0, 1, 2.
        ordered.insert(at == ordered.end() ? at : at + 1, std::move(copy));
        renumber(ordered, record);
        return true;
    }
    if (action == "move_section") {
        std::vector<Json> ordered = byPosition(record);
        const std::int64_t position = body.value("position", std::int64_t{0});
        auto from = std::find_if(ordered.begin(), ordered.end(), [&](const Json& s) { return s.value("id", "") == sectionId; });
        if (from == ordered.end()) return true;
        // Used when no section has the requested position: the section then goes to the end.
        std::size_t to = ordered.size() - 1;
        // The stored positions are searched because they may have gaps and so differ from the
        // indexes until renumber has run.
        for (std::size_t i = 0; i < ordered.size(); ++i) {
            if (ordered[i].value("position", std::int64_t{0}) == position) to = i;
        }
        Json moving = std::move(*from);
        ordered.erase(from);
        // The target index was found before the erase. Moving A in A, B, C to position 2 leaves B,
        // C and inserts at 2, giving B, C, A; moving C to 0 gives C, A, B. The old last index now
        // equals the size, which is still a valid place to insert.
        ordered.insert(ordered.begin() + static_cast<std::ptrdiff_t>(std::min(to, ordered.size())), std::move(moving));
        renumber(ordered, record);
        return true;
    }
    // Looked up once for the actions below. With no such section they skip the change to it and
    // still count as handled.
    Json* section = sectionIn(record, sectionId);
    if (action == "rename_section") {
        if (section) (*section)["title"] = body.value("title", "");
        return true;
    }
    if (action == "set_section_sensitive") {
        if (section) (*section)["sensitive"] = body.value("sensitive", false);
        return true;
    }
    if (action == "undo_add_section") {
        if (section) (*section)["deletedAt"] = kDeletedAt;
        return true;
    }
    if (action == "delete_section") {
        if (section) (*section)["deletedAt"] = kDeletedAt;
        // No list and no target: every entry filed under the section is unfiled, and the entries
        // themselves stay in the record.
        refile(record, Json(), sectionId, Json());
        return true;
    }
    if (action == "restore_section") {
        if (section) section->erase("deletedAt");
        // The delete erased the link from the entries, so the client has to say which ones
        // belonged here. Without entryIds the section comes back empty.
        refile(record, body.value("entryIds", Json::array()), sectionId, Json(sectionId));
        return true;
    }
    if (action == "merge_sections") {
        if (section) (*section)["deletedAt"] = kDeletedAt;
        // Without a targetSectionId the target is null, and the entries end up unfiled, as after a
        // delete.
        refile(record, Json(), sectionId, body.value("targetSectionId", Json()));
        return true;
    }
    if (action == "undo_merge") {
        if (section) section->erase("deletedAt");
        // Only the listed entries return. The others stay in the section they were merged into,
        // since nothing in the record tells where they came from.
        refile(record, body.value("entryIds", Json::array()), sectionId, Json(sectionId));
        return true;
    }
    return false;
}

// Gives one line per logged request, in the log's order, with the action's name added where there
// is one: "POST /go-api/inspections/sv-1/actions sign_off".
std::vector<std::string> FakeSiteVisits::calls() const {
    std::vector<std::string> out;
    for (const auto& request : backend_.requests()) {
        std::string line = request.method + " " + request.path;
        if (isActions(request)) line += " " + Json::parse(request.body).value("action", "");
        out.push_back(line);
    }
    return out;
}

// Gives the parsed bodies of the requests with this action, in the order of the log, whatever
// reply they got.
std::vector<Json> FakeSiteVisits::actionBodies(const std::string& action) const {
    std::vector<Json> out;
    for (const auto& request : backend_.requests()) {
        if (!isActions(request)) continue;
        Json body = Json::parse(request.body);
        if (body.value("action", "") == action) out.push_back(body);
    }
    return out;
}

// Gives the bodies as the text that was sent, unlike actionBodies, so two requests can be compared
// character by character.
std::vector<std::string> FakeSiteVisits::actionTexts(const std::string& action) const {
    std::vector<std::string> out;
    for (const auto& request : backend_.requests()) {
        if (!isActions(request)) continue;
        if (Json::parse(request.body).value("action", "") == action) out.push_back(request.body);
    }
    return out;
}

// Covers both ways of starting a visit, including repeats with the same startKey, so there can be
// more bodies than visits.
std::vector<Json> FakeSiteVisits::startBodies() const {
    std::vector<Json> out;
    for (const auto& request : backend_.requests()) {
        if (isStart(request)) out.push_back(Json::parse(request.body));
    }
    return out;
}

}  // namespace testing_support
