/*
 * Shows the update state as GTK widgets: nothing, a banner strip, or a card over a dimmed page.
 * UpdateNoticeView listens to the controller and the theme, and each change discards the old
 * notice and builds a new one. A click on "Update" runs launchUpdateNoticeDestination with the
 * state the notice was built from; "Later" calls dismiss on the controller, and the state change
 * that follows removes the banner. NoticeLayout and MaxWidthBox override both measuring and
 * allocating, and the two must agree on the same widths.
 */
#include "app/core/updates/update_notice_widget.h"

#include "app/core/build_context_extensions.h"
#include "app/core/updates/update_notice.h"
#include "app/core/widgets/label_style.h"
#include "engine/async/task_scope.h"
#include "engine/embedding/method_channel.h"
#include "engine/router/router.h"
#include "engine/router/router_view.h"
#include "engine/ui/view.h"
#include "engine/ui/widget_signals.h"
#include "plugins/url_launcher/client/url_launcher.h"
#include "vondi_common/theme/appearance/gradient_paint.h"
#include "vondi_common/theme/extensions/app_decorations.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/cards/card_surface.h"

// CardSurface holds a CSS provider it only forward-declares.
#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace quillory {

namespace {

// In pixels. The tile's corner radius is half its size, 44 / 2 = 22, which makes it a circle.
constexpr int kTileSize = 44;
constexpr int kIconSize = 22;
constexpr int kCardMaxWidth = 560;
constexpr double kBarrierOpacity = 0.48;

// --- small pieces ---

Gtk::Widget* coloredIcon(const char* name, int size, vondi::Argb color) {
    auto* icon = Gtk::manage(Glib::wrap(vondi::materialIcon(name, size)));
    auto css = Gtk::CssProvider::create();
    css->load_from_data("* { color: " + vondi::cssColor(color) + "; }");
    // A provider added to a style context applies to that widget alone, so each icon keeps its own
    // colour.
    icon->get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    return icon;
}

// The string is set as plain text, so markup characters in a feed message show as they are.
Gtk::Label* wrappingLabel(const std::string& text, const char* name) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_name(name);
    label->set_line_wrap(true);
    // Breaks inside a word that is wider than the line, so a long unbroken string can't force the
    // label wide.
    label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    label->set_xalign(0);
    label->set_halign(Gtk::ALIGN_FILL);
    return label;
}

// Icon tile, title and, when there is one, the message.
Gtk::Widget* noticeContent(const vondi::AppThemeData& theme, const char* iconName, vondi::Argb accent,
                           const std::string& title, const std::optional<std::string>& message) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    row->set_name("update_notice_content");

    auto* tile = Gtk::manage(new vondi::CardSurface());
    tile->set_name("update_notice_icon_tile");
    tile->setDecoration(
        vondi::dec(theme)->tintedSurface(accent, {.radius = vondi::CornerRadius::all(kTileSize / 2.0)}),
        vondi::EdgeInsets{});
    tile->set_size_request(kTileSize, kTileSize);
    // Keeps the tile at the top beside a message of several lines, instead of stretching it to the
    // row's height.
    tile->set_valign(Gtk::ALIGN_START);
    auto* icon = coloredIcon(iconName, kIconSize, accent);
    icon->set_name("update_notice_icon");
    icon->set_halign(Gtk::ALIGN_CENTER);
    icon->set_valign(Gtk::ALIGN_CENTER);
    tile->pack_start(*icon, true, true);
    row->pack_start(*tile, false, false);

    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    texts->set_valign(Gtk::ALIGN_CENTER);
    auto* titleLabel = wrappingLabel(title, "update_notice_title");
    setLabelStyle(*titleLabel, theme.textTheme.titleMedium.fontSize.value_or(16), 700, theme.colorScheme.onSurface);
    texts->pack_start(*titleLabel, false, false);
    if (message) {
        auto* messageLabel = wrappingLabel(*message, "update_notice_message");
        setLabelStyle(*messageLabel, theme.textTheme.bodyMedium.fontSize.value_or(14), 400,
                      theme.colorScheme.onSurfaceVariant);
        texts->pack_start(*messageLabel, false, false);
    }
    row->pack_start(*texts, true, true);
    return row;
}

