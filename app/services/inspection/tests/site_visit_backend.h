/*
 * Registers handlers on a loopback backend that answer from one JSON record, which tests may read
 * and change at any time. Uploads run from the intent through the proxy PUT to the user file, and
 * the photo analysis has its own route. Actions go through act, which changes the record and then
 * reports success, a conflict or a failure. Queued replies and counters let a test script single
 * failures, while calls, actionBodies and actionTexts look back at the backend's request log.
 */
#pragma once

// A site visit served by the loopback backend: GET of the record, the action
// endpoint (filing and updating observations, with scripted conflicts), the
// user-file upload and the photo analysis. The record lives in the test.

#include "testing/fake_backend.h"
#include "vondi_common/utils/json.h"

#include <deque>
#include <string>
#include <vector>

namespace inspection_testing {

using testing_support::FakeBackend;
using testing_support::LoggedRequest;
using testing_support::Reply;
using vondi::Json;

class SiteVisitBackend {
public:
    // The handlers capture this, so the object must stay at its address and outlive every request
    // the backend still serves.
    explicit SiteVisitBackend(FakeBackend& backend, std::string recordId = "rec-1") : backend_(backend) {
        record = Json::object({{"id", recordId}, {"title", "Unit 4"}, {"status", "IN_PROGRESS"},
                               {"sections", Json::array()}, {"entries", Json::array()}});
        const std::string base = "/go-api/inspections/" + recordId;
        backend.on("GET", base, [this](const LoggedRequest&) {
            // Checked before the scripted replies, so those stay queued while offline and are used
            // once the connection is back.
            if (offline) return Reply::drop();
            if (!getReplies.empty()) {
                Reply reply = getReplies.front();
                getReplies.pop_front();
                return reply;
            }
            // The record is read at the time of the request, so a change made by a test or an
            // action shows in the next GET.
            return Reply::json(200, record);
        });
        backend.on("POST", base + "/actions", [this](const LoggedRequest& request) { return act(Json::parse(request.body)); });
        backend.on("POST", "/go-api/s3-objects/upload-intent", [this](const LoggedRequest& request) {
            if (!uploadReplies.empty()) {
                Reply reply = uploadReplies.front();
                uploadReplies.pop_front();
                return reply;
            }
            Json intent = Json::parse(request.body);
            // The key is derived from the hash sent by the client: fileHash "abc" gives
            // "content/sha256/abc". Equal content therefore gets an equal key.
            return Reply::json(200, Json::object({{"bucket", "broker-bucket"},
                                                  {"key", "content/sha256/" + intent["fileHash"].get<std::string>()},
                                                  {"mode", "proxy"}}));
        });
        // A fixed reply: the uploaded bytes are not checked or kept here, but the request can
        // still be found in the backend's log.
        backend.on("PUT", "/go-api/s3-objects/upload-proxy/:hash", Reply::empty(200));
        backend.on("POST", "/go-api/user/files", [this](const LoggedRequest&) {
            // Each call counts as a new file, giving file-1, file-2 and so on. A test can tell
            // from fileCount whether a retry registered a file twice.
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

    Json record;
    // Every GET of the record drops its connection (the client's own retries included).
    bool offline = false;
    // Scripted replies taken first, one per request.
    std::deque<Reply> getReplies;
    std::deque<Reply> actionReplies;
    std::deque<Reply> uploadReplies;
    std::deque<Reply> analysisReplies;
    // The next update_entry calls answer 409 with the entry changed elsewhere.
    int conflictsLeft = 0;
    // The next file_entry calls are carried out but answered 409 "busy", as
    // when the reply is lost on its way.
    int filedUnanswered = 0;
    // Updates that land but whose reply is lost (a 502).
    int updatedUnanswered = 0;
    int fileCount = 0;
    int imageCount = 0;

    // Returns a pointer into the record so that callers can change the entry in place, or null for
    // an unknown id. Adding an entry can move the array, so fetch the pointer again after
    // addEntry.
    Json* entryById(const std::string& id) {
        for (Json& entry : record["entries"]) {
            if (entry.value("id", "") == id) return &entry;
        }
        return nullptr;
    }
    void addEntry(Json entry) { record["entries"].push_back(std::move(entry)); }

    // "<method> <path> <action>" of every request the delivery made, in order.
    std::vector<std::string> calls() const {
        std::vector<std::string> out;
        for (const auto& request : backend_.requests()) {
            std::string line = request.method + " " + request.path;
            // Only action requests are parsed, since other bodies, such as uploaded bytes, need
            // not be JSON.
            if (request.path.find("/actions") != std::string::npos) {
                line += " " + Json::parse(request.body).value("action", "");
            }
            out.push_back(line);
        }
        return out;
    }
    // Parsed bodies suit checks of single fields; they come in the order in which the requests
    // were made.
    std::vector<Json> actionBodies(const std::string& action) const {
        std::vector<Json> out;
        for (const auto& request : backend_.requests()) {
            if (request.path.find("/actions") == std::string::npos) continue;
            Json body = Json::parse(request.body);
            if (body.value("action", "") == action) out.push_back(body);
        }
        return out;
    }
    // Gives the body exactly as sent, for tests in which key order or additional fields matter.
    std::vector<std::string> actionTexts(const std::string& action) const {
        std::vector<std::string> out;
        for (const auto& request : backend_.requests()) {
            if (request.path.find("/actions") == std::string::npos) continue;
            if (Json::parse(request.body).value("action", "") == action) out.push_back(request.body);
        }
        return out;
    }

private:
    Json imagesFrom(const Json& entry) {
        Json images = Json::array();
        if (const Json* photos = entry.findMember("newPhotos"); photos && photos->is_array()) {
            for (const Json& photo : *photos) {
                // The number runs on across all entries. With imageCount at 0, two new photos
                // become img-1 and img-2, and the next entry's first photo becomes img-3.
                images.push_back(Json::object({{"id", "img-" + std::to_string(++imageCount)}, {"name", photo.value("name", "")}}));
            }
        }
        if (const Json* known = entry.findMember("images"); known && known->is_array()) {
            // Images that already have an id keep it, and no new number is used. Only the id is
            // carried over.
            for (const Json& image : *known) images.push_back(Json::object({{"id", image.value("id", "")}}));
        }
        return images;
    }

    Reply act(const Json& body) {
        // A scripted reply replaces the action completely: the record stays unchanged and the
        // conflict and lost-reply counters are not used up.
        if (!actionReplies.empty()) {
            Reply reply = actionReplies.front();
            actionReplies.pop_front();
            return reply;
        }
        const std::string action = body.value("action", "");
        if (action == "file_entry") {
            const Json& fields = body.at("entry");
            Json entry = Json::object();
            // Numbered by position: the first entry in an empty record is entry-1, and with two
            // present the next is entry-3.
            entry["id"] = "entry-" + std::to_string(record["entries"].size() + 1);
            for (const auto& [key, value] : fields.items()) {
                // Photo fields are left out here because they are turned into the images list
                // below; every other field is stored as sent, including a capture key.
                if (key != "newPhotos" && key != "images") entry[key] = value;
            }
            if (body.contains("sectionId")) entry["sectionId"] = body.at("sectionId");
            entry["status"] = "DONE";
            entry["updatedAt"] = "v1";
            entry["images"] = imagesFrom(fields);
            addEntry(std::move(entry));
            // Comes after the entry was added, so the client sees a failure although the
            // observation exists. Filing it again blindly would add a second one; a GET of the
            // record shows the first.
            if (filedUnanswered > 0) {
                --filedUnanswered;
                return Reply::json(409, Json::object({{"error", "busy"}}));
            }
            return Reply::json(200, record);
        }
        if (action == "update_entry") {
            Json* entry = entryById(body.value("entryId", ""));
            if (entry == nullptr) return Reply::json(404, Json::object({{"error", "no entry"}}));
            // A conflict is either scripted or real, the latter when the expected version differs
            // from the stored one. A request without a version counts as an empty one and
            // conflicts with any entry that has a version.
            if (conflictsLeft > 0 || body.value("expectedEntryUpdatedAt", "") != entry->value("updatedAt", "")) {
                if (conflictsLeft > 0) {
                    // A scripted conflict also moves the version, "v1" to "v1+", as a change made
                    // elsewhere would. Retrying with the old version therefore conflicts again
                    // even when the counter has reached 0.
                    --conflictsLeft;
                    (*entry)["updatedAt"] = entry->value("updatedAt", "") + "+";
                }
                // The current entry is sent along, so the client can take the new version from the
                // refusal without another GET.
                return Reply::json(409, Json::object({{"error", "Entry changed elsewhere"}, {"entry", *entry}}));
            }
            const Json& changes = body.at("entry");
            // Of the changes, only the status and the images are applied; other fields have to be
            // checked in the request body.
            if (changes.contains("status")) (*entry)["status"] = changes.at("status");
            // Images are added to those already present, so sending the same photos twice leaves
            // them in the entry twice.
            for (Json& image : imagesFrom(changes)) (*entry)["images"].push_back(std::move(image));
            (*entry)["updatedAt"] = entry->value("updatedAt", "") + "!";
            // The update is already stored and the version has moved, for example from "v1" to
            // "v1!". A retry with the old version therefore meets a conflict caused by its own
            // first attempt.
            if (updatedUnanswered > 0) {
                --updatedUnanswered;
                return Reply::json(502, Json::object({{"error", "gateway"}}));
            }
            return Reply::json(200, record);
        }
        // Any other action is accepted and leaves the record as it was.
        return Reply::json(200, record);
    }

    FakeBackend& backend_;
};

}  // namespace inspection_testing
