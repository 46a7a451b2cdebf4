/*
 * Answers key-value calls from a method channel out of a single SQLite table whose rows are
 * identified by store and key. A call enters at method_call_cb, which turns unknown methods away,
 * and goes on to handle, which checks the store name, opens the database if that has not happened
 * yet and runs one Statement. Failures are thrown as CallError and turned into error replies back
 * in method_call_cb. The path is fixed at registration, while the connection is kept in the
 * plug-in object for later calls and closed when the object is disposed.
 */
#include "plugins/identity_store/identity_store_plugin.h"

#include <fcntl.h>
#include <glib/gstdio.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <string_view>

#include "engine/embedding/fl_embedding.h"
#include "plugins/common/method_call.h"

G_DECLARE_FINAL_TYPE(IdentityStorePlugin, identity_store_plugin, IDENTITY_STORE, PLUGIN, GObject)

struct _IdentityStorePlugin {
    GObject parent_instance;
    // Owned by the plug-in: set at registration and freed in dispose.
    gchar* path;
    sqlite3* db;  // opened on the first call
};

G_DEFINE_TYPE(IdentityStorePlugin, identity_store_plugin, G_TYPE_OBJECT)

namespace {

constexpr const char* kChannel = "com.quillory/identity_store";

using plugin_support::CallError;
using plugin_support::invalidArguments;
using plugin_support::requiredString;

// db is null when sqlite3_open_v2 could not even allocate a handle, hence the fixed text.
// Otherwise SQLite's message is copied, so the error outlives the connection.
CallError databaseError(sqlite3* db, const std::string& doing) {
    return CallError("database_error", doing + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

// One prepared statement; text is always bound, never spliced into SQL.
class Statement {
public:
    // When this throws, the destructor does not run, but nothing leaks: a failed prepare leaves
    // stmt_ null.
    Statement(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) throw databaseError(db, "prepare");
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Indexes count from 1, as in ?1. The explicit length keeps NULs inside the text, and
    // SQLITE_TRANSIENT makes SQLite take a copy, so the caller's text may be gone before step()
    // runs, as the key in "get" may be.
    Statement& bind(int index, std::string_view text) {
        if (sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) !=
            SQLITE_OK) {
            throw databaseError(db_, "bind");
        }
        return *this;
    }
    // True while there is a row to read.
    bool step() {
        int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        // This includes a database still locked by another process once the busy timeout has run
        // out.
        throw databaseError(db_, "step");
    }
    // Text is fetched before its length, because sqlite3_column_bytes then counts the bytes of
    // that same UTF-8 form. The length, and not a terminator, decides where the value ends, so a
    // NUL in the middle survives.
    FlValue* column(int index) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
        return fl_value_new_string_sized(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(stmt_, index)));
    }

private:
    // Borrowed, for error messages only; the connection must outlive the statement.
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// Does nothing once a connection exists. self->db is set only after every step has succeeded, so a
// failed attempt leaves it null and the next call tries again from the start.
void open_database(IdentityStorePlugin* self) {
    if (self->db != nullptr) return;
    g_autofree gchar* dir = g_path_get_dirname(self->path);
    // An existing directory counts as success and keeps its mode; 0700 applies only to directories
    // made here.
    if (g_mkdir_with_parents(dir, 0700) != 0) {
        throw CallError("database_error", std::string("cannot create ") + dir + ": " + g_strerror(errno));
    }
    // Create the file ourselves so it is private from the start.
    int fd = g_open(self->path, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        throw CallError("database_error", std::string("cannot open ") + self->path + ": " + g_strerror(errno));
    }
    // The descriptor served only to create the file with mode 0600. SQLite opens it again by path,
    // and a file that already existed keeps its mode.
    close(fd);

    sqlite3* db = nullptr;
    // SQLITE_OPEN_NOMUTEX leaves out SQLite's own locking of the connection, so two threads must
    // not use it at the same time.
    if (sqlite3_open_v2(self->path, &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
        // The message belongs to the handle and has to be read before closing. SQLite usually
        // returns a handle even when opening fails, so it must be closed; closing null does
        // nothing.
        CallError failure = databaseError(db, std::string("cannot open ") + self->path);
        sqlite3_close(db);
        throw failure;
    }
    // Another start of the program may be writing at the same moment.
    sqlite3_busy_timeout(db, 2000);
    try {
        // One table for all stores: store names stay data and never become SQL identifiers.
        Statement(db,
                  "CREATE TABLE IF NOT EXISTS entries ("
                  " store TEXT NOT NULL, key TEXT NOT NULL, value TEXT NOT NULL,"
                  " PRIMARY KEY (store, key)) WITHOUT ROWID")
            .step();
    } catch (...) {
        // Unwinding has already finalized the statement, so nothing keeps the connection from
        // closing.
        sqlite3_close(db);
        throw;
    }
    self->db = db;
}

// Returns a new value that the caller must release. The store is checked before the database is
// opened, so a call with a bad store name touches no file.
FlValue* handle(IdentityStorePlugin* self, std::string_view method, FlValue* args) {
    plugin_support::requireMap(args);
    const std::string store = requiredString(args, "store");
    if (store.empty()) throw invalidArguments("\"store\" must not be empty");
    open_database(self);
    sqlite3* db = self->db;

    if (method == "get") {
        Statement get(db, "SELECT value FROM entries WHERE store = ?1 AND key = ?2");
        get.bind(1, store).bind(2, requiredString(args, "key"));
        // An absent key gives a null value, while a stored empty text gives an empty string;
        // callers can tell them apart.
        return get.step() ? get.column(0) : fl_value_new_null();
    }
    if (method == "set") {
        const std::string key = requiredString(args, "key");
        const std::string value = requiredString(args, "value");
        // The conflict clause relies on the table's primary key (store, key): a second "set" of
        // the same pair updates the row in place.
        Statement set(db,
                      "INSERT INTO entries (store, key, value) VALUES (?1, ?2, ?3)"
                      " ON CONFLICT (store, key) DO UPDATE SET value = excluded.value");
        set.bind(1, store).bind(2, key).bind(3, value).step();
        return fl_value_new_null();
    }
    if (method == "remove") {
        Statement remove(db, "DELETE FROM entries WHERE store = ?1 AND key = ?2");
        remove.bind(1, store).bind(2, requiredString(args, "key")).step();
        return fl_value_new_null();
    }
    if (method == "keys") {
        // The key column has SQLite's default binary collation, so the order is by bytes: "B"
        // comes before "a".
        Statement keys(db, "SELECT key FROM entries WHERE store = ?1 ORDER BY key");
        keys.bind(1, store);
        FlValue* list = fl_value_new_list();
        // The list is a plain pointer, so a step that fails halfway has to release it here before
        // the error travels on.
        try {
            while (keys.step()) fl_value_append_take(list, keys.column(0));
        } catch (...) {
            fl_value_unref(list);
            throw;
        }
        return list;
    }
    if (method == "clear") {
        Statement clear(db, "DELETE FROM entries WHERE store = ?1");
        clear.bind(1, store).step();
        return fl_value_new_null();
    }
    // Reached only for a name that known_method does not list. A method added there needs a branch
    // above, or its call would end with this null.
    return nullptr;
}

bool known_method(std::string_view method) {
    return method == "get" || method == "set" || method == "remove" || method == "keys" || method == "clear";
}

void method_call_cb(FlMethodChannel*, FlMethodCall* call, gpointer user_data) {
    auto* self = IDENTITY_STORE_PLUGIN(user_data);
    std::string_view method = fl_method_call_get_name(call);
    // Checked before the arguments, so an unknown method answers not implemented whatever it was
    // sent and never opens the database.
    if (!known_method(method)) {
        fl_method_call_respond_not_implemented(call, nullptr);
        return;
    }
    try {
        g_autoptr(FlValue) result = handle(self, method, fl_method_call_get_args(call));
        plugin_support::respondSuccess(call, result);
    } catch (const CallError& failure) {
        plugin_support::respondError(call, failure);
    }
}

}  // namespace

// GObject may run dispose more than once, so both fields are cleared as they are released.
static void identity_store_plugin_dispose(GObject* object) {
    auto* self = IDENTITY_STORE_PLUGIN(object);
    if (self->db != nullptr) {
        sqlite3_close_v2(self->db);
        self->db = nullptr;
    }
    g_clear_pointer(&self->path, g_free);
    G_OBJECT_CLASS(identity_store_plugin_parent_class)->dispose(object);
}

static void identity_store_plugin_class_init(IdentityStorePluginClass* klass) {
    G_OBJECT_CLASS(klass)->dispose = identity_store_plugin_dispose;
}

// Nothing to set: GObject zero-fills new instances, so path and db start out null.
static void identity_store_plugin_init(IdentityStorePlugin*) {}

void identity_store_plugin_register_with_registrar(FlPluginRegistrar* registrar) {
    // The reference created here is handed to the channel's handler below, which drops it with
    // g_object_unref; it must not be released here as well.
    auto* self = IDENTITY_STORE_PLUGIN(g_object_new(identity_store_plugin_get_type(), nullptr));
    const gchar* override_path = g_getenv(IDENTITY_STORE_PLUGIN_DB_ENV);
    // A variable that is set but empty counts as not set.
    self->path = override_path && *override_path
                     ? g_strdup(override_path)
                     : g_build_filename(g_get_user_data_dir(), "com.quillory.app", "identity_store.db", nullptr);

    g_autoptr(FlStandardMethodCodec) codec = fl_standard_method_codec_new();
    g_autoptr(FlMethodChannel) channel =
        fl_method_channel_new(fl_plugin_registrar_get_messenger(registrar), kChannel, FL_METHOD_CODEC(codec));
    // The messenger keeps the channel, and the channel the plug-in, until the view goes.
    fl_method_channel_set_method_call_handler(channel, method_call_cb, self, g_object_unref);
}
