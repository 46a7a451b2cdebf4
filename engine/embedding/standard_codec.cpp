/*
 * Turns FlValue trees into the binary wire format and back. Writer appends to one growing buffer
 * and Reader walks a borrowed one, and the two must agree on type bytes, counts and padding, since
 * padding is worked out from the offset in the whole message. Both signal trouble by throwing
 * Failure, which guarded turns into a GError at the entry points at the end. Those entry points
 * add the framing: a bare value, a name followed by arguments, or a reply that starts with an
 * envelope byte.
 */
#include "engine/embedding/standard_codec.h"

#include <bit>
#include <cstring>
#include <limits>
#include <vector>

// The macro makes a string of its first argument, so the dashes there are fine; the second names
// the generated function.
G_DEFINE_QUARK(fl-message-codec-error-quark, fl_message_codec_error)

namespace engine::codec {

// Writer and Reader copy numbers as they lie in memory, with no byte swapping, so on a big-endian
// host each count and number would come out reversed.
static_assert(std::endian::native == std::endian::little, "the wire format is little-endian");

namespace {

using detail::ValuePtr;

// Each encoded value starts with one of these bytes, so renumbering one breaks every peer that
// speaks the format. A byte without an entry, such as 5, makes Reader fail with an unsupported
// type.
enum TypeByte : uint8_t {
    kNull = 0,
    kTrue = 1,
    kFalse = 2,
    kInt32 = 3,
    kInt64 = 4,
    kFloat64 = 6,
    kString = 7,
    kUint8List = 8,
    kInt32List = 9,
    kInt64List = 10,
    kFloat64List = 11,
    kList = 12,
    kMap = 13,
    kFloat32List = 14,
};

// Thrown from any depth of Writer or Reader and caught in guarded; it must not escape into the
// C-style callers, which expect a GError.
struct Failure {
    FlMessageCodecError code;
    std::string message;
};

[[noreturn]] void fail(FlMessageCodecError code, std::string message) { throw Failure{code, std::move(message)}; }

void report(const Failure& f, GError** error) {
    g_set_error_literal(error, FL_MESSAGE_CODEC_ERROR, f.code, f.message.c_str());
}

bool validUtf8(const char* p, size_t n);

class Writer {
public:
    void byte(uint8_t b) { buf_.push_back(b); }

    void raw(const void* data, size_t n) {
        if (n == 0) return;  // data may be NULL then
        auto* p = static_cast<const uint8_t*>(data);
        buf_.insert(buf_.end(), p, p + n);
    }

    // Writes a count in 1, 3 or 5 bytes. 253 is the single byte 253; 300 is 254 followed by 2C 01;
    // 70000 is 255 followed by 70 11 01 00. The values 254 and 255 are markers, which is why the
    // short form stops at 253.
    void size(size_t n) {
        if (n > std::numeric_limits<uint32_t>::max()) fail(FL_MESSAGE_CODEC_ERROR_FAILED, "value too large to encode");
        if (n < 254) {
            byte(static_cast<uint8_t>(n));
        } else if (n <= 0xffff) {
            byte(254);
            auto v = static_cast<uint16_t>(n);
            raw(&v, sizeof v);
        } else {
            byte(255);
            auto v = static_cast<uint32_t>(n);
            raw(&v, sizeof v);
        }
    }

    // Offsets count from the start of the message.
    void align(size_t width) {
        while (buf_.size() % width != 0) buf_.push_back(0);
    }

    // Writes type, element count (not byte count), zero padding, then the raw elements. Two int32
    // items at the start of a message put the type at offset 0, the count at 1, padding at 2 and
    // 3, and the data at 4 to 11. An empty list is padded too, and Reader relies on that.
    template <typename V>
    void typedList(uint8_t type, const FlValue* v) {
        const auto& items = detail::as<V>(v)->value;
        using T = typename V::Element;
        byte(type);
        size(items.size());
        align(sizeof(T));
        raw(items.data(), items.size() * sizeof(T));
    }