Gtk::Button* updateButton() {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_name("update_notice_update_button");
    button->get_style_context()->add_class("filled");
    auto* inner = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    inner->set_halign(Gtk::ALIGN_CENTER);
    inner->pack_start(*Gtk::manage(Glib::wrap(vondi::materialIcon("open_in_new", 18))), false, false);
    auto* text = Gtk::make_managed<Gtk::Label>("Update");
    text->set_name("update_notice_update_label");
    inner->pack_start(*text, false, false);
    button->add(*inner);
    return button;
}

Gtk::Button* laterButton() {
    auto* button = Gtk::make_managed<Gtk::Button>("Later");
    button->set_name("update_notice_later_button");
    button->get_style_context()->add_class("flat");
    return button;
}

// Gives "Update 1.5.0 available" with a target version and "Update available" without one; kind is
// the last word.
std::string titleOf(const UpdateNoticeState& state, const char* kind) {
    return state.targetVersion ? "Update " + *state.targetVersion + " " + kind : std::string("Update ") + kind;
}

// --- layout of content and actions ---

struct NoticeInsets {
    int horizontal = 0;
    int vertical = 0;
};

// The banner's strip: content beside the actions ("Later" before "Update")
// from 600 px of the width it gets, else content above "Update" and "Later",
// both full width.
class NoticeLayout : public Gtk::Box {
public:
    NoticeLayout(Gtk::Widget& content, Gtk::Button& update, Gtk::Button& later, NoticeInsets wide,
                 NoticeInsets compact)
        : Gtk::Box(Gtk::ORIENTATION_VERTICAL), content_(content), update_(update), later_(later), wide_(wide),
          compact_(compact) {
        // Packing makes this box the parent of the widgets it refers to; their positions come from
        // place and not from this order.
        pack_start(content, false, false);
        pack_start(later, false, false);
        pack_start(update, false, false);
    }

    void setBackground(vondi::Argb color) {
        background_ = color;
        queue_draw();
    }

protected:
    // The height depends on the width, through both line wrapping and the switch of layout, so GTK
    // has to settle the width first.
    Gtk::SizeRequestMode get_request_mode_vfunc() const override { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }

    void get_preferred_width_vfunc(int& minimum, int& natural) const override {
        // Compact is always possible: as narrow as the widest piece.
        const Widths w = widths();
        // With a content minimum of 120 and buttons of 110 and 70, the minimum is 120 + 2 * 16 =
        // 152. The natural width asks for one row: a content of 300 gives 300 + 16 + (70 + 8 +
        // 110) + 2 * 24 = 552.
        minimum = std::max({w.contentMin, w.updateMin, w.laterMin}) + 2 * compact_.horizontal;
        natural = std::max(minimum, w.contentNat + kRowGap + w.actionsNat() + 2 * wide_.horizontal);
    }

    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override {
        // Measuring uses the same place call as allocating, so the height asked for fits what is
        // later laid out at that width.
        minimum = natural = place(width).height;
    }

    void get_preferred_height_vfunc(int& minimum, int& natural) const override {
        int minWidth = 0, natWidth = 0;
        get_preferred_width_vfunc(minWidth, natWidth);
        get_preferred_height_for_width_vfunc(natWidth, minimum, natural);
    }

    void get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const override {
        get_preferred_width_vfunc(minimum, natural);
    }

