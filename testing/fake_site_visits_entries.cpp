// The entry actions of the site visits served by the loopback backend (testing/fake_site_visits.h).
#include "testing/fake_site_visits.h"

namespace testing_support {

using vondi::Json;

// Returns whether the action is one of these six, not whether an entry changed. Each action that
// finds its entry also appends "!" to updatedAt, so "10:00:00Z" becomes "10:00:00Z!" and then
// "10:00:00Z!!": the value differs every time without a clock.
bool FakeSiteVisits::actOnEntries(Json& record, const std::string& action, const Json& body) {
    if (action != "refile_entry" && action != "mark_not_done" && action != "delete_entry" && action != "restore_entry" &&
        action != "mark_audio_pending" && action != "abandon_audio") {
        return false;
    }
    Json* entry = entryIn(record, body.value("entryId", ""));
    // An unknown entry id still counts as handled, and the record stays as it was.
    if (entry == nullptr) return true;
    if (action == "mark_audio_pending" || action == "abandon_audio") {
        // Sign-off waits while an entry waits for its audio.
        (*entry)["audioPending"] = action == "mark_audio_pending";
    } else if (action == "refile_entry") {
        if (body.value("unsorted", false)) {
            // Unfiled means no sectionId key at all; a body with neither unsorted nor sectionId
            // stores null instead.
            entry->erase("sectionId");
        } else {
            (*entry)["sectionId"] = body.value("sectionId", Json());
        }
    } else if (action == "mark_not_done") {
        (*entry)["status"] = "NOT_DONE";
        (*entry)["notDoneReason"] = body.value("reason", Json(""));
    } else if (action == "delete_entry") {
        (*entry)["deletedAt"] = "2026-01-05T11:30:00Z";
    } else {
        // Only restore_entry gets here, because the check at the top turned every other name away.
        entry->erase("deletedAt");
    }
    (*entry)["updatedAt"] = entry->value("updatedAt", "") + "!";
    return true;
}

}  // namespace testing_support
