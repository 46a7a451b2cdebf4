#include "app/screens/assessments/widgets/assessment_header_chrome.h"

#include "app/core/build_context_extensions.h"
#include "app/core/widgets/label_style.h"
#include "app/screens/assessments/widgets/run_assessment_menu_button.h"
#include "app/screens/assessments/widgets/tinted_icon.h"
#include "engine/ui/scroll_bin.h"
#include "engine/ui/tab_controller.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/chat/chat_panel_keep_clear.h"
#include "vondi_common/theme/tokens/argb.h"

#include <gtkmm.h>

#include <algorithm>
#include <cmath>

namespace quillory {

AssessmentHeaderChrome::AssessmentHeaderChrome(engine::Ref ref, AssessmentHeaderChromeOptions options)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), options_(std::move(options)) {
    set_name("header-chrome");
    // The tabs and actions stay reachable beside an anchored chat panel.
    vondi::keepClearOfFloatingChatPanel(*this);
}

AssessmentHeaderChrome::~AssessmentHeaderChrome() {
    pendingSwitch_.disconnect();
    pendingArrows_.disconnect();
    pendingReveal_.disconnect();
    revealOnLayout_.disconnect();
    if (menu_) menu_->close();
}

void AssessmentHeaderChrome::onMount() {
    // Once in the window, where the theme above it is known.
    const auto& scheme = vondi::appThemeOf(*this).colorScheme;
    // Lowest container fill with a faint drop shadow under the bar.
    vondi::setSharedStylesheet(*this, "header-chrome",
                            "box#header-chrome { background-color: " + vondi::cssColor(scheme.surfaceContainerLowest) +
                                "; box-shadow: 0 2px 6px " + vondi::cssColor(vondi::withOpacity(scheme.shadow, 0.06)) +
                                "; }");
    updateForm();
}

void AssessmentHeaderChrome::updateForm() {
    pendingSwitch_.disconnect();
    showForm(BuildContextExtensions::isMobile(*this));
}

void AssessmentHeaderChrome::on_unmap() {
    if (menu_) menu_->close();
    View::on_unmap();
}

void AssessmentHeaderChrome::setOutOfSight(bool outOfSight) {
    if (outOfSight == outOfSight_) return;
    outOfSight_ = outOfSight;
    // Unmaps (or maps) the bar and takes the focus out of it; no style hears of it.
    set_child_visible(!outOfSight);
    queue_resize();
}

void AssessmentHeaderChrome::get_preferred_width_vfunc(int& minimum, int& natural) const {
    if (outOfSight_) {
        minimum = natural = 0;
        return;
    }
    View::get_preferred_width_vfunc(minimum, natural);
}

void AssessmentHeaderChrome::get_preferred_height_vfunc(int& minimum, int& natural) const {
    if (outOfSight_) {
        minimum = natural = 0;
        return;
    }
    View::get_preferred_height_vfunc(minimum, natural);
}

void AssessmentHeaderChrome::get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const {
    if (outOfSight_) {
        minimum = natural = 0;
        return;
    }
    View::get_preferred_width_for_height_vfunc(height, minimum, natural);
}

void AssessmentHeaderChrome::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
    if (outOfSight_) {
        minimum = natural = 0;
        return;
    }
    View::get_preferred_height_for_width_vfunc(width, minimum, natural);
}

void AssessmentHeaderChrome::on_size_allocate(Gtk::Allocation& allocation) {
    if (outOfSight_) {
        // Nothing of it is drawn: its children are placed when it comes back.
        set_allocation(allocation);
        return;
    }
    View::on_size_allocate(allocation);
    const bool mobile = BuildContextExtensions::isMobile(*this);
    if (built_ && mobile == mobile_) return;
    // Children are not shown or hidden inside an allocation: the switch waits for the idle turn.
    if (pendingSwitch_.connected()) return;
    pendingSwitch_ = Glib::signal_idle().connect([this] {
        updateForm();
        return false;
    });
}

void AssessmentHeaderChrome::showForm(bool mobile) {
    if (built_ && mobile == mobile_) return;
    if (menu_) menu_->close();
    mobile_ = mobile;
    built_ = true;
    // Both forms are built once and kept, so the header's controls outlive a switch.
    auto place = [this](Gtk::Widget* form, int position) {
        pack_start(*form, false, false);
        reorder_child(*form, position);
        form->show_all();
        form->set_no_show_all(true);
    };
    if (!desktop_) place(desktop_ = buildDesktop(), 0);
    if (!mobileForm_) place(mobileForm_ = buildMobile(), 1);
    desktop_->set_visible(!mobile);
    mobileForm_->set_visible(mobile);
    if (options_.bottom && !options_.bottom->get_parent()) {
        pack_start(*options_.bottom, false, false);
        options_.bottom->show_all();
    }
}

