/*
 * Turns a ticket reply into line items or into the project flag, each time from the object that
 * replyObject() finds in it.
 */
#include "app/services/providers/ticket_replies.h"

#include "app/services/api/api_reply.h"
#include "vondi_common/models/line_item.h"

namespace quillory {

std::vector<vondi::LineItemPtr> decodeTicketList(const vondi::HttpResponse& reply) {
    const Json object = replyObject(reply);
    return memberList(object, "tickets", ListStyle::strict, [](const Json& entry) { return vondi::LineItem::fromJson(entry); });
}

bool decodeTicketProjectFound(const vondi::HttpResponse& reply) {
    const Json object = replyObject(reply);
    const Json* found = object.findMember("projectFound");
    // The type is tested before the value is read, so a missing member, 1 or "true" gives false.
    return found && found->is_boolean() && found->get<bool>();
}

}  // namespace quillory
