/*
 * Shows the client and price lists held by a ClientPricingController and sends the user's edits
 * back to it. The controller's listener calls rebuild(), which redraws the chips, the error and
 * the hint, while the client field is replaced only with the controller. Choosing a client runs
 * clientChanged(), which stores it, starts a load under a fresh ticket from loads_ and points the
 * hint at the new client. The hint listens to the client's lists on its own, apart from the load
 * that attaches them.
 */
#include "app/widgets/shared/components/client_pricing_section.h"

#include "app/widgets/shared/client_pricing_controller.h"
#include "app/widgets/shared/components/price_list_picker_dialog.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/pricing/price_list_chip.h"
#include "vondi_common/pricing/price_lists_providers.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_roles.h"
#include "vondi_common/widgets/crm/finance_contact_picker_field.h"
#include "vondi_common/widgets/plain_label.h"

#include <gtkmm/button.h>
#include <gtkmm/entrybuffer.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>

#include <exception>
#include <set>
#include <utility>

namespace quillory {

namespace {

// List names are plain text.
Gtk::Label* sectionLabel(const std::string& text, const std::string& name) {
    Gtk::Label* label = vondi::plainLabel(text, name);
    // Wrapping lets a long list name or error fold instead of widening the dialog.
    label->set_line_wrap(true);
    return label;
}

}  // namespace

// The controller must not be null, as makeClientField() reads it at once. rebuild() comes last
// because it uses chips_, error_ and hint_. Listening to the controller waits for onMount().
ClientPricingSection::ClientPricingSection(engine::Ref ref, std::shared_ptr<ClientPricingController> controller,
                                           vondi::DateTime referenceDate, bool showHint, bool enabled)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 8),
      controller_(std::move(controller)),
      referenceDate_(referenceDate),
      showHint_(showHint),
      enabled_(enabled) {
    set_name("client_pricing_section");
    // The field has a box of its own so that a later replacement stays at the top of the section.
    fieldSlot_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    pack_start(*fieldSlot_, false, false);
    makeClientField();

    Gtk::Label* heading = sectionLabel("Price lists", "assessment_price_lists_heading");
    heading->set_margin_top(8);
    pack_start(*heading, false, false);

    chips_ = Gtk::manage(new Gtk::FlowBox());
    chips_->set_name("assessment_price_lists");
    chips_->set_selection_mode(Gtk::SELECTION_NONE);
    chips_->set_homogeneous(false);
    chips_->set_column_spacing(8);
    chips_->set_row_spacing(8);
    chips_->set_max_children_per_line(30);
    pack_start(*chips_, false, false);

    error_ = sectionLabel("", "assessment_price_lists_error");
    vondi::applyThemeRole(GTK_WIDGET(error_->gobj()), vondi::ThemeRole::error);
    // Keeps a show_all() on a parent from revealing the empty label; rebuild() alone decides
    // whether it is visible.
    error_->set_no_show_all(true);
    pack_start(*error_, false, false);

    hint_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
    hint_->set_name("assessment_price_list_hint");
    pack_start(*hint_, false, false);
    rebuild();
}

ClientPricingSection::~ClientPricingSection() = default;

// The field takes its client and text buffer when it is built, so another controller needs a new
// field. field_ points to the new one at once, while the old one goes on the idle turn.
void ClientPricingSection::makeClientField() {
    if (field_) engine::ui::destroyOnIdle(*field_);
    auto text = Gtk::EntryBuffer::create(controller_->clientText());
    // Connected after the buffer is filled, so the starting text is not written back. The buffer
    // is captured as a plain pointer because a counted one, held by the buffer's own signal, would
    // keep it alive forever. The weak controller ties each buffer to the controller it was made
    // for.
    text->property_text().signal_changed().connect(
        [controller = std::weak_ptr<ClientPricingController>(controller_), text = text.operator->()] {
            if (auto owner = controller.lock()) owner->setClientText(text->get_text().raw());
        });
    field_ = Gtk::manage(new vondi::FinanceContactPickerField(
        ref(), text, enabled_, controller_->client(),
        {.label = "Client",
         .noun = "client",
         .hint = "Search contacts or add a new client",
         .createCategory = vondi::ContactCategory::client,
         .name = "assessment_client"},
        [this](const std::optional<vondi::Contact>& contact) { clientChanged(contact); }));
    fieldSlot_->pack_start(*field_, false, false);
    field_->show_all();
}

