#pragma once

// Picking one of the user's completed voice records to reuse it: newest
// first, a tap returns it. It attaches nothing itself.

#include "engine/async/future.h"
#include "engine/state/ref.h"
#include "engine/ui/view.h"
#include "vondi_common/models/model_fwd.h"

#include <gtkmm/box.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vondi {

using PickedRecord = std::optional<AssessmentFilePtr>;

class RecordFilePickerDialog : public engine::ui::View<Gtk::Box> {
public:
    RecordFilePickerDialog(engine::Ref ref, std::set<std::string> excludedIds);
    ~RecordFilePickerDialog() override;

    // Opens over context's screen: the tapped record; none after "Cancel",
    // the close button or a dismissal.
    static engine::Future<PickedRecord> show(Gtk::Widget& context, engine::Ref ref, std::set<std::string> excludedIds);

protected:
    void onMount() override;

private:
    void showRecords(const std::vector<AssessmentFilePtr>& records);
    Gtk::Widget* buildRow(std::size_t index);
    void finish(PickedRecord result);
    engine::Future<void> retry();

    std::set<std::string> excludedIds_;
    std::vector<AssessmentFilePtr> shownRecords_;
    std::function<void(PickedRecord)> close_;
    Gtk::Box* body_ = nullptr;
};

}  // namespace vondi
