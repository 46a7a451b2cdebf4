// The row line against the two boxes it stands for: the same sizes asked and
// every piece placed at the same spot, across widths, texts and directions.

#include "app/screens/assessments/widgets/line_items/line_item_pill_widget.h"
#include "app/screens/assessments/widgets/line_items/line_item_row_line.h"
#include "testing/loop.h"
#include "testing/widgets.h"

#include <atk/atk.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quillory {
namespace {

using testing_support::pumpUntilIdle;

// A fixed-size piece, aligned as the rows' controls and badges are.
Gtk::Widget* fixed(int width, int height, Gtk::Align valign, Gtk::Align halign = Gtk::ALIGN_FILL) {
    // A drawing area asks for no size of its own, so the size request alone sets what it wants.
    // Gtk::manage hands its lifetime to the container it is put into.
    auto* piece = Gtk::manage(new Gtk::DrawingArea());
    piece->set_size_request(width, height);
    piece->set_valign(valign);
    piece->set_halign(halign);
    return piece;
}

// Makes a left-aligned label that can shrink, since an ellipsized text needs far less than its
// full width. That is what lets the narrow widths in the tests squeeze the pieces.
Gtk::Label* text(const std::string& words, int lines, const std::string& css) {
    auto* label = Gtk::manage(new Gtk::Label(words));
    label->set_xalign(0);
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    // GTK heeds the line limit only on a label that both wraps and ellipsizes, so wrapping is
    // switched on together with it.
    if (lines > 1) {
        label->set_line_wrap(true);
        label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
        label->set_lines(lines);
    }
    // The provider is added to this label's own style context, so its font reaches no other
    // widget.
    auto provider = Gtk::CssProvider::create();
    provider->load_from_data("label { " + css + " }");
    label->get_style_context()->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    return label;
}

// One row to lay out: the name and its font, and flags that decide which optional pieces
// makePieces adds.
struct Case {
    std::string name;
    std::string css;
    bool leadingCheck;
    bool badges;
    bool wideFigures;
};

// The pieces of one line, made afresh for each of the two layouts.
struct Pieces {
    // The pieces before the group, inside it and after it, in display order. The pointers do not
    // own the widgets; the layout that the pieces are added to does.
    std::vector<Gtk::Widget*> lead, group, trail;
    // The count after the name: a pill widget in the boxes, painted by the line.
    PillSpec count;
    Gtk::Widget* countWidget = nullptr;
};

PillSpec countPill() {
    PillSpec pill = tintedPill(0xff1e88e5, 0.12, std::nullopt);
    pill.runs = {{"12", 0xff1e88e5, 600, 10}};
    return pill;
}

// Builds a new set of widgets on each call, because a GTK widget can have only one parent and both
// layouts need the same pieces.
Pieces makePieces(const Case& c) {
    Pieces p;
    if (c.leadingCheck) p.lead.push_back(fixed(24, 24, Gtk::ALIGN_START));
    p.lead.push_back(fixed(26, 26, Gtk::ALIGN_START));
    // The name has to be the first entry of the group: both builders put the count directly after
    // index 0.
    p.group.push_back(text(c.name, 2, c.css));
    p.count = countPill();
    p.group.push_back(fixed(21, 15, Gtk::ALIGN_CENTER));
    if (c.badges) {
        p.group.push_back(fixed(27, 19, Gtk::ALIGN_CENTER));
        p.group.push_back(fixed(13, 13, Gtk::ALIGN_CENTER));
    }
    if (c.wideFigures) {
        // These figures fill the width they are given, while the cost in the other branch is
        // aligned to its end and has a margin, so the two branches test different alignments.
        auto* figures = text("$6,870.00  $2,550.00  $9,420.00", 1, c.css);
        figures->set_valign(Gtk::ALIGN_CENTER);
        p.trail.push_back(figures);
    } else {
        Gtk::Label* cost = text("$9,420.00", 1, c.css);
        cost->set_halign(Gtk::ALIGN_END);
        cost->set_valign(Gtk::ALIGN_CENTER);
        // The margin belongs to the widget, so the row line has to count it in both size and
        // position, as Gtk::Box does.
        cost->set_margin_start(8);
        p.trail.push_back(cost);
    }
    p.trail.push_back(fixed(28, 28, Gtk::ALIGN_CENTER));
    return p;
}

// Builds the reference layout, a horizontal box with a second one for the group nested inside. Its
// measurements are what the row line must match.
Gtk::Widget* asBoxes(Pieces& p) {
    auto* body = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10));
    for (Gtk::Widget* w : p.lead) body->pack_start(*w, false, false);
    auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    line->set_valign(Gtk::ALIGN_CENTER);
    for (std::size_t i = 0; i < p.group.size(); ++i) {
        line->pack_start(*p.group[i], false, false);
        if (i == 0) {
            auto* count = Gtk::manage(new LineItemPill(p.count, "count"));
            count->set_valign(Gtk::ALIGN_CENTER);
            line->pack_start(*count, false, false);
        }
    }
    // The group is the one part packed to expand and fill, so it takes the spare width and pushes
    // the trailing pieces to the far end.
    body->pack_start(*line, true, true);
    for (Gtk::Widget* w : p.trail) body->pack_start(*w, false, false);
    return body;
}

