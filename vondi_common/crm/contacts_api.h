#pragma once

// REST client of the CRM resource under /go-api/marketing. It trusts no
// reply: each is held to the contacts contract before it becomes a record,
// and every write is confirmed against the stored contact it returns.
// Nothing is caught: HTTP failures reach the caller as the HTTP layer raised them.

#include "engine/async/future.h"
#include "vondi_common/crm/contact_filters.h"
#include "vondi_common/crm/contact_list_records.h"
#include "vondi_common/models/contact.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/json.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vondi {

class HttpClientWrapper;

class ContactsApi {
public:
    explicit ContactsApi(std::shared_ptr<HttpClientWrapper> http);

    engine::Future<ContactPage> listContacts(ContactsFilters filters);
    engine::Future<Contact> getContact(std::string id);
    engine::Future<ContactFunnel> getContactFunnel();
    engine::Future<OwnerContactTags> getOwnerContactTags();
    // The fields are normalised on a copy; a blank "displayName" fails before any request.
    engine::Future<Contact> createContact(Json fields);
    engine::Future<Contact> updateContact(std::string id, Json fields);
    engine::Future<void> deleteContact(std::string id);
    // Setting the flag and giving a date at once fails before any request.
    engine::Future<Contact> logContactFollowUp(std::string id, bool clearFollowUp,
                                               std::optional<DateTime> nextFollowUpAt, std::optional<std::string> note);
    // 50 rates a page from offset, sorted by sortBy.
    engine::Future<ContactRatesResult> getContactRates(std::string contactId, std::int64_t offset,
                                                       std::optional<std::string> search, bool ascending,
                                                       std::string sortBy);
    engine::Future<std::vector<ContactQuoteHistoryEntry>> getContactContractorQuotes(std::string contactId);

    // What goes out before any request: the trimmed route id (ArgumentError
    // "<name> is required" when blank), the normalised write bodies and the
    // follow-up body.
    static std::string requiredRouteId(const std::string& id, const char* name);
    static Json createBody(const Json& fields);
    static Json followUpBody(bool clearFollowUp, const std::optional<DateTime>& nextFollowUpAt,
                             const std::optional<std::string>& note);

    // Each reply body's reading, from its text: an empty body is null, text
    // that is not JSON a FormatException; then the contract's checks.
    static ContactPage readListContacts(std::string_view body);
    static Contact readGetContact(std::string_view body, const std::string& id);
    static ContactFunnel readContactFunnel(std::string_view body);
    static OwnerContactTags readOwnerContactTags(std::string_view body);
    static Contact readCreateContact(std::string_view body, const Json& submitted);
    static Contact readUpdateContact(std::string_view body, const std::string& id, const Json& submitted);
    static void readDeleteContact(std::string_view body, const std::string& id);
    static Contact readLogFollowUp(std::string_view body, const std::string& id, bool clearFollowUp,
                                   const std::optional<DateTime>& nextFollowUpAt);
    static ContactRatesResult readContactRates(std::string_view body);
    static std::vector<ContactQuoteHistoryEntry> readContractorQuotes(std::string_view body);

private:
    std::shared_ptr<HttpClientWrapper> http_;
};

}  // namespace vondi
