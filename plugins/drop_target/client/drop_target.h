#pragma once

// The application's side of the drop-target plug-in: files dragged from the
// desktop onto the view, as typed events from the
// "com.quillory/drop_target/events" channel, and a zone that turns them into
// hovering and dropped paths for one widget. The view accepts drags only
// while something listens, so a zone listens only while its widget is shown.

#include "engine/async/stream.h"
#include "engine/async/subscription.h"
#include "engine/embedding/fl_binary_messenger.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

typedef struct _GtkWidget GtkWidget;

namespace engine {
class EventChannel;
class Value;
}  // namespace engine

namespace drop_target {

inline constexpr const char* kEventChannelName = "com.quillory/drop_target/events";

// An event of a known type that does not carry what its type promises.
class FormatException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct DropEvent {
    enum class Type { enter, move, leave, drop };
    Type type = Type::enter;
    // In the view's coordinates; 0 for "leave".
    double x = 0;
    double y = 0;
    // "drop" only: the local files, in the order given.
    std::vector<std::string> paths;

    bool operator==(const DropEvent&) const = default;

    // None for a type this client does not know; FormatException for a known one malformed.
    static std::optional<DropEvent> fromValue(const engine::Value& event);
};

// The platform interface. The current instance starts as an
// EventChannelDropTarget on the default messenger, made on first use.
class DropTargetPlatform {
public:
    virtual ~DropTargetPlatform() = default;
    DropTargetPlatform(const DropTargetPlatform&) = delete;
    DropTargetPlatform& operator=(const DropTargetPlatform&) = delete;

    static std::shared_ptr<DropTargetPlatform> instance();
    // Throws std::invalid_argument for a null instance.
    static void setInstance(std::shared_ptr<DropTargetPlatform> platform);

    // A broadcast stream: the first listener makes the view a drop target,
    // the last one gone ends that. Unknown event types are passed over.
    virtual engine::Stream<DropEvent> events() = 0;

protected:
    DropTargetPlatform() = default;
};

class EventChannelDropTarget : public DropTargetPlatform {
public:
    // With no messenger, the default one (engine::setDefaultBinaryMessenger).
    explicit EventChannelDropTarget(FlBinaryMessenger* messenger = nullptr);
    ~EventChannelDropTarget() override;

    engine::Stream<DropEvent> events() override;

private:
    struct Link;
    std::unique_ptr<engine::EventChannel> channel_;
    std::shared_ptr<Link> link_;
};

// The current platform's events.
engine::Stream<DropEvent> events();

// One widget's part of the view's drops: hovering while a drag is over the
// widget, and the paths of a drop that lands on it. Listens while the widget
// is mapped and the zone is enabled; ends with the zone or the widget.
class DropZone {
public:
    struct Handlers {
        std::function<void(bool hovering)> onHover;
        std::function<void(const std::vector<std::string>& paths)> onDrop;
    };
    DropZone(GtkWidget* widget, Handlers handlers);
    ~DropZone();
    DropZone(const DropZone&) = delete;
    DropZone& operator=(const DropZone&) = delete;

    void setEnabled(bool enabled);
    bool listening() const;
    bool hovering() const;

    // Whether a point in the view's coordinates lies on the widget.
    static bool covers(GtkWidget* widget, double viewX, double viewY);

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace drop_target
