#pragma once

// The full page of a quote request's comparison: loads the request (and the
// assessment when the route did not bring it) and shows the comparison.

#include "engine/state/state.h"
#include "engine/ui/view.h"
#include "vondi_common/models/model_fwd.h"

#include <gtkmm/box.h>

#include <exception>
#include <string>

namespace Gtk {
class Label;
}
namespace vondi {
class QuoteRequest;
}

namespace quillory {

class QuoteComparisonView;

class QuoteComparisonScreen : public engine::ui::View<Gtk::Box> {
public:
    QuoteComparisonScreen(engine::Ref ref, std::string assessmentId, std::string quoteRequestId,
                          vondi::AssessmentPtr assessment);

    const std::string& assessmentId() const { return assessmentId_; }
    const std::string& quoteRequestId() const { return quoteRequestId_; }

private:
    void onMount() override;
    void showRequest(const engine::AsyncValue<vondi::QuoteRequest>& state);
    void showAssessment(const engine::AsyncValue<vondi::AssessmentPtr>& state);
    void showView(vondi::AssessmentPtr assessment);
    void setBody(Gtk::Widget& body);
    Gtk::Widget& progress();
    Gtk::Widget& errorView(const std::string& title, const std::exception_ptr& failure, bool request);
    void back();

    std::string assessmentId_;
    std::string quoteRequestId_;
    vondi::AssessmentPtr routeAssessment_;
    // The last request loaded, while the view shows it.
    std::shared_ptr<vondi::QuoteRequest> request_;
    engine::ListenerHandle assessmentListen_;
    bool listeningAssessment_ = false;
    Gtk::Label* title_ = nullptr;
    Gtk::Box* body_ = nullptr;
    QuoteComparisonView* view_ = nullptr;
};

}  // namespace quillory
