#pragma once

// A pane's content area: the front tab's content shown, the content of the
// pane's other visited tabs kept alive off screen (no layout, drawing or
// input; their views count as inactive, so their timers pause), and one
// content identity per open tab across all panes, so a tab moved to another
// pane takes its live widget along.

#include "engine/async/subscription.h"
#include "vondi_common/widgets/workbench/workbench_front_only_stack.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vondi {

// One tab's content identity: it owns the live content widget (a frame named
// with the label around what the builder made) and destroys it when the last
// holder lets go.
class WorkbenchContentKey {
public:
    explicit WorkbenchContentKey(std::string label);
    WorkbenchContentKey(const WorkbenchContentKey&) = delete;
    WorkbenchContentKey& operator=(const WorkbenchContentKey&) = delete;
    ~WorkbenchContentKey();

    const std::string& label() const { return label_; }
    // The live content, or null before the tab was first shown.
    Gtk::Widget* content() const { return frame_; }
    // Takes content (managed) as this identity's content.
    void adopt(Gtk::Widget& content);

private:
    std::string label_;
    Gtk::Widget* frame_ = nullptr;
};

// The content identities of a workbench, one per tab, shared by all its panes.
// T needs ==, std::hash and a text form (given, or T itself when it is a text).
template <typename T>
class WorkbenchContentKeys {
public:
    using TextOf = std::function<std::string(const T&)>;

    explicit WorkbenchContentKeys(TextOf textOf) : textOf_(std::move(textOf)) {}
    WorkbenchContentKeys()
        requires std::is_convertible_v<const T&, std::string>
        : textOf_([](const T& tab) { return std::string(tab); }) {}

    // The tab's identity, made on first request and labelled "workbench_tab_<text>".
    std::shared_ptr<WorkbenchContentKey> of(const T& tab) {
        auto& key = keys_[tab];
        if (!key) key = std::make_shared<WorkbenchContentKey>("workbench_tab_" + textOf_(tab));
        return key;
    }
    // Forgets every tab not in tabs, so a closed tab opened again starts fresh.
    void retainOnly(const std::vector<T>& tabs) {
        std::erase_if(keys_, [&](const auto& entry) {
            return std::find(tabs.begin(), tabs.end(), entry.first) == tabs.end();
        });
    }
    std::size_t size() const { return keys_.size(); }

private:
    TextOf textOf_;
    std::unordered_map<T, std::shared_ptr<WorkbenchContentKey>> keys_;
};

// What the pane content shares across tab types.
class WorkbenchPaneContentBase : public WorkbenchFrontOnlyStack {
public:
    // placeholder (managed) shows when the pane has no front tab.
    explicit WorkbenchPaneContentBase(Gtk::Widget& placeholder);
    ~WorkbenchPaneContentBase() override;

    Gtk::Widget& placeholder() const { return placeholder_; }

protected:
    // Shows the contents of keys in this order, the one at front in front
    // (the placeholder when none); builds a key's content with build when it
    // has none yet.
    void show(std::vector<std::shared_ptr<WorkbenchContentKey>> keys, std::optional<std::size_t> front,
              const std::function<Gtk::Widget*(std::size_t index)>& build);

private:
    // Lets every content go, the placeholder stays.
    void releaseContents();

    Gtk::Widget& placeholder_;
    std::vector<std::shared_ptr<WorkbenchContentKey>> shown_;
    engine::Subscription destroyed_;
};

template <typename T>
class WorkbenchPaneContent : public WorkbenchPaneContentBase {
public:
    // Makes a tab's content the first time the tab comes to the front (in any
    // pane); it returns a managed widget that lives as long as the tab is open.
    // The content learns whether it is in front from being mapped (the active
    // flag), not from being built again.
    using Builder = std::function<Gtk::Widget*(const T& tab)>;

    WorkbenchPaneContent(std::shared_ptr<WorkbenchContentKeys<T>> contentKeys, Builder builder,
                         Gtk::Widget& placeholder)
        : WorkbenchPaneContentBase(placeholder), keys_(std::move(contentKeys)), builder_(std::move(builder)) {}

    // The pane's open tabs in bar order and its front tab.
    void update(const std::vector<T>& tabs, const std::optional<T>& active) {
        std::erase_if(visited_, [&](const T& tab) { return std::find(tabs.begin(), tabs.end(), tab) == tabs.end(); });
        if (active && std::find(tabs.begin(), tabs.end(), *active) != tabs.end() &&
            std::find(visited_.begin(), visited_.end(), *active) == visited_.end()) {
            visited_.push_back(*active);
        }
        std::vector<const T*> order;
        std::vector<std::shared_ptr<WorkbenchContentKey>> keys;
        std::optional<std::size_t> front;
        for (const T& tab : tabs) {
            if (std::find(visited_.begin(), visited_.end(), tab) == visited_.end()) continue;
            if (active && tab == *active) front = keys.size();
            order.push_back(&tab);
            keys.push_back(keys_->of(tab));
        }
        show(std::move(keys), front, [&](std::size_t index) { return builder_(*order[index]); });
    }

    const std::vector<T>& visited() const { return visited_; }

private:
    std::shared_ptr<WorkbenchContentKeys<T>> keys_;
    Builder builder_;
    std::vector<T> visited_;
};

}  // namespace vondi
