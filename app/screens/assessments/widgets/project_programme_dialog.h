#pragma once

// What generating a project's programme needs: the project name, the
// commencement date, an optional contract completion date and optional
// instructions.

#include "app/screens/assessments/widgets/project_programme_dialog_result.h"
#include "engine/async/future.h"
#include "engine/ui/view.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/widgets/date_picker_dialog.h"

#include <gtkmm/box.h>
#include <sigc++/connection.h>

#include <functional>
#include <optional>
#include <string>

namespace Gtk {
class Entry;
class Label;
class TextView;
}  // namespace Gtk

namespace quillory {

// "2025-03-07".
std::string programmeDateText(const vondi::DateTime& day);

// The days a date field's picker offers and the day it opens on.
using ProgrammeDatePickerRange = vondi::DatePickerRange;
// From 2000-01-01 (for the completion, from the commencement when there is
// one) to 2100-01-01; it opens on the field's date, else the commencement,
// else today.
ProgrammeDatePickerRange programmeDatePickerRange(bool completionField, const std::optional<vondi::DateTime>& value,
                                                  const std::optional<vondi::DateTime>& commencement,
                                                  const vondi::DateTime& today);

class ProjectProgrammeDialog : public engine::ui::View<Gtk::Box> {
public:
    static constexpr int kMaxWidth = 560;
    // From this window width the two date fields sit side by side.
    static constexpr int kSideBySideWidth = 600;

    using Close = std::function<void(std::optional<ProjectProgrammeDialogResult>)>;
    ProjectProgrammeDialog(engine::Ref ref, std::string initialName, Close close);
    ~ProjectProgrammeDialog() override;

    // Modal over the nearest dialog layer; none when cancelled or dismissed.
    static engine::Future<std::optional<ProjectProgrammeDialogResult>> show(Gtk::Widget& context,
                                                                             std::string initialName);

    const std::optional<vondi::DateTime>& commencementDate() const { return commencement_; }
    const std::optional<vondi::DateTime>& completionDate() const { return completion_; }
    // What a confirmed pick does to the form.
    void pickCommencement(const vondi::DateTime& day);
    void pickCompletion(const vondi::DateTime& day);

protected:
    void onMount() override;
    // As wide as the window permits, up to kMaxWidth.
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;

private:
    Gtk::Widget* buildDateField(bool completion);
    engine::Future<void> pickDate(bool completion);
    void submit();
    void refresh();
    void arrangeDates();

    Close close_;
    std::optional<vondi::DateTime> commencement_;
    std::optional<vondi::DateTime> completion_;
    bool submitted_ = false;
    bool picking_ = false;
    Gtk::Entry* name_ = nullptr;
    Gtk::Label* nameError_ = nullptr;
    Gtk::Box dates_{Gtk::ORIENTATION_HORIZONTAL, 12};
    Gtk::Label* commencementValue_ = nullptr;
    Gtk::Label* commencementError_ = nullptr;
    Gtk::Label* completionValue_ = nullptr;
    Gtk::TextView* instructions_ = nullptr;
    // Filled once the theme above the dialog is known.
    Gtk::Box* commencementIcon_ = nullptr;
    Gtk::Box* completionIcon_ = nullptr;
    Gtk::Box* noteIcon_ = nullptr;
    Gtk::Widget* note_ = nullptr;
    sigc::connection pendingArrange_;
    sigc::connection windowResized_;
    int windowWidth_ = 0;
};

}  // namespace quillory
