#include "app/screens/assessments/widgets/responsive_assessment_layout.h"

#include "app/core/build_context_extensions.h"
#include "app/core/layout/resizable_divider.h"
#include "app/core/widgets/label_style.h"
#include "engine/ui/split_view.h"
#include "engine/ui/tab_controller.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/argb.h"

#include <gtkmm.h>

namespace quillory {

namespace {

// Takes a child out of wherever it sits now, keeping it alive for its next parent.
void detach(Gtk::Widget* widget) {
    if (!widget) return;
    if (auto* parent = widget->get_parent()) parent->remove(*widget);
}

}  // namespace

ResponsiveAssessmentLayout::ResponsiveAssessmentLayout(engine::Ref ref, ResponsiveAssessmentLayoutInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), inputs_(std::move(inputs)) {
    set_name("responsive_assessment_layout");
    mainHolder_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    panelHolder_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    mainHolderGone_ = engine::ui::onWidgetDestroy(*mainHolder_, [this] { mainHolder_ = nullptr; });
    panelHolderGone_ = engine::ui::onWidgetDestroy(*panelHolder_, [this] { panelHolder_ = nullptr; });
    fillHolders();
    initTabController();
}

ResponsiveAssessmentLayout::~ResponsiveAssessmentLayout() {
    pendingSwitch_.disconnect();
    tabWatch_.clear();
    // A holder outside the arrangement (never shown, or no panel) has no parent to destroy it.
    for (Gtk::Box* holder : {mainHolder_, panelHolder_}) {
        if (holder && !holder->get_parent()) delete holder;
    }
}

void ResponsiveAssessmentLayout::fillHolders() {
    const auto fill = [](Gtk::Box* holder, Gtk::Widget* widget) {
        if (!holder || !widget || widget->get_parent() == holder) return;
        detach(widget);
        holder->pack_start(*widget, true, true);
        widget->show_all();
    };
    fill(mainHolder_, inputs_.mainContent);
    fill(panelHolder_, inputs_.rightPanel);
}

void ResponsiveAssessmentLayout::onMount() { arrange(); }

void ResponsiveAssessmentLayout::initTabController() {
    tabWatch_.clear();
    tabs_ = std::make_shared<engine::ui::TabController>(inputs_.rightPanel ? 2 : 1, 0);
}

void ResponsiveAssessmentLayout::setInputs(ResponsiveAssessmentLayoutInputs inputs) {
    const bool hadPanel = inputs_.rightPanel != nullptr;
    for (Gtk::Widget* old : {inputs_.mainContent, inputs_.rightPanel}) {
        if (old && old != inputs.mainContent && old != inputs.rightPanel) engine::ui::destroyOnIdle(*old);
    }
    const bool newSplit = inputs.splitController != inputs_.splitController;
    inputs_ = std::move(inputs);
    fillHolders();
    const bool panelChanged = hadPanel != (inputs_.rightPanel != nullptr);
    if (panelChanged) initTabController();
    // Same arrangement: the new widgets are already in their holders.
    if (narrow_ && (panelChanged || (newSplit && !*narrow_ && inputs_.rightPanel))) {
        narrow_.reset();
        arrange();
    }
}

void ResponsiveAssessmentLayout::on_size_allocate(Gtk::Allocation& allocation) {
    View::on_size_allocate(allocation);
    if (!narrow_ || *narrow_ == BuildContextExtensions::isMobile(*this) || pendingSwitch_.connected()) return;
    // Children are not swapped inside an allocation: the switch waits for the idle turn.
    pendingSwitch_ = Glib::signal_idle().connect([this] {
        arrange();
        return false;
    });
}

void ResponsiveAssessmentLayout::arrange() {
    pendingSwitch_.disconnect();
    const bool narrow = BuildContextExtensions::isMobile(*this);
    if (narrow_ == narrow && arrangement_) return;
    narrow_ = narrow;
    detach(mainHolder_);
    detach(panelHolder_);
    if (arrangement_) engine::ui::destroyOnIdle(*arrangement_);
    tabWatch_.clear();
    tabLabels_.clear();
    tabIndicators_.clear();
    pages_ = nullptr;
    arrangement_ = narrow ? buildNarrow() : buildWide();
    pack_start(*arrangement_, true, true);
    arrangement_->show_all();
    if (pages_) paintTabs();
}

Gtk::Widget* ResponsiveAssessmentLayout::buildWide() {
    if (!inputs_.rightPanel) {
        auto* holder = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
        holder->set_name("layout_main_only");
        if (mainHolder_) holder->pack_start(*mainHolder_, true, true);
        return holder;
    }
    std::vector<Gtk::Widget*> panes;
    for (Gtk::Widget* child : {mainHolder_, panelHolder_}) {
        auto* pane = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
        if (child) pane->pack_start(*child, true, true);
        panes.push_back(pane);
    }
    auto controller = inputs_.splitController;
    if (!controller) controller = std::make_shared<engine::ui::SplitViewController>();
    engine::ui::SplitViewOptions options;
    options.axis = engine::ui::SplitAxis::horizontal;
    options.dividerBuilder = [this](engine::ui::SplitAxis axis, std::size_t, bool dragging, bool highlighted) {
        return buildResizableDivider(axis, dragging, highlighted, vondi::appThemeOf(*this));
    };
    options.onDividerDragEnd = [this](std::size_t) {
        if (inputs_.onResizeEnd) inputs_.onResizeEnd();
    };
    Gtk::Widget* split = engine::ui::makeSplitView(std::move(controller), std::move(panes), std::move(options));
    split->set_name("layout_split");
    return split;
}

Gtk::Widget* ResponsiveAssessmentLayout::buildNarrow() {
    const auto& theme = vondi::appThemeOf(*this);
    const auto& scheme = theme.colorScheme;
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    column->set_name("layout_tabs");
    auto* strip = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
    strip->set_name("layout_tab_strip");
    const vondi::Argb shadow = vondi::withOpacity(theme.shadow ? theme.shadow : 0xFF000000u, 0.05);
    vondi::setSharedStylesheet(*strip, "layout-tab-strip",
                            "box#layout_tab_strip { background-color: " + vondi::cssColor(theme.card.color ? theme.card.color : scheme.surface) +
                                "; box-shadow: 0 2px 4px " + vondi::cssColor(shadow) + "; }");
    struct Tab {
        const char* label;
        const char* icon;
        const char* name;
    };
    std::vector<Tab> tabs{{"Viewer", "image", "layout_tab_viewer"}};
    if (inputs_.rightPanel) tabs.push_back({"Details", "info_outline", "layout_tab_details"});
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        auto* button = Gtk::manage(new Gtk::Button());
        button->set_name(tabs[i].name);
        button->set_relief(Gtk::RELIEF_NONE);
        vondi::setSharedStylesheet(*button, "layout-tab", "button { padding: 0; border-radius: 0; }");
        auto* stack = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
        auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
        row->set_halign(Gtk::ALIGN_CENTER);
        row->set_margin_top(10);
        row->set_margin_bottom(9);
        auto* icon = Gtk::manage(Glib::wrap(vondi::materialIcon(tabs[i].icon, 20)));
        icon->set_name(std::string(tabs[i].name) + "_icon");
        auto* label = Gtk::manage(new Gtk::Label(tabs[i].label));
        label->set_name(std::string(tabs[i].name) + "_label");
        row->pack_start(*icon, false, false);
        row->pack_start(*label, false, false);
        auto* indicator = Gtk::manage(new Gtk::Box());
        indicator->set_name("layout_tab_indicator");
        indicator->set_size_request(-1, 3);
        vondi::setSharedStylesheet(*indicator, "layout-tab-indicator",
                                "box { background-color: " + vondi::cssColor(scheme.primary) + "; }");
        indicator->set_no_show_all(true);
        stack->pack_start(*row, true, true);
        stack->pack_end(*indicator, false, false);
        button->add(*stack);
        button->signal_clicked().connect([this, i] { tabs_->animateTo(static_cast<int>(i)); });
        strip->pack_start(*button, true, true);
        tabLabels_.push_back(label);
        tabIndicators_.push_back(indicator);
    }
    column->pack_start(*strip, false, false);

