// The mark filing card on screen: its modes, picker, preview debounce,
// refusals and filing, and the two functions that open it.
#include "app/screens/assessments/tender/widgets/mark_filing_card.h"
#include "app/screens/assessments/tender/widgets/tests/navigator_fixture.h"
#include "app/services/providers/change_signals.h"
#include "app/services/providers/line_item_tree.h"
#include "app/services/providers/measurement_signals.h"
#include "engine/state/scopes.h"
#include "vondi_common/models/chat/chat_domain_adapter.h"
#include "vondi_common/providers/chat/chat_adapter_registry.h"

#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/togglebutton.h>

using namespace quillory;
using namespace quillory::navigator_testing;

namespace {

using std::chrono::milliseconds;

Json cardTreeJson() {
    Json brick{{"id", "brick"}, {"name", "Brick"}, {"unit", "m2"}};
    Json block{{"id", "block"}, {"name", "Block"}};
    Json walls{{"id", "walls"}, {"name", "Walls"}, {"childLineItems", Json::array({brick, block})}};
    return Json{{"allItems", Json::array({walls})}, {"quantitySources", Json::object()}};
}

Json cardPreviewJson() {
    Json row{{"lineItemName", "Walls"}, {"item", "Wall"}, {"unit", "m2"}, {"value", 12.5},
             {"formula", "L*H"}, {"pending", "height"}, {"heightWritten", Json::array({"2.7", "3.0"})}};
    return Json{{"message", "ok"}, {"reading", Json{{"value", 4.25}, {"unit", "m"}}}, {"rows", Json::array({row})},
                {"removed", Json::array({Json{{"item", "Old"}, {"value", 3}, {"unit", "m"},
                                              {"lineItemNames", Json::array({"Walls"})}}})},
                {"notes", Json::array({"Check the height"})}};
}

class MarkFilingCardTest : public RailTest {
protected:
    const std::string fileRoute = "/go-api/assessments/a1/marks/m1/file";
    std::vector<Reply> previewReplies;  // one per preview, the last repeating
    Reply fileReply = Reply::json(200, cardPreviewJson());
    engine::Future<std::optional<MarkFilingOutcome>> card;
    std::size_t previewCount = 0;
    std::size_t skipped = 0;
    int askedOxa = 0;
    bool treeFails = false;
    Gtk::Box* page = nullptr;

    void SetUp() override {
        RailTest::SetUp();
        if (IsSkipped()) return;
        previewReplies = {Reply::json(200, cardPreviewJson())};
        backend.on("POST", "/go-api/assessments/:id/marks/:mark/file", [this](const LoggedRequest& request) -> Reply {
            if (request.queryValue("preview") != "true") return fileReply;
            return previewReplies[std::min(previewCount++, previewReplies.size() - 1)];
        });
        backend.on("GET", "/go-api/assessments/:id/line-items-tree",
                   [this](const LoggedRequest&) {
                       return treeFails ? Reply::json(500, Json{{"error", "down"}}) : Reply::json(200, cardTreeJson());
                   });
        page = Gtk::make_managed<Gtk::Box>();
        page->set_size_request(900, 800);
        showInWindow(*page, 900, 800);
    }

    // The requests to the filing route since the last forgetRequests, previews or filings.
    std::vector<LoggedRequest> sent(bool preview) {
        std::vector<LoggedRequest> out;
        const auto all = backend.requestsTo("POST", fileRoute);
        for (std::size_t i = skipped; i < all.size(); ++i) {
            if ((all[i].queryValue("preview") == "true") == preview) out.push_back(all[i]);
        }
        return out;
    }
    std::vector<LoggedRequest> previews() { return sent(true); }
    std::vector<LoggedRequest> filings() { return sent(false); }
    void forgetRequests() {
        skipped = backend.requestsTo("POST", fileRoute).size();
        previewCount = 0;
    }
    bool closed() { return card.isDone(); }

