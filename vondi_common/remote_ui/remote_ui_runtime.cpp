#include "vondi_common/remote_ui/remote_ui_runtime.h"

#include "vondi_common/remote_ui/remote_ui_limits.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace vondi {

struct RemoteUiRuntime::Library {
    std::string name;
    bool local = false;
    std::unordered_set<std::string> localNames;
    std::vector<const Library*> imports;
    RemoteUiMap components;
    std::unordered_map<std::string, const RemoteUiValue*> index;

    bool has(const std::string& component) const {
        return local ? localNames.count(component) > 0 : index.count(component) > 0;
    }
    // Where name is found: this library first, then the imports in order.
    const Library* resolve(const std::string& component) const {
        if (has(component)) return this;
        for (const Library* import : imports) {
            if (import->has(component)) return import;
        }
        return nullptr;
    }
};

namespace {

const std::string* nodeWord(const RemoteUiValue& value) {
    const RemoteUiValue* word = value.find("$");
    return word ? word->text() : nullptr;
}

// Nodes are checked once at registration: widget names and path lengths.
void checkNodes(const RemoteUiValue& value, const RemoteUiRuntime::Library& library) {
    if (const RemoteUiList* list = value.list()) {
        for (const RemoteUiValue& element : *list) checkNodes(element, library);
        return;
    }
    const RemoteUiMap* map = value.map();
    if (!map) return;
    if (const std::string* word = nodeWord(value)) {
        if (*word == "widget") {
            const RemoteUiValue* name = value.find("name");
            if (name && name->text() && !library.resolve(*name->text())) {
                throw RemoteUiError("a widget names an unknown component");
            }
        }
        const RemoteUiValue* path = value.find("path");
        if (path && path->list() && path->list()->size() > remote_ui::kMaxPathSteps) {
            throw RemoteUiLimitError("a path is too long");
        }
    }
    for (const auto& [key, entry] : *map) checkNodes(entry, library);
}

}  // namespace

RemoteUiDataStore::RemoteUiDataStore(RemoteUiMap datasets) : datasets_(std::move(datasets)) {}

const RemoteUiValue* RemoteUiDataStore::dataset(std::string_view key) const {
    for (const auto& [k, v] : datasets_) {
        if (k == key) return &v;
    }
    return nullptr;
}

void RemoteUiDataStore::replace(const std::string& key, RemoteUiValue value) {
    for (auto& [k, v] : datasets_) {
        if (k == key) {
            v = std::move(value);
            return;
        }
    }
    datasets_.emplace_back(key, std::move(value));
}

RemoteUiRuntime::RemoteUiRuntime() = default;
RemoteUiRuntime::~RemoteUiRuntime() = default;

const RemoteUiRuntime::Library* RemoteUiRuntime::find(std::string_view name) const {
    for (const auto& library : libraries_) {
        if (library->name == name) return library.get();
    }
    return nullptr;
}

void RemoteUiRuntime::registerLocalLibrary(const std::string& name, std::vector<std::string> componentNames) {
    if (disposed_) throw RemoteUiError("the runtime is disposed");
    if (find(name)) throw RemoteUiError("a library of that name is registered");
    auto library = std::make_unique<Library>();
    library->name = name;
    library->local = true;
    library->localNames.insert(componentNames.begin(), componentNames.end());
    libraries_.push_back(std::move(library));
}

void RemoteUiRuntime::registerLibrary(const std::string& name, std::span<const std::uint8_t> bytes) {
    registerLibrary(name, decodeRemoteUiLibrary(bytes));
}

void RemoteUiRuntime::registerLibrary(const std::string& name, RemoteUiDecodedLibrary decoded) {
    if (disposed_) throw RemoteUiError("the runtime is disposed");
    if (find(name)) throw RemoteUiError("a library of that name is registered");
    auto library = std::make_unique<Library>();
    library->name = name;
    for (const std::string& import : decoded.imports) {
        const Library* imported = find(import);
        if (!imported) throw RemoteUiError("an import is not registered");
        library->imports.push_back(imported);
    }
    library->components = std::move(decoded.components);
    for (const auto& [component, body] : library->components) {
        if (!isRemoteUiComponentName(component)) throw RemoteUiError("a component name is not a name");
        library->index.try_emplace(component, &body);
    }
    for (const auto& [component, body] : library->components) checkNodes(body, *library);
    libraries_.push_back(std::move(library));
}

void RemoteUiRuntime::dispose() {
    libraries_.clear();
    disposed_ = true;
}

