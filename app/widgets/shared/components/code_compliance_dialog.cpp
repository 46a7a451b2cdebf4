#include "app/widgets/shared/components/code_compliance_dialog.h"

#include "app/core/build_context_extensions.h"
#include "app/core/widgets/label_style.h"
#include "app/widgets/shared/components/dialog_card.h"
#include "app/widgets/shared/components/photo_dialog_rules.h"
#include "engine/ui/window_width.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/confirmation_dialogs.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/notebook.h>
#include <gtkmm/scrolledwindow.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>

namespace quillory {

namespace {

constexpr int kComplianceMaxWidth = 900;
constexpr int kComplianceMaxHeight = 700;

struct TabEntry {
    ComplianceTab tab;
    const char* id;
    const char* icon;
};

constexpr std::array<TabEntry, 3> kTabs{{{ComplianceTab::general, "general", "info_outline"},
                                        {ComplianceTab::damageItems, "damage", "broken_image"},
                                        {ComplianceTab::scopeItems, "scope", "build"}}};

struct StatusLook {
    const char* icon;
    vondi::Argb color;
};

StatusLook statusLook(const Gtk::Widget& context, const std::optional<vondi::ComplianceStatus>& status) {
    const auto semantic = vondi::semanticColors(context);
    if (status && *status == vondi::ComplianceStatus::compliant) return {"check_circle", semantic.success};
    if (status && *status == vondi::ComplianceStatus::nonCompliant) {
        return {"error", vondi::appThemeOf(context).colorScheme.error};
    }
    return {"warning_amber", semantic.warning};
}

Gtk::Widget* groupCard(const Gtk::Widget& context, const ComplianceGroup& group) {
    const auto& theme = vondi::appThemeOf(context);
    const auto& scheme = theme.colorScheme;
    const StatusLook look = statusLook(context, group.status());
    auto* card = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6));
    card->set_name("code_compliance_card");
    dialogCardPaint(*card, scheme.onSurface, scheme.surfaceContainerLow, 12,
                    " padding: 12px; border: 1px solid " + vondi::cssColor(scheme.outlineVariant) + ";");
    auto* header = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    header->pack_start(*dialogCardIcon(look.icon, 20, look.color, "code_compliance_status_icon"), false, false);
    auto* code = dialogCardText("code_compliance_code", group.code, dialogCardSize(theme.textTheme.titleSmall, 14),
                                PANGO_WEIGHT_BOLD, scheme.onSurface);
    code->set_line_wrap(true);
    code->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    header->pack_start(*code, true, true);
    auto* status = dialogCardText("code_compliance_status", std::string(complianceStatusLabel(group.status())),
                                  dialogCardSize(theme.textTheme.labelSmall, 11), PANGO_WEIGHT_SEMIBOLD, look.color);
    dialogCardPaint(*status, look.color, vondi::withOpacity(look.color, 0.12), 8, " padding: 2px 8px;");
    status->set_valign(Gtk::ALIGN_CENTER);
    header->pack_end(*status, false, false);
    card->pack_start(*header, false, false);
    if (group.findings.size() > 1) {
        card->pack_start(*dialogCardText("code_compliance_instances", std::to_string(group.findings.size()) + " instances",
                                         dialogCardSize(theme.textTheme.labelSmall, 11), PANGO_WEIGHT_NORMAL,
                                         scheme.onSurfaceVariant),
                         false, false);
    }
    for (const auto& text : group.descriptions()) {
        auto* line = dialogCardText("code_compliance_description", text, dialogCardSize(theme.textTheme.bodySmall, 12),
                                    PANGO_WEIGHT_NORMAL, scheme.onSurfaceVariant);
        line->set_line_wrap(true);
        line->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
        line->set_max_width_chars(90);
        line->set_hexpand(true);
        card->pack_start(*line, false, false);
    }
    return card;
}

