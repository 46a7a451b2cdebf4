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
#include <gtkmm/window.h>
#include <gdkmm/screen.h>
#include <gdkmm/visual.h>
#include <glibmm/main.h>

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
constexpr int kSwitcherCornerRadius = 12;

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

// Switchers open now, in any window: the workbench's shortcuts rest meanwhile.
int openSwitchers = 0;

// An open switcher: a popup window of its own above the workbench's window,
// in a window group of its own, so that opening it draws only its rows (in
// GTK 3 a widget over the content has the content beneath drawn again in the
// window's one pass, and a grab in the window's group restyles every widget
// there). It takes the workbench window's keys at that window, and a press
// anywhere in that window before its widgets see it.
class TabSwitcherWindow : public Gtk::Window {
public:
    TabSwitcherWindow(std::vector<WorkbenchSwitcherRow> rows, bool holding, bool reverse, const std::string& keyPrefix)
        : Gtk::Window(Gtk::WINDOW_POPUP), holding_(holding), count_(rows.size()) {
        set_name(keyPrefix + "_tab_switcher");
        set_type_hint(Gdk::WINDOW_TYPE_HINT_POPUP_MENU);
        set_resizable(false);
        surface_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
        styleSwitcherPart(*surface_, "workbench-switcher");
        applyThemeRole(GTK_WIDGET(surface_->gobj()), ThemeRole::surfaceContainerHigh);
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
        surface_->pack_start(*scroller, true, true);
        highlight();

        // With a compositor the window is see-through around the surface and
        // room is left for its shadow; without one its corners are cut away.
        auto screen = get_screen();
        if (auto visual = screen->get_rgba_visual(); visual && screen->is_composited()) {
            gtk_widget_set_visual(GTK_WIDGET(gobj()), visual->gobj());
            set_app_paintable(true);
            shadowRoom_ = kSwitcherSideMargin;
            surface_->set_margin_start(shadowRoom_);
            surface_->set_margin_end(shadowRoom_);
            surface_->set_margin_bottom(shadowRoom_);
        }
        add(*surface_);
        surface_->show_all();
    }

    ~TabSwitcherWindow() override {
        deleting_ = true;
        finish(std::nullopt);
        disconnect();
        if (beside_) g_object_unref(beside_);
        if (group_) g_object_unref(group_);
    }

    engine::Future<std::optional<std::size_t>> result() const { return completer_.future(); }

    // Places it at the top centre of the layer, as wide as the layer allows,
    // and starts taking the keys and presses.
    void open(engine::ui::OverlayLayer& layer, Gtk::Widget& context) {
        GtkWidget* toplevel = gtk_widget_get_toplevel(context.gobj());
        group_ = gtk_window_group_new();
        gtk_window_group_add_window(group_, gobj());
        if (GTK_IS_WINDOW(toplevel)) {
            set_transient_for(*Glib::wrap(GTK_WINDOW(toplevel)));
            window_ = toplevel;
            g_object_add_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
            // After the record of held keys, which it reads.
            WorkbenchKeyboard::follow(window_);
            keyHandlers_[0] = g_signal_connect(window_, "key-press-event", G_CALLBACK(onKey), this);
            keyHandlers_[1] = g_signal_connect(window_, "key-release-event", G_CALLBACK(onKey), this);
            // Seen before any widget of the window: a press beside the switcher closes it and goes no further.
            beside_ = gtk_gesture_multi_press_new(window_);
            gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(beside_), 0);
            gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(beside_), GTK_PHASE_CAPTURE);
            g_signal_connect(beside_, "pressed", G_CALLBACK(onPressBeside), this);
        }
        const int layerWidth = layer.get_allocated_width();
        surface_->set_size_request(std::max(0, std::min(kSwitcherMaxWidth, layerWidth - 2 * kSwitcherSideMargin)), -1);
        int x = 0;
        int y = 0;
        if (GdkWindow* below = gtk_widget_get_window(GTK_WIDGET(layer.gobj()))) {
            gdk_window_get_origin(below, &x, &y);
            if (!layer.get_has_window()) {
                Gtk::Allocation at = layer.get_allocation();
                x += at.get_x();
                y += at.get_y();
            }
        }
        int least = 0;
        int width = 0;
        surface_->get_preferred_width(least, width);
        move(x + (layerWidth - width) / 2 - shadowRoom_, y + kSwitcherTop);

        // The host view's lifecycle: the window losing focus cancels.
        for (GtkWidget* w = context.gobj(); w; w = gtk_widget_get_parent(w)) {
            if (g_signal_lookup("lifecycle-state-changed", G_OBJECT_TYPE(w)) != 0) {
                lifecycleView_ = w;
                g_object_add_weak_pointer(G_OBJECT(lifecycleView_), reinterpret_cast<gpointer*>(&lifecycleView_));
                lifecycleHandler_ = g_signal_connect(w, "lifecycle-state-changed", G_CALLBACK(onLifecycle), this);
                break;
            }
        }
        // The opener leaving the screen takes the switcher with it.
        opener_ = GTK_WIDGET(context.gobj());
        g_object_add_weak_pointer(G_OBJECT(opener_), reinterpret_cast<gpointer*>(&opener_));
        openerHandler_ = g_signal_connect(opener_, "unmap", G_CALLBACK(onOpenerGone), this);

        if (holding_) tick_ = gtk_widget_add_tick_callback(GTK_WIDGET(gobj()), onFirstFrame, this, nullptr);
        ++openSwitchers;
        counted_ = true;
        show();
    }

