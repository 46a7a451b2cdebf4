/*
 * Shows a toast in the colour and icon of its severity for any widget, and answers the window
 * width and text theme that apply to a widget. The four toast calls meet in one helper, which logs
 * the message, finds a toast layer, installs the shared stylesheet and hands the layer a toast
 * with a callback that decorates it. A tick callback on the layer then checks whether the first
 * frame came after the toast's time had run out, and if so sets a second dismissal. The stylesheet
 * is installed once per process, while the extra timers belong to the layer they act on.
 */
#include "app/core/build_context_extensions.h"

#include "engine/async/timer.h"
#include "engine/ui/toast_layer.h"
#include "engine/ui/window_width.h"
#include "vondi_common/error/user_error_text.h"
#include "vondi_common/logging/user_notification_logger.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"

#include <fmt/format.h>
#include <gdkmm/screen.h>
#include <gtkmm/box.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/window.h>

#include <memory>
#include <utility>
#include <vector>

namespace quillory {

namespace {

enum class QuilloryToastKind { success, info, warning, error };

struct QuilloryToastStyle {
    const char* cssClass;
    const char* icon;
    vondi::Argb color;
};

// Colours come from the light palette whatever theme is in use, which suits a stylesheet that is
// built only once. Info leaves the switch and shares the last return, so a value outside the enum
// gets the info look too.
QuilloryToastStyle quilloryToastStyle(QuilloryToastKind kind) {
    const auto& palette = vondi::AppSemanticColors::light();
    switch (kind) {
    case QuilloryToastKind::success: return {"quillory-toast-success", "check_circle", palette.success};
    case QuilloryToastKind::warning: return {"quillory-toast-warning", "warning", palette.warning};
    case QuilloryToastKind::error: return {"quillory-toast-error", "error", palette.statusBlocked};
    case QuilloryToastKind::info: break;
    }
    return {"quillory-toast-info", "info", palette.info};
}

// The severity goes to the logger only; the look of the toast is chosen separately in
// quilloryToastStyle. A new kind needs a case in both, or it falls back to info.
vondi::UserNotificationSeverity quilloryToastSeverity(QuilloryToastKind kind) {
    switch (kind) {
    case QuilloryToastKind::success: return vondi::UserNotificationSeverity::success;
    case QuilloryToastKind::warning: return vondi::UserNotificationSeverity::warning;
    case QuilloryToastKind::error: return vondi::UserNotificationSeverity::error;
    case QuilloryToastKind::info: break;
    }
    return vondi::UserNotificationSeverity::info;
}

// One stylesheet for the four kinds: the kind's colour behind white text and icon.
void installQuilloryToastStyles() {
    static bool installed = false;
    if (installed) return;
    auto screen = Gdk::Screen::get_default();
    // Without a screen the flag stays false, so the next toast tries again.
    if (!screen) return;
    installed = true;
    std::string css;
    for (auto kind : {QuilloryToastKind::success, QuilloryToastKind::info, QuilloryToastKind::warning,
                      QuilloryToastKind::error}) {
        const auto style = quilloryToastStyle(kind);
        // Doubled braces are literal braces to fmt. The mask drops the alpha byte, so 0xFF4CAF50
        // prints as 4CAF50; unmasked it would give eight digits with the alpha in front. Each rule
        // needs both the name toast and the kind's class, so the class added in decorate selects
        // the colour.
        css += fmt::format(
            "#toast.{0} {{ background: #{1:06X}; color: #FFFFFF; border-radius: 8px; padding: 10px 14px; }}\n"
            "#toast.{0} label {{ color: #FFFFFF; }}\n"
            "#toast.{0} #toast-text {{ font-weight: 600; }}\n",
            style.cssClass, style.color & 0xFFFFFFu);
    }
    auto provider = Gtk::CssProvider::create();
    provider->load_from_data(css);
    // A higher number wins in GTK, so these rules override providers added at plain application
    // priority.
    Gtk::StyleContext::add_provider_for_screen(screen, provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 3);
}

// Depth first, testing the widget before its children, so an outer layer is found before one
// nested in it. Returns null when the subtree holds none.
engine::ui::ToastLayer* findQuilloryToastLayerBelow(Gtk::Widget& widget) {
    if (auto* layer = dynamic_cast<engine::ui::ToastLayer*>(&widget)) return layer;
    if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
        for (Gtk::Widget* child : container->get_children()) {
            if (auto* layer = findQuilloryToastLayerBelow(*child)) return layer;
        }
    }
    return nullptr;
}

// The layer above the context (the context itself when it is one), else the
// application's layer in a shown window. A layer in a tree already taken out of
// its window (an environment switch replaces the root view) shows nothing: the
// window's layer takes the toast then.
engine::ui::ToastLayer* quilloryToastLayerFor(Gtk::Widget& context) {
    engine::ui::ToastLayer* above = engine::ui::ToastLayer::of(context);
    if (above) {
        // get_toplevel returns the topmost ancestor even when that is not a window, so
        // get_is_toplevel must be asked as well; a detached tree fails there.
        const Gtk::Widget* top = above->get_toplevel();
        if (top && top->get_is_toplevel()) return above;
    }
    for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
        if (!window->get_visible()) continue;
        if (auto* layer = findQuilloryToastLayerBelow(*window)) return layer;
    }
    // Reached when no visible window holds a layer: the detached layer is still better than none,
    // and the result is null only if there was no layer above the context either.
    return above;
}

// Second dismissals kept with the layer, so they end with it.
struct QuilloryLateDismissals {
    std::vector<engine::Timer> timers;
};

