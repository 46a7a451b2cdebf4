/*
 * Exercises the identity store through its method channel, on a database file in a temporary
 * folder made for each test. SetUp points the plug-in's environment variable at that file before
 * open() registers the plug-in, because the path is read at registration only. Calling open()
 * again stands for a restart of the program, so whatever is still there afterwards came from disk.
 * Requests go through call(), which waits for the reply and lets exceptions reach the test.
 */
#include "plugins/identity_store/identity_store_plugin.h"

#include "engine/embedding/method_channel.h"
#include "testing/loop.h"
#include "testing/plugin_host.h"

#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using engine::MethodChannel;
using engine::PlatformException;
using engine::Value;
using testing_support::PluginHost;
using testing_support::runUntilComplete;

namespace {

// Empties a directory before removing it, since g_remove takes only empty ones; for a plain file
// the recursion is skipped. Errors are ignored, so a missing path does no harm.
void removeTree(const std::string& path) {
    if (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR)) {
        if (GDir* dir = g_dir_open(path.c_str(), 0, nullptr)) {
            while (const gchar* name = g_dir_read_name(dir)) removeTree(path + "/" + name);
            g_dir_close(dir);
        }
    }
    g_remove(path.c_str());
}

class IdentityStore : public ::testing::Test {
protected:
    void SetUp() override {
        if (gdk_display_get_default() == nullptr) GTEST_SKIP() << "needs a display";
        g_autofree gchar* dir = g_dir_make_tmp("identity-store-XXXXXX", nullptr);
        dir_ = dir;
        // The directories below do not exist yet: the plug-in makes them.
        dbPath_ = dir_ + "/data/com.quillory.app/identity_store.db";
        g_setenv(IDENTITY_STORE_PLUGIN_DB_ENV, dbPath_.c_str(), TRUE);
        open();
    }
    void TearDown() override {
        // The view goes first, taking the plug-in and its open connection with it, before the
        // database files are deleted.
        host_.reset();
        // Keeps later tests in this process from inheriting a path that is about to vanish.
        g_unsetenv(IDENTITY_STORE_PLUGIN_DB_ENV);
        if (!dir_.empty()) removeTree(dir_);
    }

    // A fresh view with a fresh plug-in, as a new start of the program has.
    void open() {
        // Assigning the new host directly would build it while the old one still existed; the
        // reset makes sure the two never overlap.
        host_.reset();
        host_ = std::make_unique<PluginHost>();
        host_->registerPlugin("IdentityStorePlugin", identity_store_plugin_register_with_registrar);
    }

    // Makes a channel for each call, so it uses the messenger of the current host even after
    // open() has replaced it.
    Value call(const std::string& method, const Value& args) {
        MethodChannel channel("com.quillory/identity_store", host_->messenger());
        return runUntilComplete(channel.invokeMethod(method, args));
    }
    Value get(const char* store, const std::string& key) {
        return call("get", Value::map({{"store", store}, {"key", key}}));
    }
    void set(const char* store, const std::string& key, const std::string& value) {
        EXPECT_TRUE(call("set", Value::map({{"store", store}, {"key", key}, {"value", value}})).isNull());
    }
    std::vector<std::string> keys(const char* store) {
        Value list = call("keys", Value::map({{"store", store}}));
        std::vector<std::string> out;
        for (std::size_t i = 0; i < list.size(); ++i) out.emplace_back(list.at(i).asString());
        return out;
    }

    std::string dir_;
    std::string dbPath_;
    std::unique_ptr<PluginHost> host_;
};

TEST_F(IdentityStore, KeepsEachStoresEntriesApart) {
    EXPECT_TRUE(get("session", "token").isNull());
    set("session", "user", "ada");
    set("session", "state", "one");
    set("session", "state", "two");
    set("pkce", "state", "other");

    EXPECT_EQ(get("session", "state").asString(), "two");
    EXPECT_EQ(get("pkce", "state").asString(), "other");
    // "user" was stored first, yet "state" leads: keys come sorted, and "state", set twice,
    // appears once.
    EXPECT_EQ(keys("session"), (std::vector<std::string>{"state", "user"}));

    EXPECT_TRUE(call("remove", Value::map({{"store", "session"}, {"key", "state"}})).isNull());
    EXPECT_TRUE(call("remove", Value::map({{"store", "session"}, {"key", "absent"}})).isNull());
    EXPECT_TRUE(get("session", "state").isNull());
    // "state" was removed from "session" only; the entry of the same name in "pkce" has to stay.
    EXPECT_EQ(get("pkce", "state").asString(), "other");

    EXPECT_TRUE(call("clear", Value::map({{"store", "session"}})).isNull());
    EXPECT_TRUE(keys("session").empty());
    EXPECT_EQ(keys("pkce"), (std::vector<std::string>{"state"}));
}

