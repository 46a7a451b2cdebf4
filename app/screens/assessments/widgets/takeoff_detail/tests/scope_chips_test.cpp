// The scope chips: the groups a tree gives, the eight chips shown folded,
// the labels, and the taps with and without an open action.
#include "app/screens/assessments/widgets/takeoff_detail/scope_chips.h"
#include "app/screens/assessments/widgets/takeoff_detail/tests/group_detail_fixture.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/document/doc_tag.h"
#include "vondi_common/widgets/document/doc_text.h"

namespace quillory::group_detail_testing {
namespace {

std::vector<LineItemPtr> leaves(const std::string& prefix, int count) {
    std::vector<LineItemPtr> out;
    for (int i = 1; i <= count; ++i) out.push_back(lineItem(prefix + std::to_string(i), prefix + std::to_string(i)));
    return out;
}

// Parent id (or "-") and leaf ids of each group.
std::vector<std::pair<std::string, std::vector<std::string>>> shape(const std::vector<ScopeGroup>& groups) {
    std::vector<std::pair<std::string, std::vector<std::string>>> out;
    for (const ScopeGroup& group : groups) {
        std::vector<std::string> ids;
        for (const LineItemPtr& leaf : group.leaves) ids.push_back(leaf->id);
        out.emplace_back(group.parent ? group.parent->id : "-", std::move(ids));
    }
    return out;
}

using ScopeChipsTest = GroupDetailTest;

TEST_F(ScopeChipsTest, GroupsOfATree) {
    struct Case {
        const char* what;
        LineItemPtr group;
        std::vector<std::pair<std::string, std::vector<std::string>>> groups;
    };
    const std::vector<Case> cases{
        {"only leaves", lineItem("g", "G", leaves("l", 3)), {{"-", {"l1", "l2", "l3"}}}},
        {"no children", lineItem("g", "G"), {}},
        {"loose leaves first though they come last",
         lineItem("g", "G", {lineItem("A", "A", leaves("a", 2)), lineItem("x", "x"), lineItem("B", "B", leaves("b", 1)), lineItem("y", "y")}),
         {{"-", {"x", "y"}}, {"A", {"a1", "a2"}}, {"B", {"b1"}}}},
        {"three levels down under the top sub-group",
         lineItem("g", "G", {lineItem("A", "A", {lineItem("A1", "A1", {lineItem("A11", "A11", {lineItem("deep", "deep")})}), lineItem("a", "a")})}),
         {{"A", {"deep", "a"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(shape(ScopeChips::groupsOf(*c.group)), c.groups);
    }
}

TEST_F(ScopeChipsTest, ChipLabels) {
    auto bare = lineItem("li-7");
    auto priced = lineItem("li-8", "Skirting");
    priced->storedCost = 1234.4;
    EXPECT_EQ(ScopeChips::chipLabel(*bare), "li-7");
    EXPECT_EQ(ScopeChips::chipLabel(*priced), "Skirting · $1,234");
}

TEST_F(ScopeChipsTest, FoldsToEightAndOpensForGood) {
    std::vector<std::string> opened;
    auto group = lineItem("g", "G", {lineItem("A", "Alpha", leaves("a", 5)), lineItem("B", std::nullopt, leaves("b", 6))});
    auto& chips = place(new ScopeChips(group, [&](const std::string& id) { opened.push_back(id); }));
    EXPECT_EQ(namesStarting(chips, "scope_group_"), (std::vector<std::string>{"scope_group_A", "scope_group_B"}));
    EXPECT_EQ(namesStarting(chips, "scope_chip_"),
              (std::vector<std::string>{"scope_chip_a1", "scope_chip_a2", "scope_chip_a3", "scope_chip_a4", "scope_chip_a5",
                                        "scope_chip_b1", "scope_chip_b2", "scope_chip_b3"}));
    // A header without a name reads its id.
    EXPECT_NE(testing_support::findLabelByText(chips, "B"), nullptr);
    EXPECT_NE(testing_support::findLabelByText(chips, "Alpha"), nullptr);
    auto* more = dynamic_cast<Gtk::Button*>(findByName(chips, "scope_chips_more"));
    ASSERT_NE(more, nullptr);
    auto* moreText = dynamic_cast<Gtk::Label*>(more->get_child());
    ASSERT_NE(moreText, nullptr);
    EXPECT_EQ(moreText->get_text(), "+3 more");
    // Screen readers still hear the button by its text.
    EXPECT_STREQ(atk_object_get_name(gtk_widget_get_accessible(GTK_WIDGET(more->gobj()))), "+3 more");

    testing_support::click(*more);
    settle();
    EXPECT_EQ(namesStarting(chips, "scope_chip_").size(), 11u);
    EXPECT_FALSE(shows("scope_chips_more"));
    EXPECT_TRUE(chips.expanded());

    testing_support::tap(*findByName(chips, "scope_chip_b6"));
    testing_support::tap(*findByName(chips, "scope_group_A"));
    settle();
    EXPECT_EQ(opened, (std::vector<std::string>{"b6", "A"}));
}

TEST_F(ScopeChipsTest, WithoutAnOpenActionNothingReacts) {
    auto group = lineItem("g", "G", {lineItem("x", "x"), lineItem("A", "A", leaves("a", 2))});
    auto& chips = place(new ScopeChips(group, nullptr));
    EXPECT_TRUE(namesStarting(chips, "scope_chip_").empty());
    // The header is a plain label under its name.
    auto* header = findByName(chips, "scope_group_A");
    ASSERT_NE(header, nullptr);
    EXPECT_NE(dynamic_cast<Gtk::Label*>(header), nullptr);
    EXPECT_EQ(testing_support::findByType<vondi::DocTapArea>(chips), nullptr);
    int tags = 0;
    for (Gtk::Widget* widget : testing_support::widgetTree(chips)) tags += dynamic_cast<vondi::DocTag*>(widget) ? 1 : 0;
    EXPECT_EQ(tags, 3);
}

// Out of its window the chips keep what they built; the next window's
// theme, when it is another, builds them again in it.
TEST_F(ScopeChipsTest, MovedToAnotherWindowFollowsItsTheme) {
    Gtk::Window other;
    const vondi::AppThemeData dark =
        vondi::AppTheme::build(std::nullopt, vondi::Brightness::dark, vondi::AppStyle::material, 1.0);
    vondi::provideAppTheme(other, dark);
    auto* chips = Gtk::manage(new ScopeChips(lineItem("g", "G", leaves("a", 2)), [](const std::string&) {}));
    other.add(*chips);
    other.show_all();
    settle();
    const auto ink = [&] {
        Gtk::Widget* chip = findByName(*chips, "scope_chip_a1");
        auto* tag = chip ? testing_support::findByType<vondi::DocTag>(*chip) : nullptr;
        return tag ? tag->foreground() : 0;
    };
    EXPECT_EQ(ink(), dark.colorScheme.primary);
    Gtk::Widget* before = findByName(*chips, "scope_chip_a1");

    chips->reference();
    other.remove();
    settle();
    EXPECT_EQ(findByName(*chips, "scope_chip_a1"), before);

    content->pack_start(*chips, Gtk::PACK_SHRINK);
    chips->unreference();
    settle();
    const vondi::Argb primary = vondi::appThemeOf(*window).colorScheme.primary;
    ASSERT_NE(primary, dark.colorScheme.primary);
    EXPECT_EQ(ink(), primary);
}

// "+N more" holds its label as a child: it draws as a flat button given the text.
TEST_F(ScopeChipsTest, MoreButtonLooksAsAFlatTextButton) {
    const auto render = [](Gtk::Widget& widget) {
        const int w = widget.get_allocated_width();
        const int h = widget.get_allocated_height();
        auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, w, h);
        gtk_widget_draw(widget.gobj(), Cairo::Context::create(surface)->cobj());
        surface->flush();
        return std::to_string(w) + "x" + std::to_string(h) + ":" +
               std::string(reinterpret_cast<const char*>(surface->get_data()),
                           static_cast<std::size_t>(surface->get_stride()) * static_cast<std::size_t>(h));
    };
    auto settings = Gtk::Settings::get_default();
    const Glib::ustring startTheme = settings->property_gtk_theme_name();
    for (const char* theme : {"Adwaita", "Adwaita-dark"}) {
        SCOPED_TRACE(theme);
        settings->property_gtk_theme_name() = theme;
        Gtk::OffscreenWindow window;
        Gtk::Box column(Gtk::ORIENTATION_VERTICAL, 8);
        window.add(column);
        auto* chips = Gtk::manage(new ScopeChips(lineItem("g", "G", leaves("l", 9)), [](const std::string&) {}));
        column.pack_start(*chips, Gtk::PACK_SHRINK);
        Gtk::Button stock("+1 more");
        stock.set_relief(Gtk::RELIEF_NONE);
        stock.set_halign(Gtk::ALIGN_START);
        column.pack_start(stock, Gtk::PACK_SHRINK);
        window.show_all();
        Gtk::Widget* more = findByName(*chips, "scope_chips_more");
        ASSERT_NE(more, nullptr);
        testing_support::pumpUntil([&] { return more->get_mapped() && stock.get_allocated_width() > 1; });
        settle();
        const std::string drawn = render(*more);
        EXPECT_EQ(drawn, render(stock));
        stock.set_label("+2 more");
        settle();
        EXPECT_NE(drawn, render(stock));
        column.remove(stock);
    }
    settings->property_gtk_theme_name() = startTheme;
}

TEST_F(ScopeChipsTest, NoChildrenShowNothing) {
    auto& chips = place(new ScopeChips(lineItem("g", "G"), [](const std::string&) {}));
    EXPECT_TRUE(chips.get_children().empty());
}

}  // namespace
}  // namespace quillory::group_detail_testing
