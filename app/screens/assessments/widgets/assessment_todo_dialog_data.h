#pragma once

// What the to-do dialog derives from its to-do without a display: the data
// handed to the to-do's document, the ids its events carry, and the texts of
// the status pill, the prerequisites line, the files and the messages.

#include "app/models/assessment_todo.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/remote_ui/remote_ui_host_value.h"
#include "vondi_common/remote_ui/remote_ui_value.h"
#include "vondi_common/utils/json.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quillory {

// Only documents of this surface render in the dialog.
inline constexpr std::string_view kTodoDetailsSurface = "assessmentTodo.details";

// {"todo": {"identity", "guidance", "citations", "measurements"}}, absent
// name and status as null.
vondi::Json todoRemoteUiJson(const vondi::LineItem& task);
vondi::RemoteUiHostData todoRemoteUiData(const vondi::LineItem& task);

enum class TodoDocumentEventKind { openCitation, focusMeasurement, openItem };
struct TodoDocumentEvent {
    TodoDocumentEventKind kind;
    std::string id;
};
// The event and its id; none for another event, or when the id argument is
// absent or not text. A present id of the wrong type does not fall back.
std::optional<TodoDocumentEvent> todoDocumentEvent(const std::string& name, const vondi::RemoteUiMap& args);

// The settled pill: the resolution's label, "Done" without one.
std::string_view todoResolutionLabel(const std::optional<TodoResolution>& resolution);
// Dependencies whose status is not succeeded.
std::size_t todoOpenPrerequisites(const vondi::LineItem& task);
// "Complete 1 prerequisite first", "Complete 2 prerequisites first".
std::string todoPrerequisitesText(std::size_t count);
// The upper-cased first letter of the sender, "?" for an empty one.
std::string todoSenderInitial(std::string_view sender);

}  // namespace quillory
