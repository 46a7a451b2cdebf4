/*
 * Shows one assessment's quote work in a box that holds one of two views at a time, the requests
 * or the quotes of all of them. Each view has its own loading, failure and loaded display. The
 * rows are made on demand from an index, and a group number ties a quote or an inline comparison
 * to its request. Closing, deleting and the compare dialog run as coroutines.
 */
#pragma once

// An assessment's contractor quote requests, and all the quotes that came
// back grouped by request: one pick per request, the picks compared, requests
// closed and deleted.

#include "engine/async/future.h"
#include "engine/ui/view.h"
#include "vondi_common/models/model_fwd.h"

#include <gtkmm/box.h>

#include <memory>
#include <string>

namespace Gtk {
class RadioButton;
class Widget;
}

namespace engine::ui {
class VirtualList;
}

namespace quillory {

class QuoteRequestsTab : public engine::ui::View<Gtk::Box> {
public:
    QuoteRequestsTab(engine::Ref ref, vondi::AssessmentPtr assessment);
    // Defined where State is complete, since unique_ptr must see the whole type to delete it.
    ~QuoteRequestsTab() override;

    const vondi::AssessmentPtr& assessment() const { return assessment_; }

    // The lists on screen (none while their view is hidden or not loaded).
    engine::ui::VirtualList* requestsList() const;
    engine::ui::VirtualList* allQuotesList() const;

    // Only named here, so the tab's data can change without rebuilding the code that includes this
    // header.
    struct State;

private:
    enum class TabView { requests, allQuotes };

    void onMount() override;
    void showView(TabView view);
    void setBody(Gtk::Widget* body);

    void showRequestsLoading();
    void showRequestsFailure(const std::exception_ptr& failure);
    void showRequests();
    Gtk::Widget* buildRequestTile(std::size_t index);

    void showQuotesLoading();
    void showQuotesFailure(const std::exception_ptr& failure);
    void showQuotes();
    void setQuoteRows();
    Gtk::Widget* buildQuoteListRow(std::size_t index);
    Gtk::Widget* buildGroupHeader(std::size_t group);
    Gtk::Widget* buildQuoteRow(std::size_t group, std::size_t quote);
    Gtk::Widget* buildInlineComparison(std::size_t group);
    Gtk::RadioButton& noSelectionMember(const std::string& quoteRequestId);
    void selectQuote(const std::string& quoteRequestId, const std::string& quoteId);
    void toggleComparison(const std::string& quoteRequestId);
    void updateCompareBar();

    void openDetail(std::size_t index);
    void openFullPageComparison(const std::string& quoteRequestId);
    engine::Future<void> showCompareDialog();
    // Id and title come by value: a coroutine can outlive the caller's strings, so its frame needs
    // its own copies.
    engine::Future<void> handleCloseQuoteRequest(std::string quoteRequestId, std::string title);
    engine::Future<void> handleDeleteQuoteRequest(std::string quoteRequestId, std::string title);

    std::string assessmentId() const;

    vondi::AssessmentPtr assessment_;
    std::unique_ptr<State> state_;
};

}  // namespace quillory