protected:
    void on_size_allocate(Gtk::Allocation& allocation) override {
        Gtk::Window::on_size_allocate(allocation);
        if (shadowRoom_ == 0) cutCorners(allocation.get_width(), allocation.get_height());
    }

private:
    // The window's shape: the surface's rounded rectangle.
    void cutCorners(int width, int height) {
        GdkWindow* own = gtk_widget_get_window(GTK_WIDGET(gobj()));
        if (!own || width <= 0 || height <= 0 || (width == cutWidth_ && height == cutHeight_)) return;
        cutWidth_ = width;
        cutHeight_ = height;
        cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A1, width, height);
        cairo_t* cr = cairo_create(mask);
        const double r = kSwitcherCornerRadius;
        cairo_new_sub_path(cr);
        cairo_arc(cr, width - r, r, r, -G_PI / 2, 0);
        cairo_arc(cr, width - r, height - r, r, 0, G_PI / 2);
        cairo_arc(cr, r, height - r, r, G_PI / 2, G_PI);
        cairo_arc(cr, r, r, r, G_PI, 3 * G_PI / 2);
        cairo_close_path(cr);
        cairo_fill(cr);
        cairo_destroy(cr);
        cairo_region_t* region = gdk_cairo_region_create_from_surface(mask);
        gdk_window_shape_combine_region(own, region, 0, 0);
        cairo_region_destroy(region);
        cairo_surface_destroy(mask);
    }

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
            if (event->button == 1) finish(index);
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

    static void onPressBeside(GtkGestureMultiPress* gesture, gint, gdouble, gdouble, gpointer self) {
        auto* view = static_cast<TabSwitcherWindow*>(self);
        if (view->closed_) return;
        gtk_gesture_set_state(GTK_GESTURE(gesture), GTK_EVENT_SEQUENCE_CLAIMED);
        view->finish(std::nullopt);
    }

    static gboolean onKey(GtkWidget*, GdkEventKey* event, gpointer self) {
        return static_cast<TabSwitcherWindow*>(self)->handleKey(*event) ? TRUE : FALSE;
    }

    bool handleKey(const GdkEventKey& event) {
        if (closed_) return false;
        if (event.type == GDK_KEY_RELEASE) {
            if (holding_ && !WorkbenchKeyboard::isPressed(WorkbenchSwitcherModifier::control)) {
                finish(selected_);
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
            finish(selected_);
        } else if (event.keyval == GDK_KEY_Escape) {
            finish(std::nullopt);
        }
        // Every key stops here while it is open: none reaches the workbench.
        return true;
    }

    static void onLifecycle(GtkWidget*, gint state, gpointer self) {
        if (state != FL_APP_LIFECYCLE_STATE_RESUMED) static_cast<TabSwitcherWindow*>(self)->finish(std::nullopt);
    }

    static void onOpenerGone(GtkWidget*, gpointer self) { static_cast<TabSwitcherWindow*>(self)->finish(std::nullopt); }

    static gboolean onFirstFrame(GtkWidget*, GdkFrameClock*, gpointer self) {
        auto* view = static_cast<TabSwitcherWindow*>(self);
        view->tick_ = 0;
        // Control let go before the switcher showed: a quick Control+Tab.
        if (view->holding_ && !WorkbenchKeyboard::isPressed(WorkbenchSwitcherModifier::control)) {
            view->finish(view->selected_);
        }
        return G_SOURCE_REMOVE;
    }

    void disconnect() {
        if (counted_) {
            --openSwitchers;
            counted_ = false;
        }
        if (window_) {
            for (gulong& handler : keyHandlers_) {
                if (handler) g_signal_handler_disconnect(window_, handler);
                handler = 0;
            }
            g_object_remove_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
            window_ = nullptr;
        }
        // Left in place until the window goes (this may run inside its own signal), but idle.
        if (beside_) {
            g_signal_handlers_disconnect_by_data(beside_, this);
            gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(beside_), GTK_PHASE_NONE);
        }
        if (lifecycleView_) {
            g_signal_handler_disconnect(lifecycleView_, lifecycleHandler_);
            g_object_remove_weak_pointer(G_OBJECT(lifecycleView_), reinterpret_cast<gpointer*>(&lifecycleView_));
            lifecycleView_ = nullptr;
        }
        if (opener_) {
            g_signal_handler_disconnect(opener_, openerHandler_);
            g_object_remove_weak_pointer(G_OBJECT(opener_), reinterpret_cast<gpointer*>(&opener_));
            opener_ = nullptr;
        }
        if (tick_) {
            gtk_widget_remove_tick_callback(GTK_WIDGET(gobj()), tick_);
            tick_ = 0;
        }
    }

    // Acts once, however the switcher closes: hidden at once, deleted on an
    // idle turn (it may be inside one of its own handlers now).
    void finish(std::optional<std::size_t> result) {
        if (closed_) return;
        closed_ = true;
        disconnect();
        completer_.complete(result);
        if (!deleting_) {
            hide();
            Glib::signal_idle().connect_once([this] {
                deleting_ = true;
                delete this;
            });
        }
    }

    bool holding_;
    std::size_t count_;
    std::size_t selected_ = 0;
    bool closed_ = false;
    bool counted_ = false;
    bool deleting_ = false;
    int shadowRoom_ = 0;
    int cutWidth_ = 0;
    int cutHeight_ = 0;
    Gtk::Box* surface_ = nullptr;
    std::vector<Gtk::EventBox*> rows_;
    engine::Completer<std::optional<std::size_t>> completer_;
    GtkWindowGroup* group_ = nullptr;
    GtkWidget* window_ = nullptr;
    gulong keyHandlers_[2] = {0, 0};
    GtkGesture* beside_ = nullptr;
    GtkWidget* lifecycleView_ = nullptr;
    gulong lifecycleHandler_ = 0;
    GtkWidget* opener_ = nullptr;
    gulong openerHandler_ = 0;
    guint tick_ = 0;
};

}  // namespace

bool workbenchTabSwitcherOpen() { return openSwitchers > 0; }

engine::Future<std::optional<std::size_t>> showWorkbenchTabSwitcherRows(Gtk::Widget& context,
                                                                       std::vector<WorkbenchSwitcherRow> rows,
                                                                       bool reverse, std::string keyPrefix) {
    auto* layer = engine::ui::OverlayLayer::of(context);
    if (rows.empty() || !layer) return engine::makeReadyFuture(std::optional<std::size_t>());
    const bool holding = WorkbenchKeyboard::isPressed(WorkbenchSwitcherModifier::control);
    // Owns itself: it deletes itself once closed.
    auto* window = new TabSwitcherWindow(std::move(rows), holding, reverse, keyPrefix);
    auto result = window->result();
    window->open(*layer, context);
    return result;
}

}  // namespace vondi
