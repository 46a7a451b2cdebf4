/*
 * The constructor groups the entries into rows once, onMount() subscribes to the line items and
 * then builds the panel, and buildBody() redraws the list when those items or the selected mark
 * change. Rows are made in batches as the list scrolls, and fitBody() sets the scroller's height
 * after each batch. The inputs are not altered here: toggles and scope changes go out through
 * callbacks that may be empty, and the drawing follows the inputs given at construction. place()
 * runs when the popover or its anchor is laid out, and moves or hides the panel.
 */
#include "app/screens/assessments/tender/widgets/annotations_popover.h"

#include "app/core/build_context_extensions.h"
#include "app/models/takeoff_records.h"
#include "app/screens/assessments/tender/widgets/pane_kit.h"
#include "app/screens/assessments/tender/widgets/takeoff_schedule_panel.h"
#include "app/screens/assessments/tender/widgets/viewers/viewer_look.h"
#include "app/screens/assessments/widgets/annotation_link_dialogs.h"
#include "app/screens/assessments/widgets/annotation_list_item.h"
#include "app/services/providers/assessment_line_items_provider.h"
#include "vondi_common/models/annotation.h"
#include "vondi_common/models/traced_region_metadata.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/app_shape.h"
#include "vondi_common/widgets/measurement/mark_measurement_text.h"

#include <gtkmm/adjustment.h>
#include <gtkmm/button.h>
#include <gtkmm/fixed.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>

#include <algorithm>
#include <map>

