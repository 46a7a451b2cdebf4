// The tree's drags, moves, inserts and bulk actions on screen, against a
// loopback backend: intent geometry, pointer drags through the one input
// driver, the batch edits each drop sends in order, the move dialog, the bulk
// bar and its actions, and a sequence that outlives its list.

#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list.h"
#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list_bulk.h"
#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list_drag.h"
#include "app/screens/assessments/widgets/line_items/line_item_widget_look.h"
#include "app/screens/assessments/widgets/line_items/tests/panel/panel_fixture.h"
#include "app/services/providers/change_signals.h"
#include "app/widgets/shared/components/create_customer_quote_dialog.h"
#include "app/widgets/shared/components/create_quote_request_dialog.h"
#include "vondi_common/models/quote_request.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/toast_layer.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/providers/http_client_provider.h"
#include "app/services/api/line_item_edit_service.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/chat/floating_chat_panel_controller.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <initializer_list>
#include <limits>
#include <vector>

namespace quillory::tender_testing {
namespace {

using testing_support::findByName;
using testing_support::InputDriver;
using testing_support::pumpUntil;
using testing_support::pumpUntilIdle;
using Key = std::optional<std::int64_t>;

// Builds a tree item whose id doubles as its name, so a toast, label or batch edit can be traced
// straight to the item. A key of nullopt makes an item with no order key at all, which the drop
// cases use to force a renumbering. Children keep the order of the vector passed in, whatever
// their keys say.
vondi::LineItemPtr node(const std::string& id, Key key, std::vector<vondi::LineItemPtr> children = {}) {
    auto item = std::make_shared<vondi::LineItem>();
    item->id = id;
    item->name = id;
    item->lineItemType = "MATERIAL";
    item->orderKey = key;
    item->childLineItems = std::move(children);
    return item;
}

// Every size the widget asks for: width, height, then both ways at each of acrosses.
std::vector<int> sizeRequests(const Gtk::Widget& widget, std::initializer_list<int> acrosses) {
    std::vector<int> out;
    int minimum = 0, natural = 0;
    widget.get_preferred_width(minimum, natural);
    out.insert(out.end(), {minimum, natural});
    widget.get_preferred_height(minimum, natural);
    out.insert(out.end(), {minimum, natural});
    // Each across is tried once as a width and once as a height and adds four numbers after the
    // first four. Four acrosses therefore give 4 + 4 * 4 = 20 numbers, and two widgets are equal
    // only if every one of them agrees.
    for (const int across : acrosses) {
        widget.get_preferred_height_for_width(across, minimum, natural);
        out.insert(out.end(), {minimum, natural});
        widget.get_preferred_width_for_height(across, minimum, natural);
        out.insert(out.end(), {minimum, natural});
    }
    return out;
}

// Pins where a row of a given height splits into above, make-child and below, at the last y of one
// zone and the first of the next. The edges are inclusive: at height 40, y 8 is still above and y
// 32 is already below, while 9 to 31 make a child.
TEST(LineItemDropGeometry, IntentByRowHeightZonesAndOffset) {
    using I = _LineItemDropIntent;
    struct Case {
        std::optional<double> height;
        bool touch;
        double y;
        I intent;
    };
    // The rows at 40 by mouse and at 100 by touch both leave 24 between the edge zones: 40 - 2 * 8
    // and 100 - 2 * 38. At height 20 nothing is left for the edges, so only y 0 and y 20
    // themselves count as above and below. A row of unknown height makes a child even at y 0.
    const Case cases[] = {
        {40, false, 8, I::above},      {40, false, 9, I::makeChild},  {40, false, 31, I::makeChild},
        {40, false, 32, I::below},     {100, false, 25, I::above},    {100, false, 26, I::makeChild},
        {100, false, 74, I::makeChild}, {100, false, 75, I::below},   {100, true, 38, I::above},
        {100, true, 39, I::makeChild}, {100, true, 61, I::makeChild}, {100, true, 62, I::below},
        {300, true, 96, I::above},     {300, true, 97, I::makeChild}, {300, true, 204, I::below},
        {20, false, 0, I::above},      {20, false, 1, I::makeChild},  {20, false, 19, I::makeChild},
        {20, false, 20, I::below},     {std::nullopt, false, 0, I::makeChild},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(_intentForOffset(c.height, c.touch, c.y), c.intent)
            << "h " << c.height.value_or(-1) << (c.touch ? " touch" : "") << " y " << c.y;
    }
    // Touch zones and long press are separate questions. A desktop window 500 wide gets touch
    // zones and one 600 wide does not, while android gets them even at 1200. Long press goes by
    // the platform alone, with no width passed.
    EXPECT_TRUE(_usesTouchDropZones(LineItemDragPlatform::desktop, 500));
    EXPECT_FALSE(_usesTouchDropZones(LineItemDragPlatform::desktop, 600));
    EXPECT_TRUE(_usesTouchDropZones(LineItemDragPlatform::android, 1200));
    EXPECT_FALSE(_usesLongPressDrag(LineItemDragPlatform::desktop));
    EXPECT_TRUE(_usesLongPressDrag(LineItemDragPlatform::ios));
    // The pointer drag test leans on the 1: it moves by exactly one pixel and expects no drag to
    // have started.
    EXPECT_EQ(lineItemDragSlop(false, std::nullopt), 1);
    EXPECT_EQ(lineItemDragSlop(true, std::nullopt), 18);
}

// The label falls back in steps. More than one item gives a count whatever their names are, a
// single item gives its name, then its description, then the fixed words "Line item".
TEST(LineItemDragFeedbackText, CountNameDescriptionOrFallback) {
    auto named = node("a", 1);
    auto described = node("b", 2);
    // This name is empty, while the bare item's name below is absent. Both must count as missing,
    // or the feedback would show a blank label instead of going on to the description or the
    // fallback.
    described->name = "";
    described->description = "Painted skirting";
    auto bare = node("c", 3);
    bare->name.reset();
    EXPECT_EQ(lineItemDragFeedbackLabel({named, described, bare}), "3 line items");
    EXPECT_EQ(lineItemDragFeedbackLabel({named}), "a");
    EXPECT_EQ(lineItemDragFeedbackLabel({described}), "Painted skirting");
    EXPECT_EQ(lineItemDragFeedbackLabel({bare}), "Line item");
    // The content width is not a plain cap: the window 500 wide gets 450, more than the 420 given
    // to the window 1280 wide. The height goes the other way, 220 of 400 against 320 of 800.
    EXPECT_EQ(_MoveLineItemsDialog::contentSize(1280, 800), (std::pair{420, 320}));
    EXPECT_EQ(_MoveLineItemsDialog::contentSize(500, 400), (std::pair{450, 220}));
    // Depth 2 gives 12 + 14 * 2 = 40. The move dialog test checks the same formula on a shown
    // option of depth 1, so a change of step has to be made in both places.
    EXPECT_EQ(_MoveLineItemsDialog::optionIndent(2), 40);
    // The words about nested items go with a count of 1 and are left out at 0, where the noun
    // turns plural as well. The bulk delete test looks this sentence up on screen letter by
    // letter.
    EXPECT_EQ(lineItemDeleteQuestion(1),
              "Are you sure you want to delete 1 line item and any nested items? This cannot be undone.");
    EXPECT_EQ(lineItemDeleteQuestion(0), "Are you sure you want to delete 0 line items? This cannot be undone.");
}

// The handle as it was built before it painted its grip: a box of the handle's
// size holding a centred grip icon.
void holdGrip(Gtk::EventBox& held, int size, bool longPress, vondi::Argb ink) {
    held.set_size_request(size, size);
    held.set_valign(Gtk::ALIGN_START);
    held.set_visible_window(true);
    // The long press form is announced through its accessible name and the role of a button and
    // has no tooltip. The other form has the tooltip and no name of its own. The reading test
    // compares all of these, so this branch must stay in step with the handle.
    if (longPress) {
        held.get_accessible()->set_name(kLineItemLongPressLabel);
        held.get_accessible()->set_role(Atk::ROLE_PUSH_BUTTON);
    } else {
        held.set_tooltip_text(kLineItemDragTooltip);
    }
    // A handle of 24 asks for a 16 pixel icon and one of 28 for an 18 pixel icon, which centred
    // leaves 4 or 5 pixels on each side.
    Gtk::Widget* grip = lineItemIcon("drag_indicator", size >= 28 ? 18 : 16, ink);
    grip->set_halign(Gtk::ALIGN_CENTER);
    grip->set_valign(Gtk::ALIGN_CENTER);
    held.add(*grip);
    // The grip is shown here because the measuring test calls show() on the box alone. GTK leaves
    // a hidden child out of its parent's size request, so without this the box would measure as if
    // it were empty.
    grip->show();
}

// Drawn through a surface of that scale, at that allocation (the preferred one without).
std::string paintWidget(Gtk::Widget& widget, Gtk::StateFlags state, Gtk::TextDirection direction, double scale,
                        std::optional<std::pair<int, int>> allocation = std::nullopt) {
    // Puts the widget in a throwaway offscreen window, lets it be laid out, and draws it onto an
    // image surface the test owns. The widget must have no parent on entry and has none again on
    // return, so one widget can be painted many times in a row.
    Gtk::OffscreenWindow window;
    widget.set_direction(direction);
    window.add(widget);
    window.show_all();
    // Passing false adds these flags to the ones already set instead of replacing them. A widget
    // painted in one state and then in another would carry both, which is why callers that vary
    // the state build fresh widgets for each case.
    widget.set_state_flags(state, false);
    // A widget that is not mapped draws nothing, and one without an allocation has no size to make
    // a surface from, so both are waited for. The idle pump after it lets any layout still queued
    // finish before sizes are read.
    pumpUntil([&] { return widget.get_mapped() && widget.get_allocated_width() > 0; });
    pumpUntilIdle();
    // The forced allocation comes after the loop has gone quiet, as a later layout pass of the
    // window would put the widget back to its preferred size. The size is read afterwards, so
    // alignment has already been taken into account.
    if (allocation) {
        Gtk::Allocation box(0, 0, allocation->first, allocation->second);
        widget.size_allocate(box);
    }
    const int width = widget.get_allocated_width(), height = widget.get_allocated_height();
    // The surface is counted in device pixels: a widget of 24 by 24 at scale 2 needs 48 by 48. The
    // device scale set next lets the widget go on drawing in its own units.
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, static_cast<int>(width * scale),
                                               static_cast<int>(height * scale));
    cairo_surface_set_device_scale(surface->cobj(), scale, scale);
    auto cr = Cairo::Context::create(surface);
    gtk_widget_draw(GTK_WIDGET(widget.gobj()), cr->cobj());
    // Cairo may hold drawing back, and the bytes may be read directly only after a flush.
    surface->flush();
    // The widget belongs to the caller. It has to leave before the local window is destroyed,
    // because a GTK container destroys the children it still holds.
    window.remove();
    // The size goes in front of the pixels, as in "24x24:", so two pictures with the same bytes
    // but different shapes are not equal, and a caller can cut the size out at the first colon.
    // The length is passed explicitly because pixel data contains zero bytes.
    return std::to_string(width) + "x" + std::to_string(height) + ":" +
           std::string(reinterpret_cast<const char*>(surface->get_data()),
                       static_cast<std::size_t>(surface->get_stride() * surface->get_height()));
}

// The handle paints its grip itself: every theme, state, size, direction and scale looks as the box holding the icon did.
TEST(LineItemDragHandleLook, DrawsAsABoxHoldingTheGrip) {
    // Runs nine cases for each of two themes and two sizes, 36 in all. Each compares three
    // pictures: the handle that paints its own grip, a box holding the icon, and an empty box of
    // the same size.
    auto item = node("a", 1);
    for (const bool dark : {false, true})
    for (const int size : {24, 28}) {
        const vondi::AppThemeData theme = vondi::AppTheme::build(
            std::nullopt, dark ? vondi::Brightness::dark : vondi::Brightness::light, vondi::AppStyle::material, 1);
        vondi::AppThemeForNewWidgets themed(theme);
        struct Case {
            Gtk::StateFlags state;
            Gtk::TextDirection direction;
            double scale;
            std::optional<std::pair<int, int>> allocation;
        };
        const Case cases[] = {
            {Gtk::STATE_FLAG_NORMAL, Gtk::TEXT_DIR_LTR, 1, std::nullopt},
            {Gtk::STATE_FLAG_PRELIGHT, Gtk::TEXT_DIR_LTR, 1, std::nullopt},
            {Gtk::STATE_FLAG_ACTIVE, Gtk::TEXT_DIR_LTR, 1, std::nullopt},
            {Gtk::STATE_FLAG_PRELIGHT | Gtk::STATE_FLAG_ACTIVE, Gtk::TEXT_DIR_LTR, 1, std::nullopt},
            {Gtk::STATE_FLAG_NORMAL, Gtk::TEXT_DIR_RTL, 1, std::nullopt},
            {Gtk::STATE_FLAG_NORMAL, Gtk::TEXT_DIR_LTR, 2, std::nullopt},
            {Gtk::STATE_FLAG_PRELIGHT, Gtk::TEXT_DIR_RTL, 2, std::nullopt},
            // Stretched by its row to an odd width (its height stays its own): the grip stays where a centred child went.
            {Gtk::STATE_FLAG_NORMAL, Gtk::TEXT_DIR_LTR, 1, std::pair{size + 5, size + 3}},
            {Gtk::STATE_FLAG_NORMAL, Gtk::TEXT_DIR_RTL, 2, std::pair{size + 1, size + 6}},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(dark ? "dark " : "light ") + std::to_string(size) + " state " +
                         std::to_string(static_cast<int>(c.state)) +
                         (c.direction == Gtk::TEXT_DIR_RTL ? " rtl " : " ltr ") + std::to_string(c.scale) +
                         (c.allocation ? " stretched" : ""));
            // New widgets are made for every case, since state flags only add up in paintWidget. A
            // handle kept from the prelight case would still be drawn as prelit in the normal one.
            _LineItemDragHandle handle({}, item, size, false);
            Gtk::EventBox held;
            holdGrip(held, size, false, theme.colorScheme.onSurfaceVariant);
            // The empty box is the control. It has the size and alignment of the other two but no
            // grip, so it shows what the background alone looks like.
            Gtk::EventBox empty;
            empty.set_size_request(size, size);
            empty.set_valign(Gtk::ALIGN_START);
            const std::string drawn = paintWidget(handle, c.state, c.direction, c.scale, c.allocation);
            // Only the width follows the allocation. A handle of 24 given 29 by 27 must report
            // "29x24", because it is aligned to the start vertically and keeps its own height.
            EXPECT_EQ(drawn.substr(0, drawn.find(':')),
                      std::to_string(c.allocation ? c.allocation->first : size) + "x" + std::to_string(size));
            // Pixels compared whole; a failure names only the case.
            EXPECT_TRUE(drawn == paintWidget(held, c.state, c.direction, c.scale, c.allocation));
            const std::string blank = paintWidget(empty, c.state, c.direction, c.scale, c.allocation);
            // Without this check the comparison above would also pass if neither widget drew any
            // grip at all.
            EXPECT_FALSE(drawn == blank);
            // While its drag runs it leaves an empty square, and shows the grip again after.
            handle.setDragging(true);
            EXPECT_TRUE(paintWidget(handle, c.state, c.direction, c.scale, c.allocation) == blank);
            handle.setDragging(false);
            EXPECT_TRUE(paintWidget(handle, c.state, c.direction, c.scale, c.allocation) == drawn);
        }
    }
}