    // Replaces the box's own allocation, so it has to store the allocation itself.
    void on_size_allocate(Gtk::Allocation& allocation) override {
        set_allocation(allocation);
        const Placement p = place(allocation.get_width());
        for (const auto& [widget, box] : p.slots) {
            // The slots count from this widget's corner. A box has no window of its own, so its
            // children need positions in the parent's window, hence the added x and y.
            widget->size_allocate(Gtk::Allocation(allocation.get_x() + box.get_x(), allocation.get_y() + box.get_y(),
                                                  box.get_width(), box.get_height()));
        }
    }

    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        if (background_) {
            vondi::setSourceArgb(cr->cobj(), *background_);
            cr->paint();
        }
        // The children are placed here, not by the box: draw them without its own gadget.
        for (Gtk::Widget* child : {&content_, static_cast<Gtk::Widget*>(&later_), static_cast<Gtk::Widget*>(&update_)}) {
            propagate_draw(*child, cr);
        }
        return false;
    }

private:
    static constexpr int kRowGap = 16;
    static constexpr int kButtonGap = 8;
    static constexpr int kCompactGap = 12;

    struct Widths {
        int contentMin = 0, contentNat = 0, updateMin = 0, updateNat = 0, laterMin = 0, laterNat = 0;
        int actionsNat() const { return laterNat + kButtonGap + updateNat; }
    };
    struct Placement {
        int height = 0;
        std::vector<std::pair<Gtk::Widget*, Gtk::Allocation>> slots;
    };

    Widths widths() const {
        Widths w;
        content_.get_preferred_width(w.contentMin, w.contentNat);
        update_.get_preferred_width(w.updateMin, w.updateNat);
        later_.get_preferred_width(w.laterMin, w.laterNat);
        return w;
    }

    static int heightFor(const Gtk::Widget& widget, int width) {
        int minimum = 0, natural = 0;
        widget.get_preferred_height_for_width(width, minimum, natural);
        return natural;
    }

    Placement place(int width) const {
        Placement p;
        const bool compact = width < kUpdateNoticeCompactWidth;
        const NoticeInsets insets = compact ? compact_ : wide_;
        const int inner = std::max(0, width - 2 * insets.horizontal);
        const Widths w = widths();
        if (compact) {
            // At 400 px wide with insets of 16 and 12, each piece is 368 wide. A content height of
            // 60 and buttons of 36 put the content at y 12, "Update" at 84 and "Later" at 128; the
            // total is 164 + 12 = 176.
            int y = insets.vertical;
            for (auto [widget, gap] : {std::pair<Gtk::Widget*, int>{&content_, kCompactGap}, {&update_, kButtonGap},
                                       {&later_, 0}}) {
                const int height = heightFor(*widget, inner);
                p.slots.push_back({widget, Gtk::Allocation(insets.horizontal, y, inner, height)});
                y += height + gap;
            }
            p.height = y + insets.vertical;
            return p;
        }
        // The actions keep their natural widths; the content takes the rest.
        const int actionsWidth = std::min(w.actionsNat(), inner);
        // At 800 px with side insets of 24, inner is 752. Buttons of 70 and 110 take 188 with
        // their gap, and the content gets 752 - 188 - 16 = 548.
        const int contentWidth = std::max(0, inner - actionsWidth - kRowGap);
        const int contentHeight = heightFor(content_, contentWidth);
        const int updateHeight = heightFor(update_, w.updateNat);
        const int laterHeight = heightFor(later_, w.laterNat);
        const int rowHeight = std::max({contentHeight, updateHeight, laterHeight});
        const int top = insets.vertical;
        // Centres a child in the row: in a row of 60, a button of 36 starts (60 - 36) / 2 = 12
        // below the top inset.
        const auto centred = [&](int x, int childWidth, int childHeight) {
            return Gtk::Allocation(x, top + (rowHeight - childHeight) / 2, childWidth, childHeight);
        };
        // Counted from the right edge: in the 800 px example "Later" starts at 24 + 752 - 188 =
        // 588 and "Update" at 588 + 70 + 8 = 666, ending at 776, where the right inset begins.
        const int actionsX = insets.horizontal + inner - actionsWidth;
        p.slots.push_back({&content_, centred(insets.horizontal, contentWidth, contentHeight)});
        p.slots.push_back({&later_, centred(actionsX, w.laterNat, laterHeight)});
        p.slots.push_back({&update_, centred(actionsX + w.laterNat + kButtonGap, w.updateNat, updateHeight)});
        p.height = rowHeight + 2 * insets.vertical;
        return p;
    }

    Gtk::Widget& content_;
    Gtk::Button& update_;
    Gtk::Button& later_;
    NoticeInsets wide_;
    NoticeInsets compact_;
    std::optional<vondi::Argb> background_;
};

