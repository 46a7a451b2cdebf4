#pragma once

#include "engine/state/observer.h"

namespace vondi {

// Logs failures of providers; a missing or changed sign-in is expected and
// leaves no record.
class ProviderErrorLoggingObserver : public engine::ProviderObserver {
public:
    void providerDidFail(const engine::ProviderObserverContext& context, const std::exception_ptr& error,
                         const std::string& stackText) override;
};

}  // namespace vondi