Gtk::Widget* asRowLine(const Pieces& p) {
    // The same spacings as in asBoxes, 10 between the pieces of the line and 8 within the group.
    // They have to be changed together.
    auto* body = Gtk::manage(new LineItemRowLine(10, 8));
    for (Gtk::Widget* w : p.lead) body->append(*w);
    for (std::size_t i = 0; i < p.group.size(); ++i) {
        body->appendToGroup(*p.group[i]);
        // No widget is made for the count here. The line draws the spec itself and knows it by the
        // name "count".
        if (i == 0) body->appendPillToGroup(p.count, "count");
    }
    for (Gtk::Widget* w : p.trail) body->append(*w);
    return body;
}

// What a layout asks for and where it puts its pieces. The places are listed as lead, group, trail
// and then the count, so one index means the same piece for both layouts.
struct Measure {
    int minWidth = 0, natWidth = 0, minHeight = 0, natHeight = 0;
    std::vector<Gtk::Allocation> places;
};

// Asks for the sizes first and allocates afterwards, as GTK expects a widget to be measured before
// it is given room. The allocation starts at 0, 0, whatever place the layout had in the window.
Measure measure(Gtk::Widget& layout, const Pieces& p, int width) {
    Measure m;
    layout.get_preferred_width(m.minWidth, m.natWidth);
    layout.get_preferred_height_for_width(width, m.minHeight, m.natHeight);
    // A line taller than it asks, as a row's controls make it: the group and the cost are centred in it.
    Gtk::Allocation whole(0, 0, width, m.natHeight + 11);
    layout.size_allocate(whole);
    for (const auto* part : {&p.lead, &p.group, &p.trail}) {
        for (Gtk::Widget* w : *part) {
            int x = 0, y = 0;
            // Turns each position into the layout's own coordinates, so that two layouts at
            // different heights in the window can be compared.
            w->translate_coordinates(layout, 0, 0, x, y);
            m.places.emplace_back(x, y, w->get_allocated_width(), w->get_allocated_height());
        }
    }
    // The count is a painted place in the line and a real widget in the boxes, so it is looked up
    // in two ways. If one layout lacked it, the two lists would differ in length and the test
    // would stop there.
    if (auto* line = dynamic_cast<LineItemRowLine*>(&layout)) {
        // The place needs no shift here, because the line has just been allocated at 0, 0.
        // Elsewhere the line's own origin has to be subtracted.
        const std::optional<Gtk::Allocation> count = line->paintedPlace("count");
        if (count) m.places.emplace_back(count->get_x(), count->get_y(), count->get_width(), count->get_height());
    } else if (Gtk::Widget* count = testing_support::findByName(layout, "count")) {
        int x = 0, y = 0;
        count->translate_coordinates(layout, 0, 0, x, y);
        m.places.emplace_back(x, y, count->get_allocated_width(), count->get_allocated_height());
    }
    return m;
}

