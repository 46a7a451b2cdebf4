#include "vondi_common/widgets/document/doc_text.h"

#include "engine/ui/scoped_value.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <gtkmm/stylecontext.h>
#include <pango/pango.h>

namespace vondi {

namespace {

bool activates(guint keyval) {
    return keyval == GDK_KEY_Return || keyval == GDK_KEY_KP_Enter || keyval == GDK_KEY_ISO_Enter ||
           keyval == GDK_KEY_space || keyval == GDK_KEY_KP_Space;
}

}  // namespace

void DocLinkRecognizer::fire() const { runDocCallback(onTap_); }

DocText::DocText(std::string text, DocTextOptions options)
    : DocText(std::vector<DocTextPart>{{std::nullopt, std::move(text), false, std::nullopt}}, std::move(options)) {}

DocText::DocText(std::vector<DocTextPart> parts, DocTextOptions options)
    : parts_(std::move(parts)), options_(std::move(options)) {
    set_visible_window(false);
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK | Gdk::LEAVE_NOTIFY_MASK);
    label_.set_line_wrap(true);
    label_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    label_.set_xalign(0);
    label_.set_yalign(0);
    label_.set_use_markup(false);
    label_.set_use_underline(false);
    label_.add_events(Gdk::POINTER_MOTION_MASK | Gdk::LEAVE_NOTIFY_MASK);
    label_.signal_button_press_event().connect(
        [this](GdkEventButton* event) { return pointerEvent(reinterpret_cast<GdkEvent*>(event)); }, false);
    label_.signal_button_release_event().connect(
        [this](GdkEventButton* event) { return pointerEvent(reinterpret_cast<GdkEvent*>(event)); }, false);
    label_.signal_motion_notify_event().connect(
        [this](GdkEventMotion* event) { return pointerEvent(reinterpret_cast<GdkEvent*>(event)); }, false);
    signal_button_press_event().connect(
        [this](GdkEventButton* event) { return pointerEvent(reinterpret_cast<GdkEvent*>(event)); }, false);
    signal_button_release_event().connect(
        [this](GdkEventButton* event) { return pointerEvent(reinterpret_cast<GdkEvent*>(event)); }, false);
    signal_motion_notify_event().connect(
        [this](GdkEventMotion* event) { return pointerEvent(reinterpret_cast<GdkEvent*>(event)); }, false);
    signal_leave_notify_event().connect([this](GdkEventCrossing* event) {
        updateCursor(event->window, -1);
        return false;
    });
    add(label_);
    label_.show();
    rebuild();
}

DocText::~DocText() {
    for (auto& recognizer : recognizers_) recognizer->dispose();
}

void DocText::setText(std::string text) { setParts({{std::nullopt, std::move(text), false, std::nullopt}}); }

void DocText::setParts(std::vector<DocTextPart> parts) {
    parts_ = std::move(parts);
    rebuild();
}

void DocText::setOptions(DocTextOptions options) {
    if (options == options_) return;
    options_ = std::move(options);
    rebuild();
}

void DocText::on_hierarchy_changed(Gtk::Widget* previous) {
    Gtk::EventBox::on_hierarchy_changed(previous);
    applyScope();
}

void DocText::applyScope() {
    // Taken out of its window (or going with it): nothing to show, nobody to ask.
    if (!get_toplevel() || !get_toplevel()->get_is_toplevel()) {
        scopeListener_ = {};
        themeListener_ = {};
        return;
    }
    scopeListener_ = engine::ui::listenScoped<DocReferences>(*this, docReferencesKey, [this](const DocReferences& scope) {
        if (scope.resolve != resolve_) rebuild();
    });
    themeListener_ = listenAppTheme(*this, [this](const AppThemeData&) { rebuild(); });
    const bool selectable = insideDocSelectionArea(*this);
    if (selectable != selectable_) {
        selectable_ = selectable;
        label_.set_selectable(selectable);
        // Tab goes to the links, not into the text.
        label_.set_can_focus(false);
    }
    // Links take the primary colour of the theme found here.
    if (docReferencesOf(*this) != resolve_ || !recognizers_.empty()) rebuild();
}