    void open(std::optional<MarkReading> reading = std::nullopt) {
        auto items = LineItemsGroupedData::fromJson(cardTreeJson()).allItems;
        card = showMarkFilingCard("m1", "a1", *page, items, {"walls"}, "North wall", [this] { ++askedOxa; },
                                         reading, scope->ref());
        ASSERT_TRUE(testing_support::pumpUntil([&] { return shows("mark_filing_card"); }));
    }
    void tapOn(std::string_view name) {
        ASSERT_TRUE(testing_support::pumpUntil([&] { return shows(name); })) << name;
        testing_support::tap(*find(name));
        testing_support::pumpUntilIdle();
    }
    bool sensitive(std::string_view name) { return find(name) && find(name)->get_sensitive(); }
    bool active(std::string_view name) {
        auto* toggle = dynamic_cast<Gtk::ToggleButton*>(find(name));
        return toggle && toggle->get_active();
    }
    std::string buttonLabel(std::string_view name) {
        auto* button = dynamic_cast<Gtk::Button*>(find(name));
        return button ? std::string(button->get_label()) : "<none>";
    }
    // Picks the group and waits out the debounce and the reply.
    void previewed() {
        tapOn("mark_filing_pick_walls");
        clock->advance(milliseconds(350));
        ASSERT_TRUE(testing_support::pumpUntil([&] { return shows("mark_filing_preview"); }));
    }
    std::vector<std::string> labelsNamed(std::string_view name) {
        std::vector<std::string> out;
        for (Gtk::Widget* widget : testing_support::findAllByName(*window, name)) {
            if (auto* label = dynamic_cast<Gtk::Label*>(widget); label && label->get_mapped()) out.push_back(label->get_text());
        }
        return out;
    }
    // A toast whose text begins with start (or is start) shows.
    bool toastBeginning(const std::string& start) {
        for (const auto& shown : toastTexts()) {
            if (shown.rfind(start, 0) == 0) return true;
        }
        return false;
    }
};

TEST_F(MarkFilingCardTest, OpensOnLikeAGroupWithNothingPickedAndAsksForNoPreview) {
    open(MarkReading{12.5, "m2"});
    EXPECT_EQ(textOf("mark_filing_title"), "File North wall · 12.50 m2");
    EXPECT_TRUE(active("mark_filing_mode_like_sibling"));
    EXPECT_EQ(textOf("mark_filing_mode_hint"), "A new group beside this one, its rows worked over this mark.");
    EXPECT_EQ(textOf("mark_filing_preview_hint"), "Pick the group this mark is like.");
    EXPECT_FALSE(sensitive("mark_filing_file"));
    EXPECT_FALSE(sensitive("mark_filing_keep_drawing"));
    // The linked group is listed, with its subtitle; leaves are not groups.
    EXPECT_TRUE(shows("mark_filing_pick_walls"));
    EXPECT_FALSE(find("mark_filing_pick_brick"));
    EXPECT_EQ(labelsNamed("mark_filing_pick_linked"), std::vector<std::string>{"Linked to this mark"});
    clock->advance(milliseconds(1000));
    testing_support::pumpUntilIdle();
    EXPECT_TRUE(previews().empty());

    // Switching the mode shows its hints and keeps no target; a new item starts in the reading's unit.
    tapOn("mark_filing_mode_into_item");
    EXPECT_EQ(textOf("mark_filing_mode_hint"), "This mark prices the item.");
    EXPECT_EQ(textOf("mark_filing_preview_hint"), "Pick the item this mark prices.");
    EXPECT_TRUE(shows("mark_filing_pick_brick"));
    EXPECT_FALSE(find("mark_filing_pick_walls"));
    tapOn("mark_filing_mode_new_item");
    EXPECT_EQ(textOf("mark_filing_preview_hint"), "Name the item and pick the heading it goes under.");
    EXPECT_TRUE(shows("mark_filing_new_name"));
    auto* unit = dynamic_cast<Gtk::ComboBoxText*>(find("mark_filing_new_unit"));
    ASSERT_TRUE(unit);
    EXPECT_EQ(unit->get_active_id(), "m2");
    // A blank name with a heading is still incomplete.
    tapOn("mark_filing_pick_walls");
    testing_support::typeInto(*window, "mark_filing_new_name", "   ");
    clock->advance(milliseconds(1000));
    testing_support::pumpUntilIdle();
    EXPECT_TRUE(previews().empty());
    EXPECT_EQ(textOf("mark_filing_preview_hint"), "Name the item and pick the heading it goes under.");
}

TEST_F(MarkFilingCardTest, TwoQuickChangesSendOnePreviewAfterTheSecondAndShowItsLines) {
    open();
    EXPECT_EQ(textOf("mark_filing_title"), "File North wall");
    tapOn("mark_filing_pick_walls");
    EXPECT_TRUE(shows("mark_filing_progress")) << "the wait shows progress";
    clock->advance(milliseconds(200));
    tapOn("mark_filing_kind_wall");
    clock->advance(milliseconds(349));
    testing_support::pumpUntilIdle();
    EXPECT_TRUE(previews().empty());
    clock->advance(milliseconds(1));
    ASSERT_TRUE(testing_support::pumpUntil([&] { return shows("mark_filing_preview"); }));
    ASSERT_EQ(previews().size(), 1u);
    EXPECT_EQ(Json::parse(previews()[0].body).dump(),
              R"({"mode":"like_sibling","siblingId":"walls","component":{"kind":"wall"},"placement":"centre"})");
    EXPECT_EQ(labelsNamed("mark_filing_preview_row"), std::vector<std::string>{"Walls: 12.50 m2  = L*H  (height)"});
    EXPECT_EQ(labelsNamed("mark_filing_preview_height"),
              std::vector<std::string>{"Walls keeps the height written into its formula (2.7, 3.0)."});
    EXPECT_EQ(labelsNamed("mark_filing_preview_removed"), std::vector<std::string>{"Old: 3.00 m from Walls"});
    EXPECT_EQ(labelsNamed("mark_filing_preview_note"), std::vector<std::string>{"Check the height"});
    // Without a reading of its own the title takes the preview's, and loses it with the preview.
    EXPECT_EQ(textOf("mark_filing_title"), "File North wall · 4.25 m");
    EXPECT_TRUE(sensitive("mark_filing_file"));
    tapOn("mark_filing_placement_centre");
    EXPECT_EQ(textOf("mark_filing_title"), "File North wall");
    EXPECT_FALSE(sensitive("mark_filing_file"));
}

TEST_F(MarkFilingCardTest, AStaleReplyIsDroppedAndLeavesTheNewerProgressBar) {
    previewReplies = {Reply::json(200, cardPreviewJson()).after(milliseconds(1000)), Reply::json(200, cardPreviewJson()).after(milliseconds(2000))};
    open();
    tapOn("mark_filing_pick_walls");
    clock->advance(milliseconds(350));
    ASSERT_TRUE(testing_support::pumpUntil([&] { return previews().size() == 1; }));
    tapOn("mark_filing_kind_slab");
    clock->advance(milliseconds(350));
    ASSERT_TRUE(testing_support::pumpUntil([&] { return previews().size() == 2; }));
    // The first reply lands while the second request is still out.
    clock->advance(milliseconds(1200));
    testing_support::pumpUntilIdle();
    EXPECT_FALSE(shows("mark_filing_preview"));
    EXPECT_TRUE(shows("mark_filing_progress"));
    EXPECT_TRUE(advanceUntil([&] { return shows("mark_filing_preview"); }));
}

TEST_F(MarkFilingCardTest, PreviewFailuresBlockFilingUntilTheNextChange) {
    struct Case {
        Reply reply;
        std::string shown;
        std::string logged;
    };
    const std::vector<Case> cases = {
        {Reply::json(400, Json{{"message", "That group is locked"}}), "That group is locked", ""},
        {Reply::json(500, Json{{"error", "down"}}), "The preview could not be loaded: ", "Mark filing preview for m1 failed: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        previewReplies = {c.reply, Reply::json(200, cardPreviewJson())};
        forgetRequests();
        open();
        tapOn("mark_filing_pick_walls");
        clock->advance(milliseconds(350));
        ASSERT_TRUE(testing_support::pumpUntil([&] { return shows("mark_filing_refusal"); }));
        EXPECT_EQ(textOf("mark_filing_refusal").substr(0, c.shown.size()), c.shown);
        if (!c.logged.empty()) EXPECT_TRUE(loggedContaining(c.logged));
        EXPECT_FALSE(sensitive("mark_filing_file"));
        EXPECT_FALSE(sensitive("mark_filing_keep_drawing"));
        tapOn("mark_filing_kind_wall");
        EXPECT_FALSE(find("mark_filing_refusal"));
        clock->advance(milliseconds(350));
        ASSERT_TRUE(testing_support::pumpUntil([&] { return shows("mark_filing_preview"); }));
        EXPECT_EQ(previews().size(), 2u);
        tapOn("mark_filing_not_now");
        ASSERT_TRUE(testing_support::pumpUntil([&] { return closed(); }));
        EXPECT_FALSE(card.value());
    }
}

TEST_F(MarkFilingCardTest, MillimetreFieldsSendOnlyFiniteNumbersAboveZero) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"0", R"({"mode":"like_sibling","siblingId":"walls"})"},
        {"-5", R"({"mode":"like_sibling","siblingId":"walls"})"},
        {"abc", R"({"mode":"like_sibling","siblingId":"walls"})"},
        {"inf", R"({"mode":"like_sibling","siblingId":"walls"})"},
        {"1e999", R"({"mode":"like_sibling","siblingId":"walls"})"},
        {"120", R"({"mode":"like_sibling","siblingId":"walls","component":{"section":{"width_mm":120.0,"basis":"person"}}})"},
    };
    open();
    tapOn("mark_filing_pick_walls");
    auto* thickness = dynamic_cast<Gtk::Entry*>(find("mark_filing_thickness"));
    ASSERT_TRUE(thickness);
    for (const auto& [typed, body] : cases) {
        SCOPED_TRACE(typed);
        thickness->set_text("");
        forgetRequests();
        testing_support::typeInto(*thickness, typed);
        clock->advance(milliseconds(350));
        ASSERT_TRUE(testing_support::pumpUntil([&] { return previews().size() == 1; }));
        EXPECT_EQ(Json::parse(previews()[0].body).dump(), body);
    }
}

