#pragma once

// The narrow rail beside a file's viewer: page thumbnails for a drawing, the
// sheet list for a workbook, a file card otherwise, and the file's menu
// (download, take-off export, delete).

#include "engine/async/subscription.h"
#include "engine/async/timer.h"
#include "engine/ui/pdf/pdf_document.h"
#include "engine/ui/view.h"
#include "vondi_common/models/s3_object.h"
#include "vondi_common/theme/tokens/argb.h"
#include "vondi_common/widgets/files/files_enums.h"

#include <gtkmm/box.h>
#include <sigc++/connection.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Button;
class EventBox;
class Label;
class MenuButton;
class Popover;
class Spinner;
}

namespace engine::ui::pdf {
class SharedDocument;
}

namespace vondi {
class AssessmentFile;
}

namespace quillory {

struct PageNavigatorInputs {
    std::string assessmentId;
    std::shared_ptr<const vondi::AssessmentFile> file;
    int currentPage = 0;  // 0-based
    std::function<void(int page)> onPageSelected{};
    // Only when the user may edit the assessment.
    std::function<void(const vondi::AssessmentFile&)> onDelete{};
    std::function<void(const vondi::AssessmentFile&)> onDownload{};
    int totalPages = 1;
    std::optional<std::vector<std::string>> sheetNames{};
};

enum class RailLayout { normal, compact, collapsed };
// Compact below 180 px, collapsed (icons only) below 64 px.
RailLayout railLayoutFor(int width);

enum class RailBody { pages, sheets, card };

struct RailFileKind {
    const char* label;
    vondi::Argb tint;
    RailBody body;
};
RailFileKind railFileKind(vondi::SupportedFileType type);
// "Pages (<n>)", "Sheets (<n>)" or the type's label.
std::string railTitle(vondi::SupportedFileType type, int count);
// A thumbnail's name: the trimmed entry when there is a non-blank one.
std::optional<std::string> thumbnailNameFor(const std::optional<std::vector<std::string>>& names, int page);
// A sheet tile's label: the entry as given, else "Sheet <page+1>".
std::string sheetLabelFor(const std::optional<std::vector<std::string>>& names, int page);
// A name ending in ".pdf" or a stored file whose content type holds "pdf", ignoring case.
bool canExportTakeoff(const vondi::AssessmentFile& file);
// "Are you sure you want to delete "<name>"?", "this file" standing in for a missing name.
std::string deleteQuestionFor(const vondi::AssessmentFile& file);

class PageNavigator : public engine::ui::View<Gtk::Box> {
public:
    static constexpr engine::Duration kSelectionDelay = std::chrono::milliseconds(100);
    static constexpr engine::Duration kAfterViewerReady = std::chrono::milliseconds(300);

    PageNavigator(engine::Ref ref, PageNavigatorInputs inputs);
    ~PageNavigator() override;

    // The host's new inputs (its rebuild).
    void update(PageNavigatorInputs inputs);

    // What the rail holds, for tests and the host.
    RailLayout layout() const { return layout_; }
    int pageCount() const { return pageCount_; }
    bool loading() const { return loading_; }
    bool loaded() const { return loaded_; }
    bool exporting() const { return exporting_; }
    std::optional<int> pendingPage() const { return pendingPage_; }
    int effectiveSelectedPage() const { return pendingPage_.value_or(inputs_.currentPage); }
    std::string title() const;
    // Renders finished and requested by the tiles so far.
    int thumbnailsRendered() const { return thumbnailsRendered_; }
    int thumbnailRenders() const { return thumbnailRenders_; }
    const std::shared_ptr<engine::ui::pdf::SharedDocument>& document() const { return document_; }

    class Tile;

private:
    friend class Tile;

    void onMount() override;
    bool hasRenderablePages() const;
    std::optional<vondi::S3Object> companionOf() const;
    engine::Future<void> loadPdfIfNeeded();
    engine::Future<void> ensureCompanion();
    engine::Future<void> exportTakeoff();
    engine::Future<void> showDeleteConfirmation();
    void onDocumentChanged();
    void handlePageSelection(int page);
    void dropDocument();
    // Nothing to load: the total pages input stands as the count.
    void showTotalOnly();
    // Renders page once for its tile at scale (device pixels per point), unless a render as sharp is kept.
    void requestThumbnail(int page, double scale);
    const engine::ui::pdf::RenderedImage* thumbnailFor(int page) const;

    void rebuild();
    void buildHeader(Gtk::Box& into);
    Gtk::MenuButton* buildFileActions();
    Gtk::Widget* buildBody();
    Gtk::Widget* buildPageGrid();
    Gtk::Widget* buildSheetList();
    void dressSheetTile(Gtk::EventBox& tile, int sheet, bool selected);
    Gtk::Widget* buildFileInfo();
    void refreshSelection();
    void refreshMenu();
    void dropMenu();
    void refreshHeader();

    PageNavigatorInputs inputs_;
    vondi::SupportedFileType type_;
    RailLayout layout_ = RailLayout::normal;
    bool exporting_ = false;
    std::shared_ptr<engine::ui::pdf::SharedDocument> document_;
    engine::Subscription documentListener_;
    int pageCount_ = 1;
    bool loading_ = false;
    bool loaded_ = false;
    std::optional<std::string> loadedFileId_;
    std::optional<int> pendingPage_;
    engine::Timer selectionTimer_;
    std::optional<vondi::S3Object> companion_;
    std::optional<std::string> companionFileId_;
    std::optional<std::string> companionRequestedFor_;
    std::uint64_t loadGeneration_ = 0;
    int thumbnailsRendered_ = 0;
    int thumbnailRenders_ = 0;
    sigc::connection relayout_;
    std::map<int, engine::ui::pdf::RenderedImage> thumbnailCache_;
    std::map<int, double> renderingAt_;
    // The document the kept renders come from.
    std::weak_ptr<engine::ui::pdf::Document> thumbnailsOf_;

    // Expires with the rail, for code that calls out to the host.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    Gtk::Box* content_ = nullptr;
    std::vector<Tile*> tiles_;
    std::vector<std::pair<int, Gtk::EventBox*>> sheetTiles_;
    Gtk::Box* header_ = nullptr;
    Gtk::Widget* body_ = nullptr;
    std::optional<RailLayout> headerLayout_;
    bool headerStale_ = false;
    Gtk::Widget* titleIcon_ = nullptr;
    Gtk::Label* titleLabel_ = nullptr;
    Gtk::Spinner* headerSpinner_ = nullptr;
    Gtk::Button* exportEntry_ = nullptr;
    Gtk::Label* exportLabel_ = nullptr;
};

}  // namespace quillory
