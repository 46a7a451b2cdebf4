#pragma once

// Picking files attached to the user's assessments to reuse them: the files
// grouped by assessment under a search, a tick per file. It returns the
// ticked files; it attaches nothing itself.

#include "engine/async/future.h"
#include "engine/state/ref.h"
#include "engine/ui/view.h"
#include "vondi_common/models/model_fwd.h"

#include <gtkmm/box.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Gtk {
class Button;
class Label;
class SearchEntry;
}  // namespace Gtk

namespace vondi {

struct AssessmentFileGroup;

using PickedAssessmentFiles = std::optional<std::vector<AssessmentFilePtr>>;

class AssessmentFilePickerDialog : public engine::ui::View<Gtk::Box> {
public:
    AssessmentFilePickerDialog(engine::Ref ref, std::set<std::string> excludedIds);
    ~AssessmentFilePickerDialog() override;

    // Opens over context's screen: the ticked files in the list's order after
    // "Attach <n>"; none after "Cancel", the close button or a dismissal.
    static engine::Future<PickedAssessmentFiles> show(Gtk::Widget& context, engine::Ref ref,
                                                      std::set<std::string> excludedIds);

    const std::set<std::string>& selectedIds() const { return selected_; }

protected:
    void onMount() override;

private:
    struct Section;
    void showState();
    void showGroups(const std::vector<AssessmentFileGroup>& groups);
    void appendSections(Gtk::Box* list, std::shared_ptr<const std::vector<AssessmentFileGroup>> groups,
                        std::size_t from, bool openAll, std::uint64_t generation);
    Gtk::Widget* buildSection(const AssessmentFileGroup& group, bool expanded);
    void fillSection(Section& section);
    Gtk::Widget* buildFileRow(const AssessmentFilePtr& file);
    void toggle(const std::string& id);
    void selectionChanged();
    void finish(PickedAssessmentFiles result);
    engine::Future<void> retry();

    std::set<std::string> excludedIds_;
    std::set<std::string> selected_;
    std::string search_;
    std::vector<AssessmentFilePtr> files_;
    // Open or closed per assessment id while the dialog is open.
    std::map<std::string, bool> expanded_;
    std::map<std::string, std::unique_ptr<Section>> sections_;
    std::function<void(PickedAssessmentFiles)> close_;
    Gtk::SearchEntry* searchField_ = nullptr;
    Gtk::Box* body_ = nullptr;
    Gtk::Button* attach_ = nullptr;
    Gtk::Label* attachLabel_ = nullptr;
    // 0 loading, 1 error, 2 data.
    int shown_ = 0;
    // Counts the list's rebuilds: sections still to append belong to the newest only.
    std::uint64_t listGeneration_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vondi
