#include "engine/embedding/fl_message_codec.h"
#include "engine/embedding/fl_method_codec.h"
#include "engine/embedding/value.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <variant>
#include <string>
#include <vector>

using engine::Value;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes fromHex(const std::string& hex) {
    Bytes out;
    unsigned byte = 0;
    int chars = 0;
    for (char c : hex) {
        if (c == ' ' || c == '|') continue;
        byte = byte * 16 + static_cast<unsigned>(g_ascii_xdigit_value(c));
        if (++chars % 2 == 0) {
            out.push_back(static_cast<uint8_t>(byte));
            byte = 0;
        }
    }
    return out;
}

std::string toHex(const Bytes& bytes) {
    std::string out;
    char buf[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(buf, sizeof buf, i ? " %02x" : "%02x", bytes[i]);
        out += buf;
    }
    return out;
}

Bytes take(GBytes* bytes) {
    gsize size = 0;
    auto* data = static_cast<const uint8_t*>(g_bytes_get_data(bytes, &size));
    Bytes out(data, data + size);
    g_bytes_unref(bytes);
    return out;
}

GBytes* wrap(const Bytes& bytes) { return g_bytes_new(bytes.data(), bytes.size()); }

class Codec : public ::testing::Test {
protected:
    ~Codec() override {
        g_object_unref(messageCodec_);
        g_object_unref(methodCodec_);
    }

    Bytes encode(const Value& v) {
        g_autoptr(GError) error = nullptr;
        GBytes* bytes = fl_message_codec_encode_message(messageCodec_, v.get(), &error);
        EXPECT_NE(bytes, nullptr) << (error ? error->message : "");
        return bytes ? take(bytes) : Bytes{};
    }

    // The decoded value, or the error's code when decoding fails.
    std::variant<Value, int> decode(const Bytes& bytes) {
        g_autoptr(GBytes) message = wrap(bytes);
        g_autoptr(GError) error = nullptr;
        FlValue* v = fl_message_codec_decode_message(messageCodec_, message, &error);
        if (v == nullptr) {
            EXPECT_EQ(error->domain, FL_MESSAGE_CODEC_ERROR);
            return error->code;
        }
        return Value::adopt(v);
    }

    FlMethodResponse* decodeResponse(const Bytes& bytes, GError** error) {
        g_autoptr(GBytes) message = wrap(bytes);
        return fl_method_codec_decode_response(methodCodec_, message, error);
    }

    FlMessageCodec* messageCodec_ = FL_MESSAGE_CODEC(fl_standard_message_codec_new());
    FlMethodCodec* methodCodec_ = FL_METHOD_CODEC(fl_standard_method_codec_new());
};

Value nested(int depth) {
    Value v = Value::list();
    for (int i = 1; i < depth; ++i) v = Value::list({v});
    return v;
}

TEST_F(Codec, EncodesEachTypeByteExactly) {
    const std::vector<double> one = {1.0};
    const std::vector<float> one32 = {1.0f};
    const std::vector<int32_t> i32 = {1};
    const std::vector<int64_t> i64 = {1};
    const std::vector<uint8_t> u8 = {1, 2};
    struct Case {
        const char* name;
        Value value;
        const char* hex;
    } cases[] = {
        {"null", Value(), "00"},
        {"true", Value(true), "01"},
        {"false", Value(false), "02"},
        {"int32", Value(1), "03 01000000"},
        {"negative int32", Value(-1), "03 ffffffff"},
        {"int32 max", Value(2147483647), "03 ffffff7f"},
        {"int32 max + 1", Value(int64_t{2147483648}), "04 0000008000000000"},
        {"int32 min - 1", Value(int64_t{-2147483649}), "04 ffffff7fffffffff"},
        {"float64 aligned to 8", Value(1.0), "06 00000000000000 | 000000000000f03f"},
        {"string UTF-8", Value("hé"), "07 03 68c3a9"},
        {"empty string", Value(""), "07 00"},
        {"uint8 list", Value::uint8List(u8), "08 02 0102"},
        {"int32 list aligned to 4", Value::int32List(i32), "09 01 0000 | 01000000"},
        {"int64 list aligned to 8", Value::int64List(i64), "0a 01 000000000000 | 0100000000000000"},
        {"float64 list aligned to 8", Value::floatList(one), "0b 01 000000000000 | 000000000000f03f"},
        {"float32 list aligned to 4", Value::float32List(one32), "0e 01 0000 | 0000803f"},
        {"list", Value::list({1, "a"}), "0c 02 03 01000000 07 01 61"},
        {"map keeps order, any key", Value::map({{"b", nullptr}, {1, "x"}}), "0d 02 07 01 62 00 03 01000000 07 01 78"},
        // Alignment counts from the start of the message, not of the list.
        {"float64 inside a list", Value::list({true, 1.5}), "0c 02 01 06 00000000 | 000000000000f83f"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toHex(encode(c.value)), toHex(fromHex(c.hex))) << c.name;
    }
}

