#pragma once

// Opens outside addresses in the desktop's handler (the browser, the mail
// program). Only http and https addresses with a host, and mailto addresses,
// are opened; everything else is refused and nothing is started.
//
// Method channel "com.quillory/url_launcher" (standard method codec):
//   launch    {"url": string} -> true once the handler has been started
//   canLaunch {"url": string} -> bool: the address is allowed and the desktop
//                                has a handler for its scheme
// Errors (code, message):
//   "invalid_arguments"  "url" is missing or not a string
//   "refused_url"        (launch) any other scheme (file:, javascript:, custom
//                        ones), a relative or malformed address
//   "launch_failed"      (launch) no handler, or it could not be started
// Any other method answers not implemented.

#include "engine/embedding/fl_plugin_registrar.h"

G_BEGIN_DECLS

__attribute__((visibility("default"))) void url_launcher_plugin_register_with_registrar(FlPluginRegistrar* registrar);

G_END_DECLS
