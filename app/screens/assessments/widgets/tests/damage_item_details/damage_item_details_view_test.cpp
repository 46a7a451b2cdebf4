// The damage item details view on screen: which sections show, title editing,
// the compliance card, description and explanation, the compiled document and
// what an update of the item keeps.

#include "app/screens/assessments/document/remote_ui_assessment_document_view.h"
#include "app/screens/assessments/widgets/damage_item_details_view.h"
#include "app/screens/assessments/widgets/line_items/line_item_source_chips.h"
#include "app/screens/assessments/widgets/tests/details_tab/details_fixture.h"
#include "testing/remote_ui_compiler.h"
#include "vondi_common/models/damage_item.h"
#include "vondi_common/models/remote_ui_document.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <string>
#include <vector>

namespace quillory::details_testing {
namespace {

using testing_support::findByName;
using testing_support::findByType;
using testing_support::findLabelByText;
using testing_support::pumpUntil;
using testing_support::pumpUntilIdle;
using Keys = std::vector<std::string>;

// A document with a single text bound to the item's name, so the label on screen shows which data
// the document was given.
constexpr const char* kDocument =
    R"({"imports": ["quillory"], "components": {"root": {"$": "widget", "name": "Text",
        "args": {"value": {"$": "data", "path": ["damageItem", "identity", "name"]}}}}})";

// Compiles kDocument and declares the given widget names with it. The names are passed on as they
// are, so a case can declare ComplianceList although the document itself only draws a text.
Json documentJson(std::vector<std::string> widgets) {
    return testing_support::compileRemoteUiDocument(
               kDocument, {.surface = "damageItem.details", .events = {"openImage"}, .widgets = std::move(widgets)})
        .toJson();
}

// Numbered compliance entries from c1 to cn. They carry only an id and a code, so category, status
// and description are left to their defaults.
Json entries(int n) {
    Json list = Json::array();
    for (int i = 1; i <= n; ++i) {
        list.push_back(Json::object({{"id", "c" + std::to_string(i)}, {"code", "Code " + std::to_string(i)}}));
    }
    return list;
}

// Holds one details view and records what it reports to its host: changed fields, citations to
// jump to, and how often compliance and close were asked for.
class DamageDetailsTest : public DetailsTabTest {
protected:
    DamageItemDetailsView* view = nullptr;
    std::vector<FieldChanges> updates;
    std::vector<vondi::LineItemCitation> jumps;
    int compliance = 0;
    int closes = 0;

    // Items get the id "d1" unless the case sets one, so successive calls describe the same item
    // and count as updates of it. A different id makes the view treat the item as another one.
    DamageItemDetailsViewInputs inputs(Json json, bool readOnly = false, bool canJump = true) {
        if (!json.contains("id")) json["id"] = "d1";
        DamageItemDetailsViewInputs in{.damageItem = vondi::DamageItem::fromJson(json),
                                       .onUpdate = [this](FieldChanges c) { updates.push_back(std::move(c)); },
                                       .onShowCodeCompliance = [this] { ++compliance; },
                                       .onClose = [this] { ++closes; },
                                       .readOnly = readOnly};
        // Without canJump the callback is left unset instead of being set to do nothing, because
        // its absence is how the inputs say that jumping is not possible.
        if (canJump) in.onJumpToCitation = [this](const vondi::LineItemCitation& c) { jumps.push_back(c); };
        return in;
    }
    // Creates a new view, inside a scrolled window when asked. The parent matters because the
    // close footer depends on it.
    DamageItemDetailsView& open(DamageItemDetailsViewInputs in, bool scrolling = false) {
        view = Gtk::manage(new DamageItemDetailsView(screenRef(), std::move(in)));
        if (scrolling) {
            auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
            scroller->add(*view);
            show(scroller);
        } else {
            show(view);
        }
        return *view;
    }
    // Updates the view that is already open, as a host does when its item changes, and lets the
    // redraw finish before anything is checked.
    void put(DamageItemDetailsViewInputs in) {
        view->setInputs(std::move(in));
        pumpUntilIdle();
    }
    // Searches below the view only, and gives null when there is no such widget.
    Gtk::Widget* part(const std::string& name) { return findByName(*view, name); }
    void press(const std::string& name) {
        auto* button = dynamic_cast<Gtk::Button*>(part(name));
        // A failed assertion here leaves only this helper, so the calling test goes on; the
        // message names the button that was missing.
        ASSERT_NE(button, nullptr) << name;
        testing_support::click(*button);
        pumpUntilIdle();
    }
    std::string text(Gtk::Widget* root) {
        auto* label = dynamic_cast<Gtk::Label*>(root);
        // The marker keeps a missing widget, or one that is not a label, apart from a label with
        // empty text.
        return label ? std::string(label->get_text()) : "<none>";
    }
};

