/*
 * Shows one of three views stacked in a vertical box: a spinner, an error with a retry button, or
 * the scrolling list. Each change of the controller's state runs update(), which asks
 * integrationsPageContent() what to show and switches the views. The list is built the first time
 * it is needed and never taken down, so listShown_ goes from false to true once and from then on
 * errors appear above the list. The first load starts only after the first frame; until then
 * loadRequested_ keeps the page on the spinner.
 */
#include "vondi_common/settings/widgets/integrations_settings.h"

#include "vondi_common/error/user_error_text.h"
#include "vondi_common/project_management/toasts/project_management_toasts.h"
#include "vondi_common/providers/integrations/integrations_provider.h"
#include "vondi_common/services/integration_registry.h"
#include "vondi_common/settings/widgets/integration_cards/integration_card.h"
#include "vondi_common/settings/widgets/integration_cards/integration_card_rules.h"
#include "vondi_common/settings/widgets/integration_cards/integrations_style.h"
#include "vondi_common/settings/widgets/ovrin_finance_ledger_registry_section.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/widgets/cards/app_card.h"

#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>

#include <utility>

namespace vondi {

namespace {

// Serves both as the space between the list's cards and as the margin above and below the error
// view.
constexpr int kPageGap = 16;
constexpr int kPageWidePadding = 24;
constexpr int kPageNarrowPadding = 16;

}  // namespace

IntegrationsSettings::IntegrationsSettings(engine::Ref ref, UrlOpener urlOpener)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 0), urlOpener_(std::move(urlOpener)) {
    // The settings screen and its tests find the tab's body by this name.
    set_name("IntegrationsSettings");
    // No callback is needed: the page takes its theme colours from the stylesheet alone, and the
    // cards have styles of their own.
    style_ = std::make_unique<IntegrationsStyle>(*this);

    auto* spinner = Gtk::manage(new Gtk::Spinner());
    spinner->set_name("integrations-progress");
    spinner->set_size_request(32, 32);
    spinner->set_halign(Gtk::ALIGN_CENTER);
    spinner->set_valign(Gtk::ALIGN_CENTER);
    spinner->start();
    progress_ = spinner;
    // Spinner and error view are packed here and the list later by buildList(), which is what
    // places the error above the list.
    pack_start(*progress_, true, true);
    progress_->show();

    errorView_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
    errorView_->set_name("integrations-error");
    errorView_->set_halign(Gtk::ALIGN_CENTER);
    errorView_->set_valign(Gtk::ALIGN_CENTER);
    errorView_->set_margin_top(kPageGap);
    errorView_->set_margin_bottom(kPageGap);
    Gtk::Widget* icon = Gtk::manage(Glib::wrap(materialIcon("error_outline", 48)));
    icon->set_name("integrations-error-icon");
    style_->add(*icon, "integrations-error");
    errorView_->pack_start(*icon, false, false);
    auto* title = Gtk::manage(new Gtk::Label("Error loading integrations"));
    title->set_name("integrations-error-title");
    style_->add(*title, "integrations-title");
    errorView_->pack_start(*title, false, false);
    errorText_ = Gtk::manage(new Gtk::Label());
    errorText_->set_name("integrations-error-text");
    errorText_->set_justify(Gtk::JUSTIFY_CENTER);
    errorText_->set_line_wrap(true);
    errorText_->set_max_width_chars(60);
    // Error words may hold characters such as < or &, which must appear as they are and not be
    // parsed as markup.
    errorText_->set_use_markup(false);
    style_->add(*errorText_, "integrations-muted");
    errorView_->pack_start(*errorText_, false, false);
    auto* retry = Gtk::manage(new Gtk::Button("Retry"));
    retry->set_name("integrations-retry");
    retry->set_halign(Gtk::ALIGN_CENTER);
    // The click changes no view itself; whatever the load does to the controller's state comes
    // back through the listener in onMount().
    retry->signal_clicked().connect([this] { spawn(read(integrationsControllerProvider.notifier())->loadIntegrations()); });
    errorView_->pack_start(*retry, false, false);
    errorView_->show_all();
    // Must follow show_all(), which would otherwise skip this view and leave its children hidden
    // when setErrorView() shows it.
    errorView_->set_no_show_all(true);
    errorView_->hide();
    pack_start(*errorView_, false, false);
}

// Defined where IntegrationsStyle is a full type, which the unique_ptr needs to delete it.
IntegrationsSettings::~IntegrationsSettings() = default;

void IntegrationsSettings::onMount() {
    // Fires at once, before any load was requested, so the page begins with the spinner even if
    // the controller already holds a list.
    listen(integrationsControllerProvider, [this](const IntegrationsState&) { update(); }, {.fireImmediately = true});
    // Lets the page paint once before loading starts. The subscription is kept in a member so that
    // it lives as long as the page.
    firstFrame_ = afterFrame([this] {
        loadRequested_ = true;
        spawn(read(integrationsControllerProvider.notifier())->loadIntegrations());
        // loadRequested_ is not part of the controller's state, so a change to it reaches the
        // views only through this call.
        update();
    });
    signal_size_allocate().connect([this](Gtk::Allocation&) {
        // Only a change of width class queues work. applyNarrow() measures again when it runs, so
        // it uses the width of that moment and not the one seen here.
        if (narrow_ == ProjectManagementBuildContextExtensions::isMobile(*this)) return;
        // Not while GTK lays out: the new space takes effect on the next turn.
        Glib::signal_idle().connect_once(sigc::mem_fun(*this, &IntegrationsSettings::applyNarrow));
    });
}

