/*
 * Keeps records, object bytes and named values in three SQLite tables, and runs each call as one
 * prepared statement that is bound, stepped and finalised before the call returns. Record bodies
 * are written as JSON text and come back through a cache of parsed texts shared by all stores. A
 * failure to prepare, step or execute is thrown as std::runtime_error. The connection is opened
 * without SQLite's own locking, so one store must not be used by two threads at once; only the
 * parse cache has a mutex.
 */
#include "testing/fake_store.h"

#include <sqlite3.h>

#include <mutex>
#include <stdexcept>
#include <unordered_map>
#include <utility>

namespace testing_support {

namespace {

// One prepared statement, finalised when it goes.
class Statement {
public:
    // A throwing constructor skips the destructor, but nothing leaks: SQLite leaves the statement
    // null when preparing fails.
    Statement(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) != SQLITE_OK) {
            throw std::runtime_error(std::string("fake store: ") + sqlite3_errmsg(db));
        }
    }
    ~Statement() { sqlite3_finalize(statement_); }
    // A copy would finalise the same statement twice.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameters count from 1, while the columns read below count from 0. SQLITE_TRANSIENT makes
    // SQLite take its own copy, so the view may end before step(); put() needs this, as it binds a
    // temporary string.
    Statement& bind(int index, std::string_view text) {
        // An empty view may have no data at all, which would bind NULL.
        sqlite3_bind_text(statement_, index, text.empty() ? "" : text.data(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
        return *this;
    }
    // Empty bytes are bound as a blob of length zero, since NULL would break the NOT NULL rule of
    // the bytes column.
    Statement& bindBlob(int index, std::string_view bytes) {
        sqlite3_bind_blob(statement_, index, bytes.empty() ? "" : bytes.data(), static_cast<int>(bytes.size()),
                          SQLITE_TRANSIENT);
        return *this;
    }
    Statement& bind(int index, double number) {
        sqlite3_bind_double(statement_, index, number);
        return *this;
    }
    // True while there is a row to read.
    bool step() {
        // A write has no rows, so a single call runs it whole and returns false. Anything but a
        // row or the end, such as a broken constraint or a lock held too long, throws.
        const int rc = sqlite3_step(statement_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw std::runtime_error(std::string("fake store: ") + sqlite3_errmsg(db_));
    }
    // Reads by length and not up to a terminator, so text or bytes with zeros inside come back
    // whole. SQLite gives a null pointer for NULL and for an empty blob; both become an empty
    // string.
    std::string text(int column) const {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(statement_, column));
        return data ? std::string(data, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column))) : std::string();
    }
    double number(int column) const { return sqlite3_column_double(statement_, column); }
    std::int64_t integer(int column) const { return sqlite3_column_int64(statement_, column); }

private:
    // Borrowed from the store, for error messages only.
    sqlite3* db_;
    sqlite3_stmt* statement_ = nullptr;
};

// Texts kept parsed before the cache starts again.
constexpr std::size_t kParsedBytesKept = 64u << 20;

// Relies on the column order kind, id, owner, parent, position, which the SELECTs in get() and
// list() must keep. The body is handed in ready because parsedBody is private to FakeStore.
FakeRecord recordOf(const Statement& row, vondi::Json body) {
    return FakeRecord{.kind = row.text(0),
                      .id = row.text(1),
                      .owner = row.text(2),
                      .parent = row.text(3),
                      .position = row.number(4),
                      .body = std::move(body)};
}

}  // namespace

vondi::Json FakeStore::parsedBody(std::string text) {
    // Text to parse is a pure function: one cache serves every store of the program, on any thread.
    static std::mutex mutex;
    static std::unordered_map<std::string, vondi::Json> parsed;
    static std::size_t parsedBytes = 0;
    {
        std::lock_guard lock(mutex);
        // The result is copied while the lock is held, so another thread clearing the cache cannot
        // pull it away.
        if (auto found = parsed.find(text); found != parsed.end()) return found->second;
    }
    // Parsed without the lock, so a long text does not hold up other threads. Two threads may
    // parse the same text at once; the second emplace then adds nothing.
    vondi::Json body = vondi::Json::parse(text);
    std::lock_guard lock(mutex);
    // Counts the bytes of the texts, not of the parsed values. With 60 MiB kept, a text of 5 MiB
    // empties the cache and is then kept alone; one above the limit is still added.
    if (parsedBytes + text.size() > kParsedBytesKept) {
        parsed.clear();
        parsedBytes = 0;
    }
    // Read before the move below, which may leave text empty.
    const std::size_t size = text.size();
    auto [at, added] = parsed.emplace(std::move(text), std::move(body));
    if (added) parsedBytes += size;
    return at->second;
}

