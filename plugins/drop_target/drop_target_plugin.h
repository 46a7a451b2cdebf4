#pragma once

// Files dragged from the desktop onto the view reach the application as local paths.
//
// Event channel "com.quillory/drop_target/events" (standard method codec).
// While the application listens, the view accepts drags that carry files
// (text/uri-list, copied); when nobody listens, the desktop shows the view as
// no drop target. There is no method channel: nothing needs asking.
// Events, each a map; x and y are floats in the view's coordinates:
//   {"type": "enter", "x", "y"}           a drag came over the view
//   {"type": "move",  "x", "y"}           it moved over the view
//   {"type": "leave"}                     it left the view; also sent just before "drop"
//   {"type": "drop",  "x", "y", "paths"}  "paths": the local files dropped (list of
//                                         strings), in the order given. Addresses that are
//                                         not local files (http:, another host's file:)
//                                         are left out; a drop without any local file
//                                         sends no "drop".
// "listen" fails with "no_view" once the view is gone.

#include "engine/embedding/fl_plugin_registrar.h"

G_BEGIN_DECLS

__attribute__((visibility("default"))) void drop_target_plugin_register_with_registrar(FlPluginRegistrar* registrar);

G_END_DECLS
