/*
 * Gives each settings card its fixed class name and leaves the rest to PageFrame. The three
 * accounting cards go through a shared frame that also stores the opener.
 */
#include "vondi_common/settings/widgets/integration_cards/integration_settings_cards.h"

#include <utility>

namespace vondi {

FergusIntegrationSettings::FergusIntegrationSettings() : PageFrame("FergusIntegrationSettings", {}) {}
PrimeEcoIntegrationSettings::PrimeEcoIntegrationSettings() : PageFrame("PrimeEcoIntegrationSettings", {}) {}
DizaredezedIntegrationSettings::DizaredezedIntegrationSettings() : PageFrame("DizaredezedIntegrationSettings", {}) {}

// Both arguments come by value and are moved on, so the frame owns its opener and does not depend
// on the card that created it.
AccountingIntegrationSettingsFrame::AccountingIntegrationSettingsFrame(std::string className, UrlOpener urlOpener)
    : PageFrame(std::move(className), {}), urlOpener_(std::move(urlOpener)) {}

XeroIntegrationSettings::XeroIntegrationSettings(UrlOpener urlOpener)
    : AccountingIntegrationSettingsFrame("XeroIntegrationSettings", std::move(urlOpener)) {}
QuickBooksIntegrationSettings::QuickBooksIntegrationSettings(UrlOpener urlOpener)
    : AccountingIntegrationSettingsFrame("QuickBooksIntegrationSettings", std::move(urlOpener)) {}
MyobIntegrationSettings::MyobIntegrationSettings(UrlOpener urlOpener)
    : AccountingIntegrationSettingsFrame("MyobIntegrationSettings", std::move(urlOpener)) {}

}  // namespace vondi