// Padded or given a least size by a sheet, the handle measures (and reads out) as the box holding the grip did.
TEST(LineItemDragHandleLook, SizesAndReadsAsABoxHoldingTheGrip) {
    // Compares size requests and accessible readings of the handle and the box under six style
    // rules, two sizes and both input forms. The empty rule is the plain case, and the others push
    // padding, borders, margins and least sizes on both sides of the handle's own size.
    const vondi::AppThemeData theme =
        vondi::AppTheme::build(std::nullopt, vondi::Brightness::light, vondi::AppStyle::material, 1);
    vondi::AppThemeForNewWidgets themed(theme);
    auto item = node("a", 1);
    for (const char* rule : {"", "min-width: 30px; min-height: 30px;", "min-width: 10px; min-height: 12px;",
                             "padding: 6px 1px;", "padding: 5px; min-width: 20px; min-height: 40px;",
                             "margin: 3px; border: 2px solid red;"})
    for (const int size : {24, 28})
    for (const bool longPress : {false, true}) {
        SCOPED_TRACE(std::string(rule) + " " + std::to_string(size) + (longPress ? " long press" : ""));
        auto sheet = Gtk::CssProvider::create();
        sheet->load_from_data(std::string(".drag-handle-look { ") + rule + " }");
        // The sheet applies to the whole screen, so it has to be taken off again at the end of
        // each round or the rules of earlier rounds would pile up. The checks in between are
        // EXPECTs, which do not leave the loop early, so the removal is reached even when one
        // fails.
        Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), sheet, GTK_STYLE_PROVIDER_PRIORITY_USER);
        _LineItemDragHandle handle({}, item, size, longPress);
        Gtk::EventBox held;
        holdGrip(held, size, longPress, theme.colorScheme.onSurfaceVariant);
        for (Gtk::Widget* widget : {static_cast<Gtk::Widget*>(&handle), static_cast<Gtk::Widget*>(&held)}) {
            // The class ties the rule to these two widgets, so it can restyle both alike without
            // touching anything else on the screen.
            widget->get_style_context()->add_class("drag-handle-look");
            widget->show();
        }
        const auto sizes = [](const Gtk::Widget& widget) {
            // Width and height contribute their minimum and natural sizes. The requests for a
            // given width or height of 100 keep their minimum only, and their natural size lands
            // in a variable nobody reads.
            int minWidth = 0, naturalWidth = 0, minHeight = 0, naturalHeight = 0, forWidth = 0, forHeight = 0, unused = 0;
            widget.get_preferred_width(minWidth, naturalWidth);
            widget.get_preferred_height(minHeight, naturalHeight);
            widget.get_preferred_height_for_width(100, forWidth, unused);
            widget.get_preferred_width_for_height(100, forHeight, unused);
            return std::vector<int>{minWidth, naturalWidth, minHeight, naturalHeight, forWidth, forHeight};
        };
        EXPECT_EQ(sizes(handle), sizes(held));
        const auto reading = [](Gtk::Widget& widget) {
            // Read through the C interface, where a name or description that was never set comes
            // back as null. Turning null into an empty string lets the two widgets be compared and
            // keeps std::string from being built from a null pointer.
            AtkObject* atk = gtk_widget_get_accessible(GTK_WIDGET(widget.gobj()));
            const char* name = atk_object_get_name(atk);
            const char* description = atk_object_get_description(atk);
            return std::make_tuple(std::string(name ? name : ""), std::string(description ? description : ""),
                                   atk_object_get_role(atk), std::string(widget.get_tooltip_text()));
        };
        EXPECT_EQ(reading(handle), reading(held));
        // Equal readings could also mean equally wrong ones, so the handle's own values are pinned
        // too: a long press handle has the name and no tooltip, the other has the tooltip and no
        // name.
        EXPECT_EQ(std::get<0>(reading(handle)), longPress ? kLineItemLongPressLabel : "");
        EXPECT_EQ(std::get<3>(reading(handle)), longPress ? "" : kLineItemDragTooltip);
        Gtk::StyleContext::remove_provider_for_screen(Gdk::Screen::get_default(), sheet);
    }
}

TEST(LineItemDragHandleLook, ShowsTheGrabCursor) {
    Gtk::Window window;
    _LineItemDragHandle handle({}, node("a", 1), 24, false);
    window.add(handle);
    window.show_all();
    // The cursor sits on the GDK window, which exists only once the widget is realized. That is
    // why the window is shown first, and why the test stops here if there is none.
    ASSERT_TRUE(handle.get_window());
    const auto cursor = handle.get_window()->get_cursor();
    ASSERT_TRUE(cursor);
    // This compares pointers, not cursor names. It holds because GDK hands out one shared cursor
    // object for the same name on the same display.
    EXPECT_EQ(cursor->gobj(), Gdk::Cursor::create(window.get_display(), "grab")->gobj());
}

