#pragma once

// The backend's note that a drawn shape disagrees with what the drawing
// shows. The shape stays saved; the user may keep it or take the drawing's
// own outline.

#include "vondi_common/utils/json.h"

#include <optional>
#include <string>
#include <vector>

namespace vondi {
class Annotation;
}

namespace quillory {

using vondi::Json;

struct DrawingDisagreement {
    static constexpr const char* defaultMessage = "The drawing reads differently here. Your shape is saved.";

    std::string message = defaultMessage;
    std::optional<std::string> details;
    std::vector<std::string> annotationIds;
    // The backend path that replaces the shape by the drawing's outline.
    std::optional<std::string> useDrawingOutlinePath;
    // Names the disagreement the user saw ("reviewKey").
    std::optional<std::string> expectedDrawingDisagreementKey;
    bool kept = false;

    static DrawingDisagreement fromBody(const Json& json);
    // The disagreement a mark carries in its metadata ("drawingAgreement"),
    // when it is disputed or unanswered with a message.
    static std::optional<DrawingDisagreement> fromAnnotation(const vondi::Annotation& mark);

    // The two body entries that keep the shape as drawn: StateError "Reload
    // this measurement before keeping its shape." when the disagreement was
    // kept already, has no key, or does not name the mark.
    Json acceptanceInput(const std::string& markId) const;
};

}  // namespace quillory