TEST_F(MarkFilingCardTest, KindChipsBringTheirPlacementAndClearingTheKindClearsIt) {
    open();
    tapOn("mark_filing_kind_wall");
    EXPECT_TRUE(active("mark_filing_kind_wall"));
    EXPECT_TRUE(active("mark_filing_placement_centre"));
    tapOn("mark_filing_placement_edge");
    EXPECT_TRUE(active("mark_filing_placement_edge"));
    EXPECT_FALSE(active("mark_filing_placement_centre"));
    tapOn("mark_filing_kind_slab");
    EXPECT_FALSE(active("mark_filing_kind_wall"));
    tapOn("mark_filing_kind_slab");
    EXPECT_FALSE(active("mark_filing_kind_slab"));
    EXPECT_FALSE(active("mark_filing_placement_centre"));
    EXPECT_FALSE(active("mark_filing_placement_edge"));
}

TEST_F(MarkFilingCardTest, FilingShowsFilingAndReturnsTheOutcome) {
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        forgetRequests();
        fileReply = Reply::json(200, cardPreviewJson()).after(milliseconds(500));
        open();
        previewed();
        tapOn(keep ? "mark_filing_keep_drawing" : "mark_filing_file");
        EXPECT_EQ(buttonLabel("mark_filing_file"), "Filing...");
        for (const char* action : {"mark_filing_not_now", "mark_filing_ask_oxa", "mark_filing_keep_drawing", "mark_filing_file"}) {
            EXPECT_FALSE(sensitive(action)) << action;
        }
        // An edit while the filing is out does not rename what was filed.
        tapOn("mark_filing_mode_into_item");
        ASSERT_TRUE(advanceUntil([&] { return closed(); }));
        const std::optional<MarkFilingOutcome>& outcome = card.value();
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->keep, keep);
        EXPECT_EQ(outcome->targetName, "Walls");
        EXPECT_EQ(outcome->filing.siblingId, std::optional<std::string>("walls"));
        EXPECT_EQ(filings().size(), 1u);
        testing_support::pumpUntil([&] { return !find("mark_filing_card"); });
    }
}

