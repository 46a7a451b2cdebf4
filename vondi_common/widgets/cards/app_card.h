#pragma once

// The standard card: drawn with the theme's card decorations (selected,
// elevated or plain), optionally tappable, its content clipped to its shape.

#include "engine/async/subscription.h"
#include "vondi_common/theme/app_theme.h"

#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>

#include <functional>
#include <optional>

namespace vondi {

class CardSurface;

enum class CardClip { none, hardEdge, antiAlias };

class AppCard : public Gtk::EventBox {
public:
    struct Options {
        std::optional<EdgeInsets> padding;
        std::optional<EdgeInsets> margin;
        std::function<void()> onTap;
        bool selected = false;
        bool elevated = false;
        // Replaces the decoration's fill; border and shadows stay.
        std::optional<Argb> color;
        // How the content is clipped to the card's shape.
        CardClip clip = CardClip::antiAlias;
    };

    // child: managed by the card.
    AppCard(Gtk::Widget& child, Options options);
    ~AppCard() override;

    // The decoration in use (for tests and cairo neighbours).
    const BoxDecoration& decoration() const;
    // More content below the child, at its own height (managed by the card): no box of
    // the caller's own to hold the two.
    void appendBelow(Gtk::Widget& widget);

protected:
    bool on_button_press_event(GdkEventButton* event) override;
    bool on_button_release_event(GdkEventButton* event) override;
    bool on_enter_notify_event(GdkEventCrossing* event) override;
    bool on_leave_notify_event(GdkEventCrossing* event) override;
    bool on_key_press_event(GdkEventKey* event) override;

private:
    void restyle();
    void updateHighlight();

    Options options_;
    CardSurface* surface_;
    void followTheme();
    engine::Subscription themeListener_;
    // The theme listened to: the value of the provider the card is under.
    const AppThemeData* followed_ = nullptr;
    bool hovered_ = false;
    bool pressed_ = false;
};

// A plain padded card with a soft shadow, the same in every style.
class ContentCard : public Gtk::Box {
public:
    struct Options {
        std::optional<EdgeInsets> padding;
        std::optional<EdgeInsets> margin;
        double elevation = 1;
    };
    ContentCard(Gtk::Widget& child, Options options);
    ~ContentCard() override;

    const BoxDecoration& outerDecoration() const;
    const BoxDecoration& innerDecoration() const;

private:
    void restyle();

    Options options_;
    CardSurface* outer_;
    CardSurface* inner_;
    void followTheme();
    engine::Subscription themeListener_;
    // The theme listened to: the value of the provider the card is under.
    const AppThemeData* followed_ = nullptr;
};

}  // namespace vondi
