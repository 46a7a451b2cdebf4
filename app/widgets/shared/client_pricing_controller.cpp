#include "app/widgets/shared/client_pricing_controller.h"

#include "vondi_common/crm/finance_contacts.h"

#include <algorithm>
#include <utility>

namespace quillory {

ClientPricingController::ClientPricingController(std::optional<vondi::Contact> client,
                                                 std::vector<vondi::PriceList> priceLists)
    : client_(std::move(client)), clientText_(client_ ? vondi::financeContactLabel(*client_) : std::string()) {
    for (vondi::PriceList& list : priceLists) {
        if (!isAttached(list.id)) priceLists_.push_back(std::move(list));
    }
}

std::vector<std::string> ClientPricingController::priceListIds() const {
    std::vector<std::string> ids;
    ids.reserve(priceLists_.size());
    for (const vondi::PriceList& list : priceLists_) ids.push_back(list.id);
    return ids;
}

bool ClientPricingController::isAttached(const std::string& id) const {
    return std::any_of(priceLists_.begin(), priceLists_.end(),
                       [&id](const vondi::PriceList& list) { return list.id == id; });
}

void ClientPricingController::add(vondi::PriceList list) {
    if (isAttached(list.id)) return;
    priceLists_.push_back(std::move(list));
    notifyListeners();
}

void ClientPricingController::remove(const std::string& id) {
    std::erase_if(priceLists_, [&id](const vondi::PriceList& list) { return list.id == id; });
    prefilledIds_.erase(id);
    notifyListeners();
}

void ClientPricingController::applyClientLists(const std::vector<vondi::PriceList>& lists) {
    std::erase_if(priceLists_, [this](const vondi::PriceList& list) { return prefilledIds_.contains(list.id); });
    prefilledIds_.clear();
    for (const vondi::PriceList& list : lists) {
        if (isAttached(list.id)) continue;
        priceLists_.push_back(list);
        prefilledIds_.insert(list.id);
    }
    notifyListeners();
}

void ClientPricingController::setClient(std::optional<vondi::Contact> client) {
    client_ = std::move(client);
    notifyListeners();
}

std::vector<vondi::PriceList> usableClientLists(const std::vector<vondi::PriceList>& lists,
                                                const vondi::DateTime& referenceDate) {
    std::vector<vondi::PriceList> usable;
    for (const vondi::PriceList& list : lists) {
        if (!list.deleted && list.isValidOn(referenceDate)) usable.push_back(list);
    }
    return usable;
}

}  // namespace quillory
