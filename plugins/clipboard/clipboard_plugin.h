#pragma once

// The desktop clipboard (the CLIPBOARD selection): text, and images as PNG bytes.
//
// Method channel "com.quillory/clipboard" (standard method codec):
//   setText  {"text": string}       -> null
//   getText  (no arguments)         -> string, or null when the clipboard holds no text
//   setImage {"bytes": uint8 list}  -> null; an image file's bytes (PNG, or any format
//                                      gdk-pixbuf reads). Other programs can paste it as
//                                      PNG (the bytes given, unchanged, when they are PNG)
//                                      or any other image type.
//   getImage (no arguments)         -> uint8 list of PNG bytes (what the owner offers as
//                                      image/png, else its image converted), or null when
//                                      the clipboard holds no image
// Errors (code, message):
//   "invalid_arguments"  an argument is missing or has the wrong type
//   "invalid_image"      setImage's bytes are not a readable image
//   "unavailable"        there is no display, or the clipboard refused the change
// Any other method answers not implemented.

#include "engine/embedding/fl_plugin_registrar.h"

G_BEGIN_DECLS

__attribute__((visibility("default"))) void clipboard_plugin_register_with_registrar(FlPluginRegistrar* registrar);

G_END_DECLS
