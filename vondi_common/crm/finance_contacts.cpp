#include "vondi_common/crm/finance_contacts.h"

#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/api/http_response.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/utils/text.h"

#include <algorithm>
#include <utility>

namespace vondi {

namespace {

std::string_view trimmedOrEmpty(const std::optional<std::string>& text) {
    return text ? trimWhitespace(*text) : std::string_view();
}

engine::Future<std::vector<Contact>> fetchFinanceContacts(engine::Future<std::shared_ptr<HttpClientWrapper>> client) {
    std::shared_ptr<HttpClientWrapper> http = co_await client;
    HttpResponse reply = co_await http->get(apiUrl({"marketing", "contacts"}, {{"offset", "0"}, {"limit", "100"}}),
                                            {.operationName = "listContacts"});
    std::vector<Contact> contacts = readContactsPageReply(reply.json());
    sortByFinanceContactLabel(contacts);
    co_return contacts;
}

}  // namespace

std::string financeContactLabel(const Contact& contact) {
    if (std::string_view name = trimWhitespace(contact.displayName); !name.empty()) return std::string(name);
    if (std::string_view company = trimmedOrEmpty(contact.companyName); !company.empty()) return std::string(company);
    if (std::string_view email = trimmedOrEmpty(contact.email); !email.empty()) return std::string(email);
    return "Unnamed contact";
}

std::vector<Contact> readContactsPageReply(const Json& body) {
    requireObject(body, "reply");
    return readObjectList(body, "items", Contact::fromJson);
}

Contact readCreatedContactReply(const Json& body) {
    requireObject(body, "reply");
    const Json* contact = presentMember(body, "contact");
    if (!contact) throw TypeError("Contact reply has no \"contact\" object");
    requireObject(*contact, "contact");
    return Contact::fromJson(*contact);
}

void sortByFinanceContactLabel(std::vector<Contact>& contacts) {
    std::vector<std::pair<std::string, Contact>> keyed;
    keyed.reserve(contacts.size());
    for (Contact& contact : contacts) keyed.emplace_back(lowerCaseForMatching(financeContactLabel(contact)), std::move(contact));
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    contacts.clear();
    for (auto& entry : keyed) contacts.push_back(std::move(entry.second));
}

bool financeContactMatches(const Contact& contact, std::string_view query) {
    if (query.empty()) return true;
    std::string joined = contact.displayName;
    for (const auto* part : {&contact.companyName, &contact.legalName, &contact.email}) {
        joined += ' ';
        if (*part) joined += **part;
    }
    return lowerCaseForMatching(joined).find(query) != std::string::npos;
}

std::vector<FinanceContactOption> financeContactOptions(const std::vector<Contact>& contacts, std::string_view text,
                                                        bool offerCreate) {
    const std::string_view trimmed = trimWhitespace(text);
    const std::string query = lowerCaseForMatching(trimmed);
    std::vector<FinanceContactOption> options;
    for (const Contact& contact : contacts) {
        if (financeContactMatches(contact, query)) options.push_back({.contact = contact});
    }
    if (!offerCreate || query.empty()) return options;
    const auto named = [&query](std::string_view name) {
        return lowerCaseForMatching(trimWhitespace(name)) == query;
    };
    const bool exists = std::any_of(contacts.begin(), contacts.end(), [&](const Contact& contact) {
        return named(contact.displayName) || (contact.companyName && named(*contact.companyName));
    });
    if (!exists) options.push_back({.createName = std::string(trimmed)});
    return options;
}

const engine::FutureProvider<std::vector<Contact>> ovrinFinanceContactsProvider =
    engine::futureProvider("ovrinFinanceContactsProvider",
                           [](engine::Ref& ref) { return fetchFinanceContacts(ref.watch(httpClientProvider.future())); })
        .autoDispose()
        .userScoped();

}  // namespace vondi
