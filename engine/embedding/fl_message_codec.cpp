/*
 * Defines the abstract message codec and its standard implementation. The public encode and decode
 * functions check their arguments and dispatch through the class structure, so callers need only
 * the base type. The standard codec fills both slots with thin adapters to the engine::codec
 * functions, which do the actual conversion.
 */
#include "engine/embedding/fl_message_codec.h"

#include "engine/embedding/standard_codec.h"

// The base class installs no encode_message or decode_message; a concrete subclass must set both,
// since the dispatchers call them without a check.
G_DEFINE_ABSTRACT_TYPE(FlMessageCodec, fl_message_codec, G_TYPE_OBJECT)

static void fl_message_codec_class_init(FlMessageCodecClass*) {}
static void fl_message_codec_init(FlMessageCodec*) {}

GBytes* fl_message_codec_encode_message(FlMessageCodec* codec, FlValue* message, GError** error) {
    g_return_val_if_fail(FL_IS_MESSAGE_CODEC(codec), nullptr);
    return FL_MESSAGE_CODEC_GET_CLASS(codec)->encode_message(codec, message, error);
}

FlValue* fl_message_codec_decode_message(FlMessageCodec* codec, GBytes* message, GError** error) {
    g_return_val_if_fail(FL_IS_MESSAGE_CODEC(codec), nullptr);
    // Bytes are required here, whereas encoding passes a NULL message on to the codec.
    g_return_val_if_fail(message != nullptr, nullptr);
    return FL_MESSAGE_CODEC_GET_CLASS(codec)->decode_message(codec, message, error);
}

struct _FlStandardMessageCodec {
    FlMessageCodec parent_instance;
};

G_DEFINE_TYPE(FlStandardMessageCodec, fl_standard_message_codec, fl_message_codec_get_type())

static GBytes* standard_encode_message(FlMessageCodec*, FlValue* message, GError** error) {
    return engine::codec::encodeMessage(message, error);
}

static FlValue* standard_decode_message(FlMessageCodec*, GBytes* message, GError** error) {
    gsize size = 0;
    // The pointer is borrowed from message and may be NULL when size is 0.
    auto* data = static_cast<const uint8_t*>(g_bytes_get_data(message, &size));
    return engine::codec::decodeMessage(data, size, error);
}

static void fl_standard_message_codec_class_init(FlStandardMessageCodecClass* klass) {
    FL_MESSAGE_CODEC_CLASS(klass)->encode_message = standard_encode_message;
    FL_MESSAGE_CODEC_CLASS(klass)->decode_message = standard_decode_message;
}

static void fl_standard_message_codec_init(FlStandardMessageCodec*) {}

FlStandardMessageCodec* fl_standard_message_codec_new(void) {
    return FL_STANDARD_MESSAGE_CODEC(g_object_new(fl_standard_message_codec_get_type(), nullptr));
}
