/*
 * Builds one seeded set of sample assessments as plain structs, turns it into the JSON a service
 * would answer with, draws the PDFs and PNGs behind it, and answers some routes with fixed
 * replies. Data runs from seededEstate through the FakeEstate JSON methods into seedStore, which
 * splits the nested replies into store records and then hands the bytes to storage. serveEstate
 * does the seeding before it registers the store's routes. Ids and object keys are the shared
 * state: records, drawings, quotes and route replies refer to each other by literal ids, so an id
 * changed in one table has to change in the others.
 */
#include "testing/fake_estate.h"

#include "testing/drawing_sheets.h"

#include "testing/fake_backend.h"
#include "testing/fake_cloud_storage.h"
#include "testing/office_samples.h"
#include "testing/fake_store.h"
#include "testing/fake_structured_documents.h"
#include "testing/remote_ui_compiler.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <optional>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <set>
#include <utility>

namespace testing_support {

using vondi::Json;

namespace {

// ---- the tables: add records here ----

Json codeFinding(const char* id, const char* code, const char* description, const char* category,
                 const char* status) {
    // A finding without a category or a status has no such member at all, rather than a null one.
    // Callers pass nullptr for that, as cc-rf-4 does for its status and cc-rf-6 for its category,
    // so readers meet both the absent and the present form.
    Json json = Json::object({{"id", id}, {"code", code}, {"description", description}});
    if (category) json["category"] = category;
    if (status) json["status"] = status;
    return json;
}

// The slipped tiles' findings, on the damage item and on the photo's copy of it.
Json roofDamageFindings() {
    // The first two entries differ only in id, so a reader that merges by code and status makes
    // one of them, while cc-rf-3 has the same code but another status and stays apart. Both
    // roofPhotoFindings and addDamageDetails call this, which keeps the photo's copy and the
    // damage item's list equal; an entry added here shows up in both places.
    const auto finding = codeFinding;
    return Json::array({finding("cc-rf-1", "BS 5534", "Tiles must be mechanically fixed at the eaves", "SPECIFIC",
                               "NON_COMPLIANT"),
                       finding("cc-rf-2", "BS 5534", "Tiles must be mechanically fixed at the eaves", "SPECIFIC",
                               "NON_COMPLIANT"),
                       finding("cc-rf-3", "BS 5534", "Batten gauge within tolerance", "SPECIFIC", "COMPLIANT"),
                       finding("cc-rf-4", "BS 8000-6", "Workmanship on slating and tiling", "SPECIFIC", nullptr),
                       finding("cc-rf-5", "Approved Document A", "Roof structure carries the new load", "GENERAL",
                               "REQUIRED"),
                       finding("cc-rf-6", "BS 5250", "Loft ventilation", nullptr, "COMPLIANT")});
}

// The roof photo's own items with code findings in every tab: merged by code
// and status, a general finding on both kinds, one without a status or a
// category. Its authenticity is 80, not yet verified.
Json roofPhotoFindings() {
    const auto finding = codeFinding;
    // The id has to be the one damageItemsJson builds for the same photo, "dmg-" followed by the
    // photo's id: "dmg-" and "ph-dm-roof" give "dmg-ph-dm-roof". The line item below likewise
    // borrows the id li-dm-tiles from damageLineItems, so that the photo's copies and the stored
    // records name the same things.
    Json damage = Json::object({{"id", "dmg-ph-dm-roof"}, {"name", "Slipped tiles"}, {"codeCompliances", roofDamageFindings()}});
    Json line = Json::object(
        {{"id", "li-dm-tiles"},
         {"description", "Replace the slipped tiles above the bay"},
         {"codeCompliances",
          Json::array({finding("cc-rf-7", "Approved Document A", "Roof structure carries the new load", "GENERAL",
                               "REQUIRED"),
                       finding("cc-rf-8", "Approved Document B", "Fire spread over the roof", "GENERAL", "COMPLIANT"),
                       finding("cc-rf-9", "BS 5534", "Clip every perimeter tile", "SPECIFIC", "REQUIRED")})}});
    // These members end up in the photo's fields, which photoJson writes after its own defaults.
    // The false for "isChecked" therefore replaces the true that a photo otherwise gets.
    return Json::object({{"authenticity", 80.0},
                         {"isChecked", false},
                         {"damageItems", Json::array({damage})},
                         {"lineItems", Json::array({line})}});
}

// A group states no quantity or price, because itemCost sums its children. The roof group comes to
// 24 × 3.4 + 6 × 42 + 3 × 85 = 588.6, the ceiling to 12.5 × 28 + 12.5 × 6.5 = 431.25 and the
// gutter to 76, so this list costs 1095.85. The labour and material schedules name several of
// these ids in their own tables, and they are not derived from this list: a renamed item has to be
// renamed there too.
std::vector<EstateLineItem> damageLineItems() {
    return {
        {.id = "li-dm-roof",
         .name = "Roof repairs",
         .costType = "",
         .children = {{.id = "li-dm-tiles", .name = "Replace slipped roof tiles", .costType = "MATERIALS",
                       .quantity = 24, .unit = "each", .unitPrice = 3.4,
                       .fields = Json::object({{"description", "Replace the slipped tiles above the bay"}})},
                      {.id = "li-dm-roofer", .name = "Roofer", .costType = "LABOUR", .quantity = 6, .unit = "h",
                       .unitPrice = 42},
                      {.id = "li-dm-scaffold", .name = "Scaffold tower hire", .costType = "PLANT", .quantity = 3,
                       .unit = "day", .unitPrice = 85,
                       .fields = Json::object({{"description", "Scaffold tower to reach the slipped tiles"}})}},
         .fields = Json::object({{"description", "Roof repairs around the slipped tiles"}})},
        {.id = "li-dm-ceiling",
         .name = "Ceiling water damage",
         .costType = "",
         .children = {{.id = "li-dm-plaster", .name = "Re-plaster ceiling", .costType = "SUBCONTRACT",
                       .quantity = 12.5, .unit = "m2", .unitPrice = 28},
                      {.id = "li-dm-paint", .name = "Stain block and repaint", .costType = "MATERIALS",
                       .quantity = 12.5, .unit = "m2", .unitPrice = 6.5}}},
        {.id = "li-dm-gutter", .name = "Clear and re-seal gutter", .costType = "LABOUR", .quantity = 2, .unit = "h",
         .unitPrice = 38},
    };
}

// The items the line-item details panel is looked at with: a leaf measured on
// two sheets of the ground floor plan with its citations, compliance, lock,
// facts and an unseen change; a group the service sums up; one with an authored
// document (its document is set by the fake service); one with recorded prose only.
Json detailsAnchor(const std::string& p, const std::string& mark, int page, const std::string& layer,
                   const std::string& colour, std::vector<double> bounds) {
    // The bounds are copied in the order given, which callers keep as left, top, right, bottom in
    // fractions of the sheet. The values repeat those of the mark with the same id in
    // groundFloorPlan, as do the colour and the page number; moving a mark there without changing
    // the anchor here would make the two disagree. The file and page ids are built from the same
    // prefix, for example "te-dwg-gf" and "te-pg-gf-2".
    Json box = Json::array();
    for (double edge : bounds) box.push_back(edge);
    return Json::object({{"id", mark},
                         {"identityKey", mark},
                         {"kind", "pdf_annotation"},
                         {"annotationId", mark},
                         {"fileId", p + "-dwg-gf"},
                         {"fileName", "Ground floor plan.pdf"},
                         {"pageId", p + "-pg-gf-" + std::to_string(page)},
                         {"pageNumber", page},
                         {"layer", layer},
                         {"colour", colour},
                         {"normalizedBounds", std::move(box)}});
}

Json detailsMeasurement(const std::string& id, const std::string& label, double value, Json anchor,
                        Json steps = Json()) {
    // The measurement takes ownership of one anchor and wraps it in an array, since a measurement
    // may have several source anchors in this shape. The unit is fixed to square metres for the
    // measurements made here.
    Json out = Json::object({{"id", id},
                             {"label", label},
                             {"value", value},
                             {"unit", "m2"},
                             {"method", "measured"},
                             {"sourceAnchors", Json::array({std::move(anchor)})}});
    // The default argument is a null value and not an empty array, so a measurement given no steps
    // has no "steps" member. That is the case for the two measurements of the board item in
    // detailsLineItems.
    if (steps.is_array()) out["steps"] = std::move(steps);
    return out;
}

Json estateQuantityStep(const std::string& kind, const std::string& op, const std::string& label, double value,
                  const std::string& unit, const std::string& tier, Json steps = Json()) {
    // One node of a quantity's working. The operator says how the node joins what stands before
    // it; the first node has nothing before it, so its empty operator is left out of the JSON
    // instead of being written as "". Nested steps are added in the same way, only when an array
    // was passed.
    Json out = Json::object({{"kind", kind}, {"label", label}, {"value", value}, {"unit", unit}, {"tier", tier}});
    if (!op.empty()) out["op"] = op;
    if (steps.is_array()) out["steps"] = std::move(steps);
    return out;
}

// A wall's area as its run times the storey height, less what its openings take.
Json estateWallSteps(double run, const std::vector<std::pair<std::string, double>>& openings) {
    // The steps only explain a figure that the caller states separately, so the two have to be
    // kept in agreement by hand. For the kitchen wall, 8.4 × 2.4 = 20.16, less openings of 1.72 +
    // 0.04 = 1.76, gives the 18.4 stated beside it; for the living room, 11.6 × 2.4 - 1.74 = 26.1.
    // The partition's 3.3 × 2.4 = 7.92 is stated as 7.9.
    Json steps = Json::array({estateQuantityStep("measurement", "", "Wall run", run, "m", "measured"),
                              estateQuantityStep("number", "*", "Storey height", 2.4, "m", "assumed")});
    // A wall without openings gets two steps and no group, as Partition A does; an empty group
    // would read as a subtraction of nothing.
    if (!openings.empty()) {
        Json less = Json::array();
        double total = 0;
        for (const auto& [name, area] : openings) {
            less.push_back(estateQuantityStep("measurement", "+", name, area, "m2", "inferred"));
            total += area;
        }
        // The group carries the openings' sum as a positive number and the minus sign as its
        // operator, while the openings inside it are added up with a plus. The sum is worked out
        // in the loop, so a further opening needs no second change here.
        steps.push_back(estateQuantityStep("group", "-", "Openings", total, "m2", "derived", std::move(less)));
    }
    return steps;
}

std::vector<EstateLineItem> detailsLineItems(const std::string& p) {
    // The prefix goes into the ids of the items, measurements, marks and citations, so the damage
    // assessment ("dm") and the tender ("te") can both hold this set without sharing an id. The
    // plan's id built here must stay the one groundFloorPlan gives for the same prefix.
    const std::string plan = p + "-dwg-gf";
    EstateLineItem leaf{.id = "li-" + p + "-det-lining", .name = "Plasterboard lining to new walls", .costType = "MATERIALS",
                        .quantity = 52.4, .unit = "m2", .unitPrice = 14.2};
    // The figures hang together. The quantity of 52.4 is 18.4 + 26.1 + 7.9 from the three
    // measurements, and at 14.2 each it costs 744.08, the "costAfter" of the last change. Before
    // that change only the first two measurements counted: 44.5, or 631.9. The change's marks and
    // link name Partition A, which supplies the 7.9 that was added. Whoever alters one measurement
    // has to carry it through the formula, the change and the steps.
    leaf.fields = Json::object(
        {{"description", "Supply and fix 12.5 mm plasterboard to both faces of the new walls."},
         {"measurements",
          Json::array({detailsMeasurement(p + "-ms-kitchen", "Kitchen wall run", 18.4,
                                          detailsAnchor(p, p + "-mk-kitchen", 1, "Walls", "#1e88e5",
                                                        {0.12, 0.18, 0.42, 0.52}),
                                          estateWallSteps(8.4, {{"Door", 1.72}, {"Window", 0.04}})),
                       detailsMeasurement(p + "-ms-living", "Living room wall run", 26.1,
                                          detailsAnchor(p, p + "-mk-living", 1, "Walls", "#43a047",
                                                        {0.46, 0.18, 0.82, 0.62}),
                                          estateWallSteps(11.6, {{"Sliding door", 1.74}})),
                       detailsMeasurement(p + "-ms-wall", "Partition A", 7.9,
                                          detailsAnchor(p, p + "-mk-wall", 2, "Partitions", "#e53935",
                                                        {0.2, 0.3, 0.7, 0.36}),
                                          estateWallSteps(3.3, {}))})},
         {"citations",
          Json::array({Json::object({{"id", p + "-cit-plan"},
                                     {"type", "drawing"},
                                     {"label", "GA-100 Ground floor plan"},
                                     {"fileId", plan},
                                     {"fileName", "Ground floor plan.pdf"},
                                     {"pageNumber", 1}}),
                       Json::object({{"id", p + "-cit-guide"},
                                     {"type", "web"},
                                     {"label", "Plasterboard fixing guide"},
                                     {"excerpt", "Fix at 300 mm centres on studs at 600 mm."},
                                     {"sourceUrl", "https://example.com/plasterboard-fixing"}})})},
         {"codeCompliances",
          Json::array({Json::object({{"id", p + "-cc-fire"},
                                     {"code", "C/AS2"},
                                     {"description", "Fire separation between units"},
                                     {"category", "SPECIFIC"},
                                     {"status", "COMPLIANT"}})})},
         {"lastChange", Json::object({{"before", 44.5},
                                      {"after", 52.4},
                                      {"costBefore", 631.9},
                                      {"costAfter", 744.08},
                                      {"markIds", Json::array({p + "-mk-wall"})},
                                      {"source", "link_rows"},
                                      {"at", "2026-03-05T09:30:00Z"},
                                      {"seen", false},
                                      {"link", Json::object({{"plannedRowUid", "li-" + p + "-det-lining"},
                                                             {"measurementUids", Json::array({p + "-ms-wall"})},
                                                             {"measurementLabel", "Partition A"}})},
                                      {"changedByName", "Estimating agent"},
                                      {"changedByKind", "agent"}})},
         {"editState", Json::object({{"locked", true},
                                     {"source", "person"},
                                     {"byName", "Mere Tane"},
                                     {"byUserId", "u-mere"},
                                     {"at", "2026-03-04T16:00:00Z"}})},
         {"facts", Json::object({{"why", Json::array({"Both faces of the new walls are lined."})},
                                 {"how", Json::array({"Wall runs measured on GA-100 and GA-101."})},
                                 {"assumptions", Json::array({"Walls run to the ceiling grid at 2.7 m."})},
                                 {"quantity_formula", "18.4 + 26.1 + 7.9"},
                                 {"rate_basis", "Company rates"},
                                 {"wastage", "10 %"},
                                 {"inclusions", Json::array({"Fixings", "Joint tape"})},
                                 {"exclusions", Json::array({"Painting"})},
                                 {"notes", Json::array({"Check the board thickness with the fire engineer."})},
                                 {"explanation_only", false}})},
         {"modifiedBy", Json::array({Json::object({{"id", "edit-" + p + "-lining"},
                                                   {"user", Json::object({{"id", "u-mere"},
                                                                          {"firstName", "Mere"},
                                                                          {"lastName", "Tane"},
                                                                          {"email", "mere@example.com"}})}})})}});

    // The group has no quantity of its own; its cost of 44.5 × 14.2 + 12 × 45 = 1171.9 comes from
    // the children when it is asked for. Its id differs from the leaf's above by a final "s" only,
    // which is easily overlooked when searching for one of them.
    EstateLineItem group{.id = "li-" + p + "-det-linings", .name = "Wall linings", .costType = ""};
    group.children = {{.id = "li-" + p + "-det-board", .name = "Plasterboard", .costType = "MATERIALS", .quantity = 44.5,
                       .unit = "m2", .unitPrice = 14.2},
                      {.id = "li-" + p + "-det-fixer", .name = "Board fixer", .costType = "LABOUR", .quantity = 12,
                       .unit = "h", .unitPrice = 45}};
    // The fields are added after the children are in place and go to the first child, the board,
    // so the order of the two children matters here. Its measurements have ids of their own but
    // point at the same kitchen and partition marks as the leaf above, so one mark leads to more
    // than one line item.
    group.children[0].fields = Json::object(
        {{"measurements", Json::array({detailsMeasurement(p + "-ms-board-kitchen", "Kitchen wall run", 18.4,
                                                          detailsAnchor(p, p + "-mk-kitchen", 1, "Walls", "#1e88e5",
                                                                        {0.12, 0.18, 0.42, 0.52})),
                                       detailsMeasurement(p + "-ms-board-wall", "Partition A", 7.9,
                                                          detailsAnchor(p, p + "-mk-wall", 2, "Partitions", "#e53935",
                                                                        {0.2, 0.3, 0.7, 0.36}))})},
         {"facts", Json::object({{"assumptions", Json::array({"Boards are 2.7 m long."})}})}});

    // The description says itself that it should not be seen where an authored document exists,
    // which makes it easy to notice on screen when the plain text is shown instead of the
    // document.
    EstateLineItem authored{.id = "li-" + p + "-det-skirting", .name = "Skirting to new walls", .costType = "MATERIALS",
                            .quantity = 38, .unit = "m", .unitPrice = 6.8};
    authored.fields = Json::object({{"description", "Authored details are shown in place of this text."}});

    EstateLineItem prose{.id = "li-" + p + "-det-door", .name = "Door to the new store", .costType = "SUBCONTRACT",
                         .quantity = 1, .unit = "each", .unitPrice = 640};
    // This item has text in place of the structured "facts" object the leaf has: bold labels and
    // dashed lists inside strings, with line breaks between them. The formula in the text, 1 ×
    // 640, agrees with the item's quantity and unit price.
    prose.fields = Json::object(
        {{"description", "Hang a new hollow-core door with frame and ironmongery."},
         {"explanation", "**Assumption:** A standard 810 mm leaf.\n**Based on:** The plan's door schedule."},
         {"costExplanation", "**Rate source:** Company rates\n**Formula:** 1 × 640"},
         {"inclusions", "- Frame and architraves\n- Hinges and handle"},
         {"exclusions", "Painting and decorating."}});
    return {leaf, group, authored, prose};
}

std::vector<EstateLineItem> withDetailsItems(std::vector<EstateLineItem> items, const std::string& prefix) {
    // The list is taken by value, so the caller's copy is untouched when it passes a named one.
    // The loop binds to the temporary list for as long as it runs, which is what makes moving its
    // elements out allowed. The detail items land behind the assessment's own, and since order
    // keys follow the list order they are also shown last.
    for (EstateLineItem& item : detailsLineItems(prefix)) items.push_back(std::move(item));
    return items;
}

// Two leaves and no group, the flattest tree of the estate's priced assessments: 4 × 48 + 5 × 35 =
// 367.
std::vector<EstateLineItem> rapidLineItems() {
    return {
        {.id = "li-ra-fence", .name = "Replace fence panels", .costType = "MATERIALS", .quantity = 4, .unit = "each",
         .unitPrice = 48},
        {.id = "li-ra-fitter", .name = "Fencer", .costType = "LABOUR", .quantity = 5, .unit = "h", .unitPrice = 35},
    };
}

// The doors sit as a group inside the walls group, so this tree is three levels deep and reaches
// the recursion in itemCost, itemCount and putLineItems. The doors cost 7 × 285 + 10.5 × 42 =
// 2436, and the walls 1432.2 + 905.52 + 2496 + 2436 = 7269.72. The stud and board figures are
// repeated as literals in tenderReviewItemsJson, so a new quantity or price here needs the same
// change there.
std::vector<EstateLineItem> tenderLineItems() {
    return {
        {.id = "li-te-prelims",
         .name = "Preliminaries",
         .costType = "",
         .children = {{.id = "li-te-site", .name = "Site set-up and welfare", .costType = "OVERHEAD", .quantity = 1,
                       .unit = "item", .unitPrice = 1850},
                      {.id = "li-te-skip", .name = "Skip hire", .costType = "PLANT", .quantity = 4, .unit = "week",
                       .unitPrice = 260, .fields = Json::object({{"quantitySource", "none"}})}}},
        {.id = "li-te-walls",
         .name = "Internal walls",
         .costType = "",
         .children = {{.id = "li-te-studs", .name = "Metal stud partition", .costType = "MATERIALS", .quantity = 46.2,
                       .unit = "m2", .unitPrice = 31},
                      {.id = "li-te-board", .name = "Plasterboard, both faces", .costType = "MATERIALS",
                       .quantity = 92.4, .unit = "m2", .unitPrice = 9.8},
                      {.id = "li-te-dryliner", .name = "Dry liner", .costType = "LABOUR", .quantity = 64, .unit = "h",
                       .unitPrice = 39},
                      {.id = "li-te-doors",
                       .name = "Doors and linings",
                       .costType = "",
                       .children = {{.id = "li-te-doorsets", .name = "Internal doorsets", .costType = "MATERIALS",
                                     .quantity = 7, .unit = "nr", .unitPrice = 285},
                                    {.id = "li-te-hanging", .name = "Hang doors", .costType = "LABOUR",
                                     .quantity = 10.5, .unit = "h", .unitPrice = 42}}}}},
        {.id = "li-te-floor", .name = "Floor screed", .costType = "SUBCONTRACT", .quantity = 118, .unit = "m2",
         .unitPrice = 22.5,
         // Cites a file the assessment no longer holds, nor the service: the citation's error toast.
         .fields = Json::object({{"citations", Json::array({Json::object({{"id", "te-cit-archived"},
                                                                          {"type", "document"},
                                                                          {"label", "Screed quotation"},
                                                                          {"fileId", "fl-te-archived"},
                                                                          {"fileName", "Screed quotation.pdf"},
                                                                          {"pageNumber", 1}})})}})},
    };
}

// Tags and a warning on some of the tender's items, for the tree's tag and warnings filters.
std::vector<EstateLineItem> withTenderTags(std::vector<EstateLineItem> items) {
    // Maps an item's id to its tags, as one comma-separated string, and its warning. An empty
    // second string stands for no warning. An id that no item carries has no effect, because the
    // walk below looks up items in this map and not the other way round.
    const std::map<std::string, std::pair<std::string, std::string>> seeded = {
        {"li-te-skip", {"haulage, client-supplied", ""}},
        {"li-te-studs", {"carpentry, framing, long-lead", ""}},
        {"li-te-board", {"linings, internal-finishes", "Board count assumes no openings"}},
        {"li-te-doorsets", {"doors, long-lead", ""}},
        {"li-te-floor", {"flooring, provisional", "Screed depth not confirmed"}},
    };
    // The walk keeps pointers into the nested lists instead of recursing. They stay valid because
    // nothing is added to or removed from any list of items while it runs; only the fields of the
    // items change. Items come off the stack last in, first out, which does not matter here since
    // each one is looked up on its own.
    std::vector<EstateLineItem*> stack;
    for (auto& item : items) stack.push_back(&item);
    while (!stack.empty()) {
        EstateLineItem* item = stack.back();
        stack.pop_back();
        if (const auto found = seeded.find(item->id); found != seeded.end()) {
            // The tags join whatever fields the item has already. The skip hire, for one, keeps
            // its "quantitySource", and the floor screed keeps its citation.
            item->fields["tags"] = found->second.first;
            if (!found->second.second.empty()) item->fields["warningMessage"] = found->second.second;
        }
        // Reached for tagged and untagged items alike, so a tagged item deep inside an untagged
        // group is still found, such as the doorsets two levels below the internal walls.
        for (auto& child : item->children) stack.push_back(&child);
    }
    return items;
}

// Everything in this tender is computed from running numbers, so two runs give the same records
// and a test can work out what the row with a given number holds.
EstateAssessment largeTender() {
    EstateAssessment tender{.id = "asm-tender-large",
                            .name = "Northgate campus refurbishment",
                            .category = "TENDERASSESSMENT",
                            .description = "Tender for the refurbishment of four teaching blocks.",
                            .address = "Northgate Campus, Leeds LS2 9JT",
                            .ageDays = 2};
    static const char* const kinds[] = {"MATERIALS", "LABOUR", "SUBCONTRACT", "PLANT"};
    for (int g = 0; g < 100; ++g) {
        EstateLineItem group{.id = "li-tl-g" + std::to_string(g), .name = "Work package " + std::to_string(g + 1)};
        for (int i = 0; i < 20; ++i) {
            // The number runs on across the groups, which keeps the ids unique. With g = 3 and i =
            // 5 it is 65: id "li-tl-65", name "Item 66 of package 4", LABOUR since 65 % 4 = 1,
            // quantity 1 + 14 = 15, unit "item" and price 12.5 + 25 = 37.5. Group ids have a "g"
            // before their number, so "li-tl-g3" and "li-tl-3" do not clash.
            const int n = g * 20 + i;
            group.children.push_back({.id = "li-tl-" + std::to_string(n),
                                      .name = "Item " + std::to_string(n + 1) + " of package " + std::to_string(g + 1),
                                      .costType = kinds[n % 4],
                                      .quantity = 1.0 + (n % 17),
                                      .unit = n % 3 == 0 ? "m2" : "item",
                                      .unitPrice = 12.5 + (n % 40)});
        }
        tender.lineItems.push_back(std::move(group));
    }
    EstateDrawing drawing{.id = "tl-dwg-set", .name = "Block A drawing set.pdf"};
    // Ids count pages from 1 while the sheet numbers in the titles start at A-100, so the first
    // page is "tl-pg-1" with the title "A-100 Sheet 1" and the last one "tl-pg-40" with "A-139
    // Sheet 40". The pages have no marks of their own; the rows they list come from the count set
    // below, and 40 × 250 makes the 10,000.
    for (int p = 0; p < 40; ++p) {
        drawing.pages.push_back({.id = "tl-pg-" + std::to_string(p + 1), .title = "A-" + std::to_string(100 + p) + " Sheet " + std::to_string(p + 1), .marks = {}});
    }
    // 250 measurements to a sheet, listed without marks on the drawing: the
    // measurements panel's scroll over 10,000 rows.
    for (EstateDrawingPage& page : drawing.pages) page.listedMeasurements = 250;
    tender.drawings.push_back(std::move(drawing));
    return tender;
}

// A tender of 2,000 plain files and nothing else: the files tab at scale.
EstateAssessment manyFilesTender() {
    EstateAssessment tender{.id = "asm-tender-files",
                            .name = "Eastgate library archive",
                            .category = "TENDERASSESSMENT",
                            .description = "Tender for the archive's shelving, with the client's whole file set.",
                            .address = "Eastgate, Chester CH1 1LE",
                            .ageDays = 3};
    // Each pair is a name's ending and the content type that goes with it. The records take the
    // four pairs in turn, 500 of each.
    static const char* const kinds[][2] = {{".pdf", "application/pdf"},
                                           {".docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
                                           {".xlsx", "application/vnd.ms-excel"},
                                           {".txt", "text/plain"}};
    for (int n = 0; n < 2000; ++n) {
        const auto& kind = kinds[n % 4];
        // The content is a single short sentence whatever the type says, which keeps 2,000 objects
        // small; the tab at scale is about rows and not about opening them. For n = 0 this gives
        // the id "fl-tf-1" and the name "Archive record 1.pdf". The failed tender's files also
        // begin with "fl-tf-" but end in words, so they do not collide with these.
        tender.files.push_back({.id = "fl-tf-" + std::to_string(n + 1),
                                .name = "Archive record " + std::to_string(n + 1) + kind[0],
                                .contentType = kind[1],
                                .text = "Record " + std::to_string(n + 1) + "."});
    }
    return tender;
}

EstateDrawing groundFloorPlan(const std::string& prefix) {
    // The marks' edges are fractions of the sheet, measured from its top left corner, so the same
    // numbers serve the PDF, the picture and the JSON. Colours are written with the alpha byte
    // first. Values, labels and edges are repeated by detailsAnchor and the measurements in
    // detailsLineItems. A later overload of the same name takes a request and returns a bool; the
    // argument's type decides which one is called.
    return {.id = prefix + "-dwg-gf",
            .name = "Ground floor plan.pdf",
            .pages = {{.id = prefix + "-pg-gf-1",
                       .title = "GA-100 Ground floor plan",
                       .marks = {{.id = prefix + "-mk-kitchen", .label = "Kitchen", .left = 0.12, .top = 0.18,
                                  .right = 0.42, .bottom = 0.52, .colour = 0xFF1E88E5, .value = 18.4},
                                 {.id = prefix + "-mk-living", .label = "Living room", .left = 0.46, .top = 0.18,
                                  .right = 0.82, .bottom = 0.62, .colour = 0xFF43A047, .value = 26.1}}},
                      {.id = prefix + "-pg-gf-2",
                       .title = "GA-101 Sections",
                       .marks = {{.id = prefix + "-mk-wall", .label = "Partition A", .left = 0.2, .top = 0.3,
                                  .right = 0.7, .bottom = 0.36, .colour = 0xFFE53935, .value = 7.9}}}}};
}

// The tender's drawings as the measurements panel lists them: two named
// layers and marks on none, on two drawings, linked to line items so that
// the floor screed's priced quantity drifts from what was measured.
std::vector<EstateDrawing> withMeasurementLayers(std::vector<EstateDrawing> drawings) {
    // The drawings come in by value and go out changed. The marks are picked by ids with the
    // tender's prefix, so the same plan made for the damage assessment would pass through as it
    // is.
    for (EstateDrawing& drawing : drawings) {
        for (EstateDrawingPage& page : drawing.pages) {
            for (EstateMark& mark : page.marks) {
                if (mark.id == "te-mk-kitchen" || mark.id == "te-mk-living") {
                    mark.layer = "Floors";
                    // Kitchen and living room together measure 18.4 + 26.1 = 44.5 square metres,
                    // while the screed they are linked to is priced for 118. That gap is the
                    // drift, and it closes if either side is changed without the other.
                    mark.lineItemIds = {"li-te-floor"};
                } else if (mark.id == "te-mk-wall") {
                    // The partition gets a layer but no line item here, and shares the layer's
                    // name with the cladding bay on the elevations, so that layer spans two
                    // drawings.
                    mark.layer = "Walls";
                }
            }
        }
        if (drawing.id == "te-dwg-elev") {
            // The elevation is given with an empty list of marks in seededEstate and gets them
            // here, which needs the drawing to have at least one page. The window and the door
            // have an empty layer: markJson then writes empty metadata and measurementsJson drops
            // the member, which is how a mark on no layer looks.
            drawing.pages[0].marks = {{.id = "te-mk-cladding", .label = "Cladding bay", .left = 0.1, .top = 0.2,
                                       .right = 0.45, .bottom = 0.6, .colour = 0xFF8E24AA, .value = 12.6,
                                       .layer = "Walls"},
                                      {.id = "te-mk-window", .label = "Window opening", .left = 0.55, .top = 0.25,
                                       .right = 0.75, .bottom = 0.5, .colour = 0xFFFB8C00, .value = 2.4, .layer = ""},
                                      {.id = "te-mk-door", .label = "Entrance door", .left = 0.8, .top = 0.3,
                                       .right = 0.9, .bottom = 0.7, .colour = 0xFFFB8C00, .value = 2.1, .layer = ""}};
        }
    }
    return drawings;
}

// One task of a labour row: a line item's labour, with its hours when they are known.
Json labourTask(const std::string& uid, const std::string& name, const std::string& usedIn, double cost,
                std::optional<double> hours) {
    // Unknown hours and zero hours are two different things here. Without hours the task counts as
    // a quantity of 1 and has no "labourHours"; with hours given as 0, as for the roof tiles in
    // damageLabour, the quantity is 0 and "labourHours" is written as 0. That is why the test
    // below asks whether a value is there and not whether it is above zero.
    Json task = Json::object({{"uid", uid}, {"name", name}, {"usedIn", usedIn}, {"quantity", hours.value_or(1)},
                              {"sellCost", cost}});
    if (hours) task["labourHours"] = *hours;
    return task;
}

// Overtime, night and weekend hours are parts of the row's hours and not additions to them, and so
// are the non-productive hours. Their sum therefore must not exceed the hours, or the normal hours
// would come out negative. The cost is for the whole row.
struct LabourRowSeed {
    const char* trade;
    const char* grade;
    double hours, cost;
    double overtime = 0, night = 0, weekend = 0;
    double nonProductive = 0;
    std::vector<Json> tasks = {};
    std::vector<Json> notInHours = {};
};

// A labour schedule as the service shapes it: one group per trade and grade, at 8 hours a day.
Json labourScheduleJson(const std::vector<LabourRowSeed>& rows, double nonProductiveShare) {
    // The total has to be known before the first group is written, because each group states its
    // share of it; hence the two passes over the rows. The total adds the rows' costs alone: what
    // a task lists under "notInHours" is passed through and never added on top.
    Json groups = Json::array();
    double total = 0;
    for (const auto& row : rows) total += row.cost;
    for (const auto& row : rows) {
        // A row without hours gets a rate of 0 instead of a division by zero, and the costs
        // derived from the rate are then 0 as well. The roofer's 1360 for 16 hours gives a rate of
        // 85.
        const double rate = row.hours == 0 ? 0 : row.cost / row.hours;
        // What is left once the special hours are taken off: 16 - 4 = 12 normal hours for the
        // roofer, at 85 an hour 1020. The 4 overtime hours are listed at 4 × 85 × 1.5 = 510.
        // "normal" is written for every row, while the other three kinds appear only when they
        // have hours, so a reader cannot count on their members being there.
        const double normal = row.hours - row.overtime - row.night - row.weekend;
        Json types = Json::object({{"normal", Json::object({{"hours", normal}, {"cost", normal * rate}})}});
        if (row.overtime > 0) types["overtime"] = Json::object({{"hours", row.overtime}, {"cost", row.overtime * rate * 1.5}});
        if (row.night > 0) types["night"] = Json::object({{"hours", row.night}, {"cost", row.night * rate * 1.25}});
        if (row.weekend > 0) types["weekend"] = Json::object({{"hours", row.weekend}, {"cost", row.weekend * rate * 2}});
        Json tasks = Json::array();
        for (const Json& task : row.tasks) tasks.push_back(task);
        Json notInHours = Json::array();
        for (const Json& task : row.notInHours) notInHours.push_back(task);
        // Following the roofer through: 16 / 8 = 2 person-days, 14 productive hours at 85 for 1190
        // and 2 non-productive ones for 170. With the damage rows adding up to 4040, the cost
        // share is 1360 / 4040, about 0.337. A schedule whose costs add up to nothing gets shares
        // of 0.
        groups.push_back(Json::object(
            {{"trade", row.trade}, {"grade", row.grade}, {"hours", row.hours}, {"personDays", row.hours / 8},
             {"cost", row.cost}, {"costShare", total == 0 ? 0 : row.cost / total}, {"averageRate", rate},
             {"productive", Json::object({{"hours", row.hours - row.nonProductive},
                                           {"cost", (row.hours - row.nonProductive) * rate}})},
             {"nonProductive", Json::object({{"hours", row.nonProductive}, {"cost", row.nonProductive * rate}})},
             {"timeTypes", std::move(types)}, {"children", std::move(tasks)}, {"notInHours", std::move(notInHours)}}));
    }
    // The non-productive share is the caller's literal and is not worked out from the rows, so it
    // does not follow when a row's hours change.
    return Json::object({{"groups", std::move(groups)}, {"labourCost", total},
                         {"nonProductiveCostShare", nonProductiveShare}, {"findings", Json::array()}});
}

Json damageLabour() {
    // The rows cover the awkward labels as well as the usual ones: a trade without a grade, a
    // trade with a letter outside ASCII, and a last row with neither trade nor grade. The roofer
    // item appears under two grades, so its id alone does not identify a task. The lump sum and
    // the two electrical tasks have ids that no seeded line item carries, while the other tasks
    // point at items of damageLineItems.
    return labourScheduleJson(
        {{.trade = "roofer", .grade = "tradesman", .hours = 16, .cost = 1360, .overtime = 4,
          .nonProductive = 2,
          .tasks = {labourTask("li-dm-roofer", "Roofer", "Roof", 1360, 16)},
          .notInHours = {labourTask("li-dm-roof-lump", "Ridge re-bedding (lump sum)", "Roof", 240, std::nullopt)}},
         {.trade = "roofer", .grade = "labourer", .hours = 8, .cost = 360, .nonProductive = 1,
          .tasks = {labourTask("li-dm-roofer", "Roofer", "Roof", 360, 8)}},
         {.trade = "plasterer", .grade = "tradesman", .hours = 12, .cost = 960, .night = 2,
          .nonProductive = 1.5,
          .tasks = {labourTask("li-dm-plaster", "Re-plaster ceiling", "Bedroom 1", 960, 12)}},
         {.trade = "painter", .grade = "tradesman", .hours = 10, .cost = 650, .weekend = 4,
          .tasks = {labourTask("li-dm-paint", "Stain block and repaint", "Bedroom 1", 650, 10)}},
         {.trade = "gutter_fitter", .grade = "", .hours = 3, .cost = 210,
          .tasks = {labourTask("li-dm-gutter", "Clear and re-seal gutter", "Roof", 210, 3)}},
         {.trade = "scaffolder", .grade = "tradesman", .hours = 4, .cost = 300, .nonProductive = 1,
          .tasks = {labourTask("li-dm-scaffold", "Scaffold tower hire", "Roof", 300, 4)}},
         {.trade = "électricien", .grade = "apprentice", .hours = 2, .cost = 110,
          .notInHours = {labourTask("li-dm-elec-1", "Isolate ceiling light", "Bedroom 1", 60, std::nullopt),
                         labourTask("li-dm-elec-2", "Refit ceiling rose", "Bedroom 1", 50, std::nullopt)}},
         {.trade = "", .grade = "", .hours = 1.5, .cost = 90,
          .tasks = {labourTask("li-dm-tiles", "Replace slipped roof tiles", "Roof", 90, 0)}}},
        0.162);
}

Json tenderLabour() {
    std::vector<Json> drylining;
    for (int i = 1; i <= 14; ++i) {
        // The fourteen tasks share one line item and differ in name and place only. At 4 hours and
        // 340 each they add up to the 56 hours and the 4760 of the first row below, which has to
        // be kept when the number of tasks changes.
        drylining.push_back(labourTask("li-te-dryliner", "Dry line partition P" + std::to_string(i),
                                       "Level 2, grid " + std::to_string(i), 340, 4));
    }
    // The electrician's row has 20 hours and no task that explains them, only an entry that is not
    // in hours, and the joiner's 30 hours all hang on one task. Together with the long list of the
    // dryliner this gives a group with many children, groups with one and a group with none.
    return labourScheduleJson(
        {{.trade = "dryliner", .grade = "tradesman", .hours = 56, .cost = 4760, .overtime = 8, .night = 6,
          .nonProductive = 4, .tasks = drylining},
         {.trade = "dryliner", .grade = "labourer", .hours = 24, .cost = 1080, .nonProductive = 3,
          .tasks = {labourTask("li-te-board", "Plasterboard, both faces", "Level 2", 1080, 24)}},
         {.trade = "joiner", .grade = "tradesman", .hours = 30, .cost = 2550, .overtime = 6,
          .tasks = {labourTask("li-te-hanging", "Hang doors", "Level 2", 2550, 30)}},
         {.trade = "screed_layer", .grade = "tradesman", .hours = 18, .cost = 1440, .weekend = 8,
          .tasks = {labourTask("li-te-floor", "Floor screed", "Level 2", 1440, 18)}},
         {.trade = "electrician", .grade = "tradesman", .hours = 20, .cost = 1900, .night = 10,
          .notInHours = {labourTask("li-te-elec", "Containment (per run)", "Level 2", 400, std::nullopt)}},
         {.trade = "labourer", .grade = "", .hours = 16, .cost = 640, .nonProductive = 6,
          .tasks = {labourTask("li-te-site", "Site set-up and welfare", "Level 2", 640, 16)}},
         {.trade = "decorator", .grade = "tradesman", .hours = 12, .cost = 780,
          .tasks = {labourTask("li-te-doorsets", "Internal doorsets", "Level 2", 780, 12)}},
         {.trade = "ceiling_fixer", .grade = "tradesman", .hours = 8, .cost = 600, .night = 4,
          .tasks = {labourTask("li-te-studs", "Metal stud partition", "Level 2", 600, 8)}}},
        0.118);
}

FakeEstate seededEstate() {
    FakeEstate estate;
    // Members that a record does not name keep the defaults of their struct. The two ids
    // "asm-damage" and "asm-tender" are more than labels: damageItemsJson, materialScheduleJson,
    // seededClarificationsJson, seedStore and the routes compare against them to decide who gets
    // details, materials, questions, quotes, reports and drawing tools. Renaming one of them here
    // raises no error; the assessment just loses those extras.
    estate.assessments = {
        {.id = "asm-damage",
         .name = "14 Elm Street storm damage",
         .category = "DAMAGEASSESSMENT",
         .description = "Roof and ceiling damage after the storm of 3 March.",
         .address = "14 Elm Street, Leeds LS6 2AB",
         .ageDays = 2,
         .lineItems = withDetailsItems(damageLineItems(), "dm"),
         .drawings = {groundFloorPlan("dm")},
         // Authenticity: the roof 80 and open, the ceiling none (read as 95) and verified, the gutter 40.
         .photos = {{.id = "ph-dm-roof", .name = "Roof from the garden", .location = "Roof",
                     .description = "Slipped tiles above the bay", .colour = 0xFF8D6E63,
                     .fields = roofPhotoFindings()},
                    {.id = "ph-dm-ceiling", .name = "Bedroom ceiling", .location = "Bedroom 1",
                     .description = "Water stain, about 1.5 m across", .colour = 0xFFBCAAA4},
                    {.id = "ph-dm-gutter", .name = "Blocked gutter", .location = "Roof",
                     .description = "Leaves and moss", .colour = 0xFF689F38, .deleteFails = true,
                     .fields = Json::object({{"authenticity", 40.0}, {"isChecked", false}})}},
         .todos = {{.id = "td-dm-1", .name = "Confirm the ceiling area", .description = "Measure the stained area on site.",
                    .todoType = "check", .priority = "high", .assigneeId = "u1", .updatedHoursAgo = 3},
                   {.id = "td-dm-2", .name = "Tiles are a standard size", .description = "Assumed 265 x 165 mm.",
                    .todoType = "assumption", .status = "NEEDS_INPUT", .priority = "medium", .assigneeId = "u-mere",
                    .question = "Are the roof tiles 265 x 165 mm?", .questionOptions = {"Yes, standard size", "No, larger"},
                    .updatedHoursAgo = 5},
                   {.id = "td-dm-3", .name = "Send the report to the insurer", .description = "",
                    .todoType = "task", .status = "DONE", .assigneeId = "u1", .resolutionNote = "Sent on 5 March"},
                   {.id = "td-dm-4", .name = "Book a roofer for the slipped tiles",
                    .description = "The bay roof needs scaffold before the tiles can be refixed.", .todoType = "task",
                    .priority = "blocker", .assigneeId = "u-mere", .updatedHoursAgo = 1},
                   {.id = "td-dm-5", .name = "Gutter length looks short", .description = "", .todoType = "check",
                    .status = "DONE", .resolvedBy = "agent"},
                   {.id = "td-dm-6", .name = "Ceiling is plasterboard", .description = "", .todoType = "assumption",
                    .status = "DONE", .resolvedBy = "agent", .resolutionNote = "Matched the photo of the ceiling"}},
         .files = {{.id = "fl-dm-notes", .name = "Site notes.txt",
                    .text = "Visited on 4 March. Access through the side gate. Owner present."}},
         .labourSchedule = damageLabour()},
        {.id = "asm-rapid",
         .name = "7 Birch Lane fence",
         .category = "BASICASSESSMENT",
         .status = "SUCCEEDED",
         .description = "Fence blown down along the rear boundary.",
         .address = "7 Birch Lane, York YO1 7HH",
         .ageDays = 5,
         .lineItems = rapidLineItems(),
         .photos = {{.id = "ph-ra-fence", .name = "Rear fence", .location = "Garden",
                     .description = "Four panels down", .colour = 0xFF795548}},
         .todos = {{.id = "td-ra-1", .name = "Check the posts are sound", .description = "", .todoType = "check"}},
         .files = {{.id = "fl-ra-quote", .name = "Neighbour's quote.txt",
                    .text = "Four panels and two posts, 420.00 including fitting."}},
         .labourScheduleFailure = "The resource schedule could not be computed"},
        {.id = "asm-tender",
         .name = "Riverside offices fit-out",
         .category = "TENDERASSESSMENT",
         .status = "IN_PROGRESS",
         .description = "Tender for the second-floor fit-out.",
         .address = "Riverside House, Quay Road, Bristol BS1 4QA",
         .ageDays = 1,
         .lineItems = withDetailsItems(withTenderTags(tenderLineItems()), "te"),
         .drawings = withMeasurementLayers({groundFloorPlan("te"),
                      {.id = "te-dwg-elev",
                       .name = "Elevations.pdf",
                       .pages = {{.id = "te-pg-elev-1", .title = "GA-200 North elevation", .marks = {}}}},
                      {.id = "te-dwg-services",
                       .name = "Services layout A1.pdf",
                       .pages = {{.id = "te-pg-services-1", .title = "M-301 Services layout", .marks = {}}},
                       .busySheets = true},
                      // To scale: what detection, calibration and measuring are tried on.
                      {.id = "te-dwg-plan",
                       .name = "GA-102 Second floor plan 1-100 A1.pdf",
                       .pages = {{.id = "te-pg-plan-1", .title = "GA-102 Second floor plan", .marks = {}}},
                       .floorPlan = true}}),
         .photos = {{.id = "ph-te-site", .name = "Second floor, as found", .location = "Level 2",
                     .description = "Open plan, services exposed", .colour = 0xFF90A4AE}},
         .todos = {{.id = "td-te-1", .name = "Partition heights", .description = "Assumed 2.7 m to the ceiling grid.",
                    .todoType = "assumption"},
                   {.id = "td-te-2", .name = "Price the screed", .description = "Ask two subcontractors.",
                    .todoType = "task"}},
         .files = {{.id = "fl-te-scope", .name = "Scope of works.txt",
                    .text = "Section 1: partitions to be 70 mm metal stud with 12.5 mm board."},
                   // An image file (not a photo of the assessment): measured from the workspace.
                   {.id = "fl-te-survey", .name = "Survey sketch.png", .contentType = "image/png",
                    .text = photoPng({.id = "fl-te-survey", .name = "Survey sketch", .colour = 0xFFB0BEC5})},
                   // One of each office and model type, for the file viewers.
                   {.id = "fl-te-book", .name = "Cost plan.xlsx",
                    .contentType = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
                    .text = sampleXlsx({{"Summary", {{"Element", "Cost"}, {"Partitions", "18450"}, {"Ceilings", "9200"}}},
                                        {"Take-off", generatedRows(2000, 8)},
                                        {"Notes", {{"Rates exclude VAT"}}}})},
                   {.id = "fl-te-rates", .name = "Rates.csv", .contentType = "text/csv",
                    .text = "Item,Unit,Rate\n\"Partition, 70 mm\",m2,38.50\nDoor set,nr,412.00\n"},
                   {.id = "fl-te-docx", .name = "Schedule of works.docx",
                    .contentType = "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
                    .text = sampleDocx()},
                   // Not a workbook inside: the built-in renderer's failure and its "Retry".
                   {.id = "fl-te-damaged", .name = "Damaged take-off.xlsx",
                    .contentType = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
                    .text = "These bytes were cut short in transfer."},
                   // Its download stalls after a kilobyte: the built-in renderer's progress.
                   {.id = "fl-te-survey-book", .name = "Survey quantities.xlsx",
                    .contentType = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
                    .text = sampleXlsx({{"Quantities", generatedRows(3000, 10)}}), .readStalls = true},
                   {.id = "fl-te-finishes", .name = "Finishes schedule.docx",
                    .contentType = "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
                    .text = sampleDocxWithEmbeddedFont()},
                   {.id = "fl-te-old", .name = "Old schedule.doc", .contentType = "application/msword",
                    .text = sampleBinaryDoc()},
                   {.id = "fl-te-dxf", .name = "Setting-out.dxf", .contentType = "application/octet-stream",
                    .text = sampleDxf()},
                   {.id = "fl-te-model", .name = "Riverside.ifc", .contentType = "application/octet-stream",
                    .text = sampleIfc()},
                   // The files tab's states: outline and summary stages, every processing state, no name.
                   {.id = "fl-te-works", .name = "Works schedule.docx",
                    .contentType = "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
                    .text = "Finishes schedule.", .outlineStatus = "done", .summaryStatus = "running"},
                   {.id = "fl-te-prelims", .name = "Preliminaries.pdf", .contentType = "application/pdf",
                    .text = "Preliminaries.", .outlineStatus = "built", .summaryStatus = "failed"},
                   {.id = "fl-te-queued", .name = "Door schedule.xlsx", .contentType = "application/vnd.ms-excel",
                    .text = "Doors.", .status = "QUEUED"},
                   {.id = "fl-te-indexing", .name = "M&E report.pdf", .contentType = "application/pdf",
                    .text = "Report.", .status = "INDEXING"},
                   {.id = "fl-te-progress", .name = "Fire strategy.pdf", .contentType = "application/pdf",
                    .text = "Strategy.", .status = "IN_PROGRESS"},
                   {.id = "fl-te-preproc", .name = "Ceiling layout.dwg", .contentType = "application/acad",
                    .text = "Ceilings.", .status = "IN_PREPROCESSING"},
                   {.id = "fl-te-errored", .name = "Scanned letter.pdf", .contentType = "application/pdf",
                    .text = "Letter.", .status = "ERRORED"},
                   {.id = "fl-te-new", .name = "Site rules.txt", .text = "Hard hats.", .status = "NOT_STARTED"},
                   {.id = "fl-te-cancelled", .name = "Old scope.txt", .text = "Superseded.", .status = "CANCELLED"},
                   {.id = "fl-te-unnamed", .name = "", .text = "Untitled upload."}},
         .labourSchedule = tenderLabour()},
        // A tender at scale: 2,000 line items in 100 groups and a 40-page drawing.
        largeTender(),
        // 2,000 files.
        manyFilesTender(),
        // Two files and nothing else yet: the guided pane.
        {.id = "asm-tender-new",
         .name = "Harbour Street shopfront",
         .category = "TENDERASSESSMENT",
         .description = "Tender for a new shopfront and signage.",
         .address = "12 Harbour Street, Bristol BS1 5TT",
         .ageDays = 1,
         .drawings = {{.id = "tn-dwg-front",
                       .name = "Shopfront elevation.pdf",
                       .pages = {{.id = "tn-pg-front-1", .title = "A-201 Shopfront elevation", .marks = {}}}}},
         .files = {{.id = "fl-tn-brief", .name = "Client brief.txt",
                    .text = "Aluminium shopfront, laminated glazing, illuminated fascia sign."}}},
        // Nothing yet: the damage page's empty-state uploads.
        {.id = "asm-damage-empty",
         .name = "22 Oak Road leak",
         .category = "DAMAGEASSESSMENT",
         .description = "Kitchen ceiling leak, not yet visited.",
         .address = "22 Oak Road, Leeds LS6 3CD",
         .ageDays = 0,
         .metadata = R"({"scope":"Kitchen ceiling leak","scopeElement":"Ceiling and joists","scopeVersion":"2"})"},
        {.id = "asm-rapid-empty",
         .name = "3 Ash Close gate",
         .category = "BASICASSESSMENT",
         .description = "Side gate off its hinges.",
         .address = "3 Ash Close, York YO1 8JJ",
         .ageDays = 0},
        // A tender whose scope run failed: three indexed files, nothing scoped (the header's retry and dot).
        {.id = "asm-tender-failed",
         .name = "Mill Lane warehouse roof",
         .category = "TENDERASSESSMENT",
         .status = "ERRORED",
         .description = "Tender for a replacement warehouse roof.",
         .address = "Unit 4, Mill Lane, Derby DE1 3AA",
         .ageDays = 1,
         .files = {{.id = "fl-tf-roof", .name = "Roof notes.txt",
                    .text = "Replace the fibre-cement sheets with insulated panels."},
                   {.id = "fl-tf-survey", .name = "Condition survey.txt", .text = "Sheets brittle; gutters failing."},
                   {.id = "fl-tf-prelims", .name = "Preliminaries.txt", .text = "Working hours 8 to 5, no weekends."}}},
        // A rapid assessment whose run failed: its chip retries at once.
        {.id = "asm-rapid-failed",
         .name = "9 Elm Grove shed",
         .category = "BASICASSESSMENT",
         .status = "ERRORED",
         .description = "Shed roof lifted in the storm.",
         .address = "9 Elm Grove, York YO1 9KK",
         .ageDays = 0},
    };
    // A project of Ann's, whose tasks addProjectTaskRoutes serves.
    estate.assessments.push_back({.id = projectAssessmentId,
                                  .name = "Harbour View Fit-out",
                                  .category = "PROJECTMANAGEMENT",
                                  .status = "IN_PROGRESS",
                                  .description = "Fit-out of three office floors at Harbour View.",
                                  .address = "1 Harbour View, Bristol BS1 6XN",
                                  .ageDays = 21});
    // A colleague's jobs, which Ann's team list shows; Bo works alone and has none.
    estate.otherUsers = {{.id = "u-mere", .email = "mere@example.test", .firstName = "Mere", .lastName = "Tane",
                          .companyId = "co-1"},
                         {.id = "u2", .email = "bo@example.test", .firstName = "Bo"}};
    // Indexed with i % 3 while i starts at 1, so the first job is a BASICASSESSMENT, the second a
    // TENDERASSESSMENT and the third a DAMAGEASSESSMENT, after which the order repeats.
    static const char* const teamKinds[] = {"DAMAGEASSESSMENT", "BASICASSESSMENT", "TENDERASSESSMENT"};
    for (int i = 1; i <= 5; ++i) {
        // The owner set here is what seedStore goes by when it files the records under Mere in
        // place of the estate's user. Odd jobs are finished and even ones in progress; job 2 lies
        // at 12 Quay Road and is 6 days old, so the jobs grow older with their number.
        estate.assessments.push_back({.id = "team-" + std::to_string(i),
                                      .ownerId = "u-mere",
                                      .name = "Team job " + std::to_string(i),
                                      .category = teamKinds[i % 3],
                                      .status = i % 2 ? "SUCCEEDED" : "IN_PROGRESS",
                                      .address = std::to_string(10 + i) + " Quay Road, Bristol BS1 4QA",
                                      .ageDays = 3 * i});
    }
    estate.tickets = {{.id = "tk-1", .name = "Drawing pages load slowly",
                       .description = "The second sheet of the Riverside plans takes a minute to show."}};
    return estate;
}

// ---- the service's shapes ----


// The given hour (UTC) of the day this many days ago. Before that hour today the
// moment would lie ahead, so that day's records are made minutes ago instead, in
// the same order, and never come before what the user creates now.
std::string isoDaysAgo(int days, int hour = 9) {
    using namespace std::chrono;
    // The time is read once and used for the day, for the comparison and for the fallback, so a
    // call that runs across midnight cannot mix two days.
    const auto now = system_clock::now();
    system_clock::time_point moment = floor<std::chrono::days>(now) - std::chrono::days(days) + hours(hour);
    // At 06:30 UTC, hour 9 of today would be ahead, so the result is 24 - 9 = 15 minutes ago,
    // 06:15. Hour 8 gives 16 minutes ago, 06:14, still before hour 9. The hour has to stay below
    // 24 for this, or the fallback would no longer lie in the past. Records from earlier days
    // never get here, since any hour of a past day is behind us.
    if (moment > now) moment = now - minutes(24 - hour);
    return isoText(moment);
}

Json storedObject(const FakeEstate& estate, const std::string& id, const std::string& key,
                  const std::string& contentType, std::size_t size) {
    // A size of 0 means that the size is not stated, and the member is then left out. Photos,
    // drawings and page pictures pass 0 because their bytes are not drawn when the record is
    // written. An empty file would look the same. The bucket is left out too when the estate has
    // none.
    Json object = Json::object({{"id", id}, {"key", key}, {"contentType", contentType}});
    if (size > 0) object["size"] = size;
    if (!estate.bucket.empty()) object["bucket"] = estate.bucket;
    return object;
}

double itemCost(const EstateLineItem& item) {
    // Whether an item is a leaf depends on its children alone. A group's own quantity and price
    // are ignored even if they are set, so its cost cannot disagree with what it contains.
    if (item.children.empty()) return item.quantity * item.unitPrice;
    double cost = 0;
    for (const EstateLineItem& child : item.children) cost += itemCost(child);
    return cost;
}

std::size_t itemCount(const std::vector<EstateLineItem>& items) {
    std::size_t count = 0;
    // Groups count as items, not just the leaves: damageLineItems has three entries at the top,
    // three under the roof and two under the ceiling, 8 in all.
    for (const EstateLineItem& item : items) count += 1 + itemCount(item.children);
    return count;
}

double treeCost(const std::vector<EstateLineItem>& items) {
    double cost = 0;
    // Only the top level is walked, since itemCost has already gone down into the children; adding
    // up the nested items here again would count them twice.
    for (const EstateLineItem& item : items) cost += itemCost(item);
    return cost;
}

// Without its children, a group's reply leaves out "childLineItems" (the store keeps each item on its own).
Json lineItemJson(const EstateLineItem& item, std::int64_t order, bool withChildren = true) {
    // The cost is worked out for leaves and groups by the same function, and as there is no margin
    // in this estate the cost before margin is the same number.
    const double cost = itemCost(item);
    Json json = Json::object({{"id", item.id},
                              {"name", item.name},
                              {"isChecked", true},
                              {"isSelected", false},
                              {"orderKey", order},
                              {"cost", cost},
                              {"costBeforeMargin", cost},
                              {"status", "SUCCEEDED"}});
    // Items with children become a GROUP whatever their cost type is; items without any take the
    // branch with a price. An empty group would therefore be written as a priced item of type
    // MATERIAL, with the quantity and price its struct holds.
    if (item.children.empty()) {
        // The type a user sees goes with the cost type: plant is equipment.
        json["lineItemType"] = item.costType == "LABOUR"        ? "LABOUR"
                               : item.costType == "PLANT"       ? "EQUIPMENT"
                               : item.costType == "SUBCONTRACT" ? "SUBCONTRACT"
                               : item.costType == "OVERHEAD"    ? "OVERHEAD"
                                                                : "MATERIAL";
        // The cost type is written as it stands next to the derived type: PLANT goes out with
        // EQUIPMENT, and MATERIALS with MATERIAL. MATERIAL is also what any cost type not named
        // above ends up as.
        json["costType"] = item.costType;
        json["quantity"] = item.quantity;
        json["unit"] = item.unit;
        json["unitPrice"] = item.unitPrice;
        json["pricingMode"] = "UNIT";
    } else {
        json["lineItemType"] = "GROUP";
        // Even without its children the item remains a GROUP, so a reader of the stored record can
        // still tell it from a leaf. With them, the order keys start again from 1 inside each
        // group, as they only have to sort siblings.
        if (withChildren) {
            Json children = Json::array();
            std::int64_t childOrder = 0;
            for (const EstateLineItem& child : item.children) children.push_back(lineItemJson(child, ++childOrder));
            json["childLineItems"] = std::move(children);
        }
    }
    // The item's own fields are written last and win over the computed members of the same name,
    // so a field called "status" or "cost" would replace the one above. The test lets items
    // without any fields through unchanged.
    if (item.fields.is_object()) {
        for (const auto& member : item.fields.items()) json[member.key()] = member.value();
    }
    return json;
}

std::string colourText(std::uint32_t argb) {
    // Ten bytes hold the hash sign, eight hex digits and the terminator exactly. The alpha byte
    // comes first, as in the number: 0xFF1E88E5 becomes "#ff1e88e5".
    char text[10];
    std::snprintf(text, sizeof text, "#%08x", argb);
    return text;
}

// The page's size in PDF points (A3 landscape) and the rendered image's in pixels.
constexpr double kPageWidthPt = 1191, kPageHeightPt = 842;
// The same numbers as the size in points, so one pixel stands for one point, which is what the 72
// dpi in pdfPageJson states. If the picture is ever made larger, the dpi there has to change with
// it. markJson also gives this size as the reference for its marks.
constexpr int kPageImageWidth = 1191, kPageImageHeight = 842;

Json markJson(const EstateMark& mark) {
    // The rectangle stays in fractions of the sheet and the size in pixels is stated separately as
    // the reference. The colour is widened to 64 bits because a colour with full alpha does not
    // fit a signed 32-bit number: 0xFF1E88E5 is 4280191205. The mark's area is the seeded value
    // and is not computed from the rectangle, so the two can be changed independently.
    Json json = Json::object(
        {{"id", mark.id},
         {"type", "AnnotationType.rectangle"},
         {"rectangle", Json::object({{"left", mark.left}, {"top", mark.top}, {"right", mark.right}, {"bottom", mark.bottom}})},
         {"paint", Json::object({{"color", static_cast<std::int64_t>(mark.colour)}, {"strokeWidth", 2.0}, {"style", "stroke"}})},
         {"label", mark.label},
         {"metadata", mark.layer.empty() ? Json::object() : Json::object({{"layer", mark.layer}})},
         {"source", "manual"},
         {"unit", mark.unit},
         {"referenceSize", Json::object({{"width", kPageImageWidth}, {"height", kPageImageHeight}})},
         {"measurements", Json::array({Json::object({{"id", mark.id + "-area"},
                                                     {"label", "Area"},
                                                     {"value", mark.value},
                                                     {"unit", mark.unit},
                                                     {"method", "manual"}})})}});
    // Linked ids are written only when there are any. That differs from measurementsJson, where
    // the list is always present and may be empty.
    if (!mark.lineItemIds.empty()) {
        json["lineItemIds"] = Json::array();
        for (const std::string& id : mark.lineItemIds) json["lineItemIds"].push_back(id);
    }
    return json;
}

// The roof photo's saved marks at 1:50: the slipped tiles boxed, the bay roof outlined.
Json roofPhotoMarksJson() {
    // Both marks use one paint, written in the same form as in markJson. The points and edges are
    // again fractions of the picture.
    const Json paint = Json::object({{"color", static_cast<std::int64_t>(0xFFF44336u)}, {"strokeWidth", 3.0}, {"style", "stroke"}});
    Json outline = Json::array();
    for (auto [x, y] : std::vector<std::pair<double, double>>{{0.52, 0.28}, {0.78, 0.34}, {0.74, 0.62}, {0.5, 0.58}})
        outline.push_back(Json::object({{"x", x}, {"y", y}}));
    Json box = Json::object({{"id", "0xa-dm-roof-1"},
                             {"type", "AnnotationType.rectangle"},
                             {"rectangle", Json::object({{"left", 0.14}, {"top", 0.3}, {"right", 0.4}, {"bottom", 0.5}})},
                             {"paint", paint},
                             {"label", "Slipped tiles"},
                             {"metadata", Json::object()},
                             {"source", "manual"},
                             {"measurements", Json::array()}});
    // The outline is stored as a freeform line that is marked closed, and its metadata says that
    // it is a polygon; the last point does not repeat the first. The box before it is a plain
    // rectangle, so a reader meets both ways of storing a shape in one result.
    Json polygon = Json::object({{"id", "0xa-dm-roof-2"},
                                 {"type", "AnnotationType.freeform"},
                                 {"points", std::move(outline)},
                                 {"isClosed", true},
                                 {"paint", paint},
                                 {"label", "Bay roof"},
                                 {"metadata", Json::object({{"type", "polygon"}})},
                                 {"source", "manual"},
                                 {"measurements", Json::array()}});
    // seedStore files this under the same id, "0xr-dm-roof", with the photo as its parent. Both
    // places spell the id out, so they have to be changed together.
    return Json::object({{"id", "0xr-dm-roof"},
                         {"annotations", Json::array({std::move(box), std::move(polygon)})},
                         {"scaleReferenceDetected", true},
                         {"scaleReferenceValue", "1:50"},
                         {"scaleReferenceType", "drawing_scale"},
                         {"status", "SUCCEEDED"}});
}

Json marksResultJson(const EstateDrawingPage& page) {
    // The result's id is the page's id with "-marks" behind it, and seedStore builds the same id
    // for the record. A page without marks still gets a result with an empty list. The number of
    // measurements counts the marks drawn on the sheet and not the page's listedMeasurements,
    // which are stored on their own.
    Json marks = Json::array();
    for (const EstateMark& mark : page.marks) marks.push_back(markJson(mark));
    return Json::object({{"id", page.id + "-marks"},
                         {"method", "manual"},
                         {"totalMeasurements", page.marks.size()},
                         {"annotations", std::move(marks)},
                         {"pdfPageId", page.id},
                         {"status", "SUCCEEDED"}});
}

Json pdfPageJson(const FakeEstate& estate, const EstateAssessment& assessment, const EstateDrawing& drawing,
                 std::size_t index) {
    const EstateDrawingPage& page = drawing.pages[index];
    // The floor plan states its scale only on the sheet, for the service to read there.
    const bool plan = drawing.floorPlan;
    // The index counts from 0 and the page number from 1. The index has to be below the number of
    // pages, as it is used unchecked. The picture is stated without a size, because it may not
    // have been drawn yet. The marks are nested inside the page here; seedStore takes them out
    // again and stores them separately.
    Json json = Json::object({{"id", page.id},
                         {"pageNumber", index + 1},
                         {"fileName", drawing.name},
                         {"pageImage", storedObject(estate, page.id + "-image", FakeEstate::pageImageKey(assessment, page),
                                                    "image/png", 0)},
                         {"pageWidth", plan ? static_cast<int>(kA1WidthPt) : kPageImageWidth},
                         {"pageHeight", plan ? static_cast<int>(kA1HeightPt) : kPageImageHeight},
                         {"dpi", 72},
                         {"scaleDenominator", 100},
                         {"paperFormat", "A3"},
                         {"summary", page.title},
                         {"imageMeasurementResults", Json::array({marksResultJson(page)})},
                         {"status", "SUCCEEDED"}});
    // The common members are written first and the scale and format are taken away for the floor
    // plan, so that nothing but the sheet itself tells them. Its width and height were already
    // switched to A1 above.
    if (plan) {
        json.erase("scaleDenominator");
        json.erase("paperFormat");
    }
    return json;
}

// ---- drawing the bytes ----

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    // Cairo calls this several times with consecutive pieces of the output, so each piece is
    // appended to the string behind the closure pointer. Returning anything but success would make
    // cairo stop writing.
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

void setColour(cairo_t* cr, std::uint32_t argb, double alpha = 1) {
    // The top byte of the number is ignored; opacity comes from the separate parameter, which lets
    // drawSheet fill and outline a mark with one colour. 0xFF1E88E5 gives 30 / 255, 136 / 255 and
    // 229 / 255 for red, green and blue.
    cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                          alpha);
}

// One sheet in a width x height box: border, grid, a plan of rooms, the marks and a title block.
void drawSheet(cairo_t* cr, const EstateDrawingPage& page, double width, double height) {
    // The PDF and the picture are both drawn by this function, so a mark lies at the same place in
    // each. The white ground has to come first, because painting covers the whole surface, and
    // later shapes lie over earlier ones: grid, walls, marks, title block.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
    cairo_set_line_width(cr, 2);
    cairo_rectangle(cr, 20, 20, width - 40, height - 40);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0.85, 0.88, 0.92);
    cairo_set_line_width(cr, 0.5);
    // The grid keeps a distance from the frame on the right: on a sheet 1191 wide the lines run
    // from 60 to 1140, 28 of them, as the next at 1180 is not below 1151. The horizontal lines run
    // from 60 to 780 in the same way. They are gathered into one path and drawn by a single stroke
    // after both loops.
    for (double x = 60; x < width - 40; x += 40) {
        cairo_move_to(cr, x, 20);
        cairo_line_to(cr, x, height - 20);
    }
    for (double y = 60; y < height - 40; y += 40) {
        cairo_move_to(cr, 20, y);
        cairo_line_to(cr, width - 20, y);
    }
    cairo_stroke(cr);
    // The walls: an outline and two partitions.
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
    // The walls are given as shares of the sheet, so they keep their place relative to the marks
    // at any size. The outline covers 0.1 to 0.85 across and 0.15 to 0.75 down, the long partition
    // stands at 0.44, and the short one at 0.55 runs only from the left wall to it.
    cairo_set_line_width(cr, 6);
    cairo_rectangle(cr, width * 0.1, height * 0.15, width * 0.75, height * 0.6);
    cairo_move_to(cr, width * 0.44, height * 0.15);
    cairo_line_to(cr, width * 0.44, height * 0.75);
    cairo_move_to(cr, width * 0.1, height * 0.55);
    cairo_line_to(cr, width * 0.44, height * 0.55);
    cairo_stroke(cr);
    for (const EstateMark& mark : page.marks) {
        // Turns the mark's fractions into units of this sheet. The kitchen, 0.12 to 0.42 across,
        // starts at 142.92 on a sheet 1191 wide and is 357.3 wide. Right and bottom are edges and
        // not sizes, hence the subtraction.
        const double x = mark.left * width, y = mark.top * height;
        const double w = (mark.right - mark.left) * width, h = (mark.bottom - mark.top) * height;
        setColour(cr, mark.colour, 0.18);
        cairo_rectangle(cr, x, y, w, h);
        // The fill has to keep the path, because the stroke below outlines the same rectangle; an
        // ordinary fill would clear it and leave nothing to stroke. The faint fill lets the grid
        // and walls show through.
        cairo_fill_preserve(cr);
        setColour(cr, mark.colour);
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
        cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, 14);
        // Text is placed by its baseline, so the 18 units down from the mark's top edge leave room
        // for 14-unit letters inside the mark.
        cairo_move_to(cr, x + 6, y + 18);
        cairo_show_text(cr, mark.label.c_str());
    }
    cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
    cairo_set_line_width(cr, 1.5);
    // The block's right and lower edges fall on the frame: width - 360 + 340 and height - 100 + 80
    // are both 20 short of the sheet. The texts are placed from the same corner, so all three move
    // together when the sheet's size changes.
    cairo_rectangle(cr, width - 360, height - 100, 340, 80);
    cairo_stroke(cr);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 16);
    cairo_move_to(cr, width - 348, height - 70);
    cairo_show_text(cr, page.title.c_str());
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 12);
    cairo_move_to(cr, width - 348, height - 44);
    cairo_show_text(cr, "Scale 1:100 at A3");
}

