#pragma once

// One site visit of an assessment: title, status tag, date, shared mark,
// counts and inspector. Tapping it opens the visit; when editable a compact
// menu offers moving and detaching. Named "site-visit-<id>".

#include <gtkmm/eventbox.h>

#include <functional>
#include <string>

namespace Gtk {
class Box;
class MenuButton;
}  // namespace Gtk

namespace quillory {

struct InspectionSummary;
enum class InspectionJobAction;

class SiteVisitCard : public Gtk::EventBox {
public:
    struct Callbacks {
        std::function<void()> onOpen;
        std::function<void(InspectionJobAction)> onAction;
    };

    SiteVisitCard(const InspectionSummary& summary, std::string assessmentId, bool editable, Callbacks callbacks);

    // Fills the card again from a refreshed summary of the same visit.
    void update(const InspectionSummary& summary);

private:
    std::string assessmentId_;
    bool editable_;
    Callbacks callbacks_;
    Gtk::Box* body_ = nullptr;
    Gtk::MenuButton* menuButton_ = nullptr;
};

}  // namespace quillory
