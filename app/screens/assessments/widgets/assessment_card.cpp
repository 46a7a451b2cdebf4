/*
 * Shows one assessment as a card with owner, type and status, and carries out what its menu
 * offers. The card is built once in the constructor, with colours from the theme and edit rights
 * from the permissions at that moment. A menu choice comes back as a string, which
 * onMenuSelected() turns into an action. Most actions are tasks spawned on the card and report
 * through toasts and the callbacks in its options. Duplication is the exception: it may outlast
 * the card, so it runs unattached and works from a tracked handle of the outermost dialog layer.
 */
#include "app/screens/assessments/widgets/assessment_card.h"

#include "app/core/build_context_extensions.h"
#include "app/core/permissions/record_permissions.h"
#include "app/screens/assessments/assessment_display.h"
#include "app/core/send_from/clipboard_copy.h"
#include "app/core/widgets/label_style.h"
#include "app/screens/assessments/widgets/run_assessment_menu_button.h"
#include "app/services/providers/assessment_list_providers.h"
#include "app/services/providers/signed_in_user.h"
#include "app/widgets/shared/components/assessment_creation_dialog.h"
#include "app/widgets/shared/components/dialog_card.h"
#include "app/widgets/shared/components/widget_handle.h"
#include "engine/router/router.h"
#include "engine/router/router_view.h"
#include "engine/state/container.h"
#include "engine/ui/overlay_layer.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/event.h"
#include "vondi_common/models/user.h"
#include "vondi_common/project_management/api/assessments_api.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/icon_glyph.h"
#include "vondi_common/theme/icons/lucide_icons.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/app_colors.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/widgets/confirmation_dialogs.h"

#include <atkmm/object.h>
#include <gtkmm.h>

namespace quillory {

namespace {

// Lucide glyphs of the status pills.
constexpr char32_t kCompletedGlyph = 0xE07C;
// Also drawn on the "Expired" pill, in the muted colour instead of the review colour.
constexpr char32_t kProcessingGlyph = 0xE087;
constexpr char32_t kFailedGlyph = 0xE077;
constexpr char32_t kPublishedGlyph = 0xE0E8;
constexpr char32_t kSubmittedGlyph = 0xE152;
constexpr char32_t kUnderReviewGlyph = 0xE0BA;
constexpr char32_t kRejectedGlyph = 0xE084;
constexpr char32_t kCancelledGlyph = 0xE51D;
constexpr char32_t kArchivedGlyph = 0xE041;
constexpr char32_t kDraftGlyph = 0xE172;
// Used for a missing status and for statuses that statusLook() has no case for.
constexpr char32_t kNotStartedGlyph = 0xE11C;

// Colours a glyph through a style class derived from the colour, and returns the same widget so
// that the call can sit inside pack_start().
Gtk::Widget* tinted(Gtk::Widget* glyph, vondi::Argb color) {
    vondi::applySharedStyle(*glyph, vondi::colorClass("entity-card-ink", color), "color: " + vondi::cssColor(color) + ";");
    return glyph;
}

// One menu line. The value goes into the widget names, and "archive" is special: its icon argument
// is ignored in favour of the Lucide glyph.
Gtk::Widget* menuRow(const std::string& value, const char* icon, const std::string& text, vondi::Argb color) {
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10));
    row->set_name("assessment-menu-" + value);
    // "Archive" shares its glyph with the "Archived" status pill.
    GtkWidget* glyph = value == "archive" ? vondi::lucideIcon(kArchivedGlyph, 18) : vondi::materialIcon(icon, 18);
    row->pack_start(*tinted(Gtk::manage(Glib::wrap(glyph)), color), false, false);
    auto* label = Gtk::manage(new Gtk::Label(text));
    label->set_name("assessment-menu-label-" + value);
    // The copy row's text is the assessment's id, so it must be shown as it is and not parsed as
    // markup.
    label->set_use_markup(false);
    label->set_xalign(0);
    // Cut in the middle, so a long id keeps both its beginning and its end readable.
    label->set_ellipsize(Pango::ELLIPSIZE_MIDDLE);
    setLabelStyle(*label, 14, 400, color);
    row->pack_start(*label, true, true);
    return row;
}

