#include "vondi_common/storage/platform_file.h"

#include "testing/loop.h"

#include <gtest/gtest.h>

using namespace vondi;
using testing_support::runUntilComplete;

TEST(LocalPlatformFileTest, HoldsItsBytesNameAndPath) {
    auto file = LocalPlatformFile::fromBytes(Bytes{1, 2, 3}, "plan.PDF", "/tmp/plan.PDF");
    EXPECT_EQ(file->name(), "plan.PDF");
    EXPECT_EQ(file->path(), std::optional<std::string>("/tmp/plan.PDF"));
    EXPECT_EQ(file->extension(), std::optional<std::string>("PDF"));
    EXPECT_EQ(runUntilComplete(file->length()), 3);
    EXPECT_EQ(runUntilComplete(file->readAsBytes()), (Bytes{1, 2, 3}));
}

TEST(LocalPlatformFileTest, EmptyPathAndDotlessNameCountAsNone) {
    auto file = LocalPlatformFile::fromBytes(Bytes{}, "README", "");
    EXPECT_EQ(file->path(), std::nullopt);
    EXPECT_EQ(file->extension(), std::nullopt);
    EXPECT_EQ(runUntilComplete(file->length()), 0);
    EXPECT_EQ(LocalPlatformFile::fromBytes(Bytes{}, "notes.")->extension(), std::optional<std::string>(""));
}