// The two boxes and the line built from one case, one above the other in a window.
struct SideBySide {
    // Calls makePieces once for each layout. The column is already made by its member initializer
    // when the body runs.
    explicit SideBySide(const Case& c) : boxPieces(makePieces(c)), linePieces(makePieces(c)) {
        window.add(*column);
        boxes = asBoxes(boxPieces);
        line = asRowLine(linePieces);
        column->pack_start(*boxes, false, false);
        column->pack_start(*line, false, false);
    }
    // The tests unpack this struct with structured bindings, which follow the order of
    // declaration. Moving a member would bind the names to other members.
    Gtk::OffscreenWindow window;
    Gtk::Box* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    Pieces boxPieces, linePieces;
    Gtk::Widget* boxes = nullptr;
    Gtk::Widget* line = nullptr;
};

TEST(LineItemRowLineTest, LaysOutAsTheTwoBoxesItReplaces) {
    // GTK widgets cannot be made without a display, so the test is skipped there instead of
    // failing.
    if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
    // The cases range from a short name to one that wraps and one of 200 letters with no space,
    // which can only break inside the word. The fonts differ too, so that line heights vary.
    const std::vector<Case> cases = {
        {"Structure", "font: 700 14px Sans;", true, true, false},
        {"Wall lining, 13 mm plasterboard and a name long enough to wrap onto a second line and then some",
         "font: 700 14px Sans;", true, true, true},
        {"Floor", "font: 700 19px Serif;", false, false, false},
        {std::string(200, 'W'), "font: 700 11px Monospace;", true, false, true},
    };
    for (const Case& c : cases) {
        for (Gtk::TextDirection direction : {Gtk::TEXT_DIR_LTR, Gtk::TEXT_DIR_RTL}) {
            // At 120 the rows with check and badges get too little room: their fixed pieces alone
            // take 24 + 26 + 21 + 27 + 13 + 28 = 139 before any spacing. The line has to share out
            // the shortage as the boxes do.
            for (int width : {120, 300, 520, 900, 1280}) {
                SCOPED_TRACE(c.name.substr(0, 20) + " " + c.css + " width " + std::to_string(width) +
                             (direction == Gtk::TEXT_DIR_RTL ? " rtl" : " ltr"));
                // A new window for every combination, so no size cached at one width carries over
                // to the next.
                SideBySide shown(c);
                auto& [window, column, boxPieces, linePieces, boxes, line] = shown;
                window.set_direction(direction);
                column->set_direction(direction);
                window.show_all();
                pumpUntilIdle();
                EXPECT_EQ(atk_object_get_role(gtk_widget_get_accessible(line->gobj())),
                          atk_object_get_role(gtk_widget_get_accessible(boxes->gobj())));
                // Only the widgets are counted. The count pill was added without a text for
                // assistive tools, so it is no accessible child.
                EXPECT_EQ(atk_object_get_n_accessible_children(gtk_widget_get_accessible(line->gobj())),
                          static_cast<int>(linePieces.lead.size() + linePieces.group.size() + linePieces.trail.size()));
                // The boxes are measured first and give the expected values; nothing in this test
                // is a hard-coded position.
                const Measure expected = measure(*boxes, boxPieces, width);
                const Measure got = measure(*line, linePieces, width);
                EXPECT_EQ(got.minWidth, expected.minWidth);
                EXPECT_EQ(got.natWidth, expected.natWidth);
                EXPECT_EQ(got.minHeight, expected.minHeight);
                EXPECT_EQ(got.natHeight, expected.natHeight);
                // Stops the test if the lengths differ, since the loop below uses one index for
                // both lists.
                ASSERT_EQ(got.places.size(), expected.places.size());
                for (std::size_t i = 0; i < got.places.size(); ++i) {
                    SCOPED_TRACE("piece " + std::to_string(i));
                    EXPECT_EQ(got.places[i].get_x(), expected.places[i].get_x());
                    EXPECT_EQ(got.places[i].get_y(), expected.places[i].get_y());
                    EXPECT_EQ(got.places[i].get_width(), expected.places[i].get_width());
                    EXPECT_EQ(got.places[i].get_height(), expected.places[i].get_height());
                }
            }
        }
    }
}

