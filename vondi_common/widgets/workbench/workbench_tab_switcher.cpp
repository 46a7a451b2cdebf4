#include "vondi_common/widgets/workbench/workbench_tab_switcher.h"

#include "engine/embedding/fl_view.h"
#include "engine/ui/overlay_layer.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_roles.h"
#include "vondi_common/widgets/workbench/workbench_keyboard.h"

#include <gtkmm/adjustment.h>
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

// The switcher of a window: a popup window of its own above the workbench's
// window, in a window group of its own, so that opening it draws only its rows
// (in GTK 3 a widget over the content has the content beneath drawn again in
// the window's one pass, and a grab in the window's group restyles every
// widget there). It takes the workbench window's keys at that window, and a
// press anywhere in that window before its widgets see it. Between openings it
// stays realized and hidden, its rows kept, so an opening changes the rows'
// texts in place and maps it: no window, widgets or styles made again.
class TabSwitcherWindow : public Gtk::Window {
public:
    TabSwitcherWindow() : Gtk::Window(Gtk::WINDOW_POPUP) {
        set_type_hint(Gdk::WINDOW_TYPE_HINT_POPUP_MENU);
        set_resizable(false);
        surface_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
        styleSwitcherPart(*surface_, "workbench-switcher");
        applyThemeRole(GTK_WIDGET(surface_->gobj()), ThemeRole::surfaceContainerHigh);

        scroller_ = Gtk::make_managed<Gtk::ScrolledWindow>();
        scroller_->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        scroller_->set_propagate_natural_height(true);
        // The list's padding scrolls with it, inside the limit.
        scroller_->set_max_content_height(kSwitcherMaxHeight);
        list_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
        list_->set_margin_top(kSwitcherListPadding);
        list_->set_margin_bottom(kSwitcherListPadding);
        scroller_->add(*list_);
        surface_->pack_start(*scroller_, true, true);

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
        group_ = gtk_window_group_new();
        gtk_window_group_add_window(group_, gobj());
    }

    ~TabSwitcherWindow() override {
        deleting_ = true;
        finish(std::nullopt);
        if (beside_) g_object_unref(beside_);
        if (group_) g_object_unref(group_);
    }

    // The one kept for a workbench window (made on its first opening, gone
    // with that window), or a window of one opening for a context in none.
    static TabSwitcherWindow& of(GtkWidget* toplevel) {
        static const GQuark key = g_quark_from_static_string("vondi-workbench-tab-switcher");
        if (!GTK_IS_WINDOW(toplevel)) {
            auto* once = new TabSwitcherWindow();
            once->disposable_ = true;
            return *once;
        }
        if (auto* kept = static_cast<TabSwitcherWindow*>(g_object_get_qdata(G_OBJECT(toplevel), key))) return *kept;
        auto* made = new TabSwitcherWindow();
        made->set_transient_for(*Glib::wrap(GTK_WINDOW(toplevel)));
        g_object_set_qdata_full(G_OBJECT(toplevel), key, made,
                                [](gpointer data) { delete static_cast<TabSwitcherWindow*>(data); });
        return *made;
    }

    // Shows rows at the top centre of the layer, as wide as the layer allows,
    // and starts taking the keys and presses. An opening still open is cancelled first.
    engine::Future<std::optional<std::size_t>> open(const std::vector<WorkbenchSwitcherRow>& rows, bool holding,
                                                    bool reverse, const std::string& keyPrefix,
                                                    engine::ui::OverlayLayer& layer, Gtk::Widget& context) {
        finish(std::nullopt);
        completer_ = engine::Completer<std::optional<std::size_t>>();
        auto result = completer_.future();
        closed_ = false;
        holding_ = holding;
        count_ = rows.size();
        selected_ = reverse ? count_ - 1 : (count_ >= 2 ? 1 : 0);
        set_name(keyPrefix + "_tab_switcher");
        for (std::size_t i = 0; i < rows.size(); ++i) showRow(i, rows[i], keyPrefix);
        // Rows an earlier opening had beyond these: hidden, named for none of its tabs.
        for (std::size_t i = rows.size(); i < rows_.size(); ++i) {
            rows_[i].box->set_name("workbench_switcher_spare_row");
            rows_[i].box->hide();
        }
        highlight();
        scroller_->get_vadjustment()->set_value(0);

        GtkWidget* toplevel = gtk_widget_get_toplevel(context.gobj());
        if (GTK_IS_WINDOW(toplevel)) {
            window_ = toplevel;
            g_object_add_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
            // After the record of held keys, which it reads.
            WorkbenchKeyboard::follow(window_);
            keyHandlers_[0] = g_signal_connect(window_, "key-press-event", G_CALLBACK(onKey), this);
            keyHandlers_[1] = g_signal_connect(window_, "key-release-event", G_CALLBACK(onKey), this);
            // Seen before any widget of the window: a press beside the switcher closes it and goes no further.
            if (!beside_) {
                beside_ = gtk_gesture_multi_press_new(window_);
                gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(beside_), 0);
                g_signal_connect(beside_, "pressed", G_CALLBACK(onPressBeside), this);
            }
            gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(beside_), GTK_PHASE_CAPTURE);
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
        return result;
    }

