#pragma once

// A DOCX document in page mode: parsed on a worker with a spinner meanwhile,
// shown as pages of paragraphs, headings, lists, tables and pictures in the
// light or dark document theme, each page built as it scrolls into view.

#include "engine/ui/view.h"
#include "vondi_common/api/http_response.h"

#include <gtkmm/box.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class ScrolledWindow;
}

namespace vondi {

struct DocxDocument;

inline constexpr const char* kDocxRenderFailed = "This document could not be rendered.";

class DocxDocumentView : public engine::ui::View<Gtk::Box> {
public:
    DocxDocumentView(engine::Ref ref, std::shared_ptr<const Bytes> bytes);
    ~DocxDocumentView() override;

    bool parsing() const { return parsing_; }
    bool failed() const { return failed_; }
    std::size_t pageCount() const { return pages_.size(); }
    std::size_t builtPages() const;
    const DocxDocument* document() const { return document_.get(); }

private:
    void onMount() override;
    engine::Future<void> parse();
    void showDocument();
    void buildVisiblePages();
    void buildPage(std::size_t index);

    struct Page {
        Gtk::Box* frame = nullptr;
        bool built = false;
    };

    std::shared_ptr<const Bytes> bytes_;
    std::shared_ptr<const DocxDocument> document_;
    bool parsing_ = true;
    bool failed_ = false;
    bool dark_ = false;
    Gtk::ScrolledWindow* scroller_ = nullptr;
    std::vector<Page> pages_;
    std::vector<std::vector<const void*>> pageBlocks_;
};

}  // namespace vondi