Gtk::Widget* tabPage(const Gtk::Widget& context, const TabEntry& entry, const std::vector<ComplianceGroup>& groups) {
    const auto& theme = vondi::appThemeOf(context);
    if (groups.empty()) {
        auto* empty = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
        empty->set_name(std::string("code_compliance_empty_") + entry.id);
        empty->set_valign(Gtk::ALIGN_CENTER);
        empty->set_halign(Gtk::ALIGN_CENTER);
        empty->set_margin_start(24);
        empty->set_margin_end(24);
        auto* icon = dialogCardIcon("fact_check", 64, vondi::withOpacity(theme.colorScheme.onSurfaceVariant, 0.4));
        icon->set_halign(Gtk::ALIGN_CENTER);
        empty->pack_start(*icon, false, false);
        auto* text = dialogCardText(std::string("code_compliance_empty_text_") + entry.id,
                                    std::string(complianceEmptyText(entry.tab)), dialogCardSize(theme.textTheme.bodyMedium, 14),
                                    PANGO_WEIGHT_NORMAL, theme.colorScheme.onSurfaceVariant);
        text->set_line_wrap(true);
        text->set_justify(Gtk::JUSTIFY_CENTER);
        text->set_xalign(0.5);
        text->set_max_width_chars(40);
        empty->pack_start(*text, false, false);
        return empty;
    }
    auto* scroll = Gtk::manage(new Gtk::ScrolledWindow());
    scroll->set_name(std::string("code_compliance_list_") + entry.id);
    scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    auto* list = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    list->set_margin_top(12);
    list->set_margin_bottom(12);
    list->set_margin_start(12);
    list->set_margin_end(12);
    for (const auto& group : groups) list->pack_start(*groupCard(context, group), false, false);
    scroll->add(*list);
    return scroll;
}

}  // namespace