void DocText::rebuild() {
    ++builds_;
    for (auto& recognizer : recognizers_) recognizer->dispose();
    recognizers_.clear();
    resolve_ = docReferencesOf(*this);
    spans_ = docTextSpans(parts_, options_.style, resolve_.get());

    const Argb primary = appThemeOf(*this).colorScheme.primary;
    const std::string text = spans_.text();
    PangoAttrList* attributes = pango_attr_list_new();
    if (options_.style || options_.color) insertTextStyle(attributes, options_.style.value_or(TextStyle{}), options_.color);
    linkRanges_.clear();
    linkRanges_.resize(spans_.links.size());
    unsigned offset = 0;
    for (const DocSpan& span : spans_.spans) {
        const unsigned end = offset + static_cast<unsigned>(span.text.size());
        if (span.link >= 0) {
            insertTextStyle(attributes, docLinkStyle(*this, span.style), primary, offset, end);
            PangoAttribute* underline = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
            underline->start_index = offset;
            underline->end_index = end;
            pango_attr_list_insert(attributes, underline);
            PangoAttribute* underlineColor =
                pango_attr_underline_color_new(static_cast<guint16>(redOf(primary) * 257),
                                               static_cast<guint16>(greenOf(primary) * 257),
                                               static_cast<guint16>(blueOf(primary) * 257));
            underlineColor->start_index = offset;
            underlineColor->end_index = end;
            pango_attr_list_insert(attributes, underlineColor);
            linkRanges_[span.link] = {offset, end};
            recognizers_.push_back(std::make_unique<DocLinkRecognizer>(spans_.links[span.link].onTap));
        } else if (span.style) {
            insertTextStyle(attributes, *span.style, std::nullopt, offset, end);
        }
        if (span.italic) {
            PangoAttribute* italic = pango_attr_style_new(PANGO_STYLE_ITALIC);
            italic->start_index = offset;
            italic->end_index = end;
            pango_attr_list_insert(attributes, italic);
        }
        if (span.background) {
            const Argb fill = *span.background;
            PangoAttribute* background = pango_attr_background_new(
                static_cast<guint16>(redOf(fill) * 257), static_cast<guint16>(greenOf(fill) * 257),
                static_cast<guint16>(blueOf(fill) * 257));
            background->start_index = offset;
            background->end_index = end;
            pango_attr_list_insert(attributes, background);
        }
        offset = end;
    }
    label_.set_text(text);
    gtk_label_set_attributes(label_.gobj(), attributes);
    pango_attr_list_unref(attributes);

    if (options_.maxLines || options_.overflow == DocTextOverflow::ellipsis) label_.set_ellipsize(Pango::ELLIPSIZE_END);
    else label_.set_ellipsize(Pango::ELLIPSIZE_NONE);
    label_.set_lines(options_.maxLines.value_or(-1));
    if (options_.overflow == DocTextOverflow::ellipsis && !options_.maxLines) label_.set_line_wrap(false);
    else label_.set_line_wrap(true);
    const Pango::Alignment align = options_.textAlign.value_or(Pango::ALIGN_LEFT);
    label_.set_justify(align == Pango::ALIGN_CENTER  ? Gtk::JUSTIFY_CENTER
                       : align == Pango::ALIGN_RIGHT ? Gtk::JUSTIFY_RIGHT
                                                     : Gtk::JUSTIFY_LEFT);
    label_.set_xalign(align == Pango::ALIGN_CENTER ? 0.5f : align == Pango::ALIGN_RIGHT ? 1.0f : 0.0f);

    set_can_focus(!recognizers_.empty());
    if (focusedLink_ >= static_cast<int>(recognizers_.size())) focusedLink_ = -1;
    pressedLink_ = -1;
    hoverLink_ = -1;
    queue_draw();
}

std::pair<unsigned, unsigned> DocText::linkRange(int link) const { return linkRanges_.at(link); }

