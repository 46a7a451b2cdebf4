/*
 * Turns an export panel's loosely keyed options into typed requests, URLs and display content,
 * with no widget involved. Integration accounts and file targets are merged into one target list;
 * a selection is made from it, travels as a dropdown string, and is split back into target id and
 * instance id. From there a file target leads to a format, a GET address and a saved file name,
 * while an integration target leads to a request object or an ExportValidationError. After the
 * export, the response is flattened into rows for the success dialog. The functions keep no state
 * beyond the two constant tables, whose ids must agree with each other.
 */
#include "app/screens/assessments/widgets/integrations/export_options.h"

#include "app/screens/assessments/widgets/line_items/qs_format.h"
#include "vondi_common/models/integrations/export_requests.h"
#include "vondi_common/models/integrations/export_response.h"
#include "vondi_common/storage/browser_download.h"
#include "vondi_common/utils/text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

namespace quillory {

namespace {

constexpr const char* kXlsxMime = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

// Indexed by the numeric value of LineItemExportFormat, so the rows must stay in the enum's order.
// Adding a format means adding an enum value, a row at the same position and a new array size. The
// three flags are materialList, labourSummary and primeWorkbook, and a row with none of them set
// takes the column query.
constexpr std::array<LineItemExportFormatInfo, 7> kFormats{{
    {"csv", "CSV", "csv", "text/csv", "line-items-csv", false, false, false},
    {"xlsx", "XLSX", "xlsx", kXlsxMime, "line-items-xlsx", false, false, false},
    {"prime-xlsx", "Prime XLSX", "xlsx", kXlsxMime, "prime-xlsx", false, false, true},
    {"material-list-csv", "Material List CSV", "csv", "text/csv", "material-list-csv", true, false, false},
    {"material-list-xlsx", "Material List XLSX", "xlsx", kXlsxMime, "material-list-xlsx", true, false, false},
    {"labour-summary-csv", "Labour Summary CSV", "csv", "text/csv", "labour-summary-csv", false, true, false},
    {"labour-summary-xlsx", "Labour Summary XLSX", "xlsx", kXlsxMime, "labour-summary-xlsx", false, true, false},
}};

// Holds the dropdown's wording and icon for a file target. The targetId has to match one in
// kFormats, or formatFromIntegrationId finds no format for the chosen entry.
struct FileTargetEntry {
    const char* targetId;
    const char* label;
    const char* icon;
};

constexpr std::array<FileTargetEntry, 7> kFileTargets{{
    {"csv", "CSV Export", "description"},
    {"xlsx", "XLSX Export", "table_chart"},
    {"prime-xlsx", "Prime XLSX Export", "grid_on"},
    {"material-list-csv", "Material List (CSV)", "inventory_2"},
    {"material-list-xlsx", "Material List (XLSX)", "inventory_2"},
    {"labour-summary-csv", "Labour Summary (CSV)", "engineering"},
    {"labour-summary-xlsx", "Labour Summary (XLSX)", "engineering"},
}};

// Gives null both for a missing key and for a value of another type, so a panel that stores the
// wrong type is treated as having made no choice. The pointer leads into the options map and is
// valid only while that entry stays there unchanged.
template <typename T>
const T* optionOf(const ExportOptions& options, const std::string& key) {
    auto found = options.find(key);
    return found == options.end() ? nullptr : std::get_if<T>(&found->second);
}

// A non-empty text, else none.
std::optional<std::string> filled(const ExportOptions& options, const std::string& key) {
    auto text = optionText(options, key);
    if (text && text->empty()) return std::nullopt;
    return text;
}

// Numbers as integers with the fraction cut; anything else counts as 0.
std::int64_t wholeNumber(const vondi::Json* value) {
    // A missing count and a count sent as text both become 0, so the summary can be built from
    // partial metadata.
    if (!value || !value->is_number()) return 0;
    if (value->is_number_float()) {
        const double number = value->get<double>();
        // NaN has to be caught first: it fails both range comparisons below and would reach the
        // cast, which is undefined for it.
        if (std::isnan(number)) return 0;
        // Casting a double outside the 64-bit range is undefined, so large values saturate a
        // little before the true limit of about 9.223e18. Infinities are caught here too. Within
        // the range the cast cuts toward zero: 2.9 gives 2 and -2.9 gives -2.
        if (number >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
        if (number <= -9.2e18) return std::numeric_limits<std::int64_t>::min();
        return static_cast<std::int64_t>(number);
    }
    if (value->is_number_unsigned()) {
        const auto number = value->get<std::uint64_t>();
        // The comparison is done in unsigned arithmetic, so a value above the signed maximum is
        // capped instead of turning negative.
        return number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                   ? std::numeric_limits<std::int64_t>::max()
                   : static_cast<std::int64_t>(number);
    }
    return value->get<std::int64_t>();
}

// The object check lets callers pass metadata of whatever JSON kind; a null or an array simply has
// no members. The result points into the object passed in.
const vondi::Json* member(const vondi::Json& object, std::string_view key) {
    return object.is_object() ? object.findMember(key) : nullptr;
}

}  // namespace

// Returns a copy, and keeps an empty text distinct from no text. Callers that must refuse an empty
// one use filled or test for it themselves.
std::optional<std::string> optionText(const ExportOptions& options, const std::string& key) {
    if (const auto* text = optionOf<std::string>(options, key)) return *text;
    return std::nullopt;
}

bool optionFlag(const ExportOptions& options, const std::string& key) {
    const auto* flag = optionOf<bool>(options, key);
    return flag && *flag;
}

// Borrowed from the options, like the two getters that follow: null when absent, and not to be
// kept beyond the life of the map.
const std::vector<std::string>* optionList(const ExportOptions& options, const std::string& key) {
    return optionOf<std::vector<std::string>>(options, key);
}

const std::map<std::string, std::string>* optionTextMap(const ExportOptions& options, const std::string& key) {
    return optionOf<std::map<std::string, std::string>>(options, key);
}

const vondi::PrimeEcoNewJob* optionNewJob(const ExportOptions& options, const std::string& key) {
    return optionOf<vondi::PrimeEcoNewJob>(options, key);
}

const LineItemExportFormatInfo& formatInfo(LineItemExportFormat format) {
    // No bounds check: the format must be one of the enum's named values.
    return kFormats[static_cast<std::size_t>(format)];
}

std::optional<LineItemExportFormat> formatFromIntegrationId(std::string_view targetId) {
    for (std::size_t i = 0; i < kFormats.size(); ++i) {
        // The row position is the enum value, the reverse of the lookup in formatInfo. An
        // integration id such as "xero" matches no row and gives none, which tells file targets
        // from integrations.
        if (targetId == kFormats[i].targetId) return static_cast<LineItemExportFormat>(i);
    }
    return std::nullopt;
}

bool takesColumnQuery(LineItemExportFormat format) {
    const auto& info = formatInfo(format);
    return !info.materialList && !info.labourSummary && !info.primeWorkbook;
}

std::string fallbackExportFileName(LineItemExportFormat format) {
    const auto& info = formatInfo(format);
    // The Prime workbook shares the plain stem, so it falls back to "lineitems_export.xlsx", while
    // the labour CSV gives "labour_summary_export.csv".
    const char* stem = info.materialList ? "material_list_export" : info.labourSummary ? "labour_summary_export" : "lineitems_export";
    return std::string(stem) + "." + info.extension;
}

vondi::QueryParameters fileExportQuery(LineItemExportFormat format, const ExportOptions& options) {
    if (!takesColumnQuery(format)) return {};
    std::string columns;
    if (const auto* list = optionList(options, "columns")) {
        for (const auto& column : *list) {
            // The address test keeps the separator after an empty first entry, when the joined
            // text is still empty. A list of "a", "b" gives "a,b", and a list of "", "b" gives
            // ",b"; testing only for empty text would give "b" and lose a position.
            if (!columns.empty() || &column != &list->front()) columns += ',';
            columns += column;
        }
    }
    // All three parameters are sent for these formats, with an empty "columns" when no list was
    // chosen and "false" for flags that were not set.
    return {{"columns", columns},
            {"hideLeafItems", optionFlag(options, "hideLeafItems") ? "true" : "false"},
            {"includeTotalWithTax", optionFlag(options, "includeTotalWithTax") ? "true" : "false"}};
}

std::string fileExportUrl(const std::string& assessmentId, LineItemExportFormat format, const ExportOptions& options) {
    // The path segment comes from the table and can differ from the target id: "csv" is fetched
    // under "line-items-csv".
    return vondi::apiUrl({"assessments", assessmentId, formatInfo(format).pathSegment}, fileExportQuery(format, options),
                         vondi::QueryEncoding::form);
}

std::optional<std::string> contentDispositionFileName(std::string_view header) {
    constexpr std::string_view marker = "filename=";
    // The search is case-sensitive and takes the first match. A header with only the extended
    // "filename*=" form does not contain this marker and yields none.
    const auto at = header.find(marker);
    if (at == std::string_view::npos) return std::nullopt;
    auto rest = header.substr(at + marker.size());
    if (!rest.empty() && rest.front() == '"') rest.remove_prefix(1);
    // Without a closing quote the search gives npos, and substr then takes the whole rest. For
    // example, filename="a.csv"; size=3 loses its opening quote and is cut at the next one, giving
    // a.csv.
    const auto end = rest.find('"');
    auto name = std::string(rest.substr(0, end));
    if (name.empty()) return std::nullopt;
    return name;
}

std::string exportFileName(const std::optional<std::string>& contentDisposition, LineItemExportFormat format) {
    if (contentDisposition) {
        // The server's text is passed through safeDownloadFileName before it is used as a file
        // name. A header that is absent, or present without a usable name, drops to the fallback.
        if (auto name = contentDispositionFileName(*contentDisposition)) return vondi::safeDownloadFileName(*name);
    }
    return fallbackExportFileName(format);
}

std::string ExportTarget::dropdownLabel() const {
    // A display name equal to the integration's name is left out, so an account called "Xero"
    // under Xero shows as "Xero" and not "Xero - Xero".
    if (!displayName || *displayName == name) return name;
    return name + " - " + *displayName;
}

// This is the string fromDropdownValue takes apart. The round trip holds as long as neither id
// contains a colon.
std::string ExportTarget::dropdownValue() const { return instanceId ? targetId + ":" + *instanceId : targetId; }

std::optional<ExportSelection> ExportSelection::fromDropdownValue(const std::string& value) {
    if (value.empty()) return std::nullopt;
    const auto colon = value.find(':');
    if (colon == std::string::npos) return ExportSelection{value, std::nullopt};
    // The second piece only: an instance id never holds ":".
    const auto next = value.find(':', colon + 1);
    // "xero:12" gives target "xero" and instance "12"; "xero:12:9" gives the same, as the text
    // from the second colon on is dropped. "xero:" gives an instance that is present but empty,
    // which is not equal to having none.
    return ExportSelection{value.substr(0, colon),
                           value.substr(colon + 1, next == std::string::npos ? std::string::npos : next - colon - 1)};
}

std::vector<ExportTarget> availableExportTargets(const vondi::IntegrationLists& integrations,
                                                 MaterialScheduleState schedule) {
    std::vector<ExportTarget> targets;
    for (const auto& [integrationId, instances] : integrations) {
        std::vector<vondi::IntegrationPtr> enabled;
        for (const auto& instance : instances) {
            // Null entries are dropped here, so the sort and the loop below can dereference the
            // pointers freely.
            if (instance && instance->isEnabled()) enabled.push_back(instance);
        }
        if (enabled.size() > 1) {
            std::stable_sort(enabled.begin(), enabled.end(), [](const auto& a, const auto& b) {
                // Defaults sort ahead of the others, and names decide only between accounts with
                // the same default flag. The sort is stable, so accounts equal in both keep their
                // incoming order.
                if (a->isDefault() != b->isDefault()) return a->isDefault();
                return a->displayName() < b->displayName();
            });
        }
        for (const auto& instance : enabled) {
            std::optional<std::string> instanceId;
            // An empty id becomes none, so dropdownValue gives "xero" without a trailing colon,
            // and comparisons with a selection that has no instance succeed.
            if (!instance->instanceId().empty()) instanceId = instance->instanceId();
            targets.push_back(ExportTarget{integrationId, instance->name(), instance->icon(), std::move(instanceId),
                                           instance->displayName(), instance->isDefault()});
        }
    }
    for (const auto& file : kFileTargets) {
        const std::string id = file.targetId;
        // Only a schedule known to have no groups hides the two material list files. With noValue
        // they stay in the list, since nothing has shown that they would be empty.
        if (schedule == MaterialScheduleState::noGroups && id.starts_with("material-list-")) continue;
        targets.push_back(ExportTarget{id, file.label, file.icon, std::nullopt, std::nullopt, false});
    }
    return targets;
}

std::optional<ExportSelection> initialExportSelection(const std::vector<ExportTarget>& targets,
                                                      const std::vector<vondi::AssessmentExportLink>* links) {
    if (targets.empty()) return std::nullopt;
    if (links) {
        // Links form the outer loop so that their order decides. With targets A, B and links B, A
        // the result is B, even though A stands first in the dropdown.
        for (const auto& link : *links) {
            for (const auto& target : targets) {
                // The instance must match as well: a link to one account does not select another
                // account of the same integration, and a link without an instance matches only an
                // entry without one.
                if (target.targetId == link.integrationId && target.instanceId == link.instanceId) {
                    return ExportSelection{target.targetId, target.instanceId};
                }
            }
        }
    }
    return ExportSelection{targets.front().targetId, targets.front().instanceId};
}

// Maps a possibly outdated selection to a value that is present in the list, trying the closest
// match first and then looser ones. None comes back only when there is no selection or no targets.
std::optional<std::string> exportDropdownValue(const std::vector<ExportTarget>& targets,
                                               const std::optional<ExportSelection>& selection) {
    if (!selection) return std::nullopt;
    // Counted up front because a selection without an instance may stand for a target's single
    // account, but not for one of several.
    std::size_t sameTarget = 0;
    for (const auto& target : targets) sameTarget += target.targetId == selection->targetId ? 1 : 0;
    for (const auto& target : targets) {
        if (target.targetId != selection->targetId) continue;
        if (selection->instanceId) {
            if (target.instanceId == selection->instanceId) return target.dropdownValue();
        } else if (!target.instanceId) {
            return target.targetId;
        } else if (sameTarget == 1) {
            // A bare "xero" with one listed account becomes that account's value, for instance
            // "xero:1". With two accounts this branch is passed over and the loop below takes the
            // first of them.
            return target.dropdownValue();
        }
    }
    // Reached when the selected account is gone or the choice was ambiguous. Another entry of the
    // same target is preferred to the first entry of the whole list.
    for (const auto& target : targets) {
        if (target.targetId == selection->targetId) return target.dropdownValue();
    }
    if (!targets.empty()) return targets.front().dropdownValue();
    return std::nullopt;
}

bool exportOptionsReady(const std::optional<std::string>& targetId, const ExportOptions& options) {
    // An empty optional compares unequal to both ids, so no target counts as ready, as does a
    // target without preconditions. For the two listed targets a flag that was not handed over
    // counts as not ready.
    if (targetId == "primeeco") {
        return optionFlag(options, "jobReady") && optionFlag(options, "estimateReady") &&
               optionFlag(options, "mappingReady");
    }
    if (targetId == "dizaredezed") return optionFlag(options, "ready");
    return true;
}

bool exportRunsInBackground(const std::optional<std::string>& targetId) {
    return targetId && vondi::exportIsQueued(*targetId);
}

std::optional<std::string> exportSyncTarget(const ExportOptions& options) { return optionText(options, "syncTarget"); }

std::string exportOptionsText(const std::string& targetId) {
    if (targetId == "material-list-csv" || targetId == "material-list-xlsx") {
        return "Exports material resource groups from the priced MATERIAL rows, with sell and purchase totals.";
    }
    if (targetId == "labour-summary-csv" || targetId == "labour-summary-xlsx") {
        return "Exports labour hours, grades, time types and costs from priced LABOUR rows.";
    }
    if (targetId == "prime-xlsx") {
        return "Exports material and labour leaf items aggregated into Prime category rows using the Prime "
               "quote-import workbook format.";
    }
    return "No export options available for this integration.";
}

// Checks the choices itself and does not look at the ready flags, so callers must be prepared for
// ExportValidationError. File target ids end in the final throw as well, since they are fetched by
// URL and have no request object. Optional choices that were not made stay empty in the request.
std::shared_ptr<const vondi::ExportRequest> buildExportRequest(const std::string& targetId,
                                                               const std::string& assessmentId,
                                                               const ExportOptions& options) {
    if (targetId == "fergus") {
        auto request = std::make_shared<vondi::FergusExportRequest>(assessmentId);
        request->customerId = optionText(options, "customerId");
        request->siteId = optionText(options, "siteId");
        request->jobId = optionText(options, "jobId");
        return request;
    }
    if (targetId == "primeeco") {
        const auto* newJob = optionNewJob(options, "newJob");
        auto jobId = optionText(options, "jobId");
        // An empty job id counts as no job here. Either an existing job or new-job details are
        // enough to continue.
        if ((!jobId || jobId->empty()) && !newJob) throw ExportValidationError("Select a Prime job or create a new one.");
        // The default applies only when the option is missing or not a text; an empty text is
        // passed on as it is.
        auto request = std::make_shared<vondi::PrimeEcoExportRequest>(
            assessmentId, optionText(options, "estimateType").value_or("Authorised Works"));
        request->jobId = jobId;
        if (newJob) request->newJob = *newJob;
        if (const auto* trades = optionTextMap(options, "tradeAssignments")) request->tradeAssignments = *trades;
        if (const auto* units = optionTextMap(options, "unitAssignments")) request->unitAssignments = *units;
        request->rememberMappings = optionFlag(options, "rememberMappings");
        request->estimateId = optionText(options, "estimateId");
        request->createEstimate = optionFlag(options, "createEstimate");
        return request;
    }
    if (targetId == "dizaredezed") {
        auto request = std::make_shared<vondi::DizaredezedExportRequest>(assessmentId);
        // Creating an opportunity returns early, so an opportunityId left over in the options, and
        // both existing-item flags, are ignored.
        if (optionFlag(options, "createOpportunity")) {
            request->createOpportunity = true;
            request->opportunityName = optionText(options, "opportunityName");
            return request;
        }
        auto opportunityId = filled(options, "opportunityId");
        if (!opportunityId) throw ExportValidationError("Select a Dizaredezed opportunity first.");
        request->opportunityId = opportunityId;
        request->allowExistingItems = optionFlag(options, "allowExistingItems");
        request->replaceExistingItems = optionFlag(options, "replaceExistingItems");
        return request;
    }
    if (targetId == "xero") {
        auto request = std::make_shared<vondi::XeroExportRequest>(assessmentId);
        request->contactId = optionText(options, "contactId");
        request->accountCode = optionText(options, "accountCode");
        request->taxType = optionText(options, "taxType");
        return request;
    }
    if (targetId == "quickbooks") {
        auto request = std::make_shared<vondi::QuickBooksExportRequest>(assessmentId);
        request->customerId = optionText(options, "customerId");
        request->itemId = optionText(options, "itemId");
        request->taxCodeRef = optionText(options, "taxCodeRef");
        request->groupBy = optionText(options, "groupBy");
        return request;
    }
    if (targetId == "myob") {
        auto request = std::make_shared<vondi::MyobExportRequest>(assessmentId);
        request->customerUid = optionText(options, "customerUid");
        request->accountUid = optionText(options, "accountUid");
        request->taxCodeUid = optionText(options, "taxCodeUid");
        request->groupBy = optionText(options, "groupBy");
        return request;
    }
    throw ExportValidationError("Unsupported integration: " + targetId);
}

std::string exportDisplayName(const vondi::IntegrationLists& integrations, const std::string& targetId) {
    auto found = integrations.find(targetId);
    // Takes the first account whether or not it is enabled, unlike the target list, which holds
    // only enabled ones.
    if (found != integrations.end() && !found->second.empty() && found->second.front()) {
        return found->second.front()->name();
    }
    return targetId;
}

ExportTaxInputs resolveExportTax(const TaxSource& assessment, const TaxSource& company, const TaxSource& user) {
    ExportTaxInputs tax;
    // Rate and name are resolved separately and may come from different sources: an assessment
    // with only a rate of 10 and a company with rate 15 and name "GST" give 10 and "GST". Presence
    // is what counts, so a rate of 0 is kept and does not fall through.
    tax.rate = assessment.rate ? assessment.rate : company.rate ? company.rate : user.rate;
    tax.name = assessment.name ? *assessment.name : company.name ? *company.name : user.name ? *user.name : "TAX";
    return tax;
}

std::string exportIntegrationName(const std::string& integrationId) {
    if (integrationId == "fergus") return "Fergus";
    if (integrationId == "xero") return "Xero";
    if (integrationId == "primeeco") return "Prime Ecosystem";
    if (integrationId == "dizaredezed") return "Dizaredezed Connect";
    return integrationId;
}

std::string metadataValueText(const vondi::Json& value) {
    if (value.is_string()) return value.stringRef();
    std::string out;
    value.writeTo(out);
    return out;
}

// Reads each field defensively, so metadata of an unexpected shape still gives the counts row and
// the cost row. The opportunity row needs a text name, and the deletions row a positive count.
std::vector<ExportInfoRow> dizaredezedSummary(const vondi::Json& metadata) {
    std::vector<ExportInfoRow> rows;
    if (const auto* name = member(metadata, "opportunityName"); name && name->is_string()) {
        const auto* created = member(metadata, "opportunityCreated");
        const bool isNew = created && created->is_boolean() && created->get<bool>();
        rows.push_back({"opportunity", "Opportunity", name->stringRef() + (isNew ? " (new lead)" : "")});
    }
    // A createdCount of 3, an updatedCount of 1 and no unchangedCount read "3 created, 1 updated,
    // 0 unchanged".
    rows.push_back({"production-items", "Production items",
                    std::to_string(wholeNumber(member(metadata, "createdCount"))) + " created, " +
                        std::to_string(wholeNumber(member(metadata, "updatedCount"))) + " updated, " +
                        std::to_string(wholeNumber(member(metadata, "unchangedCount"))) + " unchanged"});
    if (const auto deleted = wholeNumber(member(metadata, "deletedCount")); deleted > 0) {
        rows.push_back({"production-items-deleted", "Production items deleted", std::to_string(deleted)});
    }
    const auto* cost = member(metadata, "quilloryCost");
    // A missing cost is spelled out instead of shown as 0, because a reported cost of 0 is a valid
    // figure.
    rows.push_back({"cost-before-margin", "Quillory cost before margin",
                    cost && cost->is_number() ? groupedFixed(2, cost->get<double>()) : "not reported"});
    return rows;
}

// Copies the texts it needs, so the content may outlive the response. Integration ids without a
// branch get no rows of their own but still receive the message, link and details.
ExportSuccessContent exportSuccessContent(const std::string& integrationId, const vondi::ExportResponse& response) {
    ExportSuccessContent content;
    content.message = response.message;
    if (response.externalUrl) {
        auto url = std::string(vondi::trimAsciiWhitespace(*response.externalUrl));
        if (!url.empty()) content.externalUrl = std::move(url);
    }
    content.linkLabel = "View in " + exportIntegrationName(integrationId);
    const auto& metadata = response.metadata;
    if (integrationId == "fergus") {
        // The typed ids exist only on the derived response. If the object is of another type, the
        // cast gives null and the rows are left out without an error.
        if (const auto* fergus = dynamic_cast<const vondi::FergusExportResponse*>(&response)) {
            if (fergus->fergusJobId) content.rows.push_back({"fergus-job-id", "Fergus Job ID", *fergus->fergusJobId, true});
            if (fergus->fergusQuoteId) {
                content.rows.push_back({"fergus-quote-id", "Fergus Quote ID", *fergus->fergusQuoteId, true});
            }
        }
    } else if (integrationId == "primeeco") {
        if (const auto* estimate = member(metadata, "estimateId"); estimate && estimate->is_string()) {
            content.rows.push_back({"prime-estimate-id", "Prime Estimate ID", estimate->stringRef(), true});
        }
    } else if (integrationId == "dizaredezed") {
        content.rows = dizaredezedSummary(metadata);
    } else if (integrationId == "xero") {
        if (const auto* xero = dynamic_cast<const vondi::XeroExportResponse*>(&response)) {
            if (xero->xeroQuoteId) content.rows.push_back({"xero-quote-id", "Xero Quote ID", *xero->xeroQuoteId, true});
            if (xero->quoteNumber) content.rows.push_back({"quote-number", "Quote Number", *xero->quoteNumber, true});
        }
    }
    if (metadata.is_object()) {
        std::size_t index = 0;
        for (const auto& [key, value] : metadata.items()) {
            // Keys are numbered from "detail-0" because they become part of widget names, while
            // the metadata key itself is shown as the label.
            content.details.push_back({"detail-" + std::to_string(index++), std::string(key), metadataValueText(value), true});
        }
    }
    return content;
}

}  // namespace quillory
