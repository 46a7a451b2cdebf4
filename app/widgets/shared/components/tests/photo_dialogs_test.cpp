// The photo dialogs under Xvfb: the compliance dialog's two frames, the
// authenticity dialog's verified and unverified actions, and the damage
// details' optional parts and costs.
#include "app/widgets/shared/components/code_compliance_dialog.h"
#include "app/widgets/shared/components/damage_details_dialog.h"
#include "app/widgets/shared/components/image_authenticity_dialog.h"

#include "engine/ui/overlay_layer.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/models/damage_item.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/utils/json.h"
#include "vondi_common/widgets/currency_scope.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

using namespace quillory;
using testing_support::findByName;
using vondi::Json;

namespace {

// A real window whose OverlayLayer wraps a content box. Dialogs are shown from content, and find()
// searches the whole window, so it sees them wherever they are placed in it.
class PhotoDialogsTest : public ::testing::Test {
protected:
    std::unique_ptr<Gtk::Window> window;
    // Both are managed widgets owned by the window's tree, so these pointers are valid only until
    // TearDown resets the window.
    engine::ui::OverlayLayer* layer = nullptr;
    Gtk::Box* content = nullptr;

    void SetUp() override {
        // Has to come before any widget is made. TearDown still runs after a skip, when window is
        // empty and the reset does nothing.
        if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(1024, 800);
        layer = Gtk::manage(new engine::ui::OverlayLayer());
        content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
        layer->setContent(*content);
        window->add(*layer);
        window->show_all();
        testing_support::pumpUntilIdle();
    }
    void TearDown() override {
        window.reset();
        // Runs what the destroyed window left queued in the main loop, so it does not spill into
        // the next test.
        testing_support::pumpUntilIdle();
    }
    Gtk::Widget* find(const std::string& name) { return findByName(*window, name); }
    // A missing label gives a text naming it, so a comparison fails with a readable message
    // instead of dereferencing null.
    std::string text(const std::string& name) {
        auto* label = dynamic_cast<Gtk::Label*>(find(name));
        return label ? std::string(label->get_text()) : "<no " + name + ">";
    }
    // The assertion ends only this helper, so the caller carries on after a missing widget.
    // Pumping afterwards lets the tap's handlers run before the next check.
    void tap(const std::string& name) {
        auto* widget = find(name);
        ASSERT_NE(widget, nullptr) << name;
        testing_support::tap(*widget);
        testing_support::pumpUntilIdle();
    }
    // The cast is unchecked, so the name must belong to labels only. The result lists one entry
    // per widget found, so it also proves how many exist.
    std::vector<std::string> texts(Gtk::Widget& root, const std::string& name) {
        std::vector<std::string> out;
        for (auto* widget : testing_support::findAllByName(root, name)) {
            out.push_back(static_cast<Gtk::Label*>(widget)->get_text());
        }
        return out;
    }
};

// At 767 the dialog takes the full 767 by 720. From 768 the expected sizes match four fifths of
// the space: 768 gives 614.4, cut to 614, and 720 gives 576. At 1600 that would be 1280, so the
// cap of 900 applies.
TEST_F(PhotoDialogsTest, ComplianceFillsTheWindowBelow768AndIsACappedCardFrom768) {
    // Three findings share code B2 but have two statuses, so they form two groups, one of them
    // holding two findings with the same description.
    const auto item = vondi::DamageItem::fromJson(Json::object(
        {{"id", "d1"},
         {"codeCompliances",
          Json::array({Json::object({{"id", "c1"}, {"code", "B2"}, {"category", "SPECIFIC"}, {"status", "COMPLIANT"}}),
                       Json::object({{"id", "c2"}, {"code", "B2"}, {"category", "SPECIFIC"},
                                     {"status", "NON_COMPLIANT"}, {"description", "Gap too wide"}}),
                       Json::object({{"id", "c3"}, {"code", "B2"}, {"category", "SPECIFIC"},
                                     {"status", "NON_COMPLIANT"}, {"description", "Gap too wide"}})})}}));
    const struct {
        int width;
        const char* bar;
        int requestWidth;
        int requestHeight;
        bool closeLeads;
    } cases[] = {{767, "code_compliance_top_bar", 767, 720, true},
                 {768, "code_compliance_header", 614, 576, false},
                 {1600, "code_compliance_header", 900, 576, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        // The width and height are arguments, so the frame is chosen without resizing the window,
        // which stays at its default size for all the cases.
        auto* dialog = CodeComplianceDialog::build(*content, {item}, {}, c.width, 720, [] {});
        content->pack_start(*dialog, false, false);
        auto* bar = dynamic_cast<Gtk::Box*>(findByName(*dialog, c.bar));
        ASSERT_NE(bar, nullptr);
        int w = 0, h = 0;
        // Reads the requested size, not the allocated one, so the result does not depend on the
        // layout of the surrounding box.
        dialog->get_size_request(w, h);
        EXPECT_EQ(w, c.requestWidth);
        EXPECT_EQ(h, c.requestHeight);
        const auto children = bar->get_children();
        // In the narrow frame the close button is the first child of its bar; in the card's header
        // something else comes first.
        EXPECT_EQ(children.front()->get_name() == "code_compliance_close", c.closeLeads);
        EXPECT_EQ(static_cast<Gtk::Label*>(findByName(*dialog, "code_compliance_title"))->get_text(),
                  "Code Compliance Details");
        // Tab labels count groups; the non-compliant card comes first with its count and one description.
        EXPECT_EQ(texts(*dialog, "code_compliance_tab_label_damage"), std::vector<std::string>{"Damage Items (2)"});
        EXPECT_EQ(texts(*dialog, "code_compliance_status"), (std::vector<std::string>{"Non-Compliant", "Compliant"}));
        // A single entry for two cards: the card with just one finding has no instances label.
        EXPECT_EQ(texts(*dialog, "code_compliance_instances"), std::vector<std::string>{"2 instances"});
        EXPECT_EQ(texts(*dialog, "code_compliance_description"), std::vector<std::string>{"Gap too wide"});
        EXPECT_EQ(texts(*dialog, "code_compliance_empty_text_general"),
                  std::vector<std::string>{"No general code compliances found for this assessment image."});
        // Each case builds its own dialog, so the old one is detached from the box and then
        // deleted before the next is packed.
        content->remove(*dialog);
        delete dialog;
    }
}

// With no items at all the dialog still opens, with its tabs at zero. The future from show()
// completes when the close button is tapped, and the dialog is then gone from the window.
TEST_F(PhotoDialogsTest, ComplianceShowAndCloseButton) {
    auto work = CodeComplianceDialog::show(*content, {}, {});
    testing_support::pumpUntilIdle();
    EXPECT_EQ(text("code_compliance_tab_label_scope"), "Scope Items (0)");
    tap("code_compliance_close");
    EXPECT_TRUE(testing_support::pumpUntil([&] { return work.isDone(); }));
    EXPECT_EQ(find("code_compliance_dialog"), nullptr);
}

TEST_F(PhotoDialogsTest, AVerifiedPhotoOffersOnlyCloseWithTheBadge) {
    // The uploader is left out here, which is why the text below falls back to "User"; the date is
    // shown just as it was passed.
    auto work = ImageAuthenticityDialog::show(*content, {.authenticityScore = 100, .isVerified = true,
                                                         .uploadDate = "2025-04-01"});
    testing_support::pumpUntilIdle();
    EXPECT_EQ(text("image_authenticity_status"), "Verified");
    EXPECT_NE(find("image_authenticity_badge"), nullptr);
    EXPECT_EQ(find("image_authenticity_verify"), nullptr);
    EXPECT_EQ(find("image_authenticity_flag"), nullptr);
    EXPECT_EQ(text("image_authenticity_upload_date"), "2025-04-01");
    EXPECT_EQ(text("image_authenticity_uploaded_by"), "User");
    tap("image_authenticity_close");
    EXPECT_TRUE(testing_support::pumpUntil([&] { return work.isDone(); }));
}

// Each callback looks for the dialog at the moment it runs and records "open" if it is still
// there. Expecting the bare word therefore proves that the dialog was removed first.
TEST_F(PhotoDialogsTest, AnUnverifiedPhotoShowsItsVerdictAndEachActionClosesFirst) {
    for (const char* button : {"image_authenticity_verify", "image_authenticity_flag"}) {
        SCOPED_TRACE(button);
        // The callbacks hold this by reference, so it is declared outside the dialog's call and
        // made afresh for each button.
        std::vector<std::string> calls;
        auto work = ImageAuthenticityDialog::show(
            *content, {.authenticityScore = 80.7,
                       .onVerify = [&] { calls.push_back(find("image_authenticity_dialog") ? "verify open" : "verify"); },
                       .onFlag = [&] { calls.push_back(find("image_authenticity_dialog") ? "flag open" : "flag"); }});
        testing_support::pumpUntilIdle();
        // 80.7 reads "80%" in both places because the fraction is dropped, and it falls in the
        // middle verdict, which has three recommendations.
        EXPECT_EQ(text("image_authenticity_score"), "80%");
        EXPECT_EQ(text("image_authenticity_confidence"), "80%");
        EXPECT_EQ(text("image_authenticity_verdict"), "Possibly Altered");
        EXPECT_EQ(text("image_authenticity_status"), "Not verified");
        EXPECT_EQ(find("image_authenticity_badge"), nullptr);
        EXPECT_EQ(texts(*window, "image_authenticity_recommendation").size(), 3u);
        tap(button);
        // tap() has already pumped the loop, so the future may be done by now; if not, it is
        // waited for before the calls are checked.
        EXPECT_TRUE(work.isDone() || testing_support::pumpUntil([&] { return work.isDone(); }));
        const std::string expected = std::string(button) == "image_authenticity_verify" ? "verify" : "flag";
        // Comparing the whole list also shows that the action ran once and that the other one did
        // not run.
        EXPECT_EQ(calls, std::vector<std::string>{expected});
    }
}

TEST_F(PhotoDialogsTest, DamageDetailsLeaveOutWhatIsEmptyAndShowCostsWithTheSymbol) {
    // Neither a description nor rows are given, so their widgets are not built at all. The
    // confidence is not given either, and shows the default of 85.0%.
    auto* bare = DamageDetailsDialog::build(*content, {.title = "Damage 2", .type = "Unknown", .severity = "Unknown"},
                                            [] {});
    content->pack_start(*bare, false, false);
    testing_support::pumpUntilIdle();
    EXPECT_EQ(findByName(*bare, "damage_details_description"), nullptr);
    EXPECT_EQ(findByName(*bare, "damage_details_related"), nullptr);
    EXPECT_EQ(static_cast<Gtk::Label*>(findByName(*bare, "damage_details_confidence"))->get_text(), "85.0%");
    content->remove(*bare);
    delete bare;

    // The pass without a symbol has to come first: nothing takes the scope off content again, so
    // in the other order it would show the euro sign instead of the fallback "$".
    for (const auto& [symbol, expected] : {std::pair<const char*, const char*>{nullptr, "$0.00"}, {"€", "€0.00"}}) {
        SCOPED_TRACE(expected);
        if (symbol) vondi::CurrencyScope::provide(*content, {std::string("EUR"), symbol});
        // The row has a description but no cost, which is shown as zero with two decimals instead
        // of being left out.
        auto work = DamageDetailsDialog::show(
            *content, {.title = "Crack", .description = "**Wide** crack, <b>raw</b>", .rows = {{.description = "Seal"}}});
        testing_support::pumpUntilIdle();
        EXPECT_EQ(text("damage_details_related"), "Related Line Items:");
        EXPECT_EQ(text("damage_details_row_cost"), expected);
        auto* description = find("damage_details_description");
        ASSERT_NE(description, nullptr);
        // Raw HTML stays text.
        std::string shown;
        // The description may be split over several labels by its markdown, so their texts are
        // joined before the search for the raw tag.
        for (auto* widget : testing_support::widgetTree(*description)) {
            if (auto* label = dynamic_cast<Gtk::Label*>(widget)) shown += label->get_text();
        }
        EXPECT_NE(shown.find("<b>raw</b>"), std::string::npos) << shown;
        // Closing the dialog here keeps the next pass from finding this one's widgets under the
        // same names.
        tap("damage_details_close");
        EXPECT_TRUE(testing_support::pumpUntil([&] { return work.isDone(); }));
    }
}

}  // namespace
