#include "vondi_common/widgets/workbench/workbench_tab_switcher.h"

#include "engine/embedding/fl_view.h"
#include "engine/ui/overlay_layer.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_roles.h"
#include "vondi_common/widgets/workbench/workbench_keyboard.h"

#include <gtkmm/box.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stylecontext.h>
#include <gdkmm/screen.h>

#include <algorithm>
#include <memory>

namespace vondi {

namespace {

constexpr int kSwitcherRowHeight = 40;
constexpr int kSwitcherMaxWidth = 360;
constexpr int kSwitcherMaxHeight = 420;
constexpr int kSwitcherSideMargin = 16;
constexpr int kSwitcherTop = 80;
constexpr int kSwitcherListPadding = 4;

// One screen-wide sheet: a sheet on each row and label would style each apart
// (GTK shares computed styles only between widgets of one sheet set), and the
// descendant rules below reach the list only from there.
void registerSwitcherStyle() {
    static const auto provider = [] {
        auto css = Gtk::CssProvider::create();
        css->load_from_data(
            ".workbench-switcher { border-radius: 12px; box-shadow: 0 4px 16px rgba(0, 0, 0, 0.35); }"
            // The list's own backgrounds would square the surface's corners.
            ".workbench-switcher scrolledwindow, .workbench-switcher viewport { background-color: transparent; }"
            ".workbench-switcher-row { border-radius: 8px; margin: 0 4px; transition: background-color 200ms ease; }"
            ".workbench-switcher-title { font-size: 14px; }"
            ".workbench-switcher-detail { font-size: 11px; }");
        Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), css,
                                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        return css;
    }();
    (void)provider;
}

void styleSwitcherPart(Gtk::Widget& widget, const char* styleClass) {
    registerSwitcherStyle();
    widget.get_style_context()->add_class(styleClass);
}

// The view of an open switcher; it lives until the layer drops its entry.
class TabSwitcherView : public Gtk::Box {
public:
    TabSwitcherView(std::vector<WorkbenchSwitcherRow> rows, bool holding, bool reverse, const std::string& keyPrefix)
        : Gtk::Box(Gtk::ORIENTATION_VERTICAL), holding_(holding), count_(rows.size()) {
        styleSwitcherPart(*this, "workbench-switcher");
        applyThemeRole(GTK_WIDGET(gobj()), ThemeRole::surfaceContainerHigh);
        selected_ = reverse ? count_ - 1 : (count_ >= 2 ? 1 : 0);

        auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
        scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        scroller->set_propagate_natural_height(true);
        // The list's padding scrolls with it, inside the limit.
        scroller->set_max_content_height(kSwitcherMaxHeight);
        auto* list = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
        list->set_margin_top(kSwitcherListPadding);
        list->set_margin_bottom(kSwitcherListPadding);
        for (std::size_t i = 0; i < rows.size(); ++i) list->pack_start(*makeRow(rows[i], i, keyPrefix), false, false);
        scroller->add(*list);
        pack_start(*scroller, true, true);
        highlight();
    }

    ~TabSwitcherView() override {
        *alive_ = false;
        finish(std::nullopt, false);
    }

    std::shared_ptr<const bool> aliveToken() const { return alive_; }

    engine::Future<std::optional<std::size_t>> result() const { return completer_.future(); }

    void attach(engine::ui::OverlayLayer& layer, std::uint64_t entryId, Gtk::Widget& context) {
        layer_ = &layer;
        entryId_ = entryId;
        if (GtkWidget* toplevel = gtk_widget_get_toplevel(context.gobj()); GTK_IS_WINDOW(toplevel)) {
            WorkbenchKeyboard::follow(toplevel);
            window_ = toplevel;
            g_object_add_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
            keyHandlers_[0] = g_signal_connect(window_, "key-press-event", G_CALLBACK(onKey), this);
            keyHandlers_[1] = g_signal_connect(window_, "key-release-event", G_CALLBACK(onKey), this);
        }
        // The host view's lifecycle: the window losing focus cancels.
        for (GtkWidget* w = context.gobj(); w; w = gtk_widget_get_parent(w)) {
            if (g_signal_lookup("lifecycle-state-changed", G_OBJECT_TYPE(w)) != 0) {
                lifecycleView_ = w;
                g_object_add_weak_pointer(G_OBJECT(lifecycleView_), reinterpret_cast<gpointer*>(&lifecycleView_));
                lifecycleHandler_ = g_signal_connect(w, "lifecycle-state-changed", G_CALLBACK(onLifecycle), this);
                break;
            }
        }
        if (holding_) {
            tick_ = gtk_widget_add_tick_callback(GTK_WIDGET(gobj()), onFirstFrame, this, nullptr);
        }
    }

