#include "app/screens/assessments/widgets/run_assessment_menu_button.h"

#include "app/core/widgets/label_style.h"
#include "app/screens/assessments/widgets/run_assessment_menu.h"
#include "app/screens/assessments/widgets/tinted_icon.h"
#include "app/services/providers/assessment_detail_provider.h"
#include "app/services/providers/assessment_line_items_provider.h"
#include "app/services/providers/custom_prompts_provider.h"
#include "app/services/providers/tender_assessment_provider.h"
#include "app/widgets/shared/components/widget_handle.h"
#include "engine/async/future.h"
#include "engine/router/router.h"
#include "engine/router/router_view.h"
#include "engine/ui/overlay_layer.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/chat/go_agent_session_state.h"
#include "vondi_common/providers/chat/go_agent_session_controller.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/argb.h"

#include <gtkmm.h>

#include <algorithm>

namespace quillory {

namespace {

double textSize(const vondi::TextStyle& style, double fallback) { return style.fontSize.value_or(fallback); }

}  // namespace

// --- the anchored menu ---

struct OverlayMenu::State {
    engine::Completer<std::optional<std::any>> done;
    engine::ui::OverlayLayer* layer = nullptr;
    std::uint64_t entry = 0;
    bool closed = false;
};

OverlayMenu::OverlayMenu() : state_(std::make_unique<State>()) {}
OverlayMenu::~OverlayMenu() = default;

engine::Future<std::optional<std::any>> OverlayMenu::result() const { return state_->done.future(); }

bool OverlayMenu::isOpen() const { return !state_->closed; }

void OverlayMenu::close(std::optional<std::any> value) {
    if (state_->closed) return;
    state_->closed = true;
    state_->done.complete(std::move(value));
    if (state_->layer) state_->layer->closeEntry(state_->entry);
    state_->layer = nullptr;
}

std::shared_ptr<OverlayMenu> showOverlayMenu(Gtk::Widget& anchor, std::vector<OverlayMenuItem> entries,
                                             MenuOffset offset, bool openUpward) {
    auto menu = std::make_shared<OverlayMenu>();
    auto* layer = engine::ui::OverlayLayer::of(anchor);
    int anchorX = 0;
    int anchorY = 0;
    if (!layer || !anchor.get_realized() || !anchor.translate_coordinates(*layer, 0, 0, anchorX, anchorY)) {
        for (auto& entry : entries) delete entry.child;
        menu->close();
        return menu;
    }
    const double screenWidth = layer->get_allocated_width();
    const double screenHeight = layer->get_allocated_height();
    const double rectLeft = anchorX + offset.x;
    const double rectTop = anchorY + offset.y;
    const double rectBottom = rectTop + anchor.get_allocated_height();
    // Narrower than the panel and both margins: 8 px each side, the panel shrinks.
    double width = OverlayMenu::kWidth;
    double left = OverlayMenu::kEdge;
    if (screenWidth >= OverlayMenu::kWidth + 2 * OverlayMenu::kEdge) {
        left = std::clamp(rectLeft, OverlayMenu::kEdge, screenWidth - OverlayMenu::kWidth - OverlayMenu::kEdge);
    } else {
        width = std::max(0.0, screenWidth - 2 * OverlayMenu::kEdge);
    }

    const auto& theme = vondi::appThemeOf(anchor);
    auto* panel = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    panel->set_name("overlay-menu-panel");
    panel->set_size_request(static_cast<int>(width), -1);
    vondi::setOwnStylesheet(*panel, "overlay-menu",
                            "box#overlay-menu-panel { background-color: " +
                                vondi::cssColor(theme.colorScheme.surface) +
                                "; border-radius: 10px; box-shadow: 0 4px 12px " +
                                vondi::cssColor(vondi::withOpacity(theme.colorScheme.shadow, 0.3)) + "; }");
    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_propagate_natural_height(true);
    scroller->set_max_content_height(static_cast<int>(screenHeight / 2));
    auto* rows = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    rows->set_margin_top(6);
    rows->set_margin_bottom(6);
    scroller->add(*rows);
    panel->pack_start(*scroller, true, true);

    std::weak_ptr<OverlayMenu> weak = menu;
    int index = 0;
    for (auto& entry : entries) {
        if (entry.isDivider) {
            auto* line = Gtk::manage(new Gtk::Separator(Gtk::ORIENTATION_HORIZONTAL));
            line->set_margin_top(4);
            line->set_margin_bottom(4);
            rows->pack_start(*line, false, false);
            delete entry.child;
            continue;
        }
        auto* row = Gtk::manage(new Gtk::Button());
        row->set_name("overlay-menu-row-" + std::to_string(index++));
        row->set_relief(Gtk::RELIEF_NONE);
        vondi::setOwnStylesheet(*row, "overlay-menu-row", "button { padding: 9px 14px; border-radius: 0; }");
        if (entry.child) row->add(*entry.child);
        row->set_sensitive(entry.enabled);
        row->signal_clicked().connect([weak, value = entry.value] {
            if (auto open = weak.lock()) open->close(value);
        });
        rows->pack_start(*row, false, false);
    }

    panel->set_halign(Gtk::ALIGN_START);
    panel->set_valign(openUpward ? Gtk::ALIGN_END : Gtk::ALIGN_START);
    panel->set_margin_start(static_cast<int>(left));
    if (openUpward) {
        panel->set_margin_bottom(static_cast<int>(screenHeight - rectTop + OverlayMenu::kGap));
    } else {
        panel->set_margin_top(static_cast<int>(rectBottom + OverlayMenu::kGap));
    }
    // The panel is placed inside a holder as large as the layer; presses on
    // the holder around the panel close the menu like the barrier's.
    auto* area = Gtk::manage(new Gtk::EventBox());
    area->set_name("overlay-menu-barrier");
    area->set_size_request(static_cast<int>(screenWidth), static_cast<int>(screenHeight));
    area->add(*panel);
    // Presses on the panel between its rows (padding, divider) reach the
    // holder too, since its children's windows do not take them: they stay.
    area->signal_button_press_event().connect(
        [weak, area, panel](GdkEventButton* event) {
            int x = 0;
            int y = 0;
            const bool onPanel = event->window == area->get_window()->gobj() &&
                                 panel->translate_coordinates(*area, 0, 0, x, y) && event->x >= x &&
                                 event->y >= y && event->x < x + panel->get_allocated_width() &&
                                 event->y < y + panel->get_allocated_height();
            if (auto open = weak.lock(); open && !onPanel) open->close();
            return true;
        },
        false);
    menu->state_->layer = layer;
    menu->state_->entry = layer->openEntry(anchor, *area,
                                           {.name = "overlay-menu", .barrierArgb = 0, .barrierLabel = {},
                                            .kind = engine::ui::PopupKind::popover},
                                           [weak] {
                                               if (auto open = weak.lock()) {
                                                   open->state_->layer = nullptr;
                                                   open->close();
                                               }
                                           });
    area->get_accessible()->set_role(Atk::ROLE_FILLER);
    return menu;
}

// --- the run control ---

RunAssessmentMenuButton::RunAssessmentMenuButton(engine::Ref ref, std::string assessmentId,
                                                 std::optional<std::string> category, Gtk::Widget& trigger,
                                                 bool enabled, MenuOffset menuOffset, bool openUpward)
    : View(std::move(ref)),
      assessmentId_(std::move(assessmentId)),
      category_(std::move(category)),
      enabled_(enabled),
      menuOffset_(menuOffset),
      openUpward_(openUpward) {
    set_name("run-menu-button");
    set_relief(Gtk::RELIEF_NONE);
    set_sensitive(enabled_);
    set_tooltip_text(trigger.get_tooltip_text());
    vondi::setOwnStylesheet(*this, "run-menu-button",
                            "button { padding: 0; margin: 0; min-height: 0; min-width: 0; border: none; "
                            "background: none; box-shadow: none; }");
    add(trigger);
    get_accessible()->set_name("Run");
    get_accessible()->set_role(Atk::ROLE_PUSH_BUTTON);
}

RunAssessmentMenuButton::~RunAssessmentMenuButton() {
    if (menu_) menu_->close();
}

void RunAssessmentMenuButton::on_unmap() {
    if (menu_) menu_->close();
    View::on_unmap();
}

void RunAssessmentMenuButton::onMount() {
    listen(
        customPromptsProvider,
        [this](const engine::AsyncValue<std::vector<CustomPrompt>>& prompts) {
            prompts_ = prompts.hasValue() && !prompts.hasError() ? prompts.value() : std::vector<CustomPrompt>{};
        },
        {.fireImmediately = true});
    signal_clicked().connect([this] {
        if (enabled_) open();
    });
}

void RunAssessmentMenuButton::open() {
    if (prompts_.empty()) {
        onSelected(std::string(kRunAssessment));
        return;
    }
    if (menu_) menu_->close();
    auto menu = showOverlayMenu(*this, buildItems(), menuOffset_, openUpward_);
    menu_ = menu;
    spawn(awaitChoice(std::move(menu)));
}

engine::Future<void> RunAssessmentMenuButton::awaitChoice(std::shared_ptr<OverlayMenu> menu) {
    std::optional<std::any> chosen = co_await menu->result();
    if (menu_ == menu) menu_.reset();
    // The task ends with the control: a removed control runs nothing.
    if (!chosen || !get_mapped()) co_return;
    onSelected(*chosen);
}

std::vector<OverlayMenuItem> RunAssessmentMenuButton::buildItems() const {
    const auto& theme = vondi::appThemeOf(*this);
    const vondi::Argb primary = theme.colorScheme.primary;
    auto row = [&](const std::string& text) {
        auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10));
        box->pack_start(*tintedMaterialIcon("play_arrow", 16, primary), false, false);
        auto* label = Gtk::manage(new Gtk::Label());
        label->set_text(text);
        label->set_xalign(0);
        label->set_ellipsize(Pango::ELLIPSIZE_END);
        label->set_single_line_mode(true);
        label->set_name("overlay-menu-label");
        setLabelStyle(*label, textSize(theme.textTheme.bodyMedium, 14), PANGO_WEIGHT_NORMAL,
                      theme.colorScheme.onSurface);
        box->pack_start(*label, true, true);
        return box;
    };
    std::vector<OverlayMenuItem> items;
    items.push_back({.value = std::string(kRunAssessment), .child = row("Run Assessment")});
    if (!prompts_.empty()) {
        items.push_back({.isDivider = true});
        for (const CustomPrompt& prompt : prompts_) items.push_back({.value = prompt, .child = row(prompt.name)});
    }
    return items;
}

