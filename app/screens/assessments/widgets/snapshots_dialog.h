#pragma once

// The assessment's saved snapshots, ten to a page, with creating one.

#include "engine/ui/view.h"
#include "vondi_common/models/model_fwd.h"

#include <gtkmm/box.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Button;
class Label;
class Spinner;
}

namespace quillory {

struct SnapshotsDialogInputs {
    vondi::AssessmentPtr assessment;
    std::function<void()> onSnapshotCreated;
    std::function<void()> onRestored;
};

class SnapshotsDialog : public engine::ui::View<Gtk::Box> {
public:
    SnapshotsDialog(engine::Ref ref, SnapshotsDialogInputs inputs, std::function<void()> close, bool narrow = false);

    // A card from 768 px, the whole window below.
    static void show(Gtk::Widget& context, engine::Ref ref, SnapshotsDialogInputs inputs);

    engine::Future<void> loadPage(int page);

private:
    void onMount() override;
    engine::Future<void> createSnapshot();
    engine::Future<void> deleteSnapshot(vondi::AssessmentPtr snapshot);
    engine::Future<void> renameSnapshot(vondi::AssessmentPtr snapshot);
    engine::Future<void> restoreFromSnapshot(vondi::AssessmentPtr snapshot);
    // Takes its own handle: closing destroys the row that held the snapshot.
    void openSnapshot(vondi::AssessmentPtr snapshot);
    void refresh();

    SnapshotsDialogInputs inputs_;
    std::function<void()> close_;
    bool creating_ = false;
    bool restoring_ = false;
    bool loading_ = true;
    std::optional<std::string> busySnapshotId_;
    std::vector<vondi::AssessmentPtr> snapshots_;
    std::int64_t totalCount_ = 0;
    int currentPage_ = 0;

    Gtk::Label* count_ = nullptr;
    Gtk::Button* create_ = nullptr;
    Gtk::Spinner* createSpinner_ = nullptr;
    Gtk::Label* createLabel_ = nullptr;
    Gtk::Box* list_ = nullptr;
    Gtk::Box* empty_ = nullptr;
    Gtk::Box* paging_ = nullptr;
    Gtk::Label* pageLabel_ = nullptr;
    Gtk::Button* previous_ = nullptr;
    Gtk::Button* next_ = nullptr;
};

}  // namespace quillory