TEST_F(Codec, SizesSwitchFormAtTheBoundaries) {
    struct Case {
        size_t length;
        const char* header;
    } cases[] = {
        {253, "08 fd"},
        {254, "08 fe fe00"},
        {65535, "08 fe ffff"},
        {65536, "08 ff 00000100"},
    };
    for (const auto& c : cases) {
        Bytes payload(c.length);
        for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i * 7);
        Value v = Value::uint8List(payload);
        Bytes bytes = encode(v);
        Bytes header = fromHex(c.header);
        ASSERT_EQ(bytes.size(), header.size() + c.length) << c.length;
        EXPECT_EQ(toHex(Bytes(bytes.begin(), bytes.begin() + header.size())), toHex(header)) << c.length;
        auto decoded = decode(bytes);
        ASSERT_TRUE(std::holds_alternative<Value>(decoded)) << c.length;
        EXPECT_EQ(std::get<Value>(decoded), v) << c.length;
    }
    // A long size shifts where the elements start; padding still counts from the message start.
    std::vector<double> doubles(254, 0.5);
    Bytes bytes = encode(Value::floatList(doubles));
    EXPECT_EQ(toHex(Bytes(bytes.begin(), bytes.begin() + 16)), toHex(fromHex("0b fe fe00 00000000 | 000000000000e03f")));
}

TEST_F(Codec, RoundTripsNestedValuesAndDecodesInt32AsInt) {
    const std::vector<int32_t> i32 = {-5, 7};
    const std::vector<int64_t> i64 = {INT64_MIN, INT64_MAX};
    const std::vector<float> f32 = {0.25f};
    const std::vector<double> f64 = {-1e300, 3.5};
    Value v = Value::map({
        {"ints", Value::list({0, -1, int64_t{1} << 40})},
        {"typed", Value::list({Value::int32List(i32), Value::int64List(i64), Value::float32List(f32),
                               Value::floatList(f64), Value::uint8List({})})},
        {Value::list({1}), Value::map({{2.5, "float key"}})},
        {"empty", Value::map()},
        {"text", "naïve ✓"},
        {"float", 0.1},
    });
    Bytes bytes = encode(v);
    auto decoded = decode(bytes);
    ASSERT_TRUE(std::holds_alternative<Value>(decoded));
    const Value& back = std::get<Value>(decoded);
    EXPECT_EQ(back, v);
    EXPECT_EQ(encode(back), bytes);
    EXPECT_EQ(back.lookup("ints")->at(0).type(), FL_VALUE_TYPE_INT);
    EXPECT_EQ(back.lookup("ints")->at(2).asInt(), int64_t{1} << 40);
    EXPECT_EQ(back.lookup("float")->type(), FL_VALUE_TYPE_FLOAT);
    EXPECT_EQ(back.keyAt(0).asString(), "ints");  // order kept
}

TEST_F(Codec, EncodesTextThatIsNotUtf8AsReadableUtf8) {
    // e.g. a file name in another encoding inside an error message
    const std::string latin1("caf\xe9", 4);
    const std::string withNul("a\0b\xff", 4);
    auto decoded = decode(encode(Value::list({latin1.c_str(), Value::adopt(fl_value_new_string_sized(withNul.data(), withNul.size()))})));
    ASSERT_TRUE(std::holds_alternative<Value>(decoded));
    const Value& back = std::get<Value>(decoded);
    EXPECT_EQ(back.at(0).asString(), "caf\uFFFD");
    const std::string second(back.at(1).asString());
    EXPECT_EQ(second.substr(0, 1), "a");
    EXPECT_TRUE(g_utf8_validate(second.data(), static_cast<gssize>(second.size()), nullptr));
}

