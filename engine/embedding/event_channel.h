#pragma once

// Application side of an event channel: the plug-in's events as a Stream.

#include "engine/async/stream.h"
#include "engine/embedding/fl_binary_messenger.h"
#include "engine/embedding/method_channel.h"
#include "engine/embedding/value.h"

#include <memory>
#include <string>

namespace engine {

class EventChannel {
public:
    // With no messenger, the default one; throws std::logic_error if none is set.
    explicit EventChannel(std::string name, FlBinaryMessenger* messenger = nullptr);
    // Stops listening on the plug-in's side if the stream still has listeners.
    ~EventChannel();
    EventChannel(const EventChannel&) = delete;
    EventChannel& operator=(const EventChannel&) = delete;

    const std::string& name() const;

    // The first listener sends "listen" with arguments, the last cancellation
    // "cancel". Errors from the plug-in arrive as PlatformException (a refused
    // "listen" too, or MissingPluginException when nobody serves the channel);
    // the plug-in's end of stream closes it. Once closed, the next call gives
    // a fresh stream. The channel must outlive the use of its stream.
    Stream<Value> receiveBroadcastStream(const Value& arguments = {});

private:
    struct Link;
    std::shared_ptr<Link> link_;
};

}  // namespace engine
