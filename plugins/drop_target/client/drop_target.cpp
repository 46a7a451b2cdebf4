#include "plugins/drop_target/client/drop_target.h"

#include "engine/embedding/event_channel.h"
#include "engine/embedding/fl_view.h"
#include "engine/embedding/value.h"

#include <gtk/gtk.h>

#include <cmath>
#include <optional>
#include <utility>

namespace drop_target {

namespace {

std::shared_ptr<DropTargetPlatform>& currentPlatform() {
    static std::shared_ptr<DropTargetPlatform> platform;
    return platform;
}

double coordinate(const engine::Value& event, const char* key) {
    auto value = event.lookup(key);
    if (!value) throw FormatException(std::string("drop target event without ") + key);
    double number = 0;
    if (value->type() == FL_VALUE_TYPE_FLOAT) number = value->asFloat();
    else if (value->type() == FL_VALUE_TYPE_INT) number = double(value->asInt());
    else throw FormatException(std::string("drop target event with a ") + key + " that is not a number");
    if (!std::isfinite(number)) throw FormatException(std::string("drop target event with a ") + key + " that is not finite");
    return number;
}

// Farther out than any window reaches; the bound keeps GTK's own sums of offsets in range.
constexpr double kFarthestPixel = 1 << 24;

bool pixel(double value, gint& out) {
    if (!(value >= -kFarthestPixel && value <= kFarthestPixel)) return false;
    out = gint(value);
    return true;
}

// The widget the view's coordinates are measured in: the view above widget,
// else its toplevel (a window that hosts widgets without a view).
GtkWidget* viewOf(GtkWidget* widget) {
    for (GtkWidget* at = gtk_widget_get_parent(widget); at; at = gtk_widget_get_parent(at))
        if (FL_IS_VIEW(at)) return at;
    return gtk_widget_get_toplevel(widget);
}

}  // namespace

std::optional<DropEvent> DropEvent::fromValue(const engine::Value& event) {
    if (event.type() != FL_VALUE_TYPE_MAP) throw FormatException("drop target event that is not a map");
    auto type = event.lookup("type");
    if (!type || type->type() != FL_VALUE_TYPE_STRING) throw FormatException("drop target event without a type");
    DropEvent out;
    const std::string_view name = type->asString();
    if (name == "enter") out.type = Type::enter;
    else if (name == "move") out.type = Type::move;
    else if (name == "leave") return DropEvent{.type = Type::leave};
    else if (name == "drop") out.type = Type::drop;
    else return std::nullopt;
    out.x = coordinate(event, "x");
    out.y = coordinate(event, "y");
    if (out.type != Type::drop) return out;
    auto paths = event.lookup("paths");
    if (!paths || paths->type() != FL_VALUE_TYPE_LIST) throw FormatException("drop without a list of paths");
    for (std::size_t i = 0; i < paths->size(); ++i) {
        const engine::Value path = paths->at(i);
        if (path.type() != FL_VALUE_TYPE_STRING) throw FormatException("drop with a path that is not text");
        if (!path.asString().empty()) out.paths.emplace_back(path.asString());
    }
    return out;
}

std::shared_ptr<DropTargetPlatform> DropTargetPlatform::instance() {
    auto& platform = currentPlatform();
    // Made on first use: the application installs the default messenger at its entry.
    if (!platform) platform = std::make_shared<EventChannelDropTarget>();
    return platform;
}

void DropTargetPlatform::setInstance(std::shared_ptr<DropTargetPlatform> platform) {
    if (!platform) throw std::invalid_argument("DropTargetPlatform instance must not be null");
    currentPlatform() = std::move(platform);
}

// The typed stream: subscribed to the channel while it has listeners.
struct EventChannelDropTarget::Link {
    engine::StreamController<DropEvent> controller;
    engine::Subscription upstream;
};

EventChannelDropTarget::EventChannelDropTarget(FlBinaryMessenger* messenger)
    : channel_(std::make_unique<engine::EventChannel>(kEventChannelName, messenger)) {}

EventChannelDropTarget::~EventChannelDropTarget() {
    // Cancels the channel subscription before the channel goes.
    if (link_) link_->upstream.cancel();
}

engine::Stream<DropEvent> EventChannelDropTarget::events() {
    if (!link_) {
        link_ = std::make_shared<Link>();
        std::weak_ptr<Link> weak = link_;
        engine::EventChannel* channel = channel_.get();
        link_->controller.setOnListen([weak, channel] {
            auto link = weak.lock();
            if (!link) return;
            link->upstream = channel->receiveBroadcastStream().listen(
                [weak](const engine::Value& raw) {
                    auto l = weak.lock();
                    if (!l) return;
                    try {
                        if (auto event = DropEvent::fromValue(raw)) l->controller.add(std::move(*event));
                    } catch (const FormatException&) {
                        l->controller.addError(std::current_exception());
                    }
                },
                [weak](std::exception_ptr error) {
                    if (auto l = weak.lock()) l->controller.addError(error);
                });
        });
        link_->controller.setOnCancel([weak] {
            if (auto link = weak.lock()) link->upstream.cancel();
        });
    }
    return link_->controller.stream();
}

engine::Stream<DropEvent> events() { return DropTargetPlatform::instance()->events(); }

bool DropZone::covers(GtkWidget* widget, double viewX, double viewY) {
    if (!gtk_widget_get_mapped(widget)) return false;
    GtkWidget* view = viewOf(widget);
    gint viewPixelX = 0, viewPixelY = 0, x = 0, y = 0;
    if (!pixel(viewX, viewPixelX) || !pixel(viewY, viewPixelY)) return false;
    if (!gtk_widget_translate_coordinates(view, widget, viewPixelX, viewPixelY, &x, &y)) return false;
    return x >= 0 && y >= 0 && x < gtk_widget_get_allocated_width(widget) && y < gtk_widget_get_allocated_height(widget);
}

struct DropZone::State {
    GtkWidget* widget = nullptr;  // weak
    Handlers handlers;
    bool enabled = true;
    bool hovering = false;
    engine::Subscription subscription;
    bool listening = false;
    gulong mapHandler = 0, unmapHandler = 0;

