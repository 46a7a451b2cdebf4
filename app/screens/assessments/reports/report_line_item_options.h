#pragma once

// How a report's line-item schedule follows the chosen template and the tax
// settings found for the assessment.

#include "vondi_common/models/model_fwd.h"
#include "vondi_common/models/report_line_item_display_options.h"

#include <optional>
#include <string>

namespace quillory {

// True exactly when the template's render template, trimmed, is "scope-of-works".
bool usesScopeOfWorksLineItems(const std::optional<std::string>& renderTemplate);

// A scope of works hides the price columns; without a total price there is
// no total with tax. Only ever hides: a non-scope template brings nothing back.
vondi::ReportLineItemDisplayOptions constrainReportLineItemOptions(const vondi::ReportLineItemDisplayOptions& options,
                                                                   bool scopeOfWorks);

// The default options with the tax rate and name taken from the assessment,
// else the company, else the signed-in user; a total with tax only when a
// rate was found. Any of the three may be null.
vondi::ReportLineItemDisplayOptions reportOptionsWithTaxDefaults(const vondi::Assessment* assessment,
                                                                 const vondi::User* company,
                                                                 const vondi::User* user);

}  // namespace quillory