void RunAssessmentMenuButton::onSelected(const std::any& value) {
    if (const auto* text = std::any_cast<std::string>(&value); text && *text == kCustomizePrompts) {
        if (auto router = engine::routerOf(*this)) engine::unawaited(router->push("/custom-prompts"));
        return;
    }
    std::optional<std::string> customPrompt;
    if (const auto* prompt = std::any_cast<CustomPrompt>(&value)) customPrompt = prompt->content;
    spawn(runAssessmentFromMenu(ref(), WidgetHandle::ofView(*this, scopes()), assessmentId_, category_,
                                std::move(customPrompt)));
}

// --- the pill face ---

RunMenuTrigger::RunMenuTrigger(bool busy) : busy_(busy) {
    set_name("run-menu-trigger");
    set_tooltip_text("Run assessment");
    set_visible_window(false);
    pill_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
    pill_->set_name("run-menu-pill");
    play_ = Gtk::manage(Glib::wrap(vondi::materialIcon("play_arrow", 15)));
    play_->set_name("run-menu-trigger-icon");
    pill_->pack_start(*play_, false, false);
    label_ = Gtk::manage(new Gtk::Label("Run"));
    label_->set_name("run-menu-trigger-label");
    label_->set_margin_start(6);
    label_->set_margin_end(2);
    pill_->pack_start(*label_, false, false);
    chevron_ = Gtk::manage(Glib::wrap(vondi::materialIcon("keyboard_arrow_down", 14)));
    pill_->pack_start(*chevron_, false, false);
    add(*pill_);
    show_all();
    paint(vondi::appThemeOf(*this));
    // Made before it has a place: the theme above it counts once it is shown.
    signal_realize().connect([this] {
        paint(vondi::appThemeOf(*this));
        themeListener_ = vondi::listenAppTheme(*this, [this](const vondi::AppThemeData& theme) { paint(theme); });
    });
}

