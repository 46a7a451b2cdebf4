#pragma once

// What the export dialog decides without a display: the options a panel hands
// over, the file formats, the target list and its first selection, readiness,
// the export requests, the saved file's name, the tax inputs of the line-item
// panel and the rows of the success dialog.

#include "vondi_common/api/api_url.h"
#include "vondi_common/models/integrations/export_links.h"
#include "vondi_common/models/integrations/prime_eco_records.h"
#include "vondi_common/providers/integrations/integrations_provider.h"
#include "vondi_common/utils/json.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vondi {
class ExportRequest;
class ExportResponse;
}  // namespace vondi

namespace quillory {

using ExportOptionValue = std::variant<std::string, bool, std::vector<std::string>,
                                       std::map<std::string, std::string>, vondi::PrimeEcoNewJob>;
// A panel's complete current choice, by text key.
using ExportOptions = std::map<std::string, ExportOptionValue>;
using OnExportOptionsChanged = std::function<void(ExportOptions)>;

std::optional<std::string> optionText(const ExportOptions& options, const std::string& key);
// A flag counts only when it is exactly true.
bool optionFlag(const ExportOptions& options, const std::string& key);
const std::vector<std::string>* optionList(const ExportOptions& options, const std::string& key);
const std::map<std::string, std::string>* optionTextMap(const ExportOptions& options, const std::string& key);
const vondi::PrimeEcoNewJob* optionNewJob(const ExportOptions& options, const std::string& key);

// The server-made files, in the dropdown's order.
enum class LineItemExportFormat { csv, xlsx, primeXlsx, materialListCsv, materialListXlsx, labourSummaryCsv, labourSummaryXlsx };

struct LineItemExportFormatInfo {
    const char* targetId;
    const char* label;
    const char* extension;
    const char* mimeType;
    const char* pathSegment;
    bool materialList;
    bool labourSummary;
    bool primeWorkbook;
};

const LineItemExportFormatInfo& formatInfo(LineItemExportFormat format);
std::optional<LineItemExportFormat> formatFromIntegrationId(std::string_view targetId);
// Only the plain line-item files take the column choice.
bool takesColumnQuery(LineItemExportFormat format);
std::string fallbackExportFileName(LineItemExportFormat format);
// "columns", "hideLeafItems", "includeTotalWithTax" for csv and xlsx; nothing for the others.
vondi::QueryParameters fileExportQuery(LineItemExportFormat format, const ExportOptions& options);
// The GET address, the query form-encoded.
std::string fileExportUrl(const std::string& assessmentId, LineItemExportFormat format, const ExportOptions& options);
// The name after the first "filename=": one optional '"' skipped, then the
// longest run without '"'; none without "filename=" or with nothing after it.
std::optional<std::string> contentDispositionFileName(std::string_view header);
// The server's name made safe, else the format's fallback.
std::string exportFileName(const std::optional<std::string>& contentDisposition, LineItemExportFormat format);

// One dropdown entry.
struct ExportTarget {
    std::string targetId;
    std::string name;
    std::string icon;
    std::optional<std::string> instanceId;
    std::optional<std::string> displayName;
    bool isDefault = false;

    std::string dropdownLabel() const;
    // The target id, or "<target id>:<instance id>".
    std::string dropdownValue() const;
};

struct ExportSelection {
    std::string targetId;
    std::optional<std::string> instanceId;

    // Split at the first ":"; none for an empty value.
    static std::optional<ExportSelection> fromDropdownValue(const std::string& value);
    bool operator==(const ExportSelection&) const = default;
};

// Where the assessment's material schedule stands.
enum class MaterialScheduleState { noValue, noGroups, hasGroups };

// The enabled accounts per integration (several: defaults first, then by
// display name), then the file targets.
std::vector<ExportTarget> availableExportTargets(const vondi::IntegrationLists& integrations,
                                                 MaterialScheduleState schedule);
// The first entry matching a link in the links' order, else the first entry;
// links is null when they failed to load.
std::optional<ExportSelection> initialExportSelection(const std::vector<ExportTarget>& targets,
                                                      const std::vector<vondi::AssessmentExportLink>* links);
// The value the dropdown shows for the selection.
std::optional<std::string> exportDropdownValue(const std::vector<ExportTarget>& targets,
                                               const std::optional<ExportSelection>& selection);

bool exportOptionsReady(const std::optional<std::string>& targetId, const ExportOptions& options);
// The exports the backend runs as queued runs.
bool exportRunsInBackground(const std::optional<std::string>& targetId);
std::optional<std::string> exportSyncTarget(const ExportOptions& options);
// The line of text shown where a target has no panel.
std::string exportOptionsText(const std::string& targetId);

// A choice the export cannot go ahead with; its message is the user's.
class ExportValidationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The request for an integration target; ExportValidationError for a missing
// choice or an unknown target.
std::shared_ptr<const vondi::ExportRequest> buildExportRequest(const std::string& targetId,
                                                               const std::string& assessmentId,
                                                               const ExportOptions& options);
// The first account's name for the target, else the target id.
std::string exportDisplayName(const vondi::IntegrationLists& integrations, const std::string& targetId);

struct ExportTaxInputs {
    std::optional<double> rate;
    std::string name;
};
struct TaxSource {
    std::optional<double> rate;
    std::optional<std::string> name;
};
// The assessment's, else the company's, else the user's; "TAX" when none names one.
ExportTaxInputs resolveExportTax(const TaxSource& assessment, const TaxSource& company, const TaxSource& user);

// The success dialog's content.
struct ExportInfoRow {
    std::string key;  // the row's widget name part
    std::string label;
    std::string value;
    bool copyable = false;
};
struct ExportSuccessContent {
    std::string message;
    std::optional<std::string> externalUrl;  // trimmed; none when blank
    std::string linkLabel;                   // "View in <name>"
    std::vector<ExportInfoRow> rows;
    std::vector<ExportInfoRow> details;  // every metadata entry
};

std::string exportIntegrationName(const std::string& integrationId);
// A metadata value as text: texts as they are, other values as compact JSON.
std::string metadataValueText(const vondi::Json& value);
std::vector<ExportInfoRow> dizaredezedSummary(const vondi::Json& metadata);
ExportSuccessContent exportSuccessContent(const std::string& integrationId, const vondi::ExportResponse& response);

}  // namespace quillory
