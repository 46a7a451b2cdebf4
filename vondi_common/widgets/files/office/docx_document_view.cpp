#include "vondi_common/widgets/files/office/docx_document_view.h"

#include "engine/async/worker.h"
#include "engine/ui/image_loader.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/widgets/files/office/docx_font_loader.h"
#include "vondi_common/widgets/files/office/office_readers.h"
#include "vondi_common/widgets/files/office/paragraph_flow.h"
#include "vondi_common/theme/appearance/widgets/appearance_widgets.h"

#include <glibmm/markup.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/grid.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>

#include <algorithm>
#include <map>

namespace vondi {

namespace {

constexpr int kPageWidth = 816;
constexpr int kPlaceholderHeight = 1056;
constexpr int kPageMargin = 72;
constexpr int kMaxPictureWidth = kPageWidth - 2 * kPageMargin;
// Around each page, inside the column, where its shadow is painted.
constexpr int kShadowRoom = 6;

void insetBy(Gtk::Widget& widget, int inset) {
    widget.set_margin_start(inset);
    widget.set_margin_end(inset);
    widget.set_margin_top(inset);
    widget.set_margin_bottom(inset);
}

struct DocumentLook {
    const char* paper;
    const char* ink;
    const char* rule;
    std::uint32_t selection;
};

const DocumentLook kLight{"#ffffff", "#1f1f1f", "#c8c8c8", 0xFFB4D5FE};
const DocumentLook kDark{"#1e1f22", "#e3e3e3", "#4a4b50", 0xFF2D4F75};

// The family list a text asks for: its own face, then the fallbacks.
std::string familyList(const std::string& face) {
    std::string out = face.empty() ? "" : face + ", ";
    return out + "Roboto, Arial, Helvetica";
}

std::string runsMarkup(const DocxBlock& block) {
    std::string out;
    for (const auto& run : block.runs) {
        std::string piece = Glib::Markup::escape_text(run.text);
        if (!run.font.empty()) piece = "<span font_family=\"" + Glib::Markup::escape_text(familyList(run.font)) + "\">" + piece + "</span>";
        if (run.bold) piece = "<b>" + piece + "</b>";
        if (run.italic) piece = "<i>" + piece + "</i>";
        if (run.underline) piece = "<u>" + piece + "</u>";
        if (run.strike) piece = "<s>" + piece + "</s>";
        out += piece;
    }
    return out;
}

// The ink is set on the text itself: the page's colour does not reach the text on it.
std::string blockMarkup(const std::string& markup, int size, bool bold, const std::string& face, const char* ink) {
    return "<span foreground=\"" + std::string(ink) + "\" font_family=\"" + Glib::Markup::escape_text(familyList(face)) +
           "\" size=\"" + std::to_string(size * 1024) + "\"" + (bold ? " weight=\"bold\"" : "") + ">" + markup +
           "</span>";
}

// Text in a table cell, whose width follows its text.
Gtk::Label* cellLabel(const std::string& markup, int size, bool bold, const std::string& face, const char* ink) {
    auto* label = Gtk::manage(new Gtk::Label());
    label->set_markup(blockMarkup(markup, size, bold, face, ink));
    label->set_xalign(0);
    label->set_line_wrap(true);
    label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    label->set_selectable(true);
    return label;
}

// Text on the page goes into flows, one for each run of text blocks between
// tables and pictures; text in table cells stays in labels that measure it.
class BlockBuilder {
public:
    BlockBuilder(const DocumentLook& look, const DocxDocument& document,
                 std::shared_ptr<ParagraphSelectionOwner> owner)
        : look_(look), document_(document), owner_(std::move(owner)) {}

