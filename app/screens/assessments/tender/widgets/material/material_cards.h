#pragma once

// The merchant card of the material list's merchant view and the share card
// above every view. Neither keeps state: the tab gives them what they show.

#include "app/screens/assessments/tender/widgets/material/material_list_model.h"

#include <gtkmm/box.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quillory {

struct MaterialMerchantCardInputs {
    vondi::MaterialMerchant merchant;
    std::vector<MerchantLine> lines;
    bool purchase = false;
    bool expanded = false;
    std::set<std::string> selectedUids;
    std::function<void()> onToggle;
    std::function<void(const std::string& uid, bool ticked)> onSelect;
    std::function<void(std::vector<std::string> uids)> onChangeMerchant;
    std::function<void()> onCopyOrderList;
    std::function<void(const std::string& uid)> onOpenUsage;
    std::optional<std::string> currencySymbol;
    // Product sections open (by their names), and told when one opens or closes.
    std::set<std::string> expandedProducts;
    std::function<void(const std::string& name, bool open)> onProductExpanded;
};

class MaterialMerchantCard : public Gtk::Box {
public:
    explicit MaterialMerchantCard(MaterialMerchantCardInputs inputs);

    // The ticked uids among this card's lines, in line order.
    std::vector<std::string> _selectedHere() const;

private:
    Gtk::Widget* header_();
    Gtk::Widget* body_();
    Gtk::Widget* line_(const MerchantLine& line);
    Gtk::Widget* money_(const std::string& label, std::optional<double> amount, bool emphasis);

    MaterialMerchantCardInputs in_;
};

struct MaterialShareCardInputs {
    std::string title;
    // Largest first.
    std::vector<MaterialShare> shares;
    std::optional<std::string> selectedKey;
    std::function<void(std::optional<std::string> key)> onSelect;
    std::optional<std::string> currencySymbol;
};

class MaterialShareCard : public Gtk::Box {
public:
    explicit MaterialShareCard(MaterialShareCardInputs inputs);

    static std::set<std::string> otherKeys(const std::vector<MaterialShare>& shares) {
        return materialOtherKeys(shares);
    }
    // The entries shown: the positive shares' first five and, with more, one "Other (n)".
    static std::vector<MaterialShare> entries(const std::vector<MaterialShare>& shares);

private:
    void toggle_(const std::string& key);

    MaterialShareCardInputs in_;
};

}  // namespace quillory