TEST_F(Codec, RejectsMalformedMessages) {
    struct Case {
        const char* name;
        const char* hex;
        int code;
    } cases[] = {
        {"empty", "", FL_MESSAGE_CODEC_ERROR_OUT_OF_DATA},
        {"trailing byte", "00 00", FL_MESSAGE_CODEC_ERROR_ADDITIONAL_DATA},
        {"type 5", "05", FL_MESSAGE_CODEC_ERROR_UNSUPPORTED_TYPE},
        {"type 15", "0f", FL_MESSAGE_CODEC_ERROR_UNSUPPORTED_TYPE},
        {"type 255", "ff", FL_MESSAGE_CODEC_ERROR_UNSUPPORTED_TYPE},
        {"invalid UTF-8", "07 01 ff", FL_MESSAGE_CODEC_ERROR_FAILED},
        {"huge byte list", "08 ff ffffffff 00", FL_MESSAGE_CODEC_ERROR_OUT_OF_DATA},
        {"huge float list", "0b ff ffffffff 000000 0000000000000000", FL_MESSAGE_CODEC_ERROR_OUT_OF_DATA},
        {"huge list", "0c ff ffffffff 00 00", FL_MESSAGE_CODEC_ERROR_OUT_OF_DATA},
        {"huge map", "0d ff ffffffff 00 00", FL_MESSAGE_CODEC_ERROR_OUT_OF_DATA},
        {"missing padding", "06 000000", FL_MESSAGE_CODEC_ERROR_OUT_OF_DATA},
        {"short size", "07 fe 01", FL_MESSAGE_CODEC_ERROR_OUT_OF_DATA},
        {"map without its last value", "0d 01 00", FL_MESSAGE_CODEC_ERROR_OUT_OF_DATA},
    };
    for (const auto& c : cases) {
        auto decoded = decode(fromHex(c.hex));
        ASSERT_TRUE(std::holds_alternative<int>(decoded)) << c.name;
        EXPECT_EQ(std::get<int>(decoded), c.code) << c.name;
    }
}

TEST_F(Codec, RejectsEveryTruncationOfAValidMessage) {
    const std::vector<double> f64 = {1.0, 2.0};
    Bytes bytes = encode(Value::map({{"a", Value::list({1.5, "xyz", Value::floatList(f64)})}, {2, int64_t{1} << 50}}));
    for (size_t n = 0; n < bytes.size(); ++n) {
        auto decoded = decode(Bytes(bytes.begin(), bytes.begin() + n));
        EXPECT_TRUE(std::holds_alternative<int>(decoded)) << "prefix of " << n << " bytes";
    }
}

TEST_F(Codec, BoundsNestingBothWays) {
    EXPECT_TRUE(std::holds_alternative<Value>(decode(encode(nested(64)))));

    Bytes tooDeep;
    for (int i = 0; i < 65; ++i) tooDeep.insert(tooDeep.end(), {0x0c, 0x01});
    tooDeep.back() = 0x00;  // the innermost list is empty
    auto decoded = decode(tooDeep);
    ASSERT_TRUE(std::holds_alternative<int>(decoded));
    EXPECT_EQ(std::get<int>(decoded), FL_MESSAGE_CODEC_ERROR_FAILED);

    g_autoptr(GError) error = nullptr;
    Value deep = nested(65);
    EXPECT_EQ(fl_message_codec_encode_message(messageCodec_, deep.get(), &error), nullptr);
    EXPECT_TRUE(g_error_matches(error, FL_MESSAGE_CODEC_ERROR, FL_MESSAGE_CODEC_ERROR_FAILED));
}

TEST_F(Codec, MethodCallsAndEnvelopesAreByteExact) {
    Value one(1);
    g_autoptr(GError) error = nullptr;
    EXPECT_EQ(toHex(take(fl_method_codec_encode_method_call(methodCodec_, "foo", one.get(), &error))),
              "07 03 66 6f 6f 03 01 00 00 00");
    EXPECT_EQ(toHex(take(fl_method_codec_encode_method_call(methodCodec_, "foo", nullptr, &error))),
              "07 03 66 6f 6f 00");
    Value ok("ok");
    EXPECT_EQ(toHex(take(fl_method_codec_encode_success_envelope(methodCodec_, ok.get(), &error))), "00 07 02 6f 6b");
    EXPECT_EQ(toHex(take(fl_method_codec_encode_error_envelope(methodCodec_, "E", "msg", nullptr, &error))),
              "01 07 01 45 07 03 6d 73 67 00");
    EXPECT_EQ(toHex(take(fl_method_codec_encode_error_envelope(methodCodec_, "E", nullptr, one.get(), &error))),
              "01 07 01 45 00 03 01 00 00 00");

    Value args = Value::map({{"capturePath", "/tmp/a.aac"}});
    g_autoptr(GBytes) call = fl_method_codec_encode_method_call(methodCodec_, "start", args.get(), &error);
    g_autofree gchar* name = nullptr;
    g_autoptr(FlValue) decodedArgs = nullptr;
    ASSERT_TRUE(fl_method_codec_decode_method_call(methodCodec_, call, &name, &decodedArgs, &error));
    EXPECT_STREQ(name, "start");
    EXPECT_TRUE(fl_value_equal(decodedArgs, args.get()));
}