Gtk::Widget* AssessmentHeaderChrome::buildBackButton(bool compact) {
    const auto& scheme = vondi::appThemeOf(*this).colorScheme;
    auto* back = Gtk::manage(new Gtk::Button());
    back->set_name("header-back-button");
    back->set_relief(Gtk::RELIEF_NONE);
    back->set_tooltip_text("Back to Assessments");
    back->add(*tintedMaterialIcon("arrow_back", 24, scheme.onSurface));
    vondi::setSharedStylesheet(*back, "header-back",
                            compact ? "button { padding: 0; min-width: 36px; min-height: 36px; }"
                                    : "button { padding: 8px; min-width: 0; min-height: 0; }");
    if (compact) back->set_size_request(36, 36);
    back->set_valign(Gtk::ALIGN_CENTER);
    back->signal_clicked().connect([this] {
        if (options_.onBack) options_.onBack();
    });
    return back;
}

Gtk::Widget* AssessmentHeaderChrome::buildDesktop() {
    auto* bar = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
    bar->set_name("header-chrome-desktop");
    // The inset above and the toolbar under it make the bar's full height.
    bar->set_size_request(-1, options_.toolbarHeight);
    bar->set_margin_start(16);
    bar->set_margin_end(16);
    bar->set_margin_top(options_.topInset);

    // The left group gives way when the row is short of room.
    auto* left = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    left->set_name("header-chrome-left");
    left->pack_start(*buildBackButton(false), false, false);
    if (options_.tabController) left->pack_start(*buildTabBar(), true, true);
    bar->pack_start(*left, true, true);

    actionsBox_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
    actionsBox_->set_name("header-chrome-actions");
    actionsBox_->set_valign(Gtk::ALIGN_CENTER);
    fillActions();
    bar->pack_end(*actionsBox_, false, false);
    return bar;
}

void AssessmentHeaderChrome::fillActions() {
    if (options_.leading) {
        if (auto* parent = options_.leading->get_parent()) parent->remove(*options_.leading);
        actionsBox_->pack_start(*options_.leading, false, false);
    }
    for (auto* action : options_.actions) {
        if (auto* parent = action->get_parent()) parent->remove(*action);
        actionsBox_->pack_start(*action, false, false);
    }
}

void AssessmentHeaderChrome::setActions(Gtk::Widget* leading, std::vector<Gtk::Widget*> actions) {
    if (actionsBox_) {
        // An action may be running its own handler (the one that changed the header).
        for (Gtk::Widget* old : actionsBox_->get_children()) {
            actionsBox_->remove(*old);
            engine::ui::destroyOnIdle(*old);
        }
    }
    options_.leading = leading;
    options_.actions = std::move(actions);
    if (!actionsBox_) return;
    fillActions();
    actionsBox_->show_all();
}

