#pragma once

// "<n> not counted yet": the marks on an assessment's drawings that price
// nothing, with a tray to file each or to decide the filing Oxa proposed.

#include "app/screens/assessments/tender/widgets/uncounted_marks_chip_texts.h"
#include "app/services/api/mark_filing_api.h"
#include "engine/async/future.h"
#include "engine/ui/view.h"

#include <gtkmm/box.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillory {

// The tray titled "Not counted yet"; none when it closes without a choice.
engine::Future<std::optional<std::pair<UncountedMark, UncountedMarkAction>>> showUncountedMarksTray(
    Gtk::Widget& context, std::vector<UncountedMark> marks);

class UncountedMarksChip : public engine::ui::View<Gtk::Box> {
public:
    UncountedMarksChip(engine::Ref ref, std::string assessmentId, std::function<void(const UncountedMark&)> onFileMark,
                       std::function<void()> onFiled);
    ~UncountedMarksChip() override;

    // Never fails outward: a refusal or failure is a toast.
    engine::Future<void> decideOxasFiling(UncountedMark mark, bool approve);

private:
    void onMount() override;
    void rebuild();
    engine::Future<void> openTray(std::vector<UncountedMark> marks);

    std::string assessmentId_;
    std::function<void(const UncountedMark&)> onFileMark_;
    std::function<void()> onFiled_;
    // False once the chip is gone: a decision still answering then shows no toast.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

namespace detail {
struct GapRow {
    std::string name;
    std::string title;
    std::string subtitle;
    // The plain text at the row's end when it has no buttons.
    std::string trailing;
    // Named buttons after the row, each closing with its own choice.
    std::vector<std::pair<std::string, std::string>> buttons;
};
// The 440 x 420 list dialog both chips open: a caption, then one row per
// entry. It closes with the row's index and the index of the button tapped
// (-1 for the row itself), or none on "Close" or a dismissal.
engine::Future<std::optional<std::pair<std::size_t, int>>> showGapListDialog(Gtk::Widget& context,
                                                                           const std::string& key,
                                                                           const std::string& title,
                                                                           const std::string& caption,
                                                                           const std::vector<GapRow>& rows);
// The chip both open from: an icon of 16 px and a label.
Gtk::Widget* gapChip(const std::string& name, const char* icon, std::uint32_t iconColor, const std::string& label,
                     std::function<void()> onPress);
}  // namespace detail

}  // namespace quillory
