#pragma once

// A markdown or plain-text file shown read-only: downloaded with progress,
// decoded as strict UTF-8 and rendered with selectable text. Links do
// nothing, raw HTML shows as its text, and images show their alt text: an
// uploaded file never makes the client contact a host it names.

#include "app/screens/assessments/tender/widgets/viewers/viewer_texts.h"
#include "app/screens/assessments/tender/widgets/viewers/file_transfer_loading.h"
#include "app/screens/files/file_viewer_item.h"
#include "engine/ui/view.h"

#include <gtkmm/box.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Gtk {
class Widget;
}

namespace vondi {
struct AppThemeData;
struct MarkdownDocument;
struct MarkdownImage;
struct MarkdownViewOptions;
struct MarkdownStyleSheet;
}

namespace quillory {


// The body's look for files: headings 1-3, inline code on its fill, bullets.
vondi::MarkdownStyleSheet markdownFileStyleSheet(const vondi::AppThemeData& theme);

// The file of a "resource:" path inside the bundle's assets; none for an
// empty or absolute path, one that climbs with "..", or one whose links lead out.
std::optional<std::string> markdownResourcePath(std::string_view path);

struct FileViewerToolbarFields;
// The toolbar of both markdown viewers.
FileViewerToolbarFields markdownToolbarFields(const FileViewerItem& item);

struct MarkdownFileViewerInputs {
    FileViewerItem item;
};

class MarkdownFileViewer : public engine::ui::View<Gtk::Box> {
public:
    MarkdownFileViewer(engine::Ref ref, MarkdownFileViewerInputs inputs);
    ~MarkdownFileViewer() override;

    // A new entry reloads only when its id differs.
    void setInputs(MarkdownFileViewerInputs inputs);

    // What is shown, for the host's tests.
    bool loading() const { return loading_; }
    const std::optional<std::string>& content() const { return content_; }
    const std::optional<std::string>& error() const { return error_; }
    // Every block of the shown document is built (a long one takes a few frames).
    bool fullyBuilt() const;
    std::int64_t receivedBytes() const { return transfer_.received; }
    const std::optional<std::int64_t>& expectedBytes() const { return transfer_.expected; }

private:
    void onMount() override;
    engine::Future<void> loadContent(std::uint64_t generation);
    void showContent();
    // Builds the next blocks of the document, about budget characters of
    // text, and the slice after them once the frame is painted.
    void buildSlice(std::size_t budget);
    Gtk::Widget* buildMarkdownImage(const vondi::MarkdownImage& image);

    MarkdownFileViewerInputs inputs_;
    bool loading_ = true;
    std::optional<std::string> content_;
    std::optional<std::string> error_;
    TransferCounts transfer_;
    std::uint64_t generation_ = 0;
    // Progress reports may outlive the viewer; they check this first.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    Gtk::Box* area_ = nullptr;
    // The shown document, built in slices: the first screenful before the
    // first frame, the rest a slice per frame.
    std::shared_ptr<const vondi::MarkdownDocument> document_;
    std::shared_ptr<const vondi::MarkdownViewOptions> bodyOptions_;
    std::shared_ptr<const vondi::AppThemeData> bodyTheme_;
    Gtk::Widget* body_ = nullptr;
    std::size_t builtBlocks_ = 0;
    engine::Subscription nextSlice_;
};

}  // namespace quillory
