#pragma once

// One message about the open site visit at the foot of the screen: an edit
// that did not apply, an undo offer, a notice, or that it is offline.

#include "app/services/inspection/inspection_controller.h"
#include "engine/ui/view.h"

#include <gtkmm/box.h>

#include <memory>
#include <optional>
#include <string>

namespace vondi {
class DocBox;
class DocThemeFollow;
}  // namespace vondi

namespace quillory {

enum class InspectionStatusKind { none, conflict, undo, notice, offline };

// Which message the session calls for, first that applies.
InspectionStatusKind inspectionStatusKind(const InspectionSession& session);
// "Offline. Showing this site visit as of <time>; what you capture is kept on this device."
std::string inspectionOfflineText(const vondi::DateTime& since);

class InspectionStatusBar : public engine::ui::View<Gtk::Box> {
public:
    InspectionStatusBar(engine::Ref ref, InspectionTarget target);
    ~InspectionStatusBar() override;

protected:
    void onMount() override;

private:
    void show(const InspectionSession& session);
    void addText(const std::string& text);
    void addButton(const std::string& name, const std::string& label, bool enabled, std::function<void()> onClick);
    std::shared_ptr<InspectionController> controller() const;

    InspectionTarget target_;
    vondi::DocBox* strip_ = nullptr;
    Gtk::Box* row_ = nullptr;
    std::unique_ptr<vondi::DocThemeFollow> follow_;
};

}  // namespace quillory
