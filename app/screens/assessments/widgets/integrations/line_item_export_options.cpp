/*
 * Builds a list of check boxes and turns their state into the option map handed to a callback. The
 * constructor sets the defaults, onMount makes the widgets from them, and the toggle handlers
 * update a member before notify sends the complete map from currentOptions. A tax change from the
 * dialog enters through setTax, which redraws the tax box through showTax. currentOptions reads
 * the members and not the widgets, so it also answers before mounting.
 */
#include "app/screens/assessments/widgets/integrations/line_item_export_options.h"

#include "app/screens/assessments/widgets/integrations/export_look.h"
#include "vondi_common/theme/theme_scope.h"

#include <gtkmm.h>

namespace quillory {

LineItemExportOptions::LineItemExportOptions(engine::Ref ref, std::string formatLabel, std::optional<double> taxRate,
                                             std::string taxName, OnExportOptionsChanged onOptionsChanged)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 2),
      formatLabel_(std::move(formatLabel)),
      taxRate_(taxRate),
      taxName_(std::move(taxName)),
      onOptionsChanged_(std::move(onOptionsChanged)),
      includeTotalWithTax_(taxRate.has_value()) {
    set_name("line-item-export-options");
    for (const char* column : kExportColumns) {
        // Eight of the ten columns start ticked. The std::string conversion makes this a text
        // comparison; two const char pointers would be compared by address.
        if (std::string(column) != "Margin" && std::string(column) != "Discount") selected_.insert(column);
    }
}

void LineItemExportOptions::onMount() {
    const auto& scheme = vondi::appThemeOf(*this).colorScheme;
    pack_start(*export_look::label("Columns", "export-columns-heading", 13, PANGO_WEIGHT_MEDIUM, scheme.onSurface), false,
               false);
    for (const char* column : kExportColumns) {
        const std::string name = column;
        auto* check = Gtk::manage(new Gtk::CheckButton(name));
        check->set_name("export-column-" + name);
        check->set_active(selected_.count(name) > 0);
        // Name is in every export: the box is insensitive, and the handler returns early even if
        // code toggles it, so the entry stays in selected_.
        if (name == "Name") check->set_sensitive(false);
        check->signal_toggled().connect([this, check, name] {
            if (name == "Name") return;
            if (check->get_active()) {
                selected_.insert(name);
            } else {
                selected_.erase(name);
            }
            notify();
        });
        pack_start(*check, false, false);
    }
    auto* divider = Gtk::manage(new Gtk::Separator());
    divider->set_margin_top(6);
    divider->set_margin_bottom(6);
    pack_start(*divider, false, false);

    auto* hide = Gtk::manage(new Gtk::CheckButton());
    hide->set_name("export-hide-leaf-items");
    auto* hideText = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    hideText->pack_start(*export_look::label("Hide leaf items", "export-hide-leaf-items-label", 14, PANGO_WEIGHT_NORMAL,
                                             scheme.onSurface),
                         false, false);
    hideText->pack_start(*export_look::label("Collapse sections that only contain leaf items into a single row",
                                             "export-hide-leaf-items-subtitle", 12, PANGO_WEIGHT_NORMAL,
                                             vondi::withOpacity(scheme.onSurface, 0.7)),
                         false, false);
    hide->add(*hideText);
    hide->signal_toggled().connect([this, hide] {
        hideLeafItems_ = hide->get_active();
        notify();
    });
    pack_start(*hide, false, false);

    taxCheck_ = Gtk::manage(new Gtk::CheckButton());
    taxCheck_->set_name("export-include-total-with-tax");
    // Keeps the show_all below from revealing this box when there is no tax rate; showTax alone
    // decides its visibility.
    taxCheck_->set_no_show_all(true);
    taxCheck_->signal_toggled().connect([this] {
        // quiet_ is set while showTax ticks the box, so a redraw is neither stored as the user's
        // choice nor reported.
        if (!taxRate_ || quiet_) return;
        includeTotalWithTax_ = taxCheck_->get_active();
        notify();
    });
    pack_start(*taxCheck_, false, false);

    auto* caption = export_look::label("Export all line items from this assessment as " + formatLabel_ + ".",
                                       "export-line-items-caption", 12, PANGO_WEIGHT_NORMAL,
                                       vondi::withOpacity(scheme.onSurface, 0.6));
    caption->set_margin_top(8);
    pack_start(*caption, false, false);
    show_all();
    showTax();
    scheduleNotify();
}

void LineItemExportOptions::showTax() {
    // setTax can arrive before onMount has made the box. The new values are already stored by
    // then, and onMount calls showTax itself.
    if (!taxCheck_) return;
    taxCheck_->set_label("Include total with " + taxName_);
    quiet_ = true;
    taxCheck_->set_active(taxRate_ && includeTotalWithTax_);
    quiet_ = false;
    taxCheck_->set_visible(taxRate_.has_value());
}

void LineItemExportOptions::setTax(std::optional<double> taxRate, std::string taxName) {
    // Only the presence of a rate counts. Going from 0.1 to 0.2 keeps the user's tick and sends no
    // report; going from none to 0.2 ticks the box and reports.
    const bool changed = taxRate.has_value() != taxRate_.has_value();
    taxRate_ = taxRate;
    taxName_ = std::move(taxName);
    if (changed) includeTotalWithTax_ = taxRate_.has_value();
    showTax();
    if (changed) scheduleNotify();
}

ExportOptions LineItemExportOptions::currentOptions() const {
    std::vector<std::string> columns;
    // Walks the constant array because selected_ is sorted by text: Name, Type and Quantity would
    // come out of the set as Name, Quantity, Type.
    for (const char* column : kExportColumns) {
        if (selected_.count(column)) columns.emplace_back(column);
    }
    return ExportOptions{{"columns", std::move(columns)},
                         {"hideLeafItems", hideLeafItems_},
                         {"includeTotalWithTax", taxRate_.has_value() && includeTotalWithTax_}};
}

void LineItemExportOptions::notify() {
    if (onOptionsChanged_) onOptionsChanged_(currentOptions());
}

void LineItemExportOptions::scheduleNotify() {
    // One report per request, after the frame, only while shown.
    frames_.push_back(afterFrame([this] { notify(); }));
}

}  // namespace quillory
