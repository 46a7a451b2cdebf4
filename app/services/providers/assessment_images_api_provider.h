#pragma once

// The photos REST client on the signed-in user's HTTP client.

#include "app/services/api/assessment_images_api.h"
#include "engine/state/state.h"

#include <memory>

namespace quillory {

// Kept while the container lives. It follows the HTTP client, so after a
// change of user it never holds the previous user's retired client.
extern const engine::FutureProvider<std::shared_ptr<AssessmentImagesApi>> assessmentImagesApiProvider;

}  // namespace quillory