void ClientPricingSection::onMount() {
    controllerListen_ = controller_->addListener([this] { rebuild(); });
    followHint();
}

// Null and the present controller are ignored. controller_ is replaced first because the calls
// below read it.
void ClientPricingSection::setController(std::shared_ptr<ClientPricingController> controller) {
    if (!controller || controller == controller_) return;
    controller_ = std::move(controller);
    controllerListen_ = controller_->addListener([this] { rebuild(); });
    // A load for the previous controller's client applies to nobody now.
    loads_.supersede();
    loadError_.reset();
    makeClientField();
    followHint();
    // Needed even when followHint() returns early for an unchanged client: the new controller can
    // have other lists attached, which alters both chips and hint rows.
    rebuild();
}

// The field is switched in place, but the chips are rebuilt because they receive their remove
// callback at construction.
void ClientPricingSection::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    field_->setEnabled(enabled);
    rebuild();
}

// Leaves the client field alone, so a notification while the user types does not take away the
// focus or cursor.
void ClientPricingSection::rebuild() {
    // A chip's remove button may be the caller: the old chips go on the idle turn.
    engine::ui::destroyChildrenOnIdle(*chips_);
    const std::vector<vondi::PriceList> lists = controller_->priceLists();
    for (const vondi::PriceList& list : lists) {
        // Stays empty while the section is disabled. The callback holds the list's id and a weak
        // controller, so it depends on neither this section nor the loop's list.
        std::function<void()> onRemove;
        if (enabled_) {
            onRemove = [controller = std::weak_ptr<ClientPricingController>(controller_), id = list.id] {
                if (auto owner = controller.lock()) owner->remove(id);
            };
        }
        auto* chip = Gtk::manage(new vondi::PriceListChip(list, referenceDate_, std::move(onRemove)));
        chip->set_name("price_list_chip_" + list.id);
        chip->set_halign(Gtk::ALIGN_START);
        chips_->add(*chip);
    }
    if (lists.empty()) {
        chips_->add(*sectionLabel("None attached — the general rate book is used.", "assessment_price_lists_empty"));
    }
    // The button follows the chips in the same flow box: two lists give two chips and the button,
    // no lists give the empty text and the button.
    auto* add = Gtk::manage(new Gtk::Button());
    add->set_name("assessment_add_price_list");
    auto* addRow = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
    addRow->pack_start(*Gtk::manage(Glib::wrap(vondi::materialIcon("add", 18))), false, false);
    addRow->pack_start(*Gtk::manage(new Gtk::Label("Add price list")), false, false);
    add->add(*addRow);
    add->set_halign(Gtk::ALIGN_START);
    add->set_sensitive(enabled_);
    add->signal_clicked().connect([this] { spawn(addByHand()); });
    chips_->add(*add);
    chips_->show_all();

    error_->set_text(loadError_.value_or(""));
    error_->set_visible(loadError_.has_value());
    rebuildHint();
}

// Keeps hintListen_ on the present client's lists and does nothing if it already is. The old
// listener is closed before the lists are cleared, so a late result for the former client cannot
// fill them again.
void ClientPricingSection::followHint() {
    const std::optional<vondi::Contact>& client = controller_->client();
    const std::optional<std::string> clientId = client ? std::optional(client->uid) : std::nullopt;
    if (!showHint_ || (clientId == hintClientId_ && hintListen_.active())) return;
    hintListen_.close();
    hintLists_.clear();
    hintClientId_ = clientId;
    if (clientId) {
        hintListen_ = listen(
            vondi::priceListsProvider(vondi::PriceListFilters{.customer = *clientId}),
            [this](const engine::AsyncValue<std::vector<vondi::PriceList>>& lists) {
                const auto* loaded = lists.valueOrNull();
                // Nothing to offer while it loads or after a failure.
                hintLists_ = loaded && !lists.isLoading() && !lists.hasError() ? *loaded : std::vector<vondi::PriceList>();
                rebuildHint();
            },
            {.fireImmediately = true});
    }
    // With no client there is no listener to redraw the hint, so this call removes the former
    // client's rows.
    rebuildHint();
}

