#pragma once

// The column choice of the line-item CSV and XLSX exports: the columns, leaf
// sections collapsed, and a total with tax when a tax rate is known. Hands its
// whole choice to the dialog after its first frame and on every change.

#include "app/screens/assessments/widgets/integrations/export_options.h"
#include "engine/async/subscription.h"
#include "engine/ui/view.h"

#include <gtkmm/box.h>

#include <array>
#include <optional>
#include <set>
#include <string>

namespace Gtk {
class CheckButton;
class Label;
}  // namespace Gtk

namespace quillory {

// The columns the backend's line-item files accept, in their order.
inline constexpr std::array<const char*, 10> kExportColumns{"Level", "Name",   "Type",     "Quantity",   "Unit",
                                                            "Unit Price", "Margin", "Discount", "Total Cost", "Source"};

class LineItemExportOptions : public engine::ui::View<Gtk::Box> {
public:
    LineItemExportOptions(engine::Ref ref, std::string formatLabel, std::optional<double> taxRate, std::string taxName,
                          OnExportOptionsChanged onOptionsChanged);

    // New inputs from the dialog: a change of tax availability resets the
    // total-with-tax choice and reports after the frame.
    void setTax(std::optional<double> taxRate, std::string taxName);
    ExportOptions currentOptions() const;

private:
    void onMount() override;
    void notify();
    void scheduleNotify();
    void showTax();

    std::string formatLabel_;
    std::optional<double> taxRate_;
    std::string taxName_;
    OnExportOptionsChanged onOptionsChanged_;
    std::set<std::string> selected_;
    bool hideLeafItems_ = false;
    bool includeTotalWithTax_ = false;
    bool quiet_ = false;  // set while the code, not the user, ticks a box
    Gtk::CheckButton* taxCheck_ = nullptr;
    std::vector<engine::Subscription> frames_;
};

}  // namespace quillory