// Its one child at most maxWidth wide, centred in the width it gets.
class MaxWidthBox : public Gtk::Box {
public:
    explicit MaxWidthBox(int maxWidth) : Gtk::Box(Gtk::ORIENTATION_VERTICAL), maxWidth_(maxWidth) {}

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }
    void get_preferred_width_vfunc(int& minimum, int& natural) const override {
        Gtk::Box::get_preferred_width_vfunc(minimum, natural);
        // The minimum is cut first because std::clamp needs a lower bound that is no greater than
        // the upper one.
        minimum = std::min(minimum, maxWidth_);
        natural = std::clamp(natural, minimum, maxWidth_);
    }
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override {
        // Measured at the width the child will really get; at the full width, wrapped text could
        // ask for too little height.
        Gtk::Box::get_preferred_height_for_width_vfunc(std::min(width, maxWidth_), minimum, natural);
    }
    void on_size_allocate(Gtk::Allocation& allocation) override {
        Gtk::Allocation inner = allocation;
        if (allocation.get_width() > maxWidth_) {
            // In a width of 800, a maximum of 560 moves the child 120 to the right.
            inner.set_x(allocation.get_x() + (allocation.get_width() - maxWidth_) / 2);
            inner.set_width(maxWidth_);
        }
        // The base call stores the narrowed box as this widget's allocation, so the full one is
        // set again afterwards.
        Gtk::Box::on_size_allocate(inner);
        set_allocation(allocation);
    }

private:
    int maxWidth_;
};

// Swallows every pointer and key press that reaches it.
class ModalBarrier : public Gtk::EventBox {
public:
    explicit ModalBarrier(vondi::Argb color) : color_(color) {
        set_name("required_update_barrier");
        // With an invisible window the event box only takes input; its colour is painted by
        // on_draw onto the parent's window.
        set_visible_window(false);
        set_above_child(true);
        // Taking focus would trap Tab here, away from "Update".
        set_can_focus(false);
    }

protected:
    // True marks the event as handled, so it doesn't travel on to the parent widgets.
    bool on_button_press_event(GdkEventButton*) override { return true; }
    bool on_button_release_event(GdkEventButton*) override { return true; }
    bool on_key_press_event(GdkEventKey*) override { return true; }
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        vondi::setSourceArgb(cr->cobj(), color_, kBarrierOpacity);
        cr->paint();
        return false;
    }

private:
    vondi::Argb color_;
};

// --- the two notices ---

Gtk::Widget* optionalUpdateBanner(const vondi::AppThemeData& theme, const UpdateNoticeState& state,
                                  std::function<void()> onUpdate, std::function<void()> onLater) {
    auto* content = noticeContent(theme, "system_update", vondi::semanticColors(theme).info,
                                  titleOf(state, "available"), state.message);
    auto* update = updateButton();
    auto* later = laterButton();
    update->signal_clicked().connect(std::move(onUpdate));
    later->signal_clicked().connect(std::move(onLater));
    auto* banner = Gtk::manage(new NoticeLayout(*content, *update, *later, {24, 12}, {16, 12}));
    banner->set_name("update_notice_optional_banner");
    banner->setBackground(theme.colorScheme.surfaceContainerLow);
    banner->set_hexpand(true);
    banner->set_valign(Gtk::ALIGN_START);
    // GTK 3 widgets start hidden, and the view packs the notice without showing it.
    banner->show_all();
    return banner;
}