std::string pngOf(cairo_surface_t* surface) {
    // Takes over the caller's surface and releases it after encoding, so a caller must not touch
    // the surface again. Callers release their drawing context first, which leaves this as the
    // last reference and frees the pixels.
    std::string bytes;
    cairo_surface_write_to_png_stream(surface, appendBytes, &bytes);
    cairo_surface_destroy(surface);
    return bytes;
}

}  // namespace

std::string isoText(std::chrono::system_clock::time_point at) {
    // The moment is cut to whole seconds, and the ".000Z" behind it is fixed text, so two moments
    // within one second give equal strings. gmtime_r gives UTC, as the Z promises, and fills a
    // local struct instead of shared static memory. The result has 24 characters, well inside the
    // buffer.
    const std::time_t t = std::chrono::system_clock::to_time_t(at);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S.000Z", &tm);
    return text;
}

std::string isoNow() { return isoText(std::chrono::system_clock::now()); }

// ---- FakeEstate ----

FakeEstate FakeEstate::seeded() {
    // Building it draws its workbooks and documents: once per program, then copied.
    static const FakeEstate built = seededEstate();
    // The caller gets a copy and may change it without touching the one kept for the next call.
    // Ages are stored as days and not as dates, so a copy handed out long after the first call
    // still gives times relative to the moment its JSON is made.
    return built;
}

