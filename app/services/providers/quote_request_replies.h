#pragma once

// The replies of the quote-request resources: contractor quotes across an
// assessment, batch invitations and invitation links.

#include "vondi_common/models/contractor_quote.h"
#include "vondi_common/models/quote_request.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/json.h"

#include <optional>
#include <string>
#include <vector>

namespace quillory {

// One contractor quote of the assessment-wide list, with its request.
struct AssessmentContractorQuote {
    std::string id;
    vondi::ContractorQuoteStatus status = vondi::ContractorQuoteStatus::open;
    std::optional<double> totalAmount;
    std::optional<vondi::DateTime> submittedAt;
    std::string contractorName;
    std::optional<std::string> contractorEmail;
    std::string quoteRequestId;
    std::string quoteRequestTitle;
    vondi::QuoteRequestStatus quoteRequestStatus = vondi::QuoteRequestStatus::open;

    // A value of the wrong type under any key read (or vouched for) fails.
    static AssessmentContractorQuote fromJson(const vondi::Json& json);
};

// A contractor to invite: an existing contact, or a name and e-mail.
struct BatchAddContractorItem {
    std::optional<std::string> contactUID{};
    std::optional<std::string> name{};
    std::optional<std::string> email{};

    // Only the non-empty fields.
    vondi::Json toJson() const;
};

struct BatchAddContractorResult {
    std::optional<std::string> contactUID;
    std::optional<std::string> contractorQuoteUID;
    std::optional<std::string> error;
    std::optional<std::string> emailError;
    std::optional<std::string> emailErrorCode;

    static BatchAddContractorResult fromJson(const vondi::Json& json);
};

// The invitation e-mail the server proposes.
struct ContractorInviteMessage {
    std::string subject;
    std::string body;

    static ContractorInviteMessage fromJson(const vondi::Json& json);
};

// The contractor's personal link.
struct ContractorInvite {
    std::string link;

    static ContractorInvite fromJson(const vondi::Json& json);
};

// Reply decoders: each reply must be an object and each list entry an object.
std::vector<vondi::QuoteRequestSummary> decodeQuoteRequestsReply(const vondi::Json& reply);
std::vector<AssessmentContractorQuote> decodeContractorQuotesReply(const vondi::Json& reply);
std::vector<BatchAddContractorResult> decodeBatchAddReply(const vondi::Json& reply);

}  // namespace quillory
