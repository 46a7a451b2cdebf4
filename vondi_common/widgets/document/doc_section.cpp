#include "vondi_common/widgets/document/doc_section.h"

#include "engine/ui/widget_signals.h"
#include "vondi_common/theme/icons/lucide_icons.h"
#include "vondi_common/widgets/document/doc_layout.h"
#include "vondi_common/widgets/document/doc_text.h"

#include "vondi_common/theme/theme_scope.h"

#include <gdkmm/frameclock.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

namespace vondi {

namespace {

constexpr double kAnimationMs = 200;
constexpr int kHeaderGap = 8;

}  // namespace

void DocExpansionController::set(bool expanded) {
    if (expanded_ == expanded) return;
    expanded_ = expanded;
    changed_.notifyListeners();
}

// Title, count pill and summary: the pill at its own width after the
// title, title and summary sharing what is left 3 : 2.
class DocSection::Heading : public DocLayout {
public:
    Gtk::Widget* title = nullptr;
    Gtk::Widget* pill = nullptr;
    Gtk::Widget* summary = nullptr;

protected:
    int arrange(int width, std::vector<Place>* places) const override {
        if (places) places->assign(children().size(), {});
        const auto index = [&](Gtk::Widget* w) {
            return static_cast<std::size_t>(std::find(children().begin(), children().end(), w) - children().begin());
        };
        const bool withSummary = summary && summary->get_visible();
        const int pillWidth = pill ? naturalWidth(*pill) : 0;
        int free = width - (pill ? pillWidth + kHeaderGap : 0) - (withSummary ? kHeaderGap : 0);
        free = std::max(free, 0);
        const int titleWidth = withSummary ? static_cast<int>(std::lround(free * 3.0 / 5.0)) : free;
        const int summaryWidth = withSummary ? free - titleWidth : 0;
        const int titleHeight = heightAt(*title, std::max(titleWidth, 1));
        const int pillHeight = pill ? heightAt(*pill, pillWidth) : 0;
        const int summaryHeight = withSummary ? heightAt(*summary, std::max(summaryWidth, 1)) : 0;
        const int height = std::max({titleHeight, pillHeight, summaryHeight});
        if (places) {
            (*places)[index(title)] = {0, (height - titleHeight) / 2, titleWidth, titleHeight};
            int x = titleWidth;
            if (pill) {
                (*places)[index(pill)] = {x + kHeaderGap, (height - pillHeight) / 2, pillWidth, pillHeight};
                x += kHeaderGap + pillWidth;
            }
            if (withSummary) (*places)[index(summary)] = {x + kHeaderGap, (height - summaryHeight) / 2, summaryWidth, summaryHeight};
        }
        return height;
    }
    void widths(int& minimum, int& natural) const override {
        minimum = pill ? naturalWidth(*pill) + kHeaderGap : 0;
        natural = naturalWidth(*title) + minimum;
        if (summary && summary->get_visible()) natural += kHeaderGap + naturalWidth(*summary);
        minimum += 1;
    }
};

DocSection::DocSection(DocSectionInputs inputs)
    : DocBox(Gtk::ORIENTATION_VERTICAL), inputs_(std::move(inputs)), headerRow_(Gtk::ORIENTATION_HORIZONTAL, 0) {
    set_name("doc_section");
    header_.set_name("doc_section_header");
    header_.set_label_fill(true);
    // The header is the whole button: GTK's arrow gives way to our chevron.
    addDocStyleClass(header_, "doc-section-header");
    headerRow_.property_margin() = 12;

    heading_ = Gtk::manage(new Heading());
    heading_->set_name("doc_section_heading");
    title_ = Gtk::manage(new DocText(inputs_.title));
    title_->set_name("doc_section_title");
    heading_->title = title_;
    heading_->add(*title_);
    headerRow_.pack_start(*heading_, Gtk::PACK_EXPAND_WIDGET);

    chevron_ = Gtk::manage(new Gtk::DrawingArea());
    chevron_->set_name("doc_section_chevron");
    // Painted in the header's window: a window of its own per section only costs.
    gtk_widget_set_has_window(GTK_WIDGET(chevron_->gobj()), FALSE);
    chevron_->set_size_request(16, 16);
    chevron_->set_valign(Gtk::ALIGN_CENTER);
    chevron_->set_margin_start(kHeaderGap);
    chevron_->signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) { return drawChevron(cr); });
    headerRow_.pack_end(*chevron_, Gtk::PACK_SHRINK);
    header_.set_label_widget(headerRow_);

    revealer_.set_name("doc_section_revealer");
    revealer_.set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_SLIDE_DOWN);
    revealer_.set_transition_duration(static_cast<guint>(kAnimationMs));
    // A body built before the revealer is realized waits hidden: GTK's
    // revealer measures its child when realized, at the width it has then
    // (one pixel before its first allocation), and every wrapped text in the
    // body would be laid out a character a line for nothing.
    revealer_.signal_realize().connect(
        [this] {
            // GTK's revealer keeps its inner window's address once unrealized and
            // hands it to the next child added (see buildBody); held here, it is
            // never freed first.
            GList* inner = gdk_window_peek_children(revealer_.get_window()->gobj());
            if (inner) revealerInner_ = Glib::wrap(GDK_WINDOW(inner->data), true);
            if (!body_) return;
            // Its realize gives the new inner window only to a child that is shown:
            // a body built out of any window, still hidden, gets it here.
            if (inner && gtk_widget_get_parent_window(body_->gobj()) != GDK_WINDOW(inner->data)) {
                gtk_widget_set_parent_window(body_->gobj(), GDK_WINDOW(inner->data));
            }
            if (body_->get_visible()) return;
            body_->set_no_show_all(false);
            body_->show();
        },
        true);
    revealer_.property_child_revealed().signal_changed().connect([this] {
        if (!revealer_.get_child_revealed() && !revealer_.get_reveal_child() && body_) {
            revealer_.remove();
            engine::ui::destroyOnIdle(*body_);
            body_ = nullptr;
        }
    });
    pack_start(header_, Gtk::PACK_SHRINK);
    pack_start(revealer_, Gtk::PACK_SHRINK);

    header_.property_expanded().signal_changed().connect([this] {
        if (syncing_) return;
        if (header_.get_expanded()) controller().expand();
        else controller().collapse();
    });
    show_all();
    DocSectionInputs first = std::move(inputs_);
    setInputs(std::move(first));
    if (inputs_.initiallyExpanded) controller().expand();
    sync();
    follow_ = std::make_unique<DocThemeFollow>(*this, [this](const AppThemeData& theme) { restyle(theme); });
}