TEST_F(MarkFilingCardTest, AFailedFilingKeepsTheCardOpen) {
    open();
    fileReply = Reply::json(400, Json{{"message", "Locked by another filing"}});
    previewed();
    tapOn("mark_filing_file");
    ASSERT_TRUE(testing_support::pumpUntil([&] { return shows("mark_filing_refusal"); }));
    EXPECT_EQ(textOf("mark_filing_refusal"), "Locked by another filing");
    EXPECT_FALSE(sensitive("mark_filing_file"));
    EXPECT_EQ(buttonLabel("mark_filing_file"), "File");

    fileReply = Reply::json(500, Json{{"error", "down"}});
    tapOn("mark_filing_kind_wall");
    clock->advance(milliseconds(350));
    ASSERT_TRUE(testing_support::pumpUntil([&] { return shows("mark_filing_preview"); }));
    tapOn("mark_filing_file");
    ASSERT_TRUE(testing_support::pumpUntil([&] { return toastBeginning("Could not file the mark: "); }));
    EXPECT_TRUE(loggedContaining("Filing m1 failed: "));
    EXPECT_TRUE(shows("mark_filing_card"));
    EXPECT_TRUE(shows("mark_filing_preview")) << "the last preview stays for a retry";
    EXPECT_TRUE(sensitive("mark_filing_file"));
    EXPECT_FALSE(closed());
}

