#pragma once

// One material of the material list: its name, match quality, figures on the
// sell or purchase basis and, opened, the line items using it and the price
// sources behind its purchase figures. The tab owns every flag it shows.

#include "app/screens/assessments/tender/widgets/material/material_list_model.h"
#include "engine/ui/view.h"

#include <gtkmm/box.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

struct MaterialGroupRowInputs {
    vondi::MaterialListGroup group;
    bool purchase = false;
    bool wide = false;
    bool compact = false;
    bool lit = false;
    std::set<std::string> litUsageUids;
    std::set<std::string> conflictedUids;
    bool expanded = false;
    std::function<void()> onToggle;
    std::function<void(const std::string& uid)> onOpenUsage;
    std::optional<std::string> currencySymbol;
};

class MaterialGroupRow : public engine::ui::View<Gtk::Box> {
public:
    MaterialGroupRow(engine::Ref ref, MaterialGroupRowInputs inputs);

    static std::optional<std::string> _rate(const vondi::MaterialListGroup& group) { return materialRate(group); }
    static std::optional<std::string> _sourceUri(std::string_view text) { return materialSourceUri(text); }

private:
    Gtk::Widget* name_();
    Gtk::Widget* tableCells_();
    Gtk::Widget* stacked_();
    Gtk::Widget* totalText_();
    Gtk::Widget* details_();
    Gtk::Widget* usageRow_(const vondi::MaterialUsage& usage);
    Gtk::Widget* purchaseRow_(const vondi::MaterialPurchase& purchase);
    std::string figureLine_() const;
    bool unpriced_() const;
    engine::Future<void> openSource_(std::string url);

    MaterialGroupRowInputs in_;
};

// The column captions above the rows of the wide layout.
class MaterialTableHeader : public Gtk::Box {
public:
    explicit MaterialTableHeader(bool purchase);
};

}  // namespace quillory