const EstateAssessment* FakeEstate::find(const std::string& assessmentId) const {
    // The pointer leads into the assessments vector and is valid only until that vector grows or
    // is replaced. An unknown id gives nullptr, which callers have to check.
    auto found = std::find_if(assessments.begin(), assessments.end(),
                              [&](const EstateAssessment& a) { return a.id == assessmentId; });
    return found == assessments.end() ? nullptr : &*found;
}

std::string FakeEstate::drawingKey(const EstateAssessment& assessment, const EstateDrawing& drawing) {
    // This key and the three that follow are used twice: in the JSON that tells a client where an
    // object lies, and in seedStore, which puts the bytes there. Going through one function keeps
    // the two alike. The keys depend on ids only, so renaming an assessment or a drawing's title
    // does not move its object.
    return "estate/" + assessment.id + "/drawings/" + drawing.id + ".pdf";
}

std::string FakeEstate::pageImageKey(const EstateAssessment& assessment, const EstateDrawingPage& page) {
    return "estate/" + assessment.id + "/pages/" + page.id + ".png";
}

std::string FakeEstate::photoKey(const EstateAssessment& assessment, const EstatePhoto& photo) {
    return "estate/" + assessment.id + "/photos/" + photo.id + ".png";
}

std::string FakeEstate::fileKey(const EstateAssessment& assessment, const EstateFile& file) {
    // The id alone ends the key, with no file ending, since a plain file can be of any type; the
    // type travels as the object's content type.
    return "estate/" + assessment.id + "/files/" + file.id;
}

