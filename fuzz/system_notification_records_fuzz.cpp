// Arbitrary JSON through the active-notifications reply and the delivery
// reader, then through their writers. Readers may reject input only with the
// records' failure kinds; anything else, a crash or a sanitizer report is a
// finding.
#include "fuzz/fuzz_guard.h"
#include "vondi_common/system_notifications/system_notification.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

using fuzzing::guarded;
using fuzzing::written;
using vondi::Json;

void activeReply(const Json& json) {
    std::optional<vondi::ActiveSystemNotificationResponse> response;
    guarded("ActiveSystemNotificationResponse::fromJson",
            [&] { response = vondi::ActiveSystemNotificationResponse::fromJson(json); });
    if (!response) return;
    if (!response->serverTime.isUtc()) {
        std::fprintf(stderr, "server time not in UTC\n");
        std::abort();
    }
    for (const auto& notification : response->notifications) {
        const Json again = written("SystemNotification", notification);
        if (notification.channels.empty()) {
            std::fprintf(stderr, "a notification without channels\n");
            std::abort();
        }
        // What a notification writes, it reads back without fail. Unknown
        // audiences and sources are written as "" and come back as the
        // defaults, so the second round trip is the one that must not change.
        try {
            const auto back = vondi::SystemNotification::fromJson(again);
            const Json settled = back.toJson();
            if (vondi::SystemNotification::fromJson(settled).toJson().dump() != settled.dump()) {
                std::fprintf(stderr, "notification still changing after a round trip\n");
                std::abort();
            }
        } catch (const std::exception& e) {
            std::fprintf(stderr, "written notification unreadable: %s\n", e.what());
            std::abort();
        }
    }
    if (response->blockingMaintenance) written("blocking SystemNotification", *response->blockingMaintenance);
}

void delivery(const Json& json) {
    std::optional<vondi::NotificationDelivery> read;
    guarded("NotificationDelivery::fromJson", [&] { read = vondi::NotificationDelivery::fromJson(json); });
    if (!read) return;
    const Json again = written("NotificationDelivery", *read);
    guarded("NotificationDelivery::fromJson(toJson)", [&] { vondi::NotificationDelivery::fromJson(again); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Json json;
    try {
        json = Json::parse(data, data + size);
    } catch (const Json::exception&) {
        return 0;
    }
    activeReply(json);
    delivery(json);
    // The user's deliveries arrive as a list under "notifications".
    if (const Json* list = json.findMember("notifications"); list && list->is_array()) {
        for (const Json& element : *list) delivery(element);
    }
    return 0;
}
