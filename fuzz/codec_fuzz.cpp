// Arbitrary bytes through the standard message and method decoders. Whatever
// decodes must encode again, and its encoding must be a fixed point.
#include "engine/embedding/standard_codec.h"

#include <cstring>

namespace {

using engine::detail::ValuePtr;

void check(bool condition) {
    if (!condition) __builtin_trap();
}

// encode(decode(encode(v))) == encode(v)
void checkStable(FlValue* value) {
    GBytes* first = engine::codec::encodeMessage(value, nullptr);
    check(first != nullptr);
    gsize size = 0;
    auto* data = static_cast<const uint8_t*>(g_bytes_get_data(first, &size));
    ValuePtr again(engine::codec::decodeMessage(data, size, nullptr));
    check(again != nullptr);
    GBytes* second = engine::codec::encodeMessage(again.get(), nullptr);
    check(second != nullptr && g_bytes_equal(first, second));
    g_bytes_unref(first);
    g_bytes_unref(second);
}

void swallow(GError* error) {
    check(error != nullptr && error->domain == FL_MESSAGE_CODEC_ERROR);
    g_error_free(error);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    GError* error = nullptr;
    if (ValuePtr value{engine::codec::decodeMessage(data, size, &error)}) {
        checkStable(value.get());
    } else {
        swallow(error);
    }

    error = nullptr;
    std::string name;
    ValuePtr args;
    if (engine::codec::decodeMethodCall(data, size, &name, &args, &error)) {
        check(args != nullptr);
        GBytes* call = engine::codec::encodeMethodCall(name.c_str(), args.get(), nullptr);
        check(call != nullptr);
        g_bytes_unref(call);
    } else {
        swallow(error);
    }

    error = nullptr;
    engine::codec::Response response;
    if (engine::codec::decodeResponse(data, size, &response, &error)) {
        check(response.kind == engine::codec::Response::Kind::NotImplemented ? size == 0 : response.value != nullptr);
    } else {
        swallow(error);
    }
    return 0;
}