Json FakeEstate::userJson() const {
    return Json::object({{"id", userId}, {"email", userEmail}, {"firstName", userFirstName}, {"lastName", userLastName}});
}

Json FakeEstate::assessmentJson(const EstateAssessment& assessment, bool whole) const {
    // Worked out afresh from the line items at each call, so the value follows the tree. seedStore
    // removes it again before it stores the assessment.
    const double cost = treeCost(assessment.lineItems);
    // The property's name is the address up to its first comma: "14 Elm Street, Leeds LS6 2AB"
    // gives "14 Elm Street", and an address without a comma is used whole. The owner written here
    // is the estate's own user for any assessment, a colleague's included; seedStore replaces the
    // roles with the real owner's when it stores the record.
    Json json = Json::object(
        {{"id", assessment.id},
         {"name", assessment.name},
         {"category", assessment.category},
         {"status", assessment.status},
         {"description", assessment.description},
         {"currency", "GBP"},
         {"currencySymbol", "£"},
         {"country", "GB"},
         {"unitSystem", "metric"},
         {"labourRate", 40},
         {"marginRate", 0},
         {"taxRate", 0.2},
         {"taxName", "VAT"},
         {"damageValue", cost},
         {"starred", false},
         {"property", Json::object({{"id", "prop-" + assessment.id},
                                    {"name", assessment.address.substr(0, assessment.address.find(','))},
                                    {"address", assessment.address},
                                    {"country", "GB"}})},
         {"userRoles", Json::array({Json::object({{"id", "ur-" + assessment.id},
                                                  {"role", "OWNER"},
                                                  {"status", "ACTIVE"},
                                                  {"user", userJson()}})})},
         {"createdAt", isoDaysAgo(assessment.ageDays)},
         {"updatedAt", isoDaysAgo(0, 8)}});
    // The metadata is JSON kept as text and is passed on as a string, not parsed into members.
    // Assessments without any have no such member.
    if (!assessment.metadata.empty()) json["metadata"] = assessment.metadata;
    // The short form, used for lists and for the stored record, leaves out the photos and files,
    // which can run to 2,000 entries for one assessment. The whole form moves them out of a local
    // value, so they are not copied a second time.
    if (whole) {
        Json files = filesJson(assessment);
        json["images"] = std::move(files["images"]);
        json["files"] = std::move(files["files"]);
    }
    return json;
}

Json FakeEstate::assessmentListJson() const {
    Json list = Json::array();
    for (const EstateAssessment& assessment : assessments) list.push_back(assessmentJson(assessment, false));
    return list;
}

Json FakeEstate::lineItemsTreeJson(const EstateAssessment& assessment) const {
    Json items = Json::array();
    // Order keys are counted from 1 at the top level, and lineItemJson starts its own count inside
    // each group. The total count includes nested items and groups, so it is larger than the
    // length of "allItems" as soon as there is a group.
    std::int64_t order = 0;
    for (const EstateLineItem& item : assessment.lineItems) items.push_back(lineItemJson(item, ++order));
    const double cost = treeCost(assessment.lineItems);
    return Json::object({{"allItems", std::move(items)},
                         {"totalCount", itemCount(assessment.lineItems)},
                         {"totalCost", cost},
                         {"totalCostBeforeMargin", cost}});
}

Json FakeEstate::lineItemsFingerprintJson(const EstateAssessment& assessment) const {
    // The count and the cost come from the same two functions as the tree's totals, so a client
    // can compare them with a tree it already has. A change that leaves both alone, such as a new
    // name, does not show in them.
    return Json::object({{"count", itemCount(assessment.lineItems)}, {"totalCost", treeCost(assessment.lineItems)}});
}

Json FakeEstate::photoJson(const EstateAssessment& assessment, const EstatePhoto& photo) const {
    // The picture's size is not stated because it is drawn on first reading. The photo's own
    // fields follow last and replace members of the same name: the gutter is written with an
    // authenticity of 40 and "isChecked" false in place of true.
    Json json = Json::object({{"id", photo.id},
                         {"name", photo.name},
                         {"location", photo.location},
                         {"description", photo.description},
                         {"summary", photo.description},
                         {"image", storedObject(*this, photo.id + "-image", photoKey(assessment, photo), "image/png", 0)},
                         {"isChecked", true},
                         {"metadataAnalysisStatus", "SUCCEEDED"},
                         {"measurementAnalysisStatus", "SUCCEEDED"},
                         {"status", "SUCCEEDED"},
                         {"createdAt", isoDaysAgo(assessment.ageDays, 10)},
                         {"updatedAt", isoDaysAgo(assessment.ageDays, 10)}});
    for (const auto& member : photo.fields.items()) json[member.key()] = member.value();
    return json;
}

Json FakeEstate::drawingJson(const EstateAssessment& assessment, const EstateDrawing& drawing) const {
    // Each page is built in full, marks included, under its index in the drawing, so the order of
    // the list decides the page numbers.
    Json pages = Json::array();
    for (std::size_t i = 0; i < drawing.pages.size(); ++i) pages.push_back(pdfPageJson(*this, assessment, drawing, i));
    return Json::object(
        {{"id", drawing.id},
         {"name", drawing.name},
         {"file", storedObject(*this, drawing.id + "-pdf", drawingKey(assessment, drawing), "application/pdf", 0)},
         {"isChecked", true},
         {"pages", std::move(pages)},
         {"totalPages", drawing.pages.size()},
         {"isProcessed", true},
         {"pageExtractionStatus", "SUCCEEDED"},
         {"assessmentId", assessment.id},
         {"assessmentName", assessment.name},
         {"tags", Json::array({"drawing"})},
         {"setType", "DRAWINGS"},
         {"status", "SUCCEEDED"},
         {"createdAt", isoDaysAgo(assessment.ageDays, 11)},
         {"updatedAt", isoDaysAgo(assessment.ageDays, 11)}});
}

Json FakeEstate::plainFileJson(const EstateAssessment& assessment, const EstateFile& file) const {
    // Only text types get a summary, cut to the first 60 bytes of the content; for the others it
    // is an empty string. Unlike photos and drawings, a plain file states its true size, since its
    // bytes are held in the record itself.
    Json json = Json::object(
        {{"id", file.id},
         {"name", file.name},
         {"file", storedObject(*this, file.id + "-object", fileKey(assessment, file), file.contentType, file.text.size())},
         {"isChecked", true},
         {"summary", file.contentType.rfind("text/", 0) == 0 ? file.text.substr(0, 60) : std::string()},
         {"isProcessed", true},
         {"assessmentId", assessment.id},
         {"assessmentName", assessment.name},
         {"status", file.status},
         {"createdAt", isoDaysAgo(assessment.ageDays, 12)},
         {"updatedAt", isoDaysAgo(assessment.ageDays, 12)}});
    // A file with no name has no "name" member, as opposed to an empty one; fl-te-unnamed is there
    // for this case. The two stages below are treated alike: they appear only when the seed sets
    // them.
    if (file.name.empty()) json.erase("name");
    if (!file.outlineStatus.empty()) json["outlineStatus"] = file.outlineStatus;
    if (!file.summaryStatus.empty()) json["summaryStatus"] = file.summaryStatus;
    return json;
}

// Drawings and plain files share the one "files" list, drawings first, each group in its seeded
// order. Photos are kept apart under "images".
Json FakeEstate::filesJson(const EstateAssessment& assessment) const {
    Json images = Json::array();
    for (const EstatePhoto& photo : assessment.photos) images.push_back(photoJson(assessment, photo));
    Json files = Json::array();
    for (const EstateDrawing& drawing : assessment.drawings) files.push_back(drawingJson(assessment, drawing));
    for (const EstateFile& file : assessment.files) files.push_back(plainFileJson(assessment, file));
    return Json::object({{"images", std::move(images)}, {"files", std::move(files)}});
}

Json FakeEstate::pageJson(const EstateAssessment& assessment, const EstateDrawing& drawing, std::size_t pageIndex) const {
    // A page asked for on its own has to say which file it belongs to, which a page nested in its
    // drawing does not need. Apart from these members it is the same object in both places, and
    // the index is again unchecked.
    Json page = pdfPageJson(*this, assessment, drawing, pageIndex);
    page["kind"] = "PDF_PAGE";
    page["assessmentFile"] = Json::object({{"id", drawing.id}, {"name", drawing.name}});
    return page;
}

Json FakeEstate::todosJson(const EstateAssessment& assessment) const {
    Json todos = Json::array();
    std::map<std::string, std::pair<int, int>> byType;  // open, done
    int done = 0;
    for (const EstateTodo& todo : assessment.todos) {
        const bool isDone = todo.status == "DONE";
        done += isDone;
        auto& count = byType[todo.todoType];
        (isDone ? count.second : count.first) += 1;
        Json json = Json::object({{"id", todo.id},
                                  {"name", todo.name},
                                  {"description", todo.description},
                                  {"lineItemType", "TASK"},
                                  {"todoType", todo.todoType},
                                  {"status", todo.status},
                                  {"lineItemCount", 0},
                                  {"createdAt", isoDaysAgo(assessment.ageDays, 13)}});
        if (todo.updatedHoursAgo > 0) {
            // The hours are counted back from noon today: 3 gives 09:00 and 5 gives 07:00, so a
            // larger number is an earlier time. Before those hours of the day isoDaysAgo answers
            // with 15 and 17 minutes ago, which keeps the order. The value should stay within 12,
            // as the hour would otherwise fall on the day before. Zero means that no update time
            // is stated.
            json["updatedAt"] = isoDaysAgo(0, 12 - todo.updatedHoursAgo);
        }
        if (!todo.priority.empty()) json["priority"] = todo.priority;
        if (todo.assigneeId == userId) {
            json["assignedUser"] = Json::array({userJson()});
        } else if (!todo.assigneeId.empty()) {
            for (const EstateUser& user : otherUsers) {
                if (user.id == todo.assigneeId) json["assignedUser"] = Json::array({userJson(user)});
            }
        }
        if (!todo.question.empty()) {
            json["messages"] = Json::array({Json::object({{"id", todo.id + "-q"},
                                                          {"messageType", "AGENT_QUESTION"},
                                                          {"audience", "human"},
                                                          {"content", todo.question},
                                                          {"options", Json(todo.questionOptions)},
                                                          {"createdAt", isoDaysAgo(0, 9)}})});
        }
        if (isDone) {
            json["resolution"] = "done";
            json["resolvedBy"] = todo.resolvedBy;
            if (todo.resolvedBy == "person") json["resolvedByUser"] = userJson();
            json["resolvedAt"] = isoDaysAgo(0, 7);
            if (!todo.resolutionNote.empty()) json["resolutionNote"] = todo.resolutionNote;
        }
        todos.push_back(std::move(json));
    }
    Json typeCounts = Json::object();
    for (const auto& [type, count] : byType) {
        typeCounts[type] = Json::object({{"open", count.first}, {"done", count.second}});
    }
    const int all = static_cast<int>(assessment.todos.size());
    int needsInput = 0;
    for (const EstateTodo& todo : assessment.todos) needsInput += todo.status == "NEEDS_INPUT";
    return Json::object({{"todos", std::move(todos)},
                         {"allTotal", all},
                         {"completedTotal", done},
                         {"remainingTotal", all - done},
                         {"needsInputTotal", needsInput},
                         {"hasMore", false},
                         {"page", 1},
                         {"pageSize", 50},
                         {"total", all},
                         {"includeCompleted", true},
                         {"typeCounts", std::move(typeCounts)}});
}

Json FakeEstate::measurementsJson(const EstateAssessment& assessment) const {
    Json objects = Json::array();
    for (const EstateDrawing& drawing : assessment.drawings) {
        for (std::size_t i = 0; i < drawing.pages.size(); ++i) {
            // Only marks drawn on a sheet become measurements here; a page's listedMeasurements
            // are just a number and add nothing. The id is the mark's with "ms-" before it, while
            // "annotationId" holds the mark's own id to lead back to it. The page is counted from
            // 1.
            for (const EstateMark& mark : drawing.pages[i].marks) {
                objects.push_back(Json::object({{"id", "ms-" + mark.id},
                                                {"label", mark.label},
                                                {"value", mark.value},
                                                {"unit", mark.unit},
                                                {"sourceFileUID", drawing.id},
                                                {"sourcePage", i + 1},
                                                {"method", "manual"},
                                                {"layer", mark.layer},
                                                {"annotationId", mark.id},
                                                {"origin", "person"},
                                                {"colour", colourText(mark.colour)},
                                                {"lineItemIds", Json::array()}}));
                // The ids are added to the object just pushed, which is why the list is created
                // empty first. A mark without links keeps the empty list, whereas one without a
                // layer loses the "layer" member entirely.
                for (const std::string& id : mark.lineItemIds) objects.back()["lineItemIds"].push_back(id);
                if (mark.layer.empty()) objects.back().erase("layer");
            }
        }
    }
    return Json::object({{"objects", std::move(objects)}});
}