// Without a document, facts, materials and fix method appear only when they have values, while
// compliance, description and explanation are there even when empty. A document replaces all of
// these. An image and compliance entries are then added live below it, the entries only if the
// document does not declare the compliance widget itself.
TEST_F(DamageDetailsTest, TheSectionsFollowTheItemAndItsDocument) {
    const Json image = Json::object({{"id", "ph1"}, {"name", "Roof"}});
    const struct {
        const char* what;
        Json json;
        Keys keys;
    } cases[] = {
        {"no document",
         Json::object({{"name", "Stain"}, {"severity", "High"}, {"materials", "Tiles"}, {"fixMethod", "Refix"}}),
         {"damage_item_details_id", "damage_item_details_title_section", "damage_item_details_classification",
          "damage_item_details_materials", "damage_item_details_fix_method", "damage_item_details_compliance",
          "damage_item_details_description", "damage_item_details_explanation"}},
        {"details HTML of spaces", Json::object({{"detailsHtml", "   \n "}}),
         {"damage_item_details_id", "damage_item_details_title_section", "damage_item_details_compliance",
          "damage_item_details_description", "damage_item_details_explanation"}},
        {"a document alone", Json::object({{"details", documentJson({"Text"})}, {"codeCompliances", Json::array()}}),
         {"damage_item_details_document"}},
        {"a document, an image and entries",
         Json::object({{"details", documentJson({"Text"})}, {"assessmentImage", image}, {"codeCompliances", entries(2)}}),
         {"damage_item_details_document", "damage_item_details_live_evidence", "damage_item_details_live_compliance"}},
        {"a document that lists compliance itself",
         Json::object({{"details", documentJson({"Text", "ComplianceList"})}, {"codeCompliances", entries(2)}}),
         {"damage_item_details_document"}},
    };
    // One view goes through all the cases, so each of them also checks that the sections of the
    // case before it have gone.
    open(inputs(Json::object()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        put(inputs(c.json));
        EXPECT_EQ(view->sectionKeys(), c.keys);
        for (const auto& key : c.keys) {
            auto* section = part(key);
            ASSERT_NE(section, nullptr) << key;
            // The key list alone could name a section that is hidden or was never placed, so each
            // one must also be on screen.
            EXPECT_TRUE(section->get_mapped()) << key;
        }
    }
    // Without a document: the id line reads as it is.
    put(inputs(Json::object({{"id", "d9"}})));
    EXPECT_EQ(text(part("damage_item_details_id")), "ID: d9");
}

TEST_F(DamageDetailsTest, OnlyAScrollingParentGivesTheCloseFooter) {
    open(inputs(Json::object()));
    // The footer exists in both cases; only its visibility depends on the parent.
    EXPECT_FALSE(part("damage_item_details_close")->get_mapped());

    // The first view leaves the host before the second is opened, because both contain parts with
    // the same names. From here on, view must not be used until open() has set it again.
    host->remove(*view);
    pumpUntilIdle();
    open(inputs(Json::object()), true);
    ASSERT_TRUE(part("damage_item_details_close")->get_mapped());
    EXPECT_EQ(dynamic_cast<Gtk::Button*>(part("damage_item_details_close"))->get_label(), "Close");
    press("damage_item_details_close");
    EXPECT_EQ(closes, 1);
}

TEST_F(DamageDetailsTest, TheTitleIsEditedInPlaceAndAlwaysWritesTheName) {
    const struct {
        const char* what;
        Json json;
        std::string title, field;
    } cases[] = {
        {"type", Json::object({{"damageType", "FIRE"}, {"name", "Scorch"}}), "Fire", "Fire"},
        {"name", Json::object({{"name", "Scorch"}}), "Scorch", "Scorch"},
        {"neither", Json::object(), "Unknown Damage", ""},
    };
    open(inputs(Json::object()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The count is checked per case, so the saves of earlier cases must not add up.
        updates.clear();
        put(inputs(c.json));
        EXPECT_EQ(text(part("damage_item_details_title")), c.title);
        press("damage_item_details_title_edit");
        ASSERT_TRUE(view->isEditingTitle());
        auto* field = dynamic_cast<Gtk::Entry*>(part("damage_item_details_title_field"));
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(std::string(field->get_text()), c.field);
        EXPECT_TRUE(field->has_focus());
        // Saved unchanged: the name becomes what the field held; a typed item still shows its type.
        press("damage_item_details_title_save");
        EXPECT_FALSE(view->isEditingTitle());
        ASSERT_EQ(updates.size(), 1u);
        // An edit writes the name even when the title came from the type. For the item of type
        // FIRE named "Scorch" the field holds "Fire", so saving it unchanged sends the name
        // "Fire". An item with neither sends an empty name.
        EXPECT_EQ(updates[0], (FieldChanges{{"name", Json(c.field)}}));
        // The view does not take over the saved text by itself: the title still follows the item
        // it was last given, and a new one comes only with new inputs.
        EXPECT_EQ(text(part("damage_item_details_title")), c.title);
    }

    // A typed name is sent; cancel sends nothing.
    updates.clear();
    put(inputs(Json::object({{"name", "Scorch"}})));
    press("damage_item_details_title_edit");
    // The field takes focus with its text selected: typing replaces it.
    testing_support::typeInto(*view, "damage_item_details_title_field", "Scorch mark");
    press("damage_item_details_title_save");
    // One update from the save, holding just the name field.
    EXPECT_EQ(updates, (std::vector<FieldChanges>{{{"name", Json("Scorch mark")}}}));
    press("damage_item_details_title_edit");
    testing_support::typeInto(*view, "damage_item_details_title_field", "x");
    press("damage_item_details_title_cancel");
    EXPECT_FALSE(view->isEditingTitle());
    EXPECT_EQ(updates.size(), 1u);

    // The same item updated keeps the edit and its text; another item ends it unsaved.
    press("damage_item_details_title_edit");
    testing_support::typeInto(*view, "damage_item_details_title_field", "Scorch 2");
    // Same id, new severity: the item counts as updated, so the open field and the unsaved text in
    // it must survive the redraw.
    put(inputs(Json::object({{"name", "Scorch"}, {"severity", "Low"}})));
    ASSERT_TRUE(view->isEditingTitle());
    EXPECT_EQ(std::string(dynamic_cast<Gtk::Entry*>(part("damage_item_details_title_field"))->get_text()), "Scorch 2");
    // A different id means another item. Keeping the field open would let a save write the old
    // item's text into the new one, so the edit ends, and the count below shows that it ended
    // without sending anything.
    put(inputs(Json::object({{"id", "d2"}, {"name", "Other"}})));
    EXPECT_FALSE(view->isEditingTitle());
    EXPECT_EQ(part("damage_item_details_title_field"), nullptr);
    EXPECT_EQ(text(part("damage_item_details_title")), "Other");
    EXPECT_EQ(updates.size(), 1u);

    // Read-only: plain text, nothing to tap.
    put(inputs(Json::object({{"name", "Scorch"}}), true));
    EXPECT_EQ(text(part("damage_item_details_title")), "Scorch");
    // The edit button is not created at all in read-only mode, as opposed to being disabled or
    // hidden.
    EXPECT_EQ(part("damage_item_details_title_edit"), nullptr);
}

TEST_F(DamageDetailsTest, NamesAndTextsFromTheServerArePlainText) {
    // Each value holds tags that Pango markup would understand. Read as markup, the tags would be
    // missing from the label's text, and the lone "&" would not even parse.
    open(inputs(Json::object({{"name", "<b>Bold</b> & co"}, {"materials", "<i>tiles</i>"},
                              {"codeCompliances", Json::array({Json::object({{"id", "c1"}, {"code", "<u>AS</u>"}})})}})));
    EXPECT_EQ(text(part("damage_item_details_title")), "<b>Bold</b> & co");
    EXPECT_NE(findLabelByText(*part("damage_item_details_materials"), "<i>tiles</i>"), nullptr);
    EXPECT_NE(findLabelByText(*part("damage_item_details_compliance"), "<u>AS</u>"), nullptr);
}

TEST_F(DamageDetailsTest, TheComplianceCardShowsThreeEntriesAndOpensTheDetails) {
    const struct {
        const char* what;
        Json list;
        int rows;
        std::string more;
    } cases[] = {
        {"none", Json(nullptr), 0, ""},
        {"empty", Json::array(), 0, ""},
        {"three", entries(3), 3, "Details"},
        {"five", entries(5), 3, "+2 more"},
    };
    open(inputs(Json::object()));
    // Every case runs in both modes, because read-only stops editing but must not stop the
    // compliance details from opening.
    for (bool readOnly : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (readOnly ? " read-only" : ""));
            Json json = Json::object();
            // A null list leaves the key out altogether, so an item without the field and one with
            // an empty list are both covered.
            if (!c.list.is_null()) json["codeCompliances"] = c.list;
            put(inputs(json, readOnly));
            auto* card = part("damage_item_details_compliance");
            ASSERT_NE(card, nullptr);
            EXPECT_NE(findLabelByText(*card, "Code Compliance"), nullptr);
            // At most three entries are drawn, however many there are: with five, three rows
            // appear and the link counts the other two.
            EXPECT_EQ(testing_support::findAllByName(*card, "compliance_code").size(), std::size_t(c.rows));
            compliance = 0;
            if (c.rows == 0) {
                EXPECT_NE(findLabelByText(*card, "No data"), nullptr);
                press("damage_item_details_compliance_empty");
            } else {
                EXPECT_NE(findLabelByText(*part("damage_item_details_compliance_more"), c.more), nullptr);
                press("damage_item_details_compliance_more");
            }
            press("damage_item_details_compliance_open");
            // The card can be opened from two places, its body and its header button, and each
            // press must call the host exactly once. The body part is the "No data" area when
            // there are no entries and the link below them otherwise.
            EXPECT_EQ(compliance, 2);
        }
    }

    // One entry's badges, code and shortened description.
    const std::string sixty(60, 'd');
    // The three entries differ in what they leave out: the first and third have no category, the
    // second has the placeholder as its description, and the third has no description at all.
    put(inputs(Json::object({{"codeCompliances",
                              Json::array({Json::object({{"id", "a"}, {"code", "A1"}, {"description", sixty},
                                                         {"status", "COMPLIANT"}}),
                                           Json::object({{"id", "b"}, {"code", "B1"}, {"category", "SPECIFIC"},
                                                         {"description", "No description"}, {"status", "NON_COMPLIANT"}}),
                                           Json::object({{"id", "c"}, {"code", "C1"}, {"status", "REQUIRED"}})})}})));
    // A missing category reads as GENERAL, and the status decides the name of the badge. Of the 60
    // characters of the first description 50 are shown, and the placeholder gives no excerpt.
    const struct {
        const char* id;
        std::string category, status, excerpt;
    } rows[] = {
        {"a", "GENERAL", "compliance_status_compliant", std::string(50, 'd') + "..."},
        {"b", "SPECIFIC", "compliance_status_non_compliant", ""},
        {"c", "GENERAL", "compliance_status_required", ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.id);
        auto* row = part(std::string("damage_item_details_compliance_entry_") + r.id);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(text(findByName(*row, "compliance_category")), r.category);
        EXPECT_NE(findByName(*row, r.status), nullptr);
        auto* excerpt = findByName(*row, "compliance_excerpt");
        EXPECT_EQ(excerpt ? text(excerpt) : "", r.excerpt);
    }
}