    void value(const FlValue* v, int depth) {
        using namespace detail;
        // A null pointer is written like a null value, so callers may pass no arguments, result or
        // details.
        if (v == nullptr) {
            byte(kNull);
            return;
        }
        switch (v->type) {
        case FL_VALUE_TYPE_NULL: byte(kNull); return;
        case FL_VALUE_TYPE_BOOL: byte(as<BoolValue>(v)->value ? kTrue : kFalse); return;
        case FL_VALUE_TYPE_INT: {
            int64_t i = as<IntValue>(v)->value;
            // The smallest width that fits is used: 5 takes five bytes with its type, 3000000000
            // takes nine. Reader widens both to 64 bits, so the receiver cannot tell them apart.
            if (i >= std::numeric_limits<int32_t>::min() && i <= std::numeric_limits<int32_t>::max()) {
                byte(kInt32);
                auto narrow = static_cast<int32_t>(i);
                raw(&narrow, sizeof narrow);
            } else {
                byte(kInt64);
                raw(&i, sizeof i);
            }
            return;
        }
        case FL_VALUE_TYPE_FLOAT: {
            byte(kFloat64);
            // Padding comes after the type byte. A lone double has its type at offset 0, seven
            // zeros, and its data at 8 to 15.
            align(8);
            double d = as<FloatValue>(v)->value;
            raw(&d, sizeof d);
            return;
        }
        case FL_VALUE_TYPE_STRING: {
            const auto& s = as<StringValue>(v)->value;
            byte(kString);
            if (validUtf8(s.data(), s.size())) {
                size(s.size());
                raw(s.data(), s.size());
            } else {
                // Text from the system (file names, error texts) may not be UTF-8;
                // the wire is, so the receiver gets readable text instead of a decode failure.
                gchar* fixed = g_utf8_make_valid(s.data(), static_cast<gssize>(s.size()));
                // Repair changes the length, as a bad byte becomes the three-byte U+FFFD, so the
                // count must come from the repaired copy and not from s.
                size_t n = strlen(fixed);
                size(n);
                raw(fixed, n);
                g_free(fixed);
            }
            return;
        }
        case FL_VALUE_TYPE_UINT8_LIST: typedList<Uint8ListValue>(kUint8List, v); return;
        case FL_VALUE_TYPE_INT32_LIST: typedList<Int32ListValue>(kInt32List, v); return;
        case FL_VALUE_TYPE_INT64_LIST: typedList<Int64ListValue>(kInt64List, v); return;
        case FL_VALUE_TYPE_FLOAT_LIST: typedList<FloatListValue>(kFloat64List, v); return;
        case FL_VALUE_TYPE_FLOAT32_LIST: typedList<Float32ListValue>(kFloat32List, v); return;
        case FL_VALUE_TYPE_LIST: {
            // The outermost value has depth 0, so 64 containers inside one another pass and the
            // 65th fails. A scalar inside the 64th is still written, as only lists and maps are
            // checked.
            if (depth >= kMaxDepth) fail(FL_MESSAGE_CODEC_ERROR_FAILED, "values nested too deeply to encode");
            const auto& items = as<ListValue>(v)->value;
            byte(kList);
            size(items.size());
            for (auto* child : items) value(child, depth + 1);
            return;
        }
        case FL_VALUE_TYPE_MAP: {
            if (depth >= kMaxDepth) fail(FL_MESSAGE_CODEC_ERROR_FAILED, "values nested too deeply to encode");
            auto* map = as<MapValue>(v);
            byte(kMap);
            size(map->keys.size());
            // Keys and values alternate on the wire, and the count before them is the number of
            // pairs. keys and values must therefore have the same length.
            for (size_t i = 0; i < map->keys.size(); ++i) {
                value(map->keys[i], depth + 1);
                value(map->values[i], depth + 1);
            }
            return;
        }
        }
        // Reached only when type matches none of the cases above, since each of them returns.
        fail(FL_MESSAGE_CODEC_ERROR_UNSUPPORTED_TYPE, "value of unknown type");
    }

    // Moves the buffer to the heap and lets the GBytes own it, so the bytes are not copied. The
    // Writer is left without its content, so this has to be the last call on it.
    GBytes* finish() {
        auto* owned = new std::vector<uint8_t>(std::move(buf_));
        return g_bytes_new_with_free_func(owned->data(), owned->size(),
                                          [](gpointer p) { delete static_cast<std::vector<uint8_t>*>(p); }, owned);
    }

private:
    std::vector<uint8_t> buf_;
};

// UTF-8 check that lets NUL through: it is valid UTF-8 even if C strings stop there.
bool validUtf8(const char* p, size_t n) {
    const char* end = p + n;
    while (p < end) {
        const gchar* stop = nullptr;
        // The call fails at a NUL as well as at bad bytes, with stop on the spot. For "a", NUL,
        // "b" the first pass stops at index 1, the loop resumes at 2, and "b" passes. If stop is
        // on anything but NUL, the text is invalid.
        if (g_utf8_validate_len(p, static_cast<gssize>(end - p), &stop)) return true;
        if (*stop != '\0') return false;
        p = stop + 1;
    }
    return true;
}

// Reads a buffer it does not own, which must outlive it. Bytes are consumed only through take,
// which checks first, so pos_ never passes size_ and remaining cannot wrap around.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    size_t remaining() const { return size_ - pos_; }

