#pragma once

// Site visits served by the loopback backend, kept as JSON records by id:
// reading one, starting one (standalone or on an assessment, once per start
// key), the lists, and the action endpoint (filing and updating observations
// with scripted conflicts, an entry's audio pending and abandoned, the insured's presence; every action answers the
// whole record; details, suggested items and sign-off too), the section
// suggestions and the saved sections, with the user-file upload and the photo analysis a capture
// needs. Replies can be scripted, held or failed per record.
//
//   FakeSiteVisits visits(backend);               // serves "rec-1"
//   visits.record()["title"] = "Unit 4";
//   visits.held.insert("rec-1");                  // its GET never answers

#include "testing/fake_backend.h"
#include "vondi_common/utils/json.h"

#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace testing_support {

class FakeSiteVisits {
public:
    // Serves one record, recordId, titled "Unit 4" with no sections or entries;
    // an empty id serves none until add().
    explicit FakeSiteVisits(FakeBackend& backend, std::string recordId = "rec-1");
    FakeSiteVisits(const FakeSiteVisits&) = delete;
    FakeSiteVisits& operator=(const FakeSiteVisits&) = delete;

    // Adds (or replaces) a record by its "id"; the first added is record().
    vondi::Json& add(vondi::Json record);
    vondi::Json& record() { return records.at(firstId_); }
    vondi::Json& record(const std::string& id) { return records.at(id); }

    std::map<std::string, vondi::Json> records;
    // Every GET of a record drops its connection (the client's own retries included).
    bool offline = false;
    // Records whose GET is held, or answered 500.
    std::set<std::string> held;
    std::set<std::string> broken;
    // Records whose POST actions are held, never answered.
    std::set<std::string> heldActions;
    // Every POST action drops its connection (the client's own retries included).
    bool actionsOffline = false;
    // The lists' GETs never answer, or answer 500.
    bool listHeld = false;
    bool listBroken = false;
    // Scripted replies taken first, one per request, whichever record.
    std::deque<Reply> getReplies;
    std::deque<Reply> actionReplies;
    std::deque<Reply> startReplies;
    std::deque<Reply> uploadReplies;
    std::deque<Reply> analysisReplies;
    // Replies to POST /go-api/records/summarize (a transcript asked for again), in turn.
    std::deque<Reply> summarizeReplies;
    // The reply once those are used up (200 {}).
    Reply summarizeOtherwise = Reply::json(200, vondi::Json::object());
    // Filings of these capture keys answer 503, as when the service is down.
    std::set<std::string> unavailableCaptureKeys;
    // GET /go-api/records/<id>/share-view of a voice recording (a briefing's
    // transcript): its scripted replies in turn, the last one kept for every
    // later request; a recording with none answers 404.
    std::map<std::string, std::deque<Reply>> shareViewReplies;
    // A share view with the processing status ("PROCESSING", "SUCCEEDED",
    // "ERRORED") and the transcript JSON text when given.
    static Reply shareView(const std::string& id, const std::string& status, const std::string& transcriptJson = "");
    // The next update_entry calls answer 409 with the entry changed elsewhere.
    int conflictsLeft = 0;
    // The next file_entry calls are carried out but answered 409 "busy", as
    // when the reply is lost on its way.
    int filedUnanswered = 0;
    // Updates that land but whose reply is lost (a 502).
    int updatedUnanswered = 0;
    int fileCount = 0;
    int imageCount = 0;
    // The backend's section suggestions by record ("suggestions" objects), and
    // records whose suggestions POST is held or answered 500; "*" stands for
    // every record (a visit just started too).
    std::map<std::string, vondi::Json> suggestions;
    std::set<std::string> heldSuggestions;
    std::set<std::string> brokenSuggestions;
    // The user's saved sections ("sections" objects); the GET can be held or failed.
    vondi::Json savedSections = vondi::Json::array();
    bool savedSectionsHeld = false;
    bool savedSectionsBroken = false;
    // PATCH /go-api/inspection/saved-sections/<id> applies "removed" (sets the
    // removal time), "alwaysSuggest", "sensitive", "title" and "items"; these
    // scripted replies answer first, one per request, and change nothing.
    std::deque<Reply> savedSectionUpdateReplies;
    // POST /go-api/inspections/<id>/sections/<sid>/gaps, keyed "<id>/<sid>": the scripted
    // items (none scripted: no gaps), held replies, and replies that answer 500.
    std::map<std::string, vondi::Json> gaps;
    std::set<std::string> gapsHeld;
    std::set<std::string> gapsBroken;
    static vondi::Json gap(const std::string& kind, const std::string& label, const std::string& unit = "",
                           const std::string& reason = "");