Gtk::Widget* CodeComplianceDialog::build(const Gtk::Widget& context,
                                         const std::vector<vondi::DamageItemPtr>& damageItems,
                                         const std::vector<vondi::LineItemPtr>& lineItems, int windowWidth,
                                         int windowHeight, std::function<void()> close) {
    const auto& theme = vondi::appThemeOf(context);
    const auto& scheme = theme.colorScheme;
    const bool narrow = BuildContextExtensions::isMobile(windowWidth);
    const ComplianceTabs tabs = groupCodeCompliances(damageItems, lineItems);

    auto* root = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    root->set_name("code_compliance_dialog");
    if (narrow) {
        root->set_size_request(windowWidth, windowHeight);
        dialogCardPaint(*root, scheme.onSurface, scheme.surface);
    } else {
        root->set_size_request(std::min(kComplianceMaxWidth, windowWidth * 8 / 10), std::min(kComplianceMaxHeight, windowHeight * 8 / 10));
        dialogCardPaint(*root, scheme.onSurface, scheme.surface, 16,
                        " box-shadow: 0 3px 6px rgba(0,0,0,0.23), 0 6px 18px rgba(0,0,0,0.19); margin: 16px;");
    }

    auto* header = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    header->set_name(narrow ? "code_compliance_top_bar" : "code_compliance_header");
    header->set_margin_top(narrow ? 8 : 16);
    header->set_margin_bottom(8);
    header->set_margin_start(narrow ? 4 : 20);
    header->set_margin_end(narrow ? 12 : 12);
    auto* closeButton = Gtk::manage(new Gtk::Button());
    closeButton->set_name("code_compliance_close");
    closeButton->set_relief(Gtk::RELIEF_NONE);
    closeButton->set_tooltip_text("Close");
    closeButton->add(*dialogCardIcon("close", 22, scheme.onSurface));
    closeButton->signal_clicked().connect([close] { close(); });
    auto* title = dialogCardText("code_compliance_title", "Code Compliance Details",
                                 dialogCardSize(theme.textTheme.titleLarge, 20), PANGO_WEIGHT_SEMIBOLD, scheme.onSurface);
    title->set_ellipsize(Pango::ELLIPSIZE_END);
    title->set_lines(1);
    if (narrow) header->pack_start(*closeButton, false, false);
    header->pack_start(*dialogCardIcon("fact_check", 24, scheme.primary), false, false);
    header->pack_start(*title, true, true);
    if (!narrow) header->pack_end(*closeButton, false, false);
    root->pack_start(*header, false, false);

    auto* notebook = Gtk::manage(new Gtk::Notebook());
    notebook->set_name("code_compliance_tabs");
    notebook->set_scrollable(true);
    notebook->set_show_border(false);
    for (const TabEntry& entry : kTabs) {
        const auto& groups = tabs.of(entry.tab);
        auto* tabLabel = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
        tabLabel->set_name(std::string("code_compliance_tab_") + entry.id);
        auto* icon = dialogCardIcon(entry.icon, 18, scheme.onSurface);
        tabLabel->pack_start(*icon, false, false);
        auto* text = Gtk::manage(new Gtk::Label(complianceTabLabel(entry.tab, groups.size())));
        text->set_name(std::string("code_compliance_tab_label_") + entry.id);
        tabLabel->pack_start(*text, false, false);
        tabLabel->show_all();
        notebook->append_page(*tabPage(context, entry, groups), *tabLabel);
    }
    const vondi::Argb selected = scheme.primary;
    const vondi::Argb other = vondi::withOpacity(scheme.onSurface, 0.7);
    const double tabSize = dialogCardSize(theme.textTheme.titleSmall, 14);
    // Looked up afresh each time: pages switch while the dialog is torn down too.
    auto restyle = [notebook, selected, other, tabSize](int current) {
        if (gtk_widget_in_destruction(GTK_WIDGET(notebook->gobj()))) return;
        for (int i = 0; i < notebook->get_n_pages(); ++i) {
            Gtk::Widget* page = notebook->get_nth_page(i);
            auto* tab = page ? dynamic_cast<Gtk::Box*>(notebook->get_tab_label(*page)) : nullptr;
            if (!tab || gtk_widget_in_destruction(GTK_WIDGET(tab->gobj()))) continue;
            const bool on = i == current;
            for (Gtk::Widget* child : tab->get_children()) {
                if (auto* label = dynamic_cast<Gtk::Label*>(child)) {
                    setLabelStyle(*label, tabSize, on ? PANGO_WEIGHT_SEMIBOLD : PANGO_WEIGHT_NORMAL,
                                  on ? selected : other);
                } else {
                    dialogCardPaint(*child, on ? selected : other);
                }
            }
        }
    };
    restyle(0);
    notebook->signal_switch_page().connect([restyle](Gtk::Widget*, guint page) { restyle(static_cast<int>(page)); });
    root->pack_start(*notebook, true, true);
    root->show_all();
    return root;
}

engine::Future<void> CodeComplianceDialog::show(Gtk::Widget& context, std::vector<vondi::DamageItemPtr> damageItems,
                                                std::vector<vondi::LineItemPtr> lineItems) {
    const int width = engine::ui::windowWidthOf(context);
    const Gtk::Widget* top = context.get_toplevel();
    const int height = top ? top->get_allocated_height() : kComplianceMaxHeight;
    Gtk::Widget* content = nullptr;
    auto closed = vondi::showOverlayDialog<bool>(
        context,
        [&](std::function<void(std::optional<bool>)> complete) -> Gtk::Widget* {
            content = build(context, damageItems, lineItems, width, height, [complete] { complete(std::nullopt); });
            return content;
        },
        {.barrierDismissible = true, .name = "code_compliance_overlay"});
    // On a phone the page fills the layer instead of sitting centred on it.
    if (content && BuildContextExtensions::isMobile(width) && !closed.isDone()) {
        if (Gtk::Widget* holder = content->get_parent()) {
            holder->set_halign(Gtk::ALIGN_FILL);
            holder->set_valign(Gtk::ALIGN_FILL);
        }
    }
    co_await closed;
}

}  // namespace quillory
