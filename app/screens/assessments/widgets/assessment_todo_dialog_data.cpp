/*
 * Turns a line item into the plain values and texts its dialog needs. One path goes out: the
 * item's fields become JSON and then host data for a document. The other comes back: a named event
 * with its arguments is reduced to a kind and a text id, or to nothing. The rest are small
 * formatters, and none of the functions keeps state between calls.
 */
#include "app/screens/assessments/widgets/assessment_todo_dialog_data.h"

#include "app/services/api/assessment_todos_api.h"
#include "vondi_common/models/assessment_measurement.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/models/line_item_citation.h"

#include <glib.h>

namespace quillory {

vondi::Json todoRemoteUiJson(const vondi::LineItem& task) {
    vondi::Json identity = vondi::Json::object();
    identity["name"] = task.name ? vondi::Json(*task.name) : vondi::Json(nullptr);
    identity["status"] = task.status ? vondi::Json(std::string(task.status->name())) : vondi::Json(nullptr);
    const AssessmentTodoGuidance guidance = AssessmentTodoGuidance::fromTask(task);
    vondi::Json guidanceJson = vondi::Json::object();
    guidanceJson["why"] = guidance.why;
    guidanceJson["recommendedAction"] = guidance.recommendedAction;
    vondi::Json citations = vondi::Json::array();
    for (const auto& citation : task.citations) citations.push_back(citation.toJson());
    vondi::Json measurements = vondi::Json::array();
    for (const auto& ref : task.sourceMeasurementRefs()) measurements.push_back(ref.toJson());
    vondi::Json todo = vondi::Json::object();
    todo["identity"] = std::move(identity);
    todo["guidance"] = std::move(guidanceJson);
    todo["citations"] = std::move(citations);
    todo["measurements"] = std::move(measurements);
    vondi::Json out = vondi::Json::object();
    out["todo"] = std::move(todo);
    return out;
}

vondi::RemoteUiHostData todoRemoteUiData(const vondi::LineItem& task) {
    return {{"todo", vondi::RemoteUiHostValue::fromJson(todoRemoteUiJson(task)["todo"])}};
}

std::optional<TodoDocumentEvent> todoDocumentEvent(const std::string& name, const vondi::RemoteUiMap& args) {
    TodoDocumentEventKind kind;
    std::string_view primary;
    std::string_view fallback;
    if (name == "openCitation") {
        kind = TodoDocumentEventKind::openCitation;
        primary = "citationId";
        fallback = "sourceId";
    } else if (name == "focusMeasurement") {
        kind = TodoDocumentEventKind::focusMeasurement;
        primary = "measurementId";
        fallback = "annotationId";
    } else if (name == "openItem") {
        kind = TodoDocumentEventKind::openItem;
        primary = "itemId";
        fallback = "id";
    } else {
        return std::nullopt;
    }
    auto argument = [&](std::string_view key) -> const vondi::RemoteUiValue* {
        for (const auto& [k, v] : args) {
            if (k == key) return &v;
        }
        return nullptr;
    };
    const vondi::RemoteUiValue* value = argument(primary);
    // The fallback key is tried only when the primary key is absent: for openCitation, citationId
    // wins over sourceId even when both are given.
    if (!value) value = argument(fallback);
    if (!value || !value->text()) return std::nullopt;
    return TodoDocumentEvent{kind, *value->text()};
}

std::string_view todoResolutionLabel(const std::optional<TodoResolution>& resolution) {
    if (!resolution) return "Done";
    switch (*resolution) {
    case TodoResolution::done: return "Done";
    case TodoResolution::confirmed: return "Accepted";
    case TodoResolution::corrected: return "Corrected";
    case TodoResolution::withdrawn: return "Withdrawn";
    case TodoResolution::accepted: return "Accepted";
    case TodoResolution::fixed: return "Fixed";
    case TodoResolution::dismissed: return "Dismissed";
    case TodoResolution::cleared: return "Cleared";
    case TodoResolution::merged: return "Merged";
    }
    // Reached only by a value outside the cases above, so the pill still gets a text.
    return "Done";
}

std::size_t todoOpenPrerequisites(const vondi::LineItem& task) {
    std::size_t open = 0;
    for (const auto& dependency : task.dependencyLineItems) {
        // A null dependency counts as open too, since nothing shows that it succeeded. Of one
        // succeeded, one null and one without a status, two are open.
        if (!dependency || dependency->status != vondi::ProcessingStatus::succeeded) ++open;
    }
    return open;
}

std::string todoPrerequisitesText(std::size_t count) {
    return "Complete " + std::to_string(count) + " prerequisite" + (count == 1 ? "" : "s") + " first";
}

std::string todoSenderInitial(std::string_view sender) {
    if (sender.empty()) return "?";
    const char* start = sender.data();
    const char* next = g_utf8_find_next_char(start, start + sender.size());
    // GLib returns null when the first character is also the last, so the whole length is used
    // then: a lone two-byte "é" gives 2. Cutting by character keeps a multi-byte letter whole.
    const std::size_t length = next ? static_cast<std::size_t>(next - start) : sender.size();
    gchar* upper = g_utf8_strup(start, static_cast<gssize>(length));
    // Upper-casing can lengthen the text ("ß" becomes "SS"), so the result is read from GLib's own
    // string, which g_free then releases.
    std::string out(upper);
    g_free(upper);
    return out;
}

}  // namespace quillory
