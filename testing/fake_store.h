#pragma once

// What the loopback service was told, in one SQLite database: records (JSON
// documents by kind and id, with the user who owns them, the record they
// belong to and their place among their siblings), the stored objects'
// bytes, and named values and counters. Tests keep it in memory, one per
// test; run-fakes keeps it in a file of the run's data folder, so a client
// started again, or the service itself, finds the same estate.
//
//   FakeStore store;                                  // in memory
//   FakeStore store("/path/data/service.sqlite3");    // kept on disk
//   store.put({.kind = "line-item", .id = "li-1", .parent = "asm-1", .body = item});

#include "vondi_common/utils/json.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

typedef struct sqlite3 sqlite3;

namespace testing_support {

struct FakeRecord {
    std::string kind;
    std::string id;
    std::string owner;   // the user's id; empty for shared records
    std::string parent;  // the record it belongs to; empty for none
    double position = 0;  // among its siblings, lowest first
    vondi::Json body = vondi::Json::object();
};

struct FakeStoredObject {
    std::string bucket;
    std::string key;
    std::string contentType;
    std::string bytes;
};

class FakeStore {
public:
    // In memory without a file; otherwise opened (created when missing).
    // Throws std::runtime_error when the file cannot be opened.
    explicit FakeStore(const std::filesystem::path& file = {});
    ~FakeStore();
    FakeStore(const FakeStore&) = delete;
    FakeStore& operator=(const FakeStore&) = delete;

    const std::filesystem::path& file() const { return file_; }

    // ---- records ----
    std::optional<FakeRecord> get(std::string_view kind, std::string_view id) const;
    // Records of a kind, by position then by insertion; empty filters match all.
    std::vector<FakeRecord> list(std::string_view kind, std::string_view parent = {}, std::string_view owner = {}) const;
    // Inserts, or replaces the record of the same kind and id (keeping its place in insertion order).
    void put(const FakeRecord& record);
    bool remove(std::string_view kind, std::string_view id);
    std::size_t count(std::string_view kind) const;

    // ---- bytes ----
    void putObject(const FakeStoredObject& object);
    std::optional<FakeStoredObject> object(std::string_view bucket, std::string_view key) const;
    std::vector<FakeStoredObject> objects() const;
    bool removeObject(std::string_view bucket, std::string_view key);

    // ---- named values ----
    std::optional<std::string> value(std::string_view name) const;
    void setValue(std::string_view name, std::string_view value);
    // 1, 2, 3, ... per name, kept with the rest.
    std::int64_t nextNumber(std::string_view name);

    // Runs work as one transaction: every write in it is kept, or none when it throws.
    void transaction(const std::function<void()>& work);

private:
    void exec(const char* sql);
    // The body of a stored text, parsed once per program: replies list the
    // same records again and again, and every test seeds the same estate.
    static vondi::Json parsedBody(std::string text);
    sqlite3* db_ = nullptr;
    std::filesystem::path file_;
    int depth_ = 0;
};

}  // namespace testing_support
