#pragma once

// The local component library "quillory": component name to builder, and the
// per-surface flags it is made with. A builder makes the widget of one
// instance or brings the widget it made before up to date, so that what the
// widget holds (open states, scroll) survives a data update.

#include "vondi_common/remote_ui/remote_ui_runtime.h"

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Gtk {
class Widget;
}
namespace engine {
class Ref;
}

namespace vondi {

struct AppThemeData;

struct RemoteUiRenderConfig {
    // CitationList shows nothing.
    bool hideCitationLists = false;
    // The default of Collapsible's initiallyExpanded.
    bool expandCollapsibles = false;
    // Both flags set for "lineItem.details" and "damageItem.details" only.
    static RemoteUiRenderConfig forSurface(std::string_view surface);
    friend bool operator==(const RemoteUiRenderConfig&, const RemoteUiRenderConfig&) = default;
};

// What a builder is given for one instance.
class RemoteUiBuild {
public:
    virtual ~RemoteUiBuild() = default;
    virtual const RemoteUiDataSource& source() const = 0;
    virtual const AppThemeData& theme() const = 0;
    // The widgets of the child instances at path, in order. A child whose
    // identity (argument, position, component) is the last build's keeps its
    // widget, brought up to date; the caller places exactly these.
    virtual std::vector<Gtk::Widget*> children(const RemoteUiPath& path) = 0;
    // The document view's Ref, for components that watch providers; null
    // where the host gave none.
    virtual const engine::Ref* ref() const { return nullptr; }
};

// existing is null on the first build: return a new managed widget (it is
// shown with everything in it; what must stay hidden sets no-show-all).
// Otherwise update existing and return it (or return a new one to replace it).
using RemoteUiBuilder = std::function<Gtk::Widget*(Gtk::Widget* existing, RemoteUiBuild& build)>;
using RemoteUiWidgetLibrary = std::vector<std::pair<std::string, RemoteUiBuilder>>;

// The 42 components in their registry order, each with its builder.
RemoteUiWidgetLibrary createWidgetLibrary(const RemoteUiRenderConfig& config);

// A builder showing an empty box named name (for hosts' own test libraries).
RemoteUiBuilder remoteUiPlaceholder(std::string name);

// The library names in order, for the runtime.
std::vector<std::string> remoteUiComponentNames(const RemoteUiWidgetLibrary& library);

}  // namespace vondi
