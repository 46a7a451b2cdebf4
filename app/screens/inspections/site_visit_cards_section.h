#pragma once

// The site visits of an assessment as cards under a header with "New site
// visit" and "Attach existing" (compact icon buttons below 480 wide).
// Named "site-visits-section"; buttons "site-visits-new", "site-visits-attach";
// "site_visits_loading", "site_visits_error"; cards "site-visit-<id>".

#include "engine/async/future.h"
#include "engine/ui/view.h"

#include <gtkmm/box.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Button;
class Label;
class ProgressBar;
}  // namespace Gtk

namespace engine {
template <typename T>
class AsyncValue;
}

namespace quillory {

struct InspectionSummary;
struct InspectionTarget;
struct InspectionRouteResult;
class SiteVisitCard;
enum class InspectionJobAction;

struct SiteVisitCardsSectionInputs {
    std::string assessmentId;
    // Offers the section's actions and keeps it shown without visits.
    bool editable = false;
    std::optional<std::string> assessmentName{};
    // Given the agent session id when a visit generates this assessment.
    std::function<void(const std::string& sessionId)> onOpen{};
};

// Opens the site-visit screen and waits; afterwards the target's assessment
// loads its visits again. Answers what the screen completed with.
engine::Future<std::optional<InspectionRouteResult>> openSiteVisit(Gtk::Widget& context, engine::Ref ref,
                                                                   InspectionTarget target,
                                                                   std::optional<std::string> jobLabel);

class SiteVisitCardsSection : public engine::ui::View<Gtk::Box> {
public:
    SiteVisitCardsSection(engine::Ref ref, SiteVisitCardsSectionInputs inputs);
    ~SiteVisitCardsSection() override;

    const SiteVisitCardsSectionInputs& inputs() const { return inputs_; }

private:
    void onMount() override;
    void showVisits(const engine::AsyncValue<std::vector<InspectionSummary>>& value);
    void layoutActions(int width);
    engine::Future<void> open(InspectionTarget target);
    engine::Future<void> runCardAction(std::string visitId, InspectionJobAction action);

    SiteVisitCardsSectionInputs inputs_;
    Gtk::Box* headerRow_ = nullptr;
    Gtk::Label* header_ = nullptr;
    Gtk::Box* actions_ = nullptr;
    Gtk::Button* newButton_ = nullptr;
    Gtk::Button* attachButton_ = nullptr;
    Gtk::ProgressBar* loading_ = nullptr;
    Gtk::Label* error_ = nullptr;
    Gtk::Box* cards_ = nullptr;
    std::map<std::string, SiteVisitCard*> cardsById_;
    std::optional<bool> compact_;
    sigc::connection relayout_;
};

}  // namespace quillory