TEST_F(Codec, DecodesEachKindOfResponse) {
    g_autoptr(GError) error = nullptr;
    g_autoptr(FlMethodResponse) missing = decodeResponse({}, &error);
    EXPECT_TRUE(FL_IS_METHOD_NOT_IMPLEMENTED_RESPONSE(missing));
    EXPECT_EQ(fl_method_response_get_result(missing, &error), nullptr);
    EXPECT_TRUE(g_error_matches(error, FL_METHOD_RESPONSE_ERROR, FL_METHOD_RESPONSE_ERROR_NOT_IMPLEMENTED));
    g_clear_error(&error);

    g_autoptr(FlMethodResponse) success = decodeResponse(fromHex("00 07 02 6f 6b"), &error);
    ASSERT_TRUE(FL_IS_METHOD_SUCCESS_RESPONSE(success));
    EXPECT_STREQ(fl_value_get_string(fl_method_response_get_result(success, &error)), "ok");

    Value details = Value::map({{"path", nullptr}});
    g_autoptr(GBytes) envelope = fl_method_codec_encode_error_envelope(methodCodec_, "INVALID_ARGS", "bad", details.get(), &error);
    g_autoptr(FlMethodResponse) failure = fl_method_codec_decode_response(methodCodec_, envelope, &error);
    ASSERT_TRUE(FL_IS_METHOD_ERROR_RESPONSE(failure));
    auto* e = FL_METHOD_ERROR_RESPONSE(failure);
    EXPECT_STREQ(fl_method_error_response_get_code(e), "INVALID_ARGS");
    EXPECT_STREQ(fl_method_error_response_get_message(e), "bad");
    EXPECT_TRUE(fl_value_equal(fl_method_error_response_get_details(e), details.get()));
    EXPECT_EQ(fl_method_response_get_result(failure, &error), nullptr);
    EXPECT_TRUE(g_error_matches(error, FL_METHOD_RESPONSE_ERROR, FL_METHOD_RESPONSE_ERROR_REMOTE_ERROR));

    g_autoptr(FlMethodResponse) noMessage = decodeResponse(fromHex("01 07 01 45 00 00"), nullptr);
    ASSERT_TRUE(FL_IS_METHOD_ERROR_RESPONSE(noMessage));
    EXPECT_EQ(fl_method_error_response_get_message(FL_METHOD_ERROR_RESPONSE(noMessage)), nullptr);
}

TEST_F(Codec, RejectsMalformedCallsAndResponses) {
    for (const char* hex : {"02", "00 00 01", "01 03 01000000 00 00", "01 07 01 45 01 00", "01 07 01 45 00",
                            "00 00 00"}) {
        g_autoptr(GError) error = nullptr;
        EXPECT_EQ(decodeResponse(fromHex(hex), &error), nullptr) << hex;
        EXPECT_EQ(error ? error->domain : 0, FL_MESSAGE_CODEC_ERROR) << hex;
    }
    for (const char* hex : {"", "03 01000000 00", "07 01 66", "07 01 66 00 00"}) {
        g_autoptr(GBytes) message = wrap(fromHex(hex));
        g_autofree gchar* name = nullptr;
        g_autoptr(FlValue) args = nullptr;
        g_autoptr(GError) error = nullptr;
        EXPECT_FALSE(fl_method_codec_decode_method_call(methodCodec_, message, &name, &args, &error)) << hex;
        EXPECT_NE(error, nullptr) << hex;
    }
}

TEST(FlValue, MapsKeepOrderReplaceInPlaceAndCompareByContent) {
    g_autoptr(FlValue) map = fl_value_new_map();
    fl_value_set_string_take(map, "a", fl_value_new_int(1));
    fl_value_set_string_take(map, "b", fl_value_new_int(2));
    fl_value_set_string_take(map, "a", fl_value_new_int(3));
    ASSERT_EQ(fl_value_get_length(map), 2u);
    EXPECT_STREQ(fl_value_get_string(fl_value_get_map_key(map, 0)), "a");
    EXPECT_EQ(fl_value_get_int(fl_value_lookup_string(map, "a")), 3);
    EXPECT_EQ(fl_value_lookup_string(map, "c"), nullptr);

    g_autoptr(FlValue) reordered = fl_value_new_map();
    fl_value_set_string_take(reordered, "b", fl_value_new_int(2));
    fl_value_set_string_take(reordered, "a", fl_value_new_int(3));
    EXPECT_TRUE(fl_value_equal(map, reordered));

    // Ints are not floats and byte lists are not lists.
    EXPECT_NE(Value(1), Value(1.0));
    const uint8_t byte = 1;
    EXPECT_NE(Value::uint8List({&byte, 1}), Value::list({1}));
    EXPECT_THROW(Value(1).asString(), engine::ValueTypeError);
}

}  // namespace
