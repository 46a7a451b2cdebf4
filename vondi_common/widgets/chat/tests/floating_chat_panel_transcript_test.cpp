// The transcript list under a display: keyed rows keep their widgets, are
// updated in place, leave alone, and the view follows the newest end only
// while it is there.
#include "vondi_common/widgets/chat/floating_chat_panel_transcript.h"

#include "chat_widgets_fixture.h"

#include "engine/ui/widget_signals.h"
#include "testing/widgets.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"

#include <gtkmm/adjustment.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace vondi {
namespace panel_transcript_tests {

class ChatTranscriptListTest : public chat_testing::ChatViewTest {
protected:
    // Rows newest first, each a label reading its key's text.
    static std::vector<ChatTranscriptRow> rows(const std::vector<std::pair<std::string, std::string>>& items) {
        std::vector<ChatTranscriptRow> out;
        for (const auto& [key, text] : items) {
            out.push_back({key, [text] { return Gtk::manage(new Gtk::Label(text)); },
                           [text](Gtk::Widget& w) { static_cast<Gtk::Label&>(w).set_text(text); }, text});
        }
        return out;
    }
    static std::vector<std::string> textsTopDown(ChatTranscriptList& list) {
        std::vector<std::string> out;
        for (Gtk::Widget* child : list.widgetsTopDown()) out.push_back(static_cast<Gtk::Label*>(child)->get_text());
        return out;
    }
};

TEST_F(ChatTranscriptListTest, RowsAreMadeInTheThemeOfTheWindowTheListIsIn) {
    // Made before they are packed, rows read their theme where the list is: a dark window's, not the default.
    provideAppTheme(*window_, AppTheme::getTheme(std::nullopt, AppStyle::material, true, 1));
    auto& list = show(new ChatTranscriptList(ref()));
    std::vector<bool> dark;
    std::vector<ChatTranscriptRow> made = rows({{"b", "second"}, {"a", "first"}});
    for (ChatTranscriptRow& row : made) {
        row.create = [&dark] {
            auto* label = Gtk::manage(new Gtk::Label("row"));
            dark.push_back(appThemeOf(*label).colorScheme.dark);
            return label;
        };
    }
    list.setRows(std::move(made));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(dark, (std::vector<bool>{true, true}));
}

TEST_F(ChatTranscriptListTest, KeptRowsKeepTheirWidgetsAndOnlyLeftRowsGo) {
    auto& list = show(new ChatTranscriptList(ref()));
    list.setRows(rows({{"c", "third"}, {"b", "second"}, {"a", "first"}}));
    Gtk::Widget* a = list.widgetFor("a");
    Gtk::Widget* b = list.widgetFor("b");
    EXPECT_EQ(textsTopDown(list), (std::vector<std::string>{"first", "second", "third"}));

    list.setRows(rows({{"d", "fourth"}, {"b", "second, edited"}, {"a", "first"}}));
    EXPECT_EQ(list.widgetFor("a"), a);
    EXPECT_EQ(list.widgetFor("b"), b);
    EXPECT_EQ(list.widgetFor("c"), nullptr);
    EXPECT_EQ(list.createdCount(), 4u);
    EXPECT_EQ(textsTopDown(list), (std::vector<std::string>{"first", "second, edited", "fourth"}));
    Gtk::Widget* d = list.widgetFor("d");

    // An equal revision skips the update step.
    std::vector<ChatTranscriptRow> same = rows({{"d", "fourth"}, {"b", "second, edited"}, {"a", "first"}});
    int updates = 0;
    for (ChatTranscriptRow& row : same) row.update = [&](Gtk::Widget&) { ++updates; };
    list.setRows(std::move(same));
    EXPECT_EQ(updates, 0);
    EXPECT_EQ(list.createdCount(), 4u);

    // The same keys with new content (a token), then one row swapped for
    // another at the same count: each row still reads its own text.
    list.setRows(rows({{"d", "fourth, streamed"}, {"b", "second, edited"}, {"a", "first"}}));
    EXPECT_EQ(textsTopDown(list), (std::vector<std::string>{"first", "second, edited", "fourth, streamed"}));
    list.setRows(rows({{"e", "fifth"}, {"d", "fourth, streamed"}, {"a", "first"}}));
    list.setRows(rows({{"e", "fifth, streamed"}, {"d", "fourth, streamed"}, {"a", "first, edited"}}));
    EXPECT_EQ(textsTopDown(list), (std::vector<std::string>{"first, edited", "fourth, streamed", "fifth, streamed"}));
    EXPECT_EQ(list.widgetFor("d"), d);
}

// The column's own order of row boxes, top down, each by its label's text
// ("" for a row not built).
std::vector<std::string> columnTopDown(ChatTranscriptList& list) {
    std::vector<std::string> out;
    auto* column = dynamic_cast<Gtk::Container*>(testing_support::findByName(list, "chat_transcript_column"));
    if (!column) return out;
    // The column holds chunks of row boxes.
    for (Gtk::Widget* chunk : column->get_children()) {
        auto* rowsOf = dynamic_cast<Gtk::Container*>(chunk);
        if (!rowsOf) continue;
        for (Gtk::Widget* box : rowsOf->get_children()) {
            auto* holder = dynamic_cast<Gtk::Container*>(box);
            std::vector<Gtk::Widget*> inside = holder ? holder->get_children() : std::vector<Gtk::Widget*>{};
            auto* label = inside.empty() ? nullptr : dynamic_cast<Gtk::Label*>(inside.front());
            out.push_back(label ? std::string(label->get_text()) : std::string());
        }
    }
    return out;
}

TEST_F(ChatTranscriptListTest, TheColumnFollowsTheRowOrderThroughInsertsMovesAndRemovals) {
    auto& list = show(new ChatTranscriptList(ref()));
    using Items = std::vector<std::pair<std::string, std::string>>;
    // Rows newest first; the column reads oldest first.
    const std::vector<std::pair<Items, std::vector<std::string>>> steps = {
        {{{"c", "C"}, {"b", "B"}, {"a", "A"}}, {"A", "B", "C"}},
        // Inserted in the middle and at the oldest end.
        {{{"c", "C"}, {"x", "X"}, {"b", "B"}, {"a", "A"}, {"o", "O"}}, {"O", "A", "B", "X", "C"}},
        // A removal in the middle, a kept row edited.
        {{{"c", "C"}, {"x", "X2"}, {"a", "A"}, {"o", "O"}}, {"O", "A", "X2", "C"}},
        // Kept rows swapped, a new one between them.
        {{{"a", "A"}, {"n", "N"}, {"c", "C"}, {"x", "X2"}, {"o", "O"}}, {"O", "X2", "C", "N", "A"}},
        // Reversed.
        {{{"o", "O"}, {"x", "X2"}, {"c", "C"}, {"n", "N"}, {"a", "A"}}, {"A", "N", "C", "X2", "O"}},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        list.setRows(rows(steps[i].first));
        EXPECT_EQ(columnTopDown(list), steps[i].second) << "step " << i;
    }

    // Many new rows at once, some between kept ones.
    Items many = {{"top", "TOP"}};
    std::vector<std::string> expected;
    for (int k = 0; k < 40; ++k) many.push_back({"m" + std::to_string(k), "M" + std::to_string(k)});
    many.push_back({"a", "A"});
    for (int k = 40; k < 80; ++k) many.push_back({"m" + std::to_string(k), "M" + std::to_string(k)});
    for (auto it = many.rbegin(); it != many.rend(); ++it) expected.push_back(it->second);
    list.setRows(rows(many));
    ASSERT_TRUE(testing_support::pumpUntil([&] { return list.widgetFor("m0") != nullptr; }));
    std::vector<std::string> shown = columnTopDown(list);
    ASSERT_EQ(shown.size(), expected.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (!shown[i].empty()) EXPECT_EQ(shown[i], expected[i]) << "row " << i;
    }

    // Back to a few rows: the ones kept from far apart stand together, nothing stale between.
    list.setRows(rows({{"m79", "M79"}, {"a", "A"}, {"m0", "M0"}}));
    ASSERT_TRUE(testing_support::pumpUntil([&] { return list.widgetFor("m79") != nullptr; }));
    EXPECT_EQ(columnTopDown(list), (std::vector<std::string>{"M0", "A", "M79"}));
}

// Changes near the newest end, some the quick reconcile takes and some it
// must not: each ends as a list given the final rows afresh does, with the
// same keys for repeated ones, and kept rows keep their widgets.
TEST_F(ChatTranscriptListTest, ChangesAtTheNewestEndEndAsTheSameRowsGivenAfresh) {
    using Items = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        const char* name;
        Items before;
        Items after;
        std::vector<std::string> kept;
    };
    const std::vector<Case> cases = {
        {"token", {{"c", "C"}, {"b", "B"}, {"a", "A"}}, {{"c", "C2"}, {"b", "B"}, {"a", "A"}}, {"c", "b", "a"}},
        {"two arrive", {{"b", "B"}, {"a", "A"}}, {{"d", "D"}, {"c", "C"}, {"b", "B"}, {"a", "A"}}, {"b", "a"}},
        {"two leave", {{"c", "C"}, {"b", "B"}, {"a", "A"}}, {{"a", "A"}}, {"a"}},
        {"all leave", {{"b", "B"}, {"a", "A"}}, {}, {}},
        {"arrival repeats an older key", {{"b", "B"}, {"a", "A"}}, {{"a", "A2"}, {"b", "B"}, {"a", "A"}}, {"b", "a"}},
        {"arrivals repeat each other", {{"a", "A"}}, {{"x", "X2"}, {"x", "X1"}, {"a", "A"}}, {"a"}},
        {"one leaves, one changes below", {{"d", "D"}, {"c", "C"}, {"b", "B"}, {"a", "A"}},
         {{"c", "C"}, {"b", "B"}, {"x", "X"}, {"a", "A"}}, {"c", "b", "a"}},
        {"leaves and a key changes", {{"c", "C"}, {"b", "B"}, {"a", "A"}}, {{"n", "N"}, {"a", "A"}}, {"a"}},
        {"reordered", {{"c", "C"}, {"b", "B"}, {"a", "A"}}, {{"b", "B"}, {"c", "C"}, {"a", "A"}}, {"c", "b", "a"}},
        {"newest replaced", {{"c", "C"}, {"b", "B"}, {"a", "A"}}, {{"z", "Z"}, {"b", "B"}, {"a", "A"}}, {"b", "a"}},
        {"history above", {{"b", "B"}, {"a", "A"}}, {{"b", "B"}, {"a", "A"}, {"o1", "O1"}, {"o0", "O0"}}, {"b", "a"}},
        {"history as long as the rows", {{"b", "B"}, {"a", "A"}}, {{"b", "B"}, {"a", "A"}, {"b", "B0"}, {"a", "A0"}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> keys;
        for (const auto& [key, text] : c.after) {
            for (const std::string& k : {key, key + "_2", key + "_3"}) keys.push_back(k);
        }
        auto& fresh = show(new ChatTranscriptList(ref()));
        fresh.setRows(rows(c.after));
        const std::vector<std::string> wantColumn = columnTopDown(fresh);
        std::vector<std::string> wantTexts;
        for (const std::string& k : keys) {
            auto* label = dynamic_cast<Gtk::Label*>(fresh.widgetFor(k));
            wantTexts.push_back(label ? std::string(label->get_text()) : "-");
        }

        auto& list = show(new ChatTranscriptList(ref()));
        list.setRows(rows(c.before));
        std::vector<Gtk::Widget*> keptWidgets;
        for (const std::string& k : c.kept) keptWidgets.push_back(list.widgetFor(k));
        list.setRows(rows(c.after));
        EXPECT_EQ(columnTopDown(list), wantColumn);
        std::vector<std::string> texts;
        for (const std::string& k : keys) {
            auto* label = dynamic_cast<Gtk::Label*>(list.widgetFor(k));
            texts.push_back(label ? std::string(label->get_text()) : "-");
        }
        EXPECT_EQ(texts, wantTexts);
        for (std::size_t i = 0; i < c.kept.size(); ++i) {
            EXPECT_NE(keptWidgets[i], nullptr) << c.kept[i];
            EXPECT_EQ(list.widgetFor(c.kept[i]), keptWidgets[i]) << c.kept[i];
        }
    }
}

// The rows in three runs around a kept history: while the same run comes
// back, only the newest and oldest rows are reconciled; every change ends as
// the same rows given afresh in one list do, and the history keeps its widgets.
TEST_F(ChatTranscriptListTest, ThreeRunsAroundAKeptHistoryEndAsTheSameRowsGivenAfresh) {
    using Items = std::vector<std::pair<std::string, std::string>>;
    const Items history = {{"k2", "K2"}, {"k1", "K1"}, {"k0", "K0"}};
    const auto kept = std::make_shared<const std::vector<ChatTranscriptRow>>(rows(history));
    const Items button = {{"hist", "H"}};
    struct Case {
        const char* name;
        Items newestBefore;
        Items newestAfter;
        Items oldestAfter;
        // The history run handed over after: the same run, else this one.
        Items otherHistory;
        std::vector<std::string> keptKeys;
    };
    const std::vector<Case> cases = {
        {"token", {{"s", "S"}}, {{"s", "S2"}}, button, {}, {"s", "k1", "hist"}},
        {"newest arrive", {}, {{"s", "S"}, {"i", "I"}}, button, {}, {"k2", "k0", "hist"}},
        {"newest leave", {{"s", "S"}, {"i", "I"}}, {}, button, {}, {"k2", "hist"}},
        {"newest replaced and reordered", {{"t", "T"}, {"s", "S"}}, {{"s", "S2"}, {"u", "U"}}, button, {},
         {"s", "k2", "hist"}},
        {"newest repeats a history key", {{"s", "S"}}, {{"k1", "K1 again"}}, button, {}, {"k2", "k1", "k0"}},
        {"newest repeat each other", {{"s", "S"}}, {{"x", "X2"}, {"x", "X1"}}, button, {}, {"k2", "hist"}},
        {"oldest changes", {{"s", "S"}}, {{"s", "S"}}, {{"hist", "H2"}}, {}, {"s", "k0", "hist"}},
        {"oldest leaves", {{"s", "S"}}, {{"s", "S"}}, {}, {}, {"s", "k2", "k0"}},
        {"history replaced", {{"s", "S"}}, {{"s", "S3"}}, button, {{"k3", "K3"}, {"k2", "K2"}, {"k1", "K1"}, {"k0", "K0"}},
         {"s", "k2", "k0", "hist"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Items& historyAfter = c.otherHistory.empty() ? history : c.otherHistory;
        Items all = c.newestAfter;
        all.insert(all.end(), historyAfter.begin(), historyAfter.end());
        all.insert(all.end(), c.oldestAfter.begin(), c.oldestAfter.end());
        std::vector<std::string> keys;
        for (const auto& [key, text] : all) {
            for (const std::string& k : {key, key + "_2"}) keys.push_back(k);
        }
        auto textsOf = [&keys](ChatTranscriptList& l) {
            std::vector<std::string> out;
            for (const std::string& k : keys) {
                auto* label = dynamic_cast<Gtk::Label*>(l.widgetFor(k));
                out.push_back(label ? std::string(label->get_text()) : "-");
            }
            return out;
        };
        auto& fresh = show(new ChatTranscriptList(ref()));
        fresh.setRows(rows(all));
        const std::vector<std::string> wantColumn = columnTopDown(fresh);
        const std::vector<std::string> wantTexts = textsOf(fresh);

        auto& list = show(new ChatTranscriptList(ref()));
        list.setRows(rows(c.newestBefore), kept, rows(button));
        std::vector<Gtk::Widget*> keptWidgets;
        for (const std::string& k : c.keptKeys) keptWidgets.push_back(list.widgetFor(k));
        const auto historyRun =
            c.otherHistory.empty() ? kept : std::make_shared<const std::vector<ChatTranscriptRow>>(rows(historyAfter));
        list.setRows(rows(c.newestAfter), historyRun, rows(c.oldestAfter));
        EXPECT_EQ(columnTopDown(list), wantColumn);
        EXPECT_EQ(textsOf(list), wantTexts);
        for (std::size_t i = 0; i < c.keptKeys.size(); ++i) {
            EXPECT_NE(keptWidgets[i], nullptr) << c.keptKeys[i];
            EXPECT_EQ(list.widgetFor(c.keptKeys[i]), keptWidgets[i]) << c.keptKeys[i];
        }
        // A token after the change takes the short way and still ends the same.
        list.setRows(rows(c.newestAfter), historyRun, rows(c.oldestAfter));
        EXPECT_EQ(columnTopDown(list), wantColumn);
        EXPECT_EQ(textsOf(list), wantTexts);
    }
}

// A long history handed over at once comes newest first: the rows at the
// newest end are there at once, the older ones after the frames that follow,
// and the list ends as the rows given afresh do, through a token, a newer
// history and a key the history repeats.
TEST_F(ChatTranscriptListTest, ALongHistoryComesNewestFirstAndEndsInOrder) {
    window_->set_default_size(300, 200);
    using Items = std::vector<std::pair<std::string, std::string>>;
    // Newest first: k<count-1> .. k0, one key given twice when asked.
    auto history = [](int count, int repeatedAt) {
        Items out;
        for (int i = count - 1; i >= 0; --i) {
            const std::string key = i == repeatedAt ? "k5" : "k" + std::to_string(i);
            out.push_back({key, "K" + std::to_string(i)});
        }
        return std::make_shared<const std::vector<ChatTranscriptRow>>(rows(out));
    };
    const struct {
        const char* name;
        int repeatedAt;
    } cases[] = {{"unique keys", -1}, {"a key repeated in the older rows", 300}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& list = show(new ChatTranscriptList(ref()));
        list.setRows(rows({{"s", "S"}}), history(700, c.repeatedAt), rows({{"hist", "H"}}));
        EXPECT_LT(columnTopDown(list).size(), 702u) << "the older rows come later";
        EXPECT_NE(list.widgetFor("s"), nullptr);
        EXPECT_NE(list.widgetFor("k699"), nullptr);

        // While they come: a token, then a history with a newer row.
        list.setRows(rows({{"s", "S2"}}), history(700, c.repeatedAt), rows({{"hist", "H"}}));
        list.setRows(rows({{"s", "S3"}}), history(701, c.repeatedAt), rows({{"hist", "H"}}));
        ASSERT_TRUE(testing_support::pumpUntil([&] { return columnTopDown(list).size() == 703u; }));
        auto adjustment = list.get_vadjustment();
        ASSERT_TRUE(testing_support::pumpUntil([&] {
            const auto texts = textsTopDown(list);
            return !texts.empty() && texts.back() == "S3" && adjustment->get_upper() > adjustment->get_page_size() * 10;
        }));
        std::vector<std::string> bottom = textsTopDown(list);
        bottom.erase(bottom.begin(), bottom.end() - 3);
        EXPECT_EQ(bottom, (std::vector<std::string>{"K699", "K700", "S3"}));

        adjustment->set_value(0);
        // The rows at the top stand in order, one after another, once those near the view are built
        // (on a loaded machine that takes some frames after the first two show).
        const std::vector<std::string> expectedTop{"H", "K0", "K1", "K2", "K3"};
        auto topFive = [&] {
            std::vector<std::string> texts = textsTopDown(list);
            texts.resize(std::min<std::size_t>(texts.size(), 5));
            return texts;
        };
        testing_support::pumpUntil([&] { return topFive() == expectedTop; });
        EXPECT_EQ(topFive(), expectedTop);
    }
}

// While a long history comes in slices above the rows first placed, those
// rows keep their place from the column's top: each slice takes room made for
// it at the first placement, so nothing below it moves or is laid out again.
TEST_F(ChatTranscriptListTest, RowsPlacedFirstKeepTheirPlaceWhileOlderRowsComeInSlices) {
    window_->set_default_size(300, 200);
    std::vector<std::pair<std::string, std::string>> items;
    for (int i = 1999; i >= 0; --i) items.push_back({"k" + std::to_string(i), "K" + std::to_string(i)});
    auto& list = show(new ChatTranscriptList(ref()));
    list.setRows(rows({{"s", "S"}}), std::make_shared<const std::vector<ChatTranscriptRow>>(rows(items)),
                 rows({{"hist", "H"}}));
    auto* column = testing_support::findByName(list, "chat_transcript_column");
    ASSERT_NE(column, nullptr);
    // The row boxes from the top down: the history button, then the oldest row placed first.
    std::vector<Gtk::Widget*> boxes;
    for (Gtk::Widget* chunk : dynamic_cast<Gtk::Container&>(*column).get_children()) {
        for (Gtk::Widget* box : dynamic_cast<Gtk::Container&>(*chunk).get_children()) boxes.push_back(box);
    }
    ASSERT_GT(boxes.size(), 2u);
    ASSERT_LT(boxes.size(), 2002u) << "the older rows come later";
    Gtk::Widget* firstPlaced = boxes[1];
    auto placeOf = [&] {
        int x = 0, y = 0;
        firstPlaced->translate_coordinates(*column, 0, 0, x, y);
        return y;
    };
    ASSERT_TRUE(testing_support::pumpUntil([&] { return firstPlaced->get_allocated_height() > 1; }));
    const int place = placeOf();
    std::set<int> places;
    std::size_t counts = 0;
    std::size_t lastCount = 0;
    ASSERT_TRUE(testing_support::pumpUntil([&] {
        places.insert(placeOf());
        const std::size_t count = columnTopDown(list).size();
        if (count != lastCount) ++counts;
        lastCount = count;
        return count == 2002u;
    }));
    EXPECT_GT(counts, 3u) << "it came in slices";
    EXPECT_EQ(places, (std::set<int>{place}));
    // All there, in order.
    list.get_vadjustment()->set_value(0);
    ASSERT_TRUE(testing_support::pumpUntil([&] {
        const auto texts = textsTopDown(list);
        return texts.size() > 3 && texts[0] == "H" && texts[1] == "K0" && texts[2] == "K1";
    }));
}

// The same history listed again while its slices still come (its state fetched anew) goes
// on in the room already made: no chunk is made again, and a placed row takes its new text.
TEST_F(ChatTranscriptListTest, TheSameHistoryListedAgainGoesOnWhereItWas) {
    window_->set_default_size(300, 200);
    auto history = [](const std::string& edited) {
        std::vector<std::pair<std::string, std::string>> items;
        for (int i = 1999; i >= 0; --i) items.push_back({"k" + std::to_string(i), "K" + std::to_string(i)});
        items[0].second = edited;
        return std::make_shared<const std::vector<ChatTranscriptRow>>(rows(items));
    };
    auto& list = show(new ChatTranscriptList(ref()));
    list.setRows(rows({{"s", "S"}}), history("K1999"), rows({{"hist", "H"}}));
    auto* column = dynamic_cast<Gtk::Container*>(testing_support::findByName(list, "chat_transcript_column"));
    ASSERT_NE(column, nullptr);
    ASSERT_TRUE(testing_support::pumpUntil([&] { return list.widgetFor("k1999") != nullptr; }));
    ASSERT_LT(columnTopDown(list).size(), 1000u) << "the older rows are still to come";
    const std::vector<Gtk::Widget*> chunks = column->get_children();
    Gtk::Widget* newest = list.widgetFor("k1999");

    list.setRows(rows({{"s", "S"}}), history("K1999, edited"), rows({{"hist", "H"}}));
    EXPECT_EQ(column->get_children(), chunks);
    EXPECT_EQ(list.widgetFor("k1999"), newest);
    EXPECT_EQ(static_cast<Gtk::Label*>(newest)->get_text(), "K1999, edited");
    ASSERT_TRUE(testing_support::pumpUntil([&] { return columnTopDown(list).size() == 2002u; }));
    list.get_vadjustment()->set_value(0);
    ASSERT_TRUE(testing_support::pumpUntil([&] {
        const auto texts = textsTopDown(list);
        return texts.size() > 3 && texts[0] == "H" && texts[1] == "K0" && texts[2] == "K1";
    }));
}

// The hidden spinner that loads its icon early lives for the first frame
// only (spinning, it would ask for a frame forever), and a list that never
// showed takes it along when it goes.
TEST_F(ChatTranscriptListTest, TheWarmUpSpinnerGoesAfterTheFirstFrameOrWithTheList) {
    auto& list = show(new ChatTranscriptList(ref()));
    EXPECT_TRUE(testing_support::pumpUntil([&] { return !testing_support::findByType<Gtk::Spinner>(list); }));

    auto* unshown = new ChatTranscriptList(ref());
    Gtk::Spinner* spinner = testing_support::findByType<Gtk::Spinner>(*unshown);
    ASSERT_NE(spinner, nullptr);
    bool destroyed = false;
    engine::Subscription watch = engine::ui::onWidgetDestroy(*spinner, [&] { destroyed = true; });
    delete unshown;
    EXPECT_TRUE(destroyed);
}

TEST_F(ChatTranscriptListTest, LeftRowsAreDestroyedAndOddKeysStrandNothing) {
    auto& list = show(new ChatTranscriptList(ref()));
    // A repeated key and a row that built nothing.
    std::vector<ChatTranscriptRow> first = rows({{"x", "one"}, {"x", "two"}, {"gap", "none"}});
    first[2].create = [] { return static_cast<Gtk::Widget*>(nullptr); };
    list.setRows(std::move(first));
    EXPECT_EQ(textsTopDown(list), (std::vector<std::string>{"two", "one"}));

    bool destroyed = false;
    engine::Subscription watch = engine::ui::onWidgetDestroy(*list.widgetFor("x"), [&] { destroyed = true; });
    list.setRows(rows({{"gap", "built now"}, {"y", "three"}}));
    EXPECT_EQ(textsTopDown(list), (std::vector<std::string>{"three", "built now"}));
    testing_support::pumpUntil([&] { return destroyed; });
    EXPECT_TRUE(destroyed);

    // A changed row that cannot update in place is built again, alone.
    std::vector<ChatTranscriptRow> changed = rows({{"gap", "built again"}, {"y", "three"}});
    changed[0].update = nullptr;
    Gtk::Widget* y = list.widgetFor("y");
    list.setRows(std::move(changed));
    EXPECT_EQ(textsTopDown(list), (std::vector<std::string>{"three", "built again"}));
    EXPECT_EQ(list.widgetFor("y"), y);
}

TEST_F(ChatTranscriptListTest, FollowsTheNewestEndOnlyWhileThere) {
    window_->set_default_size(300, 120);
    auto& list = show(new ChatTranscriptList(ref()));
    std::vector<std::pair<std::string, std::string>> items;
    for (int i = 0; i < 40; ++i) items.insert(items.begin(), {"k" + std::to_string(i), "line " + std::to_string(i)});
    list.setRows(rows(items));
    auto adjustment = list.get_vadjustment();
    auto atBottom = [&] { return adjustment->get_value() + adjustment->get_page_size() >= adjustment->get_upper() - 2; };
    testing_support::pumpUntil([&] { return adjustment->get_upper() > adjustment->get_page_size() * 2 && atBottom(); });
    EXPECT_TRUE(list.followsNewestEnd());

    items.insert(items.begin(), {"k40", "line 40"});
    list.setRows(rows(items));
    const double upper = adjustment->get_upper();
    testing_support::pumpUntil([&] { return adjustment->get_upper() > upper && atBottom(); });

    adjustment->set_value(0);
    EXPECT_FALSE(list.followsNewestEnd());
    items.insert(items.begin(), {"k41", "line 41"});
    list.setRows(rows(items));
    const double grown = adjustment->get_upper();
    testing_support::pumpUntil([&] { return adjustment->get_upper() > grown; });
    EXPECT_EQ(adjustment->get_value(), 0);
}

TEST_F(ChatTranscriptListTest, OnlyRowsNearTheViewportAreBuiltAndTheTopRowHoldsWhileScrolledUp) {
    window_->set_default_size(300, 200);
    auto& list = show(new ChatTranscriptList(ref()));
    std::vector<std::pair<std::string, std::string>> items;
    for (int i = 0; i < 600; ++i) items.insert(items.begin(), {"k" + std::to_string(i), "line " + std::to_string(i)});
    list.setRows(rows(items));
    auto adjustment = list.get_vadjustment();
    auto atBottom = [&] { return adjustment->get_value() + adjustment->get_page_size() >= adjustment->get_upper() - 2; };
    ASSERT_TRUE(testing_support::pumpUntil([&] {
        return adjustment->get_upper() > adjustment->get_page_size() * 10 && atBottom() && list.widgetFor("k599") &&
               !list.widgetFor("k0");
    }));
    EXPECT_LT(list.realisedCount(), 100u);

    // Walk up to the oldest row: once each step has settled, never more than
    // the window is built. (Far rows retire a few a frame, so a count taken
    // before the frames have run, as under load, still holds the old window.)
    std::size_t most = 0;
    while (adjustment->get_value() > 0) {
        adjustment->set_value(std::max(0.0, adjustment->get_value() - adjustment->get_page_size()));
        ASSERT_TRUE(testing_support::pumpUntil([&] { return !list.windowUpdatePending(); }));
        most = std::max(most, list.realisedCount());
    }
    ASSERT_TRUE(testing_support::pumpUntil([&] { return list.widgetFor("k0") != nullptr; }));
    EXPECT_EQ(list.widgetFor("k599"), nullptr);
    EXPECT_LT(most, 100u);
    EXPECT_FALSE(list.followsNewestEnd());

    // Scrolled into the middle, rows arriving below and rows built above
    // leave the row at the top of the viewport where it is.
    adjustment->set_value(adjustment->get_upper() / 2);
    testing_support::pumpUntilIdle();
    auto topRow = [&]() -> std::pair<std::string, double> {
        for (Gtk::Widget* w : list.widgetsTopDown()) {
            int x = 0, y = 0;
            w->translate_coordinates(list, 0, 0, x, y);
            if (y + w->get_allocated_height() > 0) return {static_cast<Gtk::Label*>(w)->get_text(), y};
        }
        return {};
    };
    // Built rows come over a few frames (more under load): wait for the one
    // at the viewport's top edge (rows stand 8 px apart), not just any built
    // row below it.
    ASSERT_TRUE(testing_support::pumpUntil([&] {
        const auto top = topRow();
        return !top.first.empty() && top.second <= 8;
    }));
    const auto before = topRow();
    items.insert(items.begin(), {"k600", "line 600"});
    list.setRows(rows(items));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(topRow(), before);

    // So do many rows at once, older ones above and newer ones below.
    for (int i = 0; i < 40; ++i) {
        items.insert(items.begin(), {"n" + std::to_string(i), "newer " + std::to_string(i)});
        items.push_back({"o" + std::to_string(i), "older " + std::to_string(i)});
    }
    list.setRows(rows(items));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(topRow(), before);
    EXPECT_FALSE(list.followsNewestEnd());
}

// A streaming answer grows at the newest end: the view follows it, and the
// rows it pushes far above stay built (turning one into a spacer would
// measure it again on a token) until rows come or go.
TEST_F(ChatTranscriptListTest, RowsPushedUpByAGrowingNewestRowStayBuiltUntilRowsComeOrGo) {
    window_->set_default_size(300, 200);
    auto& list = show(new ChatTranscriptList(ref()));
    std::vector<std::pair<std::string, std::string>> items;
    for (int i = 0; i < 60; ++i) items.insert(items.begin(), {"k" + std::to_string(i), "line " + std::to_string(i)});
    std::string answer = "first";
    auto withAnswer = [&] {
        std::vector<std::pair<std::string, std::string>> all = items;
        all.insert(all.begin(), {"answer", answer});
        return rows(all);
    };
    list.setRows(withAnswer());
    auto adjustment = list.get_vadjustment();
    auto atBottom = [&] { return adjustment->get_value() + adjustment->get_page_size() >= adjustment->get_upper() - 2; };
    ASSERT_TRUE(testing_support::pumpUntil([&] { return list.widgetFor("k59") && list.widgetFor("answer") && atBottom(); }));
    // The row just above the answer, in the viewport now.
    Gtk::Widget* const near = list.widgetFor("k59");
    Gtk::Widget* const answerWidget = list.widgetFor("answer");

    // Grown by five pages' worth of lines, a few at a time: that row ends
    // far above the viewport and keeps its widget.
    const double page = adjustment->get_page_size();
    while (answerWidget->get_allocated_height() < page * 5) {
        for (int i = 0; i < 3; ++i) answer += "\nmore";
        const int before = answerWidget->get_allocated_height();
        list.setRows(withAnswer());
        ASSERT_TRUE(
            testing_support::pumpUntil([&] { return answerWidget->get_allocated_height() > before && atBottom(); }));
    }
    EXPECT_EQ(list.widgetFor("k59"), near);
    EXPECT_EQ(list.widgetFor("answer"), answerWidget);

    // A row arrives below: the far rows turn back into spacers, the answer
    // keeps its widget and the new row is built at the bottom.
    std::vector<ChatTranscriptRow> arrived = withAnswer();
    arrived.insert(arrived.begin(), rows({{"k60", "line 60"}}).front());
    list.setRows(std::move(arrived));
    ASSERT_TRUE(testing_support::pumpUntil([&] { return list.widgetFor("k59") == nullptr; }));
    EXPECT_EQ(list.widgetFor("answer"), answerWidget);
    ASSERT_NE(list.widgetFor("k60"), nullptr);
    EXPECT_EQ(list.widgetsTopDown().back(), list.widgetFor("k60"));
    EXPECT_TRUE(atBottom());
}

TEST_F(ChatTranscriptListTest, RowsHoldingTheFocusOrASelectionAreNotTurnedBackToSpacers) {
    window_->set_default_size(300, 200);
    auto& list = show(new ChatTranscriptList(ref()));
    std::vector<std::pair<std::string, std::string>> items;
    for (int i = 0; i < 300; ++i) items.insert(items.begin(), {"k" + std::to_string(i), "line " + std::to_string(i)});
    std::vector<ChatTranscriptRow> built = rows(items);
    // The newest rows' texts are selectable, as a bubble's is.
    for (int i : {0, 1}) {
        built[static_cast<std::size_t>(i)].create = [i] {
            auto* label = Gtk::manage(new Gtk::Label("line " + std::to_string(299 - i)));
            label->set_selectable(true);
            return label;
        };
    }
    list.setRows(std::move(built));
    auto adjustment = list.get_vadjustment();
    ASSERT_TRUE(testing_support::pumpUntil([&] {
        return adjustment->get_upper() > adjustment->get_page_size() * 10 && list.widgetFor("k299");
    }));
    auto* selected = static_cast<Gtk::Label*>(list.widgetFor("k299"));
    auto* focused = static_cast<Gtk::Label*>(list.widgetFor("k298"));
    focused->grab_focus();
    selected->select_region(0, 4);
    // The selection lives in the display's shared primary selection, which
    // another program on the display may take: then the row may go.
    bool selectionTaken = false;
    auto watch = selected->property_selection_bound().signal_changed().connect([&] { selectionTaken = true; });
    // A label that loses the primary selection to another client does not always move its
    // bound, so the owner's change is watched too: an owner outside this program took it.
    auto primary = Gtk::Clipboard::get(GDK_SELECTION_PRIMARY);
    auto ownerWatch = primary->signal_owner_change().connect([&](GdkEventOwnerChange* event) {
        if (!event->owner) selectionTaken = true;
    });

    adjustment->set_value(0);
    ASSERT_TRUE(testing_support::pumpUntil([&] { return list.widgetFor("k0") && !list.widgetFor("k290"); }));
    ASSERT_EQ(list.widgetFor("k298"), focused);
    EXPECT_TRUE(focused->is_focus());
    if (!selectionTaken) {
        ASSERT_EQ(list.widgetFor("k299"), selected);
        int start = 0, end = 0;
        EXPECT_TRUE(selected->get_selection_bounds(start, end));
    }
    watch.disconnect();
    ownerWatch.disconnect();
}

}  // namespace panel_transcript_tests
}  // namespace vondi
