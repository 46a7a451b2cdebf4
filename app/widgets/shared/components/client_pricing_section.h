#pragma once

// The client and price lists of the assessment dialog: the client field,
// the attached lists as chips with "Add price list", the last client load's
// error, and on request a hint offering the client's lists not attached.
// Choosing a client attaches its lists valid on the reference date (they are
// prefilled); a change of client takes those off again. Only the latest
// client load may change the lists or show its error.
//
// Named "client_pricing_section": the client field "assessment_client", the
// chips "assessment_price_lists" ("price_list_chip_<id>", the empty text
// "assessment_price_lists_empty"), "assessment_add_price_list", the error
// "assessment_price_lists_error", hint rows "price_list_hint_<id>" with
// "assessment_attach_price_list_<id>".

#include "vondi_common/utils/latest_call.h"
#include "engine/async/subscription.h"
#include "engine/ui/view.h"
#include "vondi_common/models/contact.h"
#include "vondi_common/models/price_list.h"
#include "vondi_common/utils/date_time.h"

#include <gtkmm/box.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Button;
class FlowBox;
class Label;
}  // namespace Gtk

namespace vondi {
class FinanceContactPickerField;
}

namespace quillory {

class ClientPricingController;

class ClientPricingSection : public engine::ui::View<Gtk::Box> {
public:
    // showHint: offer the client's lists that are not attached (edit mode).
    ClientPricingSection(engine::Ref ref, std::shared_ptr<ClientPricingController> controller,
                         vondi::DateTime referenceDate, bool showHint, bool enabled);
    ~ClientPricingSection() override;

    // Listens to another controller from now on; the client field shows its client.
    void setController(std::shared_ptr<ClientPricingController> controller);
    void setEnabled(bool enabled);

    vondi::FinanceContactPickerField& clientField() { return *field_; }
    const std::optional<std::string>& loadError() const { return loadError_; }

private:
    void onMount() override;
    void makeClientField();
    void rebuild();
    void rebuildHint();
    void followHint();
    void clientChanged(const std::optional<vondi::Contact>& contact);
    engine::Future<void> loadClientLists(vondi::LatestCall::Ticket ticket, vondi::Contact contact);
    engine::Future<void> addByHand();

    std::shared_ptr<ClientPricingController> controller_;
    vondi::DateTime referenceDate_;
    bool showHint_;
    bool enabled_;
    vondi::LatestCall loads_;
    std::optional<std::string> loadError_;
    // The hint's view of the client's lists: none while loading or failed.
    std::vector<vondi::PriceList> hintLists_;
    engine::ListenerHandle hintListen_;
    std::optional<std::string> hintClientId_;
    engine::Subscription controllerListen_;

    Gtk::Box* fieldSlot_ = nullptr;
    vondi::FinanceContactPickerField* field_ = nullptr;
    Gtk::FlowBox* chips_ = nullptr;
    Gtk::Label* error_ = nullptr;
    Gtk::Box* hint_ = nullptr;
};

}  // namespace quillory