// A long list builds its rows a batch at a time as it is scrolled to the end.
TEST_F(MarkFilingCardTest, ThePickerBuildsMoreRowsAtTheEndOfItsScroll) {
    Json leaves = Json::array();
    for (int i = 0; i < 150; ++i) leaves.push_back(Json{{"id", "i" + std::to_string(i)}, {"name", "Item " + std::to_string(i)}});
    Json tree{{"allItems", Json::array({Json{{"id", "g"}, {"name", "Group"}, {"childLineItems", leaves}}})},
              {"quantitySources", Json::object()}};
    card = showMarkFilingCard("m1", "a1", *page, LineItemsGroupedData::fromJson(tree).allItems, {}, "North wall",
                              nullptr, std::nullopt, scope->ref());
    ASSERT_TRUE(testing_support::pumpUntil([&] { return shows("mark_filing_card"); }));
    tapOn("mark_filing_mode_into_item");
    auto* scroll = dynamic_cast<Gtk::ScrolledWindow*>(find("mark_filing_picker"));
    ASSERT_TRUE(scroll);
    const auto built = [&] {
        int count = 0;
        for (int i = 0; i < 150; ++i) count += find("mark_filing_pick_i" + std::to_string(i)) != nullptr;
        return count;
    };
    const auto toTheEnd = [&] {
        auto adjustment = scroll->get_vadjustment();
        // The rows built last must be laid out first, or there is no further end to reach.
        ASSERT_TRUE(testing_support::pumpUntil([&] {
            return adjustment->get_upper() > adjustment->get_value() + adjustment->get_page_size();
        }));
        adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
        testing_support::pumpUntilIdle();
    };
    EXPECT_EQ(built(), 60);
    toTheEnd();
    EXPECT_EQ(built(), 120);
    toTheEnd();
    EXPECT_EQ(built(), 150);
    // Picking a row deep down keeps the list as far as it was built.
    toTheEnd();
    tapOn("mark_filing_pick_i149");
    EXPECT_EQ(built(), 150);
    EXPECT_TRUE(active("mark_filing_pick_i149"));
    // "item 1" matches 61 items: a new search starts again from its first batch.
    testing_support::typeInto(*window, "mark_filing_search", "item 1");
    testing_support::pumpUntilIdle();
    EXPECT_EQ(built(), 60);
    toTheEnd();
    EXPECT_EQ(built(), 61);
}

TEST_F(MarkFilingCardTest, AskOxaClosesTheCardFirst) {
    open();
    tapOn("mark_filing_ask_oxa");
    ASSERT_TRUE(testing_support::pumpUntil([&] { return closed(); }));
    EXPECT_FALSE(card.value());
    EXPECT_EQ(askedOxa, 1);
}

TEST_F(MarkFilingCardTest, FileMarkWithCardLoadsTheTreeAndReportsTheFiling) {
    const auto counters = [&] {
        return std::make_pair(container->read(lineItemsVersionProvider), container->read(measurementVersionProvider));
    };
    const auto before = counters();
    auto result = fileMarkWithCard("m1", "a1", *page, "North wall", std::nullopt, scope->ref());
    ASSERT_TRUE(advanceUntil([&] { return shows("mark_filing_card"); }));
    previewed();
    tapOn("mark_filing_file");
    ASSERT_TRUE(advanceUntil([&] { return result.isDone(); }));
    ASSERT_TRUE(result.value());
    EXPECT_TRUE(testing_support::pumpUntil([&] { return toastBeginning("Filed North wall"); }));
    const auto after = counters();
    EXPECT_EQ(after.first, before.first + 1);
    EXPECT_EQ(after.second, before.second + 1);
}

