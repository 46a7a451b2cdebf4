/*
 * Draws one integration as a card whose header is always built and whose settings body lives only
 * between an expand and a collapse. The constructor builds the widget tree with empty texts, and
 * update() fills it from two sources: the integration's own record and the controller's state,
 * which decides the active look and the badge. Provider changes, theme changes and toggles all end
 * in update(), which redraws from current values and so can run at any time and in any order.
 * Padding is kept apart from this: setNarrow() alone sets it, called by the page or by the card's
 * own size check.
 */
#include "vondi_common/settings/widgets/integration_cards/integration_card.h"

#include "vondi_common/project_management/toasts/project_management_toasts.h"
#include "vondi_common/providers/integrations/integrations_provider.h"
#include "vondi_common/services/integration_registry.h"
#include "vondi_common/settings/widgets/integration_cards/integration_card_rules.h"
#include "vondi_common/settings/widgets/integration_cards/integration_settings_cards.h"
#include "vondi_common/settings/widgets/integration_cards/integrations_style.h"
#include "vondi_common/theme/extensions/app_decorations.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/app_colors.h"
#include "vondi_common/widgets/cards/app_card.h"
#include "vondi_common/widgets/cards/card_surface.h"

#include <glibmm/main.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/separator.h>

#include <utility>

namespace vondi {

namespace {

// The tile behind the icon is a square of this side; the 22-pixel icon is centred in it.
constexpr int kTileSize = 40;
// These paddings become margins of column_ on all four sides, so they frame the header and the
// settings body alike.
constexpr int kCardWidePadding = 20;
constexpr int kCardNarrowPadding = 12;

// Wraps the C widget from materialIcon() as a managed one, so the container it is packed into owns
// it. It is shown here because update() packs icons long after the constructor's show_all() has
// run.
Gtk::Widget* iconOf(const std::string& name, int size) {
    Gtk::Widget* icon = Gtk::manage(Glib::wrap(materialIcon(name, size)));
    icon->set_halign(Gtk::ALIGN_CENTER);
    icon->set_valign(Gtk::ALIGN_CENTER);
    icon->show();
    return icon;
}

}  // namespace

// The style must exist before buildHeader(), which registers each label with it. Its callback can
// reach update() only once the style reports a change, and update() guards against a header that
// is not built yet.
IntegrationCard::IntegrationCard(engine::Ref ref, std::string integrationId, UrlOpener urlOpener)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 0),
      integrationId_(std::move(integrationId)),
      urlOpener_(std::move(urlOpener)) {
    set_name("integration-card-box-" + integrationId_);
    style_ = std::make_unique<IntegrationsStyle>(*this, [this] { update(); });
    column_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    buildHeader();
    // The surface itself has no padding, because setNarrow() supplies it through column_'s
    // margins; padding here would add to that.
    auto* card = Gtk::manage(new ContentCard(*column_, {.padding = EdgeInsets::all(0), .margin = EdgeInsets::all(0)}));
    pack_start(*card, false, false);
    // Keeps a show_all() on a parent, such as the page's scroller, from revealing a card that has
    // to stay hidden. It would also stop show_all() on this widget, so the inner card is shown on
    // its own below.
    set_no_show_all(true);
    card->show_all();
    // narrow_ is still empty, which differs from false, so this call does apply the wide padding
    // of 20.
    setNarrow(false);
    // An id the registry cannot build takes no space, and never mounts.
    if (IntegrationRegistry::build(integrationId_, nullptr)) show();
}

// Defined here because the header only forward-declares IntegrationsStyle, and the unique_ptr
// needs the full type to delete it.
IntegrationCard::~IntegrationCard() = default;

