// The site visits run-fakes serves (testing/fake_site_visits.h).
#include "testing/fake_site_visits.h"

#include <string>
#include <tuple>

namespace testing_support {

using vondi::Json;

namespace {

Json section(const std::string& id, const std::string& title, int position) {
    return Json::object({{"id", id}, {"title", title}, {"position", position}});
}

// Builds an entry with the fields all of them share; callers add what their kind needs, such as
// value, text or images. The images and audio arrays exist from the start, so a caller can push
// onto them at once.
Json entry(const std::string& id, const char* section, const char* kind, const char* status, const std::string& label) {
    Json out = Json::object({{"id", id}, {"kind", kind}, {"status", status}, {"label", label},
                             {"updatedAt", "2026-01-05T10:00:00Z"}, {"images", Json::array()}, {"audio", Json::array()}});
    // A null section leaves the key out, which is how an unfiled entry is told from a filed one.
    if (section) out["sectionId"] = section;
    return out;
}

Json photo(const std::string& id, const std::string& name) { return Json::object({{"id", id}, {"name", name}}); }

// The transcript is JSON held inside a string, so its reader has to parse it a second time. A clip
// that is not transcribed has no transcriptJson key, rather than an empty one.
Json clip(const std::string& id, const char* status, bool transcribed) {
    Json out = Json::object({{"id", id}, {"name", id + ".m4a"}, {"status", status}});
    if (transcribed) out["transcriptJson"] = R"([{"text":"Water staining along the ceiling line."}])";
    return out;
}

// The three lists start as empty arrays so that the builders below can push onto them directly.
// Keys such as finishedAt, access, mine and inspector are absent until a caller sets them, and
// seedSiteVisitList relies on that absence.
Json visit(const std::string& id, const std::string& title, const char* status) {
    return Json::object({{"id", id}, {"title", title}, {"status", status}, {"briefing", ""},
                         {"assessments", Json::array()}, {"sections", Json::array()}, {"entries", Json::array()}});
}

// These two assessments are used by several visits and by the name table filled in seedSiteVisits,
// so an id carries the same name wherever it turns up.
const Json damage = Json::object({{"id", "asm-damage"}, {"name", "14 Elm Street storm damage"}});
const Json rapid = Json::object({{"id", "asm-rapid"}, {"name", "7 Birch Lane fence"}});

// The visit with one of nearly everything: all five entry kinds, the statuses DONE, OPEN,
// DISMISSED and NOT_DONE, a deleted entry, an unfiled one and two suggestions. The gap keys in
// seedSiteVisits are made of this visit's id and its section ids, so renaming a section here means
// changing them there too.
Json walk() {
    Json record = visit("sv-walk", "Storm damage walk-through", "IN_PROGRESS");
    record["assessments"].push_back(damage);
    record["briefing"] = "Roof lifted in the storm; water came through the kitchen ceiling.";
    record["peoplePresent"] = Json::array({"insured"});
    // The insured is here: the sensitive bedroom's notes stay hidden until tapped.
    record["insuredPresentLog"] = Json::array({"2026-01-05T09:55:00Z/"});
    Json bedroom = section("sec-bedroom", "Main bedroom", 3);
    bedroom["sensitive"] = true;
    record["sections"] = Json::array({section("sec-kitchen", "Kitchen", 0), section("sec-living", "Living room", 1),
                                      section("sec-roof", "Roof", 2), bedroom});
    // Taken after the other keys of the record are set. Nothing below adds a key to the record, so
    // the reference does not depend on how Json stores its members.
    Json& entries = record["entries"];
    Json ceiling = entry("ent-ceiling", "sec-kitchen", "PHOTO", "DONE", "Ceiling stain");
    ceiling["images"] = Json::array({photo("img-walk-1", "ceiling-1.jpg"), photo("img-walk-2", "ceiling-2.jpg")});
    entries.push_back(ceiling);
    Json moisture = entry("ent-moisture", "sec-kitchen", "READING", "DONE", "Wall moisture");
    // A reading well above its reference: 28 % against 12 %.
    moisture["value"] = 28;
    moisture["unit"] = "%";
    moisture["referenceValue"] = 12;
    entries.push_back(moisture);
    // An open dimension: the unit is known but there is no value key yet.
    Json width = entry("ent-width", "sec-living", "DIMENSION", "OPEN", "Window width");
    width["unit"] = "mm";
    entries.push_back(width);
    Json note = entry("ent-note", "sec-living", "NOTE", "DONE", "Carpet");
    note["text"] = "Carpet wet along the outside wall.";
    // One note with a clip in each of three states; only the succeeded one has a transcript. The
    // fourth state, IN_PROGRESS, is on the ridge tiles note below, which has no text of its own.
    note["audio"] = Json::array({clip("clip-done", "SUCCEEDED", true), clip("clip-failed", "ERRORED", false),
                                 clip("clip-queued", "QUEUED", false)});
    entries.push_back(note);
    // A dismissed entry that still carries the choice made.
    Json choice = entry("ent-choice", "sec-roof", "CHOICE", "DISMISSED", "Gutter condition");
    choice["choice"] = "Damaged";
    entries.push_back(choice);
    Json notDone = entry("ent-flashing", "sec-roof", "NOTE", "NOT_DONE", "Flashing");
    notDone["notDoneReason"] = "No safe access to the roof";
    entries.push_back(notDone);
    Json spoken = entry("ent-spoken", "sec-roof", "NOTE", "DONE", "Ridge tiles");
    spoken["audio"] = Json::array({clip("clip-transcribing", "IN_PROGRESS", false)});
    entries.push_back(spoken);
    // A deleted entry stays in the list and is marked only by deletedAt, the same key that
    // delete_entry sets and restore_entry erases.
    Json removed = entry("ent-removed", "sec-kitchen", "NOTE", "DONE", "Duplicate note");
    removed["deletedAt"] = "2026-01-05T10:05:00Z";
    entries.push_back(removed);
    // std::pair deduces const char* for both members whatever the length of the literals, so the
    // three pairs have one type and can share a braced list. The tuples further down work the same
    // way.
    for (const auto& [id, label] : {std::pair{"ent-bed-1", "Medication on the nightstand"},
                                    std::pair{"ent-bed-2", "Mobility aids by the bed"}, std::pair{"ent-bed-3", "Damp wardrobe"}}) {
        Json private_ = entry(id, "sec-bedroom", "NOTE", "DONE", label);
        private_["text"] = "Noted with the insured's consent.";
        entries.push_back(private_);
    }
    // The null section makes this the one unfiled entry of the visit.
    Json loose = entry("ent-unfiled", nullptr, "PHOTO", "DONE", "Front of house");
    loose["images"] = Json::array({photo("img-walk-3", "front.jpg")});
    entries.push_back(loose);
    // Suggested while walking, still open.
    for (const auto& [id, sectionId, label] : {std::tuple{"ent-suggested-gutters", "sec-roof", "Check the gutters"},
                                               std::tuple{"ent-suggested-skirting", "sec-living", "Skirting boards"}}) {
        Json suggested = entry(id, sectionId, "NOTE", "OPEN", label);
        suggested["suggested"] = true;
        entries.push_back(suggested);
    }
    return record;
}

// What the backend reads from a briefing: one already on sv-walk, one of a saved section.
Json walkSuggestions() {
    // Kitchen and Main bedroom have the titles of sections in walk(). Garage comes unselected and,
    // though savedSections() has a section of that title, carries no savedSectionId; Laundry does,
    // and its id must match the one there. "Ceiling" is listed under two rooms, so an item's text
    // alone does not identify it.
    return Json::array({
        Json::object({{"title", "Kitchen"}, {"items", Json::array({"Ceiling", "Cabinets"})}}),
        Json::object({{"title", "Bathroom"}, {"items", Json::array({"Extractor fan", "Ceiling"})}}),
        Json::object({{"title", "Main bedroom"}, {"sensitive", true}}),
        Json::object({{"title", "Garage"}, {"selected", false}}),
        Json::object({{"title", "Laundry"}, {"savedSectionId", "ss-laundry"}, {"items", Json::array({"Floor"})}}),
    });
}

// Each section shows a different mix of optional keys: lastUsedAt, alwaysSuggest, sensitive,
// items, removedAt. The list is in no order of use (the counts run 6, 11, 2, 1, 0, 3, 4, 8), and
// Cellar is a removed section that is still present. Roof space has items long enough to test how
// wide text is handled.
Json savedSections() {
    return Json::array({
        Json::object({{"id", "ss-laundry"}, {"title", "Laundry"}, {"useCount", 6}, {"lastUsedAt", "2026-01-03T10:00:00Z"}}),
        Json::object({{"id", "ss-meter"}, {"title", "Meter box"}, {"useCount", 11}, {"alwaysSuggest", true}}),
        Json::object({{"id", "ss-nursery"}, {"title", "Nursery"}, {"useCount", 2}, {"sensitive", true}}),
        Json::object({{"id", "ss-cellar"}, {"title", "Cellar"}, {"useCount", 1}, {"removedAt", "2026-01-02T10:00:00Z"}}),
        Json::object({{"id", "ss-ensuite"}, {"title", "Ensuite"}, {"useCount", 0}}),
        Json::object({{"id", "ss-garage"}, {"title", "Garage"}, {"useCount", 3}, {"lastUsedAt", "2025-12-18T15:30:00Z"},
                      {"items", Json::array({"Door", "Slab"})}}),
        Json::object({{"id", "ss-roof-space"}, {"title", "Roof space"}, {"useCount", 4},
                      {"items", Json::array({"Sarking and underlay along the full length of the eaves on both sides",
                                             "Insulation depth and any gaps around downlights",
                                             "Rafters, purlins and struts for staining or rot", "Vent outlets"})}}),
        Json::object({{"id", "ss-deck"}, {"title", "Deck"}, {"useCount", 8}, {"lastUsedAt", "2025-11-02T09:00:00Z"}}),
    });
}

// The finish step's size: 12 rooms, 300 filed notes, 300 unfiled photos, 40 open suggestions among the notes.
Json finishing() {
    // The entry numbers decide everything here, so changing the loop bound or a divisor changes
    // the totals given above.
    Json record = visit("sv-finish", "Warehouse after the flood", "IN_PROGRESS");
    for (int s = 0; s < 12; ++s) {
        record["sections"].push_back(section("sec-fin-" + std::to_string(s + 1), "Bay " + std::to_string(s + 1), s));
    }
    for (int n = 1; n <= 600; ++n) {
        const std::string id = "ent-fin-" + std::to_string(n);
        if (n % 2 == 0) {
            // Every second photo has no label: 2 becomes "Pallet 2", 4 has an empty one, 6 becomes
            // "Pallet 6".
            Json loose = entry(id, nullptr, "PHOTO", "DONE", n % 4 == 0 ? "" : "Pallet " + std::to_string(n));
            loose["images"].push_back(photo("img-fin-" + std::to_string(n), "photo.jpg"));
            record["entries"].push_back(loose);
        } else {
            // Only odd numbers come here, so n % 12 + 1 is even: 1 goes to bay 2, 11 to bay 12 and
            // 13 to bay 2 again. The 300 notes fall 50 to a bay on the six even-numbered bays.
            const std::string sectionId = "sec-fin-" + std::to_string(n % 12 + 1);
            // Both remainders are odd, so neither is lost to the photo branch. Each occurs 20
            // times in 600 (1, 31, 61 and 23, 53, 83 and so on), which makes the 40 open
            // suggestions.
            const bool open = n % 30 == 1 || n % 30 == 23;
            Json note = entry(id, sectionId.c_str(), "NOTE", open ? "OPEN" : "DONE", "Note " + std::to_string(n));
            if (open) note["suggested"] = true;
            record["entries"].push_back(note);
        }
    }
    return record;
}

// A signed-off visit on two assessments at once, with manage access. Its user roles are set
// separately in seedSiteVisits under the same id.
Json done() {
    Json record = visit("sv-done", "Storm damage sign-off", "SIGNED_OFF");
    record["assessments"] = Json::array({damage, rapid});
    record["finishedAt"] = "2026-01-06T15:30:00Z";
    record["access"] = "manage";
    record["sections"] = Json::array({section("sec-done-kitchen", "Kitchen", 0), section("sec-done-yard", "Yard", 1)});
    record["entries"].push_back(entry("ent-done-1", "sec-done-kitchen", "NOTE", "DONE", "Ceiling repaired"));
    record["entries"].push_back(entry("ent-done-2", "sec-done-yard", "NOTE", "DONE", "Fence panels down"));
    return record;
}

Json audio() {
    Json record = visit("sv-audio", "Voice notes still arriving", "IN_PROGRESS");
    record["sections"].push_back(section("sec-audio-hall", "Hall", 0));
    Json waiting = entry("ent-audio-1", "sec-audio-hall", "NOTE", "DONE", "Hall floor");
    // The flag that mark_audio_pending and abandon_audio switch. The entry is DONE and its audio
    // list is empty, so the flag alone tells that a recording is still to come.
    waiting["audioPending"] = true;
    record["entries"].push_back(waiting);
    return record;
}

// 40 rooms of 15 entries, 600 in all.
Json large() {
    Json record = visit("sv-large", "Whole-building survey", "IN_PROGRESS");
    record["assessments"].push_back(damage);
    const char* kinds[] = {"PHOTO", "READING", "DIMENSION", "NOTE", "CHOICE"};
    // Read with the same index as kinds, so kind and status go together: photos and dimensions are
    // DONE, readings OPEN, notes NOT_DONE and choices DISMISSED. Reordering one array changes the
    // pairs.
    const char* statuses[] = {"DONE", "OPEN", "DONE", "NOT_DONE", "DISMISSED"};
    for (int s = 0; s < 40; ++s) {
        const std::string id = "sec-large-" + std::to_string(s + 1);
        record["sections"].push_back(section(id, "Room " + std::to_string(s + 1), s));
        for (int e = 0; e < 15; ++e) {
            // Numbers run on across rooms, keeping the entry ids unique in the visit: the first
            // room has 1 to 15, the second 16 to 30 and the last 586 to 600. Fifteen in a row hold
            // each remainder of 5 three times, so every room has three of each kind.
            const int n = s * 15 + e + 1;
            record["entries"].push_back(
                entry("ent-large-" + std::to_string(n), id.c_str(), kinds[n % 5], statuses[n % 5], "Observation " + std::to_string(n)));
        }
    }
    return record;
}

// One room of 300 observations: photos, clips and readings.
Json big() {
    Json record = visit("sv-big", "Warehouse floor survey", "IN_PROGRESS");
    // Everything is filed under the first section; the second stays empty.
    record["sections"] = Json::array({section("sec-big-floor", "Warehouse floor", 0), section("sec-big-yard", "Yard", 1)});
    for (int n = 1; n <= 300; ++n) {
        const std::string id = "ent-fin-" + std::to_string(n);
        // The remainder of 3 picks the kind and, below, the matching content, so there are 100 of
        // each. The two must change together.
        const char* kind = n % 3 == 0 ? "PHOTO" : n % 3 == 1 ? "READING" : "NOTE";
        // Every seventh is open, 42 in all, and open ones get their content too: 7 is an open
        // reading with the value 17.
        Json one = entry(id, "sec-big-floor", kind, n % 7 == 0 ? "OPEN" : "DONE", "Bay " + std::to_string(n));
        if (n % 3 == 0) one["images"] = Json::array({photo("img-big-" + std::to_string(n), "bay.jpg")});
        if (n % 3 == 1) {
            // Values stay between 10 and 29: 1 gives 11, 19 gives 29 and 40 gives 10.
            one["value"] = 10 + n % 20;
            one["unit"] = "%";
        }
        if (n % 3 == 2) {
            one["text"] = "Cracking along the slab joint in bay " + std::to_string(n) + ".";
            one["audio"] = Json::array({clip("clip-big-" + std::to_string(n), "SUCCEEDED", true)});
        }
        record["entries"].push_back(one);
    }
    return record;
}

}  // namespace

// Adds the named visits and fills the tables that go with them. Those tables are tied to the
// visits only by id, so an id changed in a builder above must be changed here as well. Call it
// before seedSiteVisitList, which gives an owner to whatever has been added by then.
void seedSiteVisits(FakeSiteVisits& visits) {
    visits.add(walk());
    visits.add(done());
    visits.add(visit("sv-empty", "", "IN_PROGRESS"));
    // Signed off on no assessment yet, and one shared with the user for reading only.
    Json alone = visit("sv-done-alone", "Garage roof sign-off", "SIGNED_OFF");
    alone["access"] = "manage";
    alone["finishedAt"] = "2026-01-07T10:00:00Z";
    visits.add(std::move(alone));
    Json shared = visit("sv-done-shared", "Shared boundary wall", "SIGNED_OFF");
    shared["assessments"] = Json::array({damage});
    shared["access"] = "read";
    visits.add(std::move(shared));
    // Maps each assessment's id to its name, for example "asm-damage" to "14 Elm Street storm
    // damage", from the same objects the visits carry.
    for (const Json* job : {&damage, &rapid}) visits.assessmentNames[(*job)["id"].get<std::string>()] = (*job)["name"].get<std::string>();
    // Roles are kept by visit id, outside the record. The visit signed off alone has no roles
    // listed.
    visits.userRoles["sv-done"] = Json::array({FakeSiteVisits::userRole("ur-done-1", "u-bo", "Bo Marsh", "EDITOR"),
                                               FakeSiteVisits::userRole("ur-done-2", "u-cy", "Cy Dunn", "VIEWER")});
    visits.userRoles["sv-done-shared"] = Json::array({FakeSiteVisits::userRole("ur-shared-1", "u-ann", "Ann Field", "VIEWER")});
    // Detaching finds line items citing the visit.
    visits.citedOnDetach = 3;
    visits.add(audio());
    visits.add(large());
    visits.add(big());
    visits.add(finishing());
    // Kept under "*" and not under a visit's id, unlike the other keyed tables here.
    visits.suggestions["*"] = walkSuggestions();
    visits.savedSections = savedSections();
    // What the room guide finds: four steps in the kitchen (the first already answered), the
    // living room done, the roof's check held and the bedroom's failing.
    visits.gaps["sv-walk/sec-kitchen"] = Json::array(
        {FakeSiteVisits::gap("PHOTO", "Ceiling stain", "", "Shows the extent of the water damage."),
         FakeSiteVisits::gap("READING", "Ceiling moisture", "%", "Tells whether the ceiling is still wet."),
         FakeSiteVisits::gap("DIMENSION", "Stain width", "mm", "Sizes the patch to be replaced."),
         FakeSiteVisits::gap("NOTE", "Likely cause", "", "")});
    visits.gaps["sv-walk/sec-living"] = Json::array({FakeSiteVisits::gap("NOTE", "Carpet")});
    // The key is the visit id, a slash and the section id; the roof and the bedroom get no gap
    // list, only a place in one of these sets.
    visits.gapsHeld.insert("sv-walk/sec-roof");
    visits.gapsBroken.insert("sv-walk/sec-bedroom");
    visits.add(visit("sv-slow", "Slow to load", "IN_PROGRESS"));
    // Held by visit id. Despite its name, sv-held below goes into heldActions, a different set.
    visits.held.insert("sv-slow");
    Json held = visit("sv-held", "Waiting on the backend", "IN_PROGRESS");
    held["sections"] = Json::array({section("sec-held-hall", "Hall", 0), section("sec-held-bath", "Bathroom", 1)});
    visits.add(std::move(held));
    visits.heldActions.insert("sv-held");
    visits.add(visit("sv-broken", "Cannot be read", "IN_PROGRESS"));
    // The visit is also added as an ordinary record; only its id in this set marks it.
    visits.broken.insert("sv-broken");
    // The two on no assessment yet, as the estate had them.
    visits.add(visit("sv-loose-1", "Oak Road first visit", "IN_PROGRESS"));
    visits.add(visit("sv-loose-2", "Kitchen moisture readings", "IN_PROGRESS"));
}

// Works in two steps, and their order matters: first it gives owners to the visits already there,
// then it adds 40 of its own, which set mine and inspector themselves.
void seedSiteVisitList(FakeSiteVisits& visits) {
    const char* streets[] = {"Harbour", "Wattle", "Kingsway", "Ridge", "Mill", "Orchard", "Birch", "Cedar"};
    const char* works[] = {"roof leak", "storm damage", "water ingress", "fence repair", "kitchen fit-out"};
    const Json ann = Json::object({{"id", "u1"}, {"name", "Ann Lee"}});
    const Json team[] = {Json::object({{"id", "u3"}, {"name", "Cara Mills"}}),
                         Json::object({{"id", "u4"}, {"name", "Dev Patel"}}), Json::object({{"id", "u5"}})};
    // The visits seeded before are Ann's own.
    for (auto& [id, record] : visits.records) {
        // Only missing keys are filled in, so a visit that already says whose it is, such as one
        // from seedAttachableSiteVisits, keeps its values.
        if (!record.findMember("mine")) record["mine"] = true;
        if (!record.findMember("inspector")) record["inspector"] = ann;
    }
    for (int i = 1; i <= 40; ++i) {
        const bool mine = i % 3 != 0;
        Json record = visit("sv-list-" + std::to_string(i),
                            std::to_string(i * 3) + " " + streets[i % 8] + " Street " + works[i % 5],
                            i % 4 == 0 ? "SIGNED_OFF" : "IN_PROGRESS");
        // Five visits (7, 14, 21, 28 and 35) have no title.
        if (i % 7 == 0) record["title"] = "";
        record["mine"] = mine;
        record["inspector"] = mine ? ann : team[i % 3];
        if (i % 3 == 1) record["assessments"].push_back(damage);
        // Replaces the list instead of adding to it, and must follow the line above: 7 meets both
        // conditions and ends with the two assessments, not with the first one twice.
        if (i % 5 == 2) record["assessments"] = Json::array({damage, rapid});
        // Even numbers only, so the count is 1, 3 or 5; odd visits have no clipCount key at all.
        if (i % 2 == 0) record["clipCount"] = i % 6 + 1;
        // A day apart, the newest first, in January.
        const int day = 28 - (i - 1) % 27;
        // The day runs from 28 down to 2 and then starts again, so visit 28 has the same date as
        // visit 1. Days below 10 get a leading zero, which keeps the dates well formed and
        // sortable as text.
        const std::string date = std::string("2026-01-") + (day < 10 ? "0" : "") + std::to_string(day);
        record["createdAt"] = date + "T08:00:00Z";
        // Visits 5, 11, 17 and so on were created but never started.
        if (i % 6 != 5) record["startedAt"] = date + "T09:30:00Z";
        // From none (9, 18, 27, 36) to eight unfiled observations.
        for (int e = 0; e < i % 9; ++e) {
            Json observation = entry("ent-list-" + std::to_string(i) + "-" + std::to_string(e), nullptr, "PHOTO", "DONE",
                                     "Observation " + std::to_string(e + 1));
            // Every other observation has a photo. As e never passes 8, i * 10 + e cannot repeat:
            // visit 12 with e = 4 gives 124, and visit 13 starts at 130.
            if (e % 2 == 0) observation["images"].push_back(photo("img-list-" + std::to_string(i * 10 + e), "photo.jpg"));
            record["entries"].push_back(observation);
        }
        visits.add(record);
    }
}

// Adds count visits, none of them the user's own and none on an assessment; a count of zero or
// less adds nothing.
void seedAttachableSiteVisits(FakeSiteVisits& visits, int count) {
    const char* streets[] = {"Jetty", "Banksia", "Quarry", "Tannery", "Wharf", "Signal"};
    const Json inspectors[] = {Json::object({{"id", "u3"}, {"name", "Cara Mills"}}),
                               Json::object({{"id", "u4"}, {"name", "Dev Patel"}}), Json::object({{"id", "u6"}})};
    const Json properties[] = {Json::object({{"id", "prop-depot"}, {"name", "Harbour Depot"}}),
                               Json::object({{"id", "prop-school"}, {"name", "Northside School"}}),
                               Json::object({{"id", "prop-clinic"}, {"name", ""}}),
                               Json::object({{"id", "prop-arcade"}, {"name", "Signal Arcade"}})};
    for (int i = 1; i <= count; ++i) {
        std::string number = std::to_string(i);
        // Pads to three digits so that ids sort in number order up to 999: 7 becomes "007" and 40
        // becomes "040". The size test matters because the subtraction is unsigned: for "1000", 3
        // - 4 would wrap round to a huge count.
        number.insert(0, number.size() < 3 ? 3 - number.size() : 0, '0');
        Json record = visit("sv-yard-" + number, std::to_string(i) + " " + streets[i % 6] + " Road inspection",
                            i % 3 == 0 ? "SIGNED_OFF" : "IN_PROGRESS");
        record["mine"] = false;
        // The same remainder decides the status, so the first inspector has all the signed-off
        // visits and the other two have those in progress.
        record["inspector"] = inspectors[i % 3];
        // Every fifth visit has a property, starting from the second in the list: 5 gives index 1,
        // 10 the one with an empty name, 15 index 3 and 20 index 0. The rest have no property key.
        if (i % 5 == 0) record["property"] = properties[(i / 5) % 4];
        // Through 2025, a day apart from the newest back.
        const int month = 12 - (i - 1) / 28 % 12;
        // Each block of 28 visits fills one month, from day 28 to day 1, so every date exists even
        // in February. Visit 1 is 2025-12-28, visit 28 is 2025-12-01 and visit 29 is 2025-11-28.
        // After 336 visits the months start again at December.
        const int day = 28 - (i - 1) % 28;
        record["createdAt"] = "2025-" + std::string(month < 10 ? "0" : "") + std::to_string(month) + "-" +
                              (day < 10 ? "0" : "") + std::to_string(day) + "T08:00:00Z";
        // Zero to three unfiled notes, with ids made unique by the padded visit number.
        for (int e = 0; e < i % 4; ++e) {
            record["entries"].push_back(entry("ent-yard-" + number + "-" + std::to_string(e), nullptr, "NOTE", "DONE",
                                              "Observation " + std::to_string(e + 1)));
        }
        visits.add(std::move(record));
    }
}

}  // namespace testing_support
