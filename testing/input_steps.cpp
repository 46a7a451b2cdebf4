#include "testing/input_steps.h"

#include "testing/loop.h"
#include "testing/widgets.h"

#include "engine/ui/drawn_text.h"

#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/combobox.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/menushell.h>
#include <gtkmm/switch.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>
#include <gtkmm/viewport.h>
#include <gtkmm/window.h>
#include <libsoup/soup.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace testing_support {

namespace {

// Requests sent through any of the program's sessions whose reply has not begun, each with
// the number it was sent as: a step waits only on those sent since it began (an event stream
// or a held reply from before is not its business).
struct Unanswered {
    std::mutex mutex;
    std::map<SoupMessage*, unsigned long long> waiting;
    unsigned long long sent = 0;
};

Unanswered& unanswered() {
    static auto* requests = new Unanswered;
    return *requests;
}

void answered(SoupMessage* message) {
    auto& requests = unanswered();
    std::lock_guard lock(requests.mutex);
    requests.waiting.erase(message);
}

gboolean onQueued(GSignalInvocationHint*, guint count, const GValue* params, gpointer) {
    if (count < 2) return TRUE;
    auto* message = static_cast<SoupMessage*>(g_value_get_object(&params[1]));
    {
        auto& requests = unanswered();
        std::lock_guard lock(requests.mutex);
        requests.waiting[message] = ++requests.sent;
    }
    // Watched once per message, however often it is sent.
    if (!g_object_get_data(G_OBJECT(message), "testing-step-watch")) {
        g_object_set_data(G_OBJECT(message), "testing-step-watch", GINT_TO_POINTER(1));
        g_signal_connect(message, "got-headers", G_CALLBACK(+[](SoupMessage* m, gpointer) { answered(m); }), nullptr);
        g_object_weak_ref(
            G_OBJECT(message), [](gpointer, GObject* gone) { answered(reinterpret_cast<SoupMessage*>(gone)); }, nullptr);
    }
    return TRUE;
}

gboolean onUnqueued(GSignalInvocationHint*, guint count, const GValue* params, gpointer) {
    if (count >= 2) answered(static_cast<SoupMessage*>(g_value_get_object(&params[1])));
    return TRUE;
}

void watchRequests() {
    static const bool watching = [] {
        // The class stays: its signals must exist before a hook can be added to them.
        g_type_class_ref(SOUP_TYPE_SESSION);
        g_signal_add_emission_hook(g_signal_lookup("request-queued", SOUP_TYPE_SESSION), 0, onQueued, nullptr, nullptr);
        g_signal_add_emission_hook(g_signal_lookup("request-unqueued", SOUP_TYPE_SESSION), 0, onUnqueued, nullptr,
                                   nullptr);
        return true;
    }();
    (void)watching;
}

unsigned long long sentSoFar() {
    auto& requests = unanswered();
    std::lock_guard lock(requests.mutex);
    return requests.sent;
}

bool unansweredSince(unsigned long long before) {
    auto& requests = unanswered();
    std::lock_guard lock(requests.mutex);
    for (const auto& [message, number] : requests.waiting) {
        if (number > before) return true;
    }
    return false;
}

}  // namespace

StepSettle::StepSettle() {
    watchRequests();
    sentBefore_ = sentSoFar();
}

bool StepSettle::wait(Gtk::Widget& root, std::chrono::milliseconds limit) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + limit;
    const auto left = [&] {
        return std::max(std::chrono::milliseconds(0),
                        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
    };
    const auto quiet = [&] { return !unansweredSince(sentBefore_) && loopIsQuiet(); };
    for (;;) {
        const unsigned long long sent = sentSoFar();
        if (!pumpUntil(quiet, left())) return false;
        // A frame lays out and draws what the answers built; what that sets off is waited for in turn.
        GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(root.gobj()));
        if (GdkFrameClock* clock = gtk_widget_get_mapped(top) ? gtk_widget_get_frame_clock(top) : nullptr) {
            const gint64 frame = gdk_frame_clock_get_frame_counter(clock);
            g_object_ref(clock);
            gtk_widget_queue_draw(top);
            const bool drawn = pumpUntil([&] { return gdk_frame_clock_get_frame_counter(clock) > frame; }, left());
            g_object_unref(clock);
            if (!drawn) return false;
        }
        pumpUntilIdle();
        if (sentSoFar() == sent && quiet()) return true;
    }
}

