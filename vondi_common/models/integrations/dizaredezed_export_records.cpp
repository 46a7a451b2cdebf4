#include "vondi_common/models/integrations/dizaredezed_export_records.h"

#include "vondi_common/api/api_error.h"
#include "vondi_common/models/json_read.h"

namespace vondi {

DizaredezedItemRow DizaredezedItemRow::fromJson(const Json& json) {
    requireObject(json, "DizaredezedItemRow");
    DizaredezedItemRow row;
    row.type = textOrEmpty(json, "type");
    row.name = textOrEmpty(json, "name");
    row.units = textOrEmpty(json, "units");
    row.quantity = optionalDouble(json, "quantity").value_or(0);
    row.unitCost = optionalDouble(json, "unitCost").value_or(0);
    row.cost = optionalDouble(json, "cost").value_or(0);
    (void)optionalText(json, "costCodeId");
    (void)optionalBool(json, "isTaxable");
    return row;
}

DizaredezedExportPreview DizaredezedExportPreview::fromJson(const Json& json) {
    requireObject(json, "DizaredezedExportPreview");
    DizaredezedExportPreview preview;
    preview.rows = readObjectList(json, "rows", DizaredezedItemRow::fromJson);
    preview.itemCount = optionalTruncatedInt(json, "itemCount").value_or(0);
    preview.totalCost = optionalDouble(json, "totalCost").value_or(0);
    preview.linkedOpportunityId = optionalText(json, "linkedOpportunityId");
    if (preview.linkedOpportunityId && preview.linkedOpportunityId->empty()) preview.linkedOpportunityId.reset();
    return preview;
}

DizaredezedOpportunity DizaredezedOpportunity::fromJson(const Json& json) {
    requireObject(json, "DizaredezedOpportunity");
    DizaredezedOpportunity o;
    o.id = textOrEmpty(json, "id");
    o.name = textOrEmpty(json, "name");
    o.description = textOrEmpty(json, "description");
    o.status = textOrEmpty(json, "status");
    o.opportunityType = textOrEmpty(json, "opportunityType");
    o.propertyName = textOrEmpty(json, "propertyName");
    o.domain = textOrEmpty(json, "domain");
    return o;
}

DizaredezedOpportunityPage DizaredezedOpportunityPage::fromJson(const Json& json) {
    requireObject(json, "DizaredezedOpportunityPage");
    DizaredezedOpportunityPage page;
    page.opportunities = readObjectList(json, "opportunities", DizaredezedOpportunity::fromJson);
    (void)optionalBool(json, "hasMore");
    return page;
}

DizaredezedPhotoImport DizaredezedPhotoImport::fromJson(const Json& json) {
    requireObject(json, "DizaredezedPhotoImport");
    DizaredezedPhotoImport out;
    out.imported = optionalInt(json, "imported").value_or(0);
    out.skipped = optionalInt(json, "skipped").value_or(0);
    (void)optionalText(json, "opportunityId");
    return out;
}

std::optional<DizaredezedExportRefusal> DizaredezedExportRefusal::fromError(const std::exception_ptr& error) noexcept {
    if (!error) return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const ApiError& apiError) {
        try {
            const auto* body = std::get_if<std::string>(&apiError.cause());
            if (!body) return std::nullopt;
            const Json decoded = parseErrorBody(*body);
            if (!decoded.is_object()) return std::nullopt;
            // The refusal is told by its members; one of the wrong type tells nothing.
            const Json* count = decoded.findMember("existingItemCount");
            const Json* linked = decoded.findMember("linkedOpportunityId");
            const bool hasCount = count && count->is_number();
            const bool hasLinked = linked && linked->is_string();
            if (!hasCount && !hasLinked) return std::nullopt;
            DizaredezedExportRefusal refusal;
            if (hasCount) {
                try {
                    refusal.existingItemCount = optionalTruncatedInt(decoded, "existingItemCount");
                } catch (const FormatException&) {
                    // A count beyond 64 bits is no count.
                    if (!hasLinked) return std::nullopt;
                }
            }
            return refusal;
        } catch (...) {
            return std::nullopt;
        }
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace vondi
