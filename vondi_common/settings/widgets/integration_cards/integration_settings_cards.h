#pragma once

// The settings card of each integration, shown in its card's expanded body.
// Each stands in until its own screen is built; the accounting ones keep the
// opener their sign-in needs.

#include "vondi_common/settings/widgets/url_opener.h"
#include "vondi_common/widgets/page_frame.h"

namespace vondi {

class FergusIntegrationSettings : public PageFrame {
public:
    FergusIntegrationSettings();
};

class PrimeEcoIntegrationSettings : public PageFrame {
public:
    PrimeEcoIntegrationSettings();
};

class DizaredezedIntegrationSettings : public PageFrame {
public:
    DizaredezedIntegrationSettings();
};

// Xero, QuickBooks and MYOB: they open the sign-in page through the opener.
class AccountingIntegrationSettingsFrame : public PageFrame {
public:
    AccountingIntegrationSettingsFrame(std::string className, UrlOpener urlOpener);
    const UrlOpener& urlOpener() const { return urlOpener_; }

private:
    UrlOpener urlOpener_;
};

class XeroIntegrationSettings : public AccountingIntegrationSettingsFrame {
public:
    explicit XeroIntegrationSettings(UrlOpener urlOpener);
};

class QuickBooksIntegrationSettings : public AccountingIntegrationSettingsFrame {
public:
    explicit QuickBooksIntegrationSettings(UrlOpener urlOpener);
};

class MyobIntegrationSettings : public AccountingIntegrationSettingsFrame {
public:
    explicit MyobIntegrationSettings(UrlOpener urlOpener);
};

}  // namespace vondi
