#pragma once

// The ticket list reply as the ticket holders read it.

#include "vondi_common/models/model_fwd.h"

#include <vector>

namespace vondi {
struct HttpResponse;
}

namespace quillory {

// The list under "tickets" (missing is empty); an entry that is not an
// object fails the whole reply.
std::vector<vondi::LineItemPtr> decodeTicketList(const vondi::HttpResponse& reply);
// Whether "projectFound" is exactly true.
bool decodeTicketProjectFound(const vondi::HttpResponse& reply);

}  // namespace quillory
