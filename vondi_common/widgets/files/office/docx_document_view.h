#pragma once

// A DOCX document in page mode: parsed on a worker with a spinner meanwhile,
// its embedded fonts registered before it shows, then shown as pages of
// paragraphs, headings, lists, tables and pictures in the document's fonts
// (falling back to Roboto, Arial, Helvetica) and the light or dark document
// theme, each page built as it scrolls into view.

#include "engine/ui/view.h"
#include "vondi_common/api/http_response.h"

#include <cairomm/refptr.h>
#include <gtkmm/box.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Cairo {
class Context;
}

namespace Gtk {
class ScrolledWindow;
}

namespace vondi {

struct DocxDocument;
struct ParagraphSelectionOwner;

inline constexpr const char* kDocxRenderFailed = "This document could not be rendered.";

class DocxDocumentView : public engine::ui::View<Gtk::Box> {
public:
    DocxDocumentView(engine::Ref ref, std::shared_ptr<const Bytes> bytes);
    ~DocxDocumentView() override;

    // Another byte array parses again, even with equal content.
    void setBytes(std::shared_ptr<const Bytes> bytes);
    int parses() const { return parses_; }
    // The families the embedded fonts made available.
    const std::vector<std::string>& embeddedFamilies() const { return families_; }

    bool parsing() const { return parsing_; }
    bool failed() const { return failed_; }
    std::size_t pageCount() const { return pages_.size(); }
    std::size_t builtPages() const;
    const DocxDocument* document() const { return document_.get(); }

private:
    void onMount() override;
    engine::Future<void> parse(std::uint64_t generation);
    void showSpinner();
    void showDocument();
    void buildVisiblePages();
    void drawPapers(const Cairo::RefPtr<Cairo::Context>& cr, const char* paper);
    void buildPage(std::size_t index);

    struct Page {
        Gtk::Box* frame = nullptr;
        // Inside the page's margins.
        Gtk::Box* body = nullptr;
        bool built = false;
    };

    std::shared_ptr<const Bytes> bytes_;
    std::shared_ptr<const DocxDocument> document_;
    bool parsing_ = true;
    bool failed_ = false;
    bool dark_ = false;
    // Whether the reader has scrolled yet: until then only pages in view are made.
    bool scrolled_ = false;
    int parses_ = 0;
    std::uint64_t generation_ = 0;
    std::vector<std::string> families_;
    Gtk::ScrolledWindow* scroller_ = nullptr;
    Gtk::Box* column_ = nullptr;
    std::vector<Page> pages_;
    std::vector<std::vector<const void*>> pageBlocks_;
    std::shared_ptr<ParagraphSelectionOwner> selectionOwner_;
};

}  // namespace vondi
