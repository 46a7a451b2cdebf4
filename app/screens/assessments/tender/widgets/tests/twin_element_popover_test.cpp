// The model element's card: its texts, the priced items with their locks,
// the figure fields, the delete question, and what a rebuild keeps.
#include "app/screens/assessments/tender/widgets/twin_element_popover.h"

#include "app/models/pooled_overlay_change.h"
#include "app/services/api/annotation_mutation_result.h"
#include "app/screens/assessments/tender/widgets/tests/twin_review_fixture.h"
#include "app/services/providers/change_signals.h"

#include <gtkmm/expander.h>
#include <gtkmm/label.h>

#include <cmath>
#include <limits>

using namespace quillory;
using namespace quillory::twin_review_testing;

namespace twin_element_popover_testing {
namespace {

TwinElementMark markOf(std::string id, std::vector<std::string> items = {}) {
    TwinElementMark m;
    m.markId = std::move(id);
    m.lineItemIds = std::move(items);
    return m;
}

TwinElementSelection wall() {
    TwinElementSelection s;
    s.guid = "g1";
    s.name = "Wall 3";
    s.kind = "Wall";
    s.markId = "mA";
    s.componentId = "c1";
    s.page = 3;
    s.marks = {markOf("mA", {"li-1"})};
    s.lineItemIds = {"li-1", "li-2"};
    return s;
}

TEST(TwinPopoverTexts, SubtitleChipsProvenanceAndCounts) {
    TwinElementSelection s;
    s.name = "Wall";
    s.kind = "Wall";
    s.wholeFrame = true;
    s.storey = "L1";
    s.page = 3;
    EXPECT_EQ(twinPopoverSubtitle(s), std::optional<std::string>("whole frame · L1 · page 3"));
    s.kind = "frame";
    s.wholeFrame = false;
    s.storey.reset();
    s.page.reset();
    EXPECT_EQ(twinPopoverSubtitle(s), std::optional<std::string>("frame"));
    EXPECT_EQ(twinPopoverSubtitle(TwinElementSelection{}), std::nullopt);

    s.disputed = true;
    s.assumed = {"height", "openings"};
    s.planes = {{"L1", 0.0, std::nullopt}, {"L2", 6.1, std::nullopt}, {"L3", std::nullopt, 2.0}};
    EXPECT_EQ(twinPopoverChips(s), (std::vector<TwinPopoverChip>{{"disputed", true},
                                                                  {"height assumed", true},
                                                                  {"openings assumed", true},
                                                                  {"6.10 m² above L2", false}}));

    struct Provenance {
        std::optional<std::string> source;
        std::optional<std::string> byName;
        bool locked;
        const char* expected;
    } provenances[] = {{"agent", "  ", true, "Agent · Protected quantities"},
                       {"person", " Ann Lee ", false, "Person · Ann Lee"},
                       {"system", std::nullopt, false, "System"},
                       {"import", std::nullopt, false, "Edited"},
                       {std::nullopt, std::nullopt, true, "Edited · Protected quantities"}};
    for (const auto& p : provenances) {
        vondi::LineItemEditState state;
        state.source = p.source;
        state.byName = p.byName;
        state.locked = p.locked;
        s.editState = state;
        EXPECT_EQ(twinPopoverProvenance(s).value_or("<none>"), p.expected);
    }
    s.editState.reset();
    EXPECT_EQ(twinPopoverProvenance(s), std::nullopt);

    EXPECT_EQ(twinPricedCountLabel({"a", "a", "b"}), "2 items");
    EXPECT_EQ(twinPricedCountLabel({"a"}), "1 item");
    EXPECT_EQ(twinPricedCountLabel({}), "not priced yet");
    EXPECT_EQ(TwinElementSelection{}.displayName(), "element");
}

TEST(TwinPopoverTexts, AwaitingReviewCountsDistinctIdsOverTheElementsMarks) {
    TwinElementSelection s;
    s.marks = {markOf("mA"), markOf("mB")};
    auto change = [](const std::string& mark, const char* before, const char* after) {
        return *PooledOverlayChange::fromJson(proposalJson("p-" + mark + after, mark, "lineItems", before, after));
    };
    EXPECT_EQ(twinAwaitingReview(s, {}), std::nullopt);
    EXPECT_EQ(twinAwaitingReview(s, {change("mA", "[]", R"(["a","b"])"), change("mB", R"(["c"])", R"(["a"])"),
                                     change("mZ", "[]", R"(["z"])")}),
              std::optional<std::string>("2 links awaiting review · 1 unlink awaiting review"));
    EXPECT_EQ(twinAwaitingReview(s, {change("mB", R"(["c","d"])", "[]")}),
              std::optional<std::string>("2 unlinks awaiting review"));
}

TEST(TwinPopoverTexts, MeasuredLinesWorkTheFormulaOfTheFace) {
    auto element = [](std::optional<double> value, std::optional<std::string> unit, std::optional<TwinFace> face) {
        TwinElementSelection s;
        s.value = value;
        s.unit = std::move(unit);
        s.face = std::move(face);
        return s;
    };
    auto faceOf = [](double base, double top, double total, std::optional<double> gross = std::nullopt,
                     std::vector<double> openings = {}) {
        TwinFace face;
        face.baseZ = base;
        face.topZ = top;
        face.totalM2 = total;
        face.grossM2 = gross;
        for (double area : openings) face.openings.push_back({.areaM2 = area});
        return face;
    };
    struct Case {
        const char* what;
        TwinElementSelection selection;
        std::vector<std::string> lines;
    } cases[] = {
        {"agrees", element(4.0, "m", faceOf(0, 2.4, 9.6)), {"4.0 m × 2.4 m = 9.6 m²"}},
        {"disagrees", element(4.0, "m", faceOf(0, 2.4, 9.0)), {"Measured 4.0 m", "Model face 9.0 m²"}},
        {"millimetres", element(4000, "mm", faceOf(0, 2.4, 9.6)), {"4.0 m × 2.4 m = 9.6 m²"}},
        {"openings", element(std::nullopt, std::nullopt, faceOf(0, 2.5, 8.51, 12.5, {1.89, 2.1})),
         {"Model face 12.5 m²", "12.5 m² − 1.89 − 2.1 m² = 8.51 m²"}},
        {"an area unit is shown as read", element(12, "m2", faceOf(0, 2.4, 9.6)),
         {"Measured 12.0 m²", "Model face 9.6 m²"}},
        {"no face", element(2.567, "m", std::nullopt), {"2.57 m"}},
        {"no face, no unit", element(3, std::nullopt, std::nullopt), {"3.0"}},
        {"nothing", element(std::nullopt, "m", std::nullopt), {}},
    };
    for (const auto& c : cases) EXPECT_EQ(twinMeasuredLines(c.selection), c.lines) << c.what;

    struct Figure {
        double value;
        const char* text;
    } figures[] = {{2.5, "2.5"}, {2.567, "2.57"}, {3, "3.0"}, {0.004, "0.0"}, {-0.004, "0.0"}, {1234.5, "1234.5"}};
    for (const auto& f : figures) EXPECT_EQ(twinFigureText(f.value), f.text) << f.value;
    EXPECT_EQ(twinShortestText(2.4), "2.4");
    EXPECT_EQ(twinShortestText(3), "3.0");
}

class TwinPopover : public TwinReviewTest {
protected:
    Gtk::Box* host = nullptr;
    TwinElementPopover* card = nullptr;
    int changed = 0;
    int deletes = 0;
    std::vector<std::string> details;
    // Each restate, and what it answers.
    std::vector<double> restated;
    std::function<engine::Future<void>(double)> restate = [](double) { return engine::makeReadyFuture(); };
    Json batchFailure = Json();

