#pragma once

// Renaming a photo, setting the room it shows and editing its description,
// saved straight to the backend; the caller gets the photo as saved.

#include "engine/async/future.h"
#include "engine/state/ref.h"
#include "engine/ui/view.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/utils/json.h"

#include <gtkmm/box.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Gtk {
class Button;
class Entry;
class Label;
class ListBox;
class ScrolledWindow;
class TextView;
}  // namespace Gtk

namespace quillory {

inline constexpr int kImageNameMaxLength = 100;
inline constexpr int kImageLocationMaxLength = 50;

// The rooms and areas offered for a photo's location, in the order shown.
const std::vector<std::string>& imageLocationSuggestions();
// Every suggestion for an empty text, else those containing it, ignoring case, in order.
std::vector<std::string> locationSuggestionsFor(std::string_view typed);
// "Name must be 100 characters or less" for a trimmed name over 100 characters.
std::optional<std::string> imageNameError(std::string_view name);
// Exactly "name", "description" and "location": each trimmed, null when empty.
vondi::Json imageMetadataBody(std::string_view name, std::string_view description, std::string_view location);

using ImageUpdated = std::function<void(vondi::AssessmentImagePtr)>;

class EditImageMetadataDialog : public engine::ui::View<Gtk::Box> {
public:
    EditImageMetadataDialog(engine::Ref ref, vondi::AssessmentImagePtr image, ImageUpdated onUpdated);
    ~EditImageMetadataDialog() override;

    // Opens the dialog on the dialog layer above opener; completes when it
    // closes. onUpdated runs only after a save while the dialog is shown.
    static engine::Future<void> show(Gtk::Widget& opener, engine::Ref ref, vondi::AssessmentImagePtr image,
                                     ImageUpdated onUpdated);

    bool isSaving() const { return isSaving_; }

private:
    void build();
    Gtk::Widget* buildPreview();
    Gtk::Widget* buildLocationField();
    void refreshSuggestions();
    void showSuggestions(bool shown);
    void pickSuggestion(const std::string& name);
    void moveHighlight(int step);
    void setSaving(bool saving);
    engine::Future<void> submit();
    void close();

    vondi::AssessmentImagePtr image_;
    ImageUpdated onUpdated_;
    std::function<void()> close_;
    bool isSaving_ = false;

    Gtk::Entry* name_ = nullptr;
    Gtk::Label* nameCounter_ = nullptr;
    Gtk::Label* nameError_ = nullptr;
    Gtk::Entry* location_ = nullptr;
    Gtk::ScrolledWindow* suggestionsFrame_ = nullptr;
    Gtk::ListBox* suggestions_ = nullptr;
    std::vector<std::string> shownSuggestions_;
    Gtk::TextView* description_ = nullptr;
    Gtk::Button* cancel_ = nullptr;
    Gtk::Button* save_ = nullptr;
    Gtk::Widget* saveContent_ = nullptr;
    Gtk::Widget* saveSpinner_ = nullptr;
};

}  // namespace quillory
