#pragma once

// "/auth/callback": waits for the identity client to finish a hosted sign-in,
// then goes on to "/dashboard", or back to "/login" after at most 5.5 s.

#include "engine/router/route.h"

namespace quillory {

Gtk::Widget* buildOAuthCallbackPage(const engine::PageContext& context);

}  // namespace quillory
