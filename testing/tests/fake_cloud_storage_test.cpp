// The storage fake's objects made on read: made once, at the first read, and
// kept in the service's store only from then on.

#include "testing/fake_cloud_storage.h"
#include "testing/fake_identity.h"
#include "testing/fake_store.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace testing_support {
namespace {

TEST(FakeStorageObjects, AnObjectMadeOnReadIsMadeOnceAndKeptOnlyOnceMade) {
    FakeIdentity idp;
    FakeIdentityPool pool(idp);
    // The store is shared and declared outside the block below, so it outlives the first storage
    // and can be handed to the second.
    auto store = std::make_shared<FakeStore>();
    int made = 0;
    {
        FakeStorage storage(pool);
        storage.keepObjectsIn(store);
        auto draw = [&] {
            ++made;
            // The length is passed because the bytes hold a NUL: built from the pointer alone, the
            // string would stop after four bytes.
            return std::string("\x89PNG\0p1", 6);
        };
        storage.putObjectMadeOnRead("bucket", "pages/p1.png", draw, "image/png");
        EXPECT_EQ(storage.contentTypeOf("bucket", "pages/p1.png"), std::optional<std::string>("image/png"));
        EXPECT_EQ(made, 0) << "naming its type makes nothing";
        EXPECT_FALSE(store->object("bucket", "pages/p1.png")) << "nothing kept before it is made";
        EXPECT_EQ(storage.object("bucket", "pages/p1.png"), std::optional<std::string>(std::string("\x89PNG\0p1", 6)));
        // Reading again has to give equal bytes without a second call of draw; the counter checked
        // next tells a kept object from one drawn anew.
        EXPECT_EQ(storage.object("bucket", "pages/p1.png"), std::optional<std::string>(std::string("\x89PNG\0p1", 6)));
        EXPECT_EQ(made, 1);
        ASSERT_TRUE(store->object("bucket", "pages/p1.png"));
        EXPECT_EQ(store->object("bucket", "pages/p1.png")->bytes, std::string("\x89PNG\0p1", 6));
    }
    // This storage is not told how to draw the page, so the bytes it returns can only come from
    // the shared store, and made stays at 1.
    FakeStorage again(pool);
    again.keepObjectsIn(store);
    EXPECT_EQ(again.object("bucket", "pages/p1.png"), std::optional<std::string>(std::string("\x89PNG\0p1", 6)));
    EXPECT_EQ(made, 1);
}

}  // namespace
}  // namespace testing_support
