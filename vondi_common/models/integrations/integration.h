#pragma once

// One connected account of an outside system as the screens see it: the
// system's fixed id, names, description and icon with the account's flags,
// or the bare descriptor of the system when there is no account. Compared
// by identity only.

#include <memory>
#include <string>

namespace vondi {

class IntegrationSettings;
class FergusSettings;
class XeroSettings;
class QuickBooksSettings;
class MyobSettings;
class PrimeEcoSettings;
class DizaredezedSettings;

// The fixed facts of one outside system.
struct IntegrationInfo {
    const char* id;
    const char* name;
    const char* description;
    // A Material icon name.
    const char* icon;
};

class Integration {
public:
    virtual ~Integration() = default;
    Integration(const Integration&) = delete;
    Integration& operator=(const Integration&) = delete;

    const std::string& id() const { return id_; }
    const std::string& name() const { return name_; }
    // The settings' display name whenever there are settings (even ""), else name().
    const std::string& displayName() const;
    const std::string& description() const { return description_; }
    const std::string& icon() const { return icon_; }
    bool isEnabled() const;
    bool isDefault() const;
    const std::string& instanceId() const;

    // The account's settings record; null for a bare descriptor.
    virtual const IntegrationSettings* baseSettings() const = 0;

protected:
    explicit Integration(const IntegrationInfo& info);

private:
    std::string id_;
    std::string name_;
    std::string description_;
    std::string icon_;
};

using IntegrationPtr = std::shared_ptr<const Integration>;

// One system's integration over its own settings class.
template <typename Settings>
class IntegrationOf : public Integration {
public:
    const std::shared_ptr<const Settings> settings;

    const IntegrationSettings* baseSettings() const override;

protected:
    IntegrationOf(const IntegrationInfo& info, std::shared_ptr<const Settings> settings);
};

#define VONDI_INTEGRATION_CLASS(Class, SettingsClass)                                                     \
    class Class final : public IntegrationOf<SettingsClass> {                                            \
    public:                                                                                               \
        static const IntegrationInfo info;                                                                \
        explicit Class(std::shared_ptr<const SettingsClass> settings = nullptr);                          \
        /* Null or its own settings class; another class is a TypeError. */                               \
        static std::shared_ptr<const Class> fromSettings(std::shared_ptr<const IntegrationSettings> settings); \
    };

VONDI_INTEGRATION_CLASS(FergusIntegration, FergusSettings)
VONDI_INTEGRATION_CLASS(XeroIntegration, XeroSettings)
VONDI_INTEGRATION_CLASS(QuickBooksIntegration, QuickBooksSettings)
VONDI_INTEGRATION_CLASS(MyobIntegration, MyobSettings)
VONDI_INTEGRATION_CLASS(PrimeEcoIntegration, PrimeEcoSettings)
VONDI_INTEGRATION_CLASS(DizaredezedIntegration, DizaredezedSettings)

#undef VONDI_INTEGRATION_CLASS

}  // namespace vondi