// Stacks a barrier and, above it, a scroller that holds the card. There is no "Later" here, and
// opening the link leaves the notice up.
Gtk::Widget* requiredUpdateNotice(const vondi::AppThemeData& theme, const UpdateNoticeState& state,
                                  std::function<void()> onUpdate) {
    auto* notice = Gtk::make_managed<Gtk::Overlay>();
    notice->set_name("required_update_blocking_notice");
    notice->set_hexpand(true);
    notice->set_vexpand(true);
    // A scrim of zero falls back to opaque black; the barrier applies its own opacity when it
    // paints.
    const vondi::Argb scrim = theme.colorScheme.scrim ? theme.colorScheme.scrim : 0xFF000000;
    notice->add(*Gtk::manage(new ModalBarrier(scrim)));

    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_name("required_update_scroller");
    // No sideways scrolling: the card has to wrap its text to the width it gets, and long release
    // notes scroll vertically.
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_shadow_type(Gtk::SHADOW_NONE);
    auto* center = Gtk::manage(new MaxWidthBox(kCardMaxWidth));
    center->set_valign(Gtk::ALIGN_CENTER);
    center->set_margin_top(24);
    center->set_margin_bottom(24);
    center->set_margin_start(24);
    center->set_margin_end(24);

    auto* card = Gtk::manage(new vondi::CardSurface());
    card->set_name("required_update_card");
    card->setDecoration(vondi::dec(theme)->card(), vondi::EdgeInsets::all(24));
    card->set_orientation(Gtk::ORIENTATION_VERTICAL);

    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    column->pack_start(*noticeContent(theme, "security_update_warning", theme.colorScheme.error,
                                      titleOf(state, "required"), state.message),
                       false, false);
    if (state.releaseNotes) {
        auto* notes = wrappingLabel(*state.releaseNotes, "update_notice_release_notes");
        setLabelStyle(*notes, theme.textTheme.bodyMedium.fontSize.value_or(14), 400, theme.colorScheme.onSurfaceVariant);
        notes->set_margin_top(12);
        column->pack_start(*notes, false, false);
    }
    // The card is never 600 px wide inside, so "Update" is always stretched.
    auto* update = updateButton();
    update->signal_clicked().connect(std::move(onUpdate));
    update->set_margin_top(24);
    column->pack_start(*update, false, false);
    card->pack_start(*column, true, true);
    center->pack_start(*card, false, false);
    scroller->add(*center);
    // Overlay children lie above the main child, so "Update" gets its clicks before the barrier
    // can take them.
    notice->add_overlay(*scroller);
    notice->show_all();
    return notice;
}

// --- the widget ---

class UpdateNoticeView : public engine::ui::View<Gtk::Box> {
public:
    UpdateNoticeView(const engine::Ref& ref, UpdateNoticeLauncher launcher)
        : View(ref, Gtk::ORIENTATION_VERTICAL), launcher_(std::move(launcher)) {
        set_name("update_notice_widget");
        set_hexpand(true);
        show();
    }

private:
    void onMount() override {
        // Firing at once builds the notice for a state that was set before the view was mounted.
        listen(updateNoticeControllerProvider, [this](const UpdateNoticeState& state) { showState(state); },
               {.fireImmediately = true});
        // Colours are taken when a notice is built: a new theme builds it again.
        themeListener_ = vondi::listenAppTheme(
            *this, [this](const vondi::AppThemeData&) { showState(read(updateNoticeControllerProvider)); });
    }

    // Starts over for each state. The pop guard and the vertical expansion of the previous notice
    // are undone first, so leaving a required update frees back navigation again.
    void showState(const UpdateNoticeState& state) {
        engine::ui::destroyChildrenOnIdle(*this);
        guard_.cancel();
        routerListener_.cancel();
        set_vexpand(false);
        const vondi::AppThemeData& theme = vondi::appThemeOf(*this);
        Gtk::Widget* child = nullptr;
        if (state.status == UpdateNoticeStatus::optionalUpdate) {
            // The click handler copies the state, so it opens the links of the notice that was on
            // screen.
            child = optionalUpdateBanner(
                theme, state, [this, state] { spawn(launchUpdateNoticeDestination(*this, state, launcher_)); },
                [this] { spawn(read(updateNoticeControllerProvider.notifier())->dismiss()); });
        } else if (state.status == UpdateNoticeStatus::requiredUpdate) {
            child = requiredUpdateNotice(
                theme, state, [this, state] { spawn(launchUpdateNoticeDestination(*this, state, launcher_)); });
            set_vexpand(true);
            blockBack();
        }
        if (child) pack_start(*child, true, true);
        engine::ui::queueResizeAfterChildChange(*this);
    }

