#pragma once

// What the assessment handlers share: the container's HTTP client for one
// call, the detail controller and state of their assessment, and toasts that
// show only while the widget they go through is still mounted.

#include "app/widgets/shared/components/widget_handle.h"
#include "engine/async/future.h"
#include "engine/state/scopes.h"
#include "engine/state/state.h"
#include "vondi_common/utils/json.h"

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace vondi {
class HttpClientWrapper;
}

namespace quillory {

class AssessmentDetailController;
class AssessmentDetailState;

// What each handler holds of its screen: the view (weakly), a scope of its
// own on the screen's container, so reads made after the screen has gone (an
// operation outliving it) still reach the state, and the assessment id.
struct ScreenLink {
    ScreenLink(WidgetHandle view, const engine::Ref& screenRef, std::string id)
        : context(std::move(view)), scope(screenRef), ref(scope.ref()), assessmentId(std::move(id)) {}

    WidgetHandle context;
    engine::ListenerScope scope;
    engine::Ref ref;
    std::string assessmentId;
};

namespace handler_support {

engine::Future<std::shared_ptr<vondi::HttpClientWrapper>> httpClient(const engine::Ref& ref);
std::shared_ptr<AssessmentDetailController> detailController(const engine::Ref& ref, const std::string& assessmentId);
const AssessmentDetailState& detailState(const engine::Ref& ref, const std::string& assessmentId);

// The value, or JSON null when absent.
vondi::Json orNull(const std::optional<std::string>& value);
vondi::Json orNull(const std::optional<double>& value);

// The failure's text, as the error toasts end with it.
std::string failureText(const std::exception_ptr& failure);

// Both do nothing once context has gone.
void infoToast(const WidgetHandle& context, const std::string& message);
void errorToast(const WidgetHandle& context, const std::string& prefix, const std::exception_ptr& failure);

}  // namespace handler_support

}  // namespace quillory