namespace remote_ui_detail {

struct LoopLink {
    Thunk element;
    std::shared_ptr<const LoopLink> outer;
};

struct Env {
    const RemoteUiRuntime::Library* library = nullptr;
    // The arguments of the component instance whose body this is.
    Thunk args;
    std::shared_ptr<const LoopLink> loops;
};

struct ListKey {
    const void* value;
    const Env* env;
    bool operator==(const ListKey&) const = default;
};
struct ListKeyHash {
    std::size_t operator()(const ListKey& key) const {
        return std::hash<const void*>()(key.value) * 31 + std::hash<const void*>()(key.env);
    }
};

struct Pass : std::enable_shared_from_this<Pass> {
    std::shared_ptr<const RemoteUiSession> session;
    std::int64_t instances = 0;
    std::int64_t loopElements = 0;
    std::int64_t evaluations = 0;
    int nesting = 0;
    // Lists met again in this pass keep their expansion (and their scope alive).
    struct Expanded {
        std::shared_ptr<const std::vector<Thunk>> elements;
        std::shared_ptr<const Env> env;
        RemoteUiValue value;
    };
    std::unordered_map<ListKey, Expanded, ListKeyHash> expanded;

    void count() {
        if (++evaluations > remote_ui::kMaxNodeEvaluations) throw RemoteUiLimitError("the evaluation is too long");
    }

    // Held by every force and materialize: each recursion goes through one.
    struct Nested {
        explicit Nested(Pass& pass) : pass_(pass) {
            if (++pass_.nesting > remote_ui::kMaxEvaluationNesting) {
                --pass_.nesting;
                throw RemoteUiLimitError("evaluations nested too deep");
            }
        }
        ~Nested() { --pass_.nesting; }
        Nested(const Nested&) = delete;
        Nested& operator=(const Nested&) = delete;

    private:
        Pass& pass_;
    };

    // A key of a document map. Maps are scanned: a long one, met under many
    // scopes, costs the evaluation what it scans.
    const RemoteUiValue* lookup(const Thunk& t, std::string_view key) {
        const RemoteUiMap* map = t.value.map();
        if (!map) return nullptr;
        if (t.env && map->size() > kFreeScan) {
            evaluations += static_cast<std::int64_t>(map->size());
            count();
        }
        return t.value.find(key);
    }
    static constexpr std::size_t kFreeScan = 64;

    bool isNode(const Thunk& t) { return t.env && !t.elements && lookup(t, "$"); }
    const std::string* word(const Thunk& t) {
        if (!isNode(t)) return nullptr;
        return t.value.find("$")->text();
    }
    bool isWord(const Thunk& t, std::string_view w) {
        const std::string* found = word(t);
        return found && *found == w;
    }

    Thunk member(const Thunk& node, std::string_view key) {
        const RemoteUiValue* value = lookup(node, key);
        return value ? Thunk{*value, node.env, nullptr} : Thunk{};
    }

    // A node's path steps (none when it has no path); null for a wrong shape.
    const RemoteUiList* nodePath(const Thunk& node) {
        static const RemoteUiList none;
        const RemoteUiValue* value = lookup(node, "path");
        if (!value) return &none;
        const RemoteUiList* steps = value->list();
        if (steps && steps->size() > remote_ui::kMaxPathSteps) throw RemoteUiLimitError("a path is too long");
        return steps;
    }

    // Evaluates nodes until the value is data, a widget, an event or a list.
    Thunk force(Thunk t) {
        if (!isNode(t)) return t;
        const Nested nested(*this);
        while (isNode(t)) {
            count();
            const std::string* w = nodeWord(t.value);
            if (!w) return {};
            if (*w == "widget" || *w == "event") return t;
            if (*w == "loop") {
                t = Thunk{t.value, t.env, expandLoop(t)};
                return t;
            }
            if (*w == "data") {
                const RemoteUiList* path = nodePath(t);
                if (!path || path->empty() || !path->front().text()) return {};
                const RemoteUiValue* dataset = session->store->dataset(*path->front().text());
                if (!dataset) return {};
                t = walk(Thunk{*dataset, nullptr, nullptr}, *path, 1);
            } else if (*w == "arg") {
                const RemoteUiList* path = nodePath(t);
                if (!path) return {};
                t = walk(t.env->args, *path, 0);
            } else if (*w == "item") {
                const RemoteUiList* path = nodePath(t);
                if (!path) return {};
                std::int64_t up = 0;
                if (const RemoteUiValue* given = lookup(t, "up")) {
                    if (!given->integer() || *given->integer() < 0) return {};
                    up = *given->integer();
                }
                const LoopLink* loop = t.env->loops.get();
                for (std::int64_t i = 0; loop && i < up; ++i) loop = loop->outer.get();
                if (!loop) return {};
                t = walk(loop->element, *path, 0);
            } else if (*w == "switch") {
                t = evaluateSwitch(t);
            } else {
                return {};
            }
        }
        return t;
    }

