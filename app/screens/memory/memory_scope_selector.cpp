/*
 * Builds a two-part control for choosing between user and company scope, and moves its selection
 * later on. The index order is shared: user is 0 and company is 1 in the segment list, in
 * segmentOf and in the click callback, so the three have to change together.
 */
#include "app/screens/memory/memory_scope_selector.h"

#include "vondi_common/theme/appearance/widgets/segmented_button.h"

#include <utility>

namespace quillory {

using vondi::MemoryScope;

namespace {

// Any scope but company, the assessment scope included, lands on segment 0.
int segmentOf(MemoryScope scope) { return scope == MemoryScope::company ? 1 : 0; }

}  // namespace

vondi::SegmentedButton* memoryScopeSelector(MemoryScope selected, std::function<void(MemoryScope)> onChosen,
                                            const char* name) {
    std::vector<vondi::SegmentedButton::Segment> segments = {
        {.icon = "person", .label = vondi::label(MemoryScope::user), .name = "memory-scope-user"},
        {.icon = "business", .label = vondi::label(MemoryScope::company), .name = "memory-scope-company"}};
    auto* selector = Gtk::manage(new vondi::SegmentedButton(
        std::move(segments), segmentOf(selected), [onChosen = std::move(onChosen)](int index) {
            // An empty onChosen is allowed; the choice is then not reported.
            if (onChosen) onChosen(index == 1 ? MemoryScope::company : MemoryScope::user);
        }));
    selector->set_name(name);
    selector->set_halign(Gtk::ALIGN_START);
    return selector;
}

void showMemoryScope(vondi::SegmentedButton& selector, MemoryScope scope) { selector.select(segmentOf(scope)); }

}  // namespace quillory
