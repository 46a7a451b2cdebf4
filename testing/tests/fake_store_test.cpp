// The loopback service's store: records, bytes and counters are read back,
// outlive the process in a file, and a failed transaction keeps nothing.

#include "testing/fake_store.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace testing_support {
namespace {

using vondi::Json;

// Gives each test a fresh directory, so no test opens a database left by another. The stores are
// locals of the test body and are closed before TearDown removes the directory with all it holds.
class FakeStoreFile : public ::testing::Test {
protected:
    std::filesystem::path dir;
    void SetUp() override {
        // This is a writable array, not a pointer to a literal, because mkdtemp replaces the X's
        // in place.
        char pattern[] = "/tmp/quillory-fake-store-XXXXXX";
        dir = ::mkdtemp(pattern);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
};

TEST_F(FakeStoreFile, RecordsBytesAndCountersOutliveTheStore) {
    const auto file = dir / "service.sqlite3";
    {
        // The inner block destroys this store before the file is opened again, so what is read
        // later must have come from disk.
        FakeStore store(file);
        // Position 2 is stored before position 1, so the list read below can't come out right by
        // insertion order.
        store.put({.kind = "line-item", .id = "li-2", .parent = "asm-1", .position = 2,
                   .body = Json::object({{"name", "Second"}})});
        store.put({.kind = "line-item", .id = "li-1", .parent = "asm-1", .position = 1,
                   .body = Json::object({{"name", "First"}})});
        store.put({.kind = "line-item", .id = "li-9", .owner = "u2", .parent = "asm-2"});
        // The same kind and id again replaces it.
        store.put({.kind = "line-item", .id = "li-2", .parent = "asm-1", .position = 2,
                   .body = Json::object({{"name", "Second, renamed"}, {"quantity", 2.5}})});
        store.putObject({"bucket", "photos/a.png", "image/png", std::string("\x89PNG\0\x01", 6)});
        EXPECT_EQ(store.nextNumber("asm"), 1);
        EXPECT_EQ(store.nextNumber("asm"), 2);
        store.setValue("seeded", "1");
    }
    FakeStore again(file);
    const auto items = again.list("line-item", "asm-1");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].id, "li-1");
    EXPECT_EQ(items[1].body["name"], "Second, renamed");
    EXPECT_EQ(items[1].body["quantity"].get<double>(), 2.5);
    // An empty parent doesn't filter: li-9 is found by its owner alone, though its parent is
    // asm-2. The count after it covers both parents, two items and one, with the replaced li-2
    // counted once.
    EXPECT_EQ(again.list("line-item", {}, "u2").size(), 1u);
    EXPECT_EQ(again.count("line-item"), 3u);
    auto object = again.object("bucket", "photos/a.png");
    ASSERT_TRUE(object);
    EXPECT_EQ(object->bytes, std::string("\x89PNG\0\x01", 6)) << "bytes with a NUL come back whole";
    // The counter gave 1 and 2 before the file was closed, so it has to go on with 3 and not hand
    // out a number twice.
    EXPECT_EQ(again.nextNumber("asm"), 3);
    EXPECT_EQ(again.value("seeded"), std::optional<std::string>("1"));
    EXPECT_TRUE(again.remove("line-item", "li-1"));
    // Removing returns whether there was a record to remove, so a repeat is false and not an
    // error.
    EXPECT_FALSE(again.remove("line-item", "li-1"));
    EXPECT_FALSE(again.get("line-item", "li-1"));
}

TEST(FakeStore, AFailedTransactionKeepsNothing) {
    FakeStore store;
    store.put({.kind = "todo", .id = "td-1", .body = Json::object({{"status", "OPEN"}})});
    EXPECT_THROW(store.transaction([&] {
        store.put({.kind = "todo", .id = "td-1", .body = Json::object({{"status", "DONE"}})});
        store.put({.kind = "todo", .id = "td-2"});
        // The inner transaction finishes without error, but its write still belongs to the outer
        // one and has to vanish when that throws.
        store.transaction([&] { store.setValue("inner", "kept?"); });
        throw std::runtime_error("refused");
    }),
                 std::runtime_error);
    EXPECT_EQ(store.get("todo", "td-1")->body["status"], "OPEN");
    EXPECT_FALSE(store.get("todo", "td-2"));
    EXPECT_FALSE(store.value("inner"));
    // The store goes on working after it.
    store.transaction([&] { store.put({.kind = "todo", .id = "td-3"}); });
    // A write made after the failure is kept, which shows that the rollback left no transaction
    // open.
    EXPECT_TRUE(store.get("todo", "td-3"));
}

}  // namespace
}  // namespace testing_support
