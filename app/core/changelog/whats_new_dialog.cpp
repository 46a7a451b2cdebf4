/*
 * Builds a card of widgets from a changelog and shows it in an overlay layer as a dialog that can
 * be awaited. The content builder only assembles widgets and reports a click through a callback.
 * The show coroutine supplies that callback, opens the layer entry and then waits on a completer
 * kept in shared state, which the button and the layer's close callback both reach. Two small GTK
 * subclasses bound the card's width and the list's height by overriding how they answer size
 * requests.
 */
#include "app/core/changelog/whats_new_dialog.h"

#include "app/core/widgets/label_style.h"
#include "app/widgets/markdown/app_markdown_body.h"
#include "engine/ui/overlay_layer.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <utility>

namespace quillory {
namespace {

constexpr int kMaxWidth = 480;
constexpr int kMaxListHeight = 360;

// A box never wider than kMaxWidth, narrower when its place is.
class WhatsNewCard : public Gtk::Box {
public:
    WhatsNewCard() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {}

protected:
    void get_preferred_width_vfunc(int& minimum, int& natural) const override {
        Gtk::Box::get_preferred_width_vfunc(minimum, natural);
        // Both values are capped, and natural is kept at or above minimum as GTK requires.
        // Children asking for 520 and 900 give 480 and 480; children asking for 200 and 300 pass
        // through unchanged.
        minimum = std::min(minimum, kMaxWidth);
        natural = std::min(std::max(natural, minimum), kMaxWidth);
    }
};

// Scrolls the list once it is taller than kMaxListHeight. GTK's scrolled
// window asks for its child's height at the child's natural width, which
// clips wrapped text when it is given less: ask at the width given.
class ListScroller : public Gtk::ScrolledWindow {
public:
    explicit ListScroller(Gtk::Widget& list) : list_(list) {
        // With no horizontal scrolling the list has to fit the width it gets, so long entries wrap
        // instead of running off sideways.
        set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        set_propagate_natural_width(true);
        add(list);
    }

protected:
    // Wrapped text is taller when narrower, so GTK must settle the width first and then ask for
    // the height at that width.
    Gtk::SizeRequestMode get_request_mode_vfunc() const override { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override {
        int listMinimum = 0, listNatural = 0;
        list_.get_preferred_height_for_width(width, listMinimum, listNatural);
        // The base call supplies the minimum; its natural height is then replaced. A list of 900
        // gives a natural height of 360, a list of 120 gives 120, and a larger base minimum is
        // lowered to match so that minimum never exceeds natural.
        Gtk::ScrolledWindow::get_preferred_height_for_width_vfunc(width, minimum, natural);
        natural = std::min(listNatural, kMaxListHeight);
        minimum = std::min(minimum, natural);
    }
    // The same cap for a request that comes without a width.
    void get_preferred_height_vfunc(int& minimum, int& natural) const override {
        int listMinimum = 0, listNatural = 0;
        list_.get_preferred_height(listMinimum, listNatural);
        Gtk::ScrolledWindow::get_preferred_height_vfunc(minimum, natural);
        natural = std::min(listNatural, kMaxListHeight);
        minimum = std::min(minimum, natural);
    }

private:
    // Kept so that the list itself can be measured: GTK puts a viewport between a scrolled window
    // and a plain box.
    Gtk::Widget& list_;
};

// A provider added to one widget's style context does not reach its children, so the "*" selector
// styles this widget alone and the card's padding is not repeated inside it.
void addCss(Gtk::Widget& widget, const std::string& css) {
    auto provider = Gtk::CssProvider::create();
    provider->load_from_data(css);
    widget.get_style_context()->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

std::string cssRgb(vondi::Argb color) {
    char buffer[32];
    // Alpha is dropped; the result is seven characters, such as "#1a1c1c".
    std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", vondi::redOf(color), vondi::greenOf(color),
                  vondi::blueOf(color));
    return buffer;
}

Gtk::Widget* icon(std::string_view name, int size, vondi::Argb color) {
    Gtk::Widget* widget = Gtk::manage(Glib::wrap(vondi::materialIcon(name, size)));
    addCss(*widget, "* { color: " + cssRgb(color) + "; }");
    // Keeps the icon beside the first line when an entry's text wraps. The title row overrides
    // this with centring.
    widget->set_valign(Gtk::ALIGN_START);
    return widget;
}

Gtk::Label* styledLabel(const std::string& text, const vondi::TextStyle& style, int weight, vondi::Argb fallback) {
    auto* label = Gtk::manage(new Gtk::Label(text));
    label->set_xalign(0.0f);
    label->set_line_wrap(true);
    // Breaks inside a word that is too long for the line, so one long token cannot force the label
    // wide.
    label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    // The style's own size and colour win; 14 and the fallback apply only where it has none. The
    // weight is always the caller's.
    setLabelStyle(*label, style.fontSize.value_or(14), weight, style.color.value_or(fallback));
    return label;
}

}  // namespace

Gtk::Widget* makeWhatsNewDialogContent(const Gtk::Widget& themed, const Changelog& changelog,
                                       std::function<void()> onClose) {
    const vondi::AppThemeData& theme = vondi::appThemeOf(themed);
    const vondi::ColorScheme& scheme = theme.colorScheme;
    const vondi::TextTheme& text = theme.textTheme;

    auto* card = Gtk::manage(new WhatsNewCard());
    card->set_name("whats_new_dialog");
    card->set_halign(Gtk::ALIGN_CENTER);
    card->set_valign(Gtk::ALIGN_CENTER);
    card->set_margin_start(24);
    card->set_margin_end(24);
    card->set_margin_top(24);
    card->set_margin_bottom(24);
    addCss(*card, "* { background-color: " + cssRgb(scheme.surfaceContainerHigh) +
                      "; border-radius: " + std::to_string(static_cast<int>(vondi::AppShape::lg)) +
                      "px; padding: 24px; }");

    auto* titleRow = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    Gtk::Widget* titleIcon = icon("auto_awesome", 22, scheme.primary);
    titleIcon->set_valign(Gtk::ALIGN_CENTER);
    titleRow->pack_start(*titleIcon, Gtk::PACK_SHRINK);
    Gtk::Label* title = styledLabel("What's New", text.titleLarge, 700, scheme.onSurface);
    title->set_name("whats_new_title");
    titleRow->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
    card->pack_start(*titleRow, Gtk::PACK_SHRINK);

    auto* list = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    list->set_name("whats_new_list");
    // Versions and entries appear in the order given. An empty changelog still yields the title,
    // an empty list and the button.
    for (const ChangelogVersion& version : changelog) {
        auto* section = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
        section->set_name("whats_new_version");
        section->set_margin_bottom(12);
        Gtk::Label* heading =
            styledLabel("Version " + version.version, text.titleSmall, 600, scheme.onSurface);
        heading->set_margin_bottom(8);
        section->pack_start(*heading, Gtk::PACK_SHRINK);
        for (const ChangelogEntry& entry : version.entries) {
            auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
            row->set_name("whats_new_entry");
            row->set_margin_bottom(6);
            row->pack_start(*icon(changeCategoryIcon(entry.category), 16, changeCategoryColor(entry.category)),
                            Gtk::PACK_SHRINK);
            MarkdownStyleSheet sheet;
            sheet.p = text.bodyMedium;
            if (!sheet.p.color) sheet.p.color = scheme.onSurface;
            sheet.a.color = scheme.primary;
            // The row's bottom margin already separates entries.
            sheet.blockSpacing = 0;
            Gtk::Widget* description = makeAppMarkdownBody({.data = entry.description, .styleSheet = sheet});
            description->set_hexpand(true);
            row->pack_start(*description, Gtk::PACK_EXPAND_WIDGET);
            section->pack_start(*row, Gtk::PACK_SHRINK);
        }
        list->pack_start(*section, Gtk::PACK_SHRINK);
    }
    auto* scroller = Gtk::manage(new ListScroller(*list));
    scroller->set_name("whats_new_scroller");
    scroller->set_margin_top(20);
    // The only child of the card that expands, so the title and button keep their height and the
    // list takes up the slack.
    card->pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);

