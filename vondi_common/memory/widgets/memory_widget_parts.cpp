/*
 * Builds the memory views' small widgets and runs the markdown preview that opens over a hovered
 * card. Each card owns a HoverPreview, which turns enter, leave, unmap and destroy into opening or
 * closing one panel in the overlay layer. The previews of a grid share a HoverGate that holds
 * plain pointers to the hovered and the open preview, and each preview clears its own pointers
 * when it leaves or closes. While the gate is moving, entering a card only records it; when the
 * rest timer fires, the recorded card opens its panel.
 */
#include "vondi_common/memory/widgets/memory_widget_parts.h"

#include "engine/async/timer.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/memory/widgets/memory_view_layout.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/app_shape.h"
#include "vondi_common/widgets/markdown/markdown_view.h"

#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <chrono>
#include <cstdio>

namespace vondi::memory_widgets {

Gtk::Label* textLabel(const std::string& text, const std::string& name, int lines) {
    auto* label = Gtk::manage(new Gtk::Label());
    label->set_use_markup(false);
    label->set_text(text);
    label->set_name(name);
    label->set_xalign(0);
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    // A line limit takes effect only on a label that both wraps and ellipsizes, so wrapping is
    // turned on with it.
    if (lines > 1) {
        label->set_line_wrap(true);
        label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
        label->set_lines(lines);
    } else {
        label->set_single_line_mode(true);
    }
    return label;
}

Gtk::Widget* icon(const char* name, int size) { return Gtk::manage(Glib::wrap(materialIcon(name, size))); }

// The colour's own alpha is multiplied by the opacity: 0x80FF0000 at 0.5 gives 128 / 255 * 0.5,
// written as rgba(255,0,0,0.251).
std::string cssColor(std::uint32_t argb, double opacity) {
    char text[64];
    std::snprintf(text, sizeof text, "rgba(%u,%u,%u,%.3f)", (argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF,
                  ((argb >> 24) & 0xFF) / 255.0 * opacity);
    return text;
}

namespace {

// The grid has rested once it stood this long.
constexpr auto kScrollRest = std::chrono::milliseconds(150);

}  // namespace

// Neither pointer owns its preview. The previews hold the gate by shared_ptr, so it is still there
// when they clear themselves from it.
struct HoverGate::State {
    engine::Timer rest;
    // The preview whose card the pointer is over, and the one open.
    HoverPreview* hovered = nullptr;
    HoverPreview* open = nullptr;
};

// The panel over the overlay layer for one card; the card owns it and it
// takes the panel down with itself.
class HoverPreview : public sigc::trackable {
public:
    HoverPreview(Gtk::Widget& card, std::string content, std::shared_ptr<HoverGate> gate)
        : card_(card), content_(std::move(content)), gate_(std::move(gate)) {
        // Both handlers return false so that the crossing events go on to other handlers.
        card.add_events(Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK);
        card.signal_enter_notify_event().connect(
            [this](GdkEventCrossing*) {
                entered();
                return false;
            },
            false);
        card.signal_leave_notify_event().connect(
            [this](GdkEventCrossing* event) {
                // Crossing into a child of the card is still over it.
                if (event->detail != GDK_NOTIFY_INFERIOR) left();
                return false;
            },
            false);
        // A card can be hidden or scrolled out with the pointer still, so unmapping counts as
        // leaving.
        card.signal_unmap().connect([this] { left(); });
        // The card's own end takes the panel down before its windows go.
        cardGone_ = engine::ui::onWidgetDestroy(card, [this] { left(); });
    }
    // Neither left nor close touches card_, which matters because this runs while the card's data
    // is being released.
    ~HoverPreview() { left(); }

    // Once the grid rested, the card under the pointer shows its preview.
    static void rested(HoverGate& gate) {
        if (HoverPreview* hovered = gate.state_->hovered) hovered->open();
    }
    static void moved(HoverGate& gate) {
        if (HoverPreview* open = gate.state_->open) open->close();
    }

private:
    void entered() {
        // Recorded before the moving check, since rested looks here for the card to open once
        // scrolling ends.
        if (gate_) gate_->state_->hovered = this;
        if (gate_ && gate_->moving()) return;
        open();
    }

    void left() {
        // Another card may have registered itself already, so only our own mark is cleared.
        if (gate_ && gate_->state_->hovered == this) gate_->state_->hovered = nullptr;
        close();
    }

    void open() {
        // Any early return leaves the preview closed: already open, no overlay layer, card not
        // realized, or no common coordinates with the layer.
        if (panel_) return;
        auto* layer = engine::ui::OverlayLayer::of(card_);
        if (!layer || !card_.get_realized()) return;
        int x = 0, y = 0;
        if (!card_.translate_coordinates(*layer, 0, 0, x, y)) return;
        const MemoryPreviewRect rect{double(x), double(y), double(card_.get_allocated_width()),
                                     double(card_.get_allocated_height())};
        const MemoryPreviewPlacement place =
            placeMemoryPreview(rect, layer->get_allocated_width(), layer->get_allocated_height());

        const AppThemeData& theme = appThemeOf(card_);
        MarkdownViewOptions options;
        options.namePrefix = "memory-preview";
        options.styleSheet.p = theme.textTheme.bodySmall;
        Gtk::Widget* markdown = makeMarkdownView(content_, options);
        markdown->set_margin_start(12);
        markdown->set_margin_end(12);
        markdown->set_margin_top(12);
        markdown->set_margin_bottom(12);

        auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
        scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        scroller->set_propagate_natural_height(true);
        scroller->set_max_content_height(static_cast<int>(place.maxHeight));
        scroller->add(*markdown);

        // Not managed: the preview deletes the panel itself, either in close or when the layer is
        // destroyed.
        panel_ = new Gtk::EventBox();
        panel_->set_name("memory-preview");
        panel_->add(*scroller);
        panel_->set_halign(Gtk::ALIGN_START);
        panel_->set_valign(Gtk::ALIGN_START);
        panel_->set_size_request(static_cast<int>(place.width), -1);
        setOwnStylesheet(*panel_, "memory-preview",
                         "* { background-color: " + cssColor(theme.colorScheme.surfaceContainerHigh) +
                             "; border-radius: " + std::to_string(int(AppShape::sm)) +
                             "px; box-shadow: 0 3px 6px rgba(0,0,0,0.25); }");
        // Shown before measuring, because containers leave hidden children out of the size they
        // ask for.
        panel_->show_all();
        int minimum = 0, natural = 0;
        // The 24 is the two 12-pixel margins. A panel 320 wide measures its text at 296; a natural
        // height of 100 then makes a panel of 124.
        markdown->get_preferred_height_for_width(static_cast<int>(place.width) - 24, minimum, natural);
        const double height = std::min<double>(natural + 24, place.maxHeight);
        panel_->set_size_request(static_cast<int>(place.width), static_cast<int>(height));
        panel_->set_margin_start(static_cast<int>(place.left));
        // Above the card, edge is the panel's bottom, so the measured height is taken off: 596 -
        // 124 puts the top at 472.
        panel_->set_margin_top(static_cast<int>(place.below ? place.edge : std::max(0.0, place.edge - height)));
        layer->add_overlay(*panel_);
        // Pointer events pass through to what lies beneath, so the panel does not take the pointer
        // from the card that opened it.
        layer->set_overlay_pass_through(*panel_, true);
        layer_ = layer;
        if (gate_) gate_->state_->open = this;
        // If the layer goes first, the panel is deleted here and the pointers are nulled, which
        // leaves a later close nothing to do.
        layerGone_ = engine::ui::onWidgetDestroy(*layer, [this] {
            delete panel_;
            panel_ = nullptr;
            layer_ = nullptr;
            if (gate_ && gate_->state_->open == this) gate_->state_->open = nullptr;
        });
    }

    void close() {
        if (gate_ && gate_->state_->open == this) gate_->state_->open = nullptr;
        if (!panel_) return;
        // Cancelled before the panel is removed, so the layer's destroy handler cannot act on a
        // panel already deleted.
        layerGone_.cancel();
        if (layer_) static_cast<Gtk::Container*>(layer_)->remove(*panel_);
        delete panel_;
        panel_ = nullptr;
        layer_ = nullptr;
    }

    Gtk::Widget& card_;
    std::string content_;
    std::shared_ptr<HoverGate> gate_;
    Gtk::EventBox* panel_ = nullptr;
    engine::ui::OverlayLayer* layer_ = nullptr;
    engine::Subscription layerGone_;
    engine::Subscription cardGone_;
};

HoverGate::HoverGate() : state_(std::make_unique<State>()) {}
// Defined here because the unique_ptr needs the complete State to destroy it.
HoverGate::~HoverGate() = default;

bool HoverGate::moving() const { return state_->rest.isActive(); }

// Closes the open preview but leaves hovered set, so a card still under the pointer opens again
// after the rest.
void HoverGate::moved() {
    HoverPreview::moved(*this);
    state_->rest.start(kScrollRest, [this] { HoverPreview::rested(*this); });
}

void attachMarkdownHoverPreview(Gtk::Widget& card, std::string content, std::shared_ptr<HoverGate> gate) {
    static const Glib::Quark key("memory-hover-preview");
    auto* preview = new HoverPreview(card, std::move(content), std::move(gate));
    // The destroy callback ties the preview's life to the card's.
    card.set_data(key, preview, [](void* data) { delete static_cast<HoverPreview*>(data); });
}

}  // namespace vondi::memory_widgets
