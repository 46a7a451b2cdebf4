#pragma once

// Method codecs encode method calls and their reply envelopes. The standard
// method codec uses the standard message encoding: a call is the name then
// the arguments; a reply is 0 + result, or 1 + code + message + details; an
// empty reply means not implemented.

#include <glib-object.h>

#include "engine/embedding/fl_method_response.h"
#include "engine/embedding/fl_value.h"

G_BEGIN_DECLS

G_DECLARE_DERIVABLE_TYPE(FlMethodCodec, fl_method_codec, FL, METHOD_CODEC, GObject)

struct _FlMethodCodecClass {
    GObjectClass parent_class;
    GBytes* (*encode_method_call)(FlMethodCodec* codec, const gchar* name, FlValue* args, GError** error);
    gboolean (*decode_method_call)(FlMethodCodec* codec, GBytes* message, gchar** name, FlValue** args,
                                   GError** error);
    GBytes* (*encode_success_envelope)(FlMethodCodec* codec, FlValue* result, GError** error);
    GBytes* (*encode_error_envelope)(FlMethodCodec* codec, const gchar* code, const gchar* message,
                                     FlValue* details, GError** error);
    FlMethodResponse* (*decode_response)(FlMethodCodec* codec, GBytes* message, GError** error);
};

// NULL args, result or details encode as the null value.
GBytes* fl_method_codec_encode_method_call(FlMethodCodec* codec, const gchar* name, FlValue* args, GError** error);
// On success *name and *args are the caller's (g_free, fl_value_unref).
gboolean fl_method_codec_decode_method_call(FlMethodCodec* codec, GBytes* message, gchar** name, FlValue** args,
                                            GError** error);
GBytes* fl_method_codec_encode_success_envelope(FlMethodCodec* codec, FlValue* result, GError** error);
GBytes* fl_method_codec_encode_error_envelope(FlMethodCodec* codec, const gchar* code, const gchar* message,
                                              FlValue* details, GError** error);
// An empty message decodes as the not-implemented response.
FlMethodResponse* fl_method_codec_decode_response(FlMethodCodec* codec, GBytes* message, GError** error);

G_DECLARE_FINAL_TYPE(FlStandardMethodCodec, fl_standard_method_codec, FL, STANDARD_METHOD_CODEC, FlMethodCodec)

FlStandardMethodCodec* fl_standard_method_codec_new(void);

G_END_DECLS