Gtk::Widget* AssessmentHeaderChrome::buildTabBar() {
    const auto& theme = vondi::appThemeOf(*this);
    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    scroller->set_name("header-tab-bar");
    scroller->set_policy(Gtk::POLICY_EXTERNAL, Gtk::POLICY_NEVER);
    scroller->set_propagate_natural_width(true);
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
    row->set_halign(Gtk::ALIGN_START);
    engine::ui::addScrolling(*scroller, *row);
    const double size = theme.textTheme.titleSmall.fontSize.value_or(14);
    for (std::size_t i = 0; i < options_.tabs.size(); ++i) {
        auto* tab = Gtk::manage(new Gtk::Button());
        tab->set_name("header-tab-" + std::to_string(i));
        tab->set_relief(Gtk::RELIEF_NONE);
        vondi::setSharedStylesheet(*tab, "header-tab", "button { padding: 0 16px; border-radius: 0; }");
        auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
        auto* label = Gtk::manage(new Gtk::Label(options_.tabs[i]));
        label->set_name("header-tab-label-" + std::to_string(i));
        label->set_valign(Gtk::ALIGN_CENTER);
        setLabelStyle(*label, size, 600, theme.colorScheme.primary);
        auto* indicator = Gtk::manage(new Gtk::Box());
        indicator->set_name("header-tab-indicator-" + std::to_string(i));
        indicator->set_size_request(-1, 3);
        vondi::setSharedStylesheet(*indicator, "tab-indicator",
                                "box { background-color: " + vondi::cssColor(theme.colorScheme.primary) + "; }");
        indicator->set_no_show_all(true);
        column->pack_start(*label, true, true);
        column->pack_end(*indicator, false, false);
        tab->add(*column);
        tab->signal_clicked().connect([this, i] {
            if (options_.tabController) options_.tabController->animateTo(static_cast<int>(i));
        });
        row->pack_start(*tab, false, false);
        tabButtons_.push_back(tab);
        tabLabels_.push_back(label);
        tabIndicators_.push_back(indicator);
    }
    tabRow_ = row;
    // A row wider than its room (13 tabs beside the actions at 1280 px) shows arrows at its
    // ends: the user sees that more tabs follow and reaches them without a sideways wheel.
    auto* strip = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
    strip->set_name("header-tab-strip");
    auto arrow = [&](const char* name, const char* icon, int direction) {
        auto* button = Gtk::manage(new Gtk::Button());
        button->set_name(name);
        button->set_relief(Gtk::RELIEF_NONE);
        button->set_valign(Gtk::ALIGN_CENTER);
        button->set_focus_on_click(false);
        auto* glyph = Gtk::manage(Glib::wrap(vondi::materialIcon(icon, 20)));
        button->add(*glyph);
        glyph->show();
        button->set_no_show_all(true);
        button->signal_clicked().connect([this, direction] { scrollTabsBy(direction); });
        return button;
    };
    tabsBack_ = arrow("header-tabs-back", "chevron_left", -1);
    tabsForward_ = arrow("header-tabs-forward", "chevron_right", 1);
    strip->pack_start(*tabsBack_, false, false);
    strip->pack_start(*scroller, true, true);
    strip->pack_start(*tabsForward_, false, false);
    tabScroll_ = scroller->get_hadjustment();
    // Shown or hidden on the next turn: the adjustment changes while the row is being laid out.
    auto later = [this] {
        if (pendingArrows_.connected()) return;
        pendingArrows_ = Glib::signal_idle().connect([this] {
            updateTabArrows();
            return false;
        });
    };
    tabScroll_->signal_changed().connect(later);
    tabScroll_->signal_value_changed().connect(later);
    auto controller = options_.tabController;
    tabSubscriptions_.push_back(controller->addAnimationListener([this](double position) { paintTabs(position); }));
    paintTabs(controller->animationValue());
    return strip;
}

void AssessmentHeaderChrome::updateTabArrows() {
    if (!tabScroll_ || !tabsBack_ || !tabsForward_) return;
    const double lower = tabScroll_->get_lower();
    const double upper = tabScroll_->get_upper();
    const double page = tabScroll_->get_page_size();
    const double value = tabScroll_->get_value();
    // Half a pixel of slack: a row that fits exactly shows no arrows.
    const bool overflows = page > 0 && upper - lower > page + 0.5;
    if (tabsBack_->get_visible() != overflows) tabsBack_->set_visible(overflows);
    if (tabsForward_->get_visible() != overflows) tabsForward_->set_visible(overflows);
    tabsBack_->set_sensitive(overflows && value > lower + 0.5);
    tabsForward_->set_sensitive(overflows && value < upper - page - 0.5);
}

void AssessmentHeaderChrome::scrollTabsBy(int direction) {
    if (!tabScroll_) return;
    // The user scrolls now: a chosen tab's reveal no longer waits for the row's layout.
    revealOnLayout_.disconnect();
    // Most of a page, so the tab cut at the edge comes whole into sight.
    const double step = std::max(1.0, tabScroll_->get_page_size() * 0.75);
    const double top = std::max(tabScroll_->get_lower(), tabScroll_->get_upper() - tabScroll_->get_page_size());
    tabScroll_->set_value(std::clamp(tabScroll_->get_value() + direction * step, tabScroll_->get_lower(), top));
}

bool AssessmentHeaderChrome::revealTab(std::size_t index) {
    if (!tabScroll_ || !tabRow_ || index >= tabButtons_.size()) return true;
    Gtk::Widget* tab = tabButtons_[index];
    int x = 0;
    int y = 0;
    if (!tab->get_realized() || !tab->translate_coordinates(*tabRow_, 0, 0, x, y)) return false;
    const double start = x;
    const double end = x + tab->get_allocated_width();
    const double page = tabScroll_->get_page_size();
    double value = tabScroll_->get_value();
    if (start < value) value = start;
    if (end > value + page) value = end - page;
    tabScroll_->set_value(value);
    // The adjustment clamps to a range that can lag the row's layout: until the value holds, try again.
    return std::abs(tabScroll_->get_value() - value) < 0.5;
}

