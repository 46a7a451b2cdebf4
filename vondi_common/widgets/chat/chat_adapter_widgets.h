#pragma once

// The chat adapter's widget defaults that need the shared widgets: the
// empty-state mascot is the daily Oxa avatar at size 48, and a notice is a
// toast of its level on the toast layer above its context. The chat panel
// installs them before it asks an adapter for widgets; installing again
// changes nothing.

namespace vondi {

void installDefaultChatAdapterWidgets();

}  // namespace vondi