// The text a user reads in a named widget: a label's, an entry's, or the labels' under it.
std::string shownText(Gtk::Widget& widget) {
    if (auto* label = dynamic_cast<Gtk::Label*>(&widget)) return label->get_text();
    if (auto* entry = dynamic_cast<Gtk::Entry*>(&widget)) return entry->get_text();
    if (auto* view = dynamic_cast<Gtk::TextView*>(&widget)) return view->get_buffer()->get_text();
    std::string out;
    for (Gtk::Widget* inner : widgetTree(widget)) {
        // A text a widget draws itself reads as a label's, in its place among them.
        auto* label = dynamic_cast<Gtk::Label*>(inner);
        const char* drawn = label ? nullptr : engine::ui::drawnTextOf(*inner);
        const std::string text = label ? std::string(label->get_text()) : drawn ? std::string(drawn) : std::string();
        if (text.empty() || !inner->get_mapped()) continue;
        if (!out.empty()) out += " | ";
        out += text;
    }
    return out;
}

// As a user scrolls to what they click.
void scrollIntoView(Gtk::Widget& widget) {
    for (Gtk::Widget* up = widget.get_parent(); up; up = up->get_parent()) {
        auto* scrolled = dynamic_cast<Gtk::ScrolledWindow*>(up);
        if (!scrolled || !scrolled->get_child()) continue;
        // A viewport's own window moves with the scroll: places are taken in its content.
        Gtk::Widget* content = scrolled->get_child();
        if (auto* viewport = dynamic_cast<Gtk::Viewport*>(content); viewport && viewport->get_child()) {
            content = viewport->get_child();
        }
        int x = 0, y = 0;
        if (!widget.translate_coordinates(*content, 0, 0, x, y)) continue;
        // Sideways first, as along a row of tabs: only a widget that fits the page and is not all in it.
        auto across = scrolled->get_hadjustment();
        const int width = widget.get_allocated_width();
        const double left = across->get_value(), span = across->get_page_size();
        if (span > 0 && width <= span && (x < left || x + width > left + span)) {
            across->set_value(std::clamp(x - (span - width) / 2, across->get_lower(), across->get_upper() - span));
            pumpUntil(
                [&] {
                    int sx = 0, sy = 0;
                    return widget.translate_coordinates(*scrolled, 0, 0, sx, sy) && sx >= 0 &&
                           sx + width <= scrolled->get_allocated_width();
                },
                std::chrono::seconds(2));
        }
        auto adjustment = scrolled->get_vadjustment();
        const double top = adjustment->get_value();
        const double page = adjustment->get_page_size();
        const int height = widget.get_allocated_height();
        // In view and not under something floating over the page: left where it is.
        if (y >= top && y + height <= top + page && reachable(widget)) continue;
        // To the middle: bars laid over a page's edges cover its edges.
        const double middle = y - (page - height) / 2;
        adjustment->set_value(std::clamp(middle, adjustment->get_lower(), adjustment->get_upper() - page));
        // Until the page is laid out where it was scrolled to.
        pumpUntil(
            [&] {
                int sx = 0, sy = 0;
                return widget.translate_coordinates(*scrolled, 0, 0, sx, sy) && sy >= 0 &&
                       sy + height <= scrolled->get_allocated_height();
            },
            std::chrono::seconds(2));
    }
}

// A layout the frame clock still owes can move or reshape a widget after the loop went quiet
// (a card built in one shape takes its own at the next frame): input waits until a frame
// leaves the widget where it was. Returns whether the widget is still there.
bool waitUntilPlaced(Gtk::Widget& target) {
    GtkWidget* widget = GTK_WIDGET(target.gobj());
    g_object_add_weak_pointer(G_OBJECT(widget), reinterpret_cast<gpointer*>(&widget));
    const auto placeOf = [&](std::array<int, 4>& place) {
        GtkWidget* top = gtk_widget_get_toplevel(widget);
        return gtk_widget_translate_coordinates(widget, top, 0, 0, &place[0], &place[1]) &&
               ((place[2] = gtk_widget_get_allocated_width(widget)), (place[3] = gtk_widget_get_allocated_height(widget)), true);
    };
    for (int i = 0; i < 10 && widget; ++i) {
        std::array<int, 4> before{};
        GdkFrameClock* clock = gtk_widget_get_frame_clock(widget);
        if (!clock || !placeOf(before)) break;
        const gint64 frame = gdk_frame_clock_get_frame_counter(clock);
        gtk_widget_queue_draw(gtk_widget_get_toplevel(widget));
        g_object_ref(clock);
        pumpUntil([&] { return gdk_frame_clock_get_frame_counter(clock) > frame; }, std::chrono::milliseconds(500));
        g_object_unref(clock);
        pumpUntilIdle();
        std::array<int, 4> after{};
        if (!widget || !placeOf(after) || after == before) break;
    }
    const bool there = widget != nullptr;
    if (widget) g_object_remove_weak_pointer(G_OBJECT(widget), reinterpret_cast<gpointer*>(&widget));
    return there;
}

