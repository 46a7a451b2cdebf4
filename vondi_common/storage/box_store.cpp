/*
 * Keeps named key-value boxes, each in its own SQLite file beside a lock file that is held while
 * the box is open. BoxBase does the file and row work; Box answers reads from a full copy in
 * memory, while LazyBox holds just the keys and fetches a value when asked. A write reaches the
 * database before memory, so one that throws leaves the memory side as it was. BoxStore registers
 * open boxes by name under a mutex, which does not cover work on the boxes themselves.
 */
#include "vondi_common/storage/box_store.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vondi {

namespace {

// Owns one prepared statement.
class Statement {
public:
    // When prepare fails SQLite leaves the handle null, so throwing from here, where the
    // destructor will not run, leaks nothing.
    Statement(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) fail("prepare");
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    // A copy would finalize the same handle twice.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    sqlite3_stmt* get() const { return stmt_; }

    // Indexes start at 1. The explicit length keeps zero bytes inside the text, and
    // SQLITE_TRANSIENT makes SQLite take its own copy, so the string may go away before step().
    void bindText(int index, const std::string& text) {
        if (sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) !=
            SQLITE_OK) {
            fail("bind");
        }
    }

    // The type held by the variant picks the SQLite storage class. The value column has no
    // declared type, so SQLite converts nothing: 2.0 comes back as a double and "5" as text.
    void bindValue(int index, const BoxValue& value) {
        int rc = SQLITE_OK;
        if (auto number = std::get_if<std::int64_t>(&value)) {
            rc = sqlite3_bind_int64(stmt_, index, *number);
        } else if (auto real = std::get_if<double>(&value)) {
            rc = sqlite3_bind_double(stmt_, index, *real);
        } else if (auto text = std::get_if<std::string>(&value)) {
            rc = sqlite3_bind_text(stmt_, index, text->data(), static_cast<int>(text->size()), SQLITE_TRANSIENT);
        } else {
            const auto& bytes = std::get<std::vector<std::uint8_t>>(value);
            // A zero-length blob bound from a null pointer would read back as NULL.
            rc = bytes.empty() ? sqlite3_bind_zeroblob(stmt_, index, 0)
                               : sqlite3_bind_blob64(stmt_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK) fail("bind");
    }

    // True while rows come.
    bool step() {
        // Writes yield no rows, so for them the result is false and failure shows only as the
        // exception.
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        fail("step");
    }

    // The text must be fetched before its length, because sqlite3_column_bytes then counts the
    // UTF-8 form. SQLite owns the buffer until the next step, hence the copy.
    std::string columnKey(int column) const {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        const int length = sqlite3_column_bytes(stmt_, column);
        return text ? std::string(text, static_cast<std::size_t>(length)) : std::string();
    }

    BoxValue columnValue(int column) const {
        switch (sqlite3_column_type(stmt_, column)) {
            case SQLITE_INTEGER:
                return static_cast<std::int64_t>(sqlite3_column_int64(stmt_, column));
            case SQLITE_FLOAT:
                return sqlite3_column_double(stmt_, column);
            case SQLITE_TEXT:
                return columnKey(column);
            // Blobs and NULL both land here; a NULL becomes an empty byte vector.
            default: {
                const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, column));
                const int length = sqlite3_column_bytes(stmt_, column);
                if (!data || length <= 0) return std::vector<std::uint8_t>();
                return std::vector<std::uint8_t>(data, data + length);
            }
        }
    }

private:
    // sqlite3_errmsg describes the latest call on the connection, so this must run right after the
    // one that failed.
    [[noreturn]] void fail(const char* what) const {
        throw BoxStoreException(std::string("Box store ") + what + " failed: " + sqlite3_errmsg(db_));
    }

    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// Runs one or more statements separated by semicolons and discards any rows. SQLite allocates the
// message, which is copied before it is freed.
void execute(sqlite3* db, const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        std::string text = message ? message : sqlite3_errmsg(db);
        sqlite3_free(message);
        throw BoxStoreException("Box store statement failed: " + text);
    }
}

std::string errnoText(int error) { return std::strerror(error); }

}  // namespace

// ---------------------------------------------------------------------------

BoxBase::BoxBase(std::string directory, std::string name) : directory_(std::move(directory)), name_(std::move(name)) {}

BoxBase::~BoxBase() { close(); }