// Runs once, at the layer's next frame. If a 3 s toast gets its first frame 3.4 s after shownAt,
// 3.4 >= 3 holds and a dismissal is set 3 s from that frame; a frame after 16 ms changes nothing.
void dismissAgainIfLate(engine::ui::ToastLayer& layer, std::uint64_t id, engine::Duration duration,
                        engine::Duration shownAt) {
    // Heap copy of the arguments, because the callback runs after this function has returned. The
    // destroy notify given to GTK frees it, also when the widget goes before a frame comes.
    struct Pending {
        engine::ui::ToastLayer* layer;
        std::uint64_t id;
        engine::Duration duration;
        engine::Duration shownAt;
    };
    gtk_widget_add_tick_callback(
        GTK_WIDGET(layer.gobj()),
        [](GtkWidget*, GdkFrameClock*, gpointer raw) -> gboolean {
            auto* p = static_cast<Pending*>(raw);
            // The frame came after the toast's own countdown ran out: close it once more later.
            if (engine::Clock::current().monotonicNow() - p->shownAt >= p->duration) {
                static const char* key = "quillory-late-toast-dismissals";
                auto* late = static_cast<QuilloryLateDismissals*>(g_object_get_data(G_OBJECT(p->layer->gobj()), key));
                if (!late) {
                    late = new QuilloryLateDismissals();
                    // Stored once per layer under this key. Setting the key again would run the
                    // deleter on the earlier list and take its pending timers along.
                    g_object_set_data_full(G_OBJECT(p->layer->gobj()), key, late,
                                           [](gpointer d) { delete static_cast<QuilloryLateDismissals*>(d); });
                }
                // Copied out of p, which is deleted as soon as the callback has returned, well
                // before the timer fires.
                auto* layer = p->layer;
                const auto id = p->id;
                late->timers.emplace_back(p->duration, [layer, id] { layer->dismiss(id); });
            }
            return G_SOURCE_REMOVE;
        },
        new Pending{&layer, id, duration, shownAt}, [](gpointer raw) { delete static_cast<Pending*>(raw); });
}

void showQuilloryToast(Gtk::Widget& context, const std::string& message, QuilloryToastKind kind,
                       const std::optional<std::string>& description,
                       engine::Duration duration = BuildContextExtensions::kToastDuration) {
    // The log gets the unreworded text, for example "Upload failed" with "timeout" becomes "Upload
    // failed: timeout". Logging comes before the search for a layer, so a toast that cannot be
    // shown is still recorded.
    const std::string logged = description ? message + ": " + *description : message;
    vondi::UserNotificationLogger::log(logged, quilloryToastSeverity(kind), BuildContextExtensions::kToastSource);

    auto* layer = quilloryToastLayerFor(context);
    if (!layer) return;
    installQuilloryToastStyles();
    const auto style = quilloryToastStyle(kind);
    engine::ui::Toast toast;
    // A failure's text often carries its error class and code: the log keeps them, the user reads words.
    const bool failure = kind == QuilloryToastKind::error || kind == QuilloryToastKind::warning;
    toast.text = failure ? vondi::plainErrorWords(message) : message;
    // An empty description is handed on as it is; only failure text with content is reworded.
    if (description) toast.description = failure && !description->empty() ? vondi::plainErrorWords(*description) : *description;
    toast.duration = duration;
    toast.errorStyle = kind == QuilloryToastKind::error;
    // style is captured by value because the layer may call this after the function has returned.
    // Its char pointers refer to string literals, which outlive any toast.
    toast.decorate = [style](Gtk::Widget& widget) {
        widget.get_style_context()->add_class(style.cssClass);
        // A widget that is not a box still gets the colour class, just no icon.
        if (auto* box = dynamic_cast<Gtk::Box*>(&widget)) {
            auto* icon = Gtk::manage(Glib::wrap(vondi::materialIcon(style.icon, 20)));
            icon->set_name("toast-icon");
            icon->set_valign(Gtk::ALIGN_CENTER);
            box->pack_start(*icon, false, false);
        }
    };
    // Read before show, so the lateness test counts from no later than the moment the layer
    // receives the toast.
    const auto shownAt = engine::Clock::current().monotonicNow();
    const auto id = layer->show(std::move(toast));
    dismissAgainIfLate(*layer, id, duration, shownAt);
}

}  // namespace

void BuildContextExtensions::showSuccessToast(Gtk::Widget& context, const std::string& message,
                                              std::optional<std::string> description) {
    showQuilloryToast(context, message, QuilloryToastKind::success, description);
}

void BuildContextExtensions::showInfoToast(Gtk::Widget& context, const std::string& message) {
    showQuilloryToast(context, message, QuilloryToastKind::info, std::nullopt);
}

void BuildContextExtensions::showWarningToast(Gtk::Widget& context, const std::string& message) {
    showQuilloryToast(context, message, QuilloryToastKind::warning, std::nullopt);
}

// The one kind that passes its own duration, 5 s in place of the default 3 s, which leaves more
// time to read a failure.
void BuildContextExtensions::showErrorToast(Gtk::Widget& context, const std::string& message,
                                            std::optional<std::string> description) {
    showQuilloryToast(context, message, QuilloryToastKind::error, description, kErrorToastDuration);
}

double BuildContextExtensions::screenWidth(const Gtk::Widget& context) { return engine::ui::windowWidthOf(context); }

const vondi::TextTheme& BuildContextExtensions::textTheme(const Gtk::Widget& context) {
    return vondi::appThemeOf(context).textTheme;
}

}  // namespace quillory