// Also called from rebuild(), since attaching or removing a list changes which rows are due. If
// usableClientLists() returns A and B and A is attached, only B gets a row.
void ClientPricingSection::rebuildHint() {
    // An "Attach" click can lead through the controller back to here while its button is still in
    // its handler, so the old rows must outlive this call.
    engine::ui::destroyChildrenOnIdle(*hint_);
    if (!showHint_ || !controller_->client()) return;
    for (const vondi::PriceList& list : usableClientLists(hintLists_, referenceDate_)) {
        if (controller_->isAttached(list.id)) continue;
        auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
        row->set_name("price_list_hint_" + list.id);
        Gtk::Widget* icon = Gtk::manage(Glib::wrap(vondi::materialIcon("info_outline", 18)));
        vondi::applyThemeRole(icon->gobj(), vondi::ThemeRole::onSurfaceVariant);
        row->pack_start(*icon, false, false);
        row->pack_start(*sectionLabel("Client is on " + list.name + " — not attached", "price_list_hint_text"), true,
                        true);
        auto* attach = Gtk::manage(new Gtk::Button("Attach"));
        attach->set_name("assessment_attach_price_list_" + list.id);
        attach->set_relief(Gtk::RELIEF_NONE);
        attach->signal_clicked().connect(
            [controller = std::weak_ptr<ClientPricingController>(controller_), list] {
                if (auto owner = controller.lock()) owner->add(list);
            });
        row->pack_start(*attach, false, false);
        hint_->pack_start(*row, false, false);
    }
    hint_->show_all();
}

// The client is stored first because followHint() reads it from the controller. The ticket is
// taken even when the client is cleared: choose A, then clear the field, and A's load ends with an
// outdated ticket and attaches nothing.
void ClientPricingSection::clientChanged(const std::optional<vondi::Contact>& contact) {
    controller_->setClient(contact);
    vondi::LatestCall::Ticket ticket = loads_.begin();
    // The error belonged to the former client's load; without one there is nothing to redraw here.
    if (loadError_) {
        loadError_.reset();
        rebuild();
    }
    followHint();
    if (!contact) {
        controller_->clearPrefilled();
        return;
    }
    spawn(loadClientLists(ticket, *contact));
}

// Both parameters are taken by value because the coroutine goes on after clientChanged() has
// returned, when a reference to its contact could dangle.
engine::Future<void> ClientPricingSection::loadClientLists(vondi::LatestCall::Ticket ticket, vondi::Contact contact) {
    std::vector<vondi::PriceList> lists;
    std::optional<std::string> failure;
    try {
        auto pending = read(vondi::priceListsProvider(vondi::PriceListFilters{.customer = contact.uid}).future());
        lists = co_await pending;
    } catch (...) {
        failure = engine::describeException(std::current_exception());
    }
    if (failure) {
        // Logged before the ticket check, so the failure of an outdated load still reaches the log
        // but not the screen.
        vondi::logError("Failed to load price lists for client " + contact.uid + ": " + *failure);
        if (!ticket.current()) co_return;
        loadError_ = "Could not load the client's price lists.";
        rebuild();
        co_return;
    }
    // If A is chosen and then B, a late answer for A stops here. setController() also outdates the
    // ticket, so past this line controller_ is still the one the load was started for.
    if (!ticket.current()) co_return;
    controller_->applyClientLists(usableClientLists(lists, referenceDate_));
}

// Passes the ids attached at the time of opening as exclusions, so the picker knows which lists
// are already taken.
engine::Future<void> ClientPricingSection::addByHand() {
    const std::vector<std::string> ids = controller_->priceListIds();
    auto chosen = PriceListPickerDialog::show(
        *this, containerRef(),
        {.excludedIds = std::set<std::string>(ids.begin(), ids.end()), .referenceDate = referenceDate_});
    std::optional<PriceListSelection> selection = co_await chosen;
    // Both an empty result and a selection without a list leave the controller unchanged.
    if (selection && selection->priceList) controller_->add(*selection->priceList);
}

}  // namespace quillory
