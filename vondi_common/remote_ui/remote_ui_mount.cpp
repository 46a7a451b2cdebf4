#include "vondi_common/remote_ui/remote_ui_mount.h"

#include "vondi_common/theme/theme_scope.h"

#include <gtkmm/widget.h>

#include <map>
#include <unordered_map>

namespace vondi {

struct RemoteUiMountTree::Mount {
    std::string key;
    GtkWidget* widget = nullptr;  // referenced
    std::map<std::string, std::unique_ptr<Mount>> children;

    Mount() = default;
    Mount(const Mount&) = delete;
    Mount& operator=(const Mount&) = delete;
    ~Mount() { release(); }
    void hold(Gtk::Widget* made) {
        GtkWidget* next = made ? made->gobj() : nullptr;
        if (next == widget) return;
        if (next) g_object_ref_sink(next);
        release();
        widget = next;
    }
    void release() {
        if (!widget) return;
        gtk_widget_destroy(widget);
        g_object_unref(widget);
        widget = nullptr;
    }
    Gtk::Widget* wrapped() const { return widget ? Glib::wrap(widget) : nullptr; }
};

namespace {

using Builders = std::unordered_map<std::string, const RemoteUiBuilder*>;

class Build final : public RemoteUiBuild {
public:
    Build(const RemoteUiInstance& instance, RemoteUiMountTree::Mount& mount, const Builders& builders,
          const AppThemeData& theme, const engine::Ref* ref)
        : instance_(instance), mount_(mount), builders_(builders), theme_(theme), ref_(ref) {
        previous_.swap(mount_.children);
    }
    const RemoteUiDataSource& source() const override { return instance_.source(); }
    const AppThemeData& theme() const override { return theme_; }
    const engine::Ref* ref() const override { return ref_; }
    std::vector<Gtk::Widget*> children(const RemoteUiPath& path) override {
        std::vector<Gtk::Widget*> widgets;
        for (const RemoteUiInstance& child : instance_.source().children(path)) {
            std::string key = child.key();
            // The same path asked twice gets widgets of its own the second time.
            for (int n = 2; mount_.children.count(key); ++n) key = child.key() + '#' + std::to_string(n);
            std::unique_ptr<RemoteUiMountTree::Mount> mount;
            if (auto found = previous_.find(key); found != previous_.end()) {
                mount = std::move(found->second);
                previous_.erase(found);
            } else {
                mount = std::make_unique<RemoteUiMountTree::Mount>();
                mount->key = key;
            }
            if (Gtk::Widget* widget = mountInstance(child, *mount, builders_, theme_, ref_)) widgets.push_back(widget);
            mount_.children.emplace(key, std::move(mount));
        }
        return widgets;
    }
    // Instances gone since the last build go with their widgets.
    void finish() { previous_.clear(); }

    static Gtk::Widget* mountInstance(const RemoteUiInstance& instance, RemoteUiMountTree::Mount& mount,
                                      const Builders& builders, const AppThemeData& theme, const engine::Ref* ref) {
        const auto builder = builders.find(instance.component());
        if (builder == builders.end()) throw RemoteUiError("a local component without a builder");
        Build build(instance, mount, builders, theme, ref);
        Gtk::Widget* made = (*builder->second)(mount.wrapped(), build);
        build.finish();
        if (made && made->gobj() != mount.widget) made->show_all();
        mount.hold(made);
        return made;
    }

private:
    const RemoteUiInstance& instance_;
    RemoteUiMountTree::Mount& mount_;
    const Builders& builders_;
    const AppThemeData& theme_;
    const engine::Ref* ref_;
    std::map<std::string, std::unique_ptr<RemoteUiMountTree::Mount>> previous_;
};

}  // namespace

RemoteUiMountTree::RemoteUiMountTree(std::shared_ptr<const RemoteUiWidgetLibrary> library,
                                     const Gtk::Widget& themeSource, engine::Ref ref)
    : library_(std::move(library)), themeSource_(themeSource), ref_(std::move(ref)) {}

RemoteUiMountTree::~RemoteUiMountTree() = default;

void RemoteUiMountTree::clear() { root_.reset(); }

Gtk::Widget* RemoteUiMountTree::render(const std::shared_ptr<const RemoteUiSession>& session,
                                       const std::string& library, const std::string& component) {
    try {
        Builders builders;
        for (const auto& [name, builder] : *library_) builders.emplace(name, &builder);
        const AppThemeData& theme = appThemeOf(themeSource_);
        AppThemeForNewWidgets newWidgets(theme);
        RemoteUiEvaluation evaluation(session);
        const std::optional<RemoteUiInstance> instance = evaluation.show(library, component);
        if (!instance) {
            root_.reset();
            return nullptr;
        }
        if (!root_ || root_->key != instance->key()) {
            root_ = std::make_unique<Mount>();
            root_->key = instance->key();
        }
        // Each widget that changes asks for its own area to be drawn again, and
        // the toolkit merges every one into the window's pending region, at a
        // cost that grows with the rectangles already in it: asked first for
        // the whole root, each later ask falls inside it.
        if (Gtk::Widget* shown = root_->wrapped(); shown && shown->get_mapped()) shown->queue_draw();
        return Build::mountInstance(*instance, *root_, builders, theme, &ref_);
    } catch (...) {
        root_.reset();
        throw;
    }
}

}  // namespace vondi