// The name is checked first because it becomes part of both paths. The lock is taken before the
// database is touched, and any later failure gives it back through close().
void BoxBase::open() {
    if (!BoxStore::isValidBoxName(name_)) throw BoxStoreException("Invalid box name \"" + name_ + "\"");
    const std::string lockPath = directory_ + "/" + name_ + ".lock";
    const std::string dbPath = directory_ + "/" + name_ + ".sqlite";

    // O_NOFOLLOW refuses a symbolic link in place of the file. O_CLOEXEC matters for the lock too:
    // a descriptor inherited by a started program would keep it held.
    lockFd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lockFd_ < 0) {
        throw BoxStoreException("Cannot open the lock file of box \"" + name_ + "\": " + errnoText(errno));
    }
    if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        // Saved because the close below may overwrite errno.
        const int error = errno;
        ::close(lockFd_);
        lockFd_ = -1;
        if (error == EWOULDBLOCK) throw BoxStoreException("Box \"" + name_ + "\" is locked by another process");
        throw BoxStoreException("Cannot lock box \"" + name_ + "\": " + errnoText(error));
    }

    try {
        // Created here first so the database starts private; SQLite gives its
        // journal files the same mode.
        const int fd = ::open(dbPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) throw BoxStoreException("Cannot create box \"" + name_ + "\": " + errnoText(errno));
        ::close(fd);

        sqlite3* db = nullptr;
        // SQLITE_OPEN_NOMUTEX turns off SQLite's own locking of the connection, so two threads
        // must not use one box at the same time.
        const int rc = sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
            // SQLite can hand out a handle even when opening fails, and it must still be closed,
            // after its message is copied.
            sqlite3_close_v2(db);
            throw BoxStoreException("Cannot open box \"" + name_ + "\": " + text);
        }
        db_ = db;
        // With WAL and NORMAL a power cut may lose the latest commits but does not corrupt the
        // database. IF NOT EXISTS keeps the rows of an existing box.
        execute(db_,
                "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                "CREATE TABLE IF NOT EXISTS box(key TEXT PRIMARY KEY NOT NULL, value);");
    } catch (...) {
        close();
        throw;
    }
}

// May be called again at any time, as both handles are reset. The database is closed before the
// lock is released, so that nobody else gets the lock while this connection is in use.
void BoxBase::close() {
    if (db_) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
    if (lockFd_ >= 0) {
        ::flock(lockFd_, LOCK_UN);
        ::close(lockFd_);
        lockFd_ = -1;
    }
}

// An existing key has its row replaced. No transaction is opened here, so each call commits by
// itself.
void BoxBase::writeRow(const std::string& key, const BoxValue& value) {
    if (!db_) throw BoxStoreException("Box \"" + name_ + "\" is closed");
    Statement statement(db_, "INSERT OR REPLACE INTO box(key, value) VALUES(?1, ?2)");
    statement.bindText(1, key);
    statement.bindValue(2, value);
    statement.step();
}

// Deleting an absent key matches no row and is not an error.
void BoxBase::deleteRow(const std::string& key) {
    if (!db_) throw BoxStoreException("Box \"" + name_ + "\" is closed");
    Statement statement(db_, "DELETE FROM box WHERE key = ?1");
    statement.bindText(1, key);
    statement.step();
}

std::optional<BoxValue> BoxBase::readRow(const std::string& key) const {
    if (!db_) throw BoxStoreException("Box \"" + name_ + "\" is closed");
    Statement statement(db_, "SELECT value FROM box WHERE key = ?1");
    statement.bindText(1, key);
    if (!statement.step()) return std::nullopt;
    return statement.columnValue(0);
}

// Without values each key is paired with a placeholder 0, and stored values are never loaded.
std::map<std::string, BoxValue> BoxBase::readAll(bool withValues) const {
    std::map<std::string, BoxValue> rows;
    Statement statement(db_, withValues ? "SELECT key, value FROM box" : "SELECT key FROM box");
    while (statement.step()) {
        rows.emplace(statement.columnKey(0), withValues ? statement.columnValue(1) : BoxValue(std::int64_t{0}));
    }
    return rows;
}

// The row is written first; if that throws, keys_ does not gain a key the database lacks.
void BoxBase::put(const std::string& key, const BoxValue& value) {
    writeRow(key, value);
    keys_.insert(key);
}

void BoxBase::remove(const std::string& key) {
    deleteRow(key);
    keys_.erase(key);
}

void BoxBase::clear() {
    if (!db_) throw BoxStoreException("Box \"" + name_ + "\" is closed");
    execute(db_, "DELETE FROM box;");
    keys_.clear();
}

// ---------------------------------------------------------------------------

Box::Box(std::string directory, std::string name) : BoxBase(std::move(directory), std::move(name)) {
    // If loading throws, the finished BoxBase part is destroyed and closes the box.
    open();
    values_ = readAll(true);
    for (const auto& [key, value] : values_) keys_.insert(key);
}

