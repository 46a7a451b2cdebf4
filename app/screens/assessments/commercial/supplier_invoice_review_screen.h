/*
 * Declares a Gtk::Box view that is given an assessment id and an invoice id and keeps the rest of
 * its state in members: the loaded invoice, the values being edited, and the widgets that show
 * them. Loaded data comes in through showState and showFiles as AsyncValue, while save, reread and
 * chooseSupplier are coroutines that hand back a Future. The public accessors below only read that
 * state.
 */
#pragma once

// One supplier invoice under review: the document it was read from beside the
// figures read out of it, corrections saved, the document read again, and the
// invoice passed on for project review.

#include "app/screens/assessments/commercial/supplier_invoice_form.h"
#include "engine/async/subscription.h"
#include "engine/state/ref.h"
#include "engine/state/state.h"
#include "engine/ui/view.h"

#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>

#include <exception>
#include <memory>
#include <optional>
#include <string>

namespace Gtk {
class Button;
class Calendar;
class Dialog;
class Entry;
class Label;
class ProgressBar;
class Stack;
class TextView;
}  // namespace Gtk

namespace quillory {

class FileViewer;
struct AssessmentFilesData;

class SupplierInvoiceReviewScreen : public engine::ui::View<Gtk::Box> {
public:
    static constexpr int kFormWidth = 420;

    SupplierInvoiceReviewScreen(engine::Ref ref, std::string assessmentId, std::string invoiceId);
    ~SupplierInvoiceReviewScreen() override;

    bool busy() const { return busy_; }
    int sourcePage() const { return sourcePage_; }
    bool mobileLayout() const { return mobile_; }
    // The date picker while it is open.
    Gtk::Dialog* datePicker() const { return picker_.get(); }

private:
    enum class DateField { issue, due };

    void onMount() override;
    void showState(const engine::AsyncValue<SupplierInvoiceDetail>& state);
    void setBody(Gtk::Widget* body);
    void buildContent();
    void placeLayout();
    void syncForm(const SupplierInvoiceDetail& invoice);
    void refreshForm();
    void fillBanner();
    void fillSource();
    void showFiles(const engine::AsyncValue<AssessmentFilesData>& state);
    void setSource(Gtk::Widget* widget, const std::string& key);
    void setBusy(bool busy);
    void openDatePicker(DateField field);
    SupplierInvoiceFormValues formValues() const;
    engine::Future<void> save(bool accept);
    engine::Future<void> reread();
    engine::Future<void> chooseSupplier();

    std::string assessmentId_;
    std::string invoiceId_;
    // Null until an invoice has been stored. It points to const data, so a correction cannot be
    // written into the loaded invoice and has to live in the members below or in the widgets.
    std::shared_ptr<const SupplierInvoiceDetail> invoice_;
    std::optional<SupplierInvoiceSignature> signature_;
    bool busy_ = false;
    bool mobile_ = false;
    bool laidOut_ = false;
    int sourcePage_ = 0;
    std::optional<std::string> errorText_;
    std::optional<std::string> supplierId_;
    std::optional<std::string> supplierName_;
    // An empty optional means that no date is held, which a plain DateTime could not express.
    std::optional<vondi::DateTime> issueDate_;
    std::optional<vondi::DateTime> dueDate_;
    std::optional<std::string> filesListenedFor_;
    std::string sourceKey_;
    engine::ListenerHandle filesListener_;
    engine::Subscription pulse_;
    // Owns the dialog; datePicker lends out the raw pointer, which is null when nothing is held
    // here and must not be kept past a reset.
    std::unique_ptr<Gtk::Dialog> picker_;

    // The raw widget pointers from here on own nothing and start null, so code that may run before
    // the widgets are built has to check them.
    Gtk::Label* title_ = nullptr;
    Gtk::Button* back_ = nullptr;
    Gtk::Button* refresh_ = nullptr;
    Gtk::Box* body_ = nullptr;
    Gtk::Widget* bodyChild_ = nullptr;
    Gtk::Widget* content_ = nullptr;
    // Moved between the desktop row and the mobile tabs, so not owned by either.
    Gtk::Box sourcePane_;
    Gtk::ScrolledWindow formPane_;
    Gtk::Widget* sourceChild_ = nullptr;
    // Declared after both panes and so destroyed before them, since members go in reverse order of
    // declaration. Moving it above them would let the panes go first.
    std::unique_ptr<Gtk::Box> contentBox_;
    Gtk::Stack* tabs_ = nullptr;
    Gtk::Box* banner_ = nullptr;
    Gtk::Label* supplierLabel_ = nullptr;
    Gtk::Button* supplierButton_ = nullptr;
    Gtk::Entry* invoiceNumber_ = nullptr;
    Gtk::Button* issueDateButton_ = nullptr;
    Gtk::Button* dueDateButton_ = nullptr;
    Gtk::Label* issueDateText_ = nullptr;
    Gtk::Label* dueDateText_ = nullptr;
    Gtk::Entry* subtotal_ = nullptr;
    Gtk::Entry* tax_ = nullptr;
    Gtk::Entry* total_ = nullptr;
    Gtk::TextView* notes_ = nullptr;
    Gtk::Label* error_ = nullptr;
    Gtk::Button* saveButton_ = nullptr;
    Gtk::Button* acceptButton_ = nullptr;
    Gtk::ProgressBar* progress_ = nullptr;
};

}  // namespace quillory