void RunMenuTrigger::paint(const vondi::AppThemeData& theme) {
    const vondi::Argb primary = theme.colorScheme.primary;
    const vondi::Argb ink = busy_ ? vondi::withOpacity(primary, 0.4) : primary;
    vondi::setOwnStylesheet(*pill_, "run-pill",
                            "box#run-menu-pill { padding: 6px 10px; border-radius: 999px; background-color: " +
                                vondi::cssColor(vondi::withOpacity(primary, 0.12)) + "; border: 1px solid " +
                                vondi::cssColor(vondi::withOpacity(primary, 0.35)) + "; }");
    for (Gtk::Widget* glyph : {play_, chevron_}) {
        vondi::setOwnStylesheet(*glyph, "icon-colour", "* { color: " + vondi::cssColor(ink) + "; }");
    }
    setLabelStyle(*label_, textSize(theme.textTheme.labelMedium, 12), 700, ink);
}

// --- the chat's call-to-action ---

AssessmentChatRunCta::AssessmentChatRunCta(engine::Ref ref, std::string assessmentId, vondi::ChatPanelMode panelMode)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), assessmentId_(std::move(assessmentId)), panelMode_(panelMode) {
    // Always shown itself (so it mounts); empty, and so without height, while the bar is not wanted.
    set_name("assessment-chat-run-cta");
}