// Where no long press is needed the row paints the grip and takes the handle's
// input itself: it sizes, lays out and draws as the row holding the handle widget
// (built under long press), in every state, direction, scale and width.
TEST(LineItemDragHandleLook, APaintedHandleRowIsTheRowHoldingTheHandle) {
    // Builds the same row twice, once painting its handle and once holding a handle widget, then
    // compares size requests, pixels in four drag states, and the places of content, grip and
    // input window.
    const vondi::AppThemeData theme =
        vondi::AppTheme::build(std::nullopt, vondi::Brightness::light, vondi::AppStyle::material, 1);
    vondi::AppThemeForNewWidgets themed(theme);
    auto item = node("a", 1);
    const auto makeRow = [&](LineItemDragPlatform platform, bool touchZones, Gtk::Label*& content) {
        // The platform is a global setting that the row goes by while it is being constructed, so
        // it is switched just around the constructor and put back to desktop before returning.
        // Constructing a row outside this bracket would silently give the desktop form.
        setLineItemDragPlatformForTesting(platform);
        content = Gtk::manage(new Gtk::Label("Timber studs along the northern wall"));
        content->set_line_wrap(true);
        // The first argument is null because no list takes part here: the drag states further down
        // are set on the row by hand.
        auto row = std::make_unique<_DraggableLineItemRow>(nullptr, item, *content, touchZones);
        setLineItemDragPlatformForTesting(LineItemDragPlatform::desktop);
        return row;
    };
    struct Case {
        Gtk::TextDirection direction;
        double scale;
        std::optional<std::pair<int, int>> allocation;
    };
    const Case cases[] = {
        {Gtk::TEXT_DIR_LTR, 1, std::nullopt},
        {Gtk::TEXT_DIR_RTL, 1, std::nullopt},
        {Gtk::TEXT_DIR_LTR, 2, std::pair{301, 57}},
        {Gtk::TEXT_DIR_RTL, 2, std::pair{120, 90}},
    };
    for (const bool touchZones : {false, true})
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(touchZones ? "touch " : "") + (c.direction == Gtk::TEXT_DIR_RTL ? "rtl " : "ltr ") +
                     std::to_string(c.scale) + (c.allocation ? " " + std::to_string(c.allocation->first) : ""));
        Gtk::Label* paintedContent = nullptr;
        Gtk::Label* heldContent = nullptr;
        auto painted = makeRow(LineItemDragPlatform::desktop, touchZones, paintedContent);
        auto held = makeRow(LineItemDragPlatform::android, touchZones, heldContent);
        // Proves that the two rows really are of the two kinds. If both came out alike, all the
        // comparisons below would pass and say nothing.
        ASSERT_EQ(painted->handle(), nullptr);
        ASSERT_NE(held->handle(), nullptr);
        EXPECT_EQ(painted->handleSize(), held->handle()->size());
        for (Gtk::Widget* widget : {static_cast<Gtk::Widget*>(painted.get()), static_cast<Gtk::Widget*>(held.get())}) {
            widget->set_direction(c.direction);
            widget->show_all();
        }
        const auto sizes = [](const Gtk::Widget& widget) { return sizeRequests(widget, {10, 60, 150, 400}); };
        EXPECT_EQ(sizes(*painted), sizes(*held));
        // The four looks in turn: untouched, a line above, make-child, and refused with the handle
        // being dragged. They are applied to the same two rows one after another, so the untouched
        // one has to come first.
        const auto states = std::vector<std::function<void(_DraggableLineItemRow&)>>{
            [](_DraggableLineItemRow&) {},
            [](_DraggableLineItemRow& row) { row.setDragState(true, _LineItemDropIntent::above, false); },
            [](_DraggableLineItemRow& row) { row.setDragState(true, _LineItemDropIntent::makeChild, false); },
            [](_DraggableLineItemRow& row) {
                row.setDragState(true, std::nullopt, true);
                row.setHandleDragging(true);
            },
        };
        // The last state is never undone, so the layout compared after this loop is that of rows
        // still marked as dragging their handle.
        for (std::size_t state = 0; state < states.size(); ++state) {
            SCOPED_TRACE("state " + std::to_string(state));
            states[state](*painted);
            states[state](*held);
            // Pixels compared whole; a failure names only the case.
            const std::string drawn = paintWidget(*painted, Gtk::STATE_FLAG_NORMAL, c.direction, c.scale, c.allocation);
            EXPECT_TRUE(drawn == paintWidget(*held, Gtk::STATE_FLAG_NORMAL, c.direction, c.scale, c.allocation));
            EXPECT_EQ(painted->handleDragging(), held->handleDragging());
        }
        // The content and the handle in the same places (painted drawn again at the held one's allocation).
        Gtk::OffscreenWindow window;
        // Both rows go into one window to get real positions. This works because paintWidget has
        // left each of them without a parent.
        Gtk::Box column(Gtk::ORIENTATION_VERTICAL);
        window.add(column);
        column.pack_start(*painted, false, false);
        column.pack_start(*held, false, false);
        window.show_all();
        pumpUntil([&] { return held->get_mapped() && held->get_allocated_width() > 0; });
        pumpUntilIdle();
        // The rows are stacked, so their absolute positions differ. Taking the row's origin away
        // leaves places that can be compared: an inner x of 30 in a row at x 10 becomes 20.
        const auto within = [](Gtk::Widget& inner, Gtk::Widget& row) {
            const auto a = inner.get_allocation(), r = row.get_allocation();
            return std::vector<int>{a.get_x() - r.get_x(), a.get_y() - r.get_y(), a.get_width(), a.get_height()};
        };
        EXPECT_EQ(within(*paintedContent, *painted), within(*heldContent, *held));
        const auto place = [](const Gdk::Rectangle& r) {
            return std::vector<int>{r.get_x(), r.get_y(), r.get_width(), r.get_height()};
        };
        EXPECT_EQ(place(painted->handlePlace()), within(*held->handle(), *held));
        EXPECT_EQ(place(painted->handlePlace()), place(held->handlePlace()));
        // Its input window lies over the grip, with the grab cursor; the tooltip shows over the grip only.
        const auto grip = painted->handlePlace();
        ASSERT_TRUE(painted->handleWindow());
        int wx = 0, wy = 0;
        // The window's position is turned into the row's own coordinates in the same way before it
        // is set against the grip. If it lay even one pixel off, presses would start drags beside
        // the drawn grip or miss part of it.
        painted->handleWindow()->get_position(wx, wy);
        const auto rowAt = painted->get_allocation();
        EXPECT_EQ(place({wx - rowAt.get_x(), wy - rowAt.get_y(), painted->handleWindow()->get_width(),
                         painted->handleWindow()->get_height()}),
                  place(grip));
        EXPECT_EQ(painted->handleWindow()->get_cursor()->gobj(),
                  Gdk::Cursor::create(window.get_display(), "grab")->gobj());
        EXPECT_EQ(painted->tooltipAt(grip.get_x() + 1, grip.get_y() + 1).value_or(""), kLineItemDragTooltip);
        // The right and bottom edges are outside. For a grip 24 wide starting at x 0, x 1 answers
        // the tooltip and x 24 does not.
        EXPECT_FALSE(painted->tooltipAt(grip.get_x() + grip.get_width(), grip.get_y() + 1));
        EXPECT_FALSE(painted->tooltipAt(grip.get_x() + 1, grip.get_y() + grip.get_height()));
        // A row holding a handle widget answers no tooltip of its own, even over the grip.
        EXPECT_FALSE(held->tooltipAt(grip.get_x() + 1, grip.get_y() + 1));
        // Both rows are owned by unique_ptrs, while the column is a local that dies first and
        // would destroy any children it still held. They are taken out so that each is destroyed
        // once, by its owner.
        column.remove(*painted);
        column.remove(*held);
    }
}

// A frame holding one wrapping label, wide or short by width, on a surface of its own.
class LabelFrame : public LineItemCardFrame {
public:
    // A card frame with a fill, a one pixel border and rounded corners, so that any shift of the
    // surface shows up in the pixels. Its contents change with the width, which makes the
    // comparison cover the swap of layouts as well as plain sizing.
    explicit LabelFrame(engine::Ref ref) : LineItemCardFrame(std::move(ref), "label_frame") {
        setSurface({.color = 0xFFE8F0F8u,
                    .border = vondi::BorderSide{0xFF305070u, 1},
                    .borderRadius = vondi::CornerRadius::all(6)},
                   depthIndent(1), 12, 8);
    }
    // Looks the label up anew on each call, because a change of width kind can replace it. A
    // pointer kept from before a resize may be stale, and the answer is null when the active
    // layout is not a label.
    Gtk::Label* label() const { return dynamic_cast<Gtk::Label*>(activeLayout()); }

protected:
    // The switch is at 200: a width of 199 gives the short text and 200 the long one. The widths
    // and allocations used by the test fall on both sides of it.
    int kindForWidth(int width) const override { return width < 200 ? 0 : 1; }
    Gtk::Widget* buildKind(int kind) override {
        auto* label = Gtk::manage(new Gtk::Label(kind ? "Timber studs along the northern wall" : "Timber studs"));
        label->set_line_wrap(true);
        return label;
    }
};

// On the desktop the card's frame is the drop target itself: it sizes, lays out,
// draws and places the grip's window as the box around the frame did, in every
// drag state, direction, scale and width.
TEST(LineItemDragHandleLook, AFrameDropTargetIsTheBoxAroundTheFrame) {
    // Compares a frame that has been made a drop target itself with the same frame wrapped in a
    // row widget. The container and scope are declared before the loop so that they outlive every
    // frame that holds a ref from them.
    const vondi::AppThemeData theme =
        vondi::AppTheme::build(std::nullopt, vondi::Brightness::light, vondi::AppStyle::material, 1);
    vondi::AppThemeForNewWidgets themed(theme);
    auto container = std::make_shared<engine::ProviderContainer>();
    engine::ListenerScope scope(*container);
    auto item = node("a", 1);
    struct Case {
        Gtk::TextDirection direction;
        double scale;
        std::optional<std::pair<int, int>> allocation;
    };
    const Case cases[] = {
        {Gtk::TEXT_DIR_LTR, 1, std::nullopt},
        {Gtk::TEXT_DIR_RTL, 1, std::nullopt},
        {Gtk::TEXT_DIR_LTR, 2, std::pair{301, 57}},
        {Gtk::TEXT_DIR_RTL, 2, std::pair{150, 90}},
    };
    for (const bool touchZones : {false, true})
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(touchZones ? "touch " : "") + (c.direction == Gtk::TEXT_DIR_RTL ? "rtl " : "ltr ") +
                     std::to_string(c.scale) + (c.allocation ? " " + std::to_string(c.allocation->first) : ""));
        auto framed = std::make_unique<LabelFrame>(scope.ref());
        // The drop row is attached to the frame and comes back as a reference, so the frame must
        // stay alive while it is used. The lookup by widget further down has to find this very
        // object, since that is how rows are found on the screen.
        _LineItemDropRow& decorated = _LineItemFrameDropRow::attach(nullptr, item, *framed, touchZones);
        auto* inner = Gtk::manage(new LabelFrame(scope.ref()));
        auto boxed = std::make_unique<_DraggableLineItemRow>(nullptr, item, *inner, touchZones);
        ASSERT_EQ(_lineItemDropRowOf(*framed), &decorated);
        ASSERT_EQ(boxed->handle(), nullptr);
        EXPECT_EQ(decorated.handleSize(), boxed->handleSize());
        for (Gtk::Widget* widget : {static_cast<Gtk::Widget*>(framed.get()), static_cast<Gtk::Widget*>(boxed.get())}) {
            widget->set_direction(c.direction);
            widget->show_all();
        }
        // Five acrosses give 4 + 5 * 4 = 24 numbers. 190 and 230 stand close to the switch at 200,
        // one on each side, so a frame that chose its layout from a slightly different width would
        // be caught.
        const auto sizes = [](const Gtk::Widget& widget) { return sizeRequests(widget, {10, 120, 190, 230, 400}); };
        EXPECT_EQ(sizes(*framed), sizes(*boxed));
        const auto states = std::vector<std::function<void(_LineItemDropRow&)>>{
            [](_LineItemDropRow&) {},
            [](_LineItemDropRow& row) { row.setDragState(true, _LineItemDropIntent::below, false); },
            [](_LineItemDropRow& row) { row.setDragState(true, _LineItemDropIntent::makeChild, false); },
            [](_LineItemDropRow& row) {
                row.setDragState(true, std::nullopt, true);
                row.setHandleDragging(true);
            },
        };
        for (std::size_t state = 0; state < states.size(); ++state) {
            SCOPED_TRACE("state " + std::to_string(state));
            states[state](decorated);
            states[state](*boxed);
            // Pixels compared whole; a failure names only the case.
            const std::string drawn = paintWidget(*framed, Gtk::STATE_FLAG_NORMAL, c.direction, c.scale, c.allocation);
            EXPECT_TRUE(drawn == paintWidget(*boxed, Gtk::STATE_FLAG_NORMAL, c.direction, c.scale, c.allocation));
        }
        // The label, the grip and the grip's window in the same places.
        Gtk::OffscreenWindow window;
        Gtk::Box column(Gtk::ORIENTATION_VERTICAL);
        window.add(column);
        column.pack_start(*framed, false, false);
        column.pack_start(*boxed, false, false);
        window.show_all();
        pumpUntil([&] { return boxed->get_mapped() && boxed->get_allocated_width() > 0; });
        pumpUntilIdle();
        const auto within = [](Gtk::Widget& widget, Gtk::Widget& row) {
            const auto a = widget.get_allocation(), r = row.get_allocation();
            return std::vector<int>{a.get_x() - r.get_x(), a.get_y() - r.get_y(), a.get_width(), a.get_height()};
        };
        // The label is null if the frame has not built its layout yet, and it is dereferenced
        // right after this.
        ASSERT_TRUE(framed->label() && inner->label());
        EXPECT_EQ(within(*framed->label(), *framed), within(*inner->label(), *boxed));
        const auto place = [](const Gdk::Rectangle& r) {
            return std::vector<int>{r.get_x(), r.get_y(), r.get_width(), r.get_height()};
        };
        EXPECT_EQ(place(decorated.handlePlace()), place(boxed->handlePlace()));
        // Gives the input window's place relative to its row. The row's widget is asked for its
        // allocation because one of the drop rows compared here is attached to a frame and not a
        // widget itself.
        const auto windowPlace = [&](_LineItemDropRow& row) {
            int wx = 0, wy = 0;
            row.handleWindow()->get_position(wx, wy);
            const auto at = row.widget().get_allocation();
            return std::vector<int>{wx - at.get_x(), wy - at.get_y(), row.handleWindow()->get_width(),
                                    row.handleWindow()->get_height()};
        };
        // windowPlace dereferences the input window without a check, so both windows must exist
        // before it is called.
        ASSERT_TRUE(decorated.handleWindow() && boxed->handleWindow());
        EXPECT_EQ(windowPlace(decorated), windowPlace(*boxed));
        EXPECT_EQ(decorated.handleWindow()->get_cursor()->gobj(), boxed->handleWindow()->get_cursor()->gobj());
        const auto grip = decorated.handlePlace();
        EXPECT_EQ(decorated.tooltipAt(grip.get_x() + 1, grip.get_y() + 1).value_or(""), kLineItemDragTooltip);
        EXPECT_FALSE(decorated.tooltipAt(grip.get_x() + grip.get_width(), grip.get_y() + 1));
        // As in the row test, the widgets leave the column before it is destroyed, because the
        // unique_ptrs own them.
        column.remove(*framed);
        column.remove(*boxed);
    }
}

