#pragma once

// A DOCX document in page mode: parsed on a worker with a spinner meanwhile,
// its embedded fonts registered before it shows, then shown as pages of
// paragraphs, headings, lists, tables and pictures in the document's fonts
// (falling back to Roboto, Arial, Helvetica) and the light or dark document
// theme, each page built as it scrolls into view as one widget, its pictures
// decoded on a worker into the places kept for them.

#include "engine/ui/view.h"
#include "vondi_common/api/http_response.h"

#include <glibmm/refptr.h>
#include <gtkmm/box.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Adjustment;
class Scrollbar;
}

namespace vondi {

struct DocxBlock;
struct DocxDocument;
struct ParagraphSelectionOwner;

inline constexpr const char* kDocxRenderFailed = "This document could not be rendered.";

class ParagraphFlow;
class DocxPageColumn;

class DocxDocumentView : public engine::ui::View<Gtk::Box> {
public:
    // A picture placed on a page, its pixels not yet decoded.
    struct PendingPicture {
        std::size_t index = 0;
        // The place kept for it; none when its header told no size.
        int width = 0;
        int height = 0;
        std::shared_ptr<const std::string> bytes;
    };

    DocxDocumentView(engine::Ref ref, std::shared_ptr<const Bytes> bytes);
    ~DocxDocumentView() override;

    // Another byte array parses again, even with equal content.
    void setBytes(std::shared_ptr<const Bytes> bytes);
    int parses() const { return parses_; }
    // The families the embedded fonts made available.
    const std::vector<std::string>& embeddedFamilies() const { return families_; }

    bool parsing() const { return parsing_; }
    // The first page shows while the pages after it are read; until they are read and the first
    // page has been painted, it is the only page.
    bool readingRest() const { return readingRest_; }
    bool failed() const { return failed_; }
    std::size_t pageCount() const { return pages_.size(); }
    std::size_t builtPages() const;
    const DocxDocument* document() const { return document_.get(); }
    // Where a page stands in the scrolled column; whether its content is made, and the widget showing it.
    int pageTop(std::size_t index) const;
    bool pageBuilt(std::size_t index) const;
    ParagraphFlow* pageFlow(std::size_t index) const;
    // The page column's scroll, in its coordinates (none while there are no pages), and its scroll
    // bar, made once the first frame is painted.
    Glib::RefPtr<Gtk::Adjustment> verticalScroll() const;
    Glib::RefPtr<Gtk::Adjustment> horizontalScroll() const;
    Gtk::Scrollbar* verticalBar() const;
    // Pages whose pictures are being decoded.
    int pictureDecodesRunning() const { return decodesRunning_; }

private:
    void onMount() override;
    engine::Future<void> parse(std::uint64_t generation);
    void addRestOfDocument(std::vector<DocxBlock> blocks);
    void firstPainted();
    void showSpinner();
    void showDocument();
    void buildVisiblePages();
    void buildPage(std::size_t index);
    engine::Future<void> decodePictures(std::uint64_t generation, std::size_t page, std::vector<PendingPicture> pictures);

    struct Page {
        // Once made: the page, and its content inside the margins.
        Gtk::Box* frame = nullptr;
        ParagraphFlow* flow = nullptr;
        bool built = false;
    };

    std::shared_ptr<const Bytes> bytes_;
    std::shared_ptr<const DocxDocument> document_;
    bool parsing_ = true;
    bool readingRest_ = false;
    bool failed_ = false;
    bool dark_ = false;
    // Whether the reader has scrolled yet: until then only pages in view are made.
    bool scrolled_ = false;
    bool buildPending_ = false;
    engine::Subscription pendingBuild_;
    // What waits for the document's first frame: the rest of the first page's text, and the pages
    // after it when read before that frame.
    bool painted_ = false;
    engine::Subscription firstPaint_;
    std::shared_ptr<std::vector<DocxBlock>> restRead_;
    int parses_ = 0;
    int decodesRunning_ = 0;
    std::uint64_t generation_ = 0;
    std::vector<std::string> families_;
    DocxPageColumn* column_ = nullptr;
    std::vector<Page> pages_;
    std::vector<std::vector<const void*>> pageBlocks_;
    std::shared_ptr<ParagraphSelectionOwner> selectionOwner_;
};

}  // namespace vondi
