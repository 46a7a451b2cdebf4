#pragma once

// The selected photo with its damage chips over the whole window, opened
// from the main content's "Maximize". Its box mode is its own: drawing
// boxes leaves it at once, then hands the boxes on. The chips follow the
// detail state, so edits made while it is open show in it.

#include "app/screens/assessments/handlers/data_converter.h"
#include "app/screens/assessments/widgets/main_content.h"
#include "engine/ui/view.h"

#include <gtkmm/box.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quillory {

struct EnlargedMainContentDialogInputs {
    DamageTagAction onDamageTagSelected;
    DamageTagAction onDamageTagDetails;
    DamageTagAction onDamageTagEdit;
    DamageTagAction onDamageTagDelete;
    ImageData imageData;
    std::function<void()> onImageAuthenticity;
    std::optional<std::string> imageTitle;
    bool isProcessing = false;
    vondi::AssessmentImagePtr selectedImage;
    std::vector<vondi::DamageItemPtr> damageItems;
    vondi::DamageItemPtr selectedDamageItem;
    std::function<void(vondi::DamageItemPtr)> onDamageItemChanged;
    std::function<void(std::vector<DamageBox>)> onNewDamageBoxes;
    std::function<void(ExitBoxModeAction)> registerExitBoxMode;
    std::function<void(vondi::AssessmentImagePtr)> onImageSelected;
    std::string assessmentId;
};

class EnlargedMainContentDialog : public engine::ui::View<Gtk::Box> {
public:
    // close takes the view off the screen.
    EnlargedMainContentDialog(engine::Ref ref, EnlargedMainContentDialogInputs inputs, std::function<void()> close);
    ~EnlargedMainContentDialog() override;

    // Opens it over the whole dialog layer above opener; closed runs once it
    // has closed, however that came about. Null without a layer.
    static EnlargedMainContentDialog* show(Gtk::Widget& opener, engine::Ref ref, EnlargedMainContentDialogInputs inputs,
                                           std::function<void()> closed);

    bool boxMode() const { return boxMode_; }
    void toggleBoxMode();
    void close();

    ImageViewer* imageViewer() const { return viewer_; }
    DamageTags* damageTags() const { return tags_; }

private:
    void onMount() override;
    void rebuild();
    Gtk::Widget* buildHeader();
    void exitBoxMode();
    void drewBoxes(std::vector<DamageBox> boxes);

    EnlargedMainContentDialogInputs inputs_;
    std::function<void()> close_;
    bool boxMode_ = false;
    bool mounted_ = false;
    // The detail state's current items, for the chips and the active box.
    std::vector<vondi::DamageItemPtr> liveItems_;
    vondi::DamageItemPtr liveSelected_;
    BoxModeExit exit_;

    Gtk::Button* boxToggle_ = nullptr;
    ImageViewer* viewer_ = nullptr;
    DamageTags* tags_ = nullptr;
    engine::Subscription firstFrame_;
};

}  // namespace quillory