    void add(Gtk::Box& into, const DocxBlock& block, int depth = 0) {
        switch (block.kind) {
            case DocxBlock::Kind::paragraph:
                counters_.clear();
                text(into, depth, runsMarkup(block), 11, false, document_.bodyFont, 0, 0, "docx_paragraph");
                break;
            case DocxBlock::Kind::heading: {
                counters_.clear();
                static constexpr int sizes[] = {0, 20, 16, 14, 12, 11, 11};
                text(into, depth, runsMarkup(block), sizes[std::clamp(block.level, 1, 6)], true,
                     document_.theme.majorFont.empty() ? document_.bodyFont : document_.theme.majorFont, 0, 8,
                     "docx_heading");
                break;
            }
            case DocxBlock::Kind::listItem: {
                std::string marker = "\u2022";
                if (block.numbered) {
                    counters_.resize(static_cast<std::size_t>(block.level) + 1, 0);
                    counters_.back() += 1;
                    marker = std::to_string(counters_.back()) + ".";
                }
                text(into, depth, Glib::Markup::escape_text(marker) + "  " + runsMarkup(block), 11, false,
                     document_.bodyFont, 24 * (block.level + 1), 0, "docx_list_item");
                break;
            }
            case DocxBlock::Kind::table: {
                counters_.clear();
                flow_ = nullptr;
                auto* grid = Gtk::manage(new Gtk::Grid());
                grid->set_name("docx_table");
                setSharedStylesheet(*grid, "docx-table",
                                 std::string("* { border: 1px solid ") + look_.rule + "; }");
                for (std::size_t r = 0; r < block.rows.size(); ++r) {
                    for (std::size_t c = 0; c < block.rows[r].size() && c < 64; ++c) {
                        auto* cell = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
                        cell->set_hexpand(true);
                        setSharedStylesheet(*cell, "docx-cell",
                                         std::string("* { border: 1px solid ") + look_.rule + "; padding: 4px 6px; }");
                        BlockBuilder inner(look_, document_, owner_);
                        for (const auto& child : block.rows[r][c].blocks) inner.add(*cell, child, depth + 1);
                        grid->attach(*cell, static_cast<int>(c), static_cast<int>(r));
                    }
                }
                grid->set_margin_top(6);
                grid->set_margin_bottom(6);
                into.pack_start(*grid, false, false);
                break;
            }
            case DocxBlock::Kind::image: {
                flow_ = nullptr;
                if (!block.image) break;
                try {
                    auto decoded = engine::ui::decodeImage(*block.image, [](int width, int height) {
                        if (width <= kMaxPictureWidth) return std::make_pair(width, height);
                        return std::make_pair(kMaxPictureWidth,
                                              std::max(1, static_cast<int>(static_cast<long long>(height) *
                                                                           kMaxPictureWidth / width)));
                    });
                    auto pixbuf = Glib::wrap(decoded.pixbuf(), true);
                    if (pixbuf->get_width() > kMaxPictureWidth) {
                        pixbuf = pixbuf->scale_simple(
                            kMaxPictureWidth,
                            std::max(1, pixbuf->get_height() * kMaxPictureWidth / pixbuf->get_width()),
                            Gdk::INTERP_BILINEAR);
                    }
                    auto* picture = Gtk::manage(new Gtk::Image(pixbuf));
                    picture->set_name("docx_image");
                    picture->set_halign(Gtk::ALIGN_START);
                    into.pack_start(*picture, false, false);
                } catch (const std::exception&) {
                    // A picture that does not decode leaves its place empty.
                }
                break;
            }
            case DocxBlock::Kind::pageBreak: break;
        }
    }

private:
    void text(Gtk::Box& into, int depth, const std::string& runs, int size, bool bold, const std::string& face,
              int indent, int marginTop, const char* kind) {
        if (depth > 0) {
            auto* label = cellLabel(runs, size, bold, face, look_.ink);
            label->set_name(kind);
            label->set_margin_start(indent);
            label->set_margin_top(marginTop);
            into.pack_start(*label, false, false);
            return;
        }
        if (!flow_) {
            flow_ = Gtk::manage(new ParagraphFlow(kPageWidth - 2 * kPageMargin, look_.selection, owner_));
            into.pack_start(*flow_, false, false);
        }
        flow_->addBlock(blockMarkup(runs, size, bold, face, look_.ink), indent, marginTop, kind);
    }

