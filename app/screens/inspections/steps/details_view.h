#pragma once

// The details step of a site visit: its name and briefing for editing, who is
// there and when it started. The texts come from the record once; "Save"
// follows the record as it is now and sends only what changed.

#include "app/services/inspection/inspection_controller.h"
#include "engine/ui/view.h"

#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <optional>

namespace Gtk {
class Button;
class Entry;
class Label;
class TextView;
}  // namespace Gtk

namespace quillory {

struct DetailsViewInputs {
    InspectionTarget target;
    std::function<void()> onDone;
};

class DetailsView : public engine::ui::View<Gtk::Box> {
public:
    DetailsView(engine::Ref ref, DetailsViewInputs inputs);
    ~DetailsView() override;

protected:
    void onMount() override;

private:
    void build(const vondi::InspectionRecord& opened);
    // The fields' state and "Save", from the session as it is now.
    void update();
    bool editable() const;
    engine::Future<void> save();

    DetailsViewInputs inputs_;
    std::optional<InspectionSession> session_;
    bool built_ = false;
    Gtk::Entry* name_ = nullptr;
    Gtk::TextView* briefing_ = nullptr;
    Gtk::Label* briefingHint_ = nullptr;
    Gtk::Button* cancel_ = nullptr;
    Gtk::Label* cancelLabel_ = nullptr;
    Gtk::Button* save_ = nullptr;
};

}  // namespace quillory