// A piece hidden takes no room nor spacing, in the line and in the group.
TEST(LineItemRowLineTest, HiddenPiecesTakeNoRoom) {
    if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
    const Case c{"Structure", "font: 700 14px Sans;", true, true, false};
    SideBySide shown(c);
    auto& [window, column, boxPieces, linePieces, boxes, line] = shown;
    window.show_all();
    for (const Pieces* p : {&boxPieces, &linePieces}) {
        // Hidden after show_all, which would otherwise show the pieces again. One is from the line
        // and one from the group, because their spacings differ.
        p->lead.front()->hide();
        p->group.at(1)->hide();
    }
    pumpUntilIdle();
    const Measure expected = measure(*boxes, boxPieces, 700);
    const Measure got = measure(*line, linePieces, 700);
    // Hiding the 24 wide check frees 24 + 10, and hiding the 21 wide piece in the group frees 21 +
    // 8. If the spacing of a hidden piece were still counted, the line would come out wider than
    // the boxes.
    EXPECT_EQ(got.natWidth, expected.natWidth);
    ASSERT_EQ(got.places.size(), expected.places.size());
    for (std::size_t i = 0; i < got.places.size(); ++i) {
        // The places begin with the two lead pieces and the name, so the hidden ones are at 0 and
        // at 2 + 1 = 3. A hidden widget is given no new place, so its old one says nothing.
        if (i == 0 || i == boxPieces.lead.size() + 1) continue;  // the hidden ones
        EXPECT_EQ(got.places[i].get_x(), expected.places[i].get_x()) << "piece " << i;
        EXPECT_EQ(got.places[i].get_y(), expected.places[i].get_y()) << "piece " << i;
    }
}


// Pieces whose C++ objects are deleted while in the line, of the line and of
// its group, shown and hidden: each leaves the line, which lays out the rest.
TEST(LineItemRowLineTest, APieceDeletedWhileInTheLineLeavesIt) {
    if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
    Gtk::Window window;
    auto* line = Gtk::manage(new LineItemRowLine(6, 4));
    window.add(*line);
    auto* kept = fixed(30, 10, Gtk::ALIGN_CENTER);
    line->append(*kept);
    auto* lead = Gtk::manage(new Gtk::Label("lead"));
    // Not managed, unlike the other two, so both ways of owning a piece are covered. The loop
    // below deletes all three itself.
    auto* member = new Gtk::Label("member");
    auto* hidden = Gtk::manage(new Gtk::Label("hidden"));
    line->append(*lead);
    line->appendToGroup(*member);
    line->appendToGroup(*hidden);
    window.show_all();
    // Hidden only after show_all, so the line also has to let go of a piece that it does not lay
    // out at the time.
    hidden->hide();
    pumpUntilIdle();
    for (Gtk::Widget* piece : std::vector<Gtk::Widget*>{lead, member, hidden}) {
        // Deleting the C++ object destroys its GTK widget, which makes the container remove it. A
        // line that kept the pointer would use freed memory at its next layout.
        delete piece;
        // Runs the pending layout after each deletion, so every state in between is laid out and
        // not just the last one.
        pumpUntilIdle();
    }
    // The one piece not deleted is all that is left, so the deleted members of the group are gone
    // from the list as well.
    EXPECT_EQ(line->get_children(), std::vector<Gtk::Widget*>{kept});
}

