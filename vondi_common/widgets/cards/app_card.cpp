/*
 * Builds two card widgets on top of CardSurface, which does the drawing: one picks a theme
 * decoration and can be tapped, the other nests a filled surface in a shadowed one. Each styles
 * itself once in its constructor, before it has a parent, and again when a hierarchy change puts
 * it under another theme or the followed theme changes. Pointer and key handlers of the tappable
 * card keep the hover and press state, from which the highlight is worked out anew each time.
 */
#include "vondi_common/widgets/cards/app_card.h"

#include "vondi_common/theme/extensions/app_decorations.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/cards/card_surface.h"

#include <gdk/gdkkeysyms.h>

#include <functional>

namespace vondi {

namespace {

// Listens to the theme the card is in now. A card moved between rows of the same
// theme, or out of every theme on its way to a new parent, keeps its look and
// listener: only a move into another theme's subtree restyles it.
void followScopedTheme(const Gtk::Widget& card, const AppThemeData*& followed, engine::Subscription& listener,
                 const std::function<void()>& restyle) {
    const AppThemeData* theme = &appThemeOf(card);
    // Themes are compared by address, not by value. The listener must be active too, so a card
    // that has a look but no subscription still tries to get one.
    if (theme == followed && listener.active()) return;
    // The callback holds references to the card and to its followed pointer, so the subscription
    // must not outlive the card; both callers keep it as a member.
    engine::Subscription next = listenAppTheme(card, [&card, &followed, restyle](const AppThemeData& changed) {
        // Changed while the card is out of it (between two rows): restyled once back in.
        followed = &appThemeOf(card) == &changed ? &changed : nullptr;
        if (followed) restyle();
    });
    // With nothing to listen to, a card that already follows a theme keeps it and its old
    // listener. A card that follows none goes on and takes whatever appThemeOf returns.
    if (!next.active() && followed) return;
    followed = theme;
    listener = std::move(next);
    restyle();
}

void applyMargin(Gtk::Widget& widget, const std::optional<EdgeInsets>& margin) {
    if (!margin) return;
    widget.set_margin_start(static_cast<int>(margin->left));
    widget.set_margin_top(static_cast<int>(margin->top));
    widget.set_margin_end(static_cast<int>(margin->right));
    widget.set_margin_bottom(static_cast<int>(margin->bottom));
}

}  // namespace

AppCard::AppCard(Gtk::Widget& child, Options options)
    : options_(std::move(options)), surface_(Gtk::manage(new CardSurface())) {
    // Without a visible window of its own the card paints on its parent's, so shadows reaching
    // beyond the allocation are not cut off at its edge.
    set_visible_window(false);
    surface_->pack_start(child, true, true);
    surface_->setClip(options_.clip);
    add(*surface_);
    applyMargin(*this, options_.margin);
    // A card without onTap stays out of the keyboard focus chain.
    if (options_.onTap) {
        set_can_focus(true);
        add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::ENTER_NOTIFY_MASK |
                   Gdk::LEAVE_NOTIFY_MASK | Gdk::KEY_PRESS_MASK);
    }
    signal_hierarchy_changed().connect([this](Gtk::Widget*) { followTheme(); });
    // This first styling leaves followed_ null, so the first hierarchy change is not taken for a
    // move within the same theme and still subscribes.
    restyle();
}

AppCard::~AppCard() = default;

void AppCard::followTheme() { followScopedTheme(*this, followed_, themeListener_, [this] { restyle(); }); }

const BoxDecoration& AppCard::decoration() const { return surface_->decoration(); }

// Packed without expanding, so spare height goes to the constructor's child.
void AppCard::appendBelow(Gtk::Widget& widget) { surface_->pack_start(widget, false, false); }

void AppCard::restyle() {
    const auto decorations = dec(*this);
    // Selected wins over elevated when both are set. The decoration is copied, so the colour
    // override below changes this card's look alone.
    BoxDecoration d = options_.selected   ? decorations->cardSelected()
                      : options_.elevated ? decorations->cardElevated()
                                          : decorations->card();
    if (options_.color) d.color = *options_.color;
    surface_->setDecoration(d, options_.padding);
    // The highlight colour comes from the theme, so a theme change in mid-hover has to recompute
    // it.
    updateHighlight();
}

