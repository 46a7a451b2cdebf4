#include "vondi_common/utils/persistent_vector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using vondi::makePersistentVector;
using vondi::PersistentVector;
using List = PersistentVector<std::string>;
constexpr std::size_t kChunk = List::kChunk;

std::vector<std::string> numbered(std::size_t n) {
    std::vector<std::string> items;
    for (std::size_t i = 0; i < n; ++i) items.push_back("item-" + std::to_string(i) + std::string(20, 'x'));
    return items;
}

TEST(PersistentVector, ReadsBackWhatItWasMadeOfAtEveryChunkBoundary) {
    for (std::size_t n : {std::size_t{0}, std::size_t{1}, kChunk - 1, kChunk, kChunk + 1, 3 * kChunk, std::size_t{500}}) {
        const std::vector<std::string> items = numbered(n);
        const List list = makePersistentVector(items);
        EXPECT_EQ(list->size(), n);
        EXPECT_EQ(list.toVector(), items) << n;
        EXPECT_EQ(std::vector<std::string>(list.rbegin(), list.rend()),
                  std::vector<std::string>(items.rbegin(), items.rend()));
        if (n > 0) {
            EXPECT_EQ(list.back(), items.back());
            EXPECT_EQ(*std::find(list.begin(), list.end(), items[n / 2]), items[n / 2]);
            EXPECT_EQ(std::find(list.begin(), list.end(), items[n / 2]) - list.begin(), static_cast<long>(n / 2));
        }
    }
}

TEST(PersistentVector, ChangesLeaveTheOldListAsItWasAndShareTheUntouchedChunks) {
    const std::vector<std::string> items = numbered(500);
    const List before = makePersistentVector(items);
    const std::size_t chunks = (500 + kChunk - 1) / kChunk;

    for (std::size_t i : {std::size_t{0}, kChunk - 1, kChunk, std::size_t{250}, std::size_t{499}}) {
        const List after = before.set(i, "changed");
        std::vector<std::string> expected = items;
        expected[i] = "changed";
        EXPECT_EQ(after.toVector(), expected) << i;
        EXPECT_EQ(before.toVector(), items) << i;
        EXPECT_EQ(after.sharedChunks(before), chunks - 1) << i;
    }

    const List longer = before.pushBack("appended");
    EXPECT_EQ(longer->size(), 501u);
    EXPECT_EQ(longer.back(), "appended");
    EXPECT_EQ(before->size(), 500u);
    EXPECT_EQ(longer.sharedChunks(before), 500 / kChunk);  // all but the partly filled last

    // Growing from nothing through several chunks.
    List grown;
    std::vector<std::string> model;
    for (const std::string& item : numbered(2 * kChunk + 3)) {
        grown = grown.pushBack(item);
        model.push_back(item);
        ASSERT_EQ(grown.toVector(), model);
    }
}

TEST(PersistentVector, ReadsLikeThePointerItReplaces) {
    const List none;
    EXPECT_FALSE(none);
    EXPECT_TRUE(none->empty());
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(none.begin(), none.end());

    const List empty = makePersistentVector<std::string>({});
    EXPECT_TRUE(empty);
    EXPECT_TRUE(empty->empty());

    // Identity, not contents: the same items made twice are two lists.
    const List a = makePersistentVector(numbered(3));
    const List copy = a;
    EXPECT_EQ(a, copy);
    EXPECT_FALSE(a == makePersistentVector(numbered(3)));

    // From a shared vector; a null one stays null.
    const List fromShared = std::make_shared<const std::vector<std::string>>(numbered(3));
    EXPECT_EQ((*fromShared).toVector(), numbered(3));
    EXPECT_FALSE(List(std::shared_ptr<const std::vector<std::string>>()));

    EXPECT_THROW(a.at(3), std::out_of_range);
    EXPECT_THROW(a.set(3, "x"), std::out_of_range);
}

}  // namespace
