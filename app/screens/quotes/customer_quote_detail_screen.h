#pragma once

// One quote or estimate sent to a customer: its header, customer link,
// decline reason, linked project, shared files and scope.

#include "engine/ui/view.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/theme/tokens/argb.h"

#include <gtkmm/box.h>

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Button;
class Label;
class Spinner;
class Widget;
}  // namespace Gtk

namespace vondi {
class CustomerQuote;
}

namespace engine {
template <typename T>
class AsyncValue;
template <typename T>
class Future;
}  // namespace engine

namespace quillory {

struct CustomerQuoteSummary;
class HierarchicalLineItemsList;

class CustomerQuoteDetailScreen : public engine::ui::View<Gtk::Box> {
public:
    CustomerQuoteDetailScreen(engine::Ref ref, std::string assessmentId, std::string customerQuoteId,
                              std::shared_ptr<const CustomerQuoteSummary> summary);
    ~CustomerQuoteDetailScreen() override;

    const std::string& assessmentId() const { return assessmentId_; }
    const std::string& customerQuoteId() const { return customerQuoteId_; }
    // True while an action on the quote runs.
    bool busy() const { return busy_; }

private:
    void onMount() override;
    void showState(const engine::AsyncValue<vondi::CustomerQuote>& state);
    void updateBar();
    void setBody(Gtk::Widget* body);
    void showQuote();
    Gtk::Widget* card(Gtk::Widget& content, const std::string& name, std::optional<vondi::Argb> tint);
    Gtk::Widget* buildHeaderCard();
    Gtk::Widget* buildLinkCard();
    Gtk::Widget* buildDeclineCard();
    Gtk::Widget* buildProjectCard();
    // The actions the quote's status allows; takes no room when there are none.
    Gtk::Widget* buildActionsCard();
    // The four actions' flows (customer_quote_actions.cpp).
    engine::Future<void> handleConvert(std::shared_ptr<const vondi::CustomerQuote> quote);
    engine::Future<void> handleResend(std::shared_ptr<const vondi::CustomerQuote> quote);
    engine::Future<void> handleRevise();
    engine::Future<void> handleCancel(std::shared_ptr<const vondi::CustomerQuote> quote);
    void setBusy(bool busy);
    Gtk::Widget* buildFilesCard();
    Gtk::Widget* buildScopeCard();
    void placeScopeHeight();
    void refresh();
    void openFile(bool image, std::size_t index);
    void copyLink();

    std::string assessmentId_;
    std::string customerQuoteId_;
    std::shared_ptr<const CustomerQuoteSummary> summary_;
    std::shared_ptr<const vondi::CustomerQuote> quote_;
    bool loading_ = false;
    bool busy_ = false;

    Gtk::Label* title_ = nullptr;
    Gtk::Button* refresh_ = nullptr;
    Gtk::Widget* refreshIcon_ = nullptr;
    Gtk::Spinner* refreshSpinner_ = nullptr;
    Gtk::Box* body_ = nullptr;
    Gtk::Widget* bodyChild_ = nullptr;
    Gtk::Widget* content_ = nullptr;
    Gtk::Box* scopePane_ = nullptr;
    int scopeHeight_ = -1;

    // The shown actions card's buttons; cleared with the body.
    struct ActionButton {
        Gtk::Button* button = nullptr;
        Gtk::Widget* icon = nullptr;
        Gtk::Spinner* progress = nullptr;
    };
    std::vector<ActionButton> actionButtons_;
};

}  // namespace quillory
