#pragma once

// The browser's toolbar: the search field, refresh, sort, the view modes or
// their overflow menu, and the add actions. Its controls are made once; a new
// model shows, hides and moves them, so typing and focus survive.

#include "vondi_common/widgets/files/files_enums.h"
#include "vondi_common/widgets/files/files_view_layout.h"

#include <gtkmm/box.h>

#include <functional>
#include <string>
#include <vector>

namespace Gtk {
class Button;
class Container;
class MenuButton;
class SearchEntry;
}  // namespace Gtk

namespace vondi {

class ViewModeToggle;

struct FilesViewToolbarModel {
    FilesLayout layout;
    bool showSearch = false;
    std::string searchText;
    bool refreshing = false;
    bool busy = false;
    bool uploading = false;
    FilesViewMode viewMode = FilesViewMode::gallery;
    FilesSortField sortField = FilesSortField::name;
    SortDirection sortDirection = SortDirection::ascending;
    // "Upload files" first when set, then the source actions.
    bool upload = false;
    std::vector<std::string> sourceLabels;
    std::vector<char32_t> sourceIcons;
};

struct FilesViewToolbarHandlers {
    std::function<void(const std::string& text)> onSearchChanged;
    std::function<void()> onRefresh;
    std::function<void(FilesSortField field)> onSort;
    std::function<void(FilesViewMode mode)> onViewMode;
    std::function<void()> onUpload;
    std::function<void(std::size_t index)> onSourceAction;
};

class FilesViewToolbar : public Gtk::Box {
public:
    explicit FilesViewToolbar(FilesViewToolbarHandlers handlers);

    void apply(const FilesViewToolbarModel& model);

private:
    void place(Gtk::Widget& control, bool shown);
    void fillOverflow(const FilesViewToolbarModel& model);
    void fillAddMenu(const FilesViewToolbarModel& model);
    void rebuildAddButtons(const FilesViewToolbarModel& model);

    FilesViewToolbarHandlers handlers_;
    Gtk::SearchEntry* search_ = nullptr;
    Gtk::Container* controls_ = nullptr;
    Gtk::Button* refresh_ = nullptr;
    Gtk::Box* refreshIcon_ = nullptr;
    Gtk::MenuButton* sort_ = nullptr;
    ViewModeToggle* modes_ = nullptr;
    Gtk::MenuButton* overflow_ = nullptr;
    Gtk::Box* overflowIcon_ = nullptr;
    Gtk::Box* overflowMenu_ = nullptr;
    Gtk::MenuButton* addMenu_ = nullptr;
    Gtk::Box* addMenuContent_ = nullptr;
    Gtk::Box* addMenuItems_ = nullptr;
    std::vector<Gtk::Button*> addButtonList_;
    std::string overflowKey_;
    std::string addMenuKey_;
    std::string addButtonsKey_;
    std::string refreshKey_;
    bool syncingSearch_ = false;
};

}  // namespace vondi