int DocText::linkAt(GdkWindow* window, double x, double y) const {
    if (linkRanges_.empty() || !label_.get_realized()) return -1;
    if (!docEventPoint(label_, window, x, y)) return -1;
    // The label's own coordinates, then the layout's.
    const Gtk::Allocation own = label_.get_allocation();
    int ox = 0;
    int oy = 0;
    gtk_label_get_layout_offsets(const_cast<GtkLabel*>(label_.gobj()), &ox, &oy);
    x -= ox - own.get_x();
    y -= oy - own.get_y();
    PangoLayout* layout = gtk_label_get_layout(const_cast<GtkLabel*>(label_.gobj()));
    int index = 0;
    int trailing = 0;
    if (!pango_layout_xy_to_index(layout, static_cast<int>(x * PANGO_SCALE), static_cast<int>(y * PANGO_SCALE), &index,
                                  &trailing)) {
        return -1;
    }
    for (std::size_t i = 0; i < linkRanges_.size(); ++i) {
        if (static_cast<unsigned>(index) >= linkRanges_[i].first && static_cast<unsigned>(index) < linkRanges_[i].second) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void DocText::updateCursor(GdkWindow* window, int link) {
    hoverLink_ = link;
    if (!window) return;
    GdkCursor* cursor = nullptr;
    GdkDisplay* display = gdk_window_get_display(window);
    if (link >= 0) cursor = gdk_cursor_new_from_name(display, "pointer");
    else if (selectable_) cursor = gdk_cursor_new_from_name(display, "text");
    gdk_window_set_cursor(window, cursor);
    if (cursor) g_object_unref(cursor);
}

bool DocText::pointerEvent(GdkEvent* event) {
    double x = 0;
    double y = 0;
    gdk_event_get_coords(event, &x, &y);
    const int link = linkAt(event->any.window, x, y);
    switch (event->type) {
    case GDK_MOTION_NOTIFY:
        if (link != hoverLink_) updateCursor(event->any.window, link);
        return false;
    case GDK_BUTTON_PRESS:
        if (event->button.button != 1 || link < 0) return false;
        pressedLink_ = link;
        return true;
    case GDK_BUTTON_RELEASE: {
        if (event->button.button != 1 || pressedLink_ < 0) return false;
        const int pressed = std::exchange(pressedLink_, -1);
        // Kept while the action runs: it may rebuild this text.
        if (pressed == link && link < static_cast<int>(recognizers_.size())) {
            auto recognizer = std::make_shared<DocLinkRecognizer>(*recognizers_[link]);
            recognizer->fire();
        }
        return true;
    }
    default: return false;
    }
}

bool DocText::on_focus(Gtk::DirectionType direction) {
    const int count = static_cast<int>(recognizers_.size());
    if (count == 0) return false;
    const bool forward = direction == Gtk::DIR_TAB_FORWARD || direction == Gtk::DIR_DOWN || direction == Gtk::DIR_RIGHT;
    int next = 0;
    if (!is_focus() || focusedLink_ < 0) next = forward ? 0 : count - 1;
    else next = focusedLink_ + (forward ? 1 : -1);
    if (next < 0 || next >= count) {
        focusedLink_ = -1;
        queue_draw();
        return false;
    }
    focusedLink_ = next;
    if (!is_focus()) grab_focus();
    queue_draw();
    return true;
}

bool DocText::on_key_press_event(GdkEventKey* event) {
    if (activates(event->keyval) && focusedLink_ >= 0 && focusedLink_ < static_cast<int>(recognizers_.size())) {
        auto recognizer = std::make_shared<DocLinkRecognizer>(*recognizers_[focusedLink_]);
        recognizer->fire();
        return true;
    }
    return Gtk::EventBox::on_key_press_event(event);
}

bool DocText::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    Gtk::EventBox::on_draw(cr);
    if (!has_focus() || focusedLink_ < 0 || focusedLink_ >= static_cast<int>(linkRanges_.size())) return true;
    int ox = 0;
    int oy = 0;
    gtk_label_get_layout_offsets(label_.gobj(), &ox, &oy);
    const Gtk::Allocation own = get_allocation();
    PangoLayout* layout = label_.get_layout()->gobj();
    const auto [start, end] = linkRanges_[focusedLink_];
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    do {
        PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
        int* ranges = nullptr;
        int n = 0;
        pango_layout_line_get_x_ranges(line, static_cast<int>(start), static_cast<int>(end), &ranges, &n);
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(iter, nullptr, &logical);
        for (int i = 0; i < n; ++i) {
            const double x0 = ox - own.get_x() + static_cast<double>(ranges[2 * i]) / PANGO_SCALE;
            const double x1 = ox - own.get_x() + static_cast<double>(ranges[2 * i + 1]) / PANGO_SCALE;
            if (x1 <= x0) continue;
            get_style_context()->render_focus(cr, x0 - 1, oy - own.get_y() + static_cast<double>(logical.y) / PANGO_SCALE,
                                              x1 - x0 + 2, static_cast<double>(logical.height) / PANGO_SCALE);
        }
        g_free(ranges);
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
    return true;
}

}  // namespace vondi
