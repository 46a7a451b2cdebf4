#pragma once

// Postal address search. The typed address never reaches a log record: the
// records carry its length and the endpoint without its query.

#include "engine/async/future.h"

#include <memory>
#include <string>
#include <vector>

namespace vondi {

class Address;
class HttpClientWrapper;

class GoApiService {
public:
    explicit GoApiService(std::shared_ptr<HttpClientWrapper> http);

    engine::Future<std::vector<Address>> addressSearch(std::string query);

private:
    std::shared_ptr<HttpClientWrapper> http_;
};

}  // namespace vondi
