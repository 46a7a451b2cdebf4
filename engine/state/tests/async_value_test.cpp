// AsyncValue states and helpers; family key hashing and text.
#include "engine/state/state.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

using AV = AsyncValue<int>;

// Built as a std::runtime_error because errorText() is expected to put the type before the
// message, giving "std::runtime_error: down".
std::exception_ptr failure() { return std::make_exception_ptr(std::runtime_error("down")); }

// Tells which of the three callbacks of when() ran by the text it returns, so a table row can name
// its expected branch, such as "data 1".
std::string branch(const AV& v) {
    return v.when([](int x) { return "data " + std::to_string(x); },
                  [](const std::exception_ptr&, const std::string&) { return std::string("error"); },
                  [] { return std::string("loading"); });
}

}  // namespace

TEST(AsyncValue, StatesThroughLoadsAndReloads) {
    struct Case {
        const char* name;
        AV value;
        bool loading, hasValue, hasError, refreshing;
        const char* when;
    };
    const AV data = AV::data(1);
    const AV failed = AV::error(failure());
    // In these rows refreshing is true just when loading comes together with a value or an error,
    // so a first load is loading but not refreshing. A failed reload has both a value and an
    // error, and there when() picks the error; a reload over data still shows "data 1".
    const std::vector<Case> cases = {
        {"first load", AV::loading(), true, false, false, false, "loading"},
        {"data", data, false, true, false, false, "data 1"},
        {"error", failed, false, false, true, false, "error"},
        {"reload over data", data.asLoading(), true, true, false, true, "data 1"},
        {"reload over error", AV::loading().copyWithPrevious(failed), true, false, true, true, "error"},
        {"failed reload keeps the value", AV::error(failure()).copyWithPrevious(data.asLoading()), false, true, true,
         false, "error"},
        {"new data drops the old", AV::data(2).copyWithPrevious(failed), false, true, false, false, "data 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.isLoading(), c.loading);
        EXPECT_EQ(c.value.hasValue(), c.hasValue);
        EXPECT_EQ(c.value.hasError(), c.hasError);
        EXPECT_EQ(c.value.isRefreshing(), c.refreshing);
        EXPECT_EQ(branch(c.value), c.when);
        EXPECT_EQ(c.value.valueOrNull() != nullptr, c.hasValue);
    }
    // With nothing to return, value() throws: a StateError while loading, the stored exception
    // itself after a failure.
    EXPECT_THROW(AV::loading().value(), StateError);
    EXPECT_THROW(failed.value(), std::runtime_error);
    EXPECT_EQ(failed.valueOr(9), 9);
    EXPECT_EQ(failed.errorText(), "std::runtime_error: down");
}

TEST(AsyncValue, MappingHelpers) {
    // whenData() maps the value carried through a reload and keeps the loading flag, so 2 becomes
    // "20" while isLoading() stays true.
    const AV reloading = AV::data(2).asLoading();
    auto mapped = reloading.whenData([](int x) { return std::to_string(x * 10); });
    EXPECT_TRUE(mapped.isLoading());
    EXPECT_EQ(mapped.value(), "20");

    // An exception from the mapper becomes the error state of the result instead of leaving
    // whenData(). The explicit int return type is needed, since a body that only throws would be
    // deduced as void.
    auto thrown = AV::data(1).whenData([](int) -> int { throw std::runtime_error("bad map"); });
    EXPECT_TRUE(thrown.hasError());

    auto orElse = [] { return std::string("other"); };
    // Just the data callback is given, so the loading value below falls through to orElse.
    EXPECT_EQ(AV::data(3).maybeWhen<std::string>({.data = [](int x) { return std::to_string(x); }}, orElse), "3");
    EXPECT_EQ(AV::loading().maybeWhen<std::string>({.data = [](int x) { return std::to_string(x); }}, orElse),
              "other");
}

namespace {

// Can be compared and hashed but offers no toString(), which sends keyText() to its fallback text.
struct Opaque {
    int a = 0;
    bool operator==(const Opaque&) const = default;
    std::size_t hash() const { return static_cast<std::size_t>(a); }
};

enum class Mode { table = 0, list = 1 };

}  // namespace

TEST(FamilyKeys, TextAndHash) {
    EXPECT_EQ(keyText(std::string("abc")), "abc");
    EXPECT_EQ(keyText(42), "42");
    EXPECT_EQ(keyText(true), "true");
    // An enum key is written as its underlying number, not as its name.
    EXPECT_EQ(keyText(Mode::list), "1");
    EXPECT_EQ(keyText(std::make_tuple(std::string("a"), 1, false)), "(a, 1, false)");
    EXPECT_EQ(keyText(std::optional<std::string>()), "null");
    EXPECT_EQ(keyText(std::vector<int>{1, 2}), "[1, 2]");
    // A key with no text of its own still names members apart, the same each time.
    EXPECT_EQ(keyText(Opaque{1}), keyText(Opaque{1}));
    EXPECT_NE(keyText(Opaque{1}), keyText(Opaque{2}));

    using Pair = std::pair<std::string, std::string>;
    EXPECT_EQ(keyHash(Pair{"a", "b"}), keyHash(Pair{"a", "b"}));
    // Order must count in the hash of a pair: combining both halves symmetrically, say with a
    // plain xor, would give the swapped pair the same hash.
    EXPECT_NE(keyHash(Pair{"a", "b"}), keyHash(Pair{"b", "a"}));
    EXPECT_EQ(keyHash(std::optional<int>(3)), keyHash(std::optional<int>(3)));
}
