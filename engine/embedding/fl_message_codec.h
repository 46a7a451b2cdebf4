#pragma once

// Message codecs turn one FlValue into bytes and back. The standard codec is
// the binary format every channel here uses.

#include <glib-object.h>

#include "engine/embedding/fl_value.h"

G_BEGIN_DECLS

#define FL_MESSAGE_CODEC_ERROR fl_message_codec_error_quark()

typedef enum {
    FL_MESSAGE_CODEC_ERROR_FAILED,
    // The message ends inside a value.
    FL_MESSAGE_CODEC_ERROR_OUT_OF_DATA,
    // Bytes are left after the message.
    FL_MESSAGE_CODEC_ERROR_ADDITIONAL_DATA,
    // A type byte that the codec does not know.
    FL_MESSAGE_CODEC_ERROR_UNSUPPORTED_TYPE,
} FlMessageCodecError;

GQuark fl_message_codec_error_quark(void) G_GNUC_CONST;

G_DECLARE_DERIVABLE_TYPE(FlMessageCodec, fl_message_codec, FL, MESSAGE_CODEC, GObject)

struct _FlMessageCodecClass {
    GObjectClass parent_class;
    GBytes* (*encode_message)(FlMessageCodec* codec, FlValue* message, GError** error);
    FlValue* (*decode_message)(FlMessageCodec* codec, GBytes* message, GError** error);
};

// A NULL message encodes as the null value.
GBytes* fl_message_codec_encode_message(FlMessageCodec* codec, FlValue* message, GError** error);
FlValue* fl_message_codec_decode_message(FlMessageCodec* codec, GBytes* message, GError** error);

G_DECLARE_FINAL_TYPE(FlStandardMessageCodec, fl_standard_message_codec, FL, STANDARD_MESSAGE_CODEC, FlMessageCodec)

FlStandardMessageCodec* fl_standard_message_codec_new(void);

G_END_DECLS
