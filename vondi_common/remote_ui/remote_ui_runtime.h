#pragma once

// The runtime of compiled documents, free of any toolkit: libraries (local
// ones by component name, decoded ones by body), the data store, and one
// evaluation of a component over both. Builders read their arguments through
// RemoteUiDataSource; what they read is evaluated then, against the current
// store. FORMAT.md describes the nodes.

#include "vondi_common/remote_ui/remote_ui_format.h"
#include "vondi_common/remote_ui/remote_ui_value.h"

#include <concepts>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vondi {

// One step of a path: a map key or a list index.
class RemoteUiStep {
public:
    RemoteUiStep(const char* key) : v_(std::string(key)) {}
    RemoteUiStep(std::string key) : v_(std::move(key)) {}
    RemoteUiStep(std::string_view key) : v_(std::string(key)) {}
    template <std::integral I>
        requires(!std::same_as<I, bool> && !std::same_as<I, char>)
    RemoteUiStep(I index) : v_(static_cast<std::int64_t>(index)) {}
    const std::string* key() const { return std::get_if<std::string>(&v_); }
    const std::int64_t* index() const { return std::get_if<std::int64_t>(&v_); }
    friend bool operator==(const RemoteUiStep&, const RemoteUiStep&) = default;

private:
    std::variant<std::string, std::int64_t> v_;
};
using RemoteUiPath = std::vector<RemoteUiStep>;

// The datasets a document reads, by top-level key.
class RemoteUiDataStore {
public:
    explicit RemoteUiDataStore(RemoteUiMap datasets = {});
    const RemoteUiValue* dataset(std::string_view key) const;
    // Replaces one key's value, or adds the key at the end.
    void replace(const std::string& key, RemoteUiValue value);
    const RemoteUiMap& datasets() const { return datasets_; }

private:
    RemoteUiMap datasets_;
};

class RemoteUiRuntime {
public:
    struct Library;

    RemoteUiRuntime();
    ~RemoteUiRuntime();
    RemoteUiRuntime(const RemoteUiRuntime&) = delete;
    RemoteUiRuntime& operator=(const RemoteUiRuntime&) = delete;

    // A library whose components the host builds itself.
    void registerLocalLibrary(const std::string& name, std::vector<std::string> componentNames);
    // A compiled library: decoded, then checked (imports registered, every
    // widget name found, path lengths). RemoteUiError on any failure, and
    // nothing is registered then.
    void registerLibrary(const std::string& name, std::span<const std::uint8_t> bytes);
    void registerLibrary(const std::string& name, RemoteUiDecodedLibrary library);
    bool hasLibrary(std::string_view name) const { return find(name) != nullptr; }
    // Drops every library; handlers fired afterwards do nothing.
    void dispose();
    bool disposed() const { return disposed_; }

    const Library* find(std::string_view name) const;

private:
    std::vector<std::unique_ptr<Library>> libraries_;
    bool disposed_ = false;
};

using RemoteUiEventCallback = std::function<void(const std::string& name, const RemoteUiMap& args)>;

// What a shown component evaluates over: the runtime, the store, where its
// events go and what to do when an evaluation fails after the first one (a
// handler's arguments).
struct RemoteUiSession {
    std::shared_ptr<const RemoteUiRuntime> runtime;
    std::shared_ptr<const RemoteUiDataStore> store;
    RemoteUiEventCallback onEvent;
    std::function<void(const RemoteUiError&)> onFailure;
};

namespace remote_ui_detail {
struct Pass;
struct Env;
struct Thunk {
    RemoteUiValue value;
    // Null for plain data: nothing in it is a node.
    std::shared_ptr<const Env> env;
    // A list already evaluated (loops spliced), each element with its own scope.
    std::shared_ptr<const std::vector<Thunk>> elements;
};
}  // namespace remote_ui_detail

// An event bound to a handler argument.
class RemoteUiHandler {
public:
    const std::string& name() const { return name_; }
    // Evaluates the event's declared arguments now, merges extra in (an extra
    // argument replaces a declared one of the same name) and calls the
    // session's event callback. Nothing once the runtime is disposed.
    void fire(const RemoteUiMap& extra = {}) const;

private:
    friend class RemoteUiDataSource;
    std::shared_ptr<const RemoteUiSession> session_;
    std::string name_;
    remote_ui_detail::Thunk args_;
};

class RemoteUiInstance;

// One instance's arguments, evaluated as they are read. Valid during the
// evaluation that made it.
class RemoteUiDataSource {
public:
    // Typed reads: nothing when absent or of another kind (an integer is not
    // a real, a number is not a text).
    std::optional<std::string> text(const RemoteUiPath& path) const;
    std::optional<std::int64_t> integer(const RemoteUiPath& path) const;
    std::optional<double> real(const RemoteUiPath& path) const;
    std::optional<bool> flag(const RemoteUiPath& path) const;
    // 0 when absent or not a list.
    std::size_t length(const RemoteUiPath& path) const;
    bool isList(const RemoteUiPath& path) const;
    // The widget instances at path (a list's widget elements, or one widget);
    // other elements are skipped.
    std::vector<RemoteUiInstance> children(const RemoteUiPath& path) const;
    // The event bound at path, or nothing.
    std::optional<RemoteUiHandler> handler(const RemoteUiPath& path) const;
    // The names of the arguments given.
    std::vector<std::string> argumentNames() const;

private:
    friend struct remote_ui_detail::Pass;
    const remote_ui_detail::Thunk& resolve(const RemoteUiPath& path) const;
    std::shared_ptr<remote_ui_detail::Pass> pass_;
    remote_ui_detail::Thunk args_;
    int depth_ = 0;
    // Readers ask one path for several kinds in a row (a text, else a number;
    // a list, then its children): the store does not change within the
    // evaluation, so the last path's value stands.
    mutable RemoteUiPath lastPath_;
    mutable remote_ui_detail::Thunk last_;
    mutable bool hasLast_ = false;
};

// An instance of a local component.
class RemoteUiInstance {
public:
    const std::string& library() const { return library_; }
    const std::string& component() const { return component_; }
    // Stays the same across evaluations while the argument name, the position
    // in the evaluated list and the component stay (the parent is the caller's).
    const std::string& key() const { return key_; }
    const RemoteUiDataSource& source() const { return source_; }

private:
    friend struct remote_ui_detail::Pass;
    std::string library_;
    std::string component_;
    std::string key_;
    RemoteUiDataSource source_;
};

// One evaluation: its limits count from zero.
class RemoteUiEvaluation {
public:
    explicit RemoteUiEvaluation(std::shared_ptr<const RemoteUiSession> session);
    ~RemoteUiEvaluation();
    // The instance that component of library comes to; nothing when its body
    // is no widget. RemoteUiError for an unknown library or component, or
    // when a limit is passed.
    std::optional<RemoteUiInstance> show(const std::string& library, const std::string& component);
    std::int64_t instances() const;

private:
    std::shared_ptr<remote_ui_detail::Pass> pass_;
};

}  // namespace vondi