TEST_F(IdentityStore, PersistsAcrossReopenInAPrivateFile) {
    set("session", "user", "ada");
    set("pkce", "verifier", "v1");
    open();
    EXPECT_EQ(get("session", "user").asString(), "ada");
    EXPECT_EQ(get("pkce", "verifier").asString(), "v1");

    // Both modes are read after a reopen, so they also show that opening an existing file leaves
    // them alone.
    GStatBuf file{}, dir{};
    ASSERT_EQ(g_stat(dbPath_.c_str(), &file), 0);
    g_autofree gchar* parent = g_path_get_dirname(dbPath_.c_str());
    ASSERT_EQ(g_stat(parent, &dir), 0);
    // The mask drops the file type bits that st_mode also holds.
    EXPECT_EQ(file.st_mode & 0777, 0600u);
    EXPECT_EQ(dir.st_mode & 0777, 0700u);
}

TEST_F(IdentityStore, StoresKeysAndValuesLiterally) {
    // Quotes and SQL text would break a statement put together from strings, and % and _ are
    // wildcards in LIKE. The NUL entry states its length, 10, because a string built from the
    // literal alone would stop at "nul". The empty string is a valid key, though not a valid store
    // name.
    const std::vector<std::string> awkward = {
        "it's",
        "\"quoted\"",
        "'); DROP TABLE entries; --",
        "%",
        "_",
        std::string("nul\0inside", 10),
        "ключ ✓",
        "",
    };
    // The store name carries a quote and a comment mark as well. Each value contains its own key,
    // so an entry stored under the wrong key would show.
    for (const std::string& key : awkward) set("store'; --", key, key + "|value");
    // A pattern-looking key removes only itself.
    call("remove", Value::map({{"store", "store'; --"}, {"key", "%"}}));
    open();

    std::vector<std::string> expected;
    for (const std::string& key : awkward) {
        if (key == "%") continue;
        expected.push_back(key);
        Value value = get("store'; --", key);
        ASSERT_FALSE(value.isNull()) << key;
        EXPECT_EQ(value.asString(), key + "|value");
    }
    // std::string compares bytes as unsigned, which matches the order of SQLite's binary
    // collation: the empty key comes first and the Cyrillic one last.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(keys("store'; --"), expected);
    // "store" is what would be left if the name were cut at its quote, so nothing may be found
    // there.
    EXPECT_TRUE(get("store", "it's").isNull());
}

TEST_F(IdentityStore, RefusesMalformedCalls) {
    struct Case {
        const char* method;
        Value args;
    };
    // The first two pass no map at all, the next three have a missing, empty or numeric store, and
    // the rest lack a key or value or give one of the wrong type. A null key is refused just like
    // a missing one.
    const Case cases[] = {
        {"get", Value()},
        {"get", Value::list({"session", "user"})},
        {"get", Value::map({{"key", "user"}})},
        {"get", Value::map({{"store", ""}, {"key", "user"}})},
        {"get", Value::map({{"store", 7}, {"key", "user"}})},
        {"get", Value::map({{"store", "session"}})},
        {"set", Value::map({{"store", "session"}, {"key", "user"}})},
        {"set", Value::map({{"store", "session"}, {"key", "user"}, {"value", 42}})},
        {"remove", Value::map({{"store", "session"}, {"key", Value()}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        try {
            call(c.method, c.args);
            ADD_FAILURE() << "answered";
        } catch (const PlatformException& e) {
            EXPECT_EQ(e.code(), "invalid_arguments");
            EXPECT_TRUE(e.message().has_value() && !e.message()->empty());
        }
    }
    // The store is valid here, so the unknown method name alone decides the answer.
    EXPECT_THROW(call("drop", Value::map({{"store", "session"}})), engine::MissingPluginException);
    // The two refused "set" calls named this entry and must not have written it.
    EXPECT_TRUE(get("session", "user").isNull());
}

TEST_F(IdentityStore, ReportsADatabaseThatCannotBeOpened) {
    // A regular file where the database's directory should be.
    std::string blocker = dir_ + "/blocker";
    ASSERT_TRUE(g_file_set_contents(blocker.c_str(), "x", 1, nullptr));
    // SetUp has already registered a plug-in with a usable path, so the variable is changed and
    // open() called again to have it read.
    g_setenv(IDENTITY_STORE_PLUGIN_DB_ENV, (blocker + "/identity_store.db").c_str(), TRUE);
    open();
    try {
        get("session", "user");
        ADD_FAILURE() << "answered";
    } catch (const PlatformException& e) {
        EXPECT_EQ(e.code(), "database_error");
        // The database's directory would be the blocker itself. Creating it fails because a
        // regular file has that name, and the message has to name the path.
        EXPECT_NE(e.message().value_or("").find(blocker), std::string::npos) << e.message().value_or("");
    }
}

}  // namespace