FakeStore::FakeStore(const std::filesystem::path& file) : file_(file) {
    const std::string name = file.empty() ? std::string(":memory:") : file.string();
    if (sqlite3_open_v2(name.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        // SQLite usually hands back a connection even when opening fails. The message has to be
        // copied before that connection is closed, and it must be closed here because the
        // destructor will not run.
        const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        throw std::runtime_error("fake store: cannot open " + name + ": " + why);
    }
    // Waits up to five seconds for a lock held by another connection to the same file before
    // giving up.
    sqlite3_busy_timeout(db_, 5000);
    // A committed write outlives the process (a kill), which is all a run needs.
    if (!file.empty()) exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;");
    // Safe to repeat on a file that already has the tables. The primary keys are what the ON
    // CONFLICT clauses below refer to.
    exec("CREATE TABLE IF NOT EXISTS records (kind TEXT NOT NULL, id TEXT NOT NULL, owner TEXT NOT NULL,"
         " parent TEXT NOT NULL, position REAL NOT NULL, body TEXT NOT NULL, PRIMARY KEY (kind, id));"
         "CREATE INDEX IF NOT EXISTS records_by_parent ON records (kind, parent);"
         "CREATE TABLE IF NOT EXISTS objects (bucket TEXT NOT NULL, key TEXT NOT NULL, content_type TEXT NOT NULL,"
         " bytes BLOB NOT NULL, PRIMARY KEY (bucket, key));"
         "CREATE TABLE IF NOT EXISTS named_values (name TEXT PRIMARY KEY, value TEXT NOT NULL);");
}

// SQLite refuses to close while statements are open; here each one is local to its call, so none
// is left.
FakeStore::~FakeStore() { sqlite3_close(db_); }

void FakeStore::exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        // SQLite allocated the message, so it is copied and then freed before the throw.
        std::string why = error ? error : "unknown error";
        sqlite3_free(error);
        throw std::runtime_error("fake store: " + why);
    }
}

std::optional<FakeRecord> FakeStore::get(std::string_view kind, std::string_view id) const {
    Statement s(db_, "SELECT kind, id, owner, parent, position, body FROM records WHERE kind = ?1 AND id = ?2");
    s.bind(1, kind).bind(2, id);
    if (!s.step()) return std::nullopt;
    return recordOf(s, parsedBody(s.text(5)));
}

std::vector<FakeRecord> FakeStore::list(std::string_view kind, std::string_view parent, std::string_view owner) const {
    Statement s(db_,
                "SELECT kind, id, owner, parent, position, body FROM records WHERE kind = ?1"
                " AND (?2 = '' OR parent = ?2) AND (?3 = '' OR owner = ?3) ORDER BY position, rowid");
    // The default filters are views without data. bind() turns them into '' and not NULL, without
    // which ?2 = '' would never be true and nothing would be listed. It also means that an empty
    // parent cannot select just the records without one.
    s.bind(1, kind).bind(2, parent).bind(3, owner);
    std::vector<FakeRecord> out;
    while (s.step()) out.push_back(recordOf(s, parsedBody(s.text(5))));
    return out;
}

// Updating on conflict keeps the row's rowid, which list() uses to break ties in position; INSERT
// OR REPLACE would give a new one and move the record to the end.
void FakeStore::put(const FakeRecord& record) {
    Statement s(db_,
                "INSERT INTO records (kind, id, owner, parent, position, body) VALUES (?1, ?2, ?3, ?4, ?5, ?6)"
                " ON CONFLICT (kind, id) DO UPDATE SET owner = excluded.owner, parent = excluded.parent,"
                " position = excluded.position, body = excluded.body");
    s.bind(1, record.kind).bind(2, record.id).bind(3, record.owner).bind(4, record.parent).bind(5, record.position);
    s.bind(6, record.body.dump());
    s.step();
}

