#include "app/screens/assessments/widgets/review_mode/review_mode_host.h"

#include "app/screens/assessments/widgets/line_items/line_item_outline.h"
#include "app/screens/assessments/widgets/line_items/line_item_outline_rail.h"
#include "app/screens/assessments/widgets/line_items/line_items_components.h"
#include "app/screens/assessments/widgets/review_mode/review_approval_button.h"
#include "app/screens/assessments/widgets/review_mode/review_outline.h"
#include "app/screens/assessments/widgets/review_mode/review_progress_header.h"
#include "app/services/providers/assessment_line_items_provider.h"
#include "engine/state/async_value.h"
#include "engine/async/scheduler.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/providers/http_client_provider.h"

#include <glibmm/markup.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/switch.h>

#include <algorithm>
#include <utility>

namespace quillory {

namespace {

constexpr int kIndent = 20;
// Deeper rows keep this indent, so a deep chain stays readable.
constexpr int kMaxIndentLevels = 12;

Gtk::Label* rowLabel(const std::string& text, bool expand) {
    auto* label = Gtk::manage(new Gtk::Label(text));
    label->set_xalign(0);
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    label->set_hexpand(expand);
    return label;
}

// The group whose children a step shows: a group step's id is its group's.
const vondi::LineItem* stepGroup(const std::vector<vondi::LineItemPtr>& roots, const ReviewStep& step) {
    if (step.id == kUngroupedStepId) return nullptr;
    std::vector<const vondi::LineItem*> stack;
    for (const auto& root : roots) stack.push_back(root.get());
    while (!stack.empty()) {
        const vondi::LineItem* item = stack.back();
        stack.pop_back();
        if (!item) continue;
        if (item->id == step.id && item->isGroupItem()) return item;
        for (const auto& child : item->childLineItems) stack.push_back(child.get());
    }
    return nullptr;
}

bool resolvesStep(const std::vector<ReviewStep>& steps, const std::string& id) {
    return std::any_of(steps.begin(), steps.end(), [&](const ReviewStep& step) { return step.id == id; });
}

}  // namespace

ReviewModeHost::ReviewModeHost(engine::Ref ref, ReviewModeHostInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 8), inputs_(std::move(inputs)) {
    set_name("review_mode_host");
    bar_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    bar_->set_name("review_mode_controls");
    auto* label = Gtk::manage(new Gtk::Label("Review mode"));
    switch_ = Gtk::manage(new Gtk::Switch());
    switch_->set_name("review_mode_switch");
    switch_->set_valign(Gtk::ALIGN_CENTER);
    switch_->property_active().signal_changed().connect([this] {
        if (settingSwitch_ || !controller_) return;
        // The list changes under the switch: let its handler finish first.
        engine::postTask([controller = controller_] { controller->toggle(); });
    });
    bar_->pack_end(*switch_, false, false);
    bar_->pack_end(*label, false, false);
    pack_start(*bar_, false, false);
    content_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    pack_start(*content_, true, true);
    show_all();
    bar_->set_no_show_all(true);
    bar_->hide();
}

ReviewModeHost::~ReviewModeHost() = default;

bool ReviewModeHost::offersReviewMode() const {
    return inputs_.assessmentId && !inputs_.readOnly && steps_.steps && !steps_.steps->empty();
}

void ReviewModeHost::onMount() {
    if (!inputs_.assessmentId) {
        loaded_ = true;
        rebuild();
        return;
    }
    const std::string& id = *inputs_.assessmentId;
    controller_ = read(reviewModeControllerProvider(id).notifier());
    listen(reviewModeControllerProvider(id), [this](const ReviewModeState& state) {
        // Switched on without a current step, or sent to one no step has: the
        // first step shows, so make it current, or Next would stay on it.
        if (state.enabled && offersReviewMode() &&
            !(state.currentStepId && resolvesStep(*steps_.steps, *state.currentStepId))) {
            controller_->reconcileAfterRefresh(*steps_.steps, *steps_.steps);
            return;  // that change rebuilds
        }
        rebuild();
    });
    listen(
        assessmentLineItemsProvider(id),
        [this](const engine::AsyncValue<LineItemsGroupedData>& tree) { treeChanged(tree); },
        {.fireImmediately = true});
}

void ReviewModeHost::treeChanged(const engine::AsyncValue<LineItemsGroupedData>& tree) {
    if (tree.hasValue()) {
        loaded_ = true;
        loadError_.reset();
        roots_ = tree.value().allItems;
    } else if (tree.hasError()) {
        loadError_ = vondi::errorText(tree.error());
    }
    if (!tree.hasValue() && !tree.hasError()) {
        rebuild();
        return;
    }
    // Every publication makes a new step list: keep the current step among it.
    const ReviewSteps previous = steps_.steps;
    steps_ = computeReviewSteps(roots_);
    if (controller_ && offersReviewMode()) {
        static const std::vector<ReviewStep> none;
        controller_->reconcileAfterRefresh(*steps_.steps, previous ? *previous : none);
    }
    rebuild();
}

void ReviewModeHost::rebuild() {
    // Rows and buttons may be rebuilt from their own signal handlers.
    engine::ui::destroyChildrenOnIdle(*content_);

    const bool offered = offersReviewMode();
    const bool reviewing = offered && controller_ && controller_->state().enabled;
    bar_->set_visible(offered);
    if (offered) bar_->show_all_children();
    if (switch_->get_active() != reviewing) {
        settingSwitch_ = true;
        switch_->set_active(reviewing);
        settingSwitch_ = false;
    }

    if (!loaded_) {
        if (loadError_) {
            auto* error = rowLabel("Could not load line items: " + *loadError_, true);
            error->set_name("review_host_error");
            content_->pack_start(*error, false, false);
        } else {
            auto* spinner = Gtk::manage(new Gtk::Spinner());
            spinner->set_name("review_host_loading");
            spinner->start();
            content_->pack_start(*spinner, false, false);
        }
        content_->show_all();
        return;
    }

    auto* rows = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
    rows->set_name("review_rows");
    if (!reviewing) {
        addRows(*rows, roots_, nullptr, false);
    } else {
        const std::vector<ReviewStep>& steps = *steps_.steps;
        const std::size_t index = resolveCurrentStepIndex(steps, controller_->state().currentStepId);
        const ReviewStep& step = steps[index];
        ReviewProgressHeaderInputs header;
        header.step = step;
        header.stepIndex = index;
        header.stepCount = steps.size();
        header.canGoPrevious = index > 0;
        header.canGoNext = index + 1 < steps.size();
        const ReviewSteps kept = steps_.steps;
        header.onPrevious = [this, kept] { controller_->previous(*kept); };
        header.onNext = [this, kept] { controller_->next(*kept); };
        header.onMarkReviewedAndNext = [this, kept, index] {
            mark([this, kept, index](ReviewHttpClient client) {
                return ReviewModeControllerContextExt::markReviewedAndNextWithToast(controller_, *this, client, ref(),
                                                                                    (*kept)[index], *kept);
            });
        };
        if (reviewStepDone(&step)) {
            header.onUnmarkAll = [this, kept, index] {
                mark([this, kept, index](ReviewHttpClient client) {
                    return ReviewModeControllerContextExt::unmarkReviewedWithToast(controller_, *this, client, ref(),
                                                                                   (*kept)[index]);
                });
            };
        }
        content_->pack_start(*Gtk::manage(new ReviewProgressHeader(ref(), std::move(header))), false, false);
        addRows(*rows, step.rootItems, stepGroup(roots_, step), true);
    }

    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_vexpand(true);
    scroller->set_hexpand(true);
    scroller->add(*rows);
    auto* body = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    if (reviewing && steps_.steps->size() >= 2) {
        auto outline = reviewOutlineSpec(
            controller_->state().currentStepId,
            [controller = controller_](const std::string& stepId) { controller->goTo(stepId); }, steps_.outline,
            steps_.steps);
        if (!outlineHidden_) {
            auto* rail = Gtk::manage(new LineItemOutlineRail(ref(), std::move(outline), [this] {
                outlineHidden_ = true;
                rebuild();
            }));
            body->pack_start(*rail, false, false);
        } else {
            // With the rail closed the steps stay one menu away.
            auto* menu = Gtk::manage(new LineItemOutlineMenuButton(ref(), std::move(outline)));
            menu->set_halign(Gtk::ALIGN_START);
            content_->pack_start(*menu, false, false);
        }
    }
    body->pack_start(*scroller, true, true);
    content_->pack_start(*body, true, true);
    content_->show_all();
    engine::ui::queueResizeAfterChildChange(*content_);
}

void ReviewModeHost::addRows(Gtk::Box& into, const std::vector<vondi::LineItemPtr>& roots,
                             const vondi::LineItem* rootsParent, bool reviewing) {
    // Trees come from the server: walk them without recursion.
    struct Pending {
        vondi::LineItemPtr item;
        const vondi::LineItem* parent;
        int depth;
        bool dependency;
    };
    std::vector<Pending> stack;
    for (auto it = roots.rbegin(); it != roots.rend(); ++it) stack.push_back({*it, rootsParent, 0, false});
    while (!stack.empty()) {
        Pending next = std::move(stack.back());
        stack.pop_back();
        if (!next.item) continue;
        const vondi::LineItem& item = *next.item;
        auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
        row->set_name((next.dependency ? "review_dependency_row_" : "review_row_") + item.id);
        row->set_margin_start(kIndent * std::min(next.depth, kMaxIndentLevels));
        const std::string name = (next.dependency ? "↳ " : "") + lineItemDisplayName(item);
        auto* title = rowLabel(name, true);
        if (item.isGroupItem()) title->set_markup("<b>" + Glib::Markup::escape_text(name) + "</b>");
        row->pack_start(*title, true, true);
        row->pack_start(*rowLabel(LineItemsComponents::formatMoney(*this, item.cost().value_or(0)), false), false,
                        false);
        // A dependency row never takes an approval button.
        if (reviewing && !next.dependency) {
            if (Gtk::Widget* button = approvalButton(next.item, next.parent)) row->pack_start(*button, false, false);
        }
        into.pack_start(*row, false, false);
        if (next.dependency) continue;
        for (auto it = item.dependencyLineItems.rbegin(); it != item.dependencyLineItems.rend(); ++it) {
            stack.push_back({*it, &item, next.depth + 1, true});
        }
        for (auto it = item.childLineItems.rbegin(); it != item.childLineItems.rend(); ++it) {
            stack.push_back({*it, &item, next.depth + 1, false});
        }
    }
}

Gtk::Widget* ReviewModeHost::approvalButton(const vondi::LineItemPtr& item, const vondi::LineItem* parent) {
    ReviewApprovalButtonInputs inputs;
    inputs.targetId = item->id;
    inputs.compact = inputs_.compactRows;
    if (item->isGroupItem()) {
        const std::vector<vondi::LineItemPtr> reviewable = reviewableItemsInGroup(*item);
        if (reviewable.empty()) return nullptr;
        inputs.scope = ReviewApprovalScope::group;
        inputs.approved = std::all_of(reviewable.begin(), reviewable.end(),
                                      [](const vondi::LineItemPtr& line) { return isLineItemReviewed(*line); });
        inputs.approvalSummary = LineItemsComponents::groupApprovalSummary(reviewable);
        inputs.onChanged = [this, item](bool approve) {
            mark([this, item, approve](ReviewHttpClient client) {
                return ReviewModeControllerContextExt::setGroupReviewedWithToast(controller_, *this, item, client,
                                                                                 ref(), approve);
            });
        };
    } else {
        if (!parent || !parent->isGroupItem()) return nullptr;
        inputs.scope = ReviewApprovalScope::item;
        inputs.approved = !item->approvedBy.empty();
        inputs.approvalSummary = LineItemsComponents::approvalSummary(*item);
        inputs.onChanged = [this, item](bool approve) {
            mark([this, item, approve](ReviewHttpClient client) {
                return ReviewModeControllerContextExt::setItemReviewedWithToast(controller_, *this, client, item,
                                                                                ref(), approve);
            });
        };
    }
    return Gtk::manage(new ReviewApprovalButton(ref(), std::move(inputs)));
}

void ReviewModeHost::mark(std::function<engine::Future<void>(ReviewHttpClient client)> action) {
    spawn([](ReviewModeHost* self, std::function<engine::Future<void>(ReviewHttpClient)> run) -> engine::Future<void> {
        ReviewHttpClient client = co_await self->read(vondi::httpClientProvider.future());
        co_await run(std::move(client));
    }(this, std::move(action)));
}

}  // namespace quillory