    const DocumentLook& look_;
    const DocxDocument& document_;
    std::shared_ptr<ParagraphSelectionOwner> owner_;
    ParagraphFlow* flow_ = nullptr;
    std::vector<int> counters_;
};

}  // namespace

DocxDocumentView::DocxDocumentView(engine::Ref ref, std::shared_ptr<const Bytes> bytes)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), bytes_(std::move(bytes)) {
    set_name("docx_document_view");
    set_hexpand(true);
    set_vexpand(true);
    showSpinner();
}

DocxDocumentView::~DocxDocumentView() = default;

void DocxDocumentView::onMount() { spawn(parse(++generation_)); }

void DocxDocumentView::setBytes(std::shared_ptr<const Bytes> bytes) {
    if (bytes == bytes_) return;
    bytes_ = std::move(bytes);
    parsing_ = true;
    failed_ = false;
    document_.reset();
    showSpinner();
    spawn(parse(++generation_));
}

void DocxDocumentView::showSpinner() {
    scroller_ = nullptr;
    column_ = nullptr;
    pages_.clear();
    pageBlocks_.clear();
    for (auto* child : get_children()) {
        remove(*child);
        delete child;
    }
    auto* spinner = Gtk::manage(new Gtk::Spinner());
    spinner->set_name("docx_document_parsing");
    spinner->set_size_request(32, 32);
    spinner->set_halign(Gtk::ALIGN_CENTER);
    spinner->set_valign(Gtk::ALIGN_CENTER);
    spinner->start();
    pack_start(*spinner, true, true);
    show_all();
}

std::size_t DocxDocumentView::builtPages() const {
    return static_cast<std::size_t>(std::count_if(pages_.begin(), pages_.end(), [](const Page& p) { return p.built; }));
}

engine::Future<void> DocxDocumentView::parse(std::uint64_t generation) {
    ++parses_;
    auto bytes = bytes_;
    std::shared_ptr<const DocxDocument> document;
    bool failed = false;
    try {
        if (!bytes) throw OfficeReadError("No document bytes");
        document = co_await engine::runOnWorker([bytes] {
            return std::make_shared<const DocxDocument>(
                readDocx(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size())));
        });
    } catch (...) {
        logError("Failed to render DOCX document: " + errorText(std::current_exception()));
        failed = true;
    }
    if (generation != generation_) co_return;
    // Before anything is shown, so the first layout already finds the document's faces.
    if (document) families_ = registerDocxFonts(document->fonts);
    document_ = std::move(document);
    failed_ = failed;
    parsing_ = false;
    showDocument();
}

void DocxDocumentView::showDocument() {
    for (auto* child : get_children()) {
        remove(*child);
        delete child;
    }
    if (failed_) {
        auto* label = appearance::makeText(kDocxRenderFailed, "bodyLarge");
        label->set_name("docx_document_failed");
        label->set_halign(Gtk::ALIGN_CENTER);
        label->set_valign(Gtk::ALIGN_CENTER);
        label->set_margin_start(16);
        label->set_margin_end(16);
        label->set_margin_top(16);
        label->set_margin_bottom(16);
        pack_start(*label, true, true);
        show_all();
        return;
    }
    dark_ = appThemeOf(*this).brightness == Brightness::dark;
    const DocumentLook& look = dark_ ? kDark : kLight;
    scroller_ = Gtk::manage(new Gtk::ScrolledWindow());
    scroller_->set_name("docx_document_scroller");
    scroller_->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
    // 24 between pages and 16 around them, 6 of each page's share kept for its shadow.
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 24 - 2 * kShadowRoom));
    column_ = column;
    column->set_halign(Gtk::ALIGN_CENTER);
    column->set_margin_start(16 - kShadowRoom);
    column->set_margin_end(16 - kShadowRoom);
    column->set_margin_top(16 - kShadowRoom);
    column->set_margin_bottom(16 - kShadowRoom);
    pages_.clear();
    pageBlocks_.clear();
    // The column paints every page's paper beneath the pages: a page, made or not, is a plain box
    // with no style of its own, so a long document's placeholders cost little to make and lay out.
    column->signal_draw().connect(
        [this, paper = look.paper](const Cairo::RefPtr<Cairo::Context>& cr) {
            drawPapers(cr, paper);
            return false;
        },
        false);
    for (const auto& blocks : document_->pages()) {
        auto* frame = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
        frame->set_name("docx_page");
        frame->set_size_request(kPageWidth, kPlaceholderHeight);
        insetBy(*frame, kShadowRoom);
        column->pack_start(*frame, false, false);
        pages_.push_back({frame, nullptr, false});
        pageBlocks_.emplace_back(blocks.begin(), blocks.end());
    }
    scroller_->add(*column);
    pack_start(*scroller_, true, true);
    scrolled_ = false;
    scroller_->get_vadjustment()->signal_value_changed().connect([this] {
        scrolled_ = true;
        buildVisiblePages();
    });
    scroller_->signal_size_allocate().connect([this](Gtk::Allocation&) { buildVisiblePages(); });
    // The first page before the first frame; the others once in view, and from the first
    // scroll a page ahead of it, so a page is made before it is reached.
    if (!pages_.empty()) buildPage(0);
    show_all();
}

