/*
 * Shows an assessment's site visits as cards under a counting header, with buttons to start or
 * attach a visit when the section is editable. Mounting starts a listener on the assessment's
 * visit list, and each value it delivers decides between the loading bar, the error line and the
 * cards. Clicks spawn coroutines that open a visit or run an action on it; opening one invalidates
 * the list afterwards, so changes come back through the same listener. After waiting, these
 * coroutines check that the section is still mapped before they touch it again.
 */
#include "app/screens/inspections/site_visit_cards_section.h"

#include "app/core/build_context_extensions.h"
#include "app/screens/assessments/widgets/attach_existing_site_visits.h"
#include "app/screens/inspections/assessment/site_visit_card.h"
#include "app/screens/inspections/assessment/site_visit_card_rules.h"
#include "app/screens/inspections/inspection_screen.h"
#include "app/screens/inspections/inspection_screen_state.h"
#include "app/screens/inspections/jobs/inspection_job_actions.h"
#include "app/screens/inspections/list/inspection_list_rules.h"
#include "app/services/inspection/inspection_controller.h"
#include "app/services/inspection/inspection_providers.h"
#include "app/services/providers/inspection_provider.h"
#include "app/widgets/shared/view_context.h"
#include "engine/router/router_view.h"
#include "engine/state/async_value.h"
#include "vondi_common/theme/icons/lucide_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/widgets/plain_label.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <glibmm/main.h>
#include <gtkmm/progressbar.h>

#include <unordered_set>

namespace quillory {

namespace {

// The limit itself is not compact: 479 pixels shows icons only, 480 shows icon and text.
constexpr int kCompactWidth = 480;
constexpr char32_t kPlusGlyph = 0xE13D;  // plus
constexpr char32_t kLinkGlyph = 0xE102;  // link

void setButtonFace(Gtk::Button& button, char32_t icon, const std::string& text, bool compact) {
    // A button holds a single child, so the old face has to go before the new one is added.
    if (Gtk::Widget* child = button.get_child()) button.remove();
    auto* face = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    face->pack_start(*Gtk::manage(Glib::wrap(vondi::lucideIcon(icon, 16))), false, false);
    button.set_relief(compact ? Gtk::RELIEF_NONE : Gtk::RELIEF_NORMAL);
    // Compact buttons are as small as their icon: the section fits a narrow pane.
    vondi::setOwnStylesheet(button, "site-visits-button",
                            compact ? "button { padding: 4px; min-width: 0; min-height: 0; }" : "button {}");
    if (compact) {
        // With no label in the compact face, the tooltip is the only place the button's text
        // appears.
        button.set_tooltip_text(text);
    } else {
        // Its text gives way first, so a shrinking pane reaches the compact width.
        Gtk::Label* label = vondi::plainLabel(text, "");
        label->set_ellipsize(Pango::ELLIPSIZE_END);
        face->pack_start(*label, true, true);
        button.set_tooltip_text("");
        button.set_has_tooltip(false);
    }
    button.add(*face);
    face->show_all();
}

}  // namespace

engine::Future<std::optional<InspectionRouteResult>> openSiteVisit(Gtk::Widget& context, engine::Ref ref,
                                                                   InspectionTarget target,
                                                                   std::optional<std::string> jobLabel) {
    // Copied first because target is moved into the call below and can't be relied on afterwards.
    const std::optional<std::string> assessment = target.assessment;
    std::optional<InspectionRouteResult> result =
        co_await openInspectionScreen(context, std::move(target), std::nullopt, std::move(jobLabel));
    // Runs after the screen closes whether or not it gave a result, since a visit may have changed
    // without one.
    if (assessment) ref.invalidate(assessmentInspectionsProvider(*assessment));
    co_return result;
}

// Creates every part up front, and showVisits later only toggles and fills them. The buttons exist
// only in an editable section, so a null newButton_ marks a read-only one for the other methods.
// Clicks and data are connected in onMount, not here.
SiteVisitCardsSection::SiteVisitCardsSection(engine::Ref ref, SiteVisitCardsSectionInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 8), inputs_(std::move(inputs)) {
    set_name("site-visits-section");
    // Shown (so it mounts, and shows when placed in a shown panel, as the
    // editable one that replaces a read-only one is) but empty until the
    // visits are known: no space taken.
    show();
    auto* headerRow = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
    headerRow_ = headerRow;
    headerRow->set_name("site_visits_header_row");
    // The same height with or without actions.
    headerRow->set_size_request(-1, 36);
    header_ = vondi::plainLabel(siteVisitSectionHeader(0), "site_visits_header");
    header_->set_xalign(0);
    header_->set_valign(Gtk::ALIGN_CENTER);
    header_->set_ellipsize(Pango::ELLIPSIZE_END);
    vondi::setOwnStylesheet(*header_, "site-visits-header", "label { font-weight: 600; }");
    headerRow->pack_start(*header_, true, true);
    actions_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 2));
    if (inputs_.editable) {
        newButton_ = Gtk::manage(new Gtk::Button());
        newButton_->set_name("site-visits-new");
        attachButton_ = Gtk::manage(new Gtk::Button());
        attachButton_->set_name("site-visits-attach");
        actions_->pack_start(*newButton_, false, false);
        actions_->pack_start(*attachButton_, false, false);
        // Compact until the width is known: the section asks for no more than it gets.
        layoutActions(0);
    }
    headerRow->pack_end(*actions_, false, false);
    headerRow->show_all();
    // Must follow show_all, which does nothing on a widget that has this flag. From here on a
    // parent's show_all can't reveal a header that showVisits has hidden; the flag does the same
    // for the bar, the error and the cards.
    headerRow->set_no_show_all(true);
    // Editable shows its header at once, so what is below does not move when the visits arrive.
    headerRow->set_visible(inputs_.editable && !inputs_.assessmentId.empty());
    pack_start(*headerRow, false, false);

    loading_ = Gtk::manage(new Gtk::ProgressBar());
    loading_->set_name("site_visits_loading");
    loading_->set_no_show_all(true);
    // A bar asks for no width of its own: the section fits narrow panes.
    vondi::setOwnStylesheet(*loading_, "site-visits-loading",
                            "progressbar, progressbar trough, progressbar progress { min-width: 0; }");
    pack_start(*loading_, false, false);
    error_ = vondi::plainLabel("", "site_visits_error");
    error_->set_xalign(0);
    error_->set_line_wrap(true);
    error_->set_no_show_all(true);
    vondi::setOwnStylesheet(*error_, "site-visits-error", "label { color: @error_color; }");
    pack_start(*error_, false, false);
    cards_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    cards_->set_name("site_visits_cards");
    cards_->set_no_show_all(true);
    pack_start(*cards_, false, false);

    // Changed after the allocation, not inside it: a resize queued there would be dropped.
    signal_size_allocate().connect(
        [this](Gtk::Allocation& allocation) {
            const bool compact = allocation.get_width() < kCompactWidth;
            // Allocations come often while a pane is resized, so nothing is queued for a read-only
            // section, for an unchanged mode, or while an earlier relayout still waits.
            if (!newButton_ || compact_ == compact || relayout_.connected()) return;
            relayout_ = Glib::signal_idle().connect([this] {
                // Reads the width again, as it may have changed between the allocation and this
                // idle call.
                layoutActions(get_allocated_width());
                // Returning false makes the idle handler run once, which also frees relayout_ for
                // the next change.
                return false;
            });
        },
        false);
}