// A painted pill given a tooltip and a name stands for the pill widget it replaces: the same
// place and pixels, heard as that widget was (a child of the line after its widgets), and its
// tooltip over its place only.
TEST(LineItemRowLineTest, APaintedPillIsSeenHeardAndTippedAsItsWidgetWas) {
    if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
    PillSpec tags = tintedPill(0xff49454f, 0.08, std::nullopt);
    tags.icon = "sell";
    tags.iconColor = 0xff49454f;
    tags.iconSize = 14;
    tags.square = 22;
    const std::string tip = "SOQ\nUrgent";
    // A badge of the line itself, before the group.
    PillSpec type = tintedPill(0xff2e7d32, 0.12, 0.3);
    type.icon = "inventory_2";
    type.iconSize = 16;
    type.square = 24;
    for (Gtk::TextDirection direction : {Gtk::TEXT_DIR_LTR, Gtk::TEXT_DIR_RTL}) {
        SCOPED_TRACE(direction == Gtk::TEXT_DIR_RTL ? "rtl" : "ltr");
        Gtk::OffscreenWindow window;
        window.set_direction(direction);
        auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
        column->set_direction(direction);
        window.add(*column);

        // The reference: real pill widgets in nested boxes, with the same spacings and the same
        // pieces as the line built below.
        auto* boxes = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10));
        boxes->pack_start(*fixed(24, 24, Gtk::ALIGN_START), false, false);
        auto* typeWidget = Gtk::manage(new LineItemPill(type, "type"));
        // The widget gets its tooltip and its accessible text from separate calls; the line takes
        // both in the call that adds the pill.
        typeWidget->set_tooltip_text("Material");
        typeWidget->setAccessible("Type: Material");
        typeWidget->set_valign(Gtk::ALIGN_CENTER);
        boxes->pack_start(*typeWidget, false, false);
        auto* group = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
        group->set_valign(Gtk::ALIGN_CENTER);
        group->pack_start(*text("Timber studs", 1, "font: 600 14px Sans;"), false, false);
        auto* widget = Gtk::manage(new LineItemPill(tags, "tags"));
        widget->set_tooltip_text(tip);
        widget->setAccessible("Tags: " + tip);
        widget->set_valign(Gtk::ALIGN_CENTER);
        group->pack_start(*widget, false, false);
        boxes->pack_start(*group, true, true);
        boxes->pack_start(*fixed(28, 28, Gtk::ALIGN_CENTER), false, false);

        auto* line = Gtk::manage(new LineItemRowLine(10, 8));
        line->append(*fixed(24, 24, Gtk::ALIGN_START));
        line->appendPill(type, "type", "Material", "Type: Material");
        line->appendToGroup(*text("Timber studs", 1, "font: 600 14px Sans;"));
        // The last two arguments are the tooltip and the text heard by assistive tools. The count
        // in the earlier tests has neither.
        line->appendPillToGroup(tags, "tags", tip, "Tags: " + tip);
        line->append(*fixed(28, 28, Gtk::ALIGN_CENTER));

        column->pack_start(*boxes, false, false);
        column->pack_start(*line, false, false);
        window.show_all();
        pumpUntilIdle();
        int bx = 0, by = 0;
        // Both layouts sit in one column at different heights, so each pill's position is taken
        // relative to its own layout.
        widget->translate_coordinates(*boxes, 0, 0, bx, by);
        const std::optional<Gtk::Allocation> place = line->paintedPlace("tags");
        // The place is optional, so the test has to stop here if the line has no pill of that
        // name.
        ASSERT_TRUE(place);
        // The painted place is in the same coordinates as the line's allocation, so the line's
        // origin is subtracted to get a position inside the line.
        const int lx = place->get_x() - line->get_allocation().get_x();
        const int ly = place->get_y() - line->get_allocation().get_y();
        EXPECT_EQ(lx, bx);
        EXPECT_EQ(ly, by);
        EXPECT_EQ(place->get_width(), widget->get_allocated_width());
        EXPECT_EQ(place->get_height(), widget->get_allocated_height());
        const std::optional<Gtk::Allocation> typePlace = line->paintedPlace("type");
        ASSERT_TRUE(typePlace);
        int tx = 0, ty = 0;
        typeWidget->translate_coordinates(*boxes, 0, 0, tx, ty);
        EXPECT_EQ(typePlace->get_x() - line->get_allocation().get_x(), tx);
        EXPECT_EQ(typePlace->get_y() - line->get_allocation().get_y(), ty);
        EXPECT_EQ(typePlace->get_width(), typeWidget->get_allocated_width());
        EXPECT_EQ(typePlace->get_height(), typeWidget->get_allocated_height());
        int minimum = 0, natural = 0, boxMinimum = 0, boxNatural = 0;
        line->get_preferred_width(minimum, natural);
        boxes->get_preferred_width(boxMinimum, boxNatural);
        EXPECT_EQ(minimum, boxMinimum);
        EXPECT_EQ(natural, boxNatural);
        // Also asks for the width at a given height, which is a separate request in GTK and could
        // differ even when the plain width agrees.
        line->get_preferred_width_for_height(40, minimum, natural);
        boxes->get_preferred_width_for_height(40, boxMinimum, boxNatural);
        EXPECT_EQ(minimum, boxMinimum);
        EXPECT_EQ(natural, boxNatural);

        // The same pixels: each layout drawn alone.
        auto pixels = [](Gtk::Widget& layout) {
            // The surface has the size of the layout, and gtk_widget_draw puts the widget's corner
            // at its origin, so the place in the column does not affect the picture.
            auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, layout.get_allocated_width(),
                                                       layout.get_allocated_height());
            auto cr = Cairo::Context::create(surface);
            gtk_widget_draw(layout.gobj(), cr->cobj());
            // Cairo may still have drawing pending, so the surface is flushed before its bytes are
            // read.
            surface->flush();
            return std::string(reinterpret_cast<const char*>(surface->get_data()),
                               static_cast<std::size_t>(surface->get_stride() * surface->get_height()));
        };
        // Surfaces of different sizes would give byte strings of different lengths, so the sizes
        // are checked first for a clearer failure.
        ASSERT_EQ(boxes->get_allocated_width(), line->get_allocated_width());
        ASSERT_EQ(boxes->get_allocated_height(), line->get_allocated_height());
        // Compared inside EXPECT_TRUE so that a failure prints the message and not two strings of
        // raw pixels.
        EXPECT_TRUE(pixels(*boxes) == pixels(*line)) << "the painted pill draws as its widget";

        // Heard as the widgets: children of the line's accessible after its widgets, in order, with their names and roles.
        AtkObject* lineAtk = gtk_widget_get_accessible(GTK_WIDGET(line->gobj()));
        AtkObject* widgetAtk = gtk_widget_get_accessible(GTK_WIDGET(widget->gobj()));
        // Three widgets, namely the two fixed pieces and the label, plus the two painted pills.
        ASSERT_EQ(atk_object_get_n_accessible_children(lineAtk), 5);
        // The type pill is drawn second in the line but heard at index 3, because the painted
        // pills follow the three widgets.
        AtkObject* typeHeard = atk_object_ref_accessible_child(lineAtk, 3);
        ASSERT_TRUE(typeHeard);
        EXPECT_STREQ(atk_object_get_name(typeHeard), "Type: Material");
        EXPECT_EQ(atk_object_get_role(typeHeard),
                  atk_object_get_role(gtk_widget_get_accessible(GTK_WIDGET(typeWidget->gobj()))));
        // atk_object_ref_accessible_child returns a reference that the caller owns, so each one is
        // released after use.
        g_object_unref(typeHeard);
        AtkObject* heard = atk_object_ref_accessible_child(lineAtk, 4);
        ASSERT_TRUE(heard);
        EXPECT_STREQ(atk_object_get_name(heard), atk_object_get_name(widgetAtk));
        EXPECT_STREQ(atk_object_get_name(heard), ("Tags: " + tip).c_str());
        EXPECT_EQ(atk_object_get_role(heard), atk_object_get_role(widgetAtk));
        // Parent and index have to lead back to the line, as assistive tools walk the tree in both
        // directions.
        EXPECT_EQ(atk_object_get_parent(heard), lineAtk);
        EXPECT_EQ(atk_object_get_index_in_parent(heard), 4);
        g_object_unref(heard);
        // An index just past the last child has to give null.
        EXPECT_EQ(atk_object_ref_accessible_child(lineAtk, 5), nullptr);

        // The tooltip answers over the pill's place and nowhere else on the line.
        EXPECT_EQ(line->paintedTooltip("tags"), tip);
        // The signal is sent by hand with a bare tooltip object, so the test needs no pointer
        // movement and no waiting time.
        auto* tooltip = GTK_TOOLTIP(g_object_new(GTK_TYPE_TOOLTIP, nullptr));
        auto query = [&](int x, int y) {
            // The handler's return value lands here and tells whether a tooltip would be shown at
            // that point.
            gboolean shown = FALSE;
            g_signal_emit_by_name(GTK_WIDGET(line->gobj()), "query-tooltip", x, y, FALSE, tooltip, &shown);
            return shown != FALSE;
        };
        EXPECT_TRUE(query(lx + place->get_width() / 2, ly + place->get_height() / 2));
        // The pill's first column and row belong to it, while x + width is already outside, as the
        // check on the right edge shows.
        EXPECT_TRUE(query(lx, ly));
        EXPECT_FALSE(query(lx - 1, ly + place->get_height() / 2));
        EXPECT_FALSE(query(lx + place->get_width(), ly + place->get_height() / 2));
        // The type pill is 24 square, so an offset of 12 is its centre. It has a tooltip of its
        // own, so the line must answer for more than one pill.
        EXPECT_TRUE(query(tx + 12, ty + 12));
        g_object_unref(tooltip);
    }
}

}  // namespace
}  // namespace quillory
