#pragma once

// The client of a new or edited assessment and the price lists attached to it.
// Lists that came from the client are marked prefilled: a change of client
// takes them off again, while lists added by hand (or loaded with an edited
// assessment) stay.

#include "engine/async/listenable.h"
#include "vondi_common/models/contact.h"
#include "vondi_common/models/price_list.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quillory {

class ClientPricingController : public engine::ChangeNotifier {
public:
    // The lists given count as added by hand.
    explicit ClientPricingController(std::optional<vondi::Contact> client = std::nullopt,
                                     std::vector<vondi::PriceList> priceLists = {});

    const std::optional<vondi::Contact>& client() const { return client_; }
    std::vector<vondi::PriceList> priceLists() const { return priceLists_; }
    std::vector<std::string> priceListIds() const;
    const std::set<std::string>& prefilledIds() const { return prefilledIds_; }
    bool isAttached(const std::string& id) const;

    // The client field's text; starts as the client's label, or "".
    const std::string& clientText() const { return clientText_; }
    // Kept in step with the field; tells nobody.
    void setClientText(std::string text) { clientText_ = std::move(text); }

    // Appends unless a list with its id is attached; tells only when it appended.
    void add(vondi::PriceList list);
    // Drops every list with the id, and its prefilled mark.
    void remove(const std::string& id);
    // Takes off the prefilled lists, then appends and marks each given list not
    // attached; tells once.
    void applyClientLists(const std::vector<vondi::PriceList>& lists);
    void clearPrefilled() { applyClientLists({}); }
    void setClient(std::optional<vondi::Contact> client);

private:
    std::optional<vondi::Contact> client_;
    std::vector<vondi::PriceList> priceLists_;
    std::set<std::string> prefilledIds_;
    std::string clientText_;
};

// The client's lists that may be attached on the day: not deleted and valid,
// in the order given.
std::vector<vondi::PriceList> usableClientLists(const std::vector<vondi::PriceList>& lists,
                                                const vondi::DateTime& referenceDate);

}  // namespace quillory