    void SetUp() override {
        TwinReviewTest::SetUp();
        if (IsSkipped()) return;
        vondi::LineItemEditState locked;
        tree = Json::array({itemJson("li-1", "Linings",
                                     Json{{"quantity", 9.6}, {"unit", "m2"}, {"unitPrice", -1234.5}, {"cost", 12345.6},
                                          {"editState", Json{{"locked", true}, {"source", "person"}}}}),
                            itemJson("li-2", "Paint", Json{{"editState", Json{{"locked", true}}}}),
                            itemJson("li-3", "Not priced here")});
        backend.on("PUT", "/go-api/line-items/batch-edit", [this](const LoggedRequest& request) {
            const Json body = Json::parse(request.body);
            const std::string uid = body["items"][0].value("uid", "");
            if (uid == "li-1" && !batchFailure.is_null()) return Reply::json(400, batchFailure);
            return Reply::json(200, Json{{"items", Json::array({Json{{"uid", uid}, {"isLocked", false}}})}});
        });
    }

    TwinElementPopover* open(TwinElementSelection selection, bool readOnly = false,
                             std::function<void()> onOpenProperties = [] {}) {
        host = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        host->set_size_request(420, 700);
        showInWindow(*host, 900, 800);
        TwinElementPopoverInputs in;
        in.assessmentId = "a1";
        in.selection = std::move(selection);
        in.readOnly = readOnly;
        in.onRestateFigure = [this](TwinEditableFigure, double value) {
            restated.push_back(value);
            return restate(value);
        };
        in.onOpenProperties = std::move(onOpenProperties);
        in.onOpenDrawing = [] {};
        in.onEditOnDrawing = [] {};
        in.onDelete = [this] {
            ++deletes;
            return engine::makeReadyFuture();
        };
        in.onOpenDetails = [this](std::string id) { details.push_back(std::move(id)); };
        in.onChanged = [this] { ++changed; };
        card = Gtk::manage(new TwinElementPopover(scope->ref(), std::move(in)));
        host->pack_start(*card, true, true);
        card->show_all();
        advanceUntil([&] { return container->read(assessmentLineItemsProvider("a1")).hasValue(); });
        testing_support::pumpUntilIdle();
        return card;
    }
    void expand(const std::string& name) {
        auto* expander = dynamic_cast<Gtk::Expander*>(find(name));
        ASSERT_NE(expander, nullptr) << name;
        expander->set_expanded(true);
        testing_support::pumpUntilIdle();
    }
    std::vector<std::string> labelsUnder(const std::string& name) {
        std::vector<std::string> out;
        if (auto* root = find(name)) {
            for (auto* widget : testing_support::widgetTree(*root)) {
                if (auto* label = dynamic_cast<Gtk::Label*>(widget)) out.push_back(label->get_text());
            }
        }
        return out;
    }
    bool hasLabel(const std::string& under, const std::string& text) {
        const auto labels = labelsUnder(under);
        return std::find(labels.begin(), labels.end(), text) != labels.end();
    }
    TwinElementSelection withFigure(double value, std::optional<std::string> measurementId = "meas-1") {
        auto s = wall();
        TwinEditable editable;
        TwinEditableFigure figure;
        figure.field = TwinEditableField::length;
        figure.value = value;
        figure.measurementId = std::move(measurementId);
        figure.label = "Length";
        figure.unit = "m";
        editable.figures.push_back(figure);
        s.editable = editable;
        return s;
    }
    Gtk::Entry* figureEntry(const std::string& key = "twin_figure_meas-1") {
        auto* root = find(key);
        return root ? testing_support::findByType<Gtk::Entry>(*root) : nullptr;
    }
    void typeFigure(const std::string& text, const std::string& key = "twin_figure_meas-1") {
        auto* entry = figureEntry(key);
        ASSERT_NE(entry, nullptr);
        entry->set_text(text);
        entry->activate();
        testing_support::pumpUntilIdle();
    }
    std::string figureError() { return textOf("twin_figure_error"); }
};

TEST_F(TwinPopover, WhatTheCardShowsForEachSelection) {
    auto nameless = wall();
    nameless.name = "  ";
    nameless.kind = "wall";
    nameless.editState = vondi::LineItemEditState{};
    nameless.editState->source = "agent";
    nameless.editState->locked = true;
    open(nameless);
    EXPECT_EQ(textOf("twin_popover_title"), "element");
    EXPECT_EQ(textOf("twin_popover_subtitle"), "wall · page 3");
    EXPECT_EQ(textOf("twin_popover_provenance"), "Agent · Protected quantities");
    EXPECT_NE(find("twin_popover_lock"), nullptr);
    EXPECT_EQ(textOf("twin_popover_prices_count"), "2 items");
    EXPECT_EQ(textOf("twin_popover_evidence_count"), "page 3");
    EXPECT_TRUE(sensitive("twin_popover_open_details"));
    testing_support::tap(*find("twin_popover_open_details"));
    EXPECT_EQ(details, std::vector<std::string>{"li-1"});
    for (const char* name : {"twin_popover_edit", "twin_popover_properties", "twin_popover_delete",
                             "twin_popover_sheet", "twin_popover_link"}) {
        EXPECT_NE(find(name), nullptr) << name;
    }

    // Money texts of the quick-edit rows, and the locked pair.
    expand("twin_popover_prices");
    // The row puts its own caption before the rate text it is given.
    EXPECT_TRUE(hasLabel("twin_popover_item_li-1", "Rate −$1,234.50"));
    EXPECT_TRUE(hasLabel("twin_popover_item_li-1", "$12,346"));
    EXPECT_NE(find("twin_popover_item_li-2"), nullptr);
    EXPECT_EQ(find("twin_popover_item_li-3"), nullptr);
    auto* unlock = dynamic_cast<Gtk::Button*>(find("twin_popover_unlock_prices"));
    ASSERT_NE(unlock, nullptr);
    EXPECT_EQ(unlock->get_label(), "Unlock 2 priced quantities");
    EXPECT_NE(find("twin_popover_item_lock_li-1"), nullptr);
    closeWindow();

    auto bare = wall();
    bare.lineItemIds.clear();
    bare.markId.reset();
    bare.page.reset();
    open(bare, false, {});
    EXPECT_EQ(textOf("twin_popover_prices_count"), "not priced yet");
    EXPECT_FALSE(sensitive("twin_popover_open_details"));
    EXPECT_EQ(find("twin_popover_actions"), nullptr);
    EXPECT_EQ(find("twin_popover_evidence"), nullptr);
    closeWindow();

    open(wall(), false, {});
    EXPECT_NE(find("twin_popover_edit"), nullptr);
    EXPECT_EQ(find("twin_popover_properties"), nullptr) << "no callback";
    closeWindow();

    auto readOnly = withFigure(4.0);
    open(readOnly, true);
    expand("twin_popover_prices");
    expand("twin_popover_measurement");
    for (const char* name : {"twin_popover_link", "twin_popover_unlock_prices", "twin_figure_meas-1",
                             "twin_popover_actions", "twin_popover_delete"}) {
        EXPECT_EQ(find(name), nullptr) << name;
    }
    EXPECT_NE(find("twin_popover_item_lock_li-1"), nullptr);
    EXPECT_NE(find("twin_popover_open_details"), nullptr);
}

TEST_F(TwinPopover, AwaitingReviewFollowsThePool) {
    pool = Json::array({proposalJson("p1", "mA", "lineItems", "[]", R"(["x","y"])"),
                        proposalJson("p2", "mA", "lineItems", R"(["li-1"])", "[]")});
    watchLists();
    open(wall());
    expand("twin_popover_prices");
    EXPECT_EQ(textOf("twin_popover_awaiting_review"), "2 links awaiting review · 1 unlink awaiting review");
}

TEST_F(TwinPopover, AFailedUnlockStopsThereWithOneToast) {
    batchFailure = Json{{"error", "locked by review"}};
    open(wall());
    expand("twin_popover_prices");
    testing_support::tap(*find("twin_popover_unlock_prices"));
    ASSERT_TRUE(advanceUntil([&] { return !toastTexts().empty(); }));
    advanceUntil([] { return false; }, std::chrono::milliseconds(100), std::chrono::milliseconds(500));
    const auto puts = backend.requestsTo("PUT", "/go-api/line-items/batch-edit");
    ASSERT_EQ(puts.size(), 1u) << "the second stays locked";
    EXPECT_NE(puts[0].body.find("\"isLocked\":false"), std::string::npos) << puts[0].body;
    ASSERT_EQ(toastTexts().size(), 1u);
    EXPECT_EQ(toastTexts()[0].rfind("Could not unlock the line item: ", 0), 0u) << toastTexts()[0];
    EXPECT_EQ(changed, 0);
    EXPECT_TRUE(loggedContaining("TwinElementPopover: unlock failed: "));

    batchFailure = Json();
    testing_support::tap(*find("twin_popover_unlock_prices"));
    ASSERT_TRUE(advanceUntil([&] { return changed == 1; }));
    EXPECT_EQ(backend.requestsTo("PUT", "/go-api/line-items/batch-edit").size(), 3u);
}

TEST_F(TwinPopover, TheFigureFieldSendsOnlyAFinitePositiveChange) {
    open(withFigure(4.0));
    expand("twin_popover_measurement");
    ASSERT_NE(figureEntry(), nullptr);
    EXPECT_EQ(figureEntry()->get_text(), "4.0");
    for (const char* text : {"0", "-3", "abc", "1e999", "nan", "inf"}) {
        typeFigure(text);
        EXPECT_EQ(figureError(), "Enter a positive figure") << text;
    }
    typeFigure(" 4 ");
    EXPECT_EQ(figureError(), "") << "the stored value";
    EXPECT_FALSE(find("twin_figure_error")->get_visible());
    EXPECT_TRUE(restated.empty());

    // A failed save keeps the value to send again; a propagation warning is a save.
    engine::Completer<void> pending;
    restate = [&](double) { return pending.future(); };
    typeFigure("4.5");
    EXPECT_EQ(restated, std::vector<double>{4.5});
    EXPECT_FALSE(figureEntry()->get_editable()) << "read-only while saving";
    typeFigure("4.5");
    EXPECT_EQ(restated.size(), 1u) << "nothing while saving";
    pending.completeError(std::make_exception_ptr(std::runtime_error("offline")));
    advanceUntil([&] { return !figureError().empty(); });
    EXPECT_EQ(figureError(), "Not saved. Retry.");
    EXPECT_TRUE(figureEntry()->get_editable());
    ASSERT_TRUE(shows("twin_figure_retry"));
    EXPECT_EQ(find("twin_figure_retry")->get_tooltip_text(), "Retry save");
    restate = [](double) -> engine::Future<void> { throw MeasurementPropagationException("rates"); };
    testing_support::tap(*find("twin_figure_retry"));
    advanceUntil([&] { return restated.size() == 2; });
    EXPECT_EQ(restated, (std::vector<double>{4.5, 4.5}));
    EXPECT_EQ(figureError(), "Saved; quantities need attention.");
    EXPECT_TRUE(loggedContaining("TwinElementPopover: figure save failed: "));
}

TEST_F(TwinPopover, AnOutsideValueIsTakenOnlyByAnIdleUneditedField) {
    open(withFigure(4.0));
    expand("twin_popover_measurement");
    card->update(withFigure(5.0));
    EXPECT_EQ(figureEntry()->get_text(), "5.0");

    figureEntry()->set_text("6.2");  // typed, not yet sent
    card->update(withFigure(7.0));
    EXPECT_EQ(figureEntry()->get_text(), "6.2");

    // A reload of the tree rebuilds the priced items and keeps open sections and typed text.
    expand("twin_popover_prices");
    notifyLineItemsChanged(scope->ref(), "a1");
    advanceUntil([] { return false; }, std::chrono::milliseconds(100), std::chrono::milliseconds(500));
    EXPECT_TRUE(dynamic_cast<Gtk::Expander*>(find("twin_popover_prices"))->get_expanded());
    EXPECT_TRUE(dynamic_cast<Gtk::Expander*>(find("twin_popover_measurement"))->get_expanded());
    EXPECT_EQ(figureEntry()->get_text(), "6.2");
    EXPECT_NE(find("twin_popover_item_li-1"), nullptr);
}

TEST_F(TwinPopover, DeleteAsksAndOnlyDeleteDeletes) {
    auto nameless = wall();
    nameless.name.reset();
    open(nameless);
    testing_support::tap(*find("twin_popover_delete"));
    ASSERT_TRUE(advanceUntil([&] { return find("twin_popover_delete_dialog") != nullptr; }));
    EXPECT_TRUE(hasLabel("twin_popover_delete_dialog", "Delete this mark?"));
    EXPECT_TRUE(hasLabel("twin_popover_delete_dialog",
                         "Remove element from its drawing. Linked quantities update; locked quantities stay protected."));
    testing_support::tap(*find("twin_popover_delete_cancel"));
    advanceUntil([&] { return find("twin_popover_delete_dialog") == nullptr; });
    EXPECT_EQ(deletes, 0);

    testing_support::tap(*find("twin_popover_delete"));
    ASSERT_TRUE(advanceUntil([&] { return find("twin_popover_delete_dialog") != nullptr; }));
    dialogs->closeTop();
    advanceUntil([&] { return find("twin_popover_delete_dialog") == nullptr; });
    EXPECT_EQ(deletes, 0) << "dismissed";

    testing_support::tap(*find("twin_popover_delete"));
    ASSERT_TRUE(advanceUntil([&] { return find("twin_popover_delete_confirm") != nullptr; }));
    testing_support::tap(*find("twin_popover_delete_confirm"));
    ASSERT_TRUE(advanceUntil([&] { return deletes == 1; }));
}

}  // namespace
}  // namespace twin_element_popover_testing