// Lays out tile, texts and arrow in one row inside an event box. Texts, tile icon and arrow stay
// empty until update() supplies them.
void IntegrationCard::buildHeader() {
    header_ = Gtk::manage(new Gtk::EventBox());
    header_->set_name("integration-card-" + integrationId_);
    // Without a visible window the event box catches clicks but paints no background over the card
    // surface.
    header_->set_visible_window(false);
    header_->add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
    header_->signal_button_release_event().connect([this](GdkEventButton* event) {
        // Other buttons return false, so their events travel on to the parent widgets. Only the
        // header listens: the settings body is packed beside it in column_, so a click there does
        // not collapse the card.
        if (event->button != 1) return false;
        setExpanded(!expanded_);
        return true;
    });
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    tile_ = Gtk::manage(new CardSurface());
    tile_->set_name("integration-card-tile-" + integrationId_);
    tile_->set_size_request(kTileSize, kTileSize);
    tile_->set_valign(Gtk::ALIGN_CENTER);
    row->pack_start(*tile_, false, false);

    auto* texts = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
    auto* nameRow = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    title_ = Gtk::manage(new Gtk::Label());
    title_->set_name("integration-card-name-" + integrationId_);
    title_->set_xalign(0);
    style_->add(*title_, "integrations-title");
    nameRow->pack_start(*title_, false, false);

    badge_ = Gtk::manage(new CardSurface());
    badge_->set_name("integration-card-badge-" + integrationId_);
    badge_->set_valign(Gtk::ALIGN_CENTER);
    auto* badgeRow = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
    Gtk::Widget* check = iconOf("check_circle", 14);
    style_->add(*check, "integrations-badge");
    badgeRow->pack_start(*check, false, false);
    badgeText_ = Gtk::manage(new Gtk::Label());
    badgeText_->set_name("integration-card-badge-text-" + integrationId_);
    style_->add(*badgeText_, "integrations-badge");
    badgeRow->pack_start(*badgeText_, false, false);
    badge_->pack_start(*badgeRow, false, false);
    // The badge stays out of the constructor's show_all() until update() finds a text for it. Its
    // contents are therefore shown separately here; otherwise badge_->show() would reveal an empty
    // surface.
    badge_->set_no_show_all(true);
    badgeRow->show_all();
    nameRow->pack_start(*badge_, false, false);
    texts->pack_start(*nameRow, false, false);

    description_ = Gtk::manage(new Gtk::Label());
    description_->set_name("integration-card-description-" + integrationId_);
    description_->set_xalign(0);
    description_->set_line_wrap(true);
    style_->add(*description_, "integrations-muted");
    texts->pack_start(*description_, false, false);
    // The texts take all spare width, which keeps the arrow at the far end and lets the
    // description wrap.
    row->pack_start(*texts, true, true);

    arrowHolder_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
    arrowHolder_->set_valign(Gtk::ALIGN_CENTER);
    row->pack_end(*arrowHolder_, false, false);
    header_->add(*row);
    column_->pack_start(*header_, false, false);
}

void IntegrationCard::onMount() {
    // The record supplies icon, name and description; the controller's state supplies the count
    // and the enabled flag. Both listeners fire at once, so the card is filled as soon as it
    // mounts.
    listen(integrationProvider(integrationId_), [this](const IntegrationPtr&) { update(); }, {.fireImmediately = true});
    listen(integrationsControllerProvider, [this](const IntegrationsState&) { update(); }, {.fireImmediately = true});
    // Runs on every layout pass, so it queues work only when the width class really changes.
    // Should several passes queue the same value, setNarrow() drops the repeats.
    signal_size_allocate().connect([this](Gtk::Allocation&) {
        const bool narrow = ProjectManagementBuildContextExtensions::isMobile(*this);
        if (narrow_ == narrow) return;
        // Not while GTK lays out: the new space takes effect on the next turn.
        Glib::signal_idle().connect_once(sigc::bind(sigc::mem_fun(*this, &IntegrationCard::setNarrow), narrow));
    });
}

void IntegrationCard::setNarrow(bool narrow) {
    // An empty narrow_ equals neither true nor false, so the first call always gets through.
    // Later, with narrow_ at false, another false stops here and true moves the margins from 20 to
    // 12.
    if (narrow_ == narrow) return;
    narrow_ = narrow;
    const int padding = narrow ? kCardNarrowPadding : kCardWidePadding;
    column_->set_margin_start(padding);
    column_->set_margin_end(padding);
    column_->set_margin_top(padding);
    column_->set_margin_bottom(padding);
}

