// Arbitrary bytes as a contacts page, a contact create reply and a price-list
// reply: through their readers, the contact field's suggestions and the
// client pricing controller's apply on a day the input picks. A reader may
// reject its input only with a type or format error; what reads must hold
// the controller's rules.
#include "app/widgets/shared/client_pricing_controller.h"
#include "fuzz/fuzz_guard.h"
#include "vondi_common/api/http_response.h"
#include "vondi_common/crm/finance_contacts.h"
#include "vondi_common/pricing/price_lists_api.h"
#include "vondi_common/utils/text.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

namespace {

using quillory::ClientPricingController;
using vondi::Contact;
using vondi::Json;
using vondi::PriceList;

void require(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
}

void suggestions(const std::vector<Contact>& contacts, std::string_view typed) {
    const auto options = vondi::financeContactOptions(contacts, typed, true);
    std::size_t creates = 0;
    for (const auto& option : options) creates += option.creates() ? 1 : 0;
    require(creates <= 1, "one create option at most");
    if (creates == 1) require(options.back().creates(), "the create option comes last");
    if (vondi::trimWhitespace(typed).empty()) require(options.size() == contacts.size(), "an empty text lists all");
    require(vondi::financeContactOptions(contacts, typed, false).size() == options.size() - creates,
            "no create option without a category");
}

void contactsPage(const Json& json, std::string_view typed) {
    std::vector<Contact> contacts = vondi::readContactsPageReply(json);
    vondi::sortByFinanceContactLabel(contacts);
    for (const Contact& contact : contacts) {
        require(!vondi::financeContactLabel(contact).empty(), "a label is never empty");
        // A contact's own display name never offers to create it again.
        if (!vondi::trimWhitespace(contact.displayName).empty()) {
            for (const auto& option : vondi::financeContactOptions(contacts, contact.displayName, true)) {
                require(!option.creates(), "an existing name offers no create option");
            }
        }
    }
    suggestions(contacts, typed);
}

void priceLists(const vondi::HttpResponse& reply, const vondi::DateTime& day) {
    const std::vector<PriceList> lists = vondi::PriceListsApi::readListReply(reply);
    // The first list (when there is one) was attached by hand.
    std::vector<PriceList> byHand;
    if (!lists.empty()) byHand.push_back(lists.front());
    ClientPricingController controller(std::nullopt, byHand);
    const std::vector<PriceList> usable = quillory::usableClientLists(lists, day);
    for (const PriceList& list : usable) require(!list.deleted && list.isValidOn(day), "only usable lists apply");
    controller.applyClientLists(usable);
    const std::vector<std::string> ids = controller.priceListIds();
    require(std::set<std::string>(ids.begin(), ids.end()).size() == ids.size(), "attached ids are unique");
    for (const PriceList& list : usable) require(controller.isAttached(list.id), "every usable list is attached");
    for (const std::string& id : controller.prefilledIds()) require(controller.isAttached(id), "prefilled is attached");
    if (!byHand.empty()) require(!controller.prefilledIds().contains(byHand.front().id), "hand-added stays unmarked");
    controller.applyClientLists(usable);
    require(controller.priceListIds() == ids, "applying twice changes nothing");
    controller.clearPrefilled();
    require(controller.prefilledIds().empty(), "clearing drops every mark");
    require(controller.priceListIds().size() == byHand.size(), "clearing keeps the hand-added list");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const int month = size > 0 ? 1 + data[0] % 12 : 6;
    const int dayOfMonth = size > 1 ? 1 + data[1] % 28 : 15;
    const vondi::DateTime day = vondi::DateTime::local(2026, month, dayOfMonth, 12);
    // The typed text: the input's first bytes.
    suggestions({Contact("c1", "Acme"), Contact("c2", "Zed Ltd")}, text.substr(0, 24));

    vondi::HttpResponse reply;
    reply.statusCode = 200;
    reply.body.assign(text);
    fuzzing::guarded("price lists reply", [&] { priceLists(reply, day); });
    Json json;
    try {
        json = Json::parse(text);
    } catch (...) {
        return 0;
    }
    fuzzing::guarded("contacts page", [&] { contactsPage(json, text.substr(0, 8)); });
    fuzzing::guarded("create reply", [&] {
        (void)vondi::financeContactLabel(vondi::readCreatedContactReply(json));
    });
    return 0;
}