namespace quillory {

namespace {

Gtk::Widget* icon(const char* name, int size = 18) { return Gtk::manage(Glib::wrap(vondi::materialIcon(name, size))); }

Gtk::Button* iconButton(const char* name, const std::string& tooltip, const char* glyph) {
    auto* button = Gtk::manage(new Gtk::Button());
    button->set_name(name);
    button->set_tooltip_text(tooltip);
    button->set_relief(Gtk::RELIEF_NONE);
    button->set_valign(Gtk::ALIGN_CENTER);
    button->add(*icon(glyph));
    return button;
}

// The mark's own id outranks its layer, and hidden outranks shown. With layer "Walls" hidden, a
// mark on it is hidden, but visible once its id is in shownIds, and hidden again if the id is in
// hiddenIds too. A mark without a layer is visible unless its id is hidden.
bool markHidden(const std::string& id, const std::optional<std::string>& layer, const AnnotationsPopoverInputs& in) {
    if (in.hiddenIds.contains(id)) return true;
    if (in.shownIds.contains(id)) return false;
    return layer && in.hiddenLayers.contains(*layer);
}

}  // namespace

AnnotationsPopover::AnnotationsPopover(engine::Ref ref, AnnotationsPopoverInputs inputs)
    : View(std::move(ref)), inputs_(std::move(inputs)) {
    set_name("annotations_popover");
    // The event box gets an input-only window, so it takes taps over its whole area without
    // painting over what lies below.
    set_visible_window(false);
    set_hexpand(true);
    set_vexpand(true);
    // Every tap outside the panel closes the popover and reaches nothing below.
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
    signal_button_press_event().connect([](GdkEventButton*) { return true; });
    // Closing waits for the release: closing on the press could leave the release to land on the
    // widget below.
    signal_button_release_event().connect([this](GdkEventButton*) {
        if (inputs_.onClose) inputs_.onClose();
        return true;
    });
    fixed_ = Gtk::manage(new Gtk::Fixed());
    add(*fixed_);
    // Each Row points into inputs_.entries, so that vector must not be changed or reallocated
    // while rows_ is in use.
    rows_ = rows();
}

// The anchor can outlive the popover, and its handler captures this, so the connection has to end
// here.
AnnotationsPopover::~AnnotationsPopover() { anchorMoves_.disconnect(); }

// With a 1000 px screen, room is 1000 - 440 - 8 = 552: an anchor right edge at 900 gives x 460,
// one at 1000 gives 560 clamped to 552, and one at 300 gives -140 raised to 8. On a 450 px screen
// room is 2, below the left edge of 8; std::clamp is undefined for such bounds, so x is set to 8
// directly.
std::pair<double, double> AnnotationsPopover::panelOrigin(double anchorRight, double anchorBottom, double screenWidth) {
    const double room = screenWidth - kPanelWidth - kEdge;
    const double x = room <= kEdge ? kEdge : std::clamp(anchorRight - kPanelWidth, static_cast<double>(kEdge), room);
    return {x, anchorBottom + kBelowAnchor};
}

void AnnotationsPopover::onMount() {
    if (!inputs_.assessmentId.empty()) {
        // The first callback can come before build() has run. buildBody() then returns because
        // scroller_ is null, and build() later draws from the lineItems_ already stored.
        listen(assessmentLineItemsProvider(inputs_.assessmentId),
               [this](const engine::AsyncValue<LineItemsGroupedData>& value) {
                   // lineItems_ has three states: unset while loading, which shows the spinner;
                   // empty when there is nothing to link; filled otherwise. A reload that carries
                   // no value keeps the previous items.
                   if (value.valueOrNull()) lineItems_ = value.valueOrNull()->allItems;
                   else if (!value.isLoading()) lineItems_ = std::vector<vondi::LineItemPtr>{};
                   // Must follow the update of lineItems_, since the index is made from that list;
                   // the opener's index is preferred over building one here.
                   linkedIndex_ = !lineItems_ ? nullptr
                                  : inputs_.linkedIndexFor ? inputs_.linkedIndexFor(*lineItems_)
                                                           : std::make_shared<const vondi::LinkedLineItemsIndex>(*lineItems_);
                   // In whole-drawing scope the scroller holds the schedule panel, which
                   // buildBody() would remove.
                   if (!inputs_.wholeDrawing) buildBody();
               },
               {.fireImmediately = true, .onError = [this](const std::exception_ptr&, const std::string&) {
                    // A failed load counts as loaded with no items, so the marks are still listed
                    // instead of a spinner that stays.
                    lineItems_ = std::vector<vondi::LineItemPtr>{};
                    linkedIndex_ = nullptr;
                    if (!inputs_.wholeDrawing) buildBody();
                }});
    } else {
        lineItems_ = std::vector<vondi::LineItemPtr>{};
    }
    build();
    signal_size_allocate().connect([this](Gtk::Allocation&) { place(); });
}

// Entries A on "Walls", B without a layer and C on "Walls" come out as A, C, B, with a header
// before A only. Marks sharing a group id collapse into the first of them, yet layerCount counts
// marks, not rows: three combined marks alone on a layer give one row under "×3".
std::vector<AnnotationsPopover::Row> AnnotationsPopover::rows() const {
    // Layers in the order they first appear; the unlayered group where its first mark is.
    std::vector<std::optional<std::string>> order;
    std::map<std::optional<std::string>, std::vector<const PageAnnotationEntry*>> groups;
    for (const PageAnnotationEntry& entry : inputs_.entries) {
        // Later steps read entry->annotation without a check, so entries lacking one must be
        // dropped here.
        if (!entry.annotation) continue;
        const std::optional<std::string> layer = vondi::annotationLayerName(*entry.annotation);
        if (!groups.count(layer)) order.push_back(layer);
        groups[layer].push_back(&entry);
    }
    std::vector<Row> out;
    for (const std::optional<std::string>& layer : order) {
        const std::vector<const PageAnnotationEntry*>& group = groups[layer];
        const bool hidden = layer && inputs_.hiddenLayers.contains(*layer);
        // Kept per layer, so a combination that spans two layers gets a row in each.
        std::set<std::string> seenGroups;
        bool first = true;
        for (const PageAnnotationEntry* entry : group) {
            const std::optional<std::string> groupId = vondi::annotationGroupId(entry->annotation->metadata);
            if (groupId && !seenGroups.insert(*groupId).second) continue;
            Row row{.entry = entry, .layerHidden = hidden};
            // The first entry of a layer cannot be skipped as a duplicate, because seenGroups is
            // still empty, so a named layer always gets its header.
            if (layer && first) {
                row.layer = layer;
                row.layerCount = static_cast<int>(group.size());
            }
            first = false;
            out.push_back(row);
        }
    }
    return out;
}

bool AnnotationsPopover::everythingHidden() const {
    // all_of is true for an empty range, which would offer "Show all" on a page without marks. An
    // entry without an annotation counts as not hidden.
    if (inputs_.entries.empty()) return false;
    return std::all_of(inputs_.entries.begin(), inputs_.entries.end(), [this](const PageAnnotationEntry& entry) {
        return entry.annotation && markHidden(entry.annotation->id, vondi::annotationLayerName(*entry.annotation), inputs_);
    });
}

void AnnotationsPopover::build() {
    const auto& theme = viewers::themeOf(*this);
    panel_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    panel_->set_name("annotations_popover_panel");
    panel_->set_size_request(kPanelWidth, -1);
    vondi::setOwnStylesheet(*panel_, "marks-popover",
                            "box { background: " + vondi::cssColor(theme.colorScheme.surface) + "; border-radius: " +
                                std::to_string(static_cast<int>(vondi::AppShape::sm)) +
                                "px; box-shadow: 0 4px 12px rgba(0,0,0,0.3); }");
    // Taps on the panel stay on it.
    auto* catcher = Gtk::manage(new Gtk::EventBox());
    catcher->add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
    // GTK hands an unhandled event to the parent widget, so without these handlers a tap on a bare
    // part of the panel would reach the popover's release handler and close it.
    catcher->signal_button_press_event().connect([](GdkEventButton*) { return true; });
    catcher->signal_button_release_event().connect([](GdkEventButton*) { return true; });
    catcher->add(*panel_);

    auto* header = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
    header->set_name("annotations_popover_header");
    header->set_margin_start(12);
    header->set_margin_end(4);
    header->set_margin_top(4);
    header->set_margin_bottom(4);
    auto* title = viewers::styledLabel(inputs_.wholeDrawing ? "Measurements on this drawing" : "Measurements on this page",
                                       theme.textTheme.titleSmall, std::nullopt, theme.colorScheme.onSurface);
    title->set_name("annotations_popover_title");
    title->set_xalign(0);
    header->pack_start(*title, true, true);
    auto* scope = iconButton("annotations_popover_scope", inputs_.wholeDrawing ? "Show this page" : "Show the whole drawing",
                             inputs_.wholeDrawing ? "description" : "map");
    scope->signal_clicked().connect([this] {
        if (inputs_.onScope) inputs_.onScope(!inputs_.wholeDrawing);
    });
    header->pack_start(*scope, false, false);
    if (!inputs_.wholeDrawing) {
        const bool hidden = everythingHidden();
        auto* all = iconButton("annotations_popover_all", hidden ? "Show all" : "Hide all", hidden ? "visibility_off" : "visibility");
        all->set_sensitive(!inputs_.entries.empty());
        // The click sends the state found when the panel was built: with everything hidden it
        // calls onSetAllVisible(true), and with even one mark visible it calls
        // onSetAllVisible(false).
        all->signal_clicked().connect([this, hidden] {
            if (inputs_.onSetAllVisible) inputs_.onSetAllVisible(hidden);
        });
        header->pack_start(*all, false, false);
    }
    auto* close = iconButton("annotations_popover_close", "Close", "close");
    close->signal_clicked().connect([this] {
        if (inputs_.onClose) inputs_.onClose();
    });
    header->pack_start(*close, false, false);
    panel_->pack_start(*header, false, false);
    auto* divider = Gtk::manage(new Gtk::Box());
    divider->set_size_request(-1, 1);
    vondi::setOwnStylesheet(*divider, "marks-popover-divider", "box { background: " + vondi::cssColor(theme.divider) + "; }");
    panel_->pack_start(*divider, false, false);

    scroller_ = Gtk::manage(new Gtk::ScrolledWindow());
    scroller_->set_name("annotations_popover_body");
    scroller_->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller_->set_propagate_natural_height(true);
    scroller_->set_max_content_height(kBodyMaxHeight);
    scroller_->get_vadjustment()->signal_value_changed().connect([this] {
        auto adjustment = scroller_->get_vadjustment();
        // Adds rows once no more than one further page is left below the view. With a 400 px page
        // and 1000 px of content, that starts at a scroll value of 200, as 200 + 800 reaches 1000.
        // In whole-drawing scope list_ is null and the call does nothing.
        if (adjustment->get_value() + adjustment->get_page_size() * 2 >= adjustment->get_upper()) buildMoreRows();
    });
    panel_->pack_start(*scroller_, false, false);
    if (inputs_.wholeDrawing) {
        TakeoffSchedulePanelInputs schedule{.assessmentId = inputs_.assessmentId,
                                            .fileId = inputs_.fileId,
                                            .hiddenLayers = inputs_.hiddenLayers,
                                            .hiddenOverlayIds = inputs_.hiddenIds,
                                            .shownOverlayIds = inputs_.shownIds,
                                            .onToggleLayer = inputs_.onToggleLayer,
                                            .onToggleMark = inputs_.onToggleMark,
                                            .onFocusMark = inputs_.onOpenScheduleMark,
                                            .onCompareMark = inputs_.onCompare,
                                            .comparedMarkId = inputs_.comparedMarkId};
        auto* panel = Gtk::manage(new TakeoffSchedulePanel(containerRef(), std::move(schedule)));
        // The requested height is a minimum, so fitBody() measures at least 400 and gives the
        // schedule the full body height whatever it contains.
        panel->set_size_request(-1, kBodyMaxHeight);
        scroller_->add(*panel);
        fitBody();
    } else {
        buildBody();
    }
    fixed_->put(*catcher, kEdge, kEdge);
    // Comes before place(), which may hide the panel when the anchor is not ready; the other way
    // round, show_all() would bring it back.
    show_all();
    place();
}

void AnnotationsPopover::buildBody() {
    if (!scroller_) return;
    if (Gtk::Widget* old = scroller_->get_child()) {
        scroller_->remove();
        delete old;
    }
    // The old list went with the removed child. Clearing the pointer makes buildMoreRows() return
    // early while the spinner is up, and the zero count restarts the batches from the first row.
    list_ = nullptr;
    rowsBuilt_ = 0;
    if (!lineItems_) {
        auto* spinner = Gtk::manage(new Gtk::Spinner());
        spinner->set_name("annotations_popover_loading");
        spinner->set_size_request(24, 24);
        spinner->set_margin_top(24);
        spinner->set_margin_bottom(24);
        spinner->start();
        scroller_->add(*spinner);
        scroller_->show_all();
        fitBody();
        return;
    }
    list_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    list_->set_name("annotations_popover_rows");
    scroller_->add(*list_);
    buildMoreRows();
    scroller_->show_all();
}

void AnnotationsPopover::buildMoreRows() {
    if (!list_) return;
    // Each call adds at most 12 rows: 30 rows are reached in steps of 12, 24 and 30, after which
    // the loop has nothing to add. rowsBuilt_ keeps the position between calls.
    const std::size_t until = std::min(rows_.size(), rowsBuilt_ + kRowsAhead);
    for (; rowsBuilt_ < until; ++rowsBuilt_) {
        const Row& at = rows_[rowsBuilt_];
        if (at.layer) {
            // The swatch shows the colour of the layer's first mark, even if later marks on the
            // layer differ.
            const std::uint32_t colour = at.entry->annotation->paint.color;
            list_->pack_start(*layerHeader(*at.layer, at.layerCount, at.layerHidden, colour), false, false);
        }
        list_->pack_start(*row(*at.entry, at.layerHidden), false, false);
    }
    list_->show_all();
    fitBody();
}

void AnnotationsPopover::fitBody() {
    Gtk::Widget* child = scroller_ ? scroller_->get_child() : nullptr;
    if (!child) return;
    // Hidden widgets measure as zero, so the content is shown before its height is asked for.
    child->show_all();
    int minimum = 0, natural = 0;
    child->get_preferred_height_for_width(kPanelWidth, minimum, natural);
    // Content of 150 px gives a 150 px body; 900 px gives 400, and the rest scrolls.
    scroller_->set_min_content_height(std::clamp(natural, 0, kBodyMaxHeight));
}

Gtk::Widget* AnnotationsPopover::layerHeader(const std::string& name, int count, bool hidden, std::uint32_t colour) {
    const auto& theme = viewers::themeOf(*this);
    auto* tap = Gtk::manage(new Gtk::Button());
    tap->set_name("annotations_popover_layer_" + name);
    tap->set_relief(Gtk::RELIEF_NONE);
    auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    auto* swatch = Gtk::manage(new PaneSwatch(colour, 12));
    swatch->set_valign(Gtk::ALIGN_CENTER);
    line->pack_start(*swatch, false, false);
    auto* text = viewers::styledLabel(name + "  ×" + std::to_string(count), theme.textTheme.labelMedium, 600,
                                      hidden ? theme.colorScheme.onSurfaceVariant : theme.colorScheme.onSurface);
    text->set_name("annotations_popover_layer_text");
    text->set_xalign(0);
    line->pack_start(*text, true, true);
    line->pack_start(*icon(hidden ? "visibility_off" : "visibility", 16), false, false);
    tap->add(*line);
    // The name is captured by copy because the parameter is a reference. The callback gets no
    // state, so the receiver decides which way the layer switches.
    tap->signal_clicked().connect([this, name] {
        if (inputs_.onToggleLayer) inputs_.onToggleLayer(name);
    });
    return tap;
}

Gtk::Widget* AnnotationsPopover::row(const PageAnnotationEntry& entry, bool layerHidden) {
    const std::string id = entry.annotation->id;
    // Same precedence as markHidden(), with the layer's state already worked out by rows().
    const bool hidden = inputs_.hiddenIds.contains(id) || (layerHidden && !inputs_.shownIds.contains(id));
    auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
    line->set_name("annotations_popover_row_" + id);
    AnnotationListItemInputs item{.entry = entry,
                                  .assessmentId = inputs_.assessmentId,
                                  .lineItems = lineItems_.value_or(std::vector<vondi::LineItemPtr>{}),
                                  .selected = selectedId_ == id,
                                  .pieceCount = entry.pieceCount,
                                  .combinedText = entry.groupMeasurementText};
    item.linkedIndex = linkedIndex_;
    item.onTap = [this](const std::string& markId) {
        selectedId_ = markId;
        buildBody();
        if (inputs_.onHighlight) inputs_.onHighlight(markId);
    };
    item.onEditGeometry = inputs_.onEdit;
    item.onLinked = inputs_.onLinked;
    item.onLink = inputs_.onLink;
    item.onDelete = inputs_.onDelete;
    item.onOpenLineItem = inputs_.onOpenLineItem;
    if (inputs_.lineItemIdsForMark)
        for (const std::string& lineItemId : inputs_.lineItemIdsForMark(id)) item.alsoLinkedIds.insert(lineItemId);
    auto* list = Gtk::manage(new Gtk::ListBox());
    // Every row sits in a list box of its own, so GTK could not keep one selection across rows;
    // selectedId_ does that instead.
    list->set_selection_mode(Gtk::SELECTION_NONE);
    list->append(*Gtk::manage(new AnnotationListItem(containerRef(), std::move(item))));
    // Only the item fades; the eye button is packed beside it and stays at full strength.
    list->set_opacity(hidden ? 0.45 : 1.0);
    line->pack_start(*list, true, true);
    const std::string eyeName = "annotations_popover_eye_" + id;
    auto* eye = iconButton(eyeName.c_str(), hidden ? "Show on the drawing" : "Hide on the drawing", hidden ? "visibility_off" : "visibility");
    eye->signal_clicked().connect([this, id, hidden] {
        // Passes the state the row was drawn with, not the wanted one: a click on a faded mark
        // sends true.
        if (inputs_.onToggleMark) inputs_.onToggleMark(id, hidden);
    });
    line->pack_start(*eye, false, false);
    return line;
}

void AnnotationsPopover::place() {
    Gtk::Widget* catcher = panel_ ? panel_->get_parent() : nullptr;
    if (!catcher) return;
    Gtk::Widget* anchor = inputs_.anchor ? inputs_.anchor() : nullptr;
    // The anchor is looked up on every call and may be a different widget than before, so the
    // handler moves to the new one. watchedAnchor_ is only compared, never dereferenced.
    if (anchor != watchedAnchor_) {
        anchorMoves_.disconnect();
        watchedAnchor_ = anchor;
        if (anchor) anchorMoves_ = anchor->signal_size_allocate().connect([this](Gtk::Allocation&) { place(); });
    }
    // GTK widgets start with a 1 by 1 allocation, so a width of 1 means the anchor has not been
    // laid out yet.
    if (!anchor || !anchor->get_realized() || anchor->get_allocated_width() <= 1) {
        // No laid-out anchor: nothing shows.
        catcher->hide();
        return;
    }
    int x = 0, y = 0;
    // Converts the anchor's bottom-right corner to popover coordinates. A corner at (900, 50) in a
    // popover 1000 px wide puts the panel at (460, 86).
    if (!anchor->translate_coordinates(*this, anchor->get_allocated_width(), anchor->get_allocated_height(), x, y))
        return catcher->hide();
    const auto [left, top] = panelOrigin(x, y, get_allocated_width());
    catcher->show();
    const std::pair<int, int> at{static_cast<int>(left), static_cast<int>(top)};
    // Moving the child queues another layout, which calls place() again; stopping at an unchanged
    // position ends that cycle. The first call always moves the panel, as x is at least 8 and
    // placedAt_ starts at -1.
    if (at == placedAt_) return;
    placedAt_ = at;
    fixed_->move(*catcher, at.first, at.second);
}

}  // namespace quillory
