/*
 * Counts overlapping delivery holds and tells the platform to start at the first and to stop after
 * the last. A hold calls enter(), runs its action and then awaits leave(), which reads the
 * remaining budget before it stops the platform. The first enter() also tries to register a method
 * channel, whose incoming calls are only logged and answered.
 */
#include "app/services/platform/recording_delivery.h"

#include "engine/embedding/fl_method_channel.h"
#include "engine/embedding/method_channel.h"
#include "vondi_common/logging/app_logging_service.h"

#include <fmt/format.h>

#include <glib-object.h>

namespace quillory {

engine::Future<double> DeliveryPlatform::remainingSeconds() { co_return -1.0; }

struct RecordingDelivery::Channel {
    FlMethodChannel* channel = nullptr;

    // Takes the handler off before dropping this owner's reference, so a channel still referenced
    // elsewhere no longer calls into it.
    ~Channel() {
        if (!channel) return;
        fl_method_channel_set_method_call_handler(channel, nullptr, nullptr, nullptr);
        g_object_unref(channel);
    }

    static void onCall(FlMethodChannel*, FlMethodCall* call, gpointer) {
        const std::string method = fl_method_call_get_name(call);
        if (method == "onDeliveryExpiring") {
            vondi::logError(
                "[RecordingDelivery] Background budget expired mid-delivery — the recording is safe on disk and "
                "will be retried on next launch");
        } else if (method == "onDeliveryStartFailed") {
            FlValue* args = fl_method_call_get_args(call);
            // The platform sends a description text; anything else says nothing useful.
            std::string description = "null";
            if (args && fl_value_get_type(args) == FL_VALUE_TYPE_STRING) description = fl_value_get_string(args);
            vondi::logWarning("[RecordingDelivery] Android delivery service failed to start: " + description);
        }
        // Unknown methods get this empty success as well, so the caller is not left waiting for a
        // reply.
        fl_method_call_respond_success(call, nullptr, nullptr);
    }
};

RecordingDelivery& RecordingDelivery::instance() {
    // Allocated once and never deleted, so it stays usable while other statics are destroyed at
    // exit.
    static RecordingDelivery* delivery = new RecordingDelivery();
    return *delivery;
}

RecordingDelivery::RecordingDelivery(std::shared_ptr<DeliveryPlatform> platform)
    : platform_(platform ? std::move(platform) : std::make_shared<DeliveryPlatform>()) {}

RecordingDelivery::~RecordingDelivery() = default;

void RecordingDelivery::setPlatform(std::shared_ptr<DeliveryPlatform> platform) {
    // Null becomes the inert default, which lets the other methods use platform_ without a check.
    platform_ = platform ? std::move(platform) : std::make_shared<DeliveryPlatform>();
}

engine::Future<double> RecordingDelivery::remainingSeconds() { return platform_->remainingSeconds(); }

void RecordingDelivery::enter() {
    // The old count decides: 0 to 1 goes on to start the platform, 1 to 2 returns here.
    if (count_++ > 0) return;
    if (!handlerRegistered_) registerHandler();
    platform_->start();
}

engine::Future<void> RecordingDelivery::leave() {
    // The count stops at zero, so a surplus leave() cannot make the next enter() miss its start.
    if (count_ > 0) --count_;
    if (count_ > 0) co_return;
    // Keep the platform this hold started with, even if it is swapped meanwhile.
    auto platform = platform_;
    double remaining = -1.0;
    try {
        remaining = co_await platform->remainingSeconds();
    } catch (...) {
        // A failed budget read counts as no budget: it skips the log line but must not keep stop()
        // from running.
        remaining = -1.0;
    }
    if (remaining != -1.0) {
        vondi::logInfo(fmt::format("[RecordingDelivery] Delivery finished with {:.1f}s of background budget left",
                                   remaining));
    }
    // A new hold may have begun while the budget was read: it owns the platform now.
    if (count_ == 0) platform->stop();
}

void RecordingDelivery::registerHandler() {
    FlBinaryMessenger* messenger = engine::defaultBinaryMessenger();
    // Without the view's messenger (tests, tools) there is nobody to call us.
    if (!messenger) return;
    auto channel = std::make_unique<Channel>();
    auto codec = engine::detail::standardMethodCodec();
    channel->channel = fl_method_channel_new(messenger, kChannelName, codec.get());
    fl_method_channel_set_method_call_handler(channel->channel, &Channel::onCall, nullptr, nullptr);
    channel_ = std::move(channel);
    // Set only once a channel exists; without a messenger it stays false and the next outermost
    // enter() tries again.
    handlerRegistered_ = true;
}

}  // namespace quillory
