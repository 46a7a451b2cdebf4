#pragma once

// Records account activities (the shell records a login after each sign-in).

#include "engine/async/future.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/utils/json.h"

#include <memory>

namespace vondi {

class HttpClientWrapper;

class AccountDataApi {
public:
    explicit AccountDataApi(std::shared_ptr<HttpClientWrapper> http);

    // The activity the server recorded; an empty reply fails the decoding.
    engine::Future<ActivityPtr> createActivity(Json body);

private:
    std::shared_ptr<HttpClientWrapper> http_;
};

}  // namespace vondi