namespace {

Json damageCompliance(const std::string& id, const std::string& code, const std::string& description,
                      const char* category, const char* status) {
    // Built in the same way as codeFinding, with null arguments leaving their member out; cc-dm-4
    // and cc-dm-5 have neither category nor status.
    Json entry = Json::object({{"id", id}, {"code", code}, {"description", description}});
    if (category) entry["category"] = category;
    if (status) entry["status"] = status;
    return entry;
}

// The storm damage's items in full: one with the service's details HTML, one
// with every fact, compliance and markdown prose, one with its own document.
void addDamageDetails(Json& item, const std::string& photoId) {
    // Changes the item in place and goes by the photo's id, so the three branches depend on the
    // ids in seededEstate. A photo that matches none leaves the item with its plain members.
    if (photoId == "ph-dm-roof") {
        item["name"] = "Slipped tiles";
        item["severity"] = "High";
        item["codeCompliances"] = roofDamageFindings();
        item["description"] = "Eleven **concrete tiles** slipped above the bay and the *felt* under them is torn.\n\n"
                              "- two battens split\n- rain reaches the loft <b>in a storm</b>";
        // The HTML holds one of each thing a details text can contain: a citation link to a
        // drawing and page, a link to a line item within the application, an ordinary web link, a
        // script element and a remote picture. The description above stays beside it, with
        // markdown and a stray HTML tag of its own.
        item["detailsHtml"] =
            "<h3>Slipped tiles</h3><p>Eleven tiles lifted above the bay; see the "
            "<a href=\"citation:doc?type=drawing&file=dm-dwg-gf&page=1\">ground floor plan</a> and the "
            "<a href=\"quillory://line-item/0x1f2e\">roof line item</a>.</p>"
            "<p>Manufacturer's guide: <a href=\"https://example.com/tile-fixing\">tile fixing</a>.</p>"
            "<script>document.body.innerHTML = 'replaced';</script>"
            "<img src=\"https://example.com/roof.jpg\" alt=\"Roof from the street\">";
    } else if (photoId == "ph-dm-ceiling") {
        item["name"] = "Ceiling water stain";
        item["damageType"] = "MOISTURE_WATER";
        item["damageCause"] = "GRADUAL";
        item["policyPayoutType"] = "SUDDEN";
        item["severity"] = "Moderate";
        item["fixArea"] = 3.6;
        // Written as a fraction here, while the gutter below has 92, so a reader of the score
        // meets both ways of writing it.
        item["confidenceScore"] = 0.874;
        // The blank line and the spaces around the second material are deliberate test input for
        // whatever splits this text into entries.
        item["materials"] = "Plasterboard\n\n  Emulsion paint  ";
        item["fixMethod"] = "Cut out the stained board, re-board, joint and repaint the ceiling.";
        item["description"] = "Water came through the **felt** and stained the ceiling, about *1.5 m* across.";
        item["explanation"] = "The stain sits under the slipped tiles:\n\n- wet felt seen from the loft\n- "
                              "board soft to the touch";
        // The third entry has the words "No description" as its text, in contrast to a finding
        // whose member is absent, and the last two have neither category nor status.
        item["codeCompliances"] = Json::array(
            {damageCompliance("cc-dm-1", "BS 8212", "Dry lining and partitioning using gypsum plasterboard, code of practice",
                              "SPECIFIC", "REQUIRED"),
             damageCompliance("cc-dm-2", "Approved Document C", "Resistance to moisture", nullptr, "COMPLIANT"),
             damageCompliance("cc-dm-3", "BS 5250", "No description", "GENERAL", "NON_COMPLIANT"),
             damageCompliance("cc-dm-4", "Approved Document L", "Conservation of fuel and power", nullptr, nullptr),
             damageCompliance("cc-dm-5", "BS 6262", "Glazing for buildings", nullptr, nullptr)});
    } else if (photoId == "ph-dm-gutter") {
        item["name"] = "Blocked front gutter";
        item["damageType"] = "MOISTURE_WATER";
        item["fixMethod"] = "Clear the gutter and the downpipe; refit two brackets.";
        item["confidenceScore"] = 92;
        // The sample document is compiled for the surface, events and widgets named here and kept
        // as JSON in the item. It is the only one of the three items with a "details" member, so
        // it is the one that shows a structured document.
        item["details"] = testing_support::compileRemoteUiDocument(
                              testing_support::structuredDamageItemDocument(),
                              {.surface = "damageItem.details",
                               .events = {"openImage", "openCompliance"},
                               .widgets = {"Column", "Text", "KeyValueTable", "Row", "ActionButton"}})
                              .toJson();
        item["codeCompliances"] = Json::array(
            {damageCompliance("cc-dm-6", "BS EN 12056-3", "Gravity drainage inside buildings: roof drainage", nullptr,
                              "REQUIRED")});
    }
}

}  // namespace

Json FakeEstate::damageItemsJson(const EstateAssessment& assessment) const {
    Json items = Json::array();
    for (const EstatePhoto& photo : assessment.photos) {
        // One damage item per photo, with an id that follows from the photo's, as
        // roofPhotoFindings relies on. The name starts out as the photo's description; for the
        // storm damage addDamageDetails then replaces it, so it has to run after the members are
        // set.
        Json item = Json::object({{"id", "dmg-" + photo.id},
                                  {"name", photo.description},
                                  {"description", photo.description},
                                  {"damageZone", photo.location},
                                  {"severity", "moderate"},
                                  {"isChecked", true},
                                  {"assessmentImage", Json::object({{"id", photo.id}})}});
        if (assessment.id == "asm-damage") addDamageDetails(item, photo.id);
        items.push_back(std::move(item));
    }
    return Json::object({{"damageItems", std::move(items)}});
}

Json FakeEstate::ticketsJson() const {
    Json list = Json::array();
    for (const EstateTicket& ticket : tickets) {
        // Tickets are written as line items of type BUG, raised by the estate's user and always
        // three days old.
        list.push_back(Json::object({{"id", ticket.id},
                                     {"name", ticket.name},
                                     {"description", ticket.description},
                                     {"status", ticket.status},
                                     {"lineItemType", "BUG"},
                                     {"createdBy", userJson()},
                                     {"createdAt", isoDaysAgo(3)}}));
    }
    return Json::object({{"tickets", std::move(list)}});
}

// ---- the bytes ----

std::string drawingPdf(const EstateDrawing& drawing) {
    // A busy drawing takes only its number of pages from the estate; titles and marks are not
    // drawn on it. This test comes before the floor plan's, so a drawing with both flags would get
    // the busy sheets.
    if (drawing.busySheets) return drawingSheetsPdf({.sheets = static_cast<int>(drawing.pages.size())});
    // The floor plan brings its own sheet, whatever pages the drawing lists. seededEstate gives it
    // a single page to go with that.
    if (drawing.floorPlan) return FloorPlan::riverside().pdf();
    // One PDF page per seeded page: showing the page finishes it and starts an empty one, so it
    // has to follow each sheet, or all sheets would be drawn on top of each other.
    return cairoPdf(kPageWidthPt, kPageHeightPt, [&](cairo_t* cr) {
        for (const EstateDrawingPage& page : drawing.pages) {
            drawSheet(cr, page, kPageWidthPt, kPageHeightPt);
            cairo_show_page(cr);
        }
    });
}

std::string drawingPagePng(const EstateDrawing& drawing, const EstateDrawingPage& page) {
    // Drawings other than the floor plan go to the overload below, which needs the page alone.
    // That includes the busy drawing, whose picture is therefore the plain sheet and not what its
    // PDF shows.
    if (!drawing.floorPlan) return drawingPagePng(page);
    const FloorPlan plan = FloorPlan::riverside();
    // One pixel per point, with fractions cut off, which agrees with the size pdfPageJson states
    // for this page. The page argument is not used on this path.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(plan.sheetWidthPt),
                                                          static_cast<int>(plan.sheetHeightPt));
    cairo_t* cr = cairo_create(surface);
    plan.draw(cr);
    // The context is released before the surface is encoded, so that pngOf holds the last
    // reference when it frees it.
    cairo_destroy(cr);
    return pngOf(surface);
}

std::string drawingPagePng(const EstateDrawingPage& page) {
    // The picture has as many pixels as the PDF page has points, so drawSheet gets the same
    // numbers for both and places its lines, marks and texts alike.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kPageImageWidth, kPageImageHeight);
    cairo_t* cr = cairo_create(surface);
    drawSheet(cr, page, kPageImageWidth, kPageImageHeight);
    cairo_destroy(cr);
    return pngOf(surface);
}

std::string photoPng(const EstatePhoto& photo) {
    // The drawing uses the name and the colour of the photo and nothing else, so seededEstate can
    // also call it with a photo made up on the spot to get the bytes of an image file. The same
    // input draws the same scene.
    constexpr int width = 480, height = 360;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, height);
    cairo_pattern_add_color_stop_rgb(sky, 0, 0.62, 0.78, 0.92);
    cairo_pattern_add_color_stop_rgb(sky, 1, 0.9, 0.93, 0.96);
    cairo_set_source(cr, sky);
    cairo_paint(cr);
    // The context holds its own reference to the pattern from the moment it became the source, so
    // this one can be released once the sky is painted, or even before.
    cairo_pattern_destroy(sky);
    // The ground is the photo's colour, from a curved horizon at 0.62 of the height on the left to
    // 0.58 on the right, closed along the lower edge. The box over it has the same colour at 0.7
    // opacity, so that it stands out from the sky and the ground.
    setColour(cr, photo.colour);
    cairo_move_to(cr, 0, height * 0.62);
    cairo_curve_to(cr, width * 0.3, height * 0.5, width * 0.7, height * 0.72, width, height * 0.58);
    cairo_line_to(cr, width, height);
    cairo_line_to(cr, 0, height);
    cairo_close_path(cr);
    cairo_fill(cr);
    setColour(cr, photo.colour, 0.7);
    cairo_rectangle(cr, width * 0.3, height * 0.3, width * 0.34, height * 0.3);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 18);
    cairo_move_to(cr, 16, height - 18);
    cairo_show_text(cr, photo.name.c_str());
    cairo_destroy(cr);
    return pngOf(surface);
}

// ---- seeding the store ----