void AssessmentChatRunCta::onMount() {
    auto again = [this](const auto&) { rebuild(); };
    listen(assessmentDetailControllerProvider(assessmentId_), again);
    // Only the document mode reads the tender workspace's assessment.
    if (panelMode_ == vondi::ChatPanelMode::document) listen(tenderAssessmentControllerProvider(assessmentId_), again);
    listen(vondi::goAgentSessionControllerProvider(assessmentId_), again);
    listen(assessmentLineItemsProvider(assessmentId_), again);
    rebuild();
}

void AssessmentChatRunCta::rebuild() {
    vondi::AssessmentPtr assessment = read(assessmentDetailControllerProvider(assessmentId_)).assessment;
    if (panelMode_ == vondi::ChatPanelMode::document) {
        assessment = read(tenderAssessmentControllerProvider(assessmentId_)).assessment;
    }
    const vondi::GoAgentSessionState& session = read(vondi::goAgentSessionControllerProvider(assessmentId_));
    const auto& tree = read(assessmentLineItemsProvider(assessmentId_));
    const bool hasLineItems = tree.hasValue() && !tree.hasError() && !tree.value().allItems.empty();
    const bool visible =
        assessment && session.messages->empty() && !session.runtimeStatus.isOccupied() && !hasLineItems;
    if (visible == shown_ && (!visible || shownCategory_ == assessment->category)) return;
    shown_ = visible;
    for (Gtk::Widget* child : get_children()) {
        remove(*child);
        delete child;
    }
    if (!visible) return;
    shownCategory_ = assessment->category;

    const auto& theme = vondi::appThemeOf(*this);
    const auto& scheme = theme.colorScheme;
    auto* bar = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    bar->set_name("assessment-chat-run-bar");
    bar->set_hexpand(true);
    vondi::setOwnStylesheet(
        *bar, "run-cta",
        "box#assessment-chat-run-bar { padding: 12px 16px; border-radius: 12px; background-image: linear-gradient(to right, " +
            vondi::cssColor(scheme.primary) + ", " + vondi::cssColor(scheme.tertiary) +
            "); box-shadow: 0 4px 12px " + vondi::cssColor(vondi::withOpacity(scheme.primary, 0.35)) + "; }");
    auto* centre = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    centre->set_halign(Gtk::ALIGN_CENTER);
    centre->set_hexpand(true);
    centre->pack_start(*tintedMaterialIcon("play_arrow", 18, scheme.onPrimary), false, false);
    auto* label = Gtk::manage(new Gtk::Label("Run Assessment"));
    label->set_name("assessment-chat-run-label");
    setLabelStyle(*label, textSize(theme.textTheme.titleSmall, 14), 700, scheme.onPrimary);
    centre->pack_start(*label, false, false);
    bar->pack_start(*centre, true, true);
    auto* button = Gtk::manage(new RunAssessmentMenuButton(ref(), assessmentId_, assessment->category, *bar, true,
                                                            MenuOffset{0, 0}, true));
    button->set_margin_start(12);
    button->set_margin_end(12);
    button->set_margin_top(4);
    button->set_margin_bottom(8);
    pack_start(*button, false, false);
    button->show_all();
}

}  // namespace quillory