void AssessmentHeaderChrome::paintTabs(double position) {
    const auto& theme = vondi::appThemeOf(*this);
    const double size = theme.textTheme.titleSmall.fontSize.value_or(14);
    const auto selected = static_cast<std::size_t>(std::lround(position));
    for (std::size_t i = 0; i < tabLabels_.size(); ++i) {
        const bool on = i == selected;
        auto* label = static_cast<Gtk::Label*>(tabLabels_[i]);
        setLabelStyle(*label, size, on ? 600 : 400, on ? theme.colorScheme.primary : theme.colorScheme.onSurfaceVariant);
        tabIndicators_[i]->set_visible(on);
    }
    // A tab chosen elsewhere (a link that opens it, the first frame's restore) comes into sight.
    if (selected != paintedTab_ && selected < tabButtons_.size()) {
        paintedTab_ = selected;
        pendingReveal_.disconnect();
        revealOnLayout_.disconnect();
        // While it stays chosen (and the arrows leave it be) the tab is brought back whenever the
        // row's range changes: its layout can come after this turn, however late, and a reveal made
        // before it measured the tab before its label turned bold and wider. A tab not yet laid out
        // is also tried a little later for about a second (one realized within the same range).
        pendingReveal_ = Glib::signal_idle().connect([this, selected] {
            if (tabScroll_) {
                revealOnLayout_ = tabScroll_->signal_changed().connect([this, selected] {
                    if (revealTab(selected)) pendingReveal_.disconnect();
                });
            }
            if (revealTab(selected)) return false;
            pendingReveal_ = Glib::signal_timeout().connect(
                [this, selected, tries = 0]() mutable { return !revealTab(selected) && ++tries < 60; }, 16);
            return false;
        });
    }
}

Gtk::Widget* AssessmentHeaderChrome::buildMobile() {
    const auto& scheme = vondi::appThemeOf(*this).colorScheme;
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    column->set_name("header-chrome-mobile");
    column->set_margin_top(options_.topInset);
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
    row->set_name("header-chrome-mobile-row");
    row->set_size_request(-1, kMobileRowHeight);
    row->set_margin_start(8);
    row->set_margin_end(8);
    row->pack_start(*buildBackButton(true), false, false);
    auto* more = Gtk::manage(new Gtk::Button());
    more->set_name("header-mobile-menu-button");
    more->set_relief(Gtk::RELIEF_NONE);
    more->set_valign(Gtk::ALIGN_CENTER);
    more->add(*tintedMaterialIcon("more_vert", 24, scheme.onSurface));
    more->signal_clicked().connect([this] { openMobileMenu(); });
    anchor_ = more;
    row->pack_end(*more, false, false);
    column->pack_start(*row, false, false);
    return column;
}

void AssessmentHeaderChrome::openMobileMenu() {
    if (!mobile_ || !anchor_ || !options_.mobileMenuItems) return;
    if (menu_ && menu_->isOpen()) return;
    const auto& scheme = vondi::appThemeOf(*this).colorScheme;
    std::vector<OverlayMenuItem> items;
    for (const auto& entry : options_.mobileMenuItems()) {
        if (entry.isDivider) {
            items.push_back(OverlayMenuItem{.isDivider = true});
            continue;
        }
        auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
        row->set_name("header-menu-" + entry.value);
        // The entry's height less the menu's own 9 px padding above and below.
        row->set_size_request(-1, entry.height - 18);
        if (entry.icon) {
            if (auto* glyph = entry.icon()) {
                glyph->set_valign(Gtk::ALIGN_CENTER);
                row->pack_start(*glyph, false, false);
            }
        }
        auto* label = Gtk::manage(new Gtk::Label(entry.label));
        label->set_name("header-menu-label-" + entry.value);
        label->set_xalign(0);
        if (entry.maxLines > 1) {
            label->set_line_wrap(true);
            label->set_lines(entry.maxLines);
            label->set_ellipsize(Pango::ELLIPSIZE_END);
        }
        setLabelStyle(*label, 14, 400, entry.enabled ? scheme.onSurface : vondi::withOpacity(scheme.onSurface, 0.38));
        row->pack_start(*label, true, true);
        items.push_back(OverlayMenuItem{.value = entry.value, .child = row, .enabled = entry.enabled});
    }
    menu_ = showOverlayMenu(*anchor_, std::move(items), {}, false);
    spawn(awaitMenu(menu_));
}

engine::Future<void> AssessmentHeaderChrome::awaitMenu(std::shared_ptr<OverlayMenu> menu) {
    auto chosen = co_await menu->result();
    if (!chosen || !options_.onMobileMenuSelected) co_return;
    if (const auto* value = std::any_cast<std::string>(&*chosen)) options_.onMobileMenuSelected(*value);
}

}  // namespace quillory