namespace {

// A line item's own fields as the store keeps them: its cost is worked out
// when it is read, and its children point at it.
void putLineItems(FakeStore& store, const EstateAssessment& assessment, const std::vector<EstateLineItem>& items,
                  const std::string& parentId, const std::string& createdAt, double& order) {
    for (const EstateLineItem& item : items) {
        // The count passed by reference runs through the whole estate and is still one behind at
        // this point: with 5 used so far, the order key is 6, and the put below also uses 6 as the
        // position. Raising the count before this line would set the two apart.
        Json body = lineItemJson(item, static_cast<std::int64_t>(order + 1), /*withChildren=*/false);
        // A stored item stands alone: children are records of their own, and a cost kept here
        // would be out of date after the first change to a quantity or a child. The erasures come
        // before the put for that reason, and also catch such members if an item's own fields
        // bring them in.
        body.erase("childLineItems");
        body.erase("cost");
        body.erase("costBeforeMargin");
        body["assessment"] = Json::object({{"id", assessment.id}});
        // Only nested items name a parent line item. The parent of the record itself is always the
        // assessment, so all items of an assessment can be found in one step, at whatever depth
        // they are.
        if (!parentId.empty()) body["parentLineItem"] = Json::object({{"id", parentId}});
        body["updatedAt"] = createdAt;
        body["createdAt"] = createdAt;
        // One line item's details as a structured document in our own format.
        if (item.id == "li-dm-plaster") {
            // Goes by a literal id from damageLineItems, so only the plastering item of the storm
            // damage gets a compiled document.
            body["details"] = testing_support::compileRemoteUiDocument(
                                  testing_support::structuredLineItemDocument(),
                                  {.surface = "lineItem.details", .events = {"openItem", "focusMeasurement"}})
                                  .toJson();
        }
        // The parent is stored before its children, and the children before the next sibling, so
        // the positions follow the tree from top to bottom.
        store.put({.kind = "line-item", .id = item.id, .parent = assessment.id, .position = ++order, .body = body});
        putLineItems(store, assessment, item.children, item.id, createdAt, order);
    }
}

// Contractor quote requests on the storm damage: a roof scope three levels
// deep with a tie, an applied quote and additions; twelve contractors side by
// side; one nobody has answered; one whose reads fail.
Json quoteScopeItem(const std::string& id, const std::string& name, std::optional<double> quantity = std::nullopt,
                    const std::string& unit = "", const std::string& description = "") {
    // An absent quantity, unit or description leaves its member out, which is how a heading such
    // as an area or a part differs from an item with work in it.
    Json item = Json::object({{"id", id}, {"name", name}});
    if (quantity) item["quantity"] = *quantity;
    if (!unit.empty()) item["unit"] = unit;
    if (!description.empty()) item["description"] = description;
    return item;
}

Json quoteLine(const std::string& source, Json fields) {
    // The id of the scope item is what joins a contractor's price to the scope. Lines built
    // without this function have no such id and stand for work the contractor added.
    fields["sourceLineItemUID"] = source;
    return fields;
}

Json contractorQuoteJson(const std::string& id, const std::string& name, const std::string& status, Json lines,
                         Json extra = Json::object()) {
    Json quote = Json::object({{"uid", id}, {"contractorName", name}, {"status", status}, {"quoteLines", std::move(lines)}});
    // The extra members are written last and may replace the common ones. Without any, the quote
    // has no total of its own, and a reader has to work one out from the lines.
    for (auto it = extra.begin(); it != extra.end(); ++it) quote[it.key()] = it.value();
    return quote;
}

// The quotes sent to the storm-damage customer: one in every status, a sent one
// with its link, a declined one with its reason and a superseded one of 2,000 items;
// an accepted one already invoiced, a sent one to a customer without e-mail, and
// four whose actions the service stages (testing/fake_estate_routes.cpp).
std::vector<Json> damageCustomerQuotes() {
    auto quote = [](const std::string& id, const std::string& title, const std::string& status, int revision,
                    Json extra) {
        Json q = Json::object({{"uid", id}, {"title", title}, {"status", status}, {"kind", "QUOTE"},
                               {"customerName", "Jordan Avery"}, {"customerEmail", "jordan@avery.test"},
                               {"revision", revision}, {"currency", "NZD"}, {"createdAt", "2025-03-07T23:30:00Z"}});
        // Members given by a single quote win over the shared ones: the fence estimate changes
        // "kind", the gutter quote writes its currency in small letters, and the skylight quote
        // sets the e-mail address to null, which is present and empty and not left out.
        for (auto it = extra.begin(); it != extra.end(); ++it) q[it.key()] = it.value();
        return q;
    };
    Json small = Json::array({quoteScopeItem("cq-li-1", "Replace damaged roof sheets", 12, "m2"),
                              quoteScopeItem("cq-li-2", "Replace ridge capping", 6, "lm"),
                              quoteScopeItem("cq-li-3", "Make good and clean up", 1, "item")});
    Json large = Json::array();
    // Quantities go from 1 to 7 and start again, so neighbouring rows can be told apart. The list
    // is made for the superseded quote alone.
    for (int i = 0; i < 2000; ++i) {
        large.push_back(quoteScopeItem("cq-big-" + std::to_string(i), "Scope item " + std::to_string(i + 1), 1 + i % 7, "each"));
    }
    const Json sent = Json::object({{"sentAt", "2025-03-09T02:00:00Z"}});
    // Members go with a quote's progress: sent ones have a time and most a link, answered ones a
    // response time, declined ones a reason, and the cancelled estimate has neither amount nor
    // items. The invoice made from the downpipe quote states a total of 148000 against the quote's
    // 1480, a hundred times the number, so the two must not be compared as they stand.
    return {
        quote("cq-draft", "Roof repairs", "DRAFT", 1, Json::object({{"totalAmount", 4820.5}, {"lineItems", small},
                                                                      {"notes", "Draft for the insurer's review."}})),
        quote("cq-sent", "Roof repairs", "SENT", 2,
              Json::object({{"totalAmount", 5120}, {"lineItems", small}, {"sentAt", "2025-03-09T02:00:00Z"},
                            {"link", "https://quotes.quillory.test/q/cq-sent-7f3a"}})),
        quote("cq-declined", "Verandah rebuild", "DECLINED", 1,
              Json::object({{"totalAmount", 18250}, {"lineItems", small}, {"sentAt", "2025-03-09T02:00:00Z"},
                            {"respondedAt", "2025-03-11T04:00:00Z"},
                            {"declineReason", "Going with the insurer's preferred builder."}})),
        quote("cq-accepted", "Gutter replacement", "ACCEPTED", 1,
              Json::object({{"totalAmount", 2310}, {"currency", "eur"}, {"lineItems", small},
                            {"sentAt", "2025-03-09T02:00:00Z"}, {"respondedAt", "2025-03-10T01:00:00Z"}})),
        quote("cq-superseded", "Whole-house repair schedule", "SUPERSEDED", 1,
              Json::object({{"totalAmount", 98000}, {"lineItems", large}, {"sentAt", sent["sentAt"]}})),
        quote("cq-cancelled", "Fence panels", "CANCELLED", 1, Json::object({{"kind", "ESTIMATE"}})),
        quote("cq-invoiced", "Downpipe replacement", "ACCEPTED", 1,
              Json::object({{"totalAmount", 1480}, {"lineItems", small}, {"sentAt", "2025-03-09T02:00:00Z"},
                            {"respondedAt", "2025-03-10T01:00:00Z"},
                            {"convertedInvoice", Json::object({{"id", "inv-cq-invoiced"}, {"invoiceNumber", "INV-0041"},
                                                               {"status", "DRAFT"}, {"total", 148000}})}})),
        quote("cq-no-email", "Skylight reseal", "SENT", 1,
              Json::object({{"customerName", "Riley Shaw"}, {"customerEmail", nullptr}, {"totalAmount", 640},
                            {"lineItems", small}, {"sentAt", "2025-03-09T02:00:00Z"},
                            {"link", "https://quotes.quillory.test/q/cq-no-email-2b9c"}})),
        quote("cq-held", "Chimney flashing", "SENT", 1,
              Json::object({{"totalAmount", 910}, {"lineItems", small}, {"sentAt", "2025-03-09T02:00:00Z"},
                            {"link", "https://quotes.quillory.test/q/cq-held-51d0"}})),
        quote("cq-slow", "Garage door frame", "SENT", 1,
              Json::object({{"totalAmount", 1250}, {"lineItems", small}, {"sentAt", "2025-03-09T02:00:00Z"},
                            {"link", "https://quotes.quillory.test/q/cq-slow-0c11"}})),
        quote("cq-slow-smtp", "Fascia boards", "SENT", 1,
              Json::object({{"totalAmount", 780}, {"lineItems", small}, {"sentAt", "2025-03-09T02:00:00Z"},
                            {"link", "https://quotes.quillory.test/q/cq-slow-smtp-9e2a"}})),
        quote("cq-no-mailbox", "Carport roof", "DECLINED", 1,
              Json::object({{"totalAmount", 3400}, {"lineItems", small}, {"sentAt", "2025-03-09T02:00:00Z"},
                            {"respondedAt", "2025-03-11T04:00:00Z"}, {"declineReason", "Needs a second option."}})),
    };
}

std::vector<Json> damageQuoteRequests() {
    // The roof: 3 areas × 3 parts × 5 items, and 3 loose items: 60 in all.
    const char* areas[] = {"Main roof", "Garage roof", "Verandah"};
    const char* parts[] = {"Cladding", "Flashings", "Gutters and downpipes"};
    const char* works[] = {"Remove damaged sheets", "Supply and fix new sheets", "Replace ridge capping",
                           "Seal penetrations", "Make good and clean up"};
    const char* units[] = {"m2", "m2", "lm", "each", "item"};
    Json scope = Json::array();
    // The items with work in them, in the order of the scope. The quotes below are priced from
    // this list and not from the tree, so each line's position in it decides its rate. It ends up
    // with 45 + 3 = 48 entries; the 3 areas and 9 parts make up the rest of the 60.
    std::vector<std::pair<std::string, double>> leaves;
    for (int a = 0; a < 3; ++a) {
        Json area = quoteScopeItem("qr-roof-" + std::to_string(a), areas[a]);
        Json areaChildren = Json::array();
        for (int p = 0; p < 3; ++p) {
            const std::string partId = "qr-roof-" + std::to_string(a) + "-" + std::to_string(p);
            Json part = quoteScopeItem(partId, parts[p]);
            Json partChildren = Json::array();
            for (int w = 0; w < 5; ++w) {
                const std::string id = partId + "-" + std::to_string(w);
                // Cleaning up is one item of work, so its quantity is 1. The others vary with
                // their place: the fourth work (w = 3) in the third part (p = 2) of the second
                // area (a = 1) gets 5 + 6 + 3 = 14.
                const double quantity = w == 4 ? 1 : 2.5 * (a + 1) + p * 3 + w;
                partChildren.push_back(quoteScopeItem(id, works[w], quantity, units[w],
                                                      w == 1 ? "Colour-matched to the existing roof" : ""));
                leaves.emplace_back(id, quantity);
            }
            // Children are attached once their list is complete. The assignment copies the list,
            // so anything pushed to it afterwards would not reach the part; the area below works
            // in the same way.
            part["childLineItems"] = partChildren;
            areaChildren.push_back(part);
        }
        area["childLineItems"] = areaChildren;
        scope.push_back(area);
    }
    for (const auto& [id, name] : {std::pair<const char*, const char*>{"qr-roof-x-0", "Scaffold hire"},
                                   {"qr-roof-x-1", "Site safety set-up"},
                                   {"qr-roof-x-2", "Waste disposal"}}) {
        // These stand beside the areas at the top level and have no children, so the scope mixes
        // headings and items at one level.
        scope.push_back(quoteScopeItem(id, name, 1, "item"));
        leaves.emplace_back(id, 1);
    }
    Json harbour = Json::array(), summit = Json::array(), coastal = Json::array();
    double harbourTotal = 0, coastalTotal = 0;
    for (std::size_t i = 0; i < leaves.size(); ++i) {
        const auto& [id, quantity] = leaves[i];
        // The rate goes through seven steps from 18 to 57 and starts again. The fourth entry, i =
        // 3, has a rate of 37.5 and a quantity of 5.5, so Harbour asks 206.25. The price is
        // rounded to two places before it is added up, which keeps the total equal to the sum of
        // the lines shown.
        const double rate = 18 + static_cast<double>(i % 7) * 6.5;
        const double harbourPrice = std::round(rate * quantity * 100) / 100;
        Json harbourLine = Json::object({{"totalPrice", harbourPrice}});
        if (i == 1) harbourLine["notes"] = "Includes removal of the old sheets";
        harbour.push_back(quoteLine(id, std::move(harbourLine)));
        harbourTotal += harbourPrice;
        // Summit ties Harbour on every third item, prices some by the unit and leaves a few out.
        if (i % 5 == 4) {
            // Tested before the tie, so an entry that meets both conditions, such as i = 9, is
            // left without a price. Each part has five works, so these are the nine cleaning-up
            // items. The line exists and names its scope item but has no price, which differs from
            // having no line at all.
            summit.push_back(quoteLine(id, Json::object()));
        } else if (i % 3 == 0) {
            summit.push_back(quoteLine(id, Json::object({{"totalPrice", harbourPrice}})));
        } else {
            // Priced by the unit, with no total stated: 1.5 below Harbour's rate here and 2 above
            // it for Coastal, so between the three a clear lowest price exists wherever Summit
            // does not tie or leave out.
            summit.push_back(quoteLine(id, Json::object({{"unitPrice", rate - 1.5}, {"quantity", quantity}})));
        }
        coastal.push_back(quoteLine(id, Json::object({{"unitPrice", rate + 2}, {"quantity", quantity}})));
        coastalTotal += (rate + 2) * quantity;
    }
    // Work beyond the scope comes in three forms: marked as ad hoc with a total, marked with a
    // unit price and a quantity, and Harbour's rails, which have no mark and are recognisable only
    // by naming no scope item. The rails cost 12.5 × 40 = 500, the amount added to Harbour's total
    // below.
    summit.push_back(Json::object({{"name", "Skip bin hire"}, {"totalPrice", 320}, {"isAdHoc", true}}));
    coastal.push_back(Json::object({{"unitPrice", 85}, {"quantity", 2}, {"isAdHoc", true},
                                    {"description", "Second crew day if the weather turns"}}));
    harbour.push_back(Json::object({{"name", "Roof safety rails"}, {"unitPrice", 12.5}, {"quantity", 40},
                                    {"description", "Edge protection along the gutter line"}}));
    // The five quotes differ in what they state. Harbour and Coastal give a total and Summit does
    // not, one text is blank apart from spaces and another has spaces around it, and the two open
    // quotes have no lines, one with an e-mail address and one without.
    Json roofQuotes = Json::array({
        contractorQuoteJson("cq-harbour", "Harbour Roofing", "SUBMITTED", harbour,
                            Json::object({{"totalAmount", harbourTotal + 500}, {"exclusions", "Asbestos testing"},
                                          {"inclusions", "  Scaffold, skip bin and a final roof wash  "},
                                          {"notes", "Price holds for 30 days. We can start within a week of approval."},
                                          {"contractorEmail", "quotes@harbourroofing.example"}})),
        contractorQuoteJson("cq-summit", "Summit Builders", "SUBMITTED", summit,
                            Json::object({{"inclusions", "Scaffold and waste removal"}, {"exclusions", "  "}})),
        contractorQuoteJson("cq-coastal", "Coastal Repairs", "APPLIED", coastal,
                            Json::object({{"totalAmount", std::round(coastalTotal * 100) / 100}})),
        contractorQuoteJson("cq-ridge", "Ridge Line Co", "OPEN", Json::array()),
        contractorQuoteJson("cq-gable", "Gable & Eave Co", "OPEN", Json::array(),
                            Json::object({{"contractorEmail", "office@gableeave.example"}})),
    });
    std::vector<Json> requests;
    // The shared photos and the file are named by ids from the storm damage in seededEstate; an id
    // changed there has to be changed here.
    requests.push_back(Json::object({{"uid", "qr-roof"}, {"title", "Roof repairs after the storm"}, {"status", "OPEN"},
                                     {"createdAt", "2024-03-07T09:30:00Z"}, {"ableToStartDate", "2024-04-02"},
                                     {"workPeriod", 14},
                                     {"notes", "Access from the rear lane. Please price the verandah separately."},
                                     {"assessmentImageUIDs", Json::array({"ph-dm-roof", "ph-dm-gutter"})},
                                     {"assessmentFileUIDs", Json::array({"fl-dm-notes"})},
                                     {"scopeLineItems", scope}, {"contractorQuotes", roofQuotes}}));

    Json wideScope = Json::array();
    for (int i = 0; i < 20; ++i) {
        wideScope.push_back(quoteScopeItem("qr-wide-" + std::to_string(i), "Interior repair " + std::to_string(i + 1),
                                           1 + i % 4, "item"));
    }
    const char* names[] = {"Aroha Interiors", "Bay Plasterers", "Cedar Joinery", "Delta Painters", "Eastside Trades",
                           "Fern Builders", "Greystone Ltd", "Hillcrest Renovations", "Inlet Carpentry",
                           "Juniper Contracting", "Kauri Construction", "Lakeside Services"};
    Json wideQuotes = Json::array();
    for (int c = 0; c < 12; ++c) {
        Json lines = Json::array();
        for (int i = 0; i < 20; ++i) {
            lines.push_back(quoteLine("qr-wide-" + std::to_string(i),
                                      Json::object({{"totalPrice", 100 + ((c * 37 + i * 11) % 90)}})));
        }
        wideQuotes.push_back(contractorQuoteJson("cq-wide-" + std::to_string(c), names[c], "SUBMITTED", lines));
    }
    // This request states no creation time, nor do the fence and driveway ones after it, so a list
    // sorted by date meets undated entries.
    requests.push_back(Json::object({{"uid", "qr-wide"}, {"title", "Interior repairs"}, {"status", "OPEN"},
                                     {"scopeLineItems", wideScope}, {"contractorQuotes", wideQuotes}}));
    requests.push_back(Json::object(
        {{"uid", "qr-open"}, {"title", "Fence replacement"}, {"status", "OPEN"},
         {"scopeLineItems", Json::array({quoteScopeItem("qr-open-0", "Replace fence panels", 12, "lm")})},
         {"contractorQuotes", Json::array({contractorQuoteJson("cq-open-0", "Northside Fencing", "OPEN", Json::array()),
                                           contractorQuoteJson("cq-open-1", "Boundary Co", "OPEN", Json::array())})}}));
    requests.push_back(Json::object({{"uid", "qr-failing"}, {"title", "Driveway resurfacing"}, {"status", "OPEN"},
                                     {"scopeLineItems", Json::array()}, {"contractorQuotes", Json::array()}}));
    requests.push_back(Json::object(
        {{"uid", "qr-slow"}, {"title", "Carport repairs"}, {"status", "OPEN"}, {"createdAt", "2024-05-20T08:00:00Z"},
         {"scopeLineItems", Json::array({quoteScopeItem("qr-slow-0", "Replace carport roof", 1, "item")})},
         {"contractorQuotes", Json::array({contractorQuoteJson("cq-slow-0", "Northside Fencing", "OPEN", Json::array())})}}));
    // Nothing shared and nobody invited yet.
    requests.push_back(Json::object(
        {{"uid", "qr-empty"}, {"title", "Garden shed"}, {"status", "OPEN"}, {"createdAt", "2024-05-01T08:00:00Z"},
         {"scopeLineItems", Json::array({quoteScopeItem("qr-empty-0", "Replace shed roof", 1, "item")})},
         {"contractorQuotes", Json::array()}}));
    // A whole-house scope: 100 rooms of 19 items, 2,000 in all, and 30 contractors.
    Json largeScope = Json::array();
    for (int room = 0; room < 100; ++room) {
        // The rooms reuse the works and units of the roof, taking them in step so that each work
        // keeps its unit. A room counts as an item, so 100 rooms and 100 × 19 children give the
        // 2,000.
        Json group = quoteScopeItem("qr-large-" + std::to_string(room), "Room " + std::to_string(room + 1));
        Json children = Json::array();
        for (int i = 0; i < 19; ++i) {
            children.push_back(quoteScopeItem("qr-large-" + std::to_string(room) + "-" + std::to_string(i),
                                              works[i % 5], 1 + i % 6, units[i % 5]));
        }
        group["childLineItems"] = std::move(children);
        largeScope.push_back(std::move(group));
    }
    Json largeQuotes = Json::array();
    for (int c = 0; c < 30; ++c) {
        // Every third contractor has submitted, 10 of the 30, and only those state a total: 40000
        // for the first and 43703.5 for the fourth. Of these, the first alone has lines, so the
        // others show a total with nothing behind it.
        const char* status = c % 3 == 0 ? "SUBMITTED" : "OPEN";
        Json extra = Json::object({{"contractorEmail", "quotes" + std::to_string(c + 1) + "@trades.example"}});
        if (c % 3 == 0) extra["totalAmount"] = 40000 + c * 1234.5;
        // The first prices every item of the house.
        Json lines = Json::array();
        if (c == 0) {
            for (int room = 0; room < 100; ++room) {
                for (int i = 0; i < 19; ++i) {
                    // The ids have to be spelled exactly as in the scope above, room and item
                    // joined by hyphens, and the quantity repeats the scope's 1 + i % 6. Either
                    // one changed on one side only would part the prices from the scope.
                    lines.push_back(quoteLine("qr-large-" + std::to_string(room) + "-" + std::to_string(i),
                                              Json::object({{"unitPrice", 20 + (room + i) % 9 * 5},
                                                            {"quantity", 1 + i % 6}})));
                }
            }
        }
        // There are twelve names for thirty contractors, so a number tells the rounds apart: c =
        // 13 is "Bay Plasterers 2".
        largeQuotes.push_back(contractorQuoteJson("cq-large-" + std::to_string(c),
                                                  std::string(names[c % 12]) + " " + std::to_string(c / 12 + 1), status,
                                                  std::move(lines), extra));
    }
    requests.push_back(Json::object({{"uid", "qr-large"}, {"title", "Whole-house refurbishment"}, {"status", "OPEN"},
                                     {"createdAt", "2024-06-10T08:00:00Z"},
                                     {"scopeLineItems", largeScope}, {"contractorQuotes", largeQuotes}}));
    // Closed to new submissions, one quote in; and one nobody titled.
    requests.push_back(Json::object(
        {{"uid", "qr-closed"}, {"title", "Chimney repointing"}, {"status", "CLOSED"}, {"createdAt", "2024-02-12T08:00:00Z"},
         {"scopeLineItems", Json::array({quoteScopeItem("qr-closed-0", "Repoint chimney stack", 1, "item")})},
         {"contractorQuotes",
          Json::array({contractorQuoteJson("cq-closed-0", "Stack & Flue Ltd", "SUBMITTED", Json::array(),
                                           Json::object({{"totalAmount", 1850}, {"contractorEmail", "jobs@stackflue.example"},
                                                         {"submittedAt", "2024-02-20T15:00:00Z"}})),
                       contractorQuoteJson("cq-closed-1", "Northside Fencing", "OPEN", Json::array())})}}));
    // The title is present and empty here, and the quote is submitted with a time but without
    // lines or a total.
    requests.push_back(Json::object(
        {{"uid", "qr-untitled"}, {"title", ""}, {"status", "OPEN"}, {"createdAt", "2024-06-12T08:00:00Z"},
         {"scopeLineItems", Json::array({quoteScopeItem("qr-untitled-0", "Patch plaster", 1, "item")})},
         {"contractorQuotes", Json::array({contractorQuoteJson("cq-untitled-0", "Bay Plasterers", "SUBMITTED",
                                                               Json::array(),
                                                               Json::object({{"submittedAt", "2024-06-14T09:00:00Z"}}))})}}));
    return requests;
}

}  // namespace

Json FakeEstate::userJson(const EstateUser& user) const {
    // A user with no last name, such as Bo, gets no "lastName" member, so readers that build a
    // full name have to allow for its absence.
    Json json = Json::object({{"id", user.id}, {"email", user.email}, {"firstName", user.firstName}});
    if (!user.lastName.empty()) json["lastName"] = user.lastName;
    return json;
}

// Materials in every match tier, a sundry, three merchants (one "unassigned"),
// purchases with a product page, and a line whose stored product details disagree with its name.
Json FakeEstate::materialScheduleJson(const EstateAssessment& assessment) const {
    const bool damage = assessment.id == "asm-damage";
    // Null means that the assessment has no material schedule; seedStore then stores no record, as
    // opposed to one with empty groups.
    if (!damage && assessment.id != "asm-tender") return nullptr;
    // The two assessments share one schedule and differ only in the line items it points at. The
    // names in it describe the damage work in both cases, so for the tender the names and the
    // items behind the ids do not match.
    const std::string a = damage ? "li-dm-tiles" : "li-te-board";
    const std::string b = damage ? "li-dm-paint" : "li-te-studs";
    const std::string c = damage ? "li-dm-gutter" : "li-te-skip";
    const std::string d = damage ? "li-dm-plaster" : "li-te-dryliner";
    auto usage = [](const std::string& uid, const char* name, const char* where, double quantity, double sell,
                    const char* merchant, Json purchase) {
        Json out = Json::object({{"uid", uid}, {"name", name}, {"usedIn", where}, {"quantity", quantity},
                                 {"sellCost", sell}, {"merchantKey", merchant}});
        // A usage with nothing bought has neither a purchase total nor a list. The total is read
        // from the purchase itself, so the two cannot disagree.
        if (!purchase.is_null()) {
            out["purchaseTotal"] = purchase["total"];
            out["purchases"] = Json::array({purchase});
        }
        return out;
    };
    // The totals are written out and have to agree with quantity and unit price: 40 × 3.2 = 128
    // for the tiles and 6 × 24.5 = 147 for the boards. Only the tiles have a product page.
    Json tilePurchase = Json::object({{"supplier", "Roofline Supplies"}, {"materialName", "Concrete roof tile"},
                                      {"brand", "Monier"}, {"productId", "MT-420"}, {"packSize", "pallet of 240"},
                                      {"unit", "each"}, {"quantity", 40}, {"unitPrice", 3.2}, {"total", 128},
                                      {"sourceUrl", "https://roofline.example/products/mt-420"}});
    Json boardPurchase = Json::object({{"supplier", "Roofline Supplies"}, {"materialName", "Plasterboard 13mm"},
                                       {"unit", "sheets"}, {"quantity", 6}, {"unitPrice", 24.5}, {"total", 147}});
    // The figures follow from each other by hand. For the tiles, 36 with a tenth of waste is 39.6,
    // bought as 40; the sell cost of 180 is 4.5 for each of the 40 and 5 for each of the 36, the
    // two rates stated. Some groups leave members out on purpose: the boards have no category
    // label, and the paint and the sealant no waste factor or purchases.
    Json groups = Json::array({
        Json::object({{"key", "mat-tile"}, {"label", "Concrete roof tile"}, {"displayLabel", "Concrete roof tile, Monier"},
                      {"tier", "SPEC"}, {"family", "roofing"}, {"familyLabel", "Roofing"}, {"category", "tiles"},
                      {"categoryLabel", "Tiles"}, {"unit", "each"}, {"netQuantity", 36}, {"grossQuantity", 40},
                      {"wasteFactor", 0.1}, {"sellCost", 180}, {"minRate", 4.5}, {"maxRate", 5},
                      {"purchaseTotal", 128}, {"purchaseQuantity", 40},
                      {"suppliedBy", Json::object({{"Roofline Supplies", 128}})},
                      {"purchases", Json::array({tilePurchase})},
                      {"children", Json::array({usage(a, "Replace slipped roof tiles", "Front roof slope", 40, 180,
                                                      "roofline", tilePurchase)})}}),
        Json::object({{"key", "mat-board"}, {"label", "Plasterboard 13mm"}, {"tier", "PARSED"}, {"family", "linings"},
                      {"familyLabel", "Linings"}, {"category", "board"}, {"unit", "m2"}, {"netQuantity", 14.4},
                      {"grossQuantity", 15.8}, {"wasteFactor", 0.1}, {"sellCost", 210}, {"minRate", 13.3},
                      {"maxRate", 13.3}, {"purchaseTotal", 147}, {"purchaseQuantity", 6},
                      {"purchases", Json::array({boardPurchase})},
                      {"children", Json::array({usage(d, "Plasterboard to ceiling", "Bedroom 2", 15.8, 210, "roofline",
                                                      boardPurchase)})}}),
        Json::object({{"key", "mat-paint"}, {"label", "Stain block primer"}, {"tier", "NAME"}, {"family", "finishes"},
                      {"familyLabel", "Finishes"}, {"category", "paint"}, {"categoryLabel", "Paint"}, {"unit", "l"},
                      {"netQuantity", 5}, {"grossQuantity", 5}, {"sellCost", 95},
                      {"children", Json::array({usage(b, "Stain block and repaint", "Bedroom 2 ceiling", 5, 95,
                                                      "hardware-hub", nullptr)})}}),
        Json::object({{"key", "mat-sealant"}, {"label", "Gutter sealant"}, {"tier", "SINGLE"}, {"kind", "sundry"},
                      {"family", ""}, {"unit", "tubes"}, {"netQuantity", 2}, {"grossQuantity", 2}, {"sellCost", 24},
                      {"children", Json::array({usage(c, "Clear and re-seal gutter", "", 2, 24, "unassigned",
                                                      nullptr)})}}),
    });
    // The material cost of 509 is the sum of the groups, 180 + 210 + 95 + 24, and has to be
    // changed with them. The merchants' keys are the ones the usages name, so a key without an
    // entry here would have no name to show. The finding points at the item used by the paint
    // group.
    return Json::object(
        {{"groups", groups},
         {"materialCost", 509},
         {"findings", Json::array({Json::object({{"code", "MATERIAL_SPEC_CONFLICT"}, {"lineItemUids", Json::array({b})}})})},
         {"merchants", Json::array({Json::object({{"key", "roofline"}, {"name", "Roofline Supplies"}, {"contactId", "ct-roofline"}}),
                                    Json::object({{"key", "hardware-hub"}, {"name", "Hardware Hub"}}),
                                    Json::object({{"key", "unassigned"}, {"name", "No merchant"}})})}});
}

// The agent's questions on the damage and tender assessments: each kind and
// severity, open and answered, one multi-select and one of an unknown severity.
static Json seededClarificationsJson(const std::string& assessmentId) {
    // Other assessments get an empty array and not null, so seedStore can loop over the result
    // without a test.
    if (assessmentId != "asm-damage" && assessmentId != "asm-tender") return Json::array();
    const std::string p = assessmentId == "asm-damage" ? "cl-dm-" : "cl-te-";
    auto item = [&](const std::string& id, const std::string& kind, const char* severity, const std::string& status,
                    const std::string& title) {
        Json out = Json::object({{"id", p + id}, {"kind", kind}, {"status", status}, {"title", title},
                                 {"createdAt", "2026-03-02T09:00:00Z"}, {"updatedAt", "2026-03-02T09:00:00Z"}});
        // Passing no severity leaves the member out, as the question about access does; that one
        // also has no choices, so its answer is free text. The last question has a severity
        // outside the usual words, which is a different case from having none.
        if (severity) out["severity"] = severity;
        return out;
    };
    Json roof = item("roof", "info_request", "blocking", "open", "Is the roof pitched or flat?");
    roof["options"] = Json::array({"Pitched", "Flat", "Mixed"});
    roof["context"] = "The drawings show both a ridge line and a parapet.";
    Json scaffold = item("scaffold", "provisional_scope", "important", "open", "Include scaffolding for the rear elevation?");
    scaffold["interimAssumption"] = "Scaffold for two weeks on the rear elevation";
    scaffold["options"] = Json::array({"Yes", "No"});
    // The choices alone do not show that several may be picked; the flag added below does. It is
    // set on this question only and absent from the rest, where a reader has to take absence as a
    // single choice.
    Json rooms = item("rooms", "info_request", "important", "open", "Which rooms need new skirting?");
    rooms["options"] = Json::array({"Hall", "Lounge", "Kitchen", "Bedroom 1"});
    rooms["multiSelect"] = true;
    Json access = item("access", "info_request", nullptr, "open", "How is the site reached for deliveries?");
    Json asbestos = item("asbestos", "risk_flag", "blocking", "open", "Textured ceiling may contain asbestos");
    asbestos["context"] = "Built before 1990; test before any sanding.";
    Json listed = item("listed", "deal_breaker", "blocking", "open", "The building may be listed");
    // The one answered question, and the only one with an "answer"; status and answer go together
    // and have to be set together.
    Json paint = item("paint", "info_request", "info", "answered", "Paint finish for the walls?");
    paint["answer"] = "Matt emulsion";
    Json odd = item("odd", "info_request", "someday", "open", "A question of an unknown severity");
    return Json::array({roof, scaffold, rooms, access, asbestos, listed, paint, odd});
}

