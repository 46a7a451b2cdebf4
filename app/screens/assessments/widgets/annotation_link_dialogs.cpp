#include "app/screens/assessments/widgets/annotation_link_dialogs.h"

#include "engine/ui/overlay_layer.h"

#include "app/core/build_context_extensions.h"
#include "app/screens/assessments/widgets/entry_dialog.h"
#include "app/services/providers/assessment_line_items_provider.h"
#include "app/services/providers/change_signals.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_roles.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/error_text.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/searchentry.h>
#include <gtkmm/separator.h>
#include <gtkmm/widget.h>
#include "vondi_common/models/assessment_measurement.h"
#include "vondi_common/models/line_item.h"

#include <algorithm>
#include <unordered_set>

namespace vondi {

namespace {

bool refersTo(const LineItem& item, const std::string& annotationId) {
    const std::vector<MeasurementRef> refs = item.sourceMeasurementRefs();
    return std::any_of(refs.begin(), refs.end(),
                       [&](const MeasurementRef& ref) { return ref.annotationId == annotationId; });
}

void collectLinked(const std::vector<LineItemPtr>& items, const std::string& annotationId,
                   const std::set<std::string>& alsoLinkedIds, std::vector<LineItemPtr>& out) {
    for (const LineItemPtr& item : items) {
        if (!item) continue;
        if (alsoLinkedIds.contains(item->id) || refersTo(*item, annotationId)) out.push_back(item);
        collectLinked(item->childLineItems, annotationId, alsoLinkedIds, out);
    }
}

}  // namespace

std::vector<LineItemPtr> linkedLineItemsForAnnotation(const std::string& annotationId,
                                                      const std::vector<LineItemPtr>& lineItems,
                                                      const std::set<std::string>& alsoLinkedIds) {
    std::vector<LineItemPtr> linked;
    collectLinked(lineItems, annotationId, alsoLinkedIds, linked);
    return linked;
}

std::vector<std::string> annotationIdsOnSamePage(const MeasurementRef& ref, const std::vector<MeasurementRef>& refs) {
    auto samePage = [&](const MeasurementRef& other) {
        if (ref.pageId) return other.pageId == ref.pageId;
        if (ref.imageId) return other.imageId == ref.imageId;
        return other.annotationId == ref.annotationId;
    };
    std::vector<std::string> ids;
    std::unordered_set<std::string> seen;
    for (const MeasurementRef& other : refs) {
        if (samePage(other) && seen.insert(other.annotationId).second) ids.push_back(other.annotationId);
    }
    return ids;
}

}  // namespace vondi