TEST_F(DamageDetailsTest, DescriptionAndExplanationOpenTheEditDialogUnlessReadOnly) {
    const struct {
        const char* what;
        Json json;
        const char* key;
        const char* dialog;
        const char* field;
        std::string initial, empty;
    } cases[] = {
        {"description", Json::object({{"description", "Water **through** the felt"}}), "damage_item_details_description",
         "Edit Description", "description", "Water **through** the felt", ""},
        {"no explanation", Json::object(), "damage_item_details_explanation", "Edit Explanation", "explanation", "",
         "No explanation available"},
        {"no description", Json::object({{"description", ""}}), "damage_item_details_description", "Edit Description",
         "description", "", "No description available"},
    };
    open(inputs(Json::object()));
    for (const auto& c : cases) {
        // The edit button and a tap on the text must lead to the same dialog. The item is put
        // again for each way and never takes over the saved text, so both start from the same
        // initial value.
        for (bool viaButton : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (viaButton ? " button" : " tap"));
            updates.clear();
            put(inputs(c.json));
            auto* card = part(c.key);
            ASSERT_NE(card, nullptr);
            // A case without a placeholder has text, which is drawn as Markdown. The others must
            // show the placeholder label instead.
            if (c.empty.empty()) {
                EXPECT_NE(findByName(*card, "app_markdown_body"), nullptr);
            } else {
                EXPECT_EQ(text(part(std::string(c.key) + "_empty")), c.empty);
            }
            if (viaButton) {
                press(std::string(c.key) + "_edit");
            } else {
                testing_support::tap(*part(std::string(c.key) + "_body"));
                pumpUntilIdle();
            }
            ASSERT_TRUE(pumpUntil([&] { return named("edit_text_field") != nullptr; }));
            EXPECT_EQ(labelText("edit_text_title"), c.dialog);
            auto* field = dynamic_cast<Gtk::TextView*>(named("edit_text_field"));
            ASSERT_NE(field, nullptr);
            // The editor holds the Markdown source with its asterisks, not the rendered text, and
            // an absent value gives an empty field instead of the placeholder.
            EXPECT_EQ(std::string(field->get_buffer()->get_text()), c.initial);
            field->get_buffer()->set_text("New text");
            testing_support::click(*window, "edit_text_confirm");
            // The dialog must have closed before the next round, or the wait for its field would
            // be met by the old one.
            ASSERT_TRUE(pumpUntil([&] { return named("edit_text_field") == nullptr; }));
            // Exactly one update with exactly one field, so editing the description can never
            // touch the explanation or the other way round.
            EXPECT_EQ(updates, (std::vector<FieldChanges>{{{c.field, Json("New text")}}}));
        }
    }

    // Read-only: no edit buttons, and a tap opens nothing.
    put(inputs(Json::object({{"description", "Text"}}), true));
    EXPECT_EQ(part("damage_item_details_description_edit"), nullptr);
    EXPECT_EQ(part("damage_item_details_explanation_edit"), nullptr);
    // With the buttons gone the text itself is the other way in, so the tap is tried as well.
    testing_support::tap(*part("damage_item_details_description_body"));
    pumpUntilIdle();
    EXPECT_EQ(named("edit_text_field"), nullptr);
}