bool seedStore(const FakeEstate& estate, FakeStore& store, FakeStorage* storage) {
    // A store that was seeded before is left as it is, changes made since then included, and
    // nothing is handed to storage either. The result tells the caller which of the two happened.
    if (store.value("seeded")) return false;
    store.transaction([&] {
        store.setValue("estate-user-email", estate.userEmail);
        store.put({.kind = "user", .id = estate.userId, .owner = estate.userId, .parent = estate.companyId,
                   .body = estate.userJson()});
        // Users by id, so that each assessment's role can name its real owner below. It has to be
        // filled before the assessments are walked.
        std::map<std::string, Json> owners{{estate.userId, estate.userJson()}};
        for (const EstateUser& user : estate.otherUsers) {
            store.put({.kind = "user", .id = user.id, .owner = user.id, .parent = user.companyId,
                       .body = estate.userJson(user)});
            owners[user.id] = estate.userJson(user);
        }
        // One count for records of all kinds, raised with each put that takes a position.
        // Positions are therefore unique and rising across the estate, and a list of any one kind
        // keeps its seeded order, with gaps where other kinds came between.
        double order = 0;
        for (const EstateAssessment& assessment : estate.assessments) {
            const std::string owner = assessment.ownerId.empty() ? estate.userId : assessment.ownerId;
            Json body = estate.assessmentJson(assessment, false);
            // Left out for the same reason as the items' costs in putLineItems: it is a sum over
            // records that can change after seeding.
            body.erase("damageValue");
            // assessmentJson always names the estate's user as the owner, so the roles are written
            // again with the real one. An owner id that matches no user gives a role with an empty
            // user instead of failing.
            body["userRoles"] = Json::array({Json::object({{"id", "ur-" + assessment.id},
                                                           {"role", "OWNER"},
                                                           {"status", "ACTIVE"},
                                                           {"user", owners.count(owner) ? owners[owner] : Json::object()}})});
            store.put({.kind = "assessment", .id = assessment.id, .owner = owner, .position = ++order, .body = body});
            // The line items take the assessment's creation time, read from the body, so they show
            // the same moment and not one worked out a second time.
            putLineItems(store, assessment, assessment.lineItems, {}, body["createdAt"].get<std::string>(), order);
            if (!assessment.labourSchedule.is_null() || !assessment.labourScheduleFailure.empty()) {
                // A failure is stored as a record of the same kind, with the message as its only
                // member, so whoever reads the schedule has to look for "failure" first. If an
                // assessment had both, the failure would win. With neither, no record is made.
                Json labour = assessment.labourScheduleFailure.empty()
                                  ? assessment.labourSchedule
                                  : Json::object({{"failure", assessment.labourScheduleFailure}});
                store.put({.kind = "labour-schedule", .id = assessment.id, .owner = owner, .parent = assessment.id,
                           .body = std::move(labour)});
            }
            for (const EstatePhoto& photo : assessment.photos) {
                store.put({.kind = "image", .id = photo.id, .owner = owner, .parent = assessment.id, .position = ++order,
                           .body = estate.photoJson(assessment, photo)});
                if (photo.deleteFails) {
                    // A marker with an empty body: the record's existence alone says that deleting
                    // this photo should fail. It may share the photo's id because its kind is
                    // different.
                    store.put({.kind = "image-delete-failure", .id = photo.id, .owner = owner, .parent = assessment.id,
                               .body = Json::object()});
                }
                if (photo.id == "ph-dm-roof") {
                    // The parent is the photo and not the assessment, just as the marks of a page
                    // belong to the page.
                    store.put({.kind = "measurement-result", .id = "0xr-dm-roof", .owner = owner, .parent = photo.id,
                               .position = ++order, .body = roofPhotoMarksJson()});
                }
            }
            for (const EstateDrawing& drawing : assessment.drawings) {
                Json file = estate.drawingJson(assessment, drawing);
                // The nested pages are taken out and stored on their own. Moving leaves the member
                // behind in the file, so it has to be erased as well before the file is stored.
                Json pages = std::move(file["pages"]);
                file.erase("pages");
                store.put({.kind = "file", .id = drawing.id, .owner = owner, .parent = assessment.id, .position = ++order,
                           .body = file});
                for (std::size_t i = 0; i < drawing.pages.size(); ++i) {
                    Json page = pages[i];
                    // The marks are stored once, as the record that follows, and taken out of the
                    // page so that an edit to them has a single place to go.
                    page.erase("imageMeasurementResults");
                    // The position is the page's number within its drawing and not the running
                    // count, so pages sort by number under their parent.
                    store.put({.kind = "page", .id = drawing.pages[i].id, .owner = owner, .parent = drawing.id,
                               .position = static_cast<double>(i + 1), .body = page});
                    store.put({.kind = "measurement-result", .id = drawing.pages[i].id + "-marks", .owner = owner,
                               .parent = drawing.pages[i].id, .body = marksResultJson(drawing.pages[i])});
                    // Stored as a count and not as that many records; a page without any gets no
                    // record.
                    if (drawing.pages[i].listedMeasurements > 0)
                        store.put({.kind = "listed-measurements", .id = drawing.pages[i].id + "-listed", .owner = owner,
                                   .parent = drawing.pages[i].id,
                                   .body = Json::object({{"count", drawing.pages[i].listedMeasurements}})});
                }
            }
            for (const EstateFile& file : assessment.files) {
                // The record describes the file, while its bytes go to storage in the second half
                // of this function.
                store.put({.kind = "file", .id = file.id, .owner = owner, .parent = assessment.id, .position = ++order,
                           .body = estate.plainFileJson(assessment, file)});
            }
            // Held in a named value because the loop runs over a member of it. Asking for that
            // member directly in the loop would leave a reference into a temporary that is gone
            // before the first round. The damage items and the tickets below are held for the same
            // reason.
            const Json todos = estate.todosJson(assessment);
            for (const Json& todo : todos["todos"]) {
                store.put({.kind = "todo", .id = todo["id"].get<std::string>(), .owner = owner, .parent = assessment.id,
                           .position = ++order, .body = todo});
            }
            // The schedule has the assessment's own id, which works because the kind is part of
            // what tells records apart; the labour schedule does the same.
            if (Json materials = estate.materialScheduleJson(assessment); !materials.is_null()) {
                store.put({.kind = "material-schedule", .id = assessment.id, .owner = owner, .parent = assessment.id,
                           .body = materials});
            }
            for (const Json& clarification : seededClarificationsJson(assessment.id)) {
                store.put({.kind = "clarification", .id = clarification["id"].get<std::string>(), .owner = owner,
                           .parent = assessment.id, .position = ++order, .body = clarification});
            }
            const Json damageItems = estate.damageItemsJson(assessment);
            for (const Json& item : damageItems["damageItems"]) {
                store.put({.kind = "damage-item", .id = item["id"].get<std::string>(), .owner = owner,
                           .parent = assessment.id, .position = ++order, .body = item});
            }
        }
        for (const Json& quote : damageCustomerQuotes()) {
            // These quotes and the quote requests after them belong to the storm damage, whose id
            // is written out here since they are not part of the estate's structs. An estate
            // without that assessment would still get them.
            store.put({.kind = "customer-quote", .id = quote["uid"].get<std::string>(), .owner = estate.userId,
                       .parent = "asm-damage", .position = ++order, .body = quote});
        }
        for (const Json& request : damageQuoteRequests()) {
            store.put({.kind = "quote-request", .id = request["uid"].get<std::string>(), .owner = estate.userId,
                       .parent = "asm-damage", .position = ++order, .body = request});
        }
        // Ann's own library (GET /go-api/user/files): path folders, report templates among them,
        // and files linked to her assessments.
        struct LibraryFile {
            // Each entry fills either the path or the assessment, and uses empty strings for the
            // other side. The members are plain pointers that are read without a null test, so an
            // unused one has to be "" and not nullptr.
            const char* id;
            const char* name;
            const char* contentType;
            std::size_t size;
            const char* path;  // empty: linked to the assessment instead
            const char* assessmentId;
            const char* assessmentName;
            int ageDays;
        };
        const LibraryFile library[] = {
            {"uf-tpl-tender", "Tender report.docx",
             "application/vnd.openxmlformats-officedocument.wordprocessingml.document", 48213, "report-templates", "", "",
             40},
            {"uf-tpl-damage", "Damage report.pdf", "application/pdf", 1536000, "report-templates", "", "", 12},
            {"uf-tpl-visit", "Site visit summary.md", "text/markdown", 2310, "report-templates", "", "", 60},
            {"uf-rates", "Rate book 2026.xlsx", "application/vnd.ms-excel", 91230, "rate-books", "", "", 90},
            {"uf-logo", "Company logo.png", "image/png", 18220, "branding", "", "", 120},
            {"uf-as-scope", "Scope of works.txt", "text/plain", 66, "", "asm-tender", "Riverside offices fit-out", 1},
            {"uf-as-notes", "Site notes.txt", "text/plain", 64, "", "asm-damage", "14 Elm Street storm damage", 9},
        };
        for (const LibraryFile& entry : library) {
            // The size is the one stated in the table, and the key lies under the user's id and
            // not under "estate/". The storage half of this function does not put bytes at these
            // keys.
            Json file = Json::object({{"id", entry.id},
                                      {"name", entry.name},
                                      {"file", storedObject(estate, std::string(entry.id) + "-object",
                                                            estate.userId + "/library/" + entry.name, entry.contentType,
                                                            entry.size)},
                                      {"createdAt", isoDaysAgo(entry.ageDays, 10)}});
            // Looks at the first character to see whether the text is empty, so the record has a
            // path or an assessment but never a blank member.
            if (*entry.path) file["path"] = entry.path;
            if (*entry.assessmentId) {
                file["assessmentId"] = entry.assessmentId;
                file["assessmentName"] = entry.assessmentName;
            }
            store.put({.kind = "user-file", .id = entry.id, .owner = estate.userId, .position = ++order, .body = file});
        }
        // Files of Ann's assessments (GET /go-api/user/assessment-files): 40 over five
        // assessments, one assessment under two names, one file on none.
        {
            const std::pair<const char*, const char*> owners[] = {{"asm-tender", "Riverside offices fit-out"},
                                                                  {"asm-damage", "14 Elm Street storm damage"},
                                                                  {"asm-kitchen", "Harbour View kitchen"},
                                                                  {"asm-roof", "Plan of the Quay Street roof"},
                                                                  {"asm-school", "Northcote school upgrade"}};
            const char* kinds[] = {"Floor plan", "Electrical schedule", "Site photo log", "Finishes schedule",
                                   "Structural drawing", "Fire plan", "Door schedule", "Scope notes"};
            // The remainders spread the entries over owners, kinds and endings. For i = 22 the
            // owner is the kitchen, the kind "Door schedule", the number 22 / 5 + 1 = 5 and the
            // ending ".xlsx", so the record is uaf-23, "Door schedule 5.xlsx". The number rises
            // once per round of owners, which keeps the names distinct.
            for (int i = 0; i < 40; ++i) {
                const auto& owner = owners[i % 5];
                const std::string id = "uaf-" + std::to_string(i + 1);
                const bool sheet = i % 3 == 1;
                const std::string name = std::string(kinds[i % 8]) + " " + std::to_string(i / 5 + 1) + (sheet ? ".xlsx" : ".pdf");
                Json file = Json::object(
                    {{"id", id},
                     {"name", name},
                     {"file", storedObject(estate, id + "-object", "assessments/" + std::string(owner.first) + "/" + name,
                                           sheet ? "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"
                                                 : "application/pdf",
                                           std::size_t(24000 + i * 5137))},
                     {"createdAt", isoDaysAgo(i % 20 + 1, 11)}});
                // The last file is linked to no assessment, although its key still has the folder
                // of the one it would have had. A reader must go by the members and not by the
                // key.
                if (i != 39) {
                    file["assessmentId"] = owner.first;
                    // The backend named the kitchen again after a rename: the first name heads its group.
                    file["assessmentName"] = (i == 22) ? "Harbour View kitchen (renamed)" : owner.second;
                }
                store.put({.kind = "user-assessment-file", .id = id, .owner = estate.userId, .position = ++order,
                           .body = file});
            }
            // Ann's voice records (GET /go-api/user/records): two still without a transcript, one undated.
            struct Record {
                // A transcript is JSON kept as text. The records without one show it in two ways,
                // an empty text and one of spaces only, so a test for emptiness alone finds just
                // one of them.
                const char* id;
                const char* name;
                const char* transcript;
                int ageDays;  // < 0: undated
                const char* summary;
            };
            const Record recordings[] = {
                {"rec-1", "Riverside walk-round.m4a", "{\"segments\":[{\"text\":\"Level two ceilings\"}]}", 2,
                 "Ceilings on level two need replacing."},
                {"rec-2", "Elm Street roof notes.m4a", "{\"segments\":[{\"text\":\"Ridge capping\"}]}", 6, ""},
                {"rec-3", "Kitchen measure-up.m4a", "  ", 1, ""},
                {"rec-4", "Client call.m4a", "{\"segments\":[{\"text\":\"Budget\"}]}", -1, "Budget agreed."},
                {"rec-5", "School hall survey.m4a", "", 3, ""},
                {"rec-6", "Quay Street handover.m4a", "{\"segments\":[{\"text\":\"Handover\"}]}", 15, ""},
            };
            for (const Record& entry : recordings) {
                // The size grows with the age only to make the sizes differ. The 2 added to it
                // keeps the undated record, whose age is -1, above the base: 412000 + 9000 =
                // 421000.
                Json record = Json::object({{"id", entry.id},
                                            {"name", entry.name},
                                            {"transcriptJson", entry.transcript},
                                            {"file", storedObject(estate, std::string(entry.id) + "-object",
                                                                  estate.userId + "/records/" + entry.name, "audio/mp4",
                                                                  std::size_t(412000 + 9000 * (entry.ageDays + 2)))}});
                // A negative age leaves the creation time out; an age of 0 is a real one and means
                // today.
                if (entry.ageDays >= 0) record["createdAt"] = isoDaysAgo(entry.ageDays, 15);
                if (*entry.summary) record["summary"] = entry.summary;
                store.put({.kind = "user-record", .id = entry.id, .owner = estate.userId, .position = ++order,
                           .body = record});
            }
        }
        // Ann's first visit to the storm damage, and two on no assessment yet.
        store.put({.kind = "site-visit", .id = "sv-dm-1", .owner = estate.userId, .parent = "asm-damage",
                   .body = Json::object({{"id", "sv-dm-1"},
                                         {"title", "Storm damage first visit"},
                                         {"status", "IN_PROGRESS"},
                                         {"assessments", Json::array({Json::object({{"id", "asm-damage"}})})},
                                         {"entries", Json::array()}})});
        // The tender's walk-round, which its guided pane and site-visit cards show.
        store.put({.kind = "site-visit", .id = "sv-te-1", .owner = estate.userId, .parent = "asm-tender",
                   .body = Json::object({{"id", "sv-te-1"},
                                         {"title", "Second floor walk-round"},
                                         {"status", "COMPLETED"},
                                         {"assessments", Json::array({Json::object({{"id", "asm-tender"}})})},
                                         {"entries", Json::array()}})});
        for (const auto& [id, title] : {std::pair<const char*, const char*>{"sv-loose-1", "Oak Road first visit"},
                                        {"sv-loose-2", "Kitchen moisture readings"}}) {
            // These visits have neither an owner nor a parent, and their body names no assessment,
            // so they can only be found by kind or id.
            store.put({.kind = "site-visit", .id = id,
                       .body = Json::object({{"id", id}, {"title", title}, {"entries", Json::array()}})});
        }
        const Json tickets = estate.ticketsJson();
        for (const Json& ticket : tickets["tickets"]) {
            store.put({.kind = "ticket", .id = ticket["id"].get<std::string>(), .owner = estate.userId, .body = ticket});
        }
        // Written last, inside the same transaction as the records it vouches for. The test at the
        // top of the function looks for this value.
        store.setValue("seeded", "1");
    });
    // Without storage only the records are made, and the objects they name are not put anywhere.
    // This half runs after the transaction and reads the estate, not the store.
    if (storage) {
        // What storage holds already was drawn ahead (testing/fake_estate_large.h): not drawn again.
        const auto held = [&](const std::string& key) { return storage->contentTypeOf(estate.bucket, key).has_value(); };
        for (const EstateAssessment& assessment : estate.assessments) {
            for (const EstateDrawing& drawing : assessment.drawings) {
                if (!held(FakeEstate::drawingKey(assessment, drawing)))
                    storage->putObject(estate.bucket, FakeEstate::drawingKey(assessment, drawing), drawingPdf(drawing),
                                       "application/pdf");
                // Pictures are drawn when first fetched: encoding them all was most of a service's start.
                for (const EstateDrawingPage& page : drawing.pages) {
                    // The check asks for the content type because reading the object itself would
                    // make the picture be drawn, which is what putting it off is meant to avoid.
                    if (held(FakeEstate::pageImageKey(assessment, page))) continue;
                    // The function kept by storage may run long after this one has returned, so it
                    // holds copies of the page and the flag and no reference into the estate. The
                    // flag is the only member of a drawing that drawingPagePng looks at, so an
                    // otherwise empty drawing stands in for it and the page list is not copied.
                    storage->putObjectMadeOnRead(
                        estate.bucket, FakeEstate::pageImageKey(assessment, page),
                        [floorPlan = drawing.floorPlan, page] {
                            EstateDrawing sheet;
                            sheet.floorPlan = floorPlan;
                            return drawingPagePng(sheet, page);
                        },
                        "image/png");
                }
            }
            for (const EstatePhoto& photo : assessment.photos) {
                if (held(FakeEstate::photoKey(assessment, photo))) continue;
                // The photo is copied into the function for the same reason as the page above.
                storage->putObjectMadeOnRead(estate.bucket, FakeEstate::photoKey(assessment, photo),
                                             [photo] { return photoPng(photo); }, "image/png");
            }
            for (const EstateFile& file : assessment.files) {
                // Plain files are put even when storage holds them already: their bytes are in the
                // estate and cost nothing to make. A stall is set up afterwards for the same key,
                // and applies to reading this one object only.
                storage->putObject(estate.bucket, FakeEstate::fileKey(assessment, file), file.text, file.contentType);
                if (file.readStalls) storage->stallReadsOf(estate.bucket, FakeEstate::fileKey(assessment, file));
            }
        }
    }
    return true;
}

// ---- the tender's review questions and overlay pool ----

namespace {

Json reviewMarkJson(const char* id, int page) {
    // The marks lie on the tender's ground floor plan, and the page has to be the one the mark is
    // drawn on there: 1 for the two rooms and 2 for the partition.
    return Json::object({{"id", id}, {"fileId", "te-dwg-gf"}, {"fileName", "Ground floor plan.pdf"}, {"page", page}});
}

// One priced assumption on marks of two pages, one question with no rate yet,
// and one about what a mark is.
Json tenderReviewItemsJson() {
    // The cost of 2337.72 is what hangs on the answer: 1432.2 for the studs and 905.52 for the
    // board, the two lines listed at the end, with quantities and prices from tenderLineItems.
    // Each fact's chosen value is also among its options, whose probabilities add up to 1. The
    // first fact gives its evidence for and against, the second none, so both forms occur.
    Json height = Json::object(
        {{"id", "rv-te-height"},
         {"kind", "assumed"},
         {"questionId", "q-te-height"},
         {"question", "How high do the partitions run?"},
         {"reason", "No section gives the stud height; the scope says to the ceiling grid."},
         {"cost", 2337.72},
         {"facts",
          Json::array({Json::object(
                           {{"path", "partition.height_m"},
                            {"chosen", 2.7},
                            {"confidence", 0.62},
                            {"options",
                             Json::array({Json::object({{"value", 2.7},
                                                        {"probability", 0.62},
                                                        {"describes", "To the ceiling grid"},
                                                        {"agree", Json::array({Json::object(
                                                                      {{"source", "scope_of_works"},
                                                                       {"detail", "partitions to the ceiling grid"}})})}}),
                                          Json::object({{"value", 3.1},
                                                        {"probability", 0.38},
                                                        {"describes", "Through to the slab"},
                                                        {"disagree", Json::array({Json::object(
                                                                         {{"source", "section_A_A"},
                                                                          {"detail", "grid shown at 2700"}})})}})})}}),
                       Json::object({{"path", "partition.board_both_faces"},
                                     {"chosen", true},
                                     {"options", Json::array({Json::object({{"value", true}, {"probability", 0.9}}),
                                                              Json::object({{"value", false}, {"probability", 0.1}})})}})})},
         {"marks", Json::array({reviewMarkJson("te-mk-wall", 2), reviewMarkJson("te-mk-kitchen", 1),
                                reviewMarkJson("te-mk-living", 1)})},
         {"lines", Json::array({Json::object({{"item", "Metal stud partition"}, {"unit", "m2"}, {"quantity", 46.2},
                                              {"cost", 1432.2}, {"unitPrice", 31}}),
                                Json::object({{"item", "Plasterboard, both faces"}, {"unit", "m2"}, {"quantity", 92.4},
                                              {"cost", 905.52}, {"unitPrice", 9.8}})})}});
    // Without a rate, the item states no cost, its line has a cost of 0 and no unit price, and the
    // chosen value is null. The options have no probabilities either, so nothing marks one as the
    // likelier.
    Json model = Json::object(
        {{"id", "rv-te-screed"},
         {"kind", "decision_model"},
         {"questionId", "q-te-screed"},
         {"question", "Which screed build-up does the floor take?"},
         {"facts", Json::array({Json::object({{"path", "floor.screed/type"},
                                              {"chosen", nullptr},
                                              {"options", Json::array({Json::object({{"value", "bonded"}}),
                                                                       Json::object({{"value", "unbonded"}})})}})})},
         {"marks", Json::array({reviewMarkJson("te-mk-living", 1)})},
         {"lines", Json::array({Json::object({{"item", "Floor screed"}, {"unit", "m2"}, {"quantity", 118}, {"cost", 0}})})}});
    // A question about what a mark is has no lines and no cost. In their place it names another
    // mark as an alternative, in the same form as the marks it is about.
    Json identity = Json::object(
        {{"id", "rv-te-identity"},
         {"kind", "identity"},
         {"questionId", "q-te-identity"},
         {"question", "Is Partition A a wall or a glazed screen?"},
         {"facts", Json::array({Json::object({{"path", "mark.kind"},
                                              {"chosen", "wall"},
                                              {"confidence", 0.55},
                                              {"options", Json::array({Json::object({{"value", "wall"}, {"probability", 0.55}}),
                                                                       Json::object({{"value", "glazed screen"},
                                                                                     {"probability", 0.45}})})}})})},
         {"marks", Json::array({reviewMarkJson("te-mk-wall", 2)})},
         {"alternatives", Json::array({reviewMarkJson("te-mk-kitchen", 1)})}});
    return Json::object({{"items", Json::array({height, model, identity})}});
}

Json tenderPoolJson() {
    auto proposal = [](const char* id, const char* mark, const char* before, const char* after) {
        // The values before and after are lists of line item ids written as JSON text inside a
        // string, so they have to be parsed a second time.
        return Json::object({{"id", id},
                             {"subjectType", "OVERLAY"},
                             {"subjectUid", mark},
                             {"field", "lineItems"},
                             {"beforeValue", before},
                             {"proposedValue", after},
                             {"state", "PROPOSED"},
                             {"reasoning", "{}"}});
    };
    // The first proposal adds the plasterboard to the partition, which already has the studs; the
    // second takes the only item away from the kitchen and leaves an empty list. One adds and one
    // removes, so both directions can be shown.
    return Json::array({proposal("pp-te-1", "te-mk-wall", R"(["li-te-studs"])", R"(["li-te-studs","li-te-board"])"),
                        proposal("pp-te-2", "te-mk-kitchen", R"(["li-te-floor"])", "[]")});
}

}  // namespace