    auto* gotIt = Gtk::manage(new Gtk::Button("Got it"));
    gotIt->set_name("whats_new_got_it_button");
    gotIt->get_style_context()->add_class("filled");
    gotIt->set_halign(Gtk::ALIGN_END);
    gotIt->set_margin_top(8);
    // The handler owns the callback, and an empty one is accepted. It runs on every click, so the
    // callback itself has to cope with repeats.
    gotIt->signal_clicked().connect([onClose = std::move(onClose)] {
        if (onClose) onClose();
    });
    card->pack_start(*gotIt, Gtk::PACK_SHRINK);
    // GTK 3 widgets start hidden.
    card->show_all();
    return card;
}

engine::Future<void> WhatsNewDialog::show(Gtk::Widget& context, Changelog changelog) {
    auto* layer = engine::ui::OverlayLayer::of(context);
    if (!layer) throw std::runtime_error("No dialog layer to show What's New on");
    struct State {
        engine::ui::OverlayLayer* layer = nullptr;
        // Known only once openEntry returns; the button's callback reads it through the state at
        // click time.
        std::uint64_t entry = 0;
        engine::Completer<void> closed;
    };
    auto state = std::make_shared<State>();
    state->layer = layer;
    // A weak pointer, so the card does not keep the state alive. A click after the state has gone
    // does nothing.
    Gtk::Widget* content = makeWhatsNewDialogContent(context, changelog, [weak = std::weak_ptr<State>(state)] {
        auto s = weak.lock();
        if (!s || s->closed.isCompleted()) return;
        s->layer->closeEntry(s->entry);
        s->closed.complete();
    });
    // Holds the state strongly, so the completer still exists whenever the layer reports the entry
    // closed.
    state->entry = layer->openEntry(context, *content, {.name = "whats_new_dialog_entry"}, [state] {
        if (!state->closed.isCompleted()) state->closed.complete();
    });
    co_await state->closed.future();
}

}  // namespace quillory
