#pragma once

// A titled list of an assessment's files: type icon, name, processing state
// and outline/summary stages per row, with download and (when allowed) delete
// behind a confirmation. Everything shown comes from the inputs; a new set of
// inputs updates the rows in place.

#include "engine/ui/view.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/widgets/files/files_entry_action.h"

#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine::ui {
class VirtualList;
}
namespace vondi {
class DocBox;
class DocThemeFollow;
class ProcessingStatus;
struct AppThemeData;
}  // namespace vondi

namespace quillory {

using FileCallback = std::function<void(const vondi::AssessmentFilePtr&)>;

struct FileListPanelInputs {
    std::vector<vondi::AssessmentFilePtr> files;
    FileCallback onFileSelected;
    // Empty: no delete action anywhere.
    FileCallback onDeleteFile;
    FileCallback onDownloadFile;
    // Matched against the rows by id.
    vondi::AssessmentFilePtr selectedFile;
    std::string title;
    // The context menu of a row (secondary click, long press); none when empty.
    std::function<std::vector<vondi::FilesEntryAction>(const vondi::AssessmentFilePtr&)> entryActions;
};

// What a file's status line shows.
enum class FileStatusLine { none, empty, processing, indexing, error };

class FileListPanel : public engine::ui::View<Gtk::Box> {
public:
    // Rows narrower than this show one menu button instead of the action buttons.
    static constexpr int kCompactBelow = 220;

    FileListPanel(engine::Ref ref, FileListPanelInputs inputs);
    ~FileListPanel() override;

    // Rows whose file, mark and actions are unchanged keep their widgets; the scroll position stays.
    void setInputs(FileListPanelInputs inputs);
    const FileListPanelInputs& inputs() const { return inputs_; }
    engine::ui::VirtualList* list() const { return list_; }

    // The type key: the name's extension (lower case), else the subtype of
    // the stored content type ("application/pdf" gives "pdf"), else none.
    static std::optional<std::string> fileIconKey(const vondi::AssessmentFile& file);
    static char32_t fileIcon(const std::optional<std::string>& key);
    static FileStatusLine statusLine(const std::optional<vondi::ProcessingStatus>& status);
    static std::string deleteMessage(const vondi::AssessmentFile& file);

    // Opens the delete confirmation for a file of the list.
    void confirmDelete(const vondi::AssessmentFilePtr& file);
    void rowTapped(const std::string& id);
    void download(const std::string& id);

private:
    void showBody();
    Gtk::Widget* buildRow(std::size_t index);
    void updateRow(Gtk::Widget& widget, std::size_t index);
    void restyle(const vondi::AppThemeData& theme);
    vondi::AssessmentFilePtr fileById(const std::string& id) const;
    bool selected(const vondi::AssessmentFile& file) const;

    FileListPanelInputs inputs_;
    // The rows' files, each id once.
    std::vector<vondi::AssessmentFilePtr> rows_;
    vondi::DocBox* surface_ = nullptr;
    Gtk::Label* heading_ = nullptr;
    Gtk::Widget* headingIcon_ = nullptr;
    Gtk::Widget* empty_ = nullptr;
    Gtk::Widget* emptyIcon_ = nullptr;
    Gtk::Label* emptyText_ = nullptr;
    Gtk::Widget* scroller_ = nullptr;
    engine::ui::VirtualList* list_ = nullptr;
    std::unique_ptr<vondi::DocThemeFollow> follow_;
};

}  // namespace quillory
