#pragma once

// File selector plug-in: the desktop's open, save and folder dialogs
// (GtkFileChooserNative, modal and transient for the view's window).
//
// Method channel "com.quillory/file_selector" (standard method codec).
// Every argument is a map; every key is optional.
//
//   "open" {title: string, acceptLabel: string, multiple: bool (false),
//           initialDirectory: string, filters: [filter...]}
//       -> {"result": "selected", "paths": [absolute path...]}
//        | {"result": "cancelled"}
//   "save" {title, acceptLabel, initialDirectory, filters,
//           suggestedName: string}
//       -> {"result": "selected", "path": absolute path}
//        | {"result": "cancelled"}
//       The suggested name is reduced to a plain file name (no folders).
//       Choosing an existing file asks the user to confirm the overwrite.
//   "selectDirectory" {title, acceptLabel, initialDirectory, multiple: bool}
//       -> {"result": "selected", "paths": [absolute path...]}
//        | {"result": "cancelled"}
//
//   filter: {name: string, patterns: [glob, e.g. "*.pdf"...],
//            mimeTypes: [type, e.g. "image/png"...]}
//       A file matches a filter when it matches any of its patterns or types;
//       the first filter is the one shown first.
//
// Closing a dialog without choosing answers "cancelled", never an error.
// Errors: "invalid_arguments" (an argument of the wrong type; the message names
// it).

#include "engine/embedding/fl_embedding.h"

G_BEGIN_DECLS

__attribute__((visibility("default"))) void file_selector_plugin_register_with_registrar(FlPluginRegistrar* registrar);

G_END_DECLS