void DocxDocumentView::drawPapers(const Cairo::RefPtr<Cairo::Context>& cr, const char* paper) {
    if (!column_) return;
    const auto origin = column_->get_allocation();
    double x1 = 0, top = 0, x2 = 0, bottom = 0;
    cr->get_clip_extents(x1, top, x2, bottom);
    Gdk::RGBA colour(paper);
    for (const Page& page : pages_) {
        const auto area = page.frame->get_allocation();
        const double x = area.get_x() - origin.get_x(), y = area.get_y() - origin.get_y();
        if (y > bottom + 8 || y + area.get_height() < top - 8) continue;
        // A soft shadow a pixel down, then the paper.
        for (int spread = 4; spread >= 1; --spread) {
            cr->set_source_rgba(0, 0, 0, 0.035);
            cr->rectangle(x - spread, y + 1 - spread, area.get_width() + 2 * spread, area.get_height() + 2 * spread);
            cr->fill();
        }
        cr->set_source_rgba(colour.get_red(), colour.get_green(), colour.get_blue(), 1);
        cr->rectangle(x, y, area.get_width(), area.get_height());
        cr->fill();
    }
}

void DocxDocumentView::buildVisiblePages() {
    if (!scroller_) return;
    auto adjustment = scroller_->get_vadjustment();
    const double top = adjustment->get_value();
    const double bottom = top + adjustment->get_page_size() + (scrolled_ ? kPlaceholderHeight : 0);
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        if (pages_[i].built) continue;
        int x = 0, y = 0;
        // In the column's coordinates, which the adjustment's value counts in (the viewport's own are
        // those of the visible part, so a far jump looked twice as far).
        if (!pages_[i].frame->translate_coordinates(*column_, 0, 0, x, y)) continue;
        y += column_->get_margin_top();
        if (y <= bottom && y + pages_[i].frame->get_allocated_height() >= top) buildPage(i);
    }
}

void DocxDocumentView::buildPage(std::size_t index) {
    Page& page = pages_[index];
    if (page.built) return;
    page.built = true;
    page.frame->set_size_request(kPageWidth, -1);
    // Made with the page's content: a page not yet made is one plain box.
    page.body = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    page.body->set_name("docx_page_body");
    insetBy(*page.body, kPageMargin);
    page.frame->pack_start(*page.body, true, true);
    if (!selectionOwner_) selectionOwner_ = std::make_shared<ParagraphSelectionOwner>();
    BlockBuilder builder(dark_ ? kDark : kLight, *document_, selectionOwner_);
    for (const void* block : pageBlocks_[index]) builder.add(*page.body, *static_cast<const DocxBlock*>(block));
    page.frame->show_all();
}

}  // namespace vondi