TEST_F(DamageDetailsTest, AnUpdateRedrawsOnlyTheSectionsWhoseValuesChanged) {
    Json json = Json::object({{"name", "Stain"}, {"severity", "High"}, {"materials", "Tiles"},
                              {"codeCompliances", entries(4)}, {"description", "Some *text*"}});
    open(inputs(json));
    const Keys kept{"damage_item_details_title_section", "damage_item_details_materials",
                    "damage_item_details_compliance", "damage_item_details_description"};
    // A mark belongs to one widget instance. A section that is rebuilt comes back without it,
    // while one that is updated in place keeps it, which is what the checks below tell apart.
    for (const auto& key : kept) testing_support::markWidget(*part(key), "before");
    testing_support::markWidget(*part("damage_item_details_classification"), "before");
    // A changed value of the same rows changes its text in the card.
    json["severity"] = "Low";
    put(inputs(json));
    for (const auto& key : kept) EXPECT_TRUE(testing_support::hasMark(*part(key), "before")) << key;
    // The severity changed but the set of rows did not, so the card stays the same widget. The old
    // text must be gone from it and not just joined by the new one.
    EXPECT_TRUE(testing_support::hasMark(*part("damage_item_details_classification"), "before"));
    EXPECT_NE(findLabelByText(*part("damage_item_details_classification"), "Low"), nullptr);
    EXPECT_EQ(findLabelByText(*part("damage_item_details_classification"), "High"), nullptr);
    // A new row draws the card again, in its place between the title and the materials.
    json["damageZone"] = "Loft";
    put(inputs(json));
    for (const auto& key : kept) EXPECT_TRUE(testing_support::hasMark(*part(key), "before")) << key;
    // The zone adds a row, and this time the card is a new one. The other sections must not be
    // rebuilt along with it.
    EXPECT_FALSE(testing_support::hasMark(*part("damage_item_details_classification"), "before"));
    EXPECT_NE(findLabelByText(*part("damage_item_details_classification"), "Loft"), nullptr);
    EXPECT_NE(findLabelByText(*part("damage_item_details_classification"), "Low"), nullptr);
    // Where a section sits in the view, once it is laid out.
    const auto y = [&](const char* key) {
        int x = 0, top = -1;
        // A rebuilt section has no real size until GTK has laid it out, so its height is polled
        // first. If no position is ever found, top stays at -1 and the wait itself reports the
        // failure with the section's key.
        EXPECT_TRUE(pumpUntil([&] {
            return part(key)->get_allocated_height() > 1 && part(key)->translate_coordinates(*view, 0, 0, x, top);
        })) << key;
        return top;
    };
    // Being present is not enough for a rebuilt card: one that was simply appended would end up
    // below the compliance and description sections.
    EXPECT_LT(y("damage_item_details_title_section"), y("damage_item_details_classification"));
    EXPECT_LT(y("damage_item_details_classification"), y("damage_item_details_materials"));
    // Materials down to none: the card goes, and a new line brings it back below the facts.
    json.erase("materials");
    put(inputs(json));
    EXPECT_EQ(part("damage_item_details_materials"), nullptr);
    json["materials"] = "Slate";
    put(inputs(json));
    // The materials come back as a new widget after having been removed, so the order is checked
    // against the neighbours on both sides.
    ASSERT_NE(part("damage_item_details_materials"), nullptr);
    EXPECT_LT(y("damage_item_details_classification"), y("damage_item_details_materials"));
    EXPECT_LT(y("damage_item_details_materials"), y("damage_item_details_compliance"));

    // The document view stays for the same document and data, and takes changed data in place.
    Json documented = Json::object({{"name", "Stain"}, {"details", documentJson({"Text"})},
                                    {"assessmentImage", Json::object({{"id", "ph1"}})}});
    // The same view changes from its own sections to a document here, without being created again.
    put(inputs(documented));
    auto* document = part("damage_item_details_document");
    ASSERT_NE(document, nullptr);
    // The text comes from the item's name through the document's data path, so its arrival shows
    // that the document was drawn with its data.
    ASSERT_TRUE(pumpUntil([&] { return findLabelByText(*document, "Stain") != nullptr; }));
    testing_support::markWidget(*document, "document");
    put(inputs(documented));
    // Equal inputs must leave the document view alone.
    EXPECT_TRUE(testing_support::hasMark(*part("damage_item_details_document"), "document"));
    documented["name"] = "Renamed";
    put(inputs(documented));
    // Changed data reaches the same widget. The mark shows that it was kept, and the new name
    // below shows that it did not simply ignore the update.
    EXPECT_TRUE(testing_support::hasMark(*part("damage_item_details_document"), "document"));
    EXPECT_TRUE(pumpUntil([&] { return findLabelByText(*part("damage_item_details_document"), "Renamed") != nullptr; }));
}

