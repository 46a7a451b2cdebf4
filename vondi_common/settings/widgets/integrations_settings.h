#pragma once

// The Integrations tab: an intro, the company's ledger connections and one
// card per outside system, all following the container-wide integrations
// controller. Once its list has been shown it stays through every reload.

#include "engine/ui/view.h"
#include "vondi_common/settings/widgets/url_opener.h"

#include <gtkmm/box.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Label;
class ScrolledWindow;
}  // namespace Gtk

namespace vondi {

class IntegrationCard;
class IntegrationsStyle;
class OvrinFinanceLedgerRegistrySection;

class IntegrationsSettings : public engine::ui::View<Gtk::Box> {
public:
    IntegrationsSettings(engine::Ref ref, UrlOpener urlOpener);
    ~IntegrationsSettings() override;

    // Handed to the cards unchanged; the page never calls it.
    const UrlOpener& urlOpener() const { return urlOpener_; }
    // The cards in registry order (none before the list is first shown).
    const std::vector<IntegrationCard*>& cards() const { return cards_; }

private:
    void onMount() override;
    void update();
    void buildList();
    void setErrorView(const std::optional<std::string>& error);
    void applyNarrow();

    UrlOpener urlOpener_;
    std::unique_ptr<IntegrationsStyle> style_;
    bool loadRequested_ = false;
    bool listShown_ = false;
    std::optional<bool> narrow_;
    Gtk::Widget* progress_ = nullptr;
    Gtk::Box* errorView_ = nullptr;
    Gtk::Label* errorText_ = nullptr;
    Gtk::ScrolledWindow* scroller_ = nullptr;
    Gtk::Box* column_ = nullptr;
    Gtk::Box* intro_ = nullptr;
    std::vector<IntegrationCard*> cards_;
    engine::Subscription firstFrame_;
};

}  // namespace vondi