// The card's menu button, which paints its "more" glyph itself: a glyph
// widget in each of a dashboard's many cards cost their layout and styling.
class MoreButton : public Gtk::Button {
public:
    explicit MoreButton(vondi::Argb ink) : ink_(ink) {}

protected:
    // The button has no child, so the base size covers just its padding and border; the glyph's 18
    // px are added on top. With 4 px of padding on each side and nothing else, that gives 8 + 18 =
    // 26. The height works the same way.
    void get_preferred_width_vfunc(int& minimum, int& natural) const override {
        Gtk::Button::get_preferred_width_vfunc(minimum, natural);
        minimum += kGlyph;
        natural += kGlyph;
    }
    void get_preferred_height_vfunc(int& minimum, int& natural) const override {
        Gtk::Button::get_preferred_height_vfunc(minimum, natural);
        minimum += kGlyph;
        natural += kGlyph;
    }
    // GTK may ask for the size in this form too, and the base class's answer would leave the
    // painted glyph out. The given width does not matter, as the glyph has a fixed size.
    void get_preferred_height_for_width_vfunc(int, int& minimum, int& natural) const override {
        get_preferred_height_vfunc(minimum, natural);
    }
    void get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const override {
        get_preferred_width_vfunc(minimum, natural);
    }
    // Read as its tooltip, as the glyph it paints has no text; made only when asked for.
    Glib::RefPtr<Atk::Object> get_accessible_vfunc() override {
        auto accessible = Gtk::Button::get_accessible_vfunc();
        if (accessible) accessible->set_name("Assessment actions");
        return accessible;
    }
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        // The base class paints first, so the hover and pressed backgrounds end up under the
        // glyph.
        Gtk::Button::on_draw(cr);
        const int w = get_allocated_width(), h = get_allocated_height();
        cr->save();
        cr->set_source_rgba(vondi::redOf(ink_) / 255.0, vondi::greenOf(ink_) / 255.0, vondi::blueOf(ink_) / 255.0,
                            vondi::alphaOf(ink_) / 255.0);
        // Integer division keeps the glyph on whole pixels: a width of 26 gives an offset of 4,
        // and so does 27.
        cr->translate((w - kGlyph) / 2, (h - kGlyph) / 2);
        vondi::paintIconGlyph(GTK_WIDGET(gobj()), cr->cobj(),
                              {vondi::kMaterialIconsFamily, "more_vert", "MaterialIcons",
                               vondi::materialIconCodepoint("more_vert"), kGlyph, "material-icon"},
                              kGlyph, kGlyph);
        cr->restore();
        return true;
    }

private:
    static constexpr int kGlyph = 18;
    vondi::Argb ink_;
};

// The name the badge's initial comes from: the user's name, else their e-mail.
std::string ownerName(const vondi::User& user) {
    // A missing name and an empty one are treated alike and fall back to the e-mail; with neither,
    // the result is empty.
    const std::string name = user.name().value_or("");
    return name.empty() ? user.email.value_or("") : name;
}