namespace quillory {

engine::Future<std::optional<std::string>> showMeasurementCandidatePicker(Gtk::Widget& context,
                                                                          std::vector<MeasurementCandidate> candidates,
                                                                          bool link) {
    engine::ui::DialogSpec<std::string> picker;
    picker.title = measurementCandidatePickerTitle(link);
    picker.name = "measurement_candidate_picker";
    for (const auto& candidate : candidates) {
        picker.buttons.push_back(
            {measurementCandidateText(candidate), measurementCandidateKey(candidate), candidate.measurementId});
    }
    return engine::ui::showDialog(context, std::move(picker));
}

namespace {

// Whether the view is shown; its handlers end with the last copy of the choice.
struct ShownWatch {
    bool shown = false;
    Gtk::Widget* widget = nullptr;
    sigc::connection mapped;
    sigc::connection unmapped;
    ~ShownWatch() {
        mapped.disconnect();
        unmapped.disconnect();
    }
};

std::shared_ptr<ShownWatch> watchShown(Gtk::Widget& context) {
    auto watch = std::make_shared<ShownWatch>();
    watch->shown = context.get_mapped();
    watch->widget = &context;
    // Unmapping comes before destruction, so a gone view never counts as shown.
    std::weak_ptr<ShownWatch> weak = watch;
    watch->unmapped = context.signal_unmap().connect([weak] {
        if (auto w = weak.lock()) w->shown = false;
    });
    watch->mapped = context.signal_map().connect([weak] {
        if (auto w = weak.lock()) w->shown = true;
    });
    return watch;
}

MeasurementChoice choiceOver(const std::shared_ptr<ShownWatch>& watch) {
    return {.stillShown = [watch] { return watch->shown; },
            .pick = [watch](std::vector<MeasurementCandidate> candidates,
                            bool link) -> engine::Future<std::optional<std::string>> {
                if (!watch->shown) return engine::makeReadyFuture(std::optional<std::string>());
                return showMeasurementCandidatePicker(*watch->widget, std::move(candidates), link);
            }};
}

}  // namespace

MeasurementChoice measurementChoiceFor(Gtk::Widget& context) { return choiceOver(watchShown(context)); }

void styleMarkDialogCard(Gtk::Widget& opener, Gtk::Widget& card) {
    const auto& scheme = vondi::appThemeOf(opener).colorScheme;
    vondi::setOwnStylesheet(card, "link-dialog-card",
                            "* { background-color: " + vondi::cssColor(scheme.surfaceContainerHigh) +
                                "; border-radius: 16px; padding: 8px; }");
}

namespace {

Gtk::Label* plainLabel(const std::string& text, const std::string& name) {
    auto* label = Gtk::make_managed<Gtk::Label>();
    label->set_text(text);  // names are plain text, never markup
    label->set_name(name);
    label->set_xalign(0);
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    return label;
}

bool isLinked(const std::vector<vondi::LineItemPtr>& linked, const std::string& id) {
    return std::any_of(linked.begin(), linked.end(), [&](const auto& item) { return item && item->id == id; });
}

}  // namespace

engine::Future<std::optional<LinkAnnotationResult>> showLinkAnnotationDialogView(
    Gtk::Widget& opener, std::vector<vondi::LineItemPtr> roots, std::vector<vondi::LineItemPtr> linkedItems) {
    auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    card->set_name("link_annotation_dialog");
    card->set_size_request(420, 460);
    card->property_margin() = 16;
    auto* title = plainLabel("Link to line item", "link_annotation_title");
    title->get_style_context()->add_class("title");
    card->pack_start(*title, false, false);

    auto* search = Gtk::make_managed<Gtk::SearchEntry>();
    search->set_name("link_annotation_search");
    search->set_placeholder_text("Search line items...");
    card->pack_start(*search, false, false);

    std::vector<Gtk::Button*> chipCloses;
    if (!linkedItems.empty()) {
        card->pack_start(*plainLabel("Currently linked", "link_annotation_linked_caption"), false, false);
        auto* chips = Gtk::make_managed<Gtk::FlowBox>();
        chips->set_name("link_annotation_chips");
        chips->set_selection_mode(Gtk::SELECTION_NONE);
        for (const auto& item : linkedItems) {
            auto* chip = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
            chip->set_name("link_annotation_chip_" + item->id);
            chip->get_style_context()->add_class("chip");
            chip->pack_start(*plainLabel(lineItemTitle(*item), "link_annotation_chip_label_" + item->id), false, false);
            auto* close = Gtk::make_managed<Gtk::Button>();
            close->set_name("link_annotation_chip_close_" + item->id);
            close->add(*Gtk::manage(Glib::wrap(vondi::materialIcon("close", 14))));
            close->set_relief(Gtk::RELIEF_NONE);
            close->set_tooltip_text("Stop backing this line item");
            chip->pack_start(*close, false, false);
            chips->add(*chip);
            chipCloses.push_back(close);
        }
        card->pack_start(*chips, false, false);
        card->pack_start(*Gtk::make_managed<Gtk::Separator>(), false, false);
    }

    const auto flat = std::make_shared<std::vector<vondi::LineItemPtr>>(flatLineItems(roots));
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    auto* list = Gtk::make_managed<Gtk::ListBox>();
    list->set_name("link_annotation_list");
    list->set_selection_mode(Gtk::SELECTION_NONE);
    list->set_activate_on_single_click(true);
    scroller->add(*list);
    auto* note = plainLabel("", "link_annotation_empty_note");
    note->set_xalign(0.5);
    note->set_line_wrap(true);
    note->set_ellipsize(Pango::ELLIPSIZE_NONE);
    note->set_no_show_all(true);
    card->pack_start(*scroller, true, true);
    card->pack_start(*note, true, true);

    auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    actions->set_halign(Gtk::ALIGN_END);
    auto* cancel = Gtk::make_managed<Gtk::Button>("Cancel");
    cancel->set_name("link_annotation_cancel");
    actions->pack_start(*cancel, false, false);
    card->pack_start(*actions, false, false);

    const auto linked = std::make_shared<std::vector<vondi::LineItemPtr>>(std::move(linkedItems));
    auto rebuild = [list, note, scroller, flat, linked](const std::string& query) {
        for (auto* child : list->get_children()) list->remove(*child);
        const auto shown = lineItemsMatching(*flat, query);
        for (const auto& item : shown) {
            auto* row = Gtk::make_managed<Gtk::ListBoxRow>();
            row->set_name("link_annotation_row_" + item->id);
            auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
            line->property_margin() = 6;
            line->pack_start(*plainLabel(lineItemTitle(*item), "link_annotation_row_label_" + item->id), true, true);
            const bool already = isLinked(*linked, item->id);
            if (already) {
                auto* icon = Gtk::manage(Glib::wrap(vondi::materialIcon("link", 18)));
                icon->set_name("link_annotation_row_linked_" + item->id);
                vondi::applyThemeRole(GTK_WIDGET(icon->gobj()), vondi::ThemeRole::primary);
                line->pack_end(*icon, false, false);
            }
            row->set_activatable(!already);
            row->add(*line);
            list->add(*row);
        }
        list->show_all();
        const bool empty = shown.empty();
        scroller->set_visible(!empty);
        note->set_text(linkDialogEmptyNote(!flat->empty(), query));
        note->set_visible(empty);
    };
    styleMarkDialogCard(opener, *card);
    title->get_style_context()->add_class("heading");
    card->show_all();
    rebuild("");

    engine::ui::OverlayEntryOptions options;
    options.name = "link_annotation_dialog_entry";
    auto result = openEntryDialog<LinkAnnotationResult>(
        opener, *card, options, [cancel, chipCloses, linked, list, search, rebuild](EntryClose<LinkAnnotationResult> close) {
            cancel->signal_clicked().connect([close] { close(std::nullopt); });
            for (std::size_t i = 0; i < chipCloses.size(); ++i) {
                const std::string id = (*linked)[i]->id;
                chipCloses[i]->signal_clicked().connect([close, id] { close(LinkAnnotationResult{id, false}); });
            }
            list->signal_row_activated().connect([close](Gtk::ListBoxRow* row) {
                if (!row || !row->get_activatable()) return;
                const std::string name = row->get_name();
                close(LinkAnnotationResult{name.substr(std::string("link_annotation_row_").size()), true});
            });
            search->signal_search_changed().connect([search, rebuild] { rebuild(search->get_text().raw()); });
        });
    search->signal_map().connect([search] { search->grab_focus(); });
    if (search->get_mapped()) search->grab_focus();
    return result;
}

engine::Future<void> showLinkAnnotationDialog(std::string annotationId, std::string assessmentId, Gtk::Widget& context,
                                              std::function<engine::Future<void>()> onLinked, engine::Ref ref) {
    const auto watch = watchShown(context);
    std::vector<vondi::LineItemPtr> roots;
    std::exception_ptr failure;
    try {
        roots = (co_await ref.read(assessmentLineItemsProvider(assessmentId).future())).allItems;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (watch->shown) {
            BuildContextExtensions::showErrorToast(*watch->widget,
                                                   "Failed to load line items: " + vondi::errorText(failure));
        }
        co_return;
    }
    if (!watch->shown) co_return;

    auto linked = vondi::linkedLineItemsForAnnotation(annotationId, roots);
    const auto choice = co_await showLinkAnnotationDialogView(*watch->widget, roots, std::move(linked));
    if (!choice || !watch->shown) co_return;

    const LinkStageOutcome outcome = co_await stageLinkChoosingMeasurement(
        ref, {.assessmentId = assessmentId, .annotationId = annotationId, .lineItemId = choice->lineItemId,
              .link = choice->link},
        choiceOver(watch));
    if (!watch->shown || outcome.cancelled) co_return;
    if (outcome.error) {
        BuildContextExtensions::showErrorToast(*watch->widget, *outcome.error);
        co_return;
    }
    // Still ambiguous after the one retry: nothing was staged, so say so.
    if (outcome.refusal) {
        BuildContextExtensions::showErrorToast(*watch->widget, outcome.refusal->error);
        co_return;
    }
    BuildContextExtensions::showInfoToast(*watch->widget, linkStagedMessage(choice->link));
    notifyLineItemsChangedFromWidget(ref, assessmentId);
    if (onLinked) co_await onLinked();
}

}  // namespace quillory