    pages_ = Gtk::manage(new Gtk::Stack());
    pages_->set_name("layout_tab_pages");
    int index = 0;
    for (Gtk::Widget* child : {mainHolder_, inputs_.rightPanel ? panelHolder_ : nullptr}) {
        if (!child && index > 0) break;
        auto* page = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
        if (child) page->pack_start(*child, true, true);
        pages_->add(*page, std::to_string(index++));
    }
    column->pack_start(*pages_, true, true);
    tabWatch_.push_back(tabs_->addListener([this] { paintTabs(); }));
    tabWatch_.push_back(tabs_->addAnimationListener([this](double) { paintTabs(); }));
    return column;
}

void ResponsiveAssessmentLayout::paintTabs() {
    if (!pages_) return;
    const auto& theme = vondi::appThemeOf(*this);
    const auto& scheme = theme.colorScheme;
    const int selected = tabs_->index();
    const double size = theme.textTheme.titleSmall.fontSize.value_or(14);
    for (std::size_t i = 0; i < tabLabels_.size(); ++i) {
        const bool on = static_cast<int>(i) == selected;
        const vondi::Argb colour = on ? scheme.primary : vondi::withOpacity(scheme.onSurface, 0.6);
        setLabelStyle(*tabLabels_[i], size, on ? 600 : 500, colour);
        if (auto* icon = tabLabels_[i]->get_parent()) {
            auto children = static_cast<Gtk::Box*>(icon)->get_children();
            vondi::setSharedStylesheet(*children.front(), "icon-colour", "* { color: " + vondi::cssColor(colour) + "; }");
        }
        tabIndicators_[i]->set_visible(on);
    }
    if (auto* page = pages_->get_child_by_name(std::to_string(selected))) pages_->set_visible_child(*page);
}

}  // namespace quillory
