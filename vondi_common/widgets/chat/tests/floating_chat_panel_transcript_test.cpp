// The transcript list under a display: keyed rows keep their widgets, are
// updated in place, leave alone, and the view follows the newest end only
// while it is there.
#include "vondi_common/widgets/chat/floating_chat_panel_transcript.h"

#include "chat_widgets_fixture.h"

#include "engine/ui/widget_signals.h"

#include <gtkmm/adjustment.h>
#include <gtkmm/label.h>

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

    // An equal revision skips the update step.
    std::vector<ChatTranscriptRow> same = rows({{"d", "fourth"}, {"b", "second, edited"}, {"a", "first"}});
    int updates = 0;
    for (ChatTranscriptRow& row : same) row.update = [&](Gtk::Widget&) { ++updates; };
    list.setRows(std::move(same));
    EXPECT_EQ(updates, 0);
    EXPECT_EQ(list.createdCount(), 4u);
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

    // Walk up to the oldest row: never more than the window is built.
    std::size_t most = 0;
    while (adjustment->get_value() > 0) {
        adjustment->set_value(std::max(0.0, adjustment->get_value() - adjustment->get_page_size()));
        testing_support::pumpUntilIdle();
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
    ASSERT_TRUE(testing_support::pumpUntil([&] { return !topRow().first.empty(); }));
    const auto before = topRow();
    items.insert(items.begin(), {"k600", "line 600"});
    list.setRows(rows(items));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(topRow(), before);
}

}  // namespace panel_transcript_tests
}  // namespace vondi
