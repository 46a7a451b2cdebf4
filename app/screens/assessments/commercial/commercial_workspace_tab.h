#pragma once

// The "Quotes & Invoices" tab of a tender or rapid assessment: the register
// of quote requests, customer quotes and supplier invoices with the server's
// figures, filters and (wide) an inspector; the quote requests and customer
// quotes tabs as views of their own; the requests ready for comparison.

#include "app/screens/assessments/commercial/commercial_register_filters.h"
#include "engine/state/ref.h"
#include "engine/ui/view.h"
#include "vondi_common/models/model_fwd.h"

#include <gtkmm/box.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace quillory {

struct CommercialWorkspaceTabInputs {
    vondi::AssessmentPtr assessment;
    bool canEdit = false;
    std::function<void()> onShowLineItems;
};

// `reg` is the register view (its name is a keyword).
enum class CommercialView : std::uint8_t { reg, requests, customerQuotes, compare };

class CommercialWorkspaceTab : public engine::ui::View<Gtk::Box> {
public:
    CommercialWorkspaceTab(engine::Ref ref, CommercialWorkspaceTabInputs inputs);
    ~CommercialWorkspaceTab() override;
    void setInputs(CommercialWorkspaceTabInputs inputs);
    const CommercialWorkspaceTabInputs& inputs() const { return inputs_; }

    // For tests: what the state holds.
    CommercialView currentView() const;
    const CommercialRegisterFilters& filters() const;
    const std::optional<std::string>& selectedId() const;
    bool wide() const;
    void setView(CommercialView view);

private:
    struct State;

    void onMount() override;
    void on_size_allocate(Gtk::Allocation& allocation) override;
    void listenToRegister();
    void buildViewSwitcher();
    void showBody();
    void buildRegister();
    void buildStatStrip(Gtk::Box& column);
    void buildFilterBar(Gtk::Box& column);
    void applyFilters();
    const CommercialDocument* selectedDocument() const;
    Gtk::Widget* buildRow(std::size_t index);
    void refreshPane();
    void refreshSelection(const std::optional<std::string>& before);
    void showEmptyRegister();
    void buildCompare();
    Gtk::Widget* buildError();
    void openDocument(const CommercialDocument& document);
    void openInvoiceReview(const std::string& invoiceId);
    void openComparison(const std::string& requestId);
    engine::Future<void> handleUploadInvoice();
    void tapRow(const std::string& id);

    CommercialWorkspaceTabInputs inputs_;
    std::unique_ptr<State> state_;
};

}  // namespace quillory
