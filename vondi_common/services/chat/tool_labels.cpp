/*
 * Maps the id of a running agent tool to a short progress label through one constant table. A
 * lookup first rules out a missing or empty id, then searches the table; an id that is not listed
 * is an ordinary outcome and yields no label rather than an error. Nothing is allocated per
 * lookup, since both the keys and the returned labels are views of string literals.
 */
#include "vondi_common/services/chat/tool_labels.h"

#include <string_view>
#include <unordered_map>

namespace vondi {

namespace {

// Keys and values are views that own no text. That holds because each entry is a string literal,
// which lives as long as the program; an entry made from a temporary std::string would dangle.
const std::unordered_map<std::string_view, std::string_view>& toolLabels() {
    // Built on the first call, and the language guarantees that concurrent first calls initialise
    // it once. It is const afterwards, so lookups need no lock. Keys have to be unique: the map
    // keeps one entry per key, so a second line with the same id would not add a second label.
    static const std::unordered_map<std::string_view, std::string_view> labels{
        {"upsert_line_items", "Saving line items"},
        {"delete_line_items", "Removing line items"},
        {"get_line_item_details", "Loading line item details"},
        {"query_line_items", "Querying line items"},
        {"move_line_items", "Moving line items"},
        {"clone_line_items", "Cloning line items"},
        {"calculate_costs", "Calculating costs"},
        {"upsert_damage_items", "Saving damage"},
        {"get_damage_items", "Loading damage items"},
        {"delete_damage_items", "Removing damage"},
        {"search_damage_items", "Searching damage"},
        {"clone_damage_items", "Cloning damage items"},
        {"pm_get_project", "Loading project"},
        {"pm_update_project", "Updating project"},
        {"pm_create_tasks", "Creating tasks"},
        {"pm_query_tasks", "Loading tasks"},
        {"pm_get_task_details", "Loading task details"},
        {"pm_update_tasks", "Updating tasks"},
        {"pm_delete_tasks", "Removing tasks"},
        {"pm_query_daily_logs", "Loading daily logs"},
        {"read_file", "Reading file"},
        {"get_document_outline", "Reading document outline"},
        {"read_section", "Reading document section"},
        {"search_file_content", "Searching documents"},
        {"download_file", "Downloading file"},
        {"save_file", "Saving file"},
        {"write", "Writing file"},
        {"edit", "Editing file"},
        {"apply_patch", "Applying patch"},
        {"read_assessment_image", "Analyzing image"},
        {"render_pdf_page", "Rendering PDF page"},
        {"update_assessment", "Updating assessment"},
        {"get_workflow_metadata", "Loading workflow"},
        {"get_assessment_summary", "Loading summary"},
        {"update_report", "Updating report"},
        {"read_document", "Reading document"},
        {"edit_document", "Editing document"},
        {"render_lineitem_table", "Rendering schedule"},
        {"embed_schedule", "Embedding schedule"},
        {"measure_pdf_geometry", "Measuring the drawing"},
        {"save_pdf_measurement", "Saving a measurement"},
        {"query_measurement_evidence", "Loading measurement evidence"},
        {"get_pdf_vector_geometry", "Reading drawing geometry"},
        {"get_pdf_semantic_model", "Reading the drawing model"},
        {"get_element_geometry", "Reading element geometry"},
        {"cad", "Reading the CAD drawing"},
        {"bim", "Reading the BIM model"},
        {"get_all_user_rates", "Loading rates"},
        {"get_rate_book_summary", "Reading the rate book"},
        {"search_cost_codes", "Searching cost codes"},
        {"list_labour_norms", "Loading labour norms"},
        {"calculate_labour_hours", "Calculating labour hours"},
        {"calculate_contractor_costs", "Calculating contractor costs"},
        {"calculate_external_costs", "Calculating external costs"},
        {"list_deterministic_component_candidates", "Listing components"},
        {"review_line_item_evidence", "Reviewing line item evidence"},
        {"query_assessment_data", "Reading assessment data"},
        {"record_assessment_data", "Recording assessment data"},
        {"get_assessment_location", "Reading the site location"},
        {"get_assessment_sources", "Reading the source inventory"},
        {"write_assessment_summary", "Writing the summary"},
        {"create_report", "Creating the report"},
        {"generate_report_pdf", "Generating the PDF"},
        {"do_product_search", "Searching products"},
        {"do_rate_search", "Searching rates"},
        {"do_web_search", "Searching web"},
        {"search_knowledge", "Searching knowledge base"},
        {"get_prompt", "Loading prompt"},
        {"context_compression", "Optimizing conversation"},
    };
    return labels;
}

}  // namespace

std::optional<std::string_view> agentToolLabel(std::optional<std::string_view> toolId) {
    // The order matters: the optional is tested before it is dereferenced. Both cases return here,
    // before the table is touched.
    if (!toolId || toolId->empty()) return std::nullopt;
    const auto& labels = toolLabels();
    // The whole id is compared, with no trimming or case folding: "read_file" finds "Reading
    // file", while "Read_File" and "read" find nothing.
    auto it = labels.find(*toolId);
    if (it == labels.end()) return std::nullopt;
    // Copies the view, not the text, so the caller may keep the label without keeping toolId
    // alive.
    return it->second;
}

}  // namespace vondi