    // The page under the notice can't be popped while it shows.
    void blockBack() {
        auto router = engine::routerOf(*this);
        // Without a router no guard is set; the notice still shows.
        if (!router) return;
        // The router holds the listener, so a shared pointer captured in it would let the router
        // keep itself alive.
        std::weak_ptr<engine::Router> weak = router;
        auto guardTop = [this, weak] {
            if (auto r = weak.lock()) guard_ = r->addPopGuard(r->state().pageId, [] { return false; });
        };
        // Guards the page that is on top now; the listener then moves the guard to the current
        // page when the router reports a change. Assigning guard_ replaces the previous guard.
        guardTop();
        routerListener_ = router->addListener(guardTop);
    }

    UpdateNoticeLauncher launcher_;
    engine::Subscription themeListener_;
    engine::Subscription guard_;
    engine::Subscription routerListener_;
};

}  // namespace

// A launch that throws a standard exception becomes false, which lets the caller go on to the
// fallback link.
engine::Future<bool> defaultUpdateNoticeLauncher(std::string url, UpdateLaunchMode) {
    // The desktop hands every address to its own handler, whatever the mode.
    try {
        co_return co_await url_launcher::launchUrl(std::move(url));
    } catch (const std::exception&) {
        co_return false;
    }
}

// Tries the main link, then the fallback, and shows a toast when neither opened. The state and the
// launcher come by value because the coroutine outlives the click that started it; context is a
// reference and may be destroyed during an await.
engine::Future<void> launchUpdateNoticeDestination(Gtk::Widget& context, UpdateNoticeState state,
                                                   UpdateNoticeLauncher launcher) {
    if (!state.destinationUrl) {
        BuildContextExtensions::showErrorToast(context, "Update destination is unavailable.");
        co_return;
    }
    // Shared between the coroutine and the destroy handler, so whichever ends last still finds a
    // valid flag.
    auto gone = std::make_shared<bool>(false);
    engine::Subscription watch = engine::ui::onWidgetDestroy(context, [gone] { *gone = true; });
    // The flag is tested first so that a destroyed context isn't touched. get_toplevel gives the
    // topmost widget even outside a window, so get_is_toplevel has to be asked as well.
    const auto leftScreen = [&] { return *gone || !context.get_toplevel() || !context.get_toplevel()->get_is_toplevel(); };
    if (co_await launcher(*state.destinationUrl, UpdateLaunchMode::externalApplication)) co_return;
    // The user may have left during the failed launch; then neither the fallback nor a toast
    // follows.
    if (leftScreen()) co_return;
    // An equal fallback would only repeat the launch that just failed.
    if (state.fallbackUrl && *state.fallbackUrl != *state.destinationUrl) {
        if (co_await launcher(*state.fallbackUrl, UpdateLaunchMode::externalApplication)) co_return;
        if (leftScreen()) co_return;
    }
    BuildContextExtensions::showErrorToast(context, "Unable to open the update link.");
}

Gtk::Widget* makeUpdateNoticeWidget(const engine::Ref& ref) {
    return makeUpdateNoticeWidget(ref, [](std::string url, UpdateLaunchMode mode) {
        return defaultUpdateNoticeLauncher(std::move(url), mode);
    });
}

Gtk::Widget* makeUpdateNoticeWidget(const engine::Ref& ref, UpdateNoticeLauncher launcher) {
    // Managed, so the container it is added to deletes it.
    return Gtk::manage(new UpdateNoticeView(ref, std::move(launcher)));
}

}  // namespace quillory