// The duplication outlives the card: it holds only the root layer, the
// container and what it reports to.
engine::Future<void> duplicate(WidgetHandle root, std::shared_ptr<engine::ProviderContainer> container,
                               vondi::AssessmentPtr original, bool copyLineItems,
                               std::function<void(vondi::AssessmentPtr)> onDuplicated) {
    // Covers two cases at once: a handle whose widget has gone yields null, and the cast of null
    // is null. Without a layer there is nowhere to show progress, and nothing is duplicated.
    auto* layer = dynamic_cast<engine::ui::OverlayLayer*>(root.get());
    if (!layer) co_return;
    auto* card = dialogCard("duplicate-progress-dialog", "Duplicating Assessment", 320);
    auto* spinner = Gtk::manage(new Gtk::Spinner());
    spinner->set_name("duplicate-progress-spinner");
    spinner->set_size_request(32, 32);
    spinner->start();
    card->pack_start(*spinner, false, false);
    dialogCardLine(*card, "duplicate-progress-text", "Creating a copy of this assessment...");
    // The user can't dismiss this entry by the barrier, so the code below has to close it on every
    // path; the returned number is what closeEntry() needs for that.
    const std::uint64_t entry = layer->openEntry(
        *layer, *card, {.name = "duplicate-progress", .barrierDismissible = false, .barrierLabel = {}}, [] {});
    // The layer is looked up again through the handle, because it may have gone during the waits
    // in between. A raw pointer kept from above could dangle by then.
    auto closeProgress = [root, entry] {
        if (auto* shown = dynamic_cast<engine::ui::OverlayLayer*>(root.get())) shown->closeEntry(entry);
    };
    std::exception_ptr failure;
    try {
        auto auth = container->read(vondi::authControllerProvider.notifier());
        const auto session = container->read(vondi::authControllerProvider);
        const vondi::UserPtr user = session.hasValue() ? session.value() : nullptr;
        // Thrown inside the try so that a missing user takes the same way out as a failed request:
        // progress closed, then an error toast.
        if (!user) throw std::runtime_error("User not authenticated");
        // The token goes only into the request's header, never into a message.
        const std::string token = co_await auth->getAccessToken();
        co_await original->duplicateAssessment(token, copyLineItems, user->id);
    } catch (...) {
        failure = std::current_exception();
    }
    // Placed after the try block and ahead of both outcomes, so the progress card goes away before
    // either toast appears.
    closeProgress();
    if (failure) {
        if (auto* shown = root.get()) {
            BuildContextExtensions::showErrorToast(*shown, "Error duplicating assessment: " + vondi::errorText(failure));
        }
        co_return;
    }
    // The callback receives the original, not the new copy, and it runs even when the layer has
    // gone; the toast needs the layer.
    if (onDuplicated) onDuplicated(original);
    if (auto* shown = root.get()) BuildContextExtensions::showSuccessToast(*shown, "Assessment duplicated successfully");
}

// The outermost dialog layer above widget: the root navigator's.
engine::ui::OverlayLayer* rootLayer(Gtk::Widget& widget) {
    // The walk goes up to the top and overwrites its find each time, so the last layer met wins.
    // For a card in layer A that itself lies in layer B, the result is B; with no layer above, it
    // is null.
    engine::ui::OverlayLayer* found = nullptr;
    for (Gtk::Widget* at = &widget; at; at = at->get_parent()) {
        if (auto* layer = dynamic_cast<engine::ui::OverlayLayer*>(at)) found = layer;
    }
    return found;
}

}  // namespace

AssessmentCard::AssessmentCard(engine::Ref ref, AssessmentCardOptions options)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), options_(std::move(options)) {
    set_name("assessment-card");
    build();
}

// The menu is shown in an overlay and not inside the card, so it is closed here; otherwise it
// could stay open for a card that no longer exists.
AssessmentCard::~AssessmentCard() {
    if (menu_) menu_->close();
}

std::string AssessmentCard::titleOf(const vondi::Assessment& assessment) {
    return AssessmentDisplayExt::displayName(assessment);
}

// Builds the route that navigateToDetails() pushes. With the id "a1", the category
// "TENDERASSESSMENT" gives "/assessments/tender/a1", while "TenderAssessment" or no category gives
// "/assessments/a1".
std::string AssessmentCard::locationOf(const vondi::Assessment& assessment) {
    // Only the exact upper-case category opens the tender screen.
    if (assessment.category == std::optional<std::string>("TENDERASSESSMENT")) {
        return "/assessments/tender/" + vondi::percentEncode(assessment.id);
    }
    return "/assessments/" + vondi::percentEncode(assessment.id);
}

// Label and accent for the type; the colour serves both the pill and the card's accent. The damage
// type leaves the switch and shares the final return with any value that matches no case.
AssessmentTypeLook AssessmentCard::typeLook(const std::optional<std::string>& category,
                                            const vondi::AppThemeData& theme) {
    const auto palette = vondi::AppSemanticColors::forBrightness(theme.brightness);
    switch (vondi::AssessmentType::fromString(category)) {
        case vondi::AssessmentType::basicAssessment: return {"Rapid", palette.categoryGold};
        case vondi::AssessmentType::tenderAssessment: return {"Tender", palette.categoryIndigo};
        case vondi::AssessmentType::projectManagement: return {"Project", palette.categoryBlueGrey};
        case vondi::AssessmentType::damageAssessment: break;
    }
    return {"Damage & Maintenance", palette.categoryDeepOrange};
}