void AppCard::updateHighlight() {
    if (!options_.onTap) return;
    const Argb ink = appThemeOf(*this).colorScheme.primary;
    // Pressed is tested first, so a card both hovered and pressed gets 0.12, not 0.08.
    surface_->setHighlight(pressed_ ? withOpacity(ink, 0.12) : hovered_ ? withOpacity(ink, 0.08) : kTransparent);
}

bool AppCard::on_button_press_event(GdkEventButton* event) {
    if (!options_.onTap || event->button != 1) return Gtk::EventBox::on_button_press_event(event);
    pressed_ = true;
    updateHighlight();
    return true;
}

bool AppCard::on_button_release_event(GdkEventButton* event) {
    if (!options_.onTap || event->button != 1 || !pressed_) return Gtk::EventBox::on_button_release_event(event);
    // The press ends before onTap runs, whether or not the release counts as a tap.
    pressed_ = false;
    updateHighlight();
    // GTK's implicit grab sends the release to the widget that got the press even if the pointer
    // has left it, so the position has to be checked here.
    const bool inside = event->x >= 0 && event->y >= 0 && event->x < get_allocated_width() &&
                        event->y < get_allocated_height();
    if (inside) options_.onTap();
    return true;
}

bool AppCard::on_enter_notify_event(GdkEventCrossing* event) {
    // Tracked for untappable cards too; updateHighlight ignores it there.
    hovered_ = true;
    updateHighlight();
    return Gtk::EventBox::on_enter_notify_event(event);
}

bool AppCard::on_leave_notify_event(GdkEventCrossing* event) {
    hovered_ = false;
    updateHighlight();
    return Gtk::EventBox::on_leave_notify_event(event);
}

bool AppCard::on_key_press_event(GdkEventKey* event) {
    const bool activate = event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter ||
                          event->keyval == GDK_KEY_space;
    // Other keys, and all keys on a card without onTap, go on to the base class.
    if (options_.onTap && activate) {
        options_.onTap();
        return true;
    }
    return Gtk::EventBox::on_key_press_event(event);
}

ContentCard::ContentCard(Gtk::Widget& child, Options options)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      options_(options),
      outer_(Gtk::manage(new CardSurface())),
      inner_(Gtk::manage(new CardSurface())) {
    inner_->pack_start(child, true, true);
    outer_->pack_start(*inner_, true, true);
    pack_start(*outer_, true, true);
    applyMargin(*this, options_.margin);
    signal_hierarchy_changed().connect([this](Gtk::Widget*) { followTheme(); });
    restyle();
}

ContentCard::~ContentCard() = default;

void ContentCard::followTheme() { followScopedTheme(*this, followed_, themeListener_, [this] { restyle(); }); }

const BoxDecoration& ContentCard::outerDecoration() const { return outer_->decoration(); }
const BoxDecoration& ContentCard::innerDecoration() const { return inner_->decoration(); }

void ContentCard::restyle() {
    const ColorScheme& scheme = appThemeOf(*this).colorScheme;
    BoxDecoration outer;
    outer.borderRadius = AppShape::smBorder;
    // Elevation acts as a switch: 1 and 8 give the same shadow, 0 or less gives none.
    if (options_.elevation > 0) outer.shadows = {{withOpacity(scheme.shadow, 0.05), 0, 1, 3, 0}};
    BoxDecoration inner;
    // The card colour of the product's themes is the scheme's surface.
    inner.color = scheme.surface;
    inner.borderRadius = AppShape::smBorder;
    // The padding goes to the inner surface, so the fill covers it and meets the outer surface's
    // edge, where the shadow starts.
    outer_->setDecoration(outer, std::nullopt);
    inner_->setDecoration(inner, options_.padding);
}

}  // namespace vondi
