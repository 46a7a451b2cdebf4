#pragma once

// One expandable card of the integrations page: the system's icon, name,
// active badge and description over its settings card, which exists only
// while the card is expanded.

#include "engine/ui/view.h"
#include "vondi_common/settings/widgets/url_opener.h"

#include <gtkmm/box.h>

#include <memory>
#include <optional>
#include <string>

namespace Gtk {
class EventBox;
class Label;
}  // namespace Gtk

namespace vondi {

class CardSurface;
class IntegrationsStyle;

class IntegrationCard : public engine::ui::View<Gtk::Box> {
public:
    IntegrationCard(engine::Ref ref, std::string integrationId, UrlOpener urlOpener);
    ~IntegrationCard() override;

    const std::string& integrationId() const { return integrationId_; }
    bool expanded() const { return expanded_; }
    // The settings card while expanded, else null.
    Gtk::Widget* settingsCard() const { return settingsCard_; }
    void setExpanded(bool expanded);
    // Less inner space on narrow windows.
    void setNarrow(bool narrow);

private:
    void onMount() override;
    void update();
    void buildHeader();
    Gtk::Widget* buildSettingsContent(const std::string& integrationId);

    std::string integrationId_;
    UrlOpener urlOpener_;
    bool expanded_ = false;
    std::optional<bool> narrow_;
    std::unique_ptr<IntegrationsStyle> style_;
    Gtk::Box* column_ = nullptr;
    Gtk::EventBox* header_ = nullptr;
    CardSurface* tile_ = nullptr;
    Gtk::Widget* icon_ = nullptr;
    std::string iconName_;
    Gtk::Label* title_ = nullptr;
    CardSurface* badge_ = nullptr;
    Gtk::Label* badgeText_ = nullptr;
    Gtk::Label* description_ = nullptr;
    Gtk::Box* arrowHolder_ = nullptr;
    Gtk::Widget* divider_ = nullptr;
    Gtk::Widget* settingsCard_ = nullptr;
};

}  // namespace vondi
