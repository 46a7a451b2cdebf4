#pragma once

// The assessment's saved snapshots, ten to a page: creating one, renaming,
// deleting and restoring from one through its row's menu, and opening one
// read-only with a tap on its row.

#include "engine/async/future.h"
#include "engine/ui/view.h"
#include "vondi_common/models/model_fwd.h"

#include <gtkmm/box.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Button;
class Label;
class Spinner;
}

namespace engine {
class Router;
}

namespace quillory {

struct SnapshotsDialogInputs {
    vondi::AssessmentPtr assessment;
    std::function<void()> onSnapshotCreated;
    std::function<void()> onRestored;
};

class SnapshotsDialog : public engine::ui::View<Gtk::Box> {
public:
    static constexpr int kMaxWidth = 500;
    static constexpr int kMaxHeight = 600;

    // close ends the dialog or the page. An opened snapshot is pushed on
    // router: the dialog layer lies above the routed pages, so the opener's
    // router is given (else the one above the dialog, if any).
    SnapshotsDialog(engine::Ref ref, SnapshotsDialogInputs inputs, std::function<void()> close, bool narrow = false,
                    std::shared_ptr<engine::Router> router = nullptr);

    // From 768 px a modal dialog at most 500 x 600 px, 40 px in from the
    // window's sides and 24 px from its top and bottom; below 768 px a page
    // covering the window, left through its own close button. Completes when
    // closed; at once when there is no dialog layer above context.
    static engine::Future<void> show(Gtk::Widget& context, engine::Ref ref, SnapshotsDialogInputs inputs);

    engine::Future<void> loadPage(int page);
    // The tallest the dialog form lays itself out; the page form takes what it is given.
    void setMaxHeight(int height) { maxHeight_ = height; }

protected:
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;

private:
    void onMount() override;
    engine::Future<void> createSnapshot();
    engine::Future<void> deleteSnapshot(vondi::AssessmentPtr snapshot);
    engine::Future<void> renameSnapshot(vondi::AssessmentPtr snapshot);
    engine::Future<void> restoreFromSnapshot(vondi::AssessmentPtr snapshot);
    // Opens the row's menu and runs the entry chosen.
    engine::Future<void> runAction(Gtk::Widget* anchor, vondi::AssessmentPtr snapshot);
    // Takes its own handle: closing destroys the row that held the snapshot.
    void openSnapshot(vondi::AssessmentPtr snapshot);
    Gtk::Widget* buildRow(const vondi::AssessmentPtr& snapshot);
    void refresh();
    void capHeight(int& minimum, int& natural) const;

    SnapshotsDialogInputs inputs_;
    std::function<void()> close_;
    std::weak_ptr<engine::Router> router_;
    bool narrow_ = false;
    int maxHeight_ = kMaxHeight;
    bool creating_ = false;
    bool restoring_ = false;
    bool loading_ = true;
    std::optional<std::string> busySnapshotId_;
    std::vector<vondi::AssessmentPtr> snapshots_;
    std::int64_t totalCount_ = 0;
    int currentPage_ = 0;
    std::uint64_t lastLoad_ = 0;
    engine::Subscription firstFrame_;

    Gtk::Label* count_ = nullptr;
    Gtk::Button* create_ = nullptr;
    Gtk::Spinner* createSpinner_ = nullptr;
    Gtk::Widget* createLabel_ = nullptr;
    Gtk::Widget* listArea_ = nullptr;
    Gtk::Box* list_ = nullptr;
    Gtk::Box* loadingView_ = nullptr;
    Gtk::Spinner* loadingSpinner_ = nullptr;
    Gtk::Box* empty_ = nullptr;
    Gtk::Box* paging_ = nullptr;
    Gtk::Label* pageLabel_ = nullptr;
    Gtk::Button* previous_ = nullptr;
    Gtk::Button* next_ = nullptr;
};

}  // namespace quillory
