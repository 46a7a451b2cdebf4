#pragma once

// Chooses files that already lie in the user's library: its path folders and
// one folder per assessment under "Assessments", the files of a folder with
// check boxes. Changes nothing on the service.

#include "engine/async/future.h"
#include "engine/state/ref.h"
#include "engine/ui/view.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/widgets/files/user_files_folders.h"

#include <gtkmm/box.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Gtk {
class Button;
class Label;
}  // namespace Gtk
namespace engine::ui {
class VirtualList;
}
namespace vondi {
class DocThemeFollow;
struct AppThemeData;
}  // namespace vondi

namespace quillory {

struct PickedFile {
    std::string id;
    // "Unnamed file" when the file has none.
    std::string name;
    // "" without a stored object or content type.
    std::string contentType;
    // 0 without a stored object or size.
    std::int64_t size = 0;
    friend bool operator==(const PickedFile&, const PickedFile&) = default;
};

using PickedFiles = std::vector<PickedFile>;

class FilePickerDialog : public engine::ui::View<Gtk::Box> {
public:
    using Complete = std::function<void(std::optional<PickedFiles>)>;

    // Modal over the nearest dialog layer above context: the ticked files on
    // "Select", none on any other close.
    static engine::Future<std::optional<PickedFiles>> show(Gtk::Widget& context, engine::Ref ref,
                                                           std::optional<std::string> startInFolder = std::nullopt);

    FilePickerDialog(engine::Ref ref, std::optional<std::string> startInFolder, Complete complete);
    ~FilePickerDialog() override;

    bool isViewingFiles() const { return currentFolder_ || assessmentFolder_; }
    bool isInFolder() const { return isViewingFiles() || inAssessmentsContainer_; }
    std::optional<std::string> currentLocationName() const;
    const std::set<std::string>& selectedKeys() const { return selectedKeys_; }

    void openFolder(const vondi::FolderItem& folder);
    void openAssessmentSubFolder(const vondi::FolderItem& folder);
    void goBack();
    void toggleKey(const std::string& id);
    void confirmSelection();
    void close();

    // "1 file", "2 files".
    static std::string fileCountText(std::int64_t count);
    // Size, "  ·  " and "MMM d, yyyy HH:mm"; either part alone when the other is missing.
    static std::string subtitle(const vondi::AssessmentFile& file);

private:
    enum class Level { top, container, files };
    void onMount() override;
    Level level() const;
    void showLevel();
    void showHeader();
    void showActionBar();
    void showMessage(const std::string& text, bool error, char32_t icon);
    void showSpinner();
    void keepListOrSpin();
    void showFolders(const std::vector<vondi::FolderItem>& folders);
    void showFiles(const std::vector<vondi::AssessmentFilePtr>& files);
    Gtk::Widget* folderRow(std::size_t index);
    Gtk::Widget* fileRow(std::size_t index);
    void updateFileRow(Gtk::Widget& widget, std::size_t index);
    std::vector<vondi::AssessmentFilePtr> currentFiles() const;
    void setBody(Gtk::Widget* body);

    Complete complete_;
    bool inAssessmentsContainer_ = false;
    std::optional<vondi::FolderItem> currentFolder_;
    std::optional<vondi::FolderItem> assessmentFolder_;
    std::set<std::string> selectedKeys_;

    std::vector<vondi::FolderItem> folders_;
    std::vector<vondi::AssessmentFilePtr> files_;
    engine::ListenerHandle watching_;
    // Bumped on every change of level: a list's rows of another level are gone.
    std::uint64_t generation_ = 0;

    Gtk::Box* header_ = nullptr;
    Gtk::Box* body_ = nullptr;
    Gtk::Widget* bodyChild_ = nullptr;
    engine::ui::VirtualList* list_ = nullptr;
    Gtk::Button* select_ = nullptr;
    Gtk::Label* selectLabel_ = nullptr;
};

}  // namespace quillory