// Maps the many backend statuses to fewer pills. Colours come from the palette for the theme's
// brightness or from its colour scheme, so the result belongs to the theme passed in and must be
// asked for anew when that changes.
AssessmentStatusLook AssessmentCard::statusLook(std::optional<vondi::ProcessingStatus> status,
                                                const vondi::AppThemeData& theme) {
    using S = vondi::ProcessingStatus;
    const auto palette = vondi::AppSemanticColors::forBrightness(theme.brightness);
    const auto& scheme = theme.colorScheme;
    const vondi::Argb muted = scheme.onSurfaceVariant;
    // Must come before the switch, which dereferences the status.
    if (!status) return {"Not Started", muted, kNotStartedGlyph};
    switch (*status) {
        case S::succeeded:
        case S::itemExisted: return {"Completed", palette.success, kCompletedGlyph};
        case S::inProgress:
        case S::queued:
        case S::inPreProcessing:
        case S::indexing:
        // Five stages of the pipeline read as one: a queued assessment and one being indexed both
        // show "Processing".
        case S::preprocessed: return {"Processing", palette.statusReview, kProcessingGlyph};
        case S::errored: return {"Failed", scheme.error, kFailedGlyph};
        case S::published: return {"Published", palette.info, kPublishedGlyph};
        case S::submitted: return {"Submitted", palette.info, kSubmittedGlyph};
        case S::approved: return {"Approved", palette.success, kCompletedGlyph};
        case S::underReview: return {"Under Review", palette.warning, kUnderReviewGlyph};
        case S::rejected: return {"Rejected", scheme.error, kRejectedGlyph};
        case S::cancelled: return {"Cancelled", muted, kCancelledGlyph};
        case S::expired: return {"Expired", muted, kProcessingGlyph};
        case S::archived: return {"Archived", muted, kArchivedGlyph};
        case S::draft: return {"Draft", muted, kDraftGlyph};
        default: break;
    }
    return {"Not Started", muted, kNotStartedGlyph};
}

// Assembles the card from the assessment in the options. It is called from the constructor alone,
// so later changes to the assessment or the theme do not alter what is already shown.
void AssessmentCard::build() {
    const auto& assessment = *options_.assessment;
    const auto& theme = vondi::appThemeOf(*this);
    const auto type = typeLook(assessment.category, theme);
    const auto status = statusLook(assessment.status, theme);
    // Kept for openMenu(), which uses it to decide whether the editing rows are offered; the
    // rights are not asked again when the menu opens.
    mayEdit_ = canEditAssessment(assessment, ref());

    const vondi::UserPtr owner = assessment.ownerUser();
    // An assessment without an owner still gets a badge, made from an empty string; the tooltip
    // text comes from a separate lookup.
    auto* badge = Gtk::manage(new vondi::EntityCardInitialBadge(owner ? ownerName(*owner) : std::string(),
                                                                "Owner: " + getOwnerDisplayName(assessment)));
    badge->set_name("assessment-owner-badge");
    auto* typePill = Gtk::manage(new vondi::EntityCardPill(type.label, type.color));
    typePill->set_name("assessment-type-pill");
    auto* statusPill = Gtk::manage(new vondi::EntityCardPill(status.label, status.color, status.glyph));
    statusPill->set_name("assessment-status-pill");

    // Carries both a list and a grid key because the layout option decides which form the card
    // takes. The tap handler holds a bare this, which works because the EntityCard is a child of
    // this widget.
    vondi::EntityCardOptions card{
        .listKey = "assessment_card_" + assessment.id,
        .gridKey = "assessment_grid_" + assessment.id,
        .title = titleOf(assessment),
        .accentColor = type.color,
        .onTap = [this] { navigateToDetails(); },
        .layout = options_.layout,
        .description = assessment.description,
        .pills = {badge, typePill},
        .status = statusPill,
        .timestamp = assessment.updatedAt,
        .timestampLabel = "Updated",
        .trailing = buildMenuButton(),
    };
    pack_start(*Gtk::manage(new vondi::EntityCard(std::move(card))), true, true);
}