// The idle handler captures this, so a waiting one must not outlive the section.
SiteVisitCardsSection::~SiteVisitCardsSection() { relayout_.disconnect(); }

// Rebuilds the faces only when the width crosses the limit: going from 700 to 500 does nothing,
// going on to 470 swaps both buttons to icons.
void SiteVisitCardsSection::layoutActions(int width) {
    if (!newButton_) return;
    const bool compact = width < kCompactWidth;
    if (compact_ == compact) return;
    compact_ = compact;
    setButtonFace(*newButton_, kPlusGlyph, "New site visit", compact);
    setButtonFace(*attachButton_, kLinkGlyph, "Attach existing", compact);
}

// Without an assessment id nothing is connected, so the section stays empty.
void SiteVisitCardsSection::onMount() {
    if (inputs_.assessmentId.empty()) return;
    if (newButton_) {
        newButton_->signal_clicked().connect(
            [this] { spawn(open(InspectionTarget{.record = std::nullopt, .assessment = inputs_.assessmentId})); });
        attachButton_->signal_clicked().connect(
            [this] { spawn(attachExistingSiteVisits(viewContextOf(*this), ref(), inputs_.assessmentId)); });
    }
    // Firing immediately draws the provider's current state at once instead of waiting for its
    // next change.
    listen(assessmentInspectionsProvider(inputs_.assessmentId),
           [this](const engine::AsyncValue<std::vector<InspectionSummary>>& value) { showVisits(value); },
           {.fireImmediately = true});
}

