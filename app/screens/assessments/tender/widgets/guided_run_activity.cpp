#include "app/screens/assessments/tender/widgets/guided_run_activity.h"

#include "vondi_common/services/chat/tool_labels.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <string_view>

namespace quillory {

namespace {

struct ToolPhase {
    std::string_view tool;
    int phase;  // reading 0, scope 1, takeoff 2, pricing 3, summary 4
};

constexpr int kSummaryPhase = 4;

constexpr std::array<ToolPhase, 46> kToolPhases{{
    {"read_file", 0}, {"get_document_outline", 0}, {"read_section", 0}, {"search_file_content", 0},
    {"get_assessment_sources", 0}, {"read_assessment_image", 0}, {"read_document", 0},
    {"get_assessment_location", 0},
    {"record_assessment_data", 1}, {"query_assessment_data", 1}, {"upsert_line_items", 1},
    {"move_line_items", 1}, {"clone_line_items", 1}, {"delete_line_items", 1}, {"get_line_item_details", 1},
    {"query_line_items", 1}, {"list_deterministic_component_candidates", 1},
    {"render_pdf_page", 2}, {"measure_pdf_geometry", 2}, {"query_measurement_evidence", 2},
    {"save_pdf_measurement", 2}, {"file_drawing_components", 2}, {"file_mark", 2}, {"file_marks", 2},
    {"get_pdf_vector_geometry", 2}, {"get_pdf_semantic_model", 2}, {"cad", 2}, {"bim", 2},
    {"get_element_geometry", 2},
    {"do_rate_search", 3}, {"get_all_user_rates", 3}, {"get_rate_book_summary", 3}, {"search_cost_codes", 3},
    {"list_labour_norms", 3}, {"calculate_costs", 3}, {"calculate_labour_hours", 3},
    {"calculate_contractor_costs", 3}, {"calculate_external_costs", 3}, {"review_line_item_evidence", 3},
    {"write_assessment_summary", 4}, {"render_lineitem_table", 4}, {"embed_schedule", 4}, {"create_report", 4},
    {"update_report", 4}, {"edit_document", 4}, {"generate_report_pdf", 4},
}};

std::string_view statusText(const std::optional<vondi::AgentStatus>& status) {
    if (!status) return "Working…";
    switch (*status) {
        case vondi::AgentStatus::streaming: return "Writing…";
        case vondi::AgentStatus::toolCalling: return "Calling a tool…";
        case vondi::AgentStatus::reasoning: return "Working through the results…";
        case vondi::AgentStatus::analyzing: return "Analysing the request…";
        case vondi::AgentStatus::compacting: return "Compacting the conversation…";
        case vondi::AgentStatus::retrying: return "Retrying…";
        case vondi::AgentStatus::saving: return "Saving results…";
        default: return "Working…";
    }
}

}  // namespace

GuidedRunActivity guidedRunActivityOf(const vondi::GoAgentSessionState& state) {
    return {state.runtimeStatus.isOccupied(), state.agentStatus, state.currentTool, state.currentToolContext};
}

std::optional<int> guidedPhaseOfTool(GuidedRunKind kind, std::optional<std::string_view> tool) {
    if (!tool || tool->empty()) return std::nullopt;
    for (const auto& entry : kToolPhases) {
        if (entry.tool != *tool) continue;
        if (kind == GuidedRunKind::summary) return entry.phase == kSummaryPhase ? 1 : 0;
        return entry.phase;
    }
    return std::nullopt;
}

std::string guidedStatusLine(bool started, const std::optional<GuidedRunActivity>& activity) {
    if (!started) return "Waiting to start";
    std::optional<std::string_view> tool;
    if (activity && activity->currentTool) tool = *activity->currentTool;
    const auto label = vondi::agentToolLabel(tool);
    if (!label) return std::string(statusText(activity ? activity->agentStatus : std::nullopt));
    const auto& context = activity->currentToolContext;
    if (context && !context->empty()) return std::string(*label) + ": " + *context;
    return std::string(*label) + "…";
}

std::string guidedElapsedText(engine::Duration elapsed) {
    const auto seconds = std::max<long long>(0, std::chrono::duration_cast<std::chrono::seconds>(elapsed).count());
    char text[32];
    std::snprintf(text, sizeof text, "%lldm %02llds", seconds / 60, seconds % 60);
    return text;
}

}  // namespace quillory
