#pragma once

// A small lock on a value that a person, an agent or the system set on
// purpose, so automation leaves it alone. Its tooltip says who and when;
// with onUnlock it opens a menu that unlocks the value.

#include "app/screens/assessments/widgets/line_items/edited_lock_badge_texts.h"
#include "engine/ui/view.h"

#include <gtkmm/box.h>

#include <functional>
#include <optional>
#include <string>

namespace vondi {
struct LineItemEditState;
}

namespace quillory {

struct EditedLockBadgeInputs {
    bool locked = false;
    std::optional<std::string> source;
    std::optional<std::string> byName;
    std::optional<vondi::DateTime> at;
    std::function<void()> onUnlock;

    static EditedLockBadgeInputs fromEditState(const vondi::LineItemEditState& state,
                                               std::function<void()> onUnlock = {});
};

class EditedLockBadge : public engine::ui::View<Gtk::Box>, public EditedLockBadgeTexts {
public:
    EditedLockBadge(engine::Ref ref, EditedLockBadgeInputs inputs);
    ~EditedLockBadge() override;

    // The host rebuilt: the message is read from the clock again.
    void setInputs(EditedLockBadgeInputs inputs);
    // The tooltip text at this moment.
    std::string currentMessage() const;

private:
    void onMount() override;
    void rebuild();
    void openMenu(Gtk::Widget& anchor);

    EditedLockBadgeInputs inputs_;
};

}  // namespace quillory