std::optional<BoxValue> Box::get(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

// Nothing is converted: a stored 5.0 or "5" gives nullopt, just like a missing key.
std::optional<std::int64_t> Box::getInt(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    if (auto number = std::get_if<std::int64_t>(&it->second)) return *number;
    return std::nullopt;
}

// The base call goes first, so a failed write leaves the old value in values_.
void Box::put(const std::string& key, const BoxValue& value) {
    BoxBase::put(key, value);
    values_[key] = value;
}

void Box::remove(const std::string& key) {
    BoxBase::remove(key);
    values_.erase(key);
}

void Box::clear() {
    BoxBase::clear();
    values_.clear();
}

LazyBox::LazyBox(std::string directory, std::string name) : BoxBase(std::move(directory), std::move(name)) {
    open();
    for (auto& [key, unused] : readAll(false)) keys_.insert(key);
}

// An unknown key is answered without a query; a known one is read from the database on every call,
// with no caching.
std::optional<BoxValue> LazyBox::get(const std::string& key) const {
    if (!containsKey(key)) return std::nullopt;
    return readRow(key);
}

std::optional<std::vector<std::uint8_t>> LazyBox::getBytes(const std::string& key) const {
    auto value = get(key);
    if (!value) return std::nullopt;
    // Moves the bytes out of the local copy, sparing a second copy of a large value.
    if (auto bytes = std::get_if<std::vector<std::uint8_t>>(&*value)) return std::move(*bytes);
    return std::nullopt;
}

// ---------------------------------------------------------------------------

BoxStore::BoxStore(std::string directory) : directory_(std::move(directory)) {
    if (directory_.empty()) throw BoxStoreException("The box store needs a directory");
    createPrivateDirectory(directory_);
}

BoxStore::~BoxStore() { closeAll(); }

// The allowed characters include no slash, and "." and ".." are refused, so a name cannot lead out
// of the store's directory. A name of 200 characters grows to 211 with ".sqlite-wal", which fits
// the usual limit of 255 for a file name.
bool BoxStore::isValidBoxName(const std::string& name) {
    if (name.empty() || name.size() > 200 || name == "." || name == "..") return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '-' || c == '.';
        if (!ok) return false;
    }
    return true;
}

std::shared_ptr<Box> BoxStore::openBox(const std::string& name) {
    {
        std::lock_guard lock(mutex_);
        if (auto it = boxes_.find(name); it != boxes_.end()) {
            // One name cannot be open as both kinds; the cast yields null when the registered box
            // is the other one.
            auto box = std::dynamic_pointer_cast<Box>(it->second);
            if (!box) throw BoxStoreException("Box \"" + name + "\" is already open as a lazy box");
            return box;
        }
    }
    // Opened outside the lock, so that other boxes open alongside.
    std::shared_ptr<Box> box(new Box(directory_, name));
    std::lock_guard lock(mutex_);
    boxes_[name] = box;
    return box;
}

std::shared_ptr<LazyBox> BoxStore::openLazyBox(const std::string& name) {
    {
        std::lock_guard lock(mutex_);
        if (auto it = boxes_.find(name); it != boxes_.end()) {
            auto box = std::dynamic_pointer_cast<LazyBox>(it->second);
            if (!box) throw BoxStoreException("Box \"" + name + "\" is already open as an ordinary box");
            return box;
        }
    }
    // Opened outside the lock, so that other boxes open alongside.
    std::shared_ptr<LazyBox> box(new LazyBox(directory_, name));
    std::lock_guard lock(mutex_);
    boxes_[name] = box;
    return box;
}

bool BoxStore::isBoxOpen(const std::string& name) const {
    std::lock_guard lock(mutex_);
    auto it = boxes_.find(name);
    return it != boxes_.end() && it->second->isOpen();
}

// Closes the box for everyone who still holds a pointer to it; their later writes throw. An
// unknown name is ignored.
void BoxStore::closeBox(const std::string& name) {
    std::lock_guard lock(mutex_);
    auto it = boxes_.find(name);
    if (it == boxes_.end()) return;
    it->second->close();
    boxes_.erase(it);
}

void BoxStore::closeAll() {
    std::lock_guard lock(mutex_);
    // Closed explicitly, since clearing the map would not destroy boxes that others still hold.
    for (auto& [name, box] : boxes_) box->close();
    boxes_.clear();
}

// ---------------------------------------------------------------------------

void createPrivateDirectory(const std::string& directory) {
    if (directory.empty()) throw BoxStoreException("Empty directory name");
    // Starts past the root slash. For "/a/b" the search from 1 finds the slash at 2 and makes
    // "/a"; the search from 3 finds none, so the whole path "/a/b" is made and the loop ends.
    std::size_t position = directory[0] == '/' ? 1 : 0;
    while (true) {
        position = directory.find('/', position);
        const std::string part = directory.substr(0, position);
        if (!part.empty() && part != "/") {
            // Parts that already exist are accepted and keep their owner and mode; 0700 applies to
            // new ones.
            if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
                throw BoxStoreException("Cannot create directory " + part + ": " + errnoText(errno));
            }
        }
        if (position == std::string::npos) break;
        ++position;
    }
}

bool isPrivateDirectory(const std::string& directory, std::string* problem) {
    // Returns false so that each check can fail in one statement; problem may be null and is left
    // alone on success.
    auto report = [&](const std::string& text) {
        if (problem) *problem = text;
        return false;
    };
    struct stat info {};
    // lstat does not follow a final symbolic link, so a link to a directory fails the next check.
    if (::lstat(directory.c_str(), &info) != 0) return report("cannot be read: " + errnoText(errno));
    if (!S_ISDIR(info.st_mode)) return report("is not a directory");
    if (info.st_uid != ::geteuid()) return report("is not owned by this user");
    // Only write access counts: 0755 passes, while 0775 fails on the group bit.
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) return report("is writable by other users");
    return true;
}

}  // namespace vondi