// The middle of a row's handle, painted or a widget, as a point of the window.
testing_support::WindowPoint atHandle(const InputDriver& input, _LineItemDropRow& row) {
    // The place is in the row's own coordinates and is turned into a window point by the driver.
    // It is read at the time of the call, so a point taken before a layout change may miss the
    // handle afterwards.
    const auto place = row.handlePlace();
    return input.at(row.widget(), place.get_x() + place.get_width() / 2.0, place.get_y() + place.get_height() / 2.0);
}

// The fixture for the tests on a whole list. It nests a toast layer, an overlay and the list in
// the panel window, answers deletes and creations from the loopback backend, and counts the
// callbacks the list makes to its host.
class TreeMovesTest : public PanelTest {
protected:
    testing_support::DisplayFocusChangesIgnored focusChanges;
    engine::ui::ToastLayer* toastLayer = nullptr;
    engine::ui::OverlayLayer* overlay = nullptr;
    // Points at a widget that GTK manages and destroys along with its container. A test that takes
    // the list off the overlay by itself must set this to null, or the next showList would work
    // from a list that is gone.
    HierarchicalLineItemsList* list = nullptr;
    // changed counts the calls of onLineItemsChanged, which every set of inputs has. deleted moves
    // only in tests that hook up onItemsDeleted.
    int changed = 0, deleted = 0;

    void SetUp() override {
        PanelTest::SetUp();
        // A skip in the base SetUp returns from that function only, so this one would otherwise go
        // on and use a window that may not have been made.
        if (IsSkipped()) return;
        // failDelete is read when a request arrives, not when the route is set up. A test can
        // therefore let one round of deletes pass and then make a single id answer 500 in the
        // next.
        backend.on("DELETE", "/go-api/line-items/:id", [this](const LoggedRequest& request) {
            if (failDelete == request.params.at("id")) return Reply::json(500, Json::object({{"message", "locked"}}));
            return Reply::empty(204);
        });
        backend.on("POST", "/go-api/line-items", [](const LoggedRequest&) {
            return Reply::json(201, lineItemJson("li-new", Json::object({{"name", ""}})));
        });
        toastLayer = Gtk::manage(new engine::ui::ToastLayer());
        // Raised so that a test going through many outcomes still finds its earlier toasts. They
        // are counted and the last one is read, which would go wrong if old ones were pushed out.
        toastLayer->setMaxVisible(20);
        overlay = Gtk::manage(new engine::ui::OverlayLayer());
        toastLayer->setContent(*overlay);
        window->add(*toastLayer);
    }
    void TearDown() override {
        // Scripts and the platform are global and would leak into the next test. One script also
        // captures locals of its test by reference, so it must not stay in place after that test
        // has ended.
        CreateQuoteRequestDialog::setScript({});
        CreateCustomerQuoteDialog::setScript({});
        setLineItemDragPlatformForTesting(LineItemDragPlatform::desktop);
        PanelTest::TearDown();
    }

    // The id whose delete is answered with a 500, for testing a bulk delete that partly fails.
    std::string failDelete;
    // Where the current step begins in the backend's log. The log itself is never cut;
    // clearRequests moves this mark to its end.
    std::size_t mark = 0;

    // Requests from now on only.
    void clearRequests() { mark = backend.requests().size(); }
    // Returns copies in the order of arrival. The path has to match exactly, so a delete is looked
    // up with its real id in the path, not with the pattern of the route.
    std::vector<LoggedRequest> requestsSince(const std::string& method, const std::string& path) const {
        std::vector<LoggedRequest> out;
        const auto& all = backend.requests();
        for (std::size_t i = mark; i < all.size(); ++i) {
            if (all[i].method == method && all[i].path == path) out.push_back(all[i]);
        }
        return out;
    }

    // The least a host has to pass in. onUpdate finishes at once and sends nothing, so the
    // requests a test sees come from the list's own moves and inserts. Without onItemsDeleted the
    // list offers no delete, and tests that need it add the callback themselves.
    HierarchicalLineItemsListInputs inputs(std::vector<vondi::LineItemPtr> items) {
        HierarchicalLineItemsListInputs in;
        in.items = std::move(items);
        in.assessmentId = kId;
        in.tableMode = false;
        in.onUpdate = [](vondi::LineItemPtr, std::map<std::string, Json>) { return engine::makeReadyFuture(); };
        in.onLineItemsChanged = [this] { ++changed; };
        return in;
    }
    HierarchicalLineItemsList& showList(HierarchicalLineItemsListInputs in) {
        // Only one list is shown at a time. The old one is removed and the loop drained first, so
        // that its leftovers cannot mix with the widgets the test then looks up by name.
        if (list) {
            overlay->remove();
            pumpUntilIdle();
        }
        list = Gtk::manage(new HierarchicalLineItemsList(screenRef(), std::move(in)));
        overlay->setContent(*list);
        window->show_all();
        // GTK gives a widget a size of 1 by 1 until it has been laid out, so a height above 1
        // means the list has its real place.
        pumpUntil([&] { return list->get_allocated_height() > 1; });
        // Nested rows can be found, ticked and dragged only once their parents are open.
        list->expandAll();
        pumpUntilIdle();
        return *list;
    }
    // Queues one success per expected batch edit. The replies are taken in order, and an edit that
    // finds none is held until releasePending, which some tests use on purpose. A test has to
    // queue as many as it sends, or settling would never end.
    void answerBatches(int count) {
        for (int i = 0; i < count; ++i) batchReplies.push_back(Reply::json(200, Json::object({{"items", Json::array()}})));
    }
    // One entry per request since the mark, each holding the items array of its body. Comparing
    // the whole vector therefore checks the number of requests, their order and how the edits were
    // grouped.
    std::vector<Json> batchItems() {
        std::vector<Json> out;
        for (const auto& request : requestsSince("PUT", "/go-api/line-items/batch-edit")) {
            out.push_back(Json::parse(request.body)["items"]);
        }
        return out;
    }
    // The texts now on screen, with the newest at the back, where the tests look for the result of
    // the last action.
    std::vector<std::string> toasts() {
        std::vector<std::string> out;
        for (auto* widget : testing_support::findAllByName(*toastLayer, "toast-text")) {
            out.push_back(static_cast<Gtk::Label*>(widget)->get_text());
        }
        return out;
    }
    std::vector<std::string> chatSelection() {
        return container->read(vondi::floatingChatPanelControllerProvider).selectedLineItemUidsFor(kId);
    }
    // Dereferences the lookup, so the row must be shown and be a drop target. The reference is
    // good only until the list rebuilds the row, so it is fetched again after new inputs.
    _LineItemDropRow& dropRow(const std::string& id) {
        return *_lineItemDropRowOf(shownNamed("line_item_drop_target_" + id));
    }
};

Json keyedJson(const std::string& id, std::int64_t key) { return Json::object({{"uid", id}, {"orderKey", key}}); }
// A null parent is written as an explicit JSON null, which clears the parent. That differs from
// leaving the field out, and the comparison tells the two apart.
Json parented(const std::string& id, const char* parent) {
    return Json::object({{"uid", id}, {"parentLineItem", parent ? Json::object({{"id", parent}}) : Json()}});
}

