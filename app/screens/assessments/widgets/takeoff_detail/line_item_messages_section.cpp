/*
 * Shows an item's messages in a collapsible section whose heading counts them and whose body holds
 * an optional filter, the warnings and the comment thread. Comments arrive through a listener
 * started on mount and serve here only for the count; the thread is given the item id and makes
 * its own use of it. Changes to the inputs, the comments, the filter or the theme all end in
 * refresh(), which updates the heading and, when asked, rebuilds the body through children(). The
 * expansion controller is shared across these updates, so they do not replace the section's open
 * state.
 */
#include "app/screens/assessments/widgets/takeoff_detail/line_item_messages_section.h"

#include "app/screens/assessments/tender/widgets/pane_kit.h"
#include "app/screens/assessments/widgets/takeoff_detail/section_body.h"
#include "app/screens/assessments/widgets/takeoff_detail/takeoff_detail_icons.h"
#include "vondi_common/models/message.h"
#include "vondi_common/project_management/providers/comment_provider.h"
#include "vondi_common/project_management/widgets/comment_thread.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/document/doc_folded_list.h"
#include "vondi_common/widgets/document/doc_section.h"
#include "vondi_common/widgets/document/doc_tag.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>

namespace quillory {

namespace {

constexpr char32_t kSelectedChip = 0xE06C;  // check

}  // namespace

// The section starts with a placeholder title, which refresh(false) replaces with the real name,
// title and badge. The theme callback rebuilds the body only when built_ reports a change, because
// the warning labels have their colours fixed when made.
LineItemMessagesSection::LineItemMessagesSection(engine::Ref ref, LineItemMessagesInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL),
      inputs_(std::move(inputs)),
      controller_(std::make_shared<vondi::DocExpansionController>(true)) {
    section_ = Gtk::manage(new vondi::DocSection({.title = "Messages (0)",
                                                  .children = [this] { return children(); },
                                                  .icon = takeoff_icons::kMessages,
                                                  .initiallyExpanded = true,
                                                  .controller = controller_,
                                                  .spacing = kDetailSectionSpacing}));
    refresh(false);
    follow_ = std::make_unique<vondi::DocThemeFollow>(*this, [this](const vondi::AppThemeData& theme) {
        if (built_.changed(theme)) refresh(true);
    });
    // Packed once built: a section without a parent is not measured for nothing.
    pack_start(*section_, Gtk::PACK_SHRINK);
}

LineItemMessagesSection::~LineItemMessagesSection() = default;

void LineItemMessagesSection::onMount() {
    mounted_ = true;
    watchComments();
}

// The old listener is closed before the new one starts, so comments of the previous query cannot
// overwrite the new count. The listener also fires at once, so inputs_ must already hold the new
// query when this is called.
void LineItemMessagesSection::watchComments() {
    commentsListener_.close();
    commentsListener_ = listen(
        vondi::commentProvider(vondi::CommentQuery{inputs_.withChildren, inputs_.lineItemId}),
        [this](const engine::AsyncValue<std::vector<vondi::MessagePtr>>& value) {
            if (const auto* list = value.valueOrNull()) {
                // A refresh without a value keeps the last list, so the count does not drop to 0
                // while loading. Any other state without a value, such as a failure, clears it.
                messages_ = *list;
            } else if (!value.isRefreshing()) {
                messages_.reset();
            }
            // Only the heading depends on messages_, so the body and whatever the user opened in
            // it stay.
            refresh(false);
        },
        {.fireImmediately = true});
}

// All comparisons come before the move, while the old inputs are still there. Functions cannot be
// compared, so onOpenItem counts as changed only when it appears or disappears. A new number of
// open questions touches the heading alone. The filter choice is dropped for another item but kept
// when only withChildren changes.
void LineItemMessagesSection::setInputs(LineItemMessagesInputs inputs) {
    const bool another = inputs.lineItemId != inputs_.lineItemId || inputs.withChildren != inputs_.withChildren;
    // The same body keeps the opened warnings and "Show all" of the thread.
    const bool sameBody = !another && inputs.warnings == inputs_.warnings &&
                          static_cast<bool>(inputs.onOpenItem) == static_cast<bool>(inputs_.onOpenItem);
    if (inputs.lineItemId != inputs_.lineItemId) ownOnly_ = false;
    inputs_ = std::move(inputs);
    if (another) {
        messages_.reset();
        if (mounted_) watchComments();
    }
    refresh(!sameBody);
}

// Counts with the same filter that children() hands to the thread. Without children ownOnly_ is
// ignored, since no chips are shown to change it. Before any comments have arrived the count is 0.
int LineItemMessagesSection::visibleCount() const {
    if (!messages_) return 0;
    const bool ownOnly = inputs_.withChildren && ownOnly_;
    return static_cast<int>(vondi::CommentThread::visible(*messages_, inputs_.lineItemId, ownOnly).size());
}

// Pressing the chip already selected returns early and so leaves the body as it is.
void LineItemMessagesSection::setOwnOnly(bool ownOnly) {
    if (ownOnly == ownOnly_) return;
    ownOnly_ = ownOnly;
    refresh(true);
}

Gtk::Widget* LineItemMessagesSection::filter() {
    auto* wrap = Gtk::manage(new vondi::DocTagWrap(4));
    wrap->set_name("messages_filter");
    const auto chip = [&](const char* label, const char* name, bool own) {
        auto* button = Gtk::manage(new Gtk::Button());
        auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
        // Selection is fixed when the chip is made, so a change shows only after a rebuild. With
        // ownOnly_ false, "All children" gets the check.
        const bool selected = own == ownOnly_;
        if (selected) row->pack_start(*vondi::docIcon(kSelectedChip, 14), Gtk::PACK_SHRINK);
        row->pack_start(*Gtk::manage(new Gtk::Label(label)), Gtk::PACK_SHRINK);
        button->add(*row);
        button->set_name(name);
        if (selected) button->get_style_context()->add_class("selected");
        button->signal_clicked().connect([this, own] { setOwnOnly(own); });
        wrap->append(*button);
    };
    chip("This item", "messages_filter_own", true);
    chip("All children", "messages_filter_all", false);
    return wrap;
}

// An empty function tells the thread that there is no action. This is why setInputs() rebuilds the
// body when the action comes or goes.
std::function<void(const std::string&)> LineItemMessagesSection::openItem() {
    if (!inputs_.onOpenItem) return nullptr;
    // Through the inputs, so a kept thread calls the action given last.
    return [this](const std::string& lineItemId) {
        if (inputs_.onOpenItem) inputs_.onOpenItem(lineItemId);
    };
}

std::vector<Gtk::Widget*> LineItemMessagesSection::children() {
    // Made in the section's theme: packing them builds nothing again.
    const vondi::AppThemeForNewWidgets inTheme(vondi::appThemeOf(*this));
    // Called for its effect on built_, not its result: it notes the theme this body is made in,
    // which the theme callback later compares against.
    built_.changed(vondi::appThemeOf(*this));
    std::vector<Gtk::Widget*> out;
    if (inputs_.withChildren) out.push_back(filter());
    if (!inputs_.warnings.empty()) {
        const vondi::AppThemeData& theme = vondi::appThemeOf(*this);
        const vondi::Argb amber = vondi::semanticColors(*this).warning;
        std::vector<Gtk::Widget*> rows;
        for (const std::string& warning : inputs_.warnings) {
            rows.push_back(detailLabel(warning, theme.textTheme.bodySmall, amber, "messages_warning"));
        }
        out.push_back(vondi::DocFoldedList::column(
            std::move(rows), {.previewCount = 3, .spacing = 4, .key = std::string("messages_warnings")}));
    }
    out.push_back(Gtk::manage(new vondi::CommentThread(ref(), {.issueId = inputs_.lineItemId,
                                                               .includeDescendants = inputs_.withChildren,
                                                               .compact = true,
                                                               .ownOnly = inputs_.withChildren && ownOnly_,
                                                               .onOpenItem = openItem()})));
    return out;
}

// Without rebuildBody this returns early when title, open questions and name are all unchanged.
// The name carries the item id, so two items that both read "Messages (3)" still count as
// different.
void LineItemMessagesSection::refresh(bool rebuildBody) {
    // The same heading again would only measure the section once more.
    const std::string title = "Messages (" + std::to_string(visibleCount()) + ")";
    const std::string name = "takeoff_detail_messages_" + inputs_.lineItemId;
    if (!rebuildBody && heading_ == std::make_tuple(title, inputs_.openQuestions, name)) return;
    heading_ = {title, inputs_.openQuestions, name};
    Gtk::Widget* badge = nullptr;
    if (inputs_.openQuestions != 0) {
        badge = Gtk::manage(new TonePill(std::to_string(inputs_.openQuestions) + " open", PaneTone::warning, 0,
                                         std::string("Questions waiting on an answer")));
        badge->set_name("messages_open_questions");
    }
    // The inputs are replaced as a whole, so the callback, icon and controller are passed again
    // along with the new title and badge.
    section_->setInputs({.title = title,
                         .children = [this] { return children(); },
                         .icon = takeoff_icons::kMessages,
                         .badge = badge,
                         .initiallyExpanded = true,
                         .controller = controller_,
                         .spacing = kDetailSectionSpacing});
    section_->set_name(name);
    // Runs last, so the new body goes into a section that already has its current inputs.
    if (rebuildBody) refillSectionBody(*section_, children(), kDetailSectionSpacing);
}

}  // namespace quillory