protected:
    void on_size_allocate(Gtk::Allocation& allocation) override {
        Gtk::Window::on_size_allocate(allocation);
        if (shadowRoom_ == 0) cutCorners(allocation.get_width(), allocation.get_height());
    }

private:
    // A row's widgets, kept between openings.
    struct Row {
        Gtk::EventBox* box = nullptr;
        Gtk::Box* line = nullptr;
        Gtk::Widget* icon = nullptr;
        std::string iconName;
        Gtk::Label* title = nullptr;
        Gtk::Label* detail = nullptr;
    };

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

    Row makeRow(std::size_t index) {
        Row row;
        row.box = Gtk::make_managed<Gtk::EventBox>();
        row.box->set_size_request(-1, kSwitcherRowHeight);
        styleSwitcherPart(*row.box, "workbench-switcher-row");
        row.line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        row.line->set_margin_start(12);
        row.line->set_margin_end(12);
        row.title = Gtk::make_managed<Gtk::Label>();
        row.title->set_ellipsize(Pango::ELLIPSIZE_END);
        row.title->set_xalign(0);
        row.title->set_single_line_mode(true);
        styleSwitcherPart(*row.title, "workbench-switcher-title");
        row.line->pack_start(*row.title, true, true);
        row.detail = Gtk::make_managed<Gtk::Label>();
        styleSwitcherPart(*row.detail, "workbench-switcher-detail");
        applyThemeRole(GTK_WIDGET(row.detail->gobj()), ThemeRole::onSurfaceVariant);
        row.line->pack_end(*row.detail, false, false);
        row.box->add(*row.line);
        row.box->add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
        // Chosen on release, as a click on a button is.
        row.box->signal_button_press_event().connect([](GdkEventButton*) { return true; });
        row.box->signal_button_release_event().connect([this, index](GdkEventButton* event) {
            if (event->button == 1 && index < count_) finish(index);
            return true;
        });
        row.line->show_all();
        list_->pack_start(*row.box, false, false);
        return row;
    }

    // Row index showing row, its widgets made the first time an opening has that many rows.
    void showRow(std::size_t index, const WorkbenchSwitcherRow& shown, const std::string& keyPrefix) {
        if (index == rows_.size()) rows_.push_back(makeRow(index));
        Row& row = rows_[index];
        row.box->set_name(keyPrefix + "_tab_switcher_" + shown.id);
        if (!row.icon || row.iconName != shown.icon) {
            if (row.icon) gtk_widget_destroy(GTK_WIDGET(row.icon->gobj()));
            row.icon = Glib::wrap(materialIcon(shown.icon, 15));
            row.iconName = shown.icon;
            row.icon->set_valign(Gtk::ALIGN_CENTER);
            row.line->pack_start(*row.icon, false, false);
            row.line->reorder_child(*row.icon, 0);
            row.icon->show();
        }
        if (row.title->get_text() != shown.title) row.title->set_text(shown.title);
        if (shown.detail) {
            if (row.detail->get_text() != *shown.detail) row.detail->set_text(*shown.detail);
            row.detail->show();
        } else {
            row.detail->hide();
        }
        row.box->show();
    }

    void highlight() {
        const char* selectedClass = themeRoleClass(ThemeRole::primaryContainer);
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            auto style = rows_[i].box->get_style_context();
            if (i == selected_) {
                if (!style->has_class(selectedClass)) applyThemeRole(GTK_WIDGET(rows_[i].box->gobj()), ThemeRole::primaryContainer);
            } else if (style->has_class(selectedClass)) {
                style->remove_class(selectedClass);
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
        // Kept for the next opening (this may run inside its own signal), but idle.
        if (beside_) gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(beside_), GTK_PHASE_NONE);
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

    // Acts once an opening, however it closes: hidden at once, kept for the
    // next opening (a window of one opening is deleted on an idle turn, as
    // it may be inside one of its own handlers now).
    void finish(std::optional<std::size_t> result) {
        if (closed_) return;
        closed_ = true;
        disconnect();
        if (!deleting_) hide();
        auto completer = completer_;
        completer.complete(result);
        if (disposable_ && !deleting_) {
            deleting_ = true;
            Glib::signal_idle().connect_once([this] { delete this; });
        }
    }

    bool holding_ = false;
    bool disposable_ = false;
    std::size_t count_ = 0;
    std::size_t selected_ = 0;
    bool closed_ = true;
    bool counted_ = false;
    bool deleting_ = false;
    int shadowRoom_ = 0;
    int cutWidth_ = 0;
    int cutHeight_ = 0;
    Gtk::Box* surface_ = nullptr;
    Gtk::ScrolledWindow* scroller_ = nullptr;
    Gtk::Box* list_ = nullptr;
    std::vector<Row> rows_;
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
    return TabSwitcherWindow::of(gtk_widget_get_toplevel(context.gobj()))
        .open(rows, holding, reverse, keyPrefix, *layer, context);
}

}  // namespace vondi
