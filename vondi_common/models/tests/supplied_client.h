#pragma once

// The records' shared HTTP client for one test; the source before it comes
// back when the test ends.

#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/api/shared_http_client.h"

#include <memory>
#include <utility>

namespace vondi {

class SuppliedClient {
public:
    explicit SuppliedClient(std::shared_ptr<HttpClientWrapper> client)
        : previous_(setSharedHttpClientSource([client] { return engine::makeReadyFuture(client); })) {}
    ~SuppliedClient() { setSharedHttpClientSource(std::move(previous_)); }
    SuppliedClient(const SuppliedClient&) = delete;
    SuppliedClient& operator=(const SuppliedClient&) = delete;

private:
    SharedHttpClientSource previous_;
};

}  // namespace vondi
