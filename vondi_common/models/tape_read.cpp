#include "vondi_common/models/tape_read.h"

#include "vondi_common/models/skeleton_model.h"

namespace vondi {

namespace {

// The value reader's answer, for a form the tape readers do not take.
template <typename R>
R byValue(const TapeMemberRef& member, R (*read)(MemberRef)) {
    return withMember(member, read);
}

}  // namespace

bool presentOnTape(const TapeMemberRef& member) { return member.value && !member.value.isNull(); }

void requireObject(const JsonTapeValue& json) {
    if (!json.isObject()) requireObject(json.toJson());
}

void requireObject(const JsonTapeValue& json, const std::string& what) {
    if (!json.isObject()) requireObject(json.toJson(), what);
}

std::optional<std::string> optionalText(const TapeMemberRef& member) {
    if (!presentOnTape(member)) return std::nullopt;
    if (member.value.isString()) return std::string(member.value.text());
    return byValue<std::optional<std::string>>(member, &optionalText);
}

std::string requiredText(const TapeMemberRef& member) {
    if (member.value && member.value.isString()) return std::string(member.value.text());
    return byValue<std::string>(member, &requiredText);
}

std::optional<double> optionalDouble(const TapeMemberRef& member) {
    if (!presentOnTape(member)) return std::nullopt;
    if (member.value.isPlainNumber()) return member.value.number();
    return byValue<std::optional<double>>(member, &optionalDouble);
}

std::optional<bool> optionalBool(const TapeMemberRef& member) {
    if (!presentOnTape(member)) return std::nullopt;
    if (member.value.isBoolean()) return member.value.boolean();
    return byValue<std::optional<bool>>(member, &optionalBool);
}

std::optional<std::int64_t> optionalTruncatedInt(const TapeMemberRef& member) {
    if (!presentOnTape(member)) return std::nullopt;
    if (member.value.kind() == JsonTape::Kind::int64) return member.value.int64();
    return byValue<std::optional<std::int64_t>>(member, &optionalTruncatedInt);
}

std::optional<DateTime> optionalDateTime(const TapeMemberRef& member) {
    if (!presentOnTape(member)) return std::nullopt;
    if (member.value.isString()) return SkeletonModel::parseDateTimeText(member.value.text());
    return byValue<std::optional<DateTime>>(member, &optionalDateTime);
}

std::optional<std::vector<std::string>> optionalTextList(const TapeMemberRef& member) {
    return byValue<std::optional<std::vector<std::string>>>(member, &optionalTextList);
}

std::optional<std::vector<double>> optionalDoubleList(const TapeMemberRef& member) {
    if (!presentOnTape(member)) return std::nullopt;
    if (member.value.isArray()) {
        std::vector<double> out;
        out.reserve(member.value.size());
        bool plain = true;
        member.value.forEachElement([&](const JsonTapeValue& element) {
            plain = plain && element.isPlainNumber();
            if (plain) out.push_back(element.number());
        });
        if (plain) return out;
    }
    return byValue<std::optional<std::vector<double>>>(member, &optionalDoubleList);
}

namespace tape_read_detail {

void wrongType(const JsonTapeValue& value, const char* expected, std::string_view key) {
    throwWrongType(value.toJson(), expected, key);
}

}  // namespace tape_read_detail

}  // namespace vondi
