#pragma once

// Picking photos of the user's other assessments to reuse in this one: a row
// per other assessment that loads its photos while open, a tick per photo.
// It returns the ticked photos; it attaches nothing itself.

#include "engine/async/future.h"
#include "engine/state/ref.h"
#include "engine/ui/view.h"
#include "vondi_common/models/model_fwd.h"

#include <gtkmm/box.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Gtk {
class Box;
class Button;
class Label;
}  // namespace Gtk

namespace quillory {

using ImageObjectIds = std::set<std::string>;

// The assessments offered, in the given order: not the current one, none deleted.
std::vector<vondi::AssessmentPtr> pickableAssessments(const std::vector<vondi::AssessmentPtr>& all,
                                                      const std::string& currentAssessmentId);
// The photos offered: those with a stored object not among the excluded ids, in order.
std::vector<vondi::AssessmentImagePtr> pickableImages(const std::vector<vondi::AssessmentImagePtr>& images,
                                                      const ImageObjectIds& excludedObjectIds);
// The name as stored, or "Unnamed image" for a blank one.
std::string pickerImageTitle(const vondi::AssessmentImage& image);
// The location as stored; none for a blank one.
std::optional<std::string> pickerImageSubtitle(const vondi::AssessmentImage& image);

// Ticked photos by id in the order they were ticked; ticking again after an
// untick moves a photo to the end.
class PickedImages {
public:
    void toggle(const vondi::AssessmentImagePtr& image);
    bool contains(const std::string& imageId) const;
    std::size_t size() const { return order_.size(); }
    std::vector<vondi::AssessmentImagePtr> values() const;

private:
    std::vector<std::string> order_;
    std::map<std::string, vondi::AssessmentImagePtr> byId_;
};

// "<n> selected"; the attach button's "Attach <n>", or "Attach images" for none.
std::string pickedCountText(std::size_t count);
std::string attachButtonText(std::size_t count);

using PickedImagesResult = std::optional<std::vector<vondi::AssessmentImagePtr>>;

class AssessmentImagePickerDialog : public engine::ui::View<Gtk::Box> {
public:
    AssessmentImagePickerDialog(engine::Ref ref, std::string assessmentId, ImageObjectIds excludedObjectIds);
    ~AssessmentImagePickerDialog() override;

    // Opens over opener's screen; the ticked photos after "Attach", none after
    // "Cancel", the close button or a tap outside.
    static engine::Future<PickedImagesResult> show(Gtk::Widget& opener, engine::Ref ref, std::string assessmentId,
                                                   ImageObjectIds excludedObjectIds);

    const PickedImages& selected() const { return selected_; }

protected:
    void onMount() override;

private:
    struct Row;
    void showAssessments(const std::vector<vondi::AssessmentPtr>& all);
    void showBodyMessage(const std::string& name, const std::string& text, bool error);
    Gtk::Widget* buildRow(const vondi::AssessmentPtr& assessment);
    void appendRows(Gtk::Box* list, std::shared_ptr<std::vector<vondi::AssessmentPtr>> offered, std::size_t from,
                    std::uint64_t generation);
    void setExpanded(Row& row, bool expanded);
    void fillRowBody(Row& row);
    void toggleImage(const vondi::AssessmentImagePtr& image);
    void selectionChanged();
    void finish(PickedImagesResult result);

    std::string assessmentId_;
    ImageObjectIds excludedObjectIds_;
    // The rows' sheet in the dialog's theme; each styled part of a row holds it.
    std::string rowSheet_;
    PickedImages selected_;
    std::function<void(PickedImagesResult)> close_;
    Gtk::Box* body_ = nullptr;
    Gtk::Label* count_ = nullptr;
    Gtk::Button* attach_ = nullptr;
    Gtk::Label* attachLabel_ = nullptr;
    std::map<std::string, std::unique_ptr<Row>> rows_;
    // Open or closed per assessment id, kept over rebuilds of the list.
    std::map<std::string, bool> expanded_;
    std::uint64_t listGeneration_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quillory