TEST_F(DamageDetailsTest, TheDocumentsEventsAndTheSourceChipReachTheHost) {
    Json json = Json::object({{"details", documentJson({"Text"})},
                              {"assessmentImage", Json::object({{"id", "ph1"}, {"name", "Roof"}})}});
    open(inputs(json));
    // Events are handed straight to the view as the document would send them, so no widget in the
    // document is needed to raise them.
    view->handleDocumentEvent("openCompliance", {});
    EXPECT_EQ(compliance, 1);
    // The image is not the item's own and opening an item has no action here, so neither may lead
    // to a jump.
    view->handleDocumentEvent("openImage", {{"imageId", "ph2"}});
    view->handleDocumentEvent("openItem", {{"itemId", "li1"}});
    EXPECT_TRUE(jumps.empty());
    view->handleDocumentEvent("openImage", {{"imageId", "ph1"}});
    ASSERT_EQ(jumps.size(), 1u);
    EXPECT_EQ(jumps[0].id, "ph1");
    EXPECT_EQ(jumps[0].imageId, std::optional<std::string>("ph1"));
    EXPECT_EQ(jumps[0].type, std::optional<std::string>("assessment_image"));
    EXPECT_EQ(jumps[0].label, std::optional<std::string>("Roof"));

    // The live evidence chip opens the same citation; without a jump it opens nothing.
    auto* evidence = part("damage_item_details_live_evidence");
    ASSERT_NE(evidence, nullptr);
    EXPECT_NE(findLabelByText(*evidence, "Source"), nullptr);
    // The item has one image, so there is exactly one chip.
    auto* chips = findByType<LineItemSourceChips>(*evidence);
    ASSERT_NE(chips, nullptr);
    ASSERT_EQ(chips->chips().size(), 1u);
    testing_support::tap(*chips->chips()[0]);
    pumpUntilIdle();
    // The tap adds one jump to the one made by the event above.
    EXPECT_EQ(jumps.size(), 2u);

    // The same item without the jump callback. The event that worked before must now be dropped,
    // without calling the callback that is no longer set.
    put(inputs(json, false, false));
    view->handleDocumentEvent("openImage", {{"imageId", "ph1"}});
    EXPECT_EQ(jumps.size(), 2u);
}

}  // namespace
}  // namespace quillory::details_testing