    void need(size_t n) const {
        if (remaining() < n) fail(FL_MESSAGE_CODEC_ERROR_OUT_OF_DATA, "message ends inside a value");
    }

    const uint8_t* take(size_t n) {
        need(n);
        const uint8_t* p = data_ + pos_;
        pos_ += n;
        return p;
    }

    uint8_t byte() { return *take(1); }

    template <typename T>
    T scalar() {
        T v;
        // memcpy because the position may be unaligned for T; reading through a cast pointer would
        // be undefined behaviour.
        std::memcpy(&v, take(sizeof v), sizeof v);
        return v;
    }

    // The inverse of Writer::size. A small count in one of the longer forms is accepted as well.
    size_t size() {
        uint8_t b = byte();
        if (b < 254) return b;
        if (b == 254) return scalar<uint16_t>();
        return scalar<uint32_t>();
    }

    void align(size_t width) {
        // At position 5 with width 8 this skips 3 bytes; at position 8 the outer remainder turns 8
        // into 0. The skipped bytes are not compared with zero, but they must exist.
        size_t pad = (width - pos_ % width) % width;
        take(pad);
    }

    void expectEnd() const {
        if (pos_ != size_) fail(FL_MESSAGE_CODEC_ERROR_ADDITIONAL_DATA, "unexpected data after the message");
    }

    template <typename V>
    ValuePtr typedList() {
        using T = typename V::Element;
        size_t n = size();
        align(sizeof(T));
        const uint8_t* p = take(n * sizeof(T));  // n < 2^32, so this cannot overflow
        // Allocation waits until take has shown that the elements are present, so a huge count in
        // a short message fails without reserving memory for it.
        auto* v = detail::newValue<V>();
        ValuePtr owned(v);
        if constexpr (sizeof(T) == 1) {
            v->value.assign(p, p + n);
        } else if (n > 0) {
            // The message need not be aligned in memory, only relative to its start: copy bytes.
            v->value.resize(n);
            std::memcpy(v->value.data(), p, n * sizeof(T));
        }
        return owned;
    }

    ValuePtr value(int depth) {
        using namespace detail;
        uint8_t type = byte();
        switch (type) {
        case kNull: return ValuePtr(fl_value_new_null());
        case kTrue: return ValuePtr(fl_value_new_bool(true));
        case kFalse: return ValuePtr(fl_value_new_bool(false));
        case kInt32: return ValuePtr(fl_value_new_int(scalar<int32_t>()));
        case kInt64: return ValuePtr(fl_value_new_int(scalar<int64_t>()));
        case kFloat64: align(8); return ValuePtr(fl_value_new_float(scalar<double>()));
        case kString: {
            size_t n = size();
            auto* p = reinterpret_cast<const char*>(take(n));
            if (!validUtf8(p, n)) fail(FL_MESSAGE_CODEC_ERROR_FAILED, "string is not valid UTF-8");
            return ValuePtr(fl_value_new_string_sized(p, n));
        }
        case kUint8List: return typedList<Uint8ListValue>();
        case kInt32List: return typedList<Int32ListValue>();
        case kInt64List: return typedList<Int64ListValue>();
        case kFloat64List: return typedList<FloatListValue>();
        case kFloat32List: return typedList<Float32ListValue>();
        case kList: {
            if (depth >= kMaxDepth) fail(FL_MESSAGE_CODEC_ERROR_FAILED, "values nested too deeply");
            size_t n = size();
            need(n);  // every element takes at least one byte
            auto* list = newValue<ListValue>();
            ValuePtr owned(list);
            list->value.reserve(n);
            // Space is already reserved, so push_back cannot throw after release() has given up
            // the child, which would leak it.
            for (size_t i = 0; i < n; ++i) list->value.push_back(value(depth + 1).release());
            return owned;
        }
        case kMap: {
            if (depth >= kMaxDepth) fail(FL_MESSAGE_CODEC_ERROR_FAILED, "values nested too deeply");
            size_t n = size();
            // Each pair needs at least two bytes, one type byte each for key and value, so this
            // bounds the reservations below by the message size.
            need(2 * n);
            auto* map = newValue<MapValue>();
            ValuePtr owned(map);
            map->keys.reserve(n);
            map->values.reserve(n);
            for (size_t i = 0; i < n; ++i) {
                // Keys and values stay paired even if the value fails to decode.
                ValuePtr key = value(depth + 1);
                ValuePtr child = value(depth + 1);
                map->keys.push_back(key.release());
                map->values.push_back(child.release());
            }
            return owned;
        }
        default: fail(FL_MESSAGE_CODEC_ERROR_UNSUPPORTED_TYPE, "unknown type byte " + std::to_string(type));
        }
    }

