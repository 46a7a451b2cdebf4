#include "engine/embedding/fl_method_codec.h"

#include "engine/embedding/standard_codec.h"

G_DEFINE_ABSTRACT_TYPE(FlMethodCodec, fl_method_codec, G_TYPE_OBJECT)

static void fl_method_codec_class_init(FlMethodCodecClass*) {}
static void fl_method_codec_init(FlMethodCodec*) {}

GBytes* fl_method_codec_encode_method_call(FlMethodCodec* codec, const gchar* name, FlValue* args, GError** error) {
    g_return_val_if_fail(FL_IS_METHOD_CODEC(codec), nullptr);
    g_return_val_if_fail(name != nullptr, nullptr);
    return FL_METHOD_CODEC_GET_CLASS(codec)->encode_method_call(codec, name, args, error);
}

gboolean fl_method_codec_decode_method_call(FlMethodCodec* codec, GBytes* message, gchar** name, FlValue** args,
                                            GError** error) {
    g_return_val_if_fail(FL_IS_METHOD_CODEC(codec), FALSE);
    g_return_val_if_fail(message != nullptr && name != nullptr && args != nullptr, FALSE);
    return FL_METHOD_CODEC_GET_CLASS(codec)->decode_method_call(codec, message, name, args, error);
}

GBytes* fl_method_codec_encode_success_envelope(FlMethodCodec* codec, FlValue* result, GError** error) {
    g_return_val_if_fail(FL_IS_METHOD_CODEC(codec), nullptr);
    return FL_METHOD_CODEC_GET_CLASS(codec)->encode_success_envelope(codec, result, error);
}

GBytes* fl_method_codec_encode_error_envelope(FlMethodCodec* codec, const gchar* code, const gchar* message,
                                              FlValue* details, GError** error) {
    g_return_val_if_fail(FL_IS_METHOD_CODEC(codec), nullptr);
    g_return_val_if_fail(code != nullptr, nullptr);
    return FL_METHOD_CODEC_GET_CLASS(codec)->encode_error_envelope(codec, code, message, details, error);
}

FlMethodResponse* fl_method_codec_decode_response(FlMethodCodec* codec, GBytes* message, GError** error) {
    g_return_val_if_fail(FL_IS_METHOD_CODEC(codec), nullptr);
    g_return_val_if_fail(message != nullptr, nullptr);
    return FL_METHOD_CODEC_GET_CLASS(codec)->decode_response(codec, message, error);
}

struct _FlStandardMethodCodec {
    FlMethodCodec parent_instance;
};

G_DEFINE_TYPE(FlStandardMethodCodec, fl_standard_method_codec, fl_method_codec_get_type())

namespace {

const uint8_t* bytesOf(GBytes* message, gsize* size) {
    return static_cast<const uint8_t*>(g_bytes_get_data(message, size));
}

GBytes* standardEncodeMethodCall(FlMethodCodec*, const gchar* name, FlValue* args, GError** error) {
    return engine::codec::encodeMethodCall(name, args, error);
}

gboolean standardDecodeMethodCall(FlMethodCodec*, GBytes* message, gchar** name, FlValue** args, GError** error) {
    gsize size = 0;
    const uint8_t* data = bytesOf(message, &size);
    std::string decodedName;
    engine::detail::ValuePtr decodedArgs;
    if (!engine::codec::decodeMethodCall(data, size, &decodedName, &decodedArgs, error)) return FALSE;
    *name = g_strndup(decodedName.data(), decodedName.size());
    *args = decodedArgs.release();
    return TRUE;
}

GBytes* standardEncodeSuccessEnvelope(FlMethodCodec*, FlValue* result, GError** error) {
    return engine::codec::encodeSuccessEnvelope(result, error);
}

GBytes* standardEncodeErrorEnvelope(FlMethodCodec*, const gchar* code, const gchar* message, FlValue* details,
                                    GError** error) {
    return engine::codec::encodeErrorEnvelope(code, message, details, error);
}

FlMethodResponse* standardDecodeResponse(FlMethodCodec*, GBytes* message, GError** error) {
    gsize size = 0;
    const uint8_t* data = bytesOf(message, &size);
    engine::codec::Response response;
    if (!engine::codec::decodeResponse(data, size, &response, error)) return nullptr;
    using Kind = engine::codec::Response::Kind;
    switch (response.kind) {
    case Kind::Success: return FL_METHOD_RESPONSE(fl_method_success_response_new(response.value.get()));
    case Kind::Error:
        return FL_METHOD_RESPONSE(fl_method_error_response_new(
            response.code.c_str(), response.message ? response.message->c_str() : nullptr, response.value.get()));
    case Kind::NotImplemented: break;
    }
    return FL_METHOD_RESPONSE(fl_method_not_implemented_response_new());
}

}  // namespace

static void fl_standard_method_codec_class_init(FlStandardMethodCodecClass* klass) {
    auto* codec = FL_METHOD_CODEC_CLASS(klass);
    codec->encode_method_call = standardEncodeMethodCall;
    codec->decode_method_call = standardDecodeMethodCall;
    codec->encode_success_envelope = standardEncodeSuccessEnvelope;
    codec->encode_error_envelope = standardEncodeErrorEnvelope;
    codec->decode_response = standardDecodeResponse;
}

static void fl_standard_method_codec_init(FlStandardMethodCodec*) {}

FlStandardMethodCodec* fl_standard_method_codec_new(void) {
    return FL_STANDARD_METHOD_CODEC(g_object_new(fl_standard_method_codec_get_type(), nullptr));
}
