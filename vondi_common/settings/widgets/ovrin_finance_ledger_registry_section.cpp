/*
 * Shows the ledger connections as a header over a body that is rebuilt from two members, the last
 * loaded rows and the last error. Mounting, the refresh button and the retry button all go through
 * reload, which starts a numbered load. A load collects its outcome in locals, stores it only if
 * no newer load has started, and then calls showBody. Nothing else changes the rows or the error,
 * so what is on screen follows from those two alone.
 */
#include "vondi_common/settings/widgets/ovrin_finance_ledger_registry_section.h"

#include "vondi_common/error/user_error_text.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/settings/widgets/integration_cards/integration_card_rules.h"
#include "vondi_common/settings/widgets/integration_cards/integrations_style.h"
#include "vondi_common/settings/widgets/ledger_connections.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/widgets/cards/app_card.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include <utility>

namespace vondi {

namespace {

constexpr const char* kEmptyText = "No accounting ledger is connected yet. Connect one from a project\u2019s Bills section.";

// The label is managed, so the container it is packed into owns it. The name is the GTK widget
// name, not text the user sees.
Gtk::Label* plainLabel(const std::string& text, const char* name) {
    auto* label = Gtk::manage(new Gtk::Label(text));
    label->set_name(name);
    label->set_xalign(0);
    label->set_line_wrap(true);
    // Names from the ledger are shown as they are, never as markup.
    label->set_use_markup(false);
    return label;
}

}  // namespace

OvrinFinanceLedgerRegistrySection::OvrinFinanceLedgerRegistrySection(engine::Ref ref)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 12) {
    set_name("ovrin_finance_ledger_registry_section");
    // Must exist before the first label below is styled through it.
    style_ = std::make_unique<IntegrationsStyle>(*this);
    auto* header = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    auto* title = plainLabel("Accounting integrations", "ledger-registry-title");
    style_->add(*title, "integrations-title");
    header->pack_start(*title, false, false);
    count_ = plainLabel("", "ledger-registry-count");
    style_->add(*count_, "integrations-muted");
    // Keeps show_all, here or from a parent, from revealing the count before there are rows. An
    // explicit show() still works, and showBody uses that.
    count_->set_no_show_all(true);
    header->pack_start(*count_, false, false);
    refresh_ = Gtk::manage(new Gtk::Button());
    refresh_->set_name("refresh_ledger_registry");
    refresh_->set_tooltip_text("Refresh ledger connections");
    refresh_->set_relief(Gtk::RELIEF_NONE);
    refresh_->add(*Gtk::manage(Glib::wrap(materialIcon("refresh", 20))));
    refresh_->signal_clicked().connect([this] { reload(); });
    header->pack_end(*refresh_, false, false);
    pack_start(*header, false, false);
    body_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    body_->set_name("ledger-registry-body");
    pack_start(*body_, false, false);
    show_all();
    // Neither rows nor error exist yet, so this first call puts up the spinner.
    showBody();
}

// Defined here because the header only forward-declares IntegrationsStyle and LedgerConnectionRow,
// and destroying the members needs the complete types.
OvrinFinanceLedgerRegistrySection::~OvrinFinanceLedgerRegistrySection() = default;

void OvrinFinanceLedgerRegistrySection::onMount() { reload(); }

// The body is not touched here: during a reload the old list or error stays in view until the new
// load ends.
void OvrinFinanceLedgerRegistrySection::reload() { spawn(load(++generation_)); }

engine::Future<void> OvrinFinanceLedgerRegistrySection::load(std::uint64_t generation) {
    std::optional<std::vector<LedgerConnectionRow>> rows;
    std::optional<std::string> failure;
    // The wait for the client is inside the try as well, so a failure there, in the request or in
    // reading the reply ends as text in the section.
    try {
        std::shared_ptr<HttpClientWrapper> http = co_await read(httpClientProvider.future());
        rows = co_await fetchLedgerConnections(std::move(http));
    } catch (...) {
        failure = "Failed to load ledger connections: " + userErrorText(std::current_exception());
    }
    // With two quick clicks the loads are numbered 1 and 2 and generation_ is 2. Load 1 is then
    // dropped whether it ends before or after load 2.
    if (generation != generation_) co_return;
    if (rows) {
        rows_ = std::move(rows);
        error_.reset();
    } else {
        // rows_ is kept on failure, so the header still shows the count of the last good load
        // while the body shows the error.
        error_ = std::move(failure);
    }
    showBody();
}

void OvrinFinanceLedgerRegistrySection::showBody() {
    // get_children returns a separate vector, so deleting while looping over it is fine; deleting
    // a gtkmm widget also takes it out of its container.
    for (Gtk::Widget* old : body_->get_children()) delete old;
    if (rows_) {
        count_->set_text(ledgerConnectionCountText(rows_->size()));
        count_->show();
    } else {
        count_->hide();
    }
    // The error is tested first because rows from an earlier load may still be set; tested later,
    // it would be hidden behind the old list.
    if (error_) {
        auto* text = plainLabel(*error_, "ledger-registry-error");
        style_->add(*text, "integrations-error");
        body_->pack_start(*text, false, false);
        auto* retry = Gtk::manage(new Gtk::Button("Retry"));
        retry->set_name("ledger-registry-retry");
        retry->set_halign(Gtk::ALIGN_START);
        retry->signal_clicked().connect([this] { reload(); });
        body_->pack_start(*retry, false, false);
    } else if (!rows_) {
        auto* spinner = Gtk::manage(new Gtk::Spinner());
        spinner->set_name("ledger-registry-progress");
        spinner->set_halign(Gtk::ALIGN_START);
        spinner->start();
        body_->pack_start(*spinner, false, false);
    } else if (rows_->empty()) {
        auto* text = plainLabel(kEmptyText, "ledger-registry-empty");
        style_->add(*text, "integrations-muted");
        body_->pack_start(*text, false, false);
    } else {
        int index = 0;
        for (const LedgerConnectionRow& row : *rows_) {
            auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
            auto* provider = plainLabel(row.provider, "ledger-connection-provider");
            style_->add(*provider, "integrations-title");
            column->pack_start(*provider, false, false);
            auto* status = plainLabel(row.status, "ledger-connection-status");
            style_->add(*status, "integrations-muted");
            column->pack_start(*status, false, false);
            auto* project = plainLabel(ledgerProjectText(row.projectName), "ledger-connection-project");
            style_->add(*project, "integrations-muted");
            column->pack_start(*project, false, false);
            auto* card = Gtk::manage(new ContentCard(*column, {.padding = EdgeInsets::all(12), .margin = EdgeInsets::all(0)}));
            // Numbered by position from 0, so a card's name can mean another connection after a
            // reload.
            card->set_name("ledger-connection-" + std::to_string(index++));
            body_->pack_start(*card, false, false);
        }
    }
    // Widgets start hidden in GTK 3, and the constructor's show_all ran before these were made.
    body_->show_all();
}

}  // namespace vondi
