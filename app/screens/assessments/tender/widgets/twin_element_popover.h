#pragma once

// The card of a picked model element: what it is and how sure the model is
// of it, what it is priced into, how it was measured, and the way to its
// drawing, its line items and its mark's edits. Every action is the host's;
// the card keeps no state but its figure fields.

#include "app/screens/assessments/tender/widgets/twin_element_popover_texts.h"
#include "app/widgets/twin_viewer/twin_element_selection.h"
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
class Entry;
class Expander;
class Label;
}  // namespace Gtk

namespace vondi {
class LineItem;
}

namespace quillory {

struct TwinElementPopoverInputs {
    std::string assessmentId;
    TwinElementSelection selection;
    bool readOnly = false;
    // A managed view of the mark's drawing evidence, or none.
    Gtk::Widget* evidence = nullptr;
    std::function<void()> onClose;
    std::function<engine::Future<void>(TwinEditableFigure figure, double value)> onRestateFigure;
    // Empty functions are absent.
    std::function<void()> onOpenProperties;
    std::function<void()> onOpenDrawing;
    std::function<void()> onEditOnDrawing;
    std::function<engine::Future<void>()> onDelete;
    std::function<void(std::string lineItemId)> onOpenDetails;
    std::function<void()> onChanged;
};

class LineItemQuickEditRow;
class TwinFigureField;

class TwinElementPopover : public engine::ui::View<Gtk::Box> {
public:
    TwinElementPopover(engine::Ref ref, TwinElementPopoverInputs inputs);
    ~TwinElementPopover() override;

    // The same element as the model now reports it: figure fields take new
    // values only while idle and unedited; the priced section is rebuilt.
    void update(TwinElementSelection selection);
    // Another element: the card keeps itself and builds its contents again
    // for it, its sections closed (their bodies are built when opened).
    void showElement(TwinElementPopoverInputs inputs);
    // Rebuilds the priced section from the watched tree and pool.
    void rebuildPrices();

    const TwinElementPopoverInputs& inputs() const { return inputs_; }

private:
    void onMount() override;
    void build();
    void fill();
    void fillMeasured(Gtk::Box& body);
    Gtk::Widget* header();
    Gtk::Widget* figures();
    Gtk::Widget* chips();
    Gtk::Expander* section(const std::string& key, const std::string& title, std::optional<std::string> count,
                           Gtk::Box*& body, Gtk::Label** countOut = nullptr);
    Gtk::Widget* lockOf(const vondi::LineItem& item);
    Gtk::Widget* action(const char* icon, const std::string& key, const std::string& label, std::function<void()> run);
    engine::Future<void> unlock(std::vector<std::string> lineItemIds);
    engine::Future<void> confirmDelete();

    TwinElementPopoverInputs inputs_;
    Gtk::Box* column_ = nullptr;
    Gtk::Expander* pricesSection_ = nullptr;
    Gtk::Box* pricesBody_ = nullptr;
    Gtk::Box* pricedContent_ = nullptr;
    Gtk::Box* pricedNotes_ = nullptr;
    Gtk::Box* pricedRows_ = nullptr;
    std::map<std::string, LineItemQuickEditRow*> priceRows_;
    Gtk::Label* pricesCount_ = nullptr;
    std::map<std::string, TwinFigureField*> figureFields_;
};

// One editable figure of the element: validates its text and saves it
// through submit, on focus-out and on activate.
class TwinFigureField : public engine::ui::View<Gtk::Box> {
public:
    TwinFigureField(engine::Ref ref, TwinEditableFigure figure,
                    std::function<engine::Future<void>(double value)> submit);
    ~TwinFigureField() override;

    // A new value from outside.
    void setFigure(TwinEditableFigure figure);
    // Validates and saves the field's text.
    void commit();

    bool saving() const { return saving_; }
    double committed() const { return committed_; }
    const std::optional<std::string>& fieldError() const { return fieldError_; }
    Gtk::Entry& entry() { return *entry_; }

private:
    engine::Future<void> save(double value);
    void setError(std::optional<std::string> error);
    void setSaving(bool saving);

    TwinEditableFigure figure_;
    std::function<engine::Future<void>(double)> submit_;
    double committed_ = 0;
    std::optional<std::string> fieldError_;
    bool saving_ = false;
    Gtk::Entry* entry_ = nullptr;
    Gtk::Label* error_ = nullptr;
    Gtk::Button* retry_ = nullptr;
};

}  // namespace quillory