    // Jobs: POST /go-api/assessments/<id>/inspections/attach ({"recordIds", "moveFrom"}) puts the
    // records on the assessment (named from assessmentNames) and off moveFrom; POST
    // /go-api/inspections/<id>/detach ({"assessmentId"}) takes it off and answers {"record"}.
    // Unconfirmed moves and detaches answer 409 {"citedLineItems": n} while these are above 0;
    // the scripted replies answer first, one per request, and change nothing.
    std::map<std::string, std::string> assessmentNames;
    int citedOnMove = 0;
    int citedOnDetach = 0;
    std::deque<Reply> attachReplies;
    std::deque<Reply> detachReplies;
    // The action "export_record" answers {"reportId": "rep-<id>", "recordId", "pdfPath"};
    // GET /go-api/reports/<id>/pdf answers these bytes named by "x-report-file-name".
    std::string reportPdf = "%PDF-1.4\n% site visit record\n";
    std::string reportPdfName = "Site visit record.pdf";
    // The run dispatch of the agent (POST /go-api/assessment/<id>/run): scripted replies first,
    // then {"session_id": "sess-run-<n>"}.
    std::deque<Reply> runReplies;
    // The user roles of a record (GET, POST, PATCH and DELETE /go-api/inspections/<id>/user-roles),
    // each answering {"userRoles": [...]}; scripted replies answer first.
    std::map<std::string, vondi::Json> userRoles;
    std::deque<Reply> userRoleReplies;
    static vondi::Json userRole(const std::string& id, const std::string& userId, const std::string& name,
                                const std::string& role);

    vondi::Json* entryById(const std::string& id) { return entryIn(record(), id); }
    void addEntry(vondi::Json entry) { record()["entries"].push_back(std::move(entry)); }

    // "<method> <path> <action>" of every request made, in order.
    std::vector<std::string> calls() const;
    std::vector<vondi::Json> actionBodies(const std::string& action) const;
    std::vector<std::string> actionTexts(const std::string& action) const;
    // The bodies of the starts, in order.
    std::vector<vondi::Json> startBodies() const;

private:
    static vondi::Json* entryIn(vondi::Json& record, const std::string& id);
    Reply get(const std::string& id);
    Reply start(const LoggedRequest& request, const std::string& assessmentId);
    Reply list(const LoggedRequest& request, const std::string& onAssessment);
    Reply act(const std::string& id, const vondi::Json& body);
    Reply attach(const std::string& assessmentId, const vondi::Json& body);
    Reply detach(const std::string& id, const vondi::Json& body);
    Reply roles(const LoggedRequest& request);
    void serveJobs(FakeBackend& backend);
    vondi::Json imagesFrom(const vondi::Json& entry);
    // The section actions: add, rename, delete and restore, merge and its undo, duplicate, move, sensitive.
    bool actOnSections(vondi::Json& record, const std::string& action, const vondi::Json& body);
    // The entry actions: refile (to a section, or {"unsorted": true}), mark not done, delete and restore.
    bool actOnEntries(vondi::Json& record, const std::string& action, const vondi::Json& body);

    FakeBackend& backend_;
    std::string firstId_;
    // The record a start key made, so a repeated start makes no second visit.
    std::map<std::string, std::string> started_;
    int startedCount_ = 0;
};

// The site visits run-fakes opens at /inspections/<id>: "sv-walk" (in
// progress on asm-damage: three sections and a sensitive bedroom of three notes
// while the insured is present, entries of every kind and status, photos, clips
// in each transcription state, one unfiled; its rooms' gaps scripted), "sv-done" (signed
// off, on asm-damage and asm-rapid, managed by the user; two people share it), "sv-done-alone" (signed off,
// on no assessment), "sv-done-shared" (signed off, read access), "sv-empty", "sv-audio" (audio pending),
// "sv-large" (40 sections, 600 entries), "sv-big" (one room of 300 observations), "sv-finish" (12 sections,
// 600 entries, 300 of them unfiled photos), "sv-slow" (its GET held), "sv-held" (two sections; its actions held), "sv-broken"
// (its GET fails), and the two on no assessment yet, "sv-loose-1" and
// "sv-loose-2". sv-walk and every visit started in the run have section
// suggestions (one of a saved section); the user has eight saved sections (used
// and never used, some with a last use, one always suggested, one sensitive, one
// removed, one with long items). A detach is answered 409 with three citing line items. Add before the estate's routes: these answer
// for every site visit.
void seedSiteVisits(FakeSiteVisits& visits);
// Forty more for the list: Ann's and her team's, in progress and signed off,
// on no job, one or two, with and without clips.
void seedSiteVisitList(FakeSiteVisits& visits);
// A company's back catalogue for the attach dialog: `count` visits of the team on
// no assessment ("sv-yard-001" on), older than the rest, in progress and signed
// off, every fifth on one of four properties.
void seedAttachableSiteVisits(FakeSiteVisits& visits, int count = 600);

}  // namespace testing_support
