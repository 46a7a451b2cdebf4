#include "vondi_common/models/integrations/integration.h"

#include "vondi_common/models/integrations/integration_settings.h"
#include "vondi_common/utils/errors.h"

#include <typeinfo>

namespace vondi {

Integration::Integration(const IntegrationInfo& info)
    : id_(info.id), name_(info.name), description_(info.description), icon_(info.icon) {}

const std::string& Integration::displayName() const {
    const IntegrationSettings* settings = baseSettings();
    return settings ? settings->displayName : name_;
}

bool Integration::isEnabled() const {
    const IntegrationSettings* settings = baseSettings();
    return settings && settings->isEnabled;
}

bool Integration::isDefault() const {
    const IntegrationSettings* settings = baseSettings();
    return settings && settings->isDefault;
}

const std::string& Integration::instanceId() const {
    static const std::string none;
    const IntegrationSettings* settings = baseSettings();
    return settings ? settings->instanceId : none;
}

template <typename Settings>
IntegrationOf<Settings>::IntegrationOf(const IntegrationInfo& info, std::shared_ptr<const Settings> settings)
    : Integration(info), settings(std::move(settings)) {}

template <typename Settings>
const IntegrationSettings* IntegrationOf<Settings>::baseSettings() const {
    return settings.get();
}

namespace {

template <typename Class, typename Settings>
std::shared_ptr<const Class> buildFrom(std::shared_ptr<const IntegrationSettings> settings) {
    if (!settings) return std::make_shared<const Class>();
    auto own = std::dynamic_pointer_cast<const Settings>(settings);
    if (!own) {
        throw TypeError(std::string(Class::info.name) + " integration cannot be built from settings of \"" +
                        settings->integrationId + "\"");
    }
    return std::make_shared<const Class>(std::move(own));
}

}  // namespace

#define VONDI_INTEGRATION_DEFINE(Class, SettingsClass, ...)                                             \
    template class IntegrationOf<SettingsClass>;                                                        \
    const IntegrationInfo Class::info = {__VA_ARGS__};                                                  \
    Class::Class(std::shared_ptr<const SettingsClass> settings)                                         \
        : IntegrationOf<SettingsClass>(info, std::move(settings)) {}                                    \
    std::shared_ptr<const Class> Class::fromSettings(std::shared_ptr<const IntegrationSettings> settings) { \
        return buildFrom<Class, SettingsClass>(std::move(settings));                                    \
    }

VONDI_INTEGRATION_DEFINE(FergusIntegration, FergusSettings, "fergus", "Fergus",
                         "Job management software for trade contractors. Export assessments as jobs with quotes.",
                         "construction")
VONDI_INTEGRATION_DEFINE(XeroIntegration, XeroSettings, "xero", "Xero",
                         "Accounting software. Export assessments as quotes with line items.", "account_balance")
VONDI_INTEGRATION_DEFINE(QuickBooksIntegration, QuickBooksSettings, "quickbooks", "QuickBooks",
                         "Accounting software. Export assessments as invoices with line items.", "receipt_long")
VONDI_INTEGRATION_DEFINE(MyobIntegration, MyobSettings, "myob", "MYOB",
                         "Accounting software. Export assessments as invoices with line items.", "calculate")
VONDI_INTEGRATION_DEFINE(PrimeEcoIntegration, PrimeEcoSettings, "primeeco", "Prime Ecosystem",
                         "Export assessment estimates into Prime jobs and import jobs as assessments.", "handyman")
VONDI_INTEGRATION_DEFINE(DizaredezedIntegration, DizaredezedSettings, "dizaredezed", "Dizaredezed Connect",
                         "Export assessment line items into new or existing Dizaredezed opportunities.", "hub")

}  // namespace vondi