DocSection::~DocSection() {
    // The section's own tick: a managed chevron may be gone with the section's children by now.
    if (tick_ && gobj()) remove_tick_callback(tick_);
    controllerListener_ = {};
    if (own_) own_->dispose();
}

DocExpansionController& DocSection::controller() {
    follow();
    return *following_;
}

void DocSection::follow() {
    // Without an outside controller, our own, made on first use, collapsed.
    if (!inputs_.controller && !own_) own_ = std::make_shared<DocExpansionController>(false);
    DocExpansionController* target = inputs_.controller ? inputs_.controller.get() : own_.get();
    if (target == following_) return;
    following_ = target;
    controllerListener_ = target->listen([this] { sync(); });
}

void DocSection::setInputs(DocSectionInputs inputs) {
    if (inputs.controller && own_) {
        // An outside controller takes over: ours goes.
        own_->dispose();
        own_.reset();
    }
    inputs_ = std::move(inputs);
    follow();
    title_->setText(inputs_.title);

    if (icon_) {
        headerRow_.remove(*icon_);
        engine::ui::destroyOnIdle(*icon_);
        icon_ = nullptr;
    }
    if (inputs_.icon) {
        icon_ = docIcon(*inputs_.icon, 16);
        icon_->set_name("doc_section_icon");
        icon_->set_margin_end(kHeaderGap);
        icon_->set_valign(Gtk::ALIGN_CENTER);
        headerRow_.pack_start(*icon_, Gtk::PACK_SHRINK);
        headerRow_.reorder_child(*icon_, 0);
    }
    if (pill_ && !inputs_.count) {
        heading_->remove(*pill_);
        engine::ui::destroyOnIdle(*pill_);
        pill_ = nullptr;
        heading_->pill = nullptr;
    }
    if (inputs_.count) {
        if (!pill_) {
            pill_ = Gtk::manage(new DocBox());
            pill_->set_name("doc_section_count");
            pill_->set_valign(Gtk::ALIGN_CENTER);
            pillLabel_ = Gtk::manage(new Gtk::Label());
            pillLabel_->set_name("doc_section_count_label");
            pillLabel_->set_margin_start(6);
            pillLabel_->set_margin_end(6);
            pillLabel_->set_margin_top(1);
            pillLabel_->set_margin_bottom(1);
            pill_->pack_start(*pillLabel_, Gtk::PACK_SHRINK);
            heading_->pill = pill_;
            heading_->add(*pill_);
            pill_->show_all();
        }
        pillLabel_->set_text(std::to_string(*inputs_.count));
    }
    if (summary_ && !inputs_.summary) {
        heading_->remove(*summary_);
        engine::ui::destroyOnIdle(*summary_);
        summary_ = nullptr;
        heading_->summary = nullptr;
    }
    if (inputs_.summary) {
        if (!summary_) {
            summary_ = Gtk::manage(new DocText(*inputs_.summary, {.maxLines = 1, .overflow = DocTextOverflow::ellipsis}));
            summary_->set_name("doc_section_summary");
            summary_->set_no_show_all(true);
            heading_->summary = summary_;
            heading_->add(*summary_);
        }
        summary_->setText(*inputs_.summary);
    }
    chevron_->set_margin_start(kHeaderGap);
    for (Gtk::Widget* child : headerRow_.get_children()) {
        if (child != heading_ && child != chevron_ && child != icon_) {
            headerRow_.remove(*child);
            engine::ui::destroyOnIdle(*child);
        }
    }
    if (inputs_.badge) {
        inputs_.badge->set_margin_start(kHeaderGap);
        chevron_->set_margin_start(4);
        inputs_.badge->set_valign(Gtk::ALIGN_CENTER);
        headerRow_.pack_end(*inputs_.badge, Gtk::PACK_SHRINK);
        headerRow_.reorder_child(*inputs_.badge, static_cast<int>(headerRow_.get_children().size()) - 1);
        inputs_.badge->show_all();
        inputs_.badge = nullptr;
    }
    sync();
    if (follow_) restyle(appThemeOf(*this));
}