    // The entry went away other than through close (a click beside it, the
    // opener or the layer going): none.
    void dismissed() { finish(std::nullopt, false); }

    std::size_t selected() const { return selected_; }

private:
    Gtk::Widget* makeRow(const WorkbenchSwitcherRow& row, std::size_t index, const std::string& keyPrefix) {
        auto* box = Gtk::make_managed<Gtk::EventBox>();
        box->set_name(keyPrefix + "_tab_switcher_" + row.id);
        box->set_size_request(-1, kSwitcherRowHeight);
        styleSwitcherPart(*box, "workbench-switcher-row");
        auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        line->set_margin_start(12);
        line->set_margin_end(12);
        auto* icon = Glib::wrap(materialIcon(row.icon, 15));
        icon->set_valign(Gtk::ALIGN_CENTER);
        line->pack_start(*icon, false, false);
        auto* title = Gtk::make_managed<Gtk::Label>(row.title);
        title->set_ellipsize(Pango::ELLIPSIZE_END);
        title->set_xalign(0);
        title->set_single_line_mode(true);
        styleSwitcherPart(*title, "workbench-switcher-title");
        line->pack_start(*title, true, true);
        if (row.detail) {
            auto* detail = Gtk::make_managed<Gtk::Label>(*row.detail);
            styleSwitcherPart(*detail, "workbench-switcher-detail");
            applyThemeRole(GTK_WIDGET(detail->gobj()), ThemeRole::onSurfaceVariant);
            line->pack_end(*detail, false, false);
        }
        box->add(*line);
        box->add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
        // Chosen on release, as a click on a button is.
        box->signal_button_press_event().connect([](GdkEventButton*) { return true; });
        box->signal_button_release_event().connect([this, index](GdkEventButton* event) {
            if (event->button == 1) finish(index, true);
            return true;
        });
        rows_.push_back(box);
        return box;
    }

    void highlight() {
        const char* selectedClass = themeRoleClass(ThemeRole::primaryContainer);
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            if (i == selected_) {
                applyThemeRole(GTK_WIDGET(rows_[i]->gobj()), ThemeRole::primaryContainer);
            } else {
                rows_[i]->get_style_context()->remove_class(selectedClass);
            }
        }
    }

    void step(int by) {
        const auto n = static_cast<long>(count_);
        selected_ = static_cast<std::size_t>(((static_cast<long>(selected_) + by) % n + n) % n);
        highlight();
    }

    static gboolean onKey(GtkWidget*, GdkEventKey* event, gpointer self) {
        return static_cast<TabSwitcherView*>(self)->handleKey(*event) ? TRUE : FALSE;
    }

    bool handleKey(const GdkEventKey& event) {
        if (closed_) return false;
        if (event.type == GDK_KEY_RELEASE) {
            if (holding_ && !WorkbenchKeyboard::isPressed(WorkbenchSwitcherModifier::control)) {
                finish(selected_, true);
                return true;
            }
            return false;
        }
        const guint position = WorkbenchKeyboard::positionSymbol(event);
        const bool shift = WorkbenchKeyboard::modifiers().shift;
        if (event.keyval == GDK_KEY_Tab || event.keyval == GDK_KEY_ISO_Left_Tab || event.keyval == GDK_KEY_KP_Tab ||
            position == GDK_KEY_grave) {
            step(shift ? -1 : +1);
        } else if (position == GDK_KEY_Down) {
            step(+1);
        } else if (position == GDK_KEY_Up) {
            step(-1);
        } else if (event.keyval == GDK_KEY_Return || event.keyval == GDK_KEY_KP_Enter) {
            finish(selected_, true);
        } else if (event.keyval == GDK_KEY_Escape) {
            finish(std::nullopt, true);
        } else {
            return false;
        }
        return true;
    }

    static void onLifecycle(GtkWidget*, gint state, gpointer self) {
        if (state != FL_APP_LIFECYCLE_STATE_RESUMED) static_cast<TabSwitcherView*>(self)->finish(std::nullopt, true);
    }

