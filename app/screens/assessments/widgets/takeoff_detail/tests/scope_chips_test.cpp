// The scope chips: the groups a tree gives, the eight chips shown folded,
// the labels, and the taps with and without an open action.
#include "app/screens/assessments/widgets/takeoff_detail/scope_chips.h"
#include "app/screens/assessments/widgets/takeoff_detail/tests/group_detail_fixture.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/document/doc_references.h"
#include "vondi_common/widgets/document/doc_tag.h"
#include "vondi_common/widgets/document/doc_text.h"

namespace quillory::group_detail_testing {
namespace {

// Numbers from 1 and uses the same text for id and name: leaves("a", 2) gives a1 and a2.
std::vector<LineItemPtr> leaves(const std::string& prefix, int count) {
    std::vector<LineItemPtr> out;
    for (int i = 1; i <= count; ++i) out.push_back(lineItem(prefix + std::to_string(i), prefix + std::to_string(i)));
    return out;
}

// Parent id (or "-") and leaf ids of each group.
std::vector<std::pair<std::string, std::vector<std::string>>> shape(const std::vector<ScopeGroup>& groups) {
    // Pointers are turned into plain ids so that groups compare by value and a failed check prints
    // something readable.
    std::vector<std::pair<std::string, std::vector<std::string>>> out;
    for (const ScopeGroup& group : groups) {
        std::vector<std::string> ids;
        for (const LineItemPtr& leaf : group.leaves) ids.push_back(leaf->id);
        // A group without a parent holds the leaves that sit directly under the root, and "-"
        // stands in for its missing id.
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
    // An item without children is a leaf, but the root never counts as its own leaf, so a
    // childless root gives no groups. In the third case x and y are gathered into one parentless
    // group ahead of A and B. In the last, "deep" lies under A, A1 and A11 but is listed under A,
    // before "a", in tree order.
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

TEST_F(ScopeChipsTest, DeepOrLoopedGroupsAreWalkedWithoutRecursing) {
    // Far deeper than the thread's stack could recurse.
    constexpr int kDepth = 100000;
    // Built from the bottom up: every new item takes the previous one as its only child, so the
    // outermost is c99999 and the single leaf is "bottom".
    std::vector<LineItemPtr> chain{lineItem("bottom", "bottom")};
    for (int i = 0; i < kDepth; ++i) chain.push_back(lineItem("c" + std::to_string(i), std::nullopt, {chain.back()}));
    auto deep = lineItem("g", "G", {chain.back(), lineItem("x", "x")});
    // Only the sub-group directly under the root heads a group, so c99999 stands for the whole
    // chain, and the loose leaf x still comes first.
    EXPECT_EQ(shape(ScopeChips::groupsOf(*deep)),
              (std::vector<std::pair<std::string, std::vector<std::string>>>{
                  {"-", {"x"}}, {"c" + std::to_string(kDepth - 1), {"bottom"}}}));
    // Unlinks from the outermost item inwards while the vector still owns every item. Left linked,
    // freeing the outermost would free its child from within its own destructor, and so on 100000
    // levels deep, which would exhaust the stack.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->childLineItems.clear();

    // A sub-group holding its own parent: its other leaves once each, and an end.
    auto inner = lineItem("B", "B", leaves("b", 2));
    auto looped = lineItem("A", "A", {lineItem("a1", "a1"), inner});
    // Closes the loop: A holds a1 and B, and B holds b1, b2 and A again.
    inner->childLineItems.push_back(looped);
    auto group = lineItem("g", "G", {looped});
    // Meeting A a second time adds nothing, so a1, b1 and b2 appear once and the walk ends.
    EXPECT_EQ(shape(ScopeChips::groupsOf(*group)),
              (std::vector<std::pair<std::string, std::vector<std::string>>>{{"A", {"a1", "b1", "b2"}}}));
    // The widget is built from the looped tree too, as building chips must end just as the
    // grouping does.
    auto& chips = place(new ScopeChips(group, [](const std::string&) {}));
    EXPECT_EQ(namesStarting(chips, "scope_chip_"),
              (std::vector<std::string>{"scope_chip_a1", "scope_chip_b1", "scope_chip_b2"}));
    // A and B own each other through shared pointers, so without this cut neither would ever be
    // freed.
    inner->childLineItems.clear();
}

TEST_F(ScopeChipsTest, ChipLabels) {
    auto bare = lineItem("li-7");
    auto priced = lineItem("li-8", "Skirting");
    priced->storedCost = 1234.4;
    // With no name the id stands in, and with no cost there is no separator or amount. A stored
    // cost of 1234.4 is shown in whole dollars with a thousands comma.
    EXPECT_EQ(ScopeChips::chipLabel(*bare), "li-7");
    EXPECT_EQ(ScopeChips::chipLabel(*priced), "Skirting · $1,234");
}

TEST_F(ScopeChipsTest, FoldsToEightAndOpensForGood) {
    std::vector<std::string> opened;
    // Eleven leaves, five under A and six under B, so the fold at eight falls inside the second
    // group.
    auto group = lineItem("g", "G", {lineItem("A", "Alpha", leaves("a", 5)), lineItem("B", std::nullopt, leaves("b", 6))});
    auto& chips = place(new ScopeChips(group, [&](const std::string& id) { opened.push_back(id); }));
    // Headers do not count towards the eight. B keeps its header though only three of its six
    // chips show.
    EXPECT_EQ(namesStarting(chips, "scope_group_"), (std::vector<std::string>{"scope_group_A", "scope_group_B"}));
    EXPECT_EQ(namesStarting(chips, "scope_chip_"),
              (std::vector<std::string>{"scope_chip_a1", "scope_chip_a2", "scope_chip_a3", "scope_chip_a4", "scope_chip_a5",
                                        "scope_chip_b1", "scope_chip_b2", "scope_chip_b3"}));
    // A header without a name reads its id.
    EXPECT_NE(testing_support::findLabelByText(chips, "B"), nullptr);
    EXPECT_NE(testing_support::findLabelByText(chips, "Alpha"), nullptr);
    auto* more = dynamic_cast<Gtk::Button*>(findByName(chips, "scope_chips_more"));
    ASSERT_NE(more, nullptr);
    // The label is read from the button's child, and 11 leaves less the 8 shown gives "+3 more".
    auto* moreText = dynamic_cast<Gtk::Label*>(more->get_child());
    ASSERT_NE(moreText, nullptr);
    EXPECT_EQ(moreText->get_text(), "+3 more");
    // Screen readers still hear the button by its text.
    EXPECT_STREQ(atk_object_get_name(gtk_widget_get_accessible(GTK_WIDGET(more->gobj()))), "+3 more");

    // One click shows all eleven chips and takes the control away, so there is nothing left to
    // fold them again with.
    testing_support::click(*more);
    settle();
    EXPECT_EQ(namesStarting(chips, "scope_chip_").size(), 11u);
    EXPECT_FALSE(shows("scope_chips_more"));
    EXPECT_TRUE(chips.expanded());

    // b6 was hidden before the click, so this also shows that the late chips are wired up. A
    // header tap passes the sub-group's own id through the same callback as a chip.
    testing_support::tap(*findByName(chips, "scope_chip_b6"));
    testing_support::tap(*findByName(chips, "scope_group_A"));
    settle();
    EXPECT_EQ(opened, (std::vector<std::string>{"b6", "A"}));
}

TEST_F(ScopeChipsTest, WithoutAnOpenActionNothingReacts) {
    auto group = lineItem("g", "G", {lineItem("x", "x"), lineItem("A", "A", leaves("a", 2))});
    // A null callback selects the inert form: plain tags that carry no scope_chip_ name, and no
    // tap areas.
    auto& chips = place(new ScopeChips(group, nullptr));
    EXPECT_TRUE(namesStarting(chips, "scope_chip_").empty());
    // The header is a plain label under its name.
    auto* header = findByName(chips, "scope_group_A");
    ASSERT_NE(header, nullptr);
    EXPECT_NE(dynamic_cast<Gtk::Label*>(header), nullptr);
    EXPECT_EQ(testing_support::findByType<vondi::DocTapArea>(chips), nullptr);
    // One tag for each leaf: x, a1 and a2. The header for A is a label and adds none.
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
    // Looks the chip up again on every call, because a rebuild replaces the widget and an old
    // pointer would dangle. A missing chip reads as 0.
    const auto ink = [&] {
        auto* chip = dynamic_cast<ScopeChip*>(findByName(*chips, "scope_chip_a1"));
        return chip ? chip->foreground() : 0;
    };
    EXPECT_EQ(ink(), dark.colorScheme.primary);
    // Kept only to compare addresses: the same pointer after the removal means that nothing was
    // rebuilt.
    Gtk::Widget* before = findByName(*chips, "scope_chip_a1");

    // The window's container holds the only reference to a managed widget, so removing it without
    // this extra one would destroy the chips.
    chips->reference();
    other.remove();
    settle();
    EXPECT_EQ(findByName(*chips, "scope_chip_a1"), before);

    content->pack_start(*chips, Gtk::PACK_SHRINK);
    // Given back only after the new container has taken its own reference.
    chips->unreference();
    settle();
    const vondi::Argb primary = vondi::appThemeOf(*window).colorScheme.primary;
    // If both themes had the same primary colour, the last check would pass without any rebuild,
    // so the test stops here instead.
    ASSERT_NE(primary, dark.colorScheme.primary);
    EXPECT_EQ(ink(), primary);
}

// "+N more" holds its label as a child: it draws as a flat button given the text.
TEST_F(ScopeChipsTest, MoreButtonLooksAsAFlatTextButton) {
    // Returns the size followed by the raw pixels, so one string comparison covers both. The size
    // prefix also tells apart shapes that happen to have the same number of bytes.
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
    // The theme name is a setting shared by the whole process, so it is kept here and put back
    // after the loop for the tests that follow.
    const Glib::ustring startTheme = settings->property_gtk_theme_name();
    for (const char* theme : {"Adwaita", "Adwaita-dark"}) {
        SCOPED_TRACE(theme);
        settings->property_gtk_theme_name() = theme;
        Gtk::OffscreenWindow window;
        Gtk::Box column(Gtk::ORIENTATION_VERTICAL, 8);
        window.add(column);
        // Nine leaves are one more than the fold shows, so the control reads "+1 more", the same
        // text as the stock button below.
        auto* chips = Gtk::manage(new ScopeChips(lineItem("g", "G", leaves("l", 9)), [](const std::string&) {}));
        column.pack_start(*chips, Gtk::PACK_SHRINK);
        Gtk::Button stock("+1 more");
        stock.set_relief(Gtk::RELIEF_NONE);
        // Start alignment keeps the button at its natural width. Filling the column would make it
        // wider than the control it is compared with.
        stock.set_halign(Gtk::ALIGN_START);
        column.pack_start(stock, Gtk::PACK_SHRINK);
        window.show_all();
        Gtk::Widget* more = findByName(*chips, "scope_chips_more");
        ASSERT_NE(more, nullptr);
        // A GTK widget that has not been laid out reports a width of 1, so anything above that
        // means the button has its real size.
        testing_support::pumpUntil([&] { return more->get_mapped() && stock.get_allocated_width() > 1; });
        settle();
        const std::string drawn = render(*more);
        EXPECT_EQ(drawn, render(stock));
        // A change of one digit has to change the picture, which shows that the equality above did
        // not come from two blank images.
        stock.set_label("+2 more");
        settle();
        EXPECT_NE(drawn, render(stock));
        column.remove(stock);
    }
    settings->property_gtk_theme_name() = startTheme;
}

// The text a reader speaks for a widget: its accessible's name, else the
// first name among its accessible descendants.
std::string heard(AtkObject* atk) {
    const char* name = atk_object_get_name(atk);
    if (name && *name) return name;
    for (int i = 0; i < atk_object_get_n_accessible_children(atk); ++i) {
        // This call hands over a reference, which is released after the recursion on every path,
        // before the possible return.
        AtkObject* child = atk_object_ref_accessible_child(atk, i);
        std::string text = heard(child);
        g_object_unref(child);
        if (!text.empty()) return text;
    }
    return {};
}
std::string heard(Gtk::Widget& widget) { return heard(gtk_widget_get_accessible(widget.gobj())); }

// The chip as it was built before it painted itself: a tag in a tap area.
Gtk::Widget* stackedChip(const std::string& text, const vondi::AppThemeData& theme) {
    auto* tap = Gtk::manage(new vondi::DocTapArea([] {}, vondi::AppShape::pill));
    tap->add(*Gtk::manage(new vondi::DocTag({.label = text, .icon = std::nullopt, .color = theme.colorScheme.primary})));
    return tap;
}
// The label style at weight 600 and the primary colour are passed in by hand, because the painted
// chip has to match the tag that stackedChip colours from the same theme.
ScopeChip* paintedChip(const std::string& text, const vondi::AppThemeData& theme, std::function<void()> onTap = [] {}) {
    return Gtk::manage(
        new ScopeChip(text, theme.textTheme.labelSmall.withWeight(600), theme.colorScheme.primary, std::move(onTap)));
}

// The numeric value shows up in the failure trace: 0 is normal, 3 is insensitive.
enum class ChipState { normal, hovered, pressed, insensitive };

// Call this only once the chip is realized, as the events need its GDK window. Normal and
// insensitive return before any event is made.
void putInState(Gtk::Widget& chip, ChipState state) {
    if (state == ChipState::insensitive) chip.set_sensitive(false);
    if (state != ChipState::hovered && state != ChipState::pressed) return;
    GdkEvent* event = gdk_event_new(state == ChipState::hovered ? GDK_ENTER_NOTIFY : GDK_BUTTON_PRESS);
    if (state == ChipState::hovered) {
        // Freeing the event also releases its window, so the event must be given a reference of
        // its own.
        event->crossing.window = GDK_WINDOW(g_object_ref(chip.get_window()->gobj()));
        // Marks the pointer as coming in from an ancestor window and not from one of the chip's
        // children.
        event->crossing.detail = GDK_NOTIFY_ANCESTOR;
    } else {
        event->button.window = GDK_WINDOW(g_object_ref(chip.get_window()->gobj()));
        // Button 1 is the primary button. No release follows, so the chip is still held down when
        // it is drawn.
        event->button.button = 1;
    }
    gtk_widget_event(chip.gobj(), event);
    gdk_event_free(event);
}

// The chip drawn alone in a window of theme: its size, then its pixels at scale;
// width squeezes it below its natural width.
std::string paintChip(Gtk::Widget* chip, const vondi::AppThemeData& theme, ChipState state,
                      Gtk::TextDirection direction = Gtk::TEXT_DIR_LTR, double scale = 1, int width = 0) {
    Gtk::OffscreenWindow window;
    vondi::provideAppTheme(window, theme);
    // Room for the whole text: the chip takes its natural width.
    window.set_size_request(400, -1);
    // Without start alignment the chip would stretch across the 400 wide window and the sizes
    // would say nothing about the chip itself.
    chip->set_halign(Gtk::ALIGN_START);
    chip->set_direction(direction);
    window.add(*chip);
    window.show_all();
    testing_support::pumpUntil([&] { return chip->get_mapped() && chip->get_allocated_width() > 1; });
    testing_support::pumpUntilIdle();
    // Sent after mapping, and followed by another idle pass so that the state change has been
    // handled before the drawing.
    putInState(*chip, state);
    testing_support::pumpUntilIdle();
    if (width > 0) {
        // Squeezes by allocating directly, as the window would grant the natural width. The main
        // loop does not run again before the drawing, so no new layout undoes it.
        Gtk::Allocation squeezed = chip->get_allocation();
        squeezed.set_width(width);
        chip->size_allocate(squeezed);
    }
    const int w = chip->get_allocated_width();
    const int h = chip->get_allocated_height();
    // The surface is measured in device pixels and the chip in logical ones: a 60 by 20 chip at
    // scale 2 needs 120 by 40. The device scale set next lets the widget draw in its own units.
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, static_cast<int>(w * scale),
                                               static_cast<int>(h * scale));
    cairo_surface_set_device_scale(surface->cobj(), scale, scale);
    gtk_widget_draw(chip->gobj(), Cairo::Context::create(surface)->cobj());
    surface->flush();
    // The prefix holds the logical size, so it reads the same at any scale, and callers cut at the
    // ':' to print it alone.
    std::string out = std::to_string(w) + "x" + std::to_string(h) + ":" +
                      std::string(reinterpret_cast<const char*>(surface->get_data()),
                                  static_cast<std::size_t>(surface->get_stride() * surface->get_height()));
    // Takes the chip out while the window still exists. The pixels were already copied into the
    // string.
    window.remove();
    return out;
}

// The painted chip looks in every state as the tag in a tap area it stands for.
TEST(ScopeChipLook, DrawsAsATagInATapArea) {
    const std::string text = "Skirting board · $1,234";
    for (const bool dark : {false, true}) {
        const vondi::AppThemeData theme = vondi::AppTheme::build(
            std::nullopt, dark ? vondi::Brightness::dark : vondi::Brightness::light, vondi::AppStyle::material, 1);
        // Two brightnesses and four states make eight comparisons, each between newly built chips.
        for (const ChipState state : {ChipState::normal, ChipState::hovered, ChipState::pressed, ChipState::insensitive}) {
            SCOPED_TRACE(std::string(dark ? "dark" : "light") + " state " + std::to_string(static_cast<int>(state)));
            const std::string drawn = paintChip(paintedChip(text, theme), theme, state);
            // Sizes first; the pixels are too many to print.
            EXPECT_TRUE(drawn == paintChip(stackedChip(text, theme), theme, state)) << drawn.substr(0, drawn.find(':'));
            // A last digit of 5 in place of 4 must give another picture, so an empty drawing can't
            // pass as a match.
            EXPECT_FALSE(drawn == paintChip(paintedChip("Skirting board · $1,235", theme), theme, state));
        }
    }
    const vondi::AppThemeData theme =
        vondi::AppTheme::build(std::nullopt, vondi::Brightness::light, vondi::AppStyle::material, 1);
    // The text comes last with a default, so only the cases about Hebrew or a line break need to
    // name one. A width of 0 means no squeezing.
    struct Case {
        Gtk::TextDirection direction;
        double scale;
        int width;
        const char* what;
        std::string text = "Skirting board · $1,234";
    };
    // A right-to-left name sets its own paragraph direction in either widget direction.
    const std::string hebrew = "\u05DC\u05D5\u05D7 \u05D2\u05D1\u05E1 · $1,234";
    // Covers what a chip that paints its own text has to get right by itself: mirroring, scaling,
    // text cut short at 60 or 50 wide, mixed text directions and a line break.
    for (const Case& c : {Case{Gtk::TEXT_DIR_RTL, 1, 0, "rtl"}, Case{Gtk::TEXT_DIR_LTR, 2, 0, "2x"},
                          Case{Gtk::TEXT_DIR_RTL, 2, 0, "rtl 2x"}, Case{Gtk::TEXT_DIR_LTR, 1, 60, "squeezed"},
                          Case{Gtk::TEXT_DIR_RTL, 1, 60, "squeezed rtl"},
                          Case{Gtk::TEXT_DIR_LTR, 1, 0, "hebrew", hebrew},
                          Case{Gtk::TEXT_DIR_LTR, 1, 50, "hebrew squeezed", hebrew},
                          Case{Gtk::TEXT_DIR_RTL, 1, 50, "hebrew squeezed rtl", hebrew},
                          Case{Gtk::TEXT_DIR_LTR, 1, 0, "two lines", "Skirting\nboard"}}) {
        SCOPED_TRACE(c.what);
        const std::string drawn = paintChip(paintedChip(c.text, theme), theme, ChipState::normal, c.direction, c.scale, c.width);
        // Built with the same direction, scale and width as the painted chip, so the way the two
        // are made is the only difference left.
        const std::string stacked = paintChip(stackedChip(c.text, theme), theme, ChipState::normal, c.direction, c.scale, c.width);
        EXPECT_TRUE(drawn == stacked) << drawn.substr(0, drawn.find(':')) << " vs " << stacked.substr(0, stacked.find(':'));
    }
}

// Sized, read out and driven as the tap area holding a tag was.
TEST(ScopeChipLook, SizesReadsAndTapsAsATagInATapArea) {
    const vondi::AppThemeData theme =
        vondi::AppTheme::build(std::nullopt, vondi::Brightness::light, vondi::AppStyle::material, 1);
    Gtk::OffscreenWindow window;
    vondi::provideAppTheme(window, theme);
    Gtk::Box column(Gtk::ORIENTATION_VERTICAL, 0);
    window.add(column);
    int taps = 0;
    // Only the painted chip counts taps; the stacked one is there for comparing sizes and
    // readings.
    ScopeChip* painted = paintedChip("Door frames · $80", theme, [&] { ++taps; });
    Gtk::Widget* stacked = stackedChip("Door frames · $80", theme);
    // The cast gives both list entries one pointer type, without which the list's type could not
    // be deduced.
    for (Gtk::Widget* chip : {static_cast<Gtk::Widget*>(painted), stacked}) {
        chip->set_halign(Gtk::ALIGN_START);
        column.pack_start(*chip, Gtk::PACK_SHRINK);
    }
    window.show_all();
    testing_support::pumpUntil([&] { return painted->get_mapped() && stacked->get_mapped(); });
    const auto sizes = [](const Gtk::Widget& chip) {
        // Minimum and natural values for width, for height, and for height at a given width. The
        // request mode goes in as a seventh value because GTK uses it to choose which of these to
        // ask for.
        int minWidth = 0, naturalWidth = 0, minHeight = 0, naturalHeight = 0, forWidth = 0, forWidthNatural = 0;
        chip.get_preferred_width(minWidth, naturalWidth);
        chip.get_preferred_height(minHeight, naturalHeight);
        chip.get_preferred_height_for_width(40, forWidth, forWidthNatural);
        return std::vector<int>{minWidth, naturalWidth, minHeight, naturalHeight, forWidth, forWidthNatural,
                                static_cast<int>(chip.get_request_mode())};
    };
    EXPECT_EQ(sizes(*painted), sizes(*stacked));
    const auto reading = [](Gtk::Widget& chip) {
        return std::make_pair(heard(chip), atk_object_get_role(gtk_widget_get_accessible(chip.gobj())));
    };
    EXPECT_EQ(reading(*painted), reading(*stacked));
    // Equality alone would also hold if both chips were silent, so the spoken text is checked by
    // itself as well.
    EXPECT_EQ(reading(*painted).first, "Door frames · $80");
    EXPECT_TRUE(painted->get_can_focus());
    // Text without an id is painted directly, so no tag widget is made for it.
    EXPECT_EQ(painted->tag(), nullptr);
    testing_support::tap(*painted);
    // Return and space must each act like a tap: one tap and two keys make the three counted
    // below.
    for (const guint key : {GDK_KEY_Return, GDK_KEY_space}) {
        GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
        // As with the pointer events, the event owns a reference to its window and releases it
        // when freed.
        event->key.window = GDK_WINDOW(g_object_ref(painted->get_window()->gobj()));
        event->key.keyval = key;
        gtk_widget_event(GTK_WIDGET(painted->gobj()), event);
        gdk_event_free(event);
    }
    testing_support::pumpUntilIdle();
    EXPECT_EQ(taps, 3);
}

// An id in a chip's text shows and acts as in any document text: the chip
// takes the tag in; a tap on a link runs the link, elsewhere the chip.
TEST_F(ScopeChipsTest, IdsInTheTextShowAsInAnyText) {
    std::vector<std::string> opened;
    int linkTaps = 0;
    // The resolver covers three outcomes: a label with a tap action, a label without one, and an
    // unknown id that gives nothing.
    provideDocReferences(*content, std::make_shared<const vondi::DocResolve>(
                                       [&](const std::string& id) -> std::optional<vondi::DocReference> {
                                           if (id == "0xaaaa01") return vondi::DocReference{.label = "Linked", .onTap = [&] { ++linkTaps; }};
                                           if (id == "0xbbbb02") return vondi::DocReference{.label = "Named", .onTap = nullptr};
                                           return std::nullopt;
                                       }));
    auto group = lineItem("g", "G", {lineItem("l1", "0xaaaa01"), lineItem("l2", "Beam 0xbbbb02"),
                                     lineItem("l3", "Post 0xcccc03 end"), lineItem("l4", "Plain")});
    auto& chips = place(new ScopeChips(group, [&](const std::string& id) { opened.push_back(id); }));
    // "<painted>" stands for a chip that holds no tag, and also for one that was not found.
    const auto tagText = [&](const std::string& id) {
        auto* chip = dynamic_cast<ScopeChip*>(findByName(chips, "scope_chip_" + id));
        return chip && chip->tag() ? chip->tag()->label().visibleText() : std::string("<painted>");
    };
    EXPECT_EQ(tagText("l1"), "Linked");
    EXPECT_EQ(tagText("l2"), "Beam Named");
    // An id that does not resolve disappears along with its extra space: "Post 0xcccc03 end"
    // becomes "Post end".
    EXPECT_EQ(tagText("l3"), "Post end");
    EXPECT_EQ(tagText("l4"), "<painted>");
    auto* linked = dynamic_cast<ScopeChip*>(findByName(chips, "scope_chip_l1"));
    ASSERT_TRUE(linked && linked->tag());
    // The whole text of l1 is the link, so a tap on its label can only hit the link. The link runs
    // once and the chip's own action stays quiet.
    testing_support::tap(linked->tag()->label());
    settle();
    EXPECT_EQ(linkTaps, 1);
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(heard(*linked), "Linked");
    // The reference in l2 has no action of its own, so the tap falls to the chip. l4 holds no tag
    // and takes the tap itself.
    testing_support::tap(*findByName(chips, "scope_chip_l2"));
    testing_support::tap(*findByName(chips, "scope_chip_l4"));
    settle();
    EXPECT_EQ(opened, (std::vector<std::string>{"l2", "l4"}));

    // Inside a selection area the text is the tag's, to select.
    auto* area = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    // Set on the box before the chips go in, so they are inside a selection area from the start.
    vondi::provideDocSelectionArea(*area);
    auto* inArea = Gtk::manage(new ScopeChips(lineItem("h", "H", {lineItem("p1", "Plain")}), [](const std::string&) {}));
    area->pack_start(*inArea);
    place(area);
    auto* selectable = dynamic_cast<ScopeChip*>(findByName(*inArea, "scope_chip_p1"));
    // The same text "Plain" was painted without a tag in l4. Here it gets one, because selecting
    // needs a real label.
    ASSERT_TRUE(selectable && selectable->tag());
    EXPECT_TRUE(selectable->tag()->label().label().get_selectable());
    EXPECT_EQ(heard(*selectable), "Plain");
}

// The pointer over any part of a chip, text or margin, shows the hover wash.
TEST_F(ScopeChipsTest, HoverWashesTheWholeChip) {
    const vondi::AppThemeData& theme = vondi::appThemeOf(*window);
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
    ScopeChip* chip = paintedChip("Door frames · $80", theme);
    // A twin with the same text that the pointer never reaches, used as the picture of a chip at
    // rest.
    ScopeChip* plain = paintedChip("Door frames · $80", theme);
    chip->set_halign(Gtk::ALIGN_START);
    plain->set_halign(Gtk::ALIGN_START);
    row->pack_start(*chip, Gtk::PACK_SHRINK);
    row->pack_start(*plain, Gtk::PACK_SHRINK);
    place(row);
    const auto pixels = [](Gtk::Widget& widget) {
        auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, widget.get_allocated_width(),
                                                   widget.get_allocated_height());
        gtk_widget_draw(widget.gobj(), Cairo::Context::create(surface)->cobj());
        surface->flush();
        return std::string(reinterpret_cast<const char*>(surface->get_data()),
                           static_cast<std::size_t>(surface->get_stride() * surface->get_height()));
    };
    testing_support::InputDriver input(*window);
    const int h = chip->get_allocated_height();
    // Three pixels in from the left edge is still margin, and half the width is over the text.
    // Both points are at mid height.
    for (const auto& [x, what] : {std::pair{3.0, "margin"}, std::pair{chip->get_allocated_width() / 2.0, "text"}}) {
        SCOPED_TRACE(what);
        input.move(input.at(*chip, x, h / 2.0));
        settle();
        EXPECT_FALSE(pixels(*chip) == pixels(*plain));
    }
    // Moves to the bottom left of the content, off the chip. That the pictures match again shows
    // that the difference came from the pointer and not from the chips' positions.
    input.move(input.at(*content, 1, content->get_allocated_height() - 2.0));
    settle();
    EXPECT_TRUE(pixels(*chip) == pixels(*plain));
}

TEST_F(ScopeChipsTest, NoChildrenShowNothing) {
    auto& chips = place(new ScopeChips(lineItem("g", "G"), [](const std::string&) {}));
    // An empty group leaves the widget without children: no header, no chips and no "more"
    // control.
    EXPECT_TRUE(chips.get_children().empty());
}

}  // namespace
}  // namespace quillory::group_detail_testing