void DocSection::sync() {
    const bool open = controller().expanded();
    syncing_ = true;
    header_.set_expanded(open);
    syncing_ = false;
    if (summary_) summary_->set_visible(!open);
    heading_->queue_resize();
    if (open && !body_) buildBody();
    revealer_.set_reveal_child(open);
    // Outside a parent nothing has measured it yet: measuring now would be thrown away.
    if (get_parent()) {
        engine::ui::queueResizeAfterChildChange(*this);
    } else {
        queue_resize();
    }
    animateChevron();
}

void DocSection::buildBody() {
    auto* body = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    body->set_name("doc_section_body");
    body->set_margin_start(12);
    body->set_margin_end(12);
    body->set_margin_bottom(12);
    if (inputs_.children) {
        bool first = true;
        for (Gtk::Widget* child : inputs_.children()) {
            child->set_margin_top(first ? 0 : static_cast<int>(inputs_.spacing));
            child->set_halign(Gtk::ALIGN_FILL);
            body->pack_start(*child, Gtk::PACK_SHRINK);
            first = false;
        }
    }
    body->show_all();
    if (!revealer_.get_realized()) {
        // Until then a show_all over the section leaves it hidden too.
        body->set_no_show_all(true);
        body->hide();
    }
    revealer_.add(*body);
    // Added out of any window, the body was handed the inner window of the
    // revealer's last realize, which is gone: none until the next realize.
    if (!revealer_.get_realized()) gtk_widget_set_parent_window(GTK_WIDGET(body->gobj()), nullptr);
    body_ = body;
}

double DocSection::chevronTurn() const {
    const bool opening = revealer_.get_reveal_child();
    // Settled (also at once when animations are off): fully one way.
    if (opening == revealer_.get_child_revealed() || !body_) return opening && body_ ? 1 : 0;
    // The body's full height at the revealer's width: its allocation lags a
    // frame behind a body just built.
    int minimum = 0;
    int full = 0;
    body_->get_preferred_height_for_width(std::max(1, revealer_.get_allocated_width()), minimum, full);
    if (full <= 0) return opening ? 0 : 1;
    return std::clamp(static_cast<double>(revealer_.get_allocated_height()) / full, 0.0, 1.0);
}

void DocSection::animateChevron() {
    chevron_->queue_draw();
    if (tick_) return;
    // Redrawn on every frame until the region settles.
    tick_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) {
        chevron_->queue_draw();
        if (revealer_.get_reveal_child() != revealer_.get_child_revealed()) return true;
        tick_ = 0;
        return false;
    });
}

bool DocSection::drawChevron(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double w = chevron_->get_allocated_width();
    const double h = chevron_->get_allocated_height();
    cairo_t* c = cr->cobj();
    PangoLayout* layout = pango_cairo_create_layout(c);
    PangoFontDescription* font = pango_font_description_from_string(kLucideFamily);
    pango_font_description_set_absolute_size(font, 16 * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    const char glyph[] = "\xEE\x81\xAD";  // U+E06D, the down chevron
    pango_layout_set_text(layout, glyph, -1);
    PangoRectangle ink;
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout, &ink, &logical);
    cairo_translate(c, w / 2, h / 2);
    cairo_rotate(c, chevronTurn() * M_PI);
    cairo_set_source_rgba(c, redOf(chevronInk_) / 255.0, greenOf(chevronInk_) / 255.0, blueOf(chevronInk_) / 255.0,
                          alphaOf(chevronInk_) / 255.0);
    cairo_move_to(c, -logical.width / 2.0, -logical.height / 2.0);
    pango_cairo_show_layout(c, layout);
    g_object_unref(layout);
    return true;
}

void DocSection::restyle(const AppThemeData& theme) {
    const ColorScheme& scheme = theme.colorScheme;
    setLook({.fill = scheme.surface, .border = scheme.outlineVariant, .borderWidth = 1, .radius = AppShape::md});
    chevronInk_ = scheme.onSurfaceVariant;
    chevron_->queue_draw();
    if (icon_) setDocInk(*icon_, scheme.onSurfaceVariant);
    title_->setOptions({.style = theme.textTheme.titleSmall.withWeight(700)});
    if (summary_) {
        summary_->setOptions({.style = theme.textTheme.bodySmall,
                              .maxLines = 1,
                              .overflow = DocTextOverflow::ellipsis,
                              .color = scheme.onSurfaceVariant});
    }
    if (pill_) {
        pill_->setLook({.fill = scheme.secondaryContainer, .radius = AppShape::pill});
        setLabelTextStyle(*pillLabel_, theme.textTheme.labelSmall.withWeight(700), scheme.onSecondaryContainer, true);
    }
}

}  // namespace vondi