// Each case drops one row and checks the exact batch edits, the keys then set on the local items,
// and that the host hears of the change once, however many requests the drop took.
TEST_F(TreeMovesTest, EachDropSendsItsBatchEditsInOrderAndSetsTheKeysLocally) {
    static constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    static constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    // Built by a function and not stored, because a drop writes new keys into the items and a case
    // needs them fresh.
    struct Scenario {
        std::vector<vondi::LineItemPtr> roots;
        std::string dragged, target;
        _LineItemDropPosition position;
        std::vector<std::string> ticked;
    };
    using P = _LineItemDropPosition;
    struct Case {
        const char* label;
        std::function<Scenario()> scenario;
        std::vector<Json> batches;
        std::vector<std::pair<std::string, Key>> keysAfter;
    };
    // A key goes halfway between its new neighbours: below 1000 and before 4000 gives 2500. Before
    // the first key it is 1000 less, so 500 gives -500, and after the last 1000 more. With no
    // whole number in between, a neighbour without a key, or a step past the end of the type, the
    // siblings are renumbered 1000, 2000, 3000. Between both ends of the type the midpoint is -1,
    // which must come out without overflow.
    const std::vector<Case> cases = {
        {"below its own previous sibling: a new key still goes",
         [] { return Scenario{{node("x", 1000), node("y", 2000), node("z", 4000)}, "y", "x", P::below, {}}; },
         {Json::array({keyedJson("y", 2500)})},
         {{"y", 2500}}},
        {"between 1000 and 1001: the whole list renumbered",
         [] { return Scenario{{node("x", 1000), node("y", 1001), node("z", 3000)}, "z", "x", P::below, {}}; },
         {Json::array({keyedJson("x", 1000), keyedJson("z", 2000), keyedJson("y", 3000)})},
         {{"x", 1000}, {"z", 2000}, {"y", 3000}}},
        {"above a first key of 500",
         [] { return Scenario{{node("x", 500), node("y", 1000)}, "y", "x", P::above, {}}; },
         {Json::array({keyedJson("y", -500)})},
         {{"y", -500}}},
        {"a sibling without a key: everything renumbered, the dragged row included",
         [] { return Scenario{{node("x", std::nullopt), node("y", 1000), node("z", 2000)}, "z", "y", P::above, {}}; },
         {Json::array({keyedJson("z", 1000), keyedJson("y", 2000), keyedJson("x", 3000)})},
         {{"z", 1000}, {"y", 2000}, {"x", 3000}}},
        {"onto another parent's row: the key, then the parent",
         [] {
             // d1 is the last child of q with key 1000, so c1 gets 2000. A single row sends its
             // key first and its new parent second; the group case below does it the other way
             // round.
             return Scenario{{node("p", 1000, {node("c1", 1000)}), node("q", 2000, {node("d1", 1000)})}, "c1", "d1",
                             P::below, {}};
         },
         {Json::array({keyedJson("c1", 2000)}), Json::array({parented("c1", "q")})},
         {{"c1", 2000}}},
        {"to a root: the parent cleared",
         [] { return Scenario{{node("p", 1000, {node("c1", 1000)}), node("q", 2000)}, "c1", "q", P::below, {}}; },
         {Json::array({keyedJson("c1", 3000)}), Json::array({parented("c1", nullptr)})},
         {{"c1", 3000}}},
        {"a group of three roots: one parent edit per member that moves, then one renumbering",
         [] {
             // Taking r1, r3 and c1 out leaves r2 and p, and the group goes in after r2: r2, r1,
             // r3, c1, p become 1000 to 5000. Only c1 changes its parent, so only one parent edit
             // goes before the renumbering.
             return Scenario{{node("r1", 1000), node("r2", 2000), node("r3", 3000), node("p", 4000, {node("c1", 1000)})},
                             "r1", "r2", P::below, {"r1", "r3", "c1"}};
         },
         {Json::array({parented("c1", nullptr)}),
          Json::array({keyedJson("r2", 1000), keyedJson("r1", 2000), keyedJson("r3", 3000), keyedJson("c1", 4000), keyedJson("p", 5000)})},
         {{"r1", 2000}, {"c1", 4000}}},
        {"a selection with one root drags that row alone",
         [] { return Scenario{{node("r1", 1000), node("p", 2000, {node("c1", 1000)})}, "p", "r1", P::above, {"p"}}; },
         {Json::array({keyedJson("p", 0)})},
         {{"p", 0}}},
        {"keys at the top of the type renumber instead of overflowing",
         [] { return Scenario{{node("z", 0), node("x", kMax - 1), node("y", kMax)}, "z", "y", P::below, {}}; },
         {Json::array({keyedJson("x", 1000), keyedJson("y", 2000), keyedJson("z", 3000)})},
         {{"x", 1000}, {"y", 2000}, {"z", 3000}}},
        {"keys at the bottom of the type renumber instead of overflowing",
         [] { return Scenario{{node("x", kMin), node("y", kMin + 1), node("z", 0)}, "z", "x", P::above, {}}; },
         {Json::array({keyedJson("z", 1000), keyedJson("x", 2000), keyedJson("y", 3000)})},
         {{"z", 1000}, {"x", 2000}, {"y", 3000}}},
        {"between both ends of the type: the midpoint",
         [] { return Scenario{{node("x", kMin), node("z", 5), node("y", kMax)}, "z", "x", P::below, {}}; },
         {Json::array({keyedJson("z", -1)})},
         {{"z", -1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The log and the counter are shared by all the cases in this loop, so each one starts by
        // leaving the earlier ones behind.
        clearRequests();
        changed = 0;
        const Scenario s = c.scenario();
        showList(inputs(s.roots));
        for (const auto& id : s.ticked) list->setChecked(id, LineItemSelectionState::ticked);
        // The replies must be queued before the drop, because settle waits for the whole chain of
        // edits.
        answerBatches(static_cast<int>(c.batches.size()));
        // The list was given the same item objects that the scenario holds, so the keys it sets
        // locally can be read from here.
        const auto find = [&](const std::string& id) { return LineItemsComponents::findLineItemByUid(s.roots, id); };
        settle(list->dropRelativeTo(find(s.dragged), find(s.target), s.position));
        EXPECT_EQ(batchItems(), c.batches);
        for (const auto& [id, key] : c.keysAfter) EXPECT_EQ(find(id)->orderKey, key) << id;
        EXPECT_EQ(changed, 1);
        EXPECT_TRUE(toasts().empty());
    }
}

TEST_F(TreeMovesTest, MovingUnderAParentAppendsInOrderAndAFailedDropKeepsSelection) {
    auto c1 = node("c1", 1000), c2 = node("c2", 2000);
    // The children are listed against the order of their keys. Appending must look for the highest
    // key, 2000 on c2, and not at the last child, c1 with 1000, so the next key is 3000.
    auto p = node("p", 1000, {c2, c1});
    auto x = node("x", 2000), y = node("y", 3000), z = node("z", 4000);
    showList(inputs({p, x, y, z}));
    auto edits = std::make_shared<LineItemEditService>(settle(container->read(vondi::httpClientProvider.future())));
    // Two edits for each of the three items: the parent, then the key.
    answerBatches(6);
    settle(_moveItemsToParent(edits, {x, y, z}, p));
    // Keys run on from one item to the next, 3000, 4000 and 5000, so the moved items keep the
    // order in which they were passed.
    EXPECT_EQ(batchItems(), (std::vector<Json>{Json::array({parented("x", "p")}), Json::array({keyedJson("x", 3000)}),
                                               Json::array({parented("y", "p")}), Json::array({keyedJson("y", 4000)}),
                                               Json::array({parented("z", "p")}), Json::array({keyedJson("z", 5000)})}));
    clearRequests();
    answerBatches(2);
    // Moving a child under the parent it already has still sends both edits. The key is 2000 +
    // 1000 = 3000 again: the three items moved before are not counted, since p's own list of
    // children still holds just c2 and c1.
    settle(_moveItemsToParent(edits, {c1}, p));
    EXPECT_EQ(batchItems(), (std::vector<Json>{Json::array({parented("c1", "p")}), Json::array({keyedJson("c1", 3000)})}));

    // A make-child drop that fails: the toast, selection and expansion kept.
    clearRequests();
    list->setChecked("x", LineItemSelectionState::ticked);
    list->setChecked("y", LineItemSelectionState::ticked);
    const auto expandedBefore = list->expandedIds();
    // The very first edit fails, so the drop stops there. The rest checks that the user can simply
    // try again: same selection, same open rows, and an error to read.
    batchReplies.push_back(Reply::json(500, Json::object({{"message", "no"}})));
    settle(list->dropOnParent(x, z));
    ASSERT_EQ(toasts().size(), 1u);
    // Finding the text at position 0 means the toast starts with it. What follows is the reason
    // for the failure and is left open.
    EXPECT_EQ(toasts()[0].rfind("Failed to move line item: ", 0), 0u) << toasts()[0];
    EXPECT_EQ(list->state().selectedIds.ids(), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(list->expandedIds(), expandedBefore);
    // Still zero: the direct moves above went through the edit service and not the list, and the
    // failed drop must not tell the host that anything changed.
    EXPECT_EQ(changed, 0);
}

TEST_F(TreeMovesTest, APointerDragShowsTheFeedbackAndDropsAsChild) {
    window->set_default_size(1200, 900);
    auto& shown = showList(inputs(roots()));
    list->setChecked("li-skip", LineItemSelectionState::ticked);
    list->setChecked("li-nogs", LineItemSelectionState::ticked);
    // The rail arrives a frame after the rows and moves them over.
    ASSERT_TRUE(pumpUntil([&] { return list->rail() != nullptr; }));
    pumpUntilIdle();
    // Laid out and shown (a row rebuilt as the rail came is placed at the next frame).
    ASSERT_TRUE(pumpUntil([&] {
        // The row is looked up on every pass, because the one found earlier may have been replaced
        // meanwhile. The handle must have its full width, or the press further down would be aimed
        // at a place that is about to move.
        auto& row = dropRow("li-skip");
        return row.widget().get_mapped() && row.handlePlace().get_width() == row.handleSize();
    }));
    auto& skip = dropRow("li-skip");
    auto& lining = dropRow("li-lining");
    // The row paints the handle and takes its input: no handle widget.
    EXPECT_EQ(skip.handle(), nullptr);
    EXPECT_EQ(findByName(*window, "line_item_drag_handle_li-skip"), nullptr);
    EXPECT_EQ(skip.handleSize(), 24);
    const auto grip = skip.handlePlace();
    EXPECT_EQ(skip.tooltipAt(grip.get_x() + 2, grip.get_y() + 2).value_or(""), kLineItemDragTooltip);
    // Dependency and banner rows are neither dragged nor dropped on.
    ASSERT_NE(findByName(*window, "line_item_dependency_card_d-glue"), nullptr);
    EXPECT_EQ(findByName(*window, "line_item_drop_target_d-glue"), nullptr);
    auto input = InputDriver::of(shown);
    // A press beside the grip, on the card, is no drag.
    input.press(input.at(skip.widget(), grip.get_x() + grip.get_width() + 2.0, grip.get_y() + grip.get_height() / 2.0));
    // The whole row takes pointer input, so a press on the card beside the grip has to be told
    // apart by its position and must leave the session untouched.
    EXPECT_FALSE(list->dragSession()->pressed());
    input.release(input.at(skip.widget(), grip.get_x() + grip.get_width() + 2.0, grip.get_y() + grip.get_height() / 2.0));
    const auto start = atHandle(input, skip);
    input.press(start);
    input.move({start.x + 1, start.y});  // within the slop: no drag yet
    EXPECT_FALSE(list->dragSession()->dragging());
    // Over the top band of the lining: the line at the top, indented 24.
    input.move(input.at(lining.widget(), 100, 3));
    ASSERT_TRUE(list->dragSession()->dragging());
    ASSERT_NE(list->dragSession()->image(), nullptr);
    auto* label = dynamic_cast<Gtk::Label*>(findByName(*list->dragSession()->image(), "line_item_drag_feedback_label"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->get_text(), "2 line items");
    // The session marks the dragged row itself, so the grip disappears from the card while the
    // feedback image stands in for it.
    EXPECT_TRUE(skip.handleDragging());  // the grip left blank (its pixels: LineItemDragHandleLook)
    EXPECT_EQ(lining.dropIntent(), _LineItemDropIntent::above);
    EXPECT_EQ(lining.feedback().line, _LineItemDropPosition::above);
    EXPECT_EQ(lining.feedback().lineIndent, 24);
    // Onto a member of the group: refused, the border in the error colour.
    auto& nogs = dropRow("li-nogs");
    input.move(input.at(nogs.widget(), 100, nogs.widget().get_allocated_height() / 2.0));
    EXPECT_TRUE(nogs.rejecting());
    // The alpha is masked out on both sides, since only the hue of the border is being checked and
    // not how opaque it is.
    EXPECT_EQ(nogs.feedback().border.value_or(0) & 0x00FFFFFF,
              vondi::appThemeOf(nogs.widget()).colorScheme.error & 0x00FFFFFF);
    // Moving to another row must clear the last one, or two rows would show a drop hint at the
    // same time.
    EXPECT_FALSE(lining.hovered());
    EXPECT_FALSE(lining.dropIntent());
    // The middle of the lining: make subitem with the secondary fill.
    input.move(input.at(lining.widget(), 100, lining.widget().get_allocated_height() / 2.0));
    EXPECT_EQ(lining.dropIntent(), _LineItemDropIntent::makeChild);
    EXPECT_TRUE(lining.feedback().badge);
    EXPECT_FALSE(nogs.rejecting());
    // Two group members with two edits each. They are queued before the release, which starts the
    // sending.
    answerBatches(4);
    input.release(input.at(lining.widget(), 100, lining.widget().get_allocated_height() / 2.0));
    // The feedback image goes at the release itself, without waiting for the edits to be answered.
    EXPECT_EQ(list->dragSession()->image(), nullptr);
    ASSERT_TRUE(pumpUntil([&] { return changed == 1; }));
    // The members follow each other, each with its parent and then its key. The lining had no
    // children to go after, so the keys start at 1000 and go on to 2000.
    EXPECT_EQ(batchItems(), (std::vector<Json>{Json::array({parented("li-skip", "li-lining")}),
                                               Json::array({keyedJson("li-skip", 1000)}),
                                               Json::array({parented("li-nogs", "li-lining")}),
                                               Json::array({keyedJson("li-nogs", 2000)})}));
    // Success clears the selection in the list and in the chat panel and opens the new parent. The
    // failed drop in the test before this one keeps all of that as it was.
    EXPECT_TRUE(list->state().selectedIds.empty());
    EXPECT_TRUE(list->expandedIds().contains("li-lining"));
    EXPECT_TRUE(chatSelection().empty());
    // Into the parent it already has: no intent in the middle, but the row still
    // takes the drag at its edges, so its border is not the error colour.
    clearRequests();
    auto& frame = dropRow("g-frame");
    const auto from = atHandle(input, dropRow("li-studs"));
    input.press(from);
    input.move(input.at(frame.widget(), 100, frame.widget().get_allocated_height() / 2.0));
    ASSERT_TRUE(list->dragSession()->dragging());
    EXPECT_FALSE(frame.dropIntent());
    EXPECT_FALSE(frame.rejecting());
    EXPECT_EQ(frame.feedback().border.value_or(0) & 0x00FFFFFF,
              vondi::appThemeOf(frame.widget()).colorScheme.primary & 0x00FFFFFF);
    // Released with no intent, so no edit may be sent. No reply is queued either.
    input.release(input.at(frame.widget(), 100, frame.widget().get_allocated_height() / 2.0));
    pumpUntilIdle();
    EXPECT_TRUE(batchItems().empty());
}

// What a host refetch gives: new objects with the same ids, without the one left out.
std::vector<vondi::LineItemPtr> refetched(const std::vector<vondi::LineItemPtr>& items, const std::string& without = {}) {
    // Copies the tree level by level. An item with the id to leave out goes together with
    // everything under it, at whatever depth it stands.
    std::vector<vondi::LineItemPtr> out;
    for (const auto& item : items) {
        if (item->id == without) continue;
        auto copy = std::make_shared<vondi::LineItem>(*item);
        // Copying an item copies only the pointers to its children, so they are replaced with
        // copies of their own. Otherwise the old and new trees would share objects, which a real
        // refetch never does.
        copy->childLineItems = refetched(item->childLineItems, without);
        out.push_back(std::move(copy));
    }
    return out;
}

TEST_F(TreeMovesTest, DragsAfterAndDuringAHostRefetch) {
    window->set_default_size(1200, 900);
    auto& shown = showList(inputs(roots()));
    // Rows kept across the refetch still drop onto the tree as it now is.
    list->setInputs(inputs(refetched(roots())));
    pumpUntilIdle();
    auto input = InputDriver::of(shown);
    auto start = atHandle(input, dropRow("li-skip"));
    auto& lining = dropRow("li-lining");
    answerBatches(2);
    input.press(start);
    input.move(input.at(lining.widget(), 100, lining.widget().get_allocated_height() - 2.0));
    // Two pixels above the bottom edge is within the lower zone, so this is a drop beside the
    // lining and not into it.
    ASSERT_EQ(lining.dropIntent(), _LineItemDropIntent::below);
    input.release(input.at(lining.widget(), 100, lining.widget().get_allocated_height() - 2.0));
    ASSERT_TRUE(pumpUntil([&] { return changed == 1; }));
    // li-skip becomes a sibling of the lining, so it takes the lining's parent, g-walls. As with
    // any single row, the key goes first.
    EXPECT_EQ(batchItems(), (std::vector<Json>{Json::array({keyedJson("li-skip", 1003)}),
                                               Json::array({parented("li-skip", "g-walls")})}));
    // The dragged row goes with a refetch mid-drag: the drag ends and drops nothing.
    clearRequests();
    start = atHandle(input, dropRow("li-skip"));
    input.press(start);
    input.move(input.at(dropRow("li-lining").widget(), 100, 3));
    ASSERT_TRUE(list->dragSession()->dragging());
    list->setInputs(inputs(refetched(roots(), "li-skip")));
    pumpUntilIdle();
    // The button is still down at this point. The session has let go of the row by itself, so the
    // move and release that follow must find nothing to drop.
    EXPECT_FALSE(list->dragSession()->pressed());
    EXPECT_EQ(list->dragSession()->image(), nullptr);
    // Looked up again because the refetch in the middle of the drag may have rebuilt the rows.
    auto& after = dropRow("li-lining");
    input.move(input.at(after.widget(), 100, after.widget().get_allocated_height() / 2.0));
    input.release(input.at(after.widget(), 100, after.widget().get_allocated_height() / 2.0));
    pumpUntilIdle();
    EXPECT_FALSE(after.dropIntent());
    EXPECT_TRUE(batchItems().empty());
    // Still 1, from the first drop of this test. The drag that was cut short adds nothing.
    EXPECT_EQ(changed, 1);

    // A collapse mid-drag hides the dragged row: the drag ends with it.
    list->setInputs(inputs(refetched(roots())));
    pumpUntilIdle();
    start = atHandle(input, dropRow("li-skip"));
    input.press(start);
    input.move(input.at(dropRow("li-lining").widget(), 100, 3));
    ASSERT_TRUE(list->dragSession()->dragging());
    // li-skip lies under g-site, so closing that group takes away the row being dragged. Image and
    // target must both go, or the session would keep pointing at widgets that are no longer there.
    list->toggleExpansion("g-site");
    pumpUntilIdle();
    EXPECT_FALSE(list->dragSession()->pressed());
    EXPECT_EQ(list->dragSession()->image(), nullptr);
    EXPECT_EQ(list->dragSession()->target(), nullptr);
}

TEST_F(TreeMovesTest, NarrowWindowsAndLongPressPlatforms) {
    window->set_default_size(500, 800);
    showList(inputs(roots()));
    // The default size is only a request. The zones go by the width the window really has, so the
    // test waits until it has arrived.
    ASSERT_TRUE(pumpUntil([&] { return window->get_allocated_width() == 500; }));
    auto& skip = dropRow("li-skip");
    EXPECT_TRUE(skip.touchZones());
    EXPECT_EQ(skip.handleSize(), 28);
    // A narrow desktop window gets the larger handle and the touch zones but still drags at once,
    // without a long press, and so still paints its handle instead of holding a widget.
    EXPECT_FALSE(skip.longPress());
    EXPECT_EQ(skip.handle(), nullptr);

    // Set before the list is built again, because rows settle their form while they are
    // constructed.
    setLineItemDragPlatformForTesting(LineItemDragPlatform::android);
    showList(inputs(roots()));
    auto& again = dropRow("li-skip");
    auto& handle = *again.handle();
    EXPECT_TRUE(handle.longPress());
    EXPECT_EQ(handle.get_accessible()->get_name(), kLineItemLongPressLabel);
    auto input = InputDriver::of(*list);
    const auto start = input.at(handle);
    input.press(start);
    ASSERT_FALSE(list->dragSession()->armed());
    input.move({start.x, start.y + 30});
    EXPECT_FALSE(list->dragSession()->dragging()) << "moved before the long press: no drag";
    input.release({start.x, start.y + 30});
    // The rows may have been laid out again since (the outline arriving): the handle as it is now,
    // once the layout has settled.
    pumpUntilIdle();
    // A layout the frame clock still owes can move the rows after the loop went quiet:
    // the handle is pressed once it stays where it is across a few frames.
    auto* now = dropRow("li-skip").handle();
    auto again2 = input.at(*now);
    for (int i = 0; i < 20; ++i) {
        // The condition is never true, so this just runs the loop for 50 milliseconds and lets the
        // frame clock do its work.
        testing_support::pumpUntil([] { return false; }, std::chrono::milliseconds(50));
        auto* read = dropRow("li-skip").handle();
        const auto point = input.at(*read);
        // Ready once both the widget and its point are the same as a round ago. The old pointer is
        // only compared and not followed, so it does no harm if that handle has been replaced
        // meanwhile.
        if (read == now && point.x == again2.x && point.y == again2.y) break;
        now = read;
        again2 = point;
    }
    input.press(again2);
    ASSERT_TRUE(list->dragSession()->pressed());
    // Time comes from the test's own clock, so the limit can be hit exactly: 499 milliseconds do
    // not arm the drag and the 500th does.
    clock->advance(std::chrono::milliseconds(499));
    pumpUntilIdle();
    EXPECT_FALSE(list->dragSession()->armed());
    clock->advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(pumpUntil([&] { return list->dragSession()->armed(); }));
    input.move({again2.x, again2.y + 30});
    // Armed and dragging are two steps. The long press only arms the session, and it takes the
    // move of 30 pixels after it to start the drag.
    EXPECT_TRUE(list->dragSession()->dragging());
    input.release({again2.x, again2.y + 30});
}

TEST_F(TreeMovesTest, TableMovesAndInserts) {
    // Covers the moves and inserts that a table row offers. The flag of moveTableItem means down
    // when true, so the first call tries to move the first root up and the second the last root
    // down.
    showList(inputs(roots()));
    // First up and last down: nothing sent.
    settle(list->moveTableItem(find("g-walls"), false));
    settle(list->moveTableItem(find("g-site"), true));
    EXPECT_TRUE(batchItems().empty());
    // A selected row among two roots carries the selection; a grouped neighbour stops it.
    list->setChecked("g-walls", LineItemSelectionState::ticked);
    list->setChecked("li-skip", LineItemSelectionState::ticked);
    settle(list->moveTableItem(find("g-frame"), true));
    EXPECT_TRUE(batchItems().empty()) << "the next sibling is in the group";
    list->clearSelection();

    // Both figures are taken before any insert. The checks after the loop ask only that they have
    // grown, so they do not depend on how many reads an insert causes.
    const std::size_t treeReads = count("GET", "/go-api/assessments/a1/line-items-tree");
    const int version = container->read(lineItemsVersionProvider);
    struct Case {
        const char* anchor;
        bool below, child;
        const char* parent;
        std::int64_t key;
    };
    // One insert inside the row, one below it and one above it. A first child starts at 1000, a
    // row placed below shares its anchor's parent, and a row placed beside a root has no parent.
    for (const Case c : {Case{"li-skip", false, true, "li-skip", 1000}, Case{"li-skip", true, false, "g-site", 1001},
                         Case{"g-walls", false, false, nullptr, -999}}) {
        SCOPED_TRACE(c.anchor);
        // The refreshed tree is new items: the host hands them over.
        list->setInputs(inputs(roots()));
        clearRequests();
        const auto created = settle(list->insertTableItem(find(c.anchor), c.below, c.child));
        ASSERT_TRUE(created);
        const auto posts = requestsSince("POST", "/go-api/line-items");
        ASSERT_EQ(posts.size(), 1u);
        const Json body = Json::parse(posts[0].body);
        EXPECT_EQ(body["orderKey"], c.key);
        // A root is created with no parent field at all. That differs from a move to the root,
        // which has to send an explicit null to clear a parent that was set.
        EXPECT_EQ(body.contains("parentLineItem"), c.parent != nullptr);
        if (c.parent) EXPECT_EQ(body["parentLineItem"]["id"], c.parent);
        if (c.child) EXPECT_TRUE(list->expandedIds().contains(c.anchor));
    }
    EXPECT_GT(count("GET", "/go-api/assessments/a1/line-items-tree"), treeReads);
    EXPECT_GT(container->read(lineItemsVersionProvider), version);

    clearRequests();
    auto readOnly = inputs(roots());
    // The list refuses the insert itself, and its rows are no drop targets either.
    readOnly.readOnly = true;
    showList(readOnly);
    EXPECT_EQ(failureOf(list->insertTableItem(find("li-skip"), true, false)), "Line items cannot be inserted here");
    EXPECT_EQ(findByName(*list, "line_item_drop_target_li-skip"), nullptr);
    showList(inputs(roots()));
    // An item the tree does not hold cannot serve as an anchor. This guards against acting on a
    // row that a refetch has taken away.
    EXPECT_EQ(failureOf(list->insertTableItem(node("stranger", 1), true, false)),
              "The selected line item is no longer in this group");
    // Both refusals must come before anything is sent, so there is neither a creation nor an edit.
    EXPECT_TRUE(requestsSince("POST", "/go-api/line-items").empty());
    EXPECT_TRUE(batchItems().empty());
}

TEST_F(TreeMovesTest, TheMoveDialogListsIndentedTargetsAndAnswersTheTappedOne) {
    showList(inputs(roots()));
    // The 3 only feeds the message. The targets are worked out beforehand from the ids being
    // moved, so the count need not match them.
    auto chosen = _MoveLineItemsDialog::show(*list, _availableMoveTargets(roots(), {"li-skip"}), 3);
    pumpUntilIdle();
    EXPECT_EQ(text("move_line_items_title"), "Move line items");
    EXPECT_EQ(text("move_line_items_message"), "Select a parent for 3 selected line item(s).");
    auto& frame = shownNamed("move_line_items_option_g-frame");
    auto* row = dynamic_cast<Gtk::Bin&>(frame).get_child();
    // g-frame is at depth 1, so its indent is 12 + 14 = 26, the same formula as optionIndent.
    EXPECT_EQ(row->get_margin_start(), 12 + 14 * 1);
    testing_support::click(*window, "move_line_items_option_g-frame");
    // The answer is there as soon as the option is clicked, before the loop has run again.
    ASSERT_TRUE(chosen.isDone());
    EXPECT_EQ((*settle(chosen))->id, "g-frame");

    auto cancelled = _MoveLineItemsDialog::show(*list, _availableMoveTargets(roots(), {}), 1);
    pumpUntilIdle();
    testing_support::click(*window, "move_line_items_cancel");
    EXPECT_FALSE(settle(cancelled));
    auto dismissed = _MoveLineItemsDialog::show(*list, _availableMoveTargets(roots(), {}), 1);
    pumpUntilIdle();
    // Closing the overlay from outside must answer the dialog too. Like a cancel it gives an empty
    // result; without one, a caller waiting for the choice would hang.
    overlay->closeTop();
    EXPECT_FALSE(settle(dismissed));

    // Move to parent of one table row, through the dialog.
    answerBatches(2);
    // The call waits on the dialog, so the future is kept and settled only after an option has
    // been clicked.
    auto moved = list->moveTableItemToParent(find("li-skip"));
    pumpUntilIdle();
    EXPECT_EQ(text("move_line_items_message"), "Select a parent for 1 selected line item(s).");
    testing_support::click(*window, "move_line_items_option_g-frame");
    settle(moved);
    EXPECT_EQ(batchItems().front(), Json::array({parented("li-skip", "g-frame")}));
    EXPECT_EQ(changed, 1);
}

TEST_F(TreeMovesTest, TheBulkBarCountsClearsAndEnablesItsMenu) {
    auto in = inputs(roots());
    showList(in);
    EXPECT_EQ(list->bulkBar(), nullptr);
    // Ticking a parent ticks its children as well: g-frame, li-studs and li-nogs make the 3 of the
    // count.
    list->setChecked("g-frame", LineItemSelectionState::ticked);
    ASSERT_NE(list->bulkBar(), nullptr);
    EXPECT_EQ(text("line_items_bulk_count"), "3 selected");
    // The chat panel follows the selection in both directions, filled here and emptied again by
    // the clear button.
    EXPECT_EQ(chatSelection().size(), 3u);
    EXPECT_EQ(findByName(*window, "line_item_bulk_delete"), nullptr) << "no delete without onItemsDeleted";
    EXPECT_EQ(findByName(*window, "line_item_bulk_divider"), nullptr);
    testing_support::click(*window, "line_items_bulk_clear");
    EXPECT_EQ(list->bulkBar(), nullptr);
    EXPECT_TRUE(chatSelection().empty());

    struct Case {
        const char* label;
        bool withAssessment;
        std::vector<std::string> ticked;
        std::vector<bool> enabled;  // quote, customer, move, measurements
    };
    // Measurements need exactly one item. The two quote entries need an assessment, while moving
    // works without one.
    const Case cases[] = {
        {"one item", true, {"li-skip"}, {true, true, true, true}},
        {"two items", true, {"li-skip", "li-nogs"}, {true, true, true, false}},
        {"no assessment", false, {"li-skip"}, {false, false, true, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto each = inputs(roots());
        if (!c.withAssessment) each.assessmentId.clear();
        // With this callback in place the delete entry must appear, the opposite of the first part
        // of this test.
        each.onItemsDeleted = [this] { ++deleted; };
        showList(each);
        for (const auto& id : c.ticked) list->setChecked(id, LineItemSelectionState::ticked);
        std::vector<bool> enabled;
        for (const char* name : {"line_item_bulk_request_quote", "line_item_bulk_send_to_customer",
                                 "line_item_bulk_move_to_parent", "line_item_measurements_action"}) {
            enabled.push_back(findByName(*window, name)->get_sensitive());
        }
        EXPECT_EQ(enabled, c.enabled);
        EXPECT_NE(findByName(*window, "line_item_bulk_delete"), nullptr);
        EXPECT_EQ(list->bulkBar()->actions()->get_tooltip_text(), "Selected line item actions");
    }
    // The button opens the menu, and an entry runs its action.
    testing_support::click(*window, "line_items_bulk_actions");
    ASSERT_TRUE(pumpUntil([&] { return list->bulkBar()->menu()->get_visible(); }));
    testing_support::click(*window, "line_item_bulk_move_to_parent");
    ASSERT_TRUE(pumpUntil([&] { return findByName(*window, "move_line_items_dialog") != nullptr; }));
    testing_support::click(*window, "move_line_items_cancel");
}

TEST_F(TreeMovesTest, TheEmbeddedBulkBarFloatsAtTheTopOfTheHostsScrollView) {
    // The host scrolls: a spacer above the tree, the tree below, in a short viewport.
    auto* scroll = Gtk::manage(new Gtk::ScrolledWindow());
    scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_ALWAYS);
    scroll->set_size_request(600, 300);
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    auto* spacer = Gtk::manage(new Gtk::Box());
    // The spacer is as tall as the viewport, so the tree starts just below the visible part. This
    // 300 is what the scroll arithmetic further down subtracts.
    spacer->set_size_request(-1, 300);
    column->pack_start(*spacer, false, false);
    auto in = inputs(roots());
    // The list grows to its full height and leaves the scrolling to its host. The bulk bar then
    // has to follow a scroll position that the list does not own.
    in.shrinkWrap = true;
    list = Gtk::manage(new HierarchicalLineItemsList(screenRef(), in));
    column->pack_start(*list, false, false);
    scroll->add(*column);
    auto* host = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    host->pack_start(*scroll, false, false);
    overlay->setContent(*host);
    window->show_all();
    ASSERT_TRUE(pumpUntil([&] { return list->get_allocated_height() > 1; }));
    list->expandAll();
    pumpUntilIdle();

    // Kept for its address. Ticking must bring in the bar without building the column of cards
    // anew, which would lose what the rows hold.
    Gtk::Widget* cards = findByName(*window, "line_item_cards");
    list->setChecked("li-skip", LineItemSelectionState::ticked);
    ASSERT_TRUE(pumpUntil([&] { return list->bulkBar() && list->bulkBar()->get_mapped(); }));
    EXPECT_EQ(list->bulkBar()->get_parent(), list->overlay()) << "over the rows, not in the column";
    EXPECT_EQ(findByName(*window, "line_item_cards"), cards) << "a build keeps the column of cards";
    EXPECT_EQ(text("line_items_bulk_count"), "1 selected");
    // The tree has not reached the viewport's top yet, so the bar stays at the tree's own top and
    // its margin does not go below 0.
    EXPECT_EQ(list->bulkBar()->get_margin_top(), 0);
    // Scrolled 120 pixels into the tree: the bar follows the viewport's top.
    scroll->get_vadjustment()->set_value(420);
    // 420 scrolled less the 300 of the spacer leaves 120.
    ASSERT_TRUE(pumpUntil([&] { return list->bulkBar()->get_margin_top() == 120; }));
    // A second tick keeps one bar with the new count.
    list->setChecked("li-nogs", LineItemSelectionState::ticked);
    ASSERT_TRUE(pumpUntil([&] { return text("line_items_bulk_count") == "2 selected"; }));
    EXPECT_EQ(testing_support::findAllByName(*window, "line_items_bulk_bar").size(), 1u);
    list->clearSelection();
    ASSERT_TRUE(pumpUntil([&] { return list->bulkBar() == nullptr; }));
    EXPECT_EQ(findByName(*window, "line_items_bulk_bar"), nullptr);

    // The host taking the scrolling back moves the bar inline, and back over the rows again.
    list->setChecked("li-skip", LineItemSelectionState::ticked);
    ASSERT_TRUE(pumpUntil([&] { return list->bulkBar() && list->bulkBar()->get_parent() == list->overlay(); }));
    for (const bool wrapped : {false, true}) {
        SCOPED_TRACE(wrapped);
        auto next = inputs(roots());
        next.shrinkWrap = wrapped;
        list->setInputs(next);
        ASSERT_TRUE(pumpUntil([&] {
            // For a list that scrolls by itself the bar must not be in the overlay, and for one
            // its host scrolls it must. One comparison covers both turns, and the count below it
            // catches a bar left behind at the old place.
            return list->bulkBar() && list->bulkBar()->get_mapped() &&
                   (list->bulkBar()->get_parent() == list->overlay()) == wrapped;
        }));
        pumpUntilIdle();
        EXPECT_EQ(testing_support::findAllByName(*window, "line_items_bulk_bar").size(), 1u);
    }
    list->clearSelection();
    ASSERT_TRUE(pumpUntil([&] { return list->bulkBar() == nullptr; }));

    // A read-only tree never shows it.
    overlay->remove();
    pumpUntilIdle();
    auto readOnly = inputs(roots());
    readOnly.shrinkWrap = true;
    readOnly.readOnly = true;
    // The host passes in a selection on purpose: ids are selected, and the bar still must not come
    // up.
    readOnly.selectedIds = std::set<std::string>{"li-skip"};
    // The list went with the host that was just removed. Cleared so that showList does not try to
    // remove it again.
    list = nullptr;
    showList(readOnly);
    pumpUntilIdle();
    EXPECT_EQ(list->bulkBar(), nullptr);
}

TEST_F(TreeMovesTest, BulkActionsByDialogResultAndReplies) {
    auto in = inputs(roots());
    in.onItemsDeleted = [this] { ++deleted; };
    int quotes = 0, customerQuotes = 0;
    in.onQuoteRequestCreated = [&] { ++quotes; };
    in.onCustomerQuoteCreated = [&] { ++customerQuotes; };
    showList(in);
    const auto tick = [&](const std::string& id) { list->setChecked(id, LineItemSelectionState::ticked); };

    // Measurements of one item go to the host's seam; the selection stays.
    std::string measured;
    auto withLinks = in;
    withLinks.onShowMeasurementLinks = [&](Gtk::Widget&, const vondi::LineItemPtr& item, const std::string& id) {
        measured = item->id + "@" + id;
    };
    showList(withLinks);
    tick("li-skip");
    list->handleMeasurementsOfSelected();
    EXPECT_EQ(measured, "li-skip@a1");
    // Looking at measurements changes nothing, so unlike the quote and move actions it leaves the
    // selection as it is.
    EXPECT_EQ(list->state().selectedIds.size(), 1u);
    // Without a seam the item's own measurement links dialog opens.
    showList(in);
    tick("li-skip");
    list->handleMeasurementsOfSelected();
    ASSERT_TRUE(testing_support::pumpUntil(
        [&] { return findByName(*window, "line_item_measurement_links_dialog") != nullptr; }));
    testing_support::click(*window, "line_item_measurement_links_close");
    ASSERT_TRUE(testing_support::pumpUntil(
        [&] { return findByName(*window, "line_item_measurement_links_dialog") == nullptr; }));

    std::vector<std::string> passed;
    // Stands in for the dialog: it records the ids handed over and answers at once with a finished
    // request, so no window opens.
    CreateQuoteRequestDialog::setScript([&](const std::vector<std::string>& preselected) {
        passed = preselected;
        return engine::makeReadyFuture(std::optional<vondi::QuoteRequest>(vondi::QuoteRequest(
            "qr-1", "Roof", std::nullopt, vondi::QuoteRequestStatus::open, vondi::DateTime::now(), vondi::DateTime::now())));
    });
    settle(list->handleRequestQuote());
    EXPECT_EQ(passed, std::vector<std::string>{"li-skip"});
    EXPECT_EQ(toasts().back(), "Quote request created");
    EXPECT_TRUE(list->state().selectedIds.empty());
    EXPECT_EQ(quotes, 1);

    using O = vondi::MailboxComposeResult;
    using Sent = CreateCustomerQuoteDialog::CustomerQuoteSendResult;
    // Sent and scheduled read the same to the user. There are two kinds of nothing here: a result
    // without a mail outcome means the quote exists but no mail went out, while no result at all
    // means the dialog was cancelled.
    for (const auto& [outcome, toast] : std::vector<std::pair<std::optional<Sent>, std::string>>{
             {Sent{O::sent}, "Quote created and email sending"},
             {Sent{O::scheduled}, "Quote created and email sending"},
             {Sent{O::draftSaved}, "Quote created and email draft saved"},
             {Sent{std::nullopt}, "Quote created; email not sent"},
             {std::nullopt, ""}}) {
        SCOPED_TRACE(toast);
        tick("li-skip");
        const auto before = toasts().size();
        const int calls = customerQuotes;
        CreateCustomerQuoteDialog::setScript([outcome] { return engine::makeReadyFuture(outcome); });
        settle(list->handleSendToCustomer());
        if (outcome) {
            EXPECT_EQ(toasts().back(), toast);
            EXPECT_TRUE(list->state().selectedIds.empty());
            EXPECT_EQ(customerQuotes, calls + 1);
        } else {
            EXPECT_EQ(toasts().size(), before) << "a cancelled quote changes nothing";
            EXPECT_EQ(list->state().selectedIds.ids(), std::vector<std::string>{"li-skip"});
            EXPECT_EQ(customerQuotes, calls);
            // The cancelled round leaves li-skip ticked. It is cleared so that the next step
            // counts three items and not four.
            list->clearSelection();
        }
    }

    // A ticked parent with its ticked children: only the parent moves; the dialog counts all three.
    clearRequests();
    tick("g-frame");
    // Two replies for three ticked items, because the children travel with their parent and need
    // no edits of their own.
    answerBatches(2);
    auto moving = list->handleMoveSelectedToParent();
    pumpUntilIdle();
    EXPECT_EQ(text("move_line_items_message"), "Select a parent for 3 selected line item(s).");
    testing_support::click(*window, "move_line_items_option_g-site");
    settle(moving);
    EXPECT_EQ(batchItems(), (std::vector<Json>{Json::array({parented("g-frame", "g-site")}),
                                               Json::array({keyedJson("g-frame", 1001)})}));
    EXPECT_EQ(toasts().back(), "Line items moved");
    EXPECT_TRUE(list->expandedIds().contains("g-site"));

    // With both roots ticked everything under them is ticked too, so no row is left that could
    // take them. The user gets a message instead of an empty dialog.
    for (const char* id : {"g-walls", "g-site"}) tick(id);
    settle(list->handleMoveSelectedToParent());
    EXPECT_EQ(toasts().back(), "No available parent line items");
    list->clearSelection();

    // Delete: the question counts roots, the requests cover every id.
    clearRequests();
    tick("g-frame");
    auto removing = list->handleDeleteSelected();
    pumpUntilIdle();
    EXPECT_NE(testing_support::findLabelByText(
                  *window, "Are you sure you want to delete 1 line item and any nested items? This cannot be undone."),
              nullptr);
    testing_support::click(*window, "line_items_delete_confirm");
    settle(removing);
    // The question spoke of one item, yet the children get their own requests: the list does not
    // count on the backend to remove what is nested.
    EXPECT_EQ(requestsSince("DELETE", "/go-api/line-items/g-frame").size(), 1u);
    EXPECT_EQ(requestsSince("DELETE", "/go-api/line-items/li-studs").size(), 1u);
    EXPECT_EQ(requestsSince("DELETE", "/go-api/line-items/li-nogs").size(), 1u);
    EXPECT_EQ(toasts().back(), "Line item deleted");
    EXPECT_EQ(deleted, 1);

    // One failing delete: the error after all finished, the selection kept, no callback.
    clearRequests();
    failDelete = "li-studs";
    // The host has not handed over a new tree since the delete, so g-frame is still shown and can
    // be ticked again.
    tick("g-frame");
    removing = list->handleDeleteSelected();
    pumpUntilIdle();
    testing_support::click(*window, "line_items_delete_confirm");
    settle(removing);
    // li-nogs is deleted although li-studs fails, so one failure does not hold back the others.
    EXPECT_EQ(requestsSince("DELETE", "/go-api/line-items/li-nogs").size(), 1u);
    EXPECT_EQ(toasts().back().rfind("Failed to delete line items: ", 0), 0u) << toasts().back();
    EXPECT_EQ(list->state().selectedIds.size(), 3u);
    EXPECT_EQ(deleted, 1);

    // Cancelled: nothing sent, no toast.
    clearRequests();
    const auto before = toasts().size();
    // Nothing is ticked anew here: this works on the selection that the failed delete kept.
    removing = list->handleDeleteSelected();
    pumpUntilIdle();
    testing_support::click(*window, "line_items_delete_cancel");
    settle(removing);
    EXPECT_TRUE(requestsSince("DELETE", "/go-api/line-items/li-nogs").empty());
    EXPECT_EQ(toasts().size(), before);
}

// The dialog may stay open for a long time, so the key has to be worked out when the choice is
// made and not when the dialog opens.
TEST_F(TreeMovesTest, AMoveChosenWhileTheTreeWasRefetchedGoesAfterTheParentsChildrenAsTheyNowAre) {
    auto c1 = node("c1", 1000), r1 = node("r1", 1000, {c1}), r2 = node("r2", 2000);
    showList(inputs({r1, r2}));
    list->setChecked("r2", LineItemSelectionState::ticked);
    answerBatches(2);
    auto moving = list->handleMoveSelectedToParent();
    pumpUntilIdle();
    // The host refetches while the dialog is open: r1 now has a second child.
    auto fresh = refetched({r1, r2});
    // The new child has the highest key under r1, and the tree the list held when the dialog
    // opened does not contain it.
    fresh[0]->childLineItems.push_back(node("c2", 5000));
    list->setInputs(inputs(fresh));
    pumpUntilIdle();
    testing_support::click(*window, "move_line_items_option_r1");
    settle(moving);
    // 5000 + 1000 = 6000. Reckoned from the old children, with c1 at 1000, the key would be 2000
    // and r2 would land in front of c2.
    EXPECT_EQ(batchItems(), (std::vector<Json>{Json::array({parented("r2", "r1")}), Json::array({keyedJson("r2", 6000)})}));
}

// Hiding a list is not the end of it, so the host must still hear of the save. The next test
// covers the other case, a list that is destroyed.
TEST_F(TreeMovesTest, ASaveEndingWhileTheListIsHiddenStillReachesTheHost) {
    auto r1 = node("r1", 1000), r2 = node("r2", 2000);
    showList(inputs({r1, r2}));
    // No reply has been queued, so the edit stays open at the backend until it is released by
    // hand.
    auto drop = list->dropRelativeTo(r1, r2, _LineItemDropPosition::below);
    ASSERT_TRUE(pumpUntil([&] { return batchItems().size() == 1; }));
    // Another tab comes to the front while the edit is held.
    list->hide();
    pumpUntilIdle();
    // Answers the held edit while the list is hidden. The callback must come without the list
    // being shown again.
    backend.releasePending(Reply::json(200, Json::object({{"items", Json::array()}})));
    ASSERT_TRUE(pumpUntil([&] { return changed == 1; }));
    EXPECT_EQ(batchItems(), (std::vector<Json>{Json::array({keyedJson("r1", 3000)})}));
}

// A group drop takes several edits in a row, and stopping halfway would leave some rows with a new
// parent and no matching order. The chain therefore finishes without its list, but touches neither
// the widgets nor the host.
TEST_F(TreeMovesTest, AGroupDropOutlivesItsListWithoutRebuildCallbackOrToast) {
    auto r1 = node("r1", 1000), r2 = node("r2", 2000), c1 = node("c1", 1000), c2 = node("c2", 1000);
    auto p = node("p", 3000, {c1}), q = node("q", 4000, {c2});
    showList(inputs({r1, r2, p, q}));
    list->setChecked("c1", LineItemSelectionState::ticked);
    list->setChecked("c2", LineItemSelectionState::ticked);
    // The first parent edit answers; the second is held while the list goes.
    answerBatches(1);
    // Two members change their parent and then all roots are renumbered, which makes three
    // requests. One reply is queued, so the second request is the one being held.
    auto drop = list->dropRelativeTo(c1, r2, _LineItemDropPosition::below);
    ASSERT_TRUE(pumpUntil([&] { return batchItems().size() == 2; }));
    overlay->remove();
    // The list was destroyed with the overlay's content, so the pointer is cleared and the rest of
    // the test looks only at the backend and the counters.
    list = nullptr;
    pumpUntilIdle();
    // What follows the held edit is still sent.
    answerBatches(1);
    // The reply for the third request is already queued by now. Releasing the second lets the
    // chain go straight on to it.
    backend.releasePending(Reply::json(200, Json::object({{"items", Json::array()}})));
    ASSERT_TRUE(pumpUntil([&] { return batchItems().size() == 3 && backend.pendingCount() == 0; }));
    pumpUntilIdle();
    // c1 and c2 become roots right after r2, so six roots are renumbered from 1000 to 6000, with p
    // and q moving to the end.
    EXPECT_EQ(batchItems(), (std::vector<Json>{Json::array({parented("c1", nullptr)}), Json::array({parented("c2", nullptr)}),
                                               Json::array({keyedJson("r1", 1000), keyedJson("r2", 2000), keyedJson("c1", 3000),
                                                            keyedJson("c2", 4000), keyedJson("p", 5000), keyedJson("q", 6000)})}));
    // A finished save would count one change if the list were still there. With the list gone,
    // neither the callback nor a toast may follow.
    EXPECT_EQ(changed, 0);
    EXPECT_TRUE(toasts().empty());
}

}  // namespace
}  // namespace quillory::tender_testing
