#pragma once

// A small embedded key-value store: named boxes in one directory, each box one
// SQLite database "<name>.sqlite" with a lock file "<name>.lock" on which the
// box holds an exclusive lock while it is open, so a second process cannot
// open it. Ordinary boxes hold their values in memory (writes go through to
// disk); lazy boxes hold only their keys and read values on demand. Keys are
// texts kept in ascending byte order. Everything runs on the calling thread;
// only opening and closing boxes of different names may run on several
// threads at once (a box is then used by one thread at a time).

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

struct sqlite3;

namespace vondi {

class BoxStoreException : public std::runtime_error {
public:
    explicit BoxStoreException(const std::string& message) : std::runtime_error(message) {}
};

using BoxValue = std::variant<std::int64_t, double, std::string, std::vector<std::uint8_t>>;

// What both kinds of box share: the database, the lock and the key set.
class BoxBase {
public:
    BoxBase(const BoxBase&) = delete;
    BoxBase& operator=(const BoxBase&) = delete;
    virtual ~BoxBase();

    const std::string& name() const { return name_; }
    bool isOpen() const { return db_ != nullptr; }
    std::size_t length() const { return keys_.size(); }
    bool containsKey(const std::string& key) const { return keys_.count(key) != 0; }
    // Ascending byte order.
    const std::set<std::string>& keys() const { return keys_; }

    // Failures throw BoxStoreException; the box keeps its state from before the call.
    virtual void put(const std::string& key, const BoxValue& value);
    virtual void remove(const std::string& key);
    virtual void clear();
    // Releases the database and the lock.
    void close();

protected:
    BoxBase(std::string directory, std::string name);
    void open();
    void writeRow(const std::string& key, const BoxValue& value);
    void deleteRow(const std::string& key);
    std::optional<BoxValue> readRow(const std::string& key) const;
    // Reads every row (values too when wanted) in key order.
    std::map<std::string, BoxValue> readAll(bool withValues) const;

    std::string directory_;
    std::string name_;
    sqlite3* db_ = nullptr;
    int lockFd_ = -1;
    std::set<std::string> keys_;
};

// Values held in memory.
class Box : public BoxBase {
public:
    std::optional<BoxValue> get(const std::string& key) const;
    std::optional<std::int64_t> getInt(const std::string& key) const;
    const std::map<std::string, BoxValue>& entries() const { return values_; }

    void put(const std::string& key, const BoxValue& value) override;
    void remove(const std::string& key) override;
    void clear() override;

private:
    friend class BoxStore;
    Box(std::string directory, std::string name);
    std::map<std::string, BoxValue> values_;
};

// Values stay on disk and are read on demand.
class LazyBox : public BoxBase {
public:
    std::optional<BoxValue> get(const std::string& key) const;
    std::optional<std::vector<std::uint8_t>> getBytes(const std::string& key) const;

private:
    friend class BoxStore;
    LazyBox(std::string directory, std::string name);
};

class BoxStore {
public:
    // The store in a directory, created with mode 0700 when missing.
    explicit BoxStore(std::string directory);
    ~BoxStore();
    BoxStore(const BoxStore&) = delete;
    BoxStore& operator=(const BoxStore&) = delete;

    const std::string& directory() const { return directory_; }

    // Opens the box, or gives the one already open under that name. Throws
    // BoxStoreException when it cannot be opened (another process holds its
    // lock, the database is unreadable, or it is open as the other kind).
    std::shared_ptr<Box> openBox(const std::string& name);
    std::shared_ptr<LazyBox> openLazyBox(const std::string& name);
    bool isBoxOpen(const std::string& name) const;
    void closeBox(const std::string& name);
    void closeAll();

    // Box names must be plain file names: letters, digits, '_', '-', '.'.
    static bool isValidBoxName(const std::string& name);

private:
    std::string directory_;
    mutable std::mutex mutex_;  // guards boxes_
    std::map<std::string, std::shared_ptr<BoxBase>> boxes_;
};

// Creates the directory (and missing parents) with mode 0700.
void createPrivateDirectory(const std::string& directory);
// Whether the directory exists, is no symbolic link, belongs to this user and
// is writable by nobody else; else the reason in *problem.
bool isPrivateDirectory(const std::string& directory, std::string* problem = nullptr);

}  // namespace vondi
