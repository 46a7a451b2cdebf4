#pragma once

// One line item in one compact row: its name (opens it), its quantity in a
// small field that saves through the assessment's tender controller, and
// its unit, rate and total. One row from 560 px up, two lines below that.

#include "app/screens/assessments/widgets/line_items/line_item_quick_edit_rules.h"
#include "engine/async/future.h"
#include "engine/ui/view.h"

#include <gtkmm/box.h>

#include <functional>
#include <optional>
#include <string>

namespace Gtk {
class Button;
class Entry;
class EventBox;
class Label;
class Spinner;
}

namespace quillory {

struct LineItemQuickEditRowInputs {
    std::string assessmentId;
    std::string lineItemId;
    std::string name;
    std::optional<double> quantity;
    std::optional<std::string> unit;
    // Already formatted by the host.
    std::optional<std::string> rateText;
    std::optional<std::string> totalText;
    // A group's quantity must be above 0.
    bool isGroup = false;
    bool readOnly = false;
    std::function<void()> onOpen;
    // A managed widget the row takes over: after the total in one row, beside the name in two lines.
    Gtk::Widget* trailing = nullptr;
    std::function<void(double saved)> onSaved;
    // The width the host expects to give the row, when it knows it: the row
    // is then built in that width's layout rather than in two lines first.
    std::optional<int> widthHint;
};

class LineItemQuickEditRow : public engine::ui::View<Gtk::Box> {
public:
    static constexpr int oneRowWidth = 560;

    LineItemQuickEditRow(engine::Ref ref, LineItemQuickEditRowInputs inputs);
    ~LineItemQuickEditRow() override;

    // The host rebuilt with new inputs; its trailing widget, if any, replaces the old one.
    void update(LineItemQuickEditRowInputs next);

    bool isOneRow() const { return oneRow_; }
    bool isSaving() const { return saving_; }
    const std::optional<std::string>& errorText() const { return error_; }
    std::optional<double> lastValue() const { return lastValue_; }
    // How many times the parts were laid out into a layout.
    int arrangements() const { return arrangements_; }

protected:
    void on_size_allocate(Gtk::Allocation& allocation) override;

private:
    class FixedLabel;

    void onMount() override;
    engine::Future<void> commit();
    void setError(std::optional<std::string> error);
    void setSaving(bool saving);
    void applyTexts();
    void applyVisibility();
    void arrange();
    void arrangeForWidth();
    void makeReadOnlyValue();
    void makeSaveParts();
    void makeErrorLabel();

    LineItemQuickEditRowInputs inputs_;
    std::optional<std::string> error_;
    bool saving_ = false;
    std::optional<double> lastValue_;
    bool oneRow_ = false;
    bool arrangePending_ = false;
    bool rearranging_ = false;
    int arrangements_ = 0;

    Gtk::EventBox* nameBox_ = nullptr;
    Gtk::Label* name_ = nullptr;
    Gtk::Box* field_ = nullptr;
    Gtk::Label* caption_ = nullptr;
    Gtk::Entry* entry_ = nullptr;
    Gtk::Label* errorLabel_ = nullptr;
    Gtk::Label* readOnlyValue_ = nullptr;
    FixedLabel* unit_ = nullptr;
    FixedLabel* rate_ = nullptr;
    FixedLabel* total_ = nullptr;
    Gtk::Spinner* spinner_ = nullptr;
    Gtk::Button* retry_ = nullptr;
    Gtk::Widget* trailing_ = nullptr;
    Gtk::Widget* layout_ = nullptr;
};

}  // namespace quillory