    Thunk evaluateSwitch(const Thunk& node) {
        const RemoteUiValue value = materialize(member(node, "value"));
        const Thunk cases = force(member(node, "cases"));
        if (cases.value.list() || cases.elements) {
            for (const Thunk& entry : *elementsOf(cases)) {
                const Thunk pair = force(entry);
                if (pair.elements || !pair.value.list() || pair.value.list()->size() != 2) continue;
                const RemoteUiValue match = materialize(Thunk{(*pair.value.list())[0], pair.env, nullptr});
                if (match == value) return Thunk{(*pair.value.list())[1], pair.env, nullptr};
            }
        }
        if (lookup(node, "default")) return member(node, "default");
        return {};
    }

    // The elements of a forced list, loops spliced and absent ones left out.
    std::shared_ptr<const std::vector<Thunk>> elementsOf(const Thunk& list) {
        if (list.elements) return list.elements;
        const RemoteUiList* items = list.value.list();
        if (!items) return std::make_shared<const std::vector<Thunk>>();
        const ListKey key{items, list.env.get()};
        if (auto found = expanded.find(key); found != expanded.end()) return found->second.elements;
        auto out = std::make_shared<std::vector<Thunk>>();
        out->reserve(items->size());
        for (const RemoteUiValue& item : *items) {
            // Each scope expands a list anew: a long one under many scopes is real work.
            count();
            Thunk element{item, list.env, nullptr};
            if (isWord(element, "loop")) {
                for (const Thunk& result : *expandLoop(element)) out->push_back(result);
                continue;
            }
            if (isNode(element)) element = force(std::move(element));
            if (!element.elements && element.value.isAbsent()) continue;
            out->push_back(std::move(element));
        }
        expanded.emplace(key, Expanded{out, list.env, list.value});
        return out;
    }

    std::shared_ptr<const std::vector<Thunk>> expandLoop(const Thunk& node) {
        const ListKey key{node.value.identity(), node.env.get()};
        if (auto found = expanded.find(key); found != expanded.end()) return found->second.elements;
        auto out = std::make_shared<std::vector<Thunk>>();
        const Thunk over = force(member(node, "over"));
        const RemoteUiValue* body = lookup(node, "body");
        if (body && (over.elements || over.value.list())) {
            const auto items = elementsOf(over);
            loopElements += static_cast<std::int64_t>(items->size());
            if (loopElements > remote_ui::kMaxLoopElements) throw RemoteUiLimitError("too many loop elements");
            out->reserve(items->size());
            for (const Thunk& item : *items) {
                auto env = std::make_shared<Env>(*node.env);
                env->loops = std::make_shared<const LoopLink>(LoopLink{item, node.env->loops});
                Thunk result = force(Thunk{*body, std::move(env), nullptr});
                if (!result.elements && result.value.isAbsent()) continue;
                out->push_back(std::move(result));
            }
        }
        expanded.emplace(key, Expanded{out, node.env, node.value});
        return out;
    }

    // A step as a key or an index; neither for a wrong shape.
    struct StepView {
        const std::string* key = nullptr;
        std::int64_t index = -1;
    };
    static StepView stepOf(const RemoteUiStep& step) {
        return {step.key(), step.index() ? *step.index() : -1};
    }
    static StepView stepOf(const RemoteUiValue& step) {
        if (const std::string* key = step.text()) return {key, -1};
        if (const std::int64_t* index = step.integer(); index && *index >= 0) return {nullptr, *index};
        return {};
    }

    template <typename Steps>
    Thunk walk(Thunk t, const Steps& steps, std::size_t from) {
        for (std::size_t s = from; s < steps.size(); ++s) {
            const StepView step = stepOf(steps[s]);
            t = force(std::move(t));
            if (step.index >= 0) {
                if (!t.elements && t.env == nullptr) {
                    const RemoteUiList* items = t.value.list();
                    if (!items || step.index >= static_cast<std::int64_t>(items->size())) return {};
                    t = Thunk{(*items)[static_cast<std::size_t>(step.index)], nullptr, nullptr};
                    continue;
                }
                if (!t.elements && !t.value.list()) return {};
                const auto items = elementsOf(t);
                if (step.index >= static_cast<std::int64_t>(items->size())) return {};
                t = (*items)[static_cast<std::size_t>(step.index)];
            } else if (step.key) {
                if (t.elements) return {};
                const RemoteUiValue* value = lookup(t, *step.key);
                if (!value) return {};
                t = Thunk{*value, t.env, nullptr};
            } else {
                return {};
            }
        }
        return force(std::move(t));
    }