    static gboolean onFirstFrame(GtkWidget*, GdkFrameClock*, gpointer self) {
        auto* view = static_cast<TabSwitcherView*>(self);
        view->tick_ = 0;
        // Control let go before the switcher showed: a quick Control+Tab.
        if (view->holding_ && !WorkbenchKeyboard::isPressed(WorkbenchSwitcherModifier::control)) {
            view->finish(view->selected_, true);
        }
        return G_SOURCE_REMOVE;
    }

    void disconnect() {
        if (window_) {
            for (gulong& handler : keyHandlers_) {
                if (handler) g_signal_handler_disconnect(window_, handler);
                handler = 0;
            }
            g_object_remove_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
            window_ = nullptr;
        }
        if (lifecycleView_) {
            g_signal_handler_disconnect(lifecycleView_, lifecycleHandler_);
            g_object_remove_weak_pointer(G_OBJECT(lifecycleView_), reinterpret_cast<gpointer*>(&lifecycleView_));
            lifecycleView_ = nullptr;
        }
        if (tick_) {
            gtk_widget_remove_tick_callback(GTK_WIDGET(gobj()), tick_);
            tick_ = 0;
        }
    }

    // Acts once, however the switcher closes.
    void finish(std::optional<std::size_t> result, bool closeEntry) {
        if (closed_) return;
        closed_ = true;
        disconnect();
        if (closeEntry && layer_) layer_->closeEntry(entryId_);
        completer_.complete(result);
    }

    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool holding_;
    std::size_t count_;
    std::size_t selected_ = 0;
    bool closed_ = false;
    std::vector<Gtk::EventBox*> rows_;
    engine::Completer<std::optional<std::size_t>> completer_;
    engine::ui::OverlayLayer* layer_ = nullptr;
    std::uint64_t entryId_ = 0;
    GtkWidget* window_ = nullptr;
    gulong keyHandlers_[2] = {0, 0};
    GtkWidget* lifecycleView_ = nullptr;
    gulong lifecycleHandler_ = 0;
    guint tick_ = 0;
};

}  // namespace

engine::Future<std::optional<std::size_t>> showWorkbenchTabSwitcherRows(Gtk::Widget& context,
                                                                       std::vector<WorkbenchSwitcherRow> rows,
                                                                       bool reverse, std::string keyPrefix) {
    auto* layer = engine::ui::OverlayLayer::of(context);
    if (rows.empty() || !layer) return engine::makeReadyFuture(std::optional<std::size_t>());
    const bool holding = WorkbenchKeyboard::isPressed(WorkbenchSwitcherModifier::control);
    auto* view = Gtk::make_managed<TabSwitcherView>(std::move(rows), holding, reverse, keyPrefix);
    auto result = view->result();
    const int layerWidth = layer->get_allocated_width();
    view->set_size_request(std::max(0, std::min(kSwitcherMaxWidth, layerWidth - 2 * kSwitcherSideMargin)), -1);
    const auto id = layer->openEntry(context, *view,
                                     {.name = keyPrefix + "_tab_switcher",
                                      .barrierArgb = 0x00000000u,
                                      .barrierDismissible = true,
                                      .barrierLabel = "Dismiss",
                                      // It takes its keys at the window and lives while a key is held.
                                      .contentStaysSensitive = true,
                                      // Opened on a key press: only its own area is laid out and drawn.
                                      .inputOnlyBarrier = true},
                                     [view, alive = view->aliveToken()] {
                                         if (*alive) view->dismissed();
                                     });
    // Room for the surface's shadow inside the entry's frame.
    view->set_margin_start(kSwitcherSideMargin);
    view->set_margin_end(kSwitcherSideMargin);
    view->set_margin_bottom(kSwitcherSideMargin);
    // The layer centres an entry; the switcher sits at the top centre (its barrier is as small as it).
    if (auto* holder = view->get_parent()) {
        holder->set_valign(Gtk::ALIGN_START);
        if (auto* barrier = holder->get_parent()) {
            barrier->set_valign(Gtk::ALIGN_START);
            barrier->set_margin_top(kSwitcherTop);
        }
    }
    view->attach(*layer, id, context);
    return result;
}

}  // namespace vondi