Gtk::Widget* AssessmentCard::buildMenuButton() {
    const auto& scheme = vondi::appThemeOf(*this).colorScheme;
    // Keeps the colour and replaces the alpha: 0xFF112233 becomes 0x8C112233, as 140 is 0x8C, or
    // about 55 % opaque.
    const vondi::Argb ink = (scheme.onSurface & 0x00FFFFFFu) | (140u << 24);
    auto* button = Gtk::manage(new MoreButton(ink));
    button->set_name("assessment-menu-button");
    button->set_relief(Gtk::RELIEF_NONE);
    button->set_tooltip_text("Assessment actions");
    // The zero minimum sizes stop a theme's own button minimum from making the button larger than
    // its padding and glyph.
    vondi::applySharedStyle(*button, "assessment-menu-button", "padding: 4px; min-width: 0; min-height: 0;");
    button->signal_clicked().connect([this] { openMenu(); });
    menuButton_ = button;
    return button;
}

// Opens the menu unless one is already open. Copying the id is offered to everybody, the other
// rows only with edit rights. The value strings are a contract with onMenuSelected(): a row whose
// value has no branch there would do nothing.
void AssessmentCard::openMenu() {
    if (!menuButton_ || (menu_ && menu_->isOpen())) return;
    const auto& scheme = vondi::appThemeOf(*this).colorScheme;
    const auto& id = options_.assessment->id;
    std::vector<OverlayMenuItem> items;
    items.push_back({.value = std::string("copy_id"), .child = menuRow("copy_id", "content_copy", id, scheme.onSurface)});
    if (mayEdit_) {
        items.push_back({.value = std::string("edit"), .child = menuRow("edit", "edit", "Edit", scheme.onSurface)});
        items.push_back(
            {.value = std::string("duplicate"), .child = menuRow("duplicate", "file_copy", "Duplicate", scheme.onSurface)});
        items.push_back({.value = std::string("archive"), .child = menuRow("archive", "archive", "Archive", scheme.onSurface)});
        items.push_back({.value = std::string("delete"), .child = menuRow("delete", "delete", "Delete", scheme.error)});
    }
    // menu_ lets the destructor close the menu and the check above see that it is open. The
    // waiting task gets its own shared pointer, so it does not depend on menu_ staying the same.
    menu_ = showOverlayMenu(*menuButton_, std::move(items), {}, false);
    spawn(awaitMenu(menu_));
}

// Waits for the choice and passes it on. An empty result means that the menu closed without one.
// The pointer form of any_cast gives null for a value of another type, where the reference form
// would throw.
engine::Future<void> AssessmentCard::awaitMenu(std::shared_ptr<OverlayMenu> menu) {
    auto chosen = co_await menu->result();
    if (!chosen) co_return;
    if (const auto* value = std::any_cast<std::string>(&*chosen)) onMenuSelected(*value);
}

// Actions that need the card are spawned on it and end with it. Duplication is called directly,
// because it arranges its own task that can go on after the card has gone.
void AssessmentCard::onMenuSelected(const std::string& value) {
    if (value == "copy_id") {
        spawn(copyId());
    } else if (value == "edit") {
        spawn(showEditDialog());
    } else if (value == "duplicate") {
        handleDuplicate();
    } else if (value == "archive") {
        spawn(handleArchive());
    } else if (value == "delete") {
        spawn(showDeleteConfirmation());
    }
}

void AssessmentCard::navigateToDetails() {
    auto router = engine::routerOf(*this);
    if (!router) return;
    // The assessment travels along with the route, so the target can be handed the object as well
    // as the id. The type held in the any is the type of options_.assessment; a receiver has to
    // cast to exactly that.
    engine::unawaited(router->push(locationOf(*options_.assessment), std::any(options_.assessment)));
}

engine::Future<void> AssessmentCard::copyId() {
    const std::string id = options_.assessment->id;
    // The toast waits for the copy, so it is not shown if copying throws. The id is a local copy,
    // and the message names the same text that was copied.
    co_await copyToClipboard(id);
    BuildContextExtensions::showInfoToast(*this, "Assessment ID copied: " + id);
}

