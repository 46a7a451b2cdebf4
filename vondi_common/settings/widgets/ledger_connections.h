#pragma once

// The company's accounting-ledger connections as the ledger section lists
// them, and the one request that loads them.

#include "engine/async/future.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vondi {

class Json;
class HttpClientWrapper;

struct LedgerConnectionRow {
    std::string provider = "Ledger";
    std::string status = "DISCONNECTED";
    std::optional<std::string> projectName;
};

// The objects under "items", in server order; other entries are skipped and a
// missing list is empty. A body that is no object, or "items" that is no
// list, is a TypeError.
std::vector<LedgerConnectionRow> readLedgerConnections(const Json& body);

// GET /go-api/finance/ledger-connections.
engine::Future<std::vector<LedgerConnectionRow>> fetchLedgerConnections(std::shared_ptr<HttpClientWrapper> http);

}  // namespace vondi