    // Goes through value, so the type byte and the UTF-8 check apply here too. The text can be
    // moved out because the decoded value is dropped on return.
    std::string string() {
        ValuePtr v = value(0);
        if (v->type != FL_VALUE_TYPE_STRING) fail(FL_MESSAGE_CODEC_ERROR_FAILED, "expected a string");
        return std::move(detail::as<detail::StringValue>(v.get())->value);
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// Runs body and maps a Failure to the error plus an empty result: NULL for pointers, false for
// bool. A NULL error pointer is allowed and simply loses the details.
template <typename F>
auto guarded(GError** error, F&& body) -> decltype(body()) {
    try {
        return body();
    } catch (const Failure& f) {
        report(f, error);
        return {};
    }
}

}  // namespace

GBytes* encodeMessage(FlValue* value, GError** error) {
    return guarded(error, [&]() -> GBytes* {
        Writer w;
        w.value(value, 0);
        return w.finish();
    });
}

FlValue* decodeMessage(const uint8_t* data, size_t size, GError** error) {
    return guarded(error, [&]() -> FlValue* {
        Reader r(data, size);
        ValuePtr v = r.value(0);
        // A message is exactly one value. Two null bytes in a row decode the first and then fail
        // here, and v frees what was already built.
        r.expectEnd();
        return v.release();
    });
}

// Name and arguments follow each other with no envelope, and padding in the arguments depends on
// the name's length. For "go" the name fills offsets 0 to 3, so a double has its type at 4,
// padding at 5 to 7 and its data at 8.
GBytes* encodeMethodCall(const char* name, FlValue* args, GError** error) {
    return guarded(error, [&]() -> GBytes* {
        Writer w;
        ValuePtr nameValue(fl_value_new_string(name));
        w.value(nameValue.get(), 0);
        w.value(args, 0);
        return w.finish();
    });
}

bool decodeMethodCall(const uint8_t* data, size_t size, std::string* name, ValuePtr* args, GError** error) {
    return guarded(error, [&]() -> bool {
        Reader r(data, size);
        std::string decodedName = r.string();
        ValuePtr decodedArgs = r.value(0);
        // The outputs are assigned only after this check, so a failed decode leaves the caller's
        // name and args as they were.
        r.expectEnd();
        *name = std::move(decodedName);
        *args = std::move(decodedArgs);
        return true;
    });
}

GBytes* encodeSuccessEnvelope(FlValue* result, GError** error) {
    return guarded(error, [&]() -> GBytes* {
        Writer w;
        // The envelope byte comes first even for a null result, which makes two bytes, 0 and 0.
        // That keeps it distinct from an empty reply, which decodeResponse reads as not
        // implemented.
        w.byte(0);
        w.value(result, 0);
        return w.finish();
    });
}

GBytes* encodeErrorEnvelope(const char* code, const char* message, FlValue* details, GError** error) {
    return guarded(error, [&]() -> GBytes* {
        Writer w;
        w.byte(1);
        ValuePtr codeValue(fl_value_new_string(code));
        w.value(codeValue.get(), 0);
        // The three parts are told apart by position alone, so an absent message must still be
        // written, as a null.
        ValuePtr messageValue(message ? fl_value_new_string(message) : fl_value_new_null());
        w.value(messageValue.get(), 0);
        w.value(details, 0);
        return w.finish();
    });
}

bool decodeResponse(const uint8_t* data, size_t size, Response* out, GError** error) {
    return guarded(error, [&]() -> bool {
        Response response;
        // No bytes at all means that nobody handled the call; the default kind of Response already
        // says NotImplemented.
        if (size == 0) {
            *out = std::move(response);
            return true;
        }
        Reader r(data, size);
        uint8_t envelope = r.byte();
        if (envelope == 0) {
            response.kind = Response::Kind::Success;
            response.value = r.value(0);
        } else if (envelope == 1) {
            response.kind = Response::Kind::Error;
            response.code = r.string();
            ValuePtr message = r.value(0);
            // A null message leaves the optional empty, so the caller can tell it from an empty
            // string.
            if (message->type == FL_VALUE_TYPE_STRING) {
                response.message = std::move(detail::as<detail::StringValue>(message.get())->value);
            } else if (message->type != FL_VALUE_TYPE_NULL) {
                fail(FL_MESSAGE_CODEC_ERROR_FAILED, "error message is neither a string nor null");
            }
            response.value = r.value(0);
        } else {
            fail(FL_MESSAGE_CODEC_ERROR_FAILED, "unknown reply envelope " + std::to_string(envelope));
        }
        r.expectEnd();
        *out = std::move(response);
        return true;
    });
}

}  // namespace engine::codec