bool FakeStore::remove(std::string_view kind, std::string_view id) {
    Statement s(db_, "DELETE FROM records WHERE kind = ?1 AND id = ?2");
    s.bind(1, kind).bind(2, id);
    s.step();
    // Counts the rows of the DELETE that has just run, so no other write may come between.
    return sqlite3_changes(db_) > 0;
}

std::size_t FakeStore::count(std::string_view kind) const {
    Statement s(db_, "SELECT COUNT(*) FROM records WHERE kind = ?1");
    s.bind(1, kind);
    // COUNT always yields one row, even for an unknown kind, so the result needs no check.
    s.step();
    return static_cast<std::size_t>(s.integer(0));
}

void FakeStore::putObject(const FakeStoredObject& object) {
    Statement s(db_,
                "INSERT INTO objects (bucket, key, content_type, bytes) VALUES (?1, ?2, ?3, ?4)"
                " ON CONFLICT (bucket, key) DO UPDATE SET content_type = excluded.content_type, bytes = excluded.bytes");
    s.bind(1, object.bucket).bind(2, object.key).bind(3, object.contentType).bindBlob(4, object.bytes);
    s.step();
}

std::optional<FakeStoredObject> FakeStore::object(std::string_view bucket, std::string_view key) const {
    Statement s(db_, "SELECT bucket, key, content_type, bytes FROM objects WHERE bucket = ?1 AND key = ?2");
    s.bind(1, bucket).bind(2, key);
    if (!s.step()) return std::nullopt;
    return FakeStoredObject{s.text(0), s.text(1), s.text(2), s.text(3)};
}

// Loads the bytes of every object at once, in the order their keys were first stored.
std::vector<FakeStoredObject> FakeStore::objects() const {
    Statement s(db_, "SELECT bucket, key, content_type, bytes FROM objects ORDER BY rowid");
    std::vector<FakeStoredObject> out;
    while (s.step()) out.push_back({s.text(0), s.text(1), s.text(2), s.text(3)});
    return out;
}

bool FakeStore::removeObject(std::string_view bucket, std::string_view key) {
    Statement s(db_, "DELETE FROM objects WHERE bucket = ?1 AND key = ?2");
    s.bind(1, bucket).bind(2, key);
    s.step();
    return sqlite3_changes(db_) > 0;
}

// A name never set gives nullopt, which differs from one set to an empty text.
std::optional<std::string> FakeStore::value(std::string_view name) const {
    Statement s(db_, "SELECT value FROM named_values WHERE name = ?1");
    s.bind(1, name);
    if (!s.step()) return std::nullopt;
    return s.text(0);
}

void FakeStore::setValue(std::string_view name, std::string_view value) {
    Statement s(db_,
                "INSERT INTO named_values (name, value) VALUES (?1, ?2)"
                " ON CONFLICT (name) DO UPDATE SET value = excluded.value");
    s.bind(1, name).bind(2, value);
    s.step();
}

// Reading and writing in one transaction keeps two connections to the same file from getting the
// same number. Counters share the table of the named values under a "counter:" prefix: after
// setValue("counter:x", "7"), nextNumber("x") returns 8.
std::int64_t FakeStore::nextNumber(std::string_view name) {
    std::int64_t next = 1;
    transaction([&] {
        const std::string key = "counter:" + std::string(name);
        if (auto current = value(key)) next = std::stoll(*current) + 1;
        setValue(key, std::to_string(next));
    });
    return next;
}

void FakeStore::transaction(const std::function<void()>& work) {
    // Nested calls join the outer transaction.
    if (depth_ > 0) {
        // There is no savepoint: a throw from nested work undoes writes only if it also leaves the
        // outermost work.
        ++depth_;
        try {
            work();
        } catch (...) {
            --depth_;
            throw;
        }
        --depth_;
        return;
    }
    // Takes the write lock at the start, so work that reads first cannot fail later when it turns
    // to writing. It comes before depth_ is raised, so a failed BEGIN leaves the depth at zero.
    exec("BEGIN IMMEDIATE");
    ++depth_;
    try {
        work();
    } catch (...) {
        // Lowered before ROLLBACK, which may itself throw; the next transaction must not take
        // itself for a nested one. The same holds for COMMIT below.
        --depth_;
        exec("ROLLBACK");
        throw;
    }
    --depth_;
    exec("COMMIT");
}

}  // namespace testing_support