namespace {

Json damageReportsJson() {
    const auto report = [](const char* id, const char* name, const char* status, const char* updatedAt) {
        Json r = Json::object({{"id", id},
                               {"name", name},
                               {"contentFormat", "HTML"},
                               {"status", status},
                               {"createdAt", "2026-12-01T08:00:00Z"},
                               {"assessment", Json::object({{"id", "asm-damage"}})}});
        // A report without an update time has no such member, which is what makes the first one in
        // the list the untimed one.
        if (updatedAt) r["updatedAt"] = updatedAt;
        return r;
    };
    // Out of order on purpose: the list shows them newest first, the untimed one last.
    return Json::array({report("rep-damage-scope", "Scope of works draft", "NOT_STARTED", nullptr),
                        report("rep-damage-insurer", "Insurer summary", "COMPLETED", "2026-12-10T16:00:00Z"),
                        report("rep-damage-storm", "Storm damage report", "IN_PROGRESS", "2026-12-14T09:30:00Z")});
}

}  // namespace

void addReportRoutes(FakeBackend& backend) {
    // Any other assessment, known or not, gets an empty list with status 200; this route does not
    // answer with an error.
    backend.on("GET", "/go-api/assessments/:id/reports", [](const LoggedRequest& request) {
        const bool damage = request.params.at("id") == "asm-damage";
        return Reply::json(200, Json::object({{"reports", damage ? damageReportsJson() : Json::array()}}));
    });
    backend.on("GET", "/go-api/reports", [](const LoggedRequest&) {
        Json roles = Json::array();
        // The list across assessments wraps each report in a role, whose id is the report's with
        // "role-" before it. It is made from the same reports as the route above, so the two
        // cannot differ.
        for (const Json& report : damageReportsJson()) {
            roles.push_back(Json::object({{"id", "role-" + report.value("id", "")}, {"report", report}}));
        }
        return Reply::json(200, Json::object({{"userRoles", roles}}));
    });
    // No saved templates yet: the generation dialog offers only the built-in ones.
    backend.on("GET", "/go-api/report-templates", Reply::json(200, Json::object({{"templates", Json::array()}})));
}

void addTenderReviewRoutes(FakeBackend& backend) {
    backend.on("GET", "/go-api/assessments/:id/review-items", [](const LoggedRequest& request) {
        // An assessment without questions answers with the same shape and an empty list, so a
        // client needs no separate case.
        if (request.params.at("id") != "asm-tender") return Reply::json(200, Json::object({{"items", Json::array()}}));
        return Reply::json(200, tenderReviewItemsJson());
    });
    // A preview says what a taller partition would write; an answer applies to every mark it names.
    backend.on("POST", "/go-api/assessments/:id/review-items/answer", [](const LoggedRequest& request) {
        // An absent "preview" counts as a real answer. The marks are read through a pointer into
        // the parsed body, so the body has to stay alive until the loop is done; a body without a
        // list of marks gives a count of 0 and an empty result.
        const Json body = Json::parse(request.body);
        const bool preview = body.value("preview", false);
        const Json* marks = body.findMember("annotationIds");
        Json results = Json::array();
        const std::size_t count = marks && marks->is_array() ? marks->size() : 0;
        for (std::size_t i = 0; i < count; ++i) {
            // One result per mark, in the order asked. A preview adds the rows that would be
            // written and those that would go, 17.8 in place of 15.4 square metres, the same for
            // each mark whatever value was sent.
            Json result = Json::object({{"annotationId", marks->at(i)}});
            if (preview) {
                result["filing"] = Json::object(
                    {{"message", ""},
                     {"rows", Json::array({Json::object({{"item", "Metal stud partition"}, {"unit", "m2"}, {"value", 17.8}})})},
                     {"removed", Json::array({Json::object({{"item", "Metal stud partition"}, {"unit", "m2"}, {"value", 15.4}})})}});
            }
            results.push_back(std::move(result));
        }
        // A preview reports nothing as applied, and an answer reports all the marks it named.
        // Nothing is kept in either case: the handler has no state, so the questions come back
        // unchanged when they are read again.
        return Reply::json(200, Json::object({{"results", results},
                                              {"applied", preview ? 0 : static_cast<std::int64_t>(count)},
                                              {"failed", 0},
                                              {"preview", preview}}));
    });
    backend.on("GET", "/go-api/pm/projects/:id/proposals", [](const LoggedRequest& request) {
        // The pool is a bare array and not wrapped in an object, for the tender and for other
        // projects alike.
        return Reply::json(200, request.params.at("id") == "asm-tender" ? tenderPoolJson() : Json::array());
    });
}

std::shared_ptr<FakeStore> serveEstate(std::shared_ptr<const FakeEstate> estate, FakeBackend& backend,
                                       FakeStorage* storage) {
    // The store is new and therefore empty, so seedStore always fills it. Seeding comes before the
    // routes are registered, so no request can meet a half-filled store. The store is handed back
    // so that the caller can read or change what the routes serve.
    auto store = std::make_shared<FakeStore>();
    seedStore(*estate, *store, storage);
    serveStore(store, backend,
               {.missingAssessmentIds = estate->missingAssessmentIds,
                .failingAssessmentIds = estate->failingAssessmentIds});
    return store;
}

namespace {

Json toolPoint(double x, double y) { return Json::object({{"x", x}, {"y", y}}); }

Json toolRect(double x0, double y0, double x1, double y1) {
    // The corners go round the rectangle starting at (x0, y0), first along x. The first corner is
    // not repeated at the end, so a reader has to close the ring itself. Coordinates are fractions
    // of the page, like those of the marks.
    return Json::array({toolPoint(x0, y0), toolPoint(x1, y0), toolPoint(x1, y1), toolPoint(x0, y1)});
}

bool groundFloorPlan(const LoggedRequest& request) {
    // Reads the parameters :a and :f, so it fits only routes built on the page prefix in
    // addDrawingToolRoutes. The page number is not looked at: any page of that drawing gets the
    // same answers.
    return request.params.at("a") == "asm-tender" && request.params.at("f") == "te-dwg-gf";
}

Json kitchenRegion() {
    // Four edges for the four sides of the ring, three that follow drawn lines and one that is an
    // opening 910 mm wide. The same width appears as 0.91 m on the opening in the list of
    // candidates.
    Json fitted = Json::object({{"fitted", true}});
    return Json::object({{"points", toolRect(0.18, 0.22, 0.42, 0.48)},
                         {"areaM2", 14.2},
                         {"edges", Json::array({fitted, fitted, fitted,
                                                Json::object({{"opening", true}, {"widthMM", 910}})})},
                         {"source", "trace"}});
}

}  // namespace

void addDrawingToolRoutes(FakeBackend& backend) {
    // The routes below are made by adding a tool's name to this, so they share their parameter
    // names with groundFloorPlan and depend on the slash at the end.
    const std::string page = "/go-api/assessments/:a/files/:f/pages/:n/";
    // Handlers take a copy of this reply, since they run after this function has returned. A
    // drawing that cannot be read is answered with status 200 and "success" false, so a client has
    // to look into the body and not just at the status.
    const Json nothing = Json::object({{"success", false}, {"message", "Nothing was read on this drawing."}});
    backend.on("POST", page + "trace-region", [nothing](const LoggedRequest& request) {
        if (!groundFloorPlan(request)) return Reply::json(200, nothing);
        const Json body = Json::parse(request.body);
        Json regions = Json::array({kitchenRegion()});
        // A stroke across the sheet, sent as "path", gets the living room in addition to the
        // kitchen; a request without one gets the kitchen alone. Only the member's presence
        // counts, not where the stroke runs.
        if (body.contains("path")) regions.push_back(Json::object({{"points", toolRect(0.42, 0.22, 0.62, 0.48)}, {"areaM2", 11.6}}));
        return Reply::json(200, Json::object({{"success", true}, {"regions", std::move(regions)},
                                              {"message", "Filled the rooms the stroke ran through"}}));
    });
    backend.on("POST", page + "combine-regions", [nothing](const LoggedRequest& request) {
        if (!groundFloorPlan(request)) return Reply::json(200, nothing);
        // The answer is the two traced regions joined: together they span 0.18 to 0.62, and 14.2 +
        // 11.6 = 25.8 square metres. It does not depend on the regions the request sends, so it
        // fits only those two.
        return Reply::json(200, Json::object({{"success", true}, {"message", "Joined into one area"},
                                              {"regions", Json::array({Json::object({{"points", toolRect(0.18, 0.22, 0.62, 0.48)}, {"areaM2", 25.8}})})}}));
    });
    backend.on("POST", page + "segment", [nothing](const LoggedRequest& request) {
        if (!groundFloorPlan(request)) return Reply::json(200, nothing);
        // The first two cells have the same rings and areas as the regions of the trace route, so
        // the tools agree about one room. The index counts from 0 and follows the order of the
        // list.
        auto cell = [](int index, const char* label, Json ring, double area, double length) {
            return Json::object({{"index", index}, {"points", std::move(ring)}, {"areaM2", area}, {"lengthM", length},
                                 {"backedFraction", 0.92}, {"labels", Json::array({label})}});
        };
        return Reply::json(200, Json::object({{"success", true},
                                              {"cells", Json::array({cell(0, "Kitchen", toolRect(0.18, 0.22, 0.42, 0.48), 14.2, 15.6),
                                                                     cell(1, "Living", toolRect(0.42, 0.22, 0.62, 0.48), 11.6, 13.8),
                                                                     cell(2, "Bed 1", toolRect(0.18, 0.48, 0.42, 0.72), 10.4, 13.0)})}}));
    });
    // Other drawings get an empty list here and not the shared reply of the other tools, so there
    // is no "success" member to test.
    backend.on("GET", page + "candidates", [](const LoggedRequest& request) {
        Json list = Json::array();
        if (groundFloorPlan(request)) {
            // Three parallel walls across the plan, w0 to w2, at the heights where the segment
            // route's cells begin and end. The opening added after them names w1, the middle one,
            // as its wall, so the walls' ids have to keep this numbering.
            const double ys[] = {0.22, 0.48, 0.72};
            for (int i = 0; i < 3; ++i)
                list.push_back(Json::object({{"id", "w" + std::to_string(i)}, {"kind", "wall"}, {"filable", true}, {"lengthM", 8.4},
                                             {"chain", Json::array({toolPoint(0.18, ys[i]), toolPoint(0.62, ys[i])})}}));
            list.push_back(Json::object({{"id", "o0"}, {"kind", "opening"}, {"hostWallId", "w1"}, {"widthM", 0.91}}));
            list.push_back(Json::object({{"id", "r0"}, {"kind", "space"}, {"ring", toolRect(0.18, 0.22, 0.42, 0.48)}, {"labels", Json::array({"Kitchen"})}}));
            list.push_back(Json::object({{"id", "r1"}, {"kind", "space"}, {"ring", toolRect(0.42, 0.22, 0.62, 0.48)}, {"labels", Json::array({"Living"})}}));
        }
        return Reply::json(200, Json::object({{"pageNumber", std::stoi(request.params.at("n"))}, {"candidates", std::move(list)},
                                              {"message", list.empty() ? "No walls were read on this drawing." : ""}}));
    });
    backend.on("POST", page + "outline-corners", [nothing](const LoggedRequest& request) {
        if (!groundFloorPlan(request)) return Reply::json(200, nothing);
        const Json body = Json::parse(request.body);
        Json corners = Json::array();
        const std::size_t count = body.contains("corners") ? body.at("corners").size() : 0;
        // The points sent are returned as they came, with one entry per point saying what it was
        // fitted to. The first is reported as fitted to nothing and the others to a vertex, so
        // both outcomes appear as soon as two points are sent. A request without corners gets
        // empty lists.
        for (std::size_t i = 0; i < count; ++i) corners.push_back(Json::object({{"kind", i == 0 ? "none" : "vertex"}}));
        return Reply::json(200, Json::object({{"success", true}, {"points", body.contains("corners") ? body.at("corners") : Json::array()},
                                              {"corners", std::move(corners)}, {"areaM2", 22.5}, {"alongInkFraction", 0.96}}));
    });
    backend.on("POST", page + "count-symbol", [nothing](const LoggedRequest& request) {
        if (!groundFloorPlan(request)) return Reply::json(200, nothing);
        Json instances = Json::array();
        for (int i = 0; i < 6; ++i) {
            // Six small squares in a row, 0.03 wide and 0.07 apart, from 0.2 to 0.58 across. Only
            // the first has a text near it; the others have an empty one.
            const double x = 0.2 + 0.07 * i;
            instances.push_back(Json::object({{"ring", toolRect(x, 0.205, x + 0.03, 0.235)}, {"nearby", i == 0 ? "D1" : ""}}));
        }
        return Reply::json(200, Json::object({{"success", true}, {"instances", std::move(instances)}, {"picked", 0},
                                              {"identity", "block-insert"}}));
    });
    backend.on("POST", page + "frame", [nothing](const LoggedRequest& request) {
        // A refusal has the shape of a normal answer with no runs, along with the shared message,
        // and no "success" member, unlike the other tools that share the reply.
        if (!groundFloorPlan(request)) return Reply::json(200, Json::object({{"runs", Json::array()}, {"message", nothing.at("message")}}));
        Json members = Json::array();
        for (int i = 0; i < 8; ++i) {
            // Eight narrow members side by side. At 4050 mm each they make up the run's total of
            // 32400 mm, which is written out below and has to follow when their number or length
            // changes.
            const double x = 0.66 + 0.012 * i;
            members.push_back(Json::object({{"ring", toolRect(x, 0.22, x + 0.004, 0.48)}, {"length_mm", 4050}}));
        }
        return Reply::json(200, Json::object({{"runs", Json::array({Json::object({{"name", "Rafter"}, {"members", std::move(members)},
                                                                                   {"total_length_mm", 32400}, {"spacing_mm", 600}})})},
                                              {"picked", 0}}));
    });
}

namespace {

Json twinElementJson(const char* guid, const char* mark, const char* name, const char* kind, int page,
                     Json lineItems, Json extra = Json::object()) {
    // The file and the storey are the same for all elements, and the element's own mark is
    // repeated in its list of marks. The ids of the marks and line items are those of the tender,
    // so that choosing an element can lead to the plan and to the price.
    Json element = Json::object({{"guid", guid},
                                 {"markId", mark},
                                 {"name", name},
                                 {"kind", kind},
                                 {"fileId", "te-dwg-gf"},
                                 {"page", page},
                                 {"storey", "L1"},
                                 {"lineItemIds", std::move(lineItems)},
                                 {"marks", Json::array({Json::object({{"markId", mark}, {"name", name}, {"kind", kind}, {"page", page}})})}});
    // Written last, so an extra member could replace one of the common ones; the callers here use
    // it only to add values, materials and geometry.
    for (auto it = extra.begin(); it != extra.end(); ++it) element[it.key()] = it.value();
    return element;
}

Json tenderTwinManifestJson() {
    // The values of the two floors repeat those of the marks in groundFloorPlan, 18.4 and 26.1,
    // and both are linked to the floor screed. Only the kitchen names a material, so the living
    // room shows an element without any.
    Json kitchen = twinElementJson("tw-te-kitchen", "te-mk-kitchen", "Kitchen floor", "floor", 1,
                                   Json::array({"li-te-floor"}),
                                   Json::object({{"value", 18.4}, {"unit", "m2"}, {"materialNames", Json::array({"Screed"})}}));
    Json living = twinElementJson("tw-te-living", "te-mk-living", "Living room floor", "floor", 1,
                                  Json::array({"li-te-floor"}), Json::object({{"value", 26.1}, {"unit", "m2"}}));
    // The wall's face is its length times its height: 7.9 × (2.7 - 0) = 21.33 square metres. The
    // height appears again as the one figure that can be edited, so the two have to be kept equal.
    // Among the three elements only this one has a component, a face, planes and something to
    // edit.
    Json wall = twinElementJson(
        "tw-te-wall", "te-mk-wall", "Partition A", "wall", 2, Json::array({"li-te-studs"}),
        Json::object({{"value", 7.9},
                       {"unit", "m"},
                       {"componentId", "cmp-te-partition"},
                       {"materialNames", Json::array({"Metal stud", "Plasterboard"})},
                       {"face", Json::object({{"baseZ", 0}, {"topZ", 2.7}, {"totalM2", 21.33}, {"topZWitness", "schedule"},
                                              {"provisional", true}})},
                       {"planes", Json::array({Json::object({{"tag", "L1"}, {"aboveM2", 6.1}, {"belowM2", 2.3}})})},
                       {"editable", Json::object({{"figures", Json::array({Json::object({{"field", "height"}, {"value", 2.7},
                                                                                         {"unit", "m"}, {"label", "Height"}})})}})}}));
    // The second plane states an area below it and none above, so a reader has to allow for the
    // absent member.
    return Json::object({{"links", Json::array({wall, kitchen, living})},
                         {"planes", Json::array({Json::object({{"tag", "L1"}, {"aboveM2", 14.2}, {"belowM2", 3.0}}),
                                                 Json::object({{"tag", "L2"}, {"belowM2", 1.0}})})}});
}

}  // namespace

void addTenderTwinRoutes(FakeBackend& backend) {
    // The model page runs on its own loopback origin: the service lets it read the model.
    auto shared = [](Reply reply) {
        // Adds the headers a browser asks for before it lets a page from another origin read a
        // reply. Allowing the Authorization header matters because the browser blocks a request
        // that carries it otherwise.
        return reply.withHeader("Access-Control-Allow-Origin", "*")
            .withHeader("Access-Control-Allow-Headers", "Authorization")
            .withHeader("Access-Control-Allow-Methods", "GET");
    };
    // A request with an Authorization header to another origin is preceded by an OPTIONS request
    // from the browser, so both paths need this route besides their GET. The reply has the headers
    // and no body.
    for (const char* path : {"/go-api/assessments/:id/twin/manifest", "/go-api/assessments/:id/twin"}) {
        backend.on("OPTIONS", path, [shared](const LoggedRequest&) { return shared(Reply::empty(204)); });
    }
    backend.on("GET", "/go-api/assessments/:id/twin/manifest", [shared](const LoggedRequest& request) {
        // The refusal goes through the same helper as the answer, because a page could not read
        // the status or the error of a reply that lacks the headers.
        if (request.params.at("id") != "asm-tender") return shared(Reply::json(404, Json::object({{"error", "no model yet"}})));
        return shared(Reply::json(200, tenderTwinManifestJson()));
    });
    backend.on("GET", "/go-api/assessments/:id/twin", [](const LoggedRequest& request) {
        if (request.params.at("id") != "asm-tender") return Reply::json(404, Json::object({{"error", "no model yet"}}));
        // The count is written out and stands for the three links of the manifest: the wall, the
        // kitchen and the living room. It has to be raised by hand when an element is added there.
        return Reply::json(200, Json::object({{"elements", 3}}));
    });
    // A section edit re-derives the partition's line item; a locked one keeps its quantity.
    backend.on("PATCH", "/go-api/assessments/:id/component-sections", [](const LoggedRequest&) {
        // The same answer for any assessment and any edit, with neither the store nor the manifest
        // changed, so the model shows its old height when it is read again.
        return Reply::json(200, Json::object({{"updated", 1},
                                              {"rederived", Json::array({Json::object({{"kind", "LINE_ITEM"},
                                                                                       {"status", "UPDATED"}})})}}));
    });
}

}  // namespace testing_support
