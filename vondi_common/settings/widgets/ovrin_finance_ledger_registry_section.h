#pragma once

// The company's accounting-ledger connections on the integrations page: a
// header with the count and a refresh button over the list, its empty text,
// or its failure with a retry.

#include "engine/ui/view.h"

#include <gtkmm/box.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Button;
class Label;
}  // namespace Gtk

namespace vondi {

class IntegrationsStyle;
struct LedgerConnectionRow;

class OvrinFinanceLedgerRegistrySection : public engine::ui::View<Gtk::Box> {
public:
    explicit OvrinFinanceLedgerRegistrySection(engine::Ref ref);
    ~OvrinFinanceLedgerRegistrySection() override;

    // Loads the list again; the latest started load wins.
    void reload();

private:
    void onMount() override;
    engine::Future<void> load(std::uint64_t generation);
    void showBody();

    std::unique_ptr<IntegrationsStyle> style_;
    Gtk::Label* count_ = nullptr;
    Gtk::Button* refresh_ = nullptr;
    Gtk::Box* body_ = nullptr;
    std::uint64_t generation_ = 0;
    std::optional<std::vector<LedgerConnectionRow>> rows_;
    std::optional<std::string> error_;
};

}  // namespace vondi
