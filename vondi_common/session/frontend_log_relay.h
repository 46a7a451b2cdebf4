#pragma once

// Attaches the remote log relay to the logging service while a client exists
// for a signed-in user; the relay posts batches of records to the backend's
// "/go-api/logs/frontend" over a plain client of its own (no retry beyond the
// service's, no sticky cookies, no log lines about its own calls).

#include "engine/state/state.h"

namespace vondi {

// State: whether a sender is attached.
class FrontendLogRelay : public engine::Notifier<bool> {
protected:
    bool build() override;
};

extern const engine::NotifierProvider<FrontendLogRelay> frontendLogRelayProvider;

}  // namespace vondi