    // The plain value: nodes evaluated, widgets and events left out.
    RemoteUiValue materialize(const Thunk& given) {
        if (!given.env && !given.elements) return given.value;
        const Nested nested(*this);
        const Thunk t = force(given);
        count();
        if (!t.env && !t.elements) return t.value;
        if (isNode(t)) return {};
        if (t.elements || t.value.list()) {
            RemoteUiList out;
            for (const Thunk& element : *elementsOf(t)) {
                RemoteUiValue value = materialize(element);
                if (!value.isAbsent()) out.push_back(std::move(value));
            }
            return out;
        }
        if (const RemoteUiMap* map = t.value.map()) {
            RemoteUiMap out;
            for (const auto& [key, value] : *map) {
                RemoteUiValue plain = materialize(Thunk{value, t.env, nullptr});
                if (!plain.isAbsent()) out.emplace_back(key, std::move(plain));
            }
            return out;
        }
        return t.value;
    }

    // The local instance a widget node comes to, or nothing when a
    // document component's body is no widget.
    std::optional<RemoteUiInstance> instantiate(Thunk node, int depth, const std::string& position) {
        while (true) {
            if (++instances > remote_ui::kMaxInstances) throw RemoteUiLimitError("too many instances");
            if (depth > remote_ui::kMaxInstanceDepth) throw RemoteUiLimitError("instances nested too deep");
            const RemoteUiValue* name = lookup(node, "name");
            if (!name || !name->text()) return std::nullopt;
            const RemoteUiRuntime::Library* library = node.env->library->resolve(*name->text());
            if (!library) throw RemoteUiError("a widget names an unknown component");
            Thunk args = member(node, "args");
            if (args.value.isAbsent()) args = Thunk{RemoteUiMap{}, nullptr, nullptr};
            if (library->local) {
                RemoteUiInstance instance;
                instance.library_ = library->name;
                instance.component_ = *name->text();
                instance.key_ = position + '\x1f' + library->name + ':' + *name->text();
                instance.source_.pass_ = shared_from_this();
                instance.source_.args_ = std::move(args);
                instance.source_.depth_ = depth;
                return instance;
            }
            auto env = std::make_shared<Env>();
            env->library = library;
            env->args = std::move(args);
            node = force(Thunk{*library->index.at(*name->text()), std::move(env), nullptr});
            if (!isWord(node, "widget")) return std::nullopt;
            ++depth;
        }
    }
};

}  // namespace remote_ui_detail

using remote_ui_detail::Pass;
using remote_ui_detail::Thunk;

const Thunk& RemoteUiDataSource::resolve(const RemoteUiPath& path) const {
    static const Thunk none;
    if (!pass_ || path.size() > remote_ui::kMaxPathSteps) return none;
    if (hasLast_ && lastPath_ == path) return last_;
    hasLast_ = false;
    last_ = pass_->walk(args_, path, 0);
    lastPath_ = path;
    hasLast_ = true;
    return last_;
}

std::optional<std::string> RemoteUiDataSource::text(const RemoteUiPath& path) const {
    if (!pass_) return std::nullopt;
    const Thunk& t = resolve(path);
    if (t.elements || pass_->isNode(t) || !t.value.text()) return std::nullopt;
    return *t.value.text();
}

std::optional<std::int64_t> RemoteUiDataSource::integer(const RemoteUiPath& path) const {
    const Thunk& t = resolve(path);
    if (t.elements || !t.value.integer()) return std::nullopt;
    return *t.value.integer();
}

std::optional<double> RemoteUiDataSource::real(const RemoteUiPath& path) const {
    const Thunk& t = resolve(path);
    if (t.elements || !t.value.real()) return std::nullopt;
    return *t.value.real();
}

std::optional<bool> RemoteUiDataSource::flag(const RemoteUiPath& path) const {
    const Thunk& t = resolve(path);
    if (t.elements || !t.value.flag()) return std::nullopt;
    return *t.value.flag();
}

