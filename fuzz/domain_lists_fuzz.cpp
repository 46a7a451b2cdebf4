// Arbitrary reply bodies through the dashboard figures' and the ticket
// list's decoders: a type or format error, never a crash.
#include "app/services/api/api_reply.h"
#include "app/services/providers/dashboard_figures.h"
#include "app/services/providers/ticket_replies.h"
#include "fuzz/fuzz_guard.h"
#include "vondi_common/api/http_response.h"
#include "vondi_common/models/line_item.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vondi::HttpResponse reply;
    reply.statusCode = 200;
    reply.body.assign(reinterpret_cast<const char*>(data), size);
    fuzzing::guarded("DashboardStats", [&] { (void)quillory::DashboardStats::fromJson(quillory::replyObject(reply)); });
    fuzzing::guarded("DashboardWorkingHours",
                     [&] { (void)quillory::DashboardWorkingHours::fromJson(quillory::replyObject(reply)); });
    fuzzing::guarded("tickets", [&] {
        for (const auto& ticket : quillory::decodeTicketList(reply)) (void)fuzzing::written("ticket", *ticket);
    });
    fuzzing::guarded("projectFound", [&] { (void)quillory::decodeTicketProjectFound(reply); });
    return 0;
}