// Visits win over errors: when a value carries both, the cards stay and no error shows. Failed
// therefore means no visits, an error, and no load in progress.
void SiteVisitCardsSection::showVisits(const engine::AsyncValue<std::vector<InspectionSummary>>& value) {
    const std::vector<InspectionSummary>* visits = value.valueOrNull();
    const bool failed = !visits && value.hasError() && !value.isLoading();
    const std::size_t count = visits ? visits->size() : 0;
    // A read-only section takes no space while it loads or has no visits, so the loading bar only
    // ever shows in an editable one. Returning here leaves cardsById_ alone, and its cards wait in
    // the hidden box for the next value.
    if (!inputs_.editable && count == 0 && !failed) {
        for (Gtk::Widget* part : std::initializer_list<Gtk::Widget*>{headerRow_, loading_, error_, cards_}) part->hide();
        return;
    }
    headerRow_->show();
    cards_->show();
    header_->set_text(siteVisitSectionHeader(count));
    loading_->set_visible(!visits && !failed);
    if (!visits && !failed) loading_->pulse();
    error_->set_visible(failed);
    if (failed) error_->set_text("Could not load site visits: " + vondi::errorText(value.error()));

    // Cards keyed by visit id: a refresh updates them in place.
    std::map<std::string, SiteVisitCard*> kept;
    // Going from visits A, B to B, C: B moves from cardsById_ to kept and is updated, C gets a new
    // card, and A, still in cardsById_ after the loop, is removed.
    int position = 0;
    if (visits) {
        for (const InspectionSummary& visit : *visits) {
            // A repeated id keeps its first card. Its entry has already left cardsById_, so going
            // on would build a second card and lose track of the first.
            if (kept.count(visit.id)) continue;
            SiteVisitCard* card = nullptr;
            if (auto at = cardsById_.find(visit.id); at != cardsById_.end()) {
                card = at->second;
                cardsById_.erase(at);
                card->update(visit);
            } else {
                // The callbacks run long after this loop, so they hold the id by value and not a
                // reference into the list.
                const std::string id = visit.id;
                card = Gtk::manage(new SiteVisitCard(
                    visit, inputs_.assessmentId, inputs_.editable,
                    {.onOpen = [this, id] { spawn(open(InspectionTarget{.record = id, .assessment = inputs_.assessmentId})); },
                     .onAction = [this, id](InspectionJobAction action) { spawn(runCardAction(id, action)); }}));
                cards_->pack_start(*card, false, false);
                card->show();
            }
            // Applies to reused and new cards alike, so the box follows the list's order even when
            // visits have swapped places.
            cards_->reorder_child(*card, position++);
            kept[visit.id] = card;
        }
    }
    // Managed: removing a card from the box destroys it.
    for (auto& [id, card] : cardsById_) cards_->remove(*card);
    // Replacing the map also drops the pointers to the cards just destroyed.
    cardsById_ = std::move(kept);
}

// A result for this assessment goes to onOpen with its session id; one for another assessment
// sends the router to that assessment instead. No result, or a section no longer mapped, ends it
// quietly.
engine::Future<void> SiteVisitCardsSection::open(InspectionTarget target) {
    std::optional<InspectionRouteResult> result = co_await openSiteVisit(*this, ref(), std::move(target), inputs_.assessmentName);
    if (!result || !get_mapped()) co_return;
    if (result->assessmentId == inputs_.assessmentId) {
        if (inputs_.onOpen) inputs_.onOpen(result->sessionId);
        co_return;
    }
    if (std::shared_ptr<engine::Router> router = engine::routerOf(*this)) {
        router->go(generatedAssessmentLocation(result->assessmentId));
    }
}

// The parameters are taken by value so they live in the coroutine's frame: a list update may
// destroy the card whose callback started this while it waits.
engine::Future<void> SiteVisitCardsSection::runCardAction(std::string visitId, InspectionJobAction action) {
    InspectionTarget target{.record = visitId, .assessment = inputs_.assessmentId};
    // Keeps the session alive while the action runs; released on every path.
    engine::ListenerHandle keep = ref().listen(inspectionProvider(target), [](const InspectionSession&) {});
    struct Release {
        engine::ListenerHandle& handle;
        ~Release() { handle.close(); }
    } release{keep};
    auto controller = ref().read(inspectionProvider(target).notifier());
    // Refreshes before acting, so the check for a record below and the action that follows start
    // from the newly loaded state.
    if (controller) co_await controller->refresh();
    // The wait leaves time for the section to be unmapped or the visit to drop out of the list,
    // and in either case the action is abandoned without a message.
    if (!get_mapped() || !cardsById_.count(visitId)) co_return;
    if (!controller || !controller->state().record) {
        const std::optional<std::string> error = controller ? controller->state().error : std::nullopt;
        BuildContextExtensions::showErrorToast(*this, "Could not load the site visit: " + error.value_or("not found"));
        co_return;
    }
    // Awaited rather than spawned, so the listener handle stays open until the action has
    // finished.
    co_await runInspectionJobAction(*this, ref(), std::move(target), action);
}

}  // namespace quillory