std::size_t RemoteUiDataSource::length(const RemoteUiPath& path) const {
    const Thunk& t = resolve(path);
    if (!t.elements && !t.value.list()) return 0;
    if (!t.env && !t.elements) return t.value.list()->size();
    return pass_->elementsOf(t)->size();
}

bool RemoteUiDataSource::isList(const RemoteUiPath& path) const {
    const Thunk& t = resolve(path);
    return t.elements || t.value.list();
}

std::vector<RemoteUiInstance> RemoteUiDataSource::children(const RemoteUiPath& path) const {
    std::vector<RemoteUiInstance> out;
    if (!pass_) return out;
    const Thunk t = resolve(path);
    const std::string argument = !path.empty() && path.front().key() ? *path.front().key() : std::string();
    const auto add = [&](const Thunk& element, std::size_t position) {
        if (!pass_->isWord(element, "widget")) return;
        if (auto instance = pass_->instantiate(element, depth_ + 1, argument + '\x1f' + std::to_string(position))) {
            out.push_back(std::move(*instance));
        }
    };
    if (pass_->isWord(t, "widget")) {
        add(t, 0);
    } else if (t.env && (t.elements || t.value.list())) {
        const auto elements = pass_->elementsOf(t);
        for (std::size_t i = 0; i < elements->size(); ++i) add(pass_->force((*elements)[i]), i);
    }
    return out;
}

std::optional<RemoteUiHandler> RemoteUiDataSource::handler(const RemoteUiPath& path) const {
    if (!pass_) return std::nullopt;
    const Thunk t = resolve(path);
    if (!pass_->isWord(t, "event")) return std::nullopt;
    const RemoteUiValue* name = pass_->lookup(t, "name");
    if (!name || !name->text()) return std::nullopt;
    RemoteUiHandler handler;
    handler.session_ = pass_->session;
    handler.name_ = *name->text();
    handler.args_ = pass_->member(t, "args");
    return handler;
}

std::vector<std::string> RemoteUiDataSource::argumentNames() const {
    std::vector<std::string> names;
    if (!pass_) return names;
    const Thunk t = pass_->force(args_);
    if (const RemoteUiMap* map = t.elements ? nullptr : t.value.map()) {
        for (const auto& [key, value] : *map) names.push_back(key);
    }
    return names;
}

void RemoteUiHandler::fire(const RemoteUiMap& extra) const {
    if (!session_ || !session_->runtime || session_->runtime->disposed()) return;
    RemoteUiMap args;
    try {
        auto pass = std::make_shared<Pass>();
        pass->session = session_;
        const RemoteUiValue declared = pass->materialize(args_);
        if (const RemoteUiMap* map = declared.map()) args = *map;
    } catch (const RemoteUiError& error) {
        if (session_->onFailure) session_->onFailure(error);
        return;
    }
    for (const auto& [key, value] : extra) {
        const auto same = std::find_if(args.begin(), args.end(), [&](const auto& entry) { return entry.first == key; });
        if (same != args.end()) {
            same->second = value;
        } else {
            args.emplace_back(key, value);
        }
    }
    // The handler goes with its widget, which the callback may drop.
    const std::shared_ptr<const RemoteUiSession> session = session_;
    const std::string name = name_;
    if (session->onEvent) session->onEvent(name, args);
}

RemoteUiEvaluation::RemoteUiEvaluation(std::shared_ptr<const RemoteUiSession> session)
    : pass_(std::make_shared<Pass>()) {
    pass_->session = std::move(session);
}

RemoteUiEvaluation::~RemoteUiEvaluation() = default;

std::int64_t RemoteUiEvaluation::instances() const { return pass_->instances; }

std::optional<RemoteUiInstance> RemoteUiEvaluation::show(const std::string& library, const std::string& component) {
    const RemoteUiRuntime* runtime = pass_->session->runtime.get();
    const RemoteUiRuntime::Library* found = runtime ? runtime->find(library) : nullptr;
    if (!found || !found->has(component)) throw RemoteUiError("no such component");
    // The component as if a widget of its library named it, without arguments.
    auto env = std::make_shared<remote_ui_detail::Env>();
    env->library = found;
    env->args = Thunk{RemoteUiMap{}, nullptr, nullptr};
    const RemoteUiValue node(RemoteUiMap{{"$", "widget"}, {"name", component}});
    // That node is no instance of the document's: it does not count.
    pass_->instances = -1;
    return pass_->instantiate(Thunk{node, std::move(env), nullptr}, 0, "root");
}

}  // namespace vondi