TEST_F(MarkFilingCardTest, FileMarkWithCardGivesNoneWhenTheTreeFails) {
    treeFails = true;
    auto result = fileMarkWithCard("m1", "a1", *page, "North wall", std::nullopt, scope->ref());
    ASSERT_TRUE(advanceUntil([&] { return result.isDone(); }));
    EXPECT_FALSE(result.value());
    EXPECT_FALSE(find("mark_filing_card"));
    EXPECT_TRUE(testing_support::pumpUntil([&] { return toastBeginning("Failed to load line items: "); }));
}

}  // namespace

namespace {

// No agent chat is set up for the assessment here, so the send fails after the card has gone.
TEST_F(MarkFilingCardTest, AskOxaFromFileMarkWithCardClosesThenReportsAFailedSend) {
    auto result = fileMarkWithCard("m1", "a1", *page, "North wall", std::nullopt, scope->ref());
    ASSERT_TRUE(advanceUntil([&] { return shows("mark_filing_card"); }));
    tapOn("mark_filing_ask_oxa");
    ASSERT_TRUE(testing_support::pumpUntil([&] { return result.isDone(); }));
    EXPECT_FALSE(result.value());
    EXPECT_FALSE(find("mark_filing_card"));
    EXPECT_TRUE(advanceUntil([&] { return toastBeginning("Could not ask Oxa: "); }));
    EXPECT_TRUE(filings().empty());
}

class ChatAdapterFor final : public vondi::ChatDomainAdapter {
public:
    explicit ChatAdapterFor(std::string key) : key_(std::move(key)) {}
    std::string sessionKey() const override { return key_; }
    vondi::ChatSessionParams sessionParams() const override { return {}; }

private:
    std::string key_;
};

// The send outlasts fileMarkWithCard; a context gone by its end gets no toast.
TEST_F(MarkFilingCardTest, AskOxaShowsNothingWhenTheContextWentDuringTheSend) {
    auto* context = Gtk::make_managed<Gtk::Box>();
    page->pack_start(*context, true, true);
    context->show();
    auto result = fileMarkWithCard("m1", "a1", *context, "North wall", std::nullopt, scope->ref());
    ASSERT_TRUE(advanceUntil([&] { return shows("mark_filing_card"); }));
    container->read(vondi::chatAdapterRegistryProvider)->registerAdapter("a1", std::make_shared<ChatAdapterFor>("a1"));
    // The send's requests wait until the context has gone.
    backend.on("GET", "/*", Reply::never());
    backend.on("POST", "/*", Reply::never());
    testing_support::tap(*find("mark_filing_ask_oxa"));
    ASSERT_TRUE(testing_support::pumpUntil([&] { return result.isDone() && backend.pendingCount() > 0; }));
    EXPECT_FALSE(result.value());
    delete context;
    for (int step = 0; step < 20; ++step) {
        backend.releasePending(Reply::json(500, Json{{"error", "down"}}));
        clock->advance(std::chrono::seconds(5));
        testing_support::pumpUntilIdle();
    }
    EXPECT_FALSE(toastBeginning("Could not ask Oxa: "));
    EXPECT_FALSE(toastBeginning("Asked Oxa"));
}

}  // namespace

namespace {

TEST_F(MarkFilingCardTest, SearchingNarrowsThePickerWithoutIndentAndLeavesThePreviewAlone) {
    open();
    tapOn("mark_filing_mode_into_item");
    EXPECT_EQ(dynamic_cast<Gtk::Entry*>(find("mark_filing_search"))->get_placeholder_text(), "Search items...");
    const auto indent = [&](const std::string& id) {
        auto* button = dynamic_cast<Gtk::Bin*>(find("mark_filing_pick_" + id));
        return button && button->get_child() ? button->get_child()->get_margin_start() : -1;
    };
    EXPECT_EQ(indent("brick"), 20) << "one level down";
    testing_support::typeInto(*window, "mark_filing_search", "  BRI ");
    testing_support::pumpUntilIdle();
    EXPECT_EQ(indent("brick"), 8);
    EXPECT_FALSE(find("mark_filing_pick_block"));
    testing_support::typeInto(*window, "mark_filing_search", "x");
    testing_support::pumpUntilIdle();
    EXPECT_EQ(textOf("mark_filing_picker_empty"), "Nothing matches \"  BRI x\".");
    clock->advance(milliseconds(1000));
    testing_support::pumpUntilIdle();
    EXPECT_TRUE(previews().empty());
    EXPECT_EQ(textOf("mark_filing_preview_hint"), "Pick the item this mark prices.");
}

}  // namespace
