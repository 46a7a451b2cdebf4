#pragma once

// The datasets a line item's details document is compiled against, their
// texts, and the lookups that turn the ids its events carry back into records.
// Every key and text here is read by server-side documents.

#include "vondi_common/models/model_fwd.h"
#include "vondi_common/remote_ui/remote_ui_host_value.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vondi {
struct CurrencyFormat;
struct LineItemCitation;
struct MeasurementRef;
}  // namespace vondi

namespace quillory {

// Text pairs in their fixed order; a key is present only when its value exists.
using DetailsFieldValues = std::vector<std::pair<std::string, std::string>>;

// Grouped with ",", at most three decimals, no trailing zeros; none when absent
// or not finite. Independent of the process locale.
std::optional<std::string> formatDetailsQuantity(std::optional<double> value);
// The long label of a grounding band; an unknown token humanised.
std::optional<std::string> groundingBandLabel(const std::optional<std::string>& token);
// The commercial texts (only the currency's symbol is used).
DetailsFieldValues detailsFieldValuesForLineItem(const vondi::LineItem& item, const vondi::CurrencyFormat& currency);
// The seven flat datasets, "lineItem.identity" to "item.compliance".
vondi::RemoteUiHostData lineItemRemoteUiData(const vondi::LineItem& item, const vondi::CurrencyFormat& currency);
// The same values as the two top-level datasets "lineItem" and "item".
vondi::RemoteUiHostData lineItemDocumentData(const vondi::LineItem& item, const vondi::CurrencyFormat& currency);

// The first reference, in item and reference order, whose result id or else
// annotation id is id.
std::optional<vondi::MeasurementRef> remoteUiMeasurementById(const std::vector<vondi::LineItemPtr>& items,
                                                             const std::string& id);
std::optional<vondi::LineItemCitation> remoteUiCitationById(const std::vector<vondi::LineItemPtr>& items,
                                                            const std::string& id);

}  // namespace quillory