    void setHovering(bool now) {
        if (hovering == now) return;
        hovering = now;
        if (handlers.onHover) handlers.onHover(now);
    }
    void onEvent(const DropEvent& event) {
        if (!widget) return;
        switch (event.type) {
            case DropEvent::Type::enter:
            case DropEvent::Type::move: setHovering(covers(widget, event.x, event.y)); break;
            // Also just before a drop: where the drop lands decides.
            case DropEvent::Type::leave: setHovering(false); break;
            case DropEvent::Type::drop:
                setHovering(false);
                if (covers(widget, event.x, event.y) && !event.paths.empty() && handlers.onDrop)
                    handlers.onDrop(event.paths);
                break;
        }
    }
    void follow(const std::shared_ptr<State>& self) {
        const bool want = widget && enabled && gtk_widget_get_mapped(widget);
        if (want == listening) return;
        listening = want;
        if (!want) {
            subscription.cancel();
            setHovering(false);
            return;
        }
        std::weak_ptr<State> weak = self;
        try {
            // A malformed event is no drop; the zone goes on with the next.
            subscription = events().listen([weak](const DropEvent& event) {
                if (auto s = weak.lock()) s->onEvent(event);
            }, [](std::exception_ptr) {});
        } catch (const std::logic_error&) {
            // No messenger to reach the plug-in (a host without a view): nothing can be dropped.
            listening = false;
        }
    }
};

DropZone::DropZone(GtkWidget* widget, Handlers handlers) : state_(std::make_shared<State>()) {
    state_->widget = widget;
    state_->handlers = std::move(handlers);
    g_object_add_weak_pointer(G_OBJECT(widget), reinterpret_cast<gpointer*>(&state_->widget));
    auto* self = new std::weak_ptr<State>(state_);
    auto onMapping = +[](GtkWidget*, gpointer data) {
        if (auto s = static_cast<std::weak_ptr<State>*>(data)->lock()) s->follow(s);
    };
    auto release = +[](gpointer data, GClosure*) { delete static_cast<std::weak_ptr<State>*>(data); };
    state_->mapHandler = g_signal_connect_data(widget, "map", G_CALLBACK(onMapping), self, release, GConnectFlags(0));
    state_->unmapHandler = g_signal_connect_data(widget, "unmap", G_CALLBACK(onMapping),
                                                 new std::weak_ptr<State>(state_), release, GConnectFlags(0));
    state_->follow(state_);
}

DropZone::~DropZone() {
    state_->subscription.cancel();
    if (state_->widget) {
        g_signal_handler_disconnect(state_->widget, state_->mapHandler);
        g_signal_handler_disconnect(state_->widget, state_->unmapHandler);
        g_object_remove_weak_pointer(G_OBJECT(state_->widget), reinterpret_cast<gpointer*>(&state_->widget));
    }
}

void DropZone::setEnabled(bool enabled) {
    state_->enabled = enabled;
    state_->follow(state_);
}

bool DropZone::listening() const { return state_->listening; }
bool DropZone::hovering() const { return state_->hovering; }

}  // namespace drop_target