// One input step, as a user gives it: "name" clicks the named button (or
// taps the named widget) once it is drawn; "name=text" types text into the named field in place of what it
// holds; "name~" holds a press on the named widget (a long press); "name*2" activates it twice in quick
// succession; "@x:y" (or
// "@x,y") taps at that point of the window, "@x:y>x:y" drags from one point to the other.
bool runInputStep(const std::string& step, Gtk::Widget& root) {
    // "name*2": the same widget activated twice in quick succession (a double tap).
    if (step.size() > 2 && step.ends_with("*2") && step.find('=') == std::string::npos) {
        const std::string once = step.substr(0, step.size() - 2);
        return runInputStep(once, root) && runInputStep(once, root);
    }
    auto* window = dynamic_cast<Gtk::Window*>(root.get_toplevel());
    // "hold:Control_L+Tab": the keys go down in turn, the last one up again, the others stay held.
    if (step.rfind("hold:", 0) == 0) {
        if (!window) return false;
        std::vector<unsigned> keys;
        std::string rest = step.substr(5);
        for (std::size_t from = 0; from <= rest.size();) {
            const std::size_t plus = std::min(rest.find('+', from), rest.size());
            const unsigned keyval = gdk_keyval_from_name(rest.substr(from, plus - from).c_str());
            if (keyval == GDK_KEY_VoidSymbol || keyval == 0) return false;
            keys.push_back(keyval);
            from = plus + 1;
        }
        if (keys.empty()) return false;
        InputDriver driver(*window);
        for (unsigned keyval : keys) driver.keyPress(keyval);
        driver.keyRelease(keys.back());
        pumpUntilIdle();
        return true;
    }
    if (!step.empty() && step.front() == '@') {
        if (!window) return false;
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        std::string points = step.substr(1);
        std::replace(points.begin(), points.end(), ':', ',');
        InputDriver driver(*window);
        if (std::sscanf(points.c_str(), "%lf,%lf>%lf,%lf", &x1, &y1, &x2, &y2) == 4) {
            driver.drag({x1, y1}, {x2, y2}, 8);
            return true;
        }
        if (std::sscanf(points.c_str(), "%lf,%lf", &x1, &y1) != 2) return false;
        driver.click({x1, y1});
        return true;
    }
    // "name@x:y" and "name@x:y->x:y": fractions of the named widget.
    if (const auto at = step.find('@'); at != std::string::npos && at > 0 && step.find('=') == std::string::npos) {
        if (!window) return false;
        const std::string name = step.substr(0, at);
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        const int read = std::sscanf(step.c_str() + at + 1, "%lf:%lf->%lf:%lf", &x1, &y1, &x2, &y2);
        if (read != 2 && read != 4) return false;
        pumpUntil([&] {
            Gtk::Widget* found = findByName(root, name);
            return found && found->get_mapped() && found->get_allocated_width() > 1;
        });
        Gtk::Widget* found = findByName(root, name);
        if (found && !waitUntilPlaced(*found)) found = findByName(root, name);
        if (!found) return false;
        InputDriver driver(*window);
        const double w = found->get_allocated_width(), h = found->get_allocated_height();
        if (read == 4) driver.drag(driver.at(*found, x1 * w, y1 * h), driver.at(*found, x2 * w, y2 * h), 8);
        else driver.click(driver.at(*found, x1 * w, y1 * h));
        return true;
    }
    const bool hold = !step.empty() && step.back() == '~' && step.find('=') == std::string::npos;
    const auto equals = hold ? step.size() - 1 : step.find('=');
    const std::string path = step.substr(0, equals);
    // "outer/inner": the inner one under the outer one.
    auto lookupUnder = [&](Gtk::Widget& top) -> Gtk::Widget* {
        Gtk::Widget* at = &top;
        for (std::size_t start = 0; at && start <= path.size();) {
            const std::size_t end = std::min(path.find('/', start), path.size());
            at = findByName(*at, path.substr(start, end - start));
            start = end + 1;
        }
        return at;
    };
    // An open menu is a toplevel of its own: its entries are looked for there too.
    auto lookup = [&]() -> Gtk::Widget* {
        if (Gtk::Widget* found = lookupUnder(root)) return found;
        for (Gtk::Window* top : Gtk::Window::list_toplevels()) {
            if (top->get_visible() && top != window) {
                if (Gtk::Widget* found = lookupUnder(*top)) return found;
            }
        }
        return nullptr;
    };
    // Found once drawn, as a user would: a widget still being laid out has no place yet.
    pumpUntil([&] {
        Gtk::Widget* found = lookup();
        return found && found->get_mapped() && found->get_allocated_width() > 1;
    });
    Gtk::Widget* found = lookup();
    if (!found) return false;
    scrollIntoView(*found);
    if (!waitUntilPlaced(*found)) found = lookup();
    if (!found) return false;
    if (hold) {
        auto driver = InputDriver::of(*found);
        const auto at = driver.at(*found);
        driver.press(at);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        pumpUntil([&] { return std::chrono::steady_clock::now() >= until; }, std::chrono::seconds(2));
        driver.release(at);
        pumpUntilIdle();
        return true;
    }
    if (equals == std::string::npos) {
        // A button is clicked, a menu entry chosen (its menu then closes), a switch
        // flipped; anything else that takes a press is tapped where nothing covers it.
        if (auto* button = dynamic_cast<Gtk::Button*>(found)) {
            click(*button);
        } else if (auto* item = dynamic_cast<Gtk::MenuItem*>(found)) {
            if (!item->is_sensitive()) throw std::logic_error("the menu entry cannot be chosen");
            auto* shell = dynamic_cast<Gtk::MenuShell*>(item->get_parent());
            item->activate();
            if (shell) shell->deactivate();
            pumpUntilIdle();
        } else if (auto* toggle = dynamic_cast<Gtk::Switch*>(found)) {
            if (!toggle->is_sensitive()) throw std::logic_error("the switch cannot be flipped");
            tap(*toggle);
        } else {
            tap(*found);
        }
        return true;
    }
    const std::string text = step.substr(equals + 1);
    // A dropdown: the entry that reads text is chosen, as from its opened list
    // (a synthesised press cannot hold the list's pointer grab open).
    if (auto* combo = dynamic_cast<Gtk::ComboBox*>(found); combo && !combo->get_has_entry()) {
        if (!combo->is_sensitive()) throw std::logic_error("the dropdown cannot be opened");
        GtkTreeModel* model = gtk_combo_box_get_model(combo->gobj());
        GtkTreeIter iter;
        for (bool more = model && gtk_tree_model_get_iter_first(model, &iter); more;
             more = gtk_tree_model_iter_next(model, &iter)) {
            for (int column = 0; column < gtk_tree_model_get_n_columns(model); ++column) {
                if (gtk_tree_model_get_column_type(model, column) != G_TYPE_STRING) continue;
                gchar* shown = nullptr;
                gtk_tree_model_get(model, &iter, column, &shown, -1);
                const bool match = shown && text == shown;
                g_free(shown);
                if (match) {
                    gtk_combo_box_set_active_iter(combo->gobj(), &iter);
                    pumpUntilIdle();
                    return true;
                }
            }
        }
        throw std::logic_error("the dropdown has no entry \"" + text + "\"");
    }
    Gtk::Widget* field = found;
    if (!dynamic_cast<Gtk::Entry*>(field) && !dynamic_cast<Gtk::TextView*>(field)) {
        field = nullptr;
        for (Gtk::Widget* inner : widgetTree(*found)) {
            if (dynamic_cast<Gtk::Entry*>(inner) || dynamic_cast<Gtk::TextView*>(inner)) {
                field = inner;
                break;
            }
        }
    }
    if (auto* entry = dynamic_cast<Gtk::Entry*>(field)) {
        entry->set_text("");
        typeInto(*entry, text);
        return true;
    }
    if (auto* view = dynamic_cast<Gtk::TextView*>(field)) {
        view->get_buffer()->set_text("");
        tap(*view);
        InputDriver::of(*view).type(text);
        return true;
    }
    return false;
}

}  // namespace testing_support
