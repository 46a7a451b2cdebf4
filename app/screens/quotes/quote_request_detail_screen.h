#pragma once

// The page of one contractor quote request: its header, the files shared with
// the contractors, the scope they price and the invited contractors, by
// contractor or side by side; adding contractors, managing the shared files,
// closing, deleting and refreshing the request.

#include "engine/async/future.h"
#include "engine/async/subscription.h"
#include "engine/state/state.h"
#include "engine/ui/view.h"
#include "vondi_common/models/model_fwd.h"

#include <gtkmm/box.h>

#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace Gtk {
class Button;
class FlowBox;
class Label;
class MenuButton;
class RadioButton;
class ScrolledWindow;
class Spinner;
}  // namespace Gtk
namespace vondi {
class ContractorQuote;
class QuoteRequest;
struct QuoteRequestSummary;
}  // namespace vondi

namespace quillory {

class HierarchicalLineItemsList;
class QuoteComparisonView;

class QuoteRequestDetailScreen : public engine::ui::View<Gtk::Box> {
public:
    enum class ContractorView { byContractor, sideBySide };
    static constexpr int kContractorCardWidth = 340;

    QuoteRequestDetailScreen(engine::Ref ref, std::string assessmentId, std::string quoteRequestId,
                             vondi::AssessmentPtr assessment, std::shared_ptr<const vondi::QuoteRequestSummary> summary);
    ~QuoteRequestDetailScreen() override;

    const std::string& assessmentId() const { return assessmentId_; }
    const std::string& quoteRequestId() const { return quoteRequestId_; }
    const vondi::AssessmentPtr& assessment() const { return assessment_; }
    bool hasSummary() const { return summary_ != nullptr; }
    ContractorView contractorView() const { return contractorView_; }
    HierarchicalLineItemsList* scopeList() const { return scopeList_; }
    QuoteComparisonView* comparison() const { return comparison_; }
    // Times the body, the scope list or a contractor card was built since the screen was made.
    int bodyBuilds() const { return bodyBuilds_; }
    int scopeBuilds() const { return scopeBuilds_; }
    int cardBuilds() const { return cardBuilds_; }
    const std::set<std::string>& collapsedContractorIds() const { return collapsedContractorIds_; }
    const std::optional<std::string>& applyingContractorQuoteId() const { return applyingContractorQuoteId_; }

private:
    void onMount() override;
    void showState(const engine::AsyncValue<vondi::QuoteRequest>& state);
    void updateBar();
    void updateCurrency();
    void setBody(Gtk::Widget* body);
    Gtk::Widget* progressView();
    Gtk::Widget* errorView(const std::exception_ptr& failure);
    void showRequest();
    void buildContent();
    void fillHeaderCard();
    void fillFilesCard();
    void fillScopeCard();
    void fillContractorsHeader();
    void fillContractorsSection();
    void fillContractorCards();
    // Builds the card of the request's index-th quote unless the one in place shows the same.
    void placeContractorCard(std::size_t index);
    void placeScopeHeight();
    void rebuildActionsMenu();
    void back();
    void refresh();
    void openFile(bool image, std::size_t index);
    void openFullPageComparison();
    void chooseView(ContractorView view);

    // The contractor cards (quote_request_contractor_cards.cpp).
    Gtk::Widget* buildContractorCard(const vondi::ContractorQuote& quote);
    Gtk::Widget* buildContractorSubmissionDetail(const vondi::QuoteRequest& request, const vondi::ContractorQuote& quote);
    // What the card shows: equal keys keep the card built for it.
    std::string contractorCardKey(const vondi::ContractorQuote& quote) const;
    // The apply buttons follow the guard in place, without rebuilding their cards.
    void updateApplyButtons();
    void toggleContractorCard(std::string contractorQuoteId);
    // The quote as loaded now, or none once it has gone.
    std::optional<vondi::ContractorQuote> loadedQuote(const std::string& contractorQuoteId) const;

    engine::Future<void> copyContractorLink(std::string contractorQuoteId);
    engine::Future<void> handleResendInvite(std::string contractorQuoteId);
    engine::Future<void> handleSendEmail(std::string contractorQuoteId);
    engine::Future<void> confirmApplyContractor(std::string contractorQuoteId);
    engine::Future<void> handleEditContractor(std::string contractorQuoteId);
    engine::Future<void> handleRemoveContractor(std::string contractorQuoteId);

    engine::Future<void> handleAddContractor();
    engine::Future<void> handleManageAttachments();
    engine::Future<void> handleCloseQuoteRequest();
    engine::Future<void> handleDeleteQuoteRequest();

    std::string assessmentId_;
    std::string quoteRequestId_;
    vondi::AssessmentPtr assessment_;
    std::shared_ptr<const vondi::QuoteRequestSummary> summary_;
    vondi::UserPtr user_;
    std::string symbol_ = "$";

    ContractorView contractorView_ = ContractorView::byContractor;
    // Cards collapsed by the user, by contractor quote id.
    std::set<std::string> collapsedContractorIds_;
    // The contractor quote whose apply call runs, if any.
    std::optional<std::string> applyingContractorQuoteId_;

    // The request on screen; kept while a refresh runs.
    std::shared_ptr<const vondi::QuoteRequest> request_;
    bool loading_ = true;
    std::string scopeKey_;
    std::string sectionKey_;
    std::string headerKey_;
    std::string filesKey_;
    std::string contractorsHeaderKey_;
    std::map<std::string, std::pair<std::string, Gtk::Widget*>> cards_;
    // The scope the built cards priced; another scope builds every card again.
    std::string cardsScopeKey_;
    int bodyBuilds_ = 0, scopeBuilds_ = 0, cardBuilds_ = 0;
    int scopeHeight_ = -1;

    Gtk::Button* back_ = nullptr;
    Gtk::Label* title_ = nullptr;
    Gtk::Button* refresh_ = nullptr;
    Gtk::Widget* refreshIcon_ = nullptr;
    Gtk::Spinner* refreshSpinner_ = nullptr;
    Gtk::Button* addContractor_ = nullptr;
    Gtk::MenuButton* actions_ = nullptr;
    Gtk::Box* body_ = nullptr;
    Gtk::Widget* bodyChild_ = nullptr;
    Gtk::ScrolledWindow* content_ = nullptr;
    Gtk::Box* headerCard_ = nullptr;
    Gtk::Box* filesCard_ = nullptr;
    Gtk::Box* scopeCard_ = nullptr;
    Gtk::Box* scopePane_ = nullptr;
    HierarchicalLineItemsList* scopeList_ = nullptr;
    Gtk::Box* contractorsHeader_ = nullptr;
    Gtk::RadioButton* byContractor_ = nullptr;
    Gtk::RadioButton* sideBySide_ = nullptr;
    Gtk::Box* section_ = nullptr;
    Gtk::FlowBox* cardFlow_ = nullptr;
    QuoteComparisonView* comparison_ = nullptr;
    engine::Subscription sizeWatch_;
};

}  // namespace quillory