// Redraws everything outside the settings body from current provider values. Widgets are replaced
// only where their content changed, so repeated calls are cheap.
void IntegrationCard::update() {
    // The style's callback can call this before buildHeader() has made the labels.
    if (!title_) return;
    IntegrationPtr record = read(integrationProvider(integrationId_));
    // With no record from the provider the card still shows what the registry knows of this id.
    // Only when both give nothing does it hide.
    if (!record) record = IntegrationRegistry::build(integrationId_, nullptr);
    if (!record) {
        hide();
        return;
    }
    const IntegrationsState& state = read(integrationsControllerProvider);
    const bool active = state.hasEnabledInstance(integrationId_);
    // The tile and badge decorations take theme colours directly, not through the stylesheet, so
    // they have to be set again on a theme change. This is why the style's callback is update().
    const AppThemeData& theme = appThemeOf(*this);
    const auto decorations = dec(theme);
    const ColorScheme& scheme = theme.colorScheme;

    if (iconName_ != record->icon() || !icon_) {
        // Deleting a managed widget also takes it out of the tile, so the tile holds one icon at a
        // time. On the first run icon_ is null and the delete does nothing.
        delete icon_;
        iconName_ = record->icon();
        icon_ = iconOf(iconName_, 22);
        icon_->set_name("integration-card-icon-" + integrationId_);
        tile_->pack_start(*icon_, true, true);
    }
    auto iconStyle = icon_->get_style_context();
    // The opposite class must go first: an icon kept from an inactive state would otherwise hold
    // on to the 0.5 opacity of integrations-dim after turning active.
    iconStyle->remove_class(active ? "integrations-dim" : "integrations-primary");
    style_->add(*icon_, active ? "integrations-primary" : "integrations-dim");
    tile_->setDecoration(active ? decorations->tintedSurface(scheme.primary, {.radius = CornerRadius::all(8)})
                                : decorations->solidSurface(scheme.surfaceContainerHighest, CornerRadius::all(8)),
                         EdgeInsets::all(0));

    // Setting an equal text again would only cost another layout.
    if (title_->get_text() != record->name()) title_->set_text(record->name());
    if (description_->get_text() != record->description()) description_->set_text(record->description());
    // Empty when no instance is enabled, which hides the badge whatever the count is.
    const auto badge = integrationBadgeText(state.getInstanceCount(integrationId_), active);
    if (badge) {
        badgeText_->set_text(*badge);
        badge_->setDecoration(decorations->tintedSurface(semanticColors(*this).success,
                                                         {.fillAlpha = 0.12, .radius = CornerRadius::all(12)}),
                              EdgeInsets::symmetric(8, 2));
        badge_->show();
    } else {
        badge_->hide();
    }
    const char* arrow = expanded_ ? "expand_less" : "expand_more";
    // The arrow's widget name records which arrow is shown. After an expand the child is still
    // named "expand_more" while "expand_less" is wanted, so it is replaced; an update without a
    // toggle leaves it alone.
    if (arrowHolder_->get_children().empty() || arrowHolder_->get_children().front()->get_name() != arrow) {
        // get_children() returns a copy of the list, so deleting children during the loop does not
        // disturb it.
        for (Gtk::Widget* old : arrowHolder_->get_children()) delete old;
        Gtk::Widget* icon = iconOf(arrow, 24);
        icon->set_name(arrow);
        style_->add(*icon, "integrations-muted");
        arrowHolder_->pack_start(*icon, false, false);
    }
    // Brings the card back if an earlier update hid it for lack of a record.
    show();
}

// Builds the body on each expand and destroys it on each collapse, so nothing typed or loaded in
// it survives a toggle. Calling it with the current state does nothing, which keeps a second body
// from being packed.
void IntegrationCard::setExpanded(bool expanded) {
    if (expanded_ == expanded) return;
    expanded_ = expanded;
    if (expanded_) {
        auto* divider = Gtk::manage(new Gtk::Separator(Gtk::ORIENTATION_HORIZONTAL));
        divider->set_margin_top(16);
        divider->set_margin_bottom(16);
        divider_ = divider;
        settingsCard_ = buildSettingsContent(integrationId_);
        // The header was packed first, so the order from the top is header, divider, settings.
        column_->pack_start(*divider_, false, false);
        column_->pack_start(*settingsCard_, false, false);
        divider_->show();
        settingsCard_->show_all();
    } else {
        // The settings card and what it held go with the collapse.
        delete settingsCard_;
        delete divider_;
        // The widgets are gone, so the pointers must not outlive them: settingsCard() hands this
        // one out.
        settingsCard_ = nullptr;
        divider_ = nullptr;
    }
    // Turns the arrow to match expanded_.
    update();
}

// Returns a managed widget that the caller must pack into a container, which then owns it. The
// accounting cards receive a copy of the opener, so this card keeps its own for the next expand.
Gtk::Widget* IntegrationCard::buildSettingsContent(const std::string& integrationId) {
    switch (integrationSettingsBodyFor(integrationId)) {
    case IntegrationSettingsBody::fergus: return Gtk::manage(new FergusIntegrationSettings());
    case IntegrationSettingsBody::xero: return Gtk::manage(new XeroIntegrationSettings(urlOpener_));
    case IntegrationSettingsBody::quickbooks: return Gtk::manage(new QuickBooksIntegrationSettings(urlOpener_));
    case IntegrationSettingsBody::myob: return Gtk::manage(new MyobIntegrationSettings(urlOpener_));
    case IntegrationSettingsBody::primeEco: return Gtk::manage(new PrimeEcoIntegrationSettings());
    case IntegrationSettingsBody::dizaredezed: return Gtk::manage(new DizaredezedIntegrationSettings());
    case IntegrationSettingsBody::unavailable: break;
    }
    // Reached for ids without a settings card: the user can still expand the card and reads why it
    // is empty.
    auto* text = Gtk::manage(new Gtk::Label(kIntegrationSettingsUnavailable));
    text->set_name("integration-card-unavailable");
    text->set_xalign(0);
    style_->add(*text, "integrations-muted");
    return text;
}

}  // namespace vondi