// Fetches the assessment again by id and edits that one, not the object the card was built from,
// which may be older or hold less. A failed fetch is logged and shown, and no dialog opens.
engine::Future<void> AssessmentCard::showEditDialog() {
    const std::string id = options_.assessment->id;
    vondi::AssessmentPtr loaded;
    std::exception_ptr failure;
    try {
        auto http = co_await ref().read(vondi::httpClientProvider.future());
        loaded = co_await vondi::AssessmentsApi(http).getAssessment(id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        const std::string text = vondi::errorText(failure);
        vondi::logError("Failed to load assessment " + id + " for editing: " + text);
        BuildContextExtensions::showErrorToast(*this, "Failed to load assessment: " + text);
        co_return;
    }
    // This task ends with the card, so a card that has gone never gets here.
    if (!loaded) co_return;
    auto saved = co_await AssessmentCreationDialog::show(*this, containerRef(), AssessmentCreationContext::standalone(), loaded);
    // The card does not update itself after a save; it asks its owner to reload. A dialog closed
    // without saving triggers nothing.
    if (saved && options_.onRefresh) options_.onRefresh();
}

void AssessmentCard::handleDuplicate() {
    // Taken before anything else: the card may go while the duplication runs.
    auto* layer = rootLayer(*this);
    // Without a layer the handle is empty, so mounted() is false later and the duplication stops
    // after the question.
    WidgetHandle root = layer ? WidgetHandle::track(*layer) : WidgetHandle();
    auto container = engine::globalProviderContainer();
    auto original = options_.assessment;
    auto onDuplicated = options_.onDuplicated;
    auto asked = showDuplicateAssessmentDialog(*this);
    // The lambda captures nothing and takes everything as parameters on purpose. Parameters are
    // copied into the coroutine's frame, whereas captures live in the lambda object, which is
    // destroyed at the end of this statement while the coroutine is still waiting.
    engine::unawaited([](engine::Future<std::optional<bool>> asked, WidgetHandle root,
                         std::shared_ptr<engine::ProviderContainer> container, vondi::AssessmentPtr original,
                         std::function<void(vondi::AssessmentPtr)> onDuplicated) -> engine::Future<void> {
        const auto copyLineItems = co_await asked;
        // No value means cancelled or dismissed; false is a real answer, a duplicate without line
        // items. The layer is checked here because it may have gone while the question was open.
        if (!copyLineItems || !root.mounted() || !container) co_return;
        co_await duplicate(root, container, original, *copyLineItems, onDuplicated);
    }(std::move(asked), root, container, original, onDuplicated));
}

// Asks, changes just the status and reports the outcome. A failure can arrive in two ways, thrown
// by the update or left in the controller's state, so both are gathered into one variable before
// anything is shown.
engine::Future<void> AssessmentCard::handleArchive() {
    const std::string title = titleOf(*options_.assessment);
    const bool confirmed = co_await vondi::showArchiveConfirmDialog(*this, "Property: " + title, "Archive assessment?");
    if (!confirmed) co_return;
    auto controller = ref().read(assessmentControllerProvider.notifier());
    // An error the controller kept from an earlier operation is not this update's.
    const std::exception_ptr before = controller->state().error();
    std::exception_ptr failure;
    try {
        co_await controller->updateAssessment(options_.assessment, {{"status", vondi::ProcessingStatus(vondi::ProcessingStatus::archived)}});
        const auto& after = controller->state();
        // Two exception pointers are equal when they refer to the same exception object. If the
        // state held error A before and still holds A, this update succeeded; if it now holds B,
        // or an error where there was none, the update failed.
        if (after.hasError() && after.error() != before) failure = after.error();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        BuildContextExtensions::showErrorToast(*this, "Failed to archive: " + vondi::errorText(failure));
        co_return;
    }
    BuildContextExtensions::showSuccessToast(*this, "Assessment archived");
    // Reached on success alone, as the failure branch has returned.
    if (options_.onRefresh) options_.onRefresh();
}

// Asks for confirmation and leaves the deletion to the owner's onDelete; no request is sent from
// here.
engine::Future<void> AssessmentCard::showDeleteConfirmation() {
    const auto& scheme = vondi::appThemeOf(*this).colorScheme;
    const std::string title = titleOf(*options_.assessment);
    const std::string id = options_.assessment->id;
    const vondi::Argb danger = scheme.error;
    // The builder gets copies of the title, id and colour, so the dialog's content does not depend
    // on the card's options or on the theme reference.
    auto confirmed = co_await vondi::showOverlayDialog<bool>(
        *this,
        [title, id, danger](std::function<void(std::optional<bool>)> complete) -> Gtk::Widget* {
            auto* card = dialogCard("delete-assessment-dialog", "Delete Assessment");
            dialogCardLine(*card, "delete-assessment-dialog-text",
                           "Are you sure you want to delete this assessment?\n\nProperty: " + title +
                               "\nAssessment ID: #" + id + "\n\nThis action cannot be undone.");
            auto* actions = dialogCardActions(*card);
            dialogCardButton(*actions, "delete-assessment-dialog-cancel", "Cancel")->signal_clicked().connect([complete] {
                complete(false);
            });
            dialogCardButton(*actions, "delete-assessment-dialog-delete", "Delete", danger)
                ->signal_clicked()
                .connect([complete] { complete(true); });
            return card;
        },
        {.name = "delete-assessment-dialog-overlay"});
    // Cancel completes with false and other ways of closing may give no value; value_or(false)
    // makes both mean no.
    if (confirmed.value_or(false) && options_.onDelete) options_.onDelete(options_.assessment);
}

// The result has three meanings: no value for cancel, true to copy the line items too, false to
// copy without them. Callers must test for a value first, since a plain truth test of the optional
// would take "without" for a yes.
engine::Future<std::optional<bool>> showDuplicateAssessmentDialog(Gtk::Widget& context) {
    const vondi::Argb primary = vondi::appThemeOf(context).colorScheme.primary;
    return vondi::showOverlayDialog<bool>(
        context,
        [primary](std::function<void(std::optional<bool>)> complete) -> Gtk::Widget* {
            auto* card = dialogCard("duplicate-assessment-dialog", "Duplicate Assessment");
            dialogCardLine(*card, "duplicate-assessment-dialog-text",
                           "The assessment summary and documents are always copied.");
            auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
            row->set_margin_top(8);
            auto* box = Gtk::manage(new Gtk::CheckButton());
            box->set_name("duplicate-copy-line-items");
            // Off at the start, so the items are copied only when the user asks for it.
            box->set_active(false);
            box->set_valign(Gtk::ALIGN_START);
            row->pack_start(*box, false, false);
            auto* texts = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
            auto* title = Gtk::manage(new Gtk::Label("Copy line items and damage items"));
            title->set_name("duplicate-copy-line-items-title");
            title->set_xalign(0);
            auto* subtitle =
                Gtk::manage(new Gtk::Label("Also copy the priced line items and damage items from the original assessment."));
            subtitle->set_name("duplicate-copy-line-items-subtitle");
            subtitle->set_xalign(0);
            // Wrapping together with the limit of 44 characters keeps this long sentence from
            // widening the dialog.
            subtitle->set_line_wrap(true);
            subtitle->set_max_width_chars(44);
            subtitle->set_opacity(0.7);
            texts->pack_start(*title, false, false);
            texts->pack_start(*subtitle, false, false);
            // The texts toggle the box like a list tile's row.
            auto* press = Gtk::manage(new Gtk::EventBox());
            press->add(*texts);
            press->signal_button_release_event().connect([box](GdkEventButton*) {
                box->set_active(!box->get_active());
                // True ends the handling of the event here, so nothing above the texts reacts to
                // the same release.
                return true;
            });
            row->pack_start(*press, true, true);
            card->pack_start(*row, false, false);
            auto* actions = dialogCardActions(*card);
            // Completes with no value and not with false, because false would start a duplication
            // without line items.
            dialogCardButton(*actions, "duplicate-assessment-dialog-cancel", "Cancel")->signal_clicked().connect(
                [complete] { complete(std::nullopt); });
            // The box is read at the moment of the click, so the last setting counts. The plain
            // pointer holds because the box and this button belong to the same card.
            dialogCardButton(*actions, "duplicate-assessment-dialog-duplicate", "Duplicate", primary)
                ->signal_clicked()
                .connect([complete, box] { complete(box->get_active()); });
            return card;
        },
        {.name = "duplicate-assessment-dialog-overlay"});
}

}  // namespace quillory
