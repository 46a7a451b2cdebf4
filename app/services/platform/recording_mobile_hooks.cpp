/*
 * Holds the recorder's callbacks for two mobile hooks and, for the second, routes method channel
 * calls to them. Setting the callbacks there stores them first and then registers the channel
 * handler if that has not yet succeeded. The handler gets the owning object as its data pointer,
 * picks a callback by method name and answers the call.
 */
#include "app/services/platform/recording_mobile_hooks.h"

#include "engine/embedding/fl_method_channel.h"
#include "engine/embedding/method_channel.h"
#include "vondi_common/logging/app_logging_service.h"

#include <glib-object.h>

namespace quillory {

AndroidRecordingNotifications& AndroidRecordingNotifications::instance() {
    static AndroidRecordingNotifications* hooks = new AndroidRecordingNotifications();
    return *hooks;
}

void AndroidRecordingNotifications::setCallbacks(std::function<void()> onPause, std::function<void()> onResume,
                                                 std::function<void()> onStop) {
    // Each call replaces all three callbacks, so an empty function clears an earlier one.
    onPause_ = std::move(onPause);
    onResume_ = std::move(onResume);
    onStop_ = std::move(onStop);
    // The notification's buttons have no native side here to call them.
    registered_ = true;
}

engine::Future<bool> AndroidRecordingNotifications::requestPermissionIfNeeded() { co_return true; }

struct IosRecordingNowPlaying::Channel {
    FlMethodChannel* channel = nullptr;

    // The handler holds a raw pointer to the owner, so it is removed before the reference is
    // dropped. The owner declares its channel last and thus destroys it first, while the callbacks
    // still exist.
    ~Channel() {
        if (!channel) return;
        fl_method_channel_set_method_call_handler(channel, nullptr, nullptr, nullptr);
        g_object_unref(channel);
    }

    static void call(const std::function<void()>& callback) {
        if (callback) callback();
    }

    static void onCall(FlMethodChannel*, FlMethodCall* methodCall, gpointer data) {
        auto* self = static_cast<IosRecordingNowPlaying*>(data);
        const std::string method = fl_method_call_get_name(methodCall);
        if (method == "onRemotePause") {
            call(self->onPause_);
        } else if (method == "onRemoteResume") {
            call(self->onResume_);
        } else if (method == "onRemoteStop") {
            call(self->onStop_);
        } else if (method == "onInterruptionBegan") {
            call(self->onInterruptionBegan_);
        } else if (method == "onInterruptionEnded") {
            // Three outcomes: without a map it stays empty and logs "null"; a map with a boolean
            // true gives true; a map whose entry is missing, false or of another type gives false.
            std::optional<bool> shouldResume;
            FlValue* args = fl_method_call_get_args(methodCall);
            if (args && fl_value_get_type(args) == FL_VALUE_TYPE_MAP) {
                FlValue* flag = fl_value_lookup_string(args, "shouldResume");
                shouldResume = flag && fl_value_get_type(flag) == FL_VALUE_TYPE_BOOL && fl_value_get_bool(flag);
            }
            vondi::logInfo(std::string("[VoiceRecording] Audio interruption ended (shouldResume=") +
                           (shouldResume ? (*shouldResume ? "true" : "false") : "null") + ")");
            if (self->onInterruptionEnded_) self->onInterruptionEnded_(shouldResume);
        }
        // Answered after the callback has returned, and for unknown method names too.
        fl_method_call_respond_success(methodCall, nullptr, nullptr);
    }
};

IosRecordingNowPlaying& IosRecordingNowPlaying::instance() {
    static IosRecordingNowPlaying* hooks = new IosRecordingNowPlaying();
    return *hooks;
}

// Defined here rather than in the header because the unique_ptr to Channel needs the complete type
// to destroy it.
IosRecordingNowPlaying::IosRecordingNowPlaying() = default;
IosRecordingNowPlaying::~IosRecordingNowPlaying() = default;

void IosRecordingNowPlaying::setCallbacks(std::function<void()> onInterruptionBegan,
                                          InterruptionEnded onInterruptionEnded, std::function<void()> onPause,
                                          std::function<void()> onResume, std::function<void()> onStop) {
    onInterruptionBegan_ = std::move(onInterruptionBegan);
    onInterruptionEnded_ = std::move(onInterruptionEnded);
    onPause_ = std::move(onPause);
    onResume_ = std::move(onResume);
    onStop_ = std::move(onStop);
    // Later calls need no new registration, since the handler reads the callback members anew on
    // each call.
    if (!handlerRegistered_) registerHandler();
}

void IosRecordingNowPlaying::registerHandler() {
    FlBinaryMessenger* messenger = engine::defaultBinaryMessenger();
    // Leaves handlerRegistered_ false, so the next setCallbacks() tries again.
    if (!messenger) return;
    auto channel = std::make_unique<Channel>();
    auto codec = engine::detail::standardMethodCodec();
    channel->channel = fl_method_channel_new(messenger, kChannelName, codec.get());
    // Passes this as the data that onCall casts back; the object must stay at its address while
    // the channel lives.
    fl_method_channel_set_method_call_handler(channel->channel, &Channel::onCall, this, nullptr);
    channel_ = std::move(channel);
    handlerRegistered_ = true;
}

}  // namespace quillory
