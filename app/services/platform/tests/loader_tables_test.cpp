#include "app/services/platform/loader_tables.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Relocated when the program loads: a table of pointers the loader filled in.
const char* const kWords[] = {"alpha", "beta", "gamma"};
int twice(int x) { return 2 * x; }
int (*const kFunctions[])(int) = {&twice};

TEST(LoaderTablesTest, GivesBackTheTablesAndLeavesEverythingBoundWorking) {
    ASSERT_GT(quillory::releaseRelocationTables(), 0u);
    // What the loader wrote is untouched: only the tables it read went.
    EXPECT_STREQ(kWords[1], "beta");
    EXPECT_EQ(kFunctions[0](21), 42);
    // Functions bound on first call, and libraries opened afterwards, still bind.
    EXPECT_EQ(std::to_string(strtol("123", nullptr, 10)), "123");
    void* zlib = dlopen("libz.so.1", RTLD_LAZY | RTLD_LOCAL);
    ASSERT_NE(zlib, nullptr) << dlerror();
    auto version = reinterpret_cast<const char* (*)()>(dlsym(zlib, "zlibVersion"));
    ASSERT_NE(version, nullptr);
    EXPECT_GT(std::strlen(version()), 0u);
    // A second pass finds the same tables and is just as harmless.
    EXPECT_GT(quillory::releaseRelocationTables(), 0u);
    EXPECT_STREQ(kWords[2], "gamma");
    dlclose(zlib);
}

}  // namespace
