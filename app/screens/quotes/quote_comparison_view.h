#pragma once

// A quote request's submitted quotes side by side against its scope: one
// column per contractor, the lowest bid of every item marked, group sums,
// the contractors' own additions and inclusions below, and a contractor's
// prices applied to the assessment from its column's header.

#include "app/screens/quotes/quote_comparison_model.h"
#include "engine/async/future.h"
#include "engine/async/subscription.h"
#include "engine/ui/view.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/models/quote_request.h"

#include <gtkmm/box.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine::ui {
class VirtualList;
}
namespace Gtk {
class ScrolledWindow;
}

namespace quillory {

class LinkedScrollGroup;

class QuoteComparisonView : public engine::ui::View<Gtk::Box> {
public:
    QuoteComparisonView(engine::Ref ref, vondi::QuoteRequest request, vondi::AssessmentPtr assessment);
    ~QuoteComparisonView() override;

    // The host's refreshed request; the scroll offsets and the apply state stay.
    void setRequest(vondi::QuoteRequest request);

    LinkedScrollGroup& scrollGroup() { return *group_; }
    bool applyRunning() const { return applyRunning_; }
    engine::ui::VirtualList* list() const { return list_; }

private:
    void onMount() override;
    void updateCurrency();
    void render();
    void renderHeader();
    void renderFooter();
    void clearSlot(Gtk::Box& slot);
    Gtk::Widget* buildRow(std::size_t index);
    engine::Future<void> confirmApply(std::size_t column);

    vondi::QuoteRequest request_;
    vondi::AssessmentPtr assessment_;
    vondi::UserPtr user_;
    std::string symbol_ = "$";
    std::shared_ptr<LinkedScrollGroup> group_;
    bool applyRunning_ = false;
    std::optional<std::string> pendingError_;
    engine::Subscription pendingErrorFrame_;
    std::uint64_t generation_ = 0;

    std::vector<const vondi::ContractorQuote*> columns_;
    std::unique_ptr<QuoteLineLookup> lookup_;
    std::vector<ComparisonRow> rows_;

    Gtk::Box* empty_ = nullptr;
    Gtk::Box* grid_ = nullptr;
    Gtk::Box* headerSlot_ = nullptr;
    Gtk::Box* footerSlot_ = nullptr;
    Gtk::ScrolledWindow* listScroll_ = nullptr;
    engine::ui::VirtualList* list_ = nullptr;
};

}  // namespace quillory