void IntegrationsSettings::update() {
    const IntegrationsState& state = read(integrationsControllerProvider);
    // Until the page's own load starts, it waits for it.
    const bool loading = state.isLoading || !loadRequested_;
    // With listShown_ false and an error, a running load still gives the spinner; the error shows
    // once loading is over.
    const auto content = integrationsPageContent(loading, state.error.has_value(), listShown_);
    switch (content) {
    case IntegrationsPageContent::progress:
        setErrorView(std::nullopt);
        progress_->show();
        return;
    case IntegrationsPageContent::errorOnly:
        progress_->hide();
        setErrorView(state.error);
        return;
    case IntegrationsPageContent::errorAboveList:
    case IntegrationsPageContent::list:
        progress_->hide();
        // Only the plain list case can arrive here without a list, because errorAboveList requires
        // listShown_ to be true.
        if (!listShown_) buildList();
        setErrorView(content == IntegrationsPageContent::errorAboveList ? state.error : std::nullopt);
        return;
    }
}

// No error hides the view and leaves its old text in place, to be overwritten by the next one. The
// packing is set on each showing because the same view serves before and after the list exists.
void IntegrationsSettings::setErrorView(const std::optional<std::string>& error) {
    if (!error) {
        errorView_->hide();
        return;
    }
    // The controller's text keeps the error class and code for the log; the user reads its words.
    const std::string words = plainErrorWords(*error);
    if (errorText_->get_text() != words) errorText_->set_text(words);
    // In place of the list it takes the page's height; above the list only its own.
    gtk_box_set_child_packing(gobj(), GTK_WIDGET(errorView_->gobj()), !listShown_, !listShown_, 0, GTK_PACK_START);
    errorView_->set_valign(listShown_ ? Gtk::ALIGN_START : Gtk::ALIGN_CENTER);
    errorView_->show();
}

// Runs once per page. GTK owns the widgets through Gtk::manage, and the members are plain pointers
// into that tree.
void IntegrationsSettings::buildList() {
    // Set first, so an update() that runs while the list is being built cannot build a second one.
    listShown_ = true;
    scroller_ = Gtk::manage(new Gtk::ScrolledWindow());
    scroller_->set_name("integrations-scroller");
    // Without horizontal scrolling the column keeps to the page's width, which makes the long
    // labels wrap.
    scroller_->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    column_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, kPageGap));
    column_->set_name("integrations-column");

    intro_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    auto* heading = Gtk::manage(new Gtk::Label("Integrations"));
    heading->set_name("integrations-heading");
    heading->set_xalign(0);
    style_->add(*heading, "integrations-heading");
    intro_->pack_start(*heading, false, false);
    auto* lead = Gtk::manage(
        new Gtk::Label("Connect Quillory with your business tools to streamline workflows and export data."));
    lead->set_name("integrations-intro-text");
    lead->set_xalign(0);
    lead->set_line_wrap(true);
    style_->add(*lead, "integrations-muted");
    intro_->pack_start(*lead, false, false);
    column_->pack_start(*Gtk::manage(new ContentCard(*intro_, {.padding = EdgeInsets::all(0), .margin = EdgeInsets::all(0)})),
                        false, false);

    // Placed between the intro and the integration cards, and built once like them.
    auto* ledger = Gtk::manage(new OvrinFinanceLedgerRegistrySection(scopes().ref()));
    column_->pack_start(*ledger, false, false);

    for (const std::string& id : IntegrationRegistry::availableIntegrations()) {
        auto* card = Gtk::manage(new IntegrationCard(scopes().ref(), id, urlOpener_));
        // These pointers stay valid because the page never removes a card from the column.
        cards_.push_back(card);
        column_->pack_start(*card, false, false);
    }
    scroller_->add(*column_);
    // The cards opt out of show_all() and decide on their own visibility, so one the registry
    // cannot build stays hidden here.
    scroller_->show_all();
    pack_start(*scroller_, true, true);
    // A size check before the list existed may have stored narrow_ already. In a narrow window it
    // would hold true, applyNarrow() would return early, and the new intro would keep margins of 0
    // instead of 16.
    narrow_.reset();
    applyNarrow();
}

void IntegrationsSettings::applyNarrow() {
    const bool narrow = ProjectManagementBuildContextExtensions::isMobile(*this);
    if (narrow_ == narrow) return;
    narrow_ = narrow;
    // Before the list is built there is nothing to pad, so only the flag is stored.
    if (!intro_) return;
    const int padding = narrow ? kPageNarrowPadding : kPageWidePadding;
    intro_->set_margin_start(padding);
    intro_->set_margin_end(padding);
    intro_->set_margin_top(padding);
    intro_->set_margin_bottom(padding);
    // Each card also checks its own size; setNarrow() ignores a value it already has, so the two
    // routes do not clash.
    for (IntegrationCard* card : cards_) card->setNarrow(narrow);
}

}  // namespace vondi
