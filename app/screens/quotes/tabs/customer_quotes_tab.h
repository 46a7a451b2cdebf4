#pragma once

// The quotes and estimates sent to an assessment's customers, newest as the
// server orders them; a row opens the quote's page.

#include "engine/ui/view.h"
#include "vondi_common/models/model_fwd.h"

#include <gtkmm/box.h>

#include <exception>
#include <memory>

namespace quillory {

class CustomerQuotesTab : public engine::ui::View<Gtk::Box> {
public:
    CustomerQuotesTab(engine::Ref ref, vondi::AssessmentPtr assessment);
    ~CustomerQuotesTab() override;

    const vondi::AssessmentPtr& assessment() const { return assessment_; }

private:
    struct State;

    void onMount() override;
    void setBody(Gtk::Widget* body);
    void showList();
    void showFailure(const std::exception_ptr& failure);
    Gtk::Widget* buildRow(std::size_t index);
    void openDetail(std::size_t index);

    vondi::AssessmentPtr assessment_;
    std::unique_ptr<State> state_;
};

}  // namespace quillory
