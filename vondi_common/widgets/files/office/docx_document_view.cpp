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
#include <gtkmm/container.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/scrollable.h>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string_view>
#include <utility>

namespace vondi {

namespace {

constexpr int kPageWidth = 816;
constexpr int kPlaceholderHeight = 1056;
constexpr int kPageMargin = 72;
constexpr int kMaxPictureWidth = kPageWidth - 2 * kPageMargin;

void insetBy(Gtk::Widget& widget, int inset) {
    widget.set_margin_start(inset);
    widget.set_margin_end(inset);
    widget.set_margin_top(inset);
    widget.set_margin_bottom(inset);
}

struct DocumentLook {
    const char* paper;
    const char* ink;
    // The tables' lines, as 0xAARRGGBB.
    std::uint32_t rule;
    std::uint32_t selection;
};

const DocumentLook kLight{"#ffffff", "#1f1f1f", 0xFFC8C8C8, 0xFFB4D5FE};
const DocumentLook kDark{"#1e1f22", "#e3e3e3", 0xFF4A4B50, 0xFF2D4F75};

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

std::uint32_t readBE(const unsigned char* p, int bytes) {
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value = (value << 8) | p[i];
    return value;
}

// The size a picture's header declares, upright, without decoding it: PNG and JPEG, the kinds a document shows.
std::optional<std::pair<int, int>> declaredPictureSize(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::optional<std::pair<int, int>> size;
    if (n >= 24 && bytes.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8) && bytes.substr(12, 4) == "IHDR") {
        size = {static_cast<int>(readBE(p + 16, 4)), static_cast<int>(readBE(p + 20, 4))};
    } else if (n >= 4 && p[0] == 0xFF && p[1] == 0xD8) {
        std::size_t at = 2;
        while (at + 4 <= n && !size) {
            if (p[at] != 0xFF) break;
            const unsigned char marker = p[at + 1];
            if (marker == 0xFF) {
                ++at;
                continue;
            }
            if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
                at += 2;
                continue;
            }
            const std::size_t length = readBE(p + at + 2, 2);
            if (length < 2) break;
            const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
            if (frame && at + 9 <= n) {
                size = {static_cast<int>(readBE(p + at + 7, 2)), static_cast<int>(readBE(p + at + 5, 2))};
            }
            at += 2 + length;
        }
        if (size && engine::ui::orientationSwapsSides(engine::ui::imageOrientation(bytes))) {
            size = {size->second, size->first};
        }
    }
    if (size && (size->first <= 0 || size->second <= 0)) size.reset();
    return size;
}

// A picture's size on the page: no wider than the page's text.
std::pair<int, int> shownPictureSize(int width, int height) {
    if (width <= kMaxPictureWidth) return {width, height};
    return {kMaxPictureWidth,
            std::max(1, static_cast<int>(static_cast<long long>(height) * kMaxPictureWidth / width))};
}

// A page's content goes into one flow: its text, its tables' cells and its pictures' places.
class BlockBuilder {
public:
    BlockBuilder(const DocumentLook& look, const DocxDocument& document, ParagraphFlow& flow)
        : look_(look), document_(document), flow_(flow) {}

    // The pictures placed, to be decoded off the main loop.
    std::vector<DocxDocumentView::PendingPicture> pictures;

    void add(const DocxBlock& block, int depth = 0) {
        switch (block.kind) {
            case DocxBlock::Kind::paragraph:
                counters_.clear();
                text(runsMarkup(block), 11, false, document_.bodyFont, 0, 0, "docx_paragraph");
                break;
            case DocxBlock::Kind::heading: {
                counters_.clear();
                static constexpr int sizes[] = {0, 20, 16, 14, 12, 11, 11};
                text(runsMarkup(block), sizes[std::clamp(block.level, 1, 6)], true,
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
                text(Glib::Markup::escape_text(marker) + "  " + runsMarkup(block), 11, false, document_.bodyFont,
                     24 * (block.level + 1), 0, "docx_list_item");
                break;
            }
            case DocxBlock::Kind::table: {
                counters_.clear();
                flow_.beginTable(6, 6);
                for (const auto& row : block.rows) {
                    flow_.beginRow();
                    for (std::size_t c = 0; c < row.size() && c < 64; ++c) {
                        flow_.beginCell();
                        BlockBuilder inner(look_, document_, flow_);
                        for (const auto& child : row[c].blocks) inner.add(child, depth + 1);
                        for (auto& picture : inner.pictures) pictures.push_back(std::move(picture));
                        flow_.endCell();
                    }
                }
                flow_.endTable();
                break;
            }
            case DocxBlock::Kind::image: {
                if (!block.image) break;
                // Its place is kept from the header's size; the pixels come from a worker. A header
                // that says nothing keeps no place until they come.
                const auto declared = declaredPictureSize(*block.image);
                const auto shown = declared ? shownPictureSize(declared->first, declared->second) : std::pair{0, 0};
                pictures.push_back({flow_.addPicture(shown.first, shown.second), shown.first, shown.second, block.image});
                break;
            }
            case DocxBlock::Kind::pageBreak: break;
        }
    }

private:
    void text(const std::string& runs, int size, bool bold, const std::string& face, int indent, int marginTop,
              const char* kind) {
        flow_.addBlock(blockMarkup(runs, size, bold, face, look_.ink), indent, marginTop, kind);
    }

    const DocumentLook& look_;
    const DocxDocument& document_;
    ParagraphFlow& flow_;
    std::vector<int> counters_;
};

}  // namespace

// The pages one under another, 24 apart and 16 from the edges: each page's paper and shadow painted
// here, and only the pages made are widgets, so a long document's pages not yet reached cost nothing
// to make, lay out or draw. It scrolls itself in the scrolled window (one window of its own, where a
// viewport would add two and a widget of its own): the adjustments count in the column's coordinates,
// and a scroll moves the pages made and paints the view again.
// The interface comes first: it must be known before the column's GObject is made.
class DocxPageColumn : public Gtk::Scrollable, public Gtk::Container {
public:
    DocxPageColumn(std::size_t pages, const char* paper)
        : Glib::ObjectBase("QuilloryDocxPageColumn"), slots_(pages), paper_(paper) {
        set_has_window(true);
        set_name("docx_page_column");
        property_hadjustment().signal_changed().connect([this] { adopt(horizontal_); });
        property_vadjustment().signal_changed().connect([this] { adopt(vertical_); });
    }
    // The adjustments may outlive the column (the scrolled window's own).
    ~DocxPageColumn() override {
        horizontal_.moved.disconnect();
        vertical_.moved.disconnect();
    }

    // The page's widget, laid out at the page's width.
    void setPage(std::size_t index, Gtk::Widget& page) {
        slots_.at(index).widget = &page;
        page.set_parent(*this);
        queue_resize();
    }

    Gtk::Widget* page(std::size_t index) const { return slots_.at(index).widget; }

    // More pages below those there are, not yet made.
    void addPages(std::size_t count) {
        if (count <= slots_.size()) return;
        slots_.resize(count);
        queue_resize();
    }

    // The page's top in the column (and so in the scroll's coordinates); a page not yet made stands
    // at its placeholder's height.
    int pageTop(std::size_t index) const {
        place();
        return slots_.at(index).top;
    }
    int pageHeight(std::size_t index) const {
        place();
        return slots_.at(index).height;
    }

    static constexpr int kEdge = 16;
    static constexpr int kGap = 24;

protected:
    GtkWidget* widget() { return GTK_WIDGET(Gtk::Container::gobj()); }

    void on_add(Gtk::Widget*) override {}

    void on_remove(Gtk::Widget* widget) override {
        for (auto& slot : slots_) {
            if (slot.widget != widget) continue;
            const bool visible = widget->get_visible();
            widget->unparent();
            slot.widget = nullptr;
            if (visible) queue_resize();
            return;
        }
    }

    void forall_vfunc(gboolean, GtkCallback callback, gpointer data) override {
        // A callback may remove the page it is given (destruction does).
        for (std::size_t i = 0; i < slots_.size(); ++i) {
            if (Gtk::Widget* widget = slots_[i].widget) callback(widget->gobj(), data);
        }
    }

    GType child_type_vfunc() const override { return G_TYPE_NONE; }

    Gtk::SizeRequestMode get_request_mode_vfunc() const override { return Gtk::SIZE_REQUEST_CONSTANT_SIZE; }

    void get_preferred_width_vfunc(int& minimum, int& natural) const override {
        minimum = natural = kPageWidth + 2 * kEdge;
    }
    void get_preferred_height_vfunc(int& minimum, int& natural) const override {
        stale_ = true;
        place();
        minimum = natural = height_;
    }
    void get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const override {
        get_preferred_width_vfunc(minimum, natural);
    }
    void get_preferred_height_for_width_vfunc(int, int& minimum, int& natural) const override {
        get_preferred_height_vfunc(minimum, natural);
    }

    void on_realize() override {
        set_realized(true);
        const auto allocation = get_allocation();
        GdkWindowAttr attributes{};
        attributes.window_type = GDK_WINDOW_CHILD;
        attributes.wclass = GDK_INPUT_OUTPUT;
        attributes.x = allocation.get_x();
        attributes.y = allocation.get_y();
        attributes.width = allocation.get_width();
        attributes.height = allocation.get_height();
        attributes.visual = gtk_widget_get_visual(widget());
        // As a viewport's: wheel, touchpad and touch reach the scrolled window through it.
        attributes.event_mask = gtk_widget_get_events(widget()) | GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK |
                                GDK_TOUCH_MASK | GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                GDK_POINTER_MOTION_MASK;
        GdkWindow* window = gdk_window_new(gtk_widget_get_parent_window(widget()), &attributes,
                                           GDK_WA_X | GDK_WA_Y | GDK_WA_VISUAL);
        gtk_widget_set_window(widget(), window);
        gtk_widget_register_window(widget(), window);
    }

    void on_size_allocate(Gtk::Allocation& allocation) override {
        set_allocation(allocation);
        allocated_ = true;
        if (get_realized()) {
            gdk_window_move_resize(gtk_widget_get_window(widget()), allocation.get_x(), allocation.get_y(),
                                   allocation.get_width(), allocation.get_height());
        }
        place();
        configure();
        placePages();
    }

    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        place();
        double x1 = 0, top = 0, x2 = 0, bottom = 0;
        cr->get_clip_extents(x1, top, x2, bottom);
        const double x = pageX() - offset(horizontal_);
        const double scrolled = offset(vertical_);
        Gdk::RGBA colour(paper_);
        for (const auto& slot : slots_) {
            const double y = slot.top - scrolled;
            if (y > bottom + 8) break;
            if (y + slot.height < top - 8) continue;
            // A soft shadow a pixel down, then the paper. The paper covers the shadow's middle, so each
            // layer of the shadow is filled only where it shows, around the paper.
            cr->set_fill_rule(Cairo::FILL_RULE_EVEN_ODD);
            for (int spread = 4; spread >= 1; --spread) {
                cr->set_source_rgba(0, 0, 0, 0.035);
                cr->rectangle(x - spread, y + 1 - spread, kPageWidth + 2 * spread, slot.height + 2 * spread);
                cr->rectangle(x, y + 1, kPageWidth, std::max(0, slot.height - 1));
                cr->fill();
            }
            cr->set_fill_rule(Cairo::FILL_RULE_WINDING);
            cr->set_source_rgba(colour.get_red(), colour.get_green(), colour.get_blue(), 1);
            cr->rectangle(x, y, kPageWidth, slot.height);
            cr->fill();
        }
        return Gtk::Container::on_draw(cr);
    }

private:
    struct Slot {
        Gtk::Widget* widget = nullptr;
        mutable int top = 0;
        mutable int height = kPlaceholderHeight;
    };

    struct Axis {
        Glib::RefPtr<Gtk::Adjustment> adjustment;
        sigc::connection moved;
        bool vertical = false;
    };

    // The page's left in the column: centred in a wide view, 16 from the edge in a narrow one.
    int pageX() const { return std::max(kEdge, (get_allocated_width() - kPageWidth) / 2); }

    static double offset(const Axis& axis) { return axis.adjustment ? axis.adjustment->get_value() : 0; }

    // The scrolled window hands its adjustments over (and may hand others later).
    void adopt(Axis& axis) {
        axis.moved.disconnect();
        axis.adjustment = &axis == &vertical_ ? property_vadjustment().get_value() : property_hadjustment().get_value();
        axis.vertical = &axis == &vertical_;
        if (!axis.adjustment) return;
        axis.moved = axis.adjustment->signal_value_changed().connect([this] {
            placePages();
            queue_draw();
        });
        configure();
    }

    // The adjustments' range and steps for the view's size and the pages' extent; before the first
    // allocation there is no size to give them, and that allocation configures them.
    void configure() {
        if (!allocated_) return;
        place();
        for (Axis* axis : {&horizontal_, &vertical_}) {
            if (!axis->adjustment) continue;
            const double shown = axis->vertical ? get_allocated_height() : get_allocated_width();
            const double extent = axis->vertical ? height_ : kPageWidth + 2 * kEdge;
            const double upper = std::max(extent, shown);
            axis->adjustment->configure(std::clamp(axis->adjustment->get_value(), 0.0, upper - shown), 0, upper,
                                        shown * 0.1, shown * 0.9, shown);
        }
    }

    // The pages made, where the scroll puts them.
    void placePages() {
        const int x = pageX() - static_cast<int>(offset(horizontal_));
        const int scrolled = static_cast<int>(offset(vertical_));
        for (const auto& slot : slots_) {
            if (!slot.widget || !slot.widget->get_visible()) continue;
            Gtk::Allocation area(x, slot.top - scrolled, kPageWidth, slot.height);
            slot.widget->size_allocate(area);
        }
    }

    // The pages' tops and heights: a made page as tall as its content asks at the page's width.
    void place() const {
        if (!stale_ && placedCount_ == slots_.size()) return;
        int y = kEdge;
        for (const auto& slot : slots_) {
            slot.top = y;
            slot.height = kPlaceholderHeight;
            if (slot.widget && slot.widget->get_visible()) {
                int minimum = 0, natural = 0;
                slot.widget->get_preferred_height_for_width(kPageWidth, minimum, natural);
                slot.height = std::max(minimum, 1);
            }
            y += slot.height + kGap;
        }
        height_ = slots_.empty() ? 2 * kEdge : y - kGap + kEdge;
        stale_ = false;
        placedCount_ = slots_.size();
    }

    std::vector<Slot> slots_;
    Gdk::RGBA paper_;
    Axis horizontal_;
    Axis vertical_;
    bool allocated_ = false;
    mutable bool stale_ = true;
    mutable std::size_t placedCount_ = 0;
    mutable int height_ = 0;
};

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
    readingRest_ = false;
    failed_ = false;
    document_.reset();
    showSpinner();
    spawn(parse(++generation_));
}

void DocxDocumentView::showSpinner() {
    pendingBuild_ = {};
    buildPending_ = false;
    firstPaint_ = {};
    painted_ = false;
    restRead_.reset();
    scroller_ = nullptr;
    preparedScroller_ = nullptr;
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

namespace {

// The reader with the bytes it reads from, handed between the worker's two jobs.
struct DocxReading {
    explicit DocxReading(std::shared_ptr<const Bytes> from)
        : bytes(std::move(from)),
          reader(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), kDocxOpeningBytes) {}
    std::shared_ptr<const Bytes> bytes;
    DocxReader reader;
};

}  // namespace

engine::Future<void> DocxDocumentView::parse(std::uint64_t generation) {
    ++parses_;
    auto bytes = bytes_;
    std::shared_ptr<const DocxDocument> document;
    // Set while the pages after the first are still to be read.
    std::shared_ptr<DocxReading> reading;
    bool failed = false;
    try {
        if (!bytes) throw OfficeReadError("No document bytes");
        auto first = engine::runOnWorker([bytes] {
            auto reading = std::make_shared<DocxReading>(bytes);
            auto document = std::make_shared<const DocxDocument>(reading->reader.readFirstPage());
            if (reading->reader.complete()) reading.reset();
            return std::pair{std::move(reading), std::move(document)};
        });
        // While the worker reads, the scrolled window the pages go in is made here.
        prepareScroller();
        std::tie(reading, document) = co_await first;
    } catch (...) {
        logError("Failed to render DOCX document: " + errorText(std::current_exception()));
        failed = true;
    }
    if (generation != generation_) co_return;
    // The rest is read while the first page is laid out and painted.
    std::optional<engine::Future<std::shared_ptr<std::vector<DocxBlock>>>> rest;
    if (reading) {
        rest = engine::runOnWorker(
            [reading] { return std::make_shared<std::vector<DocxBlock>>(reading->reader.readRest()); });
    }
    // Before anything is shown, so the first layout already finds the document's faces.
    if (document) families_ = registerDocxFonts(document->fonts);
    document_ = std::move(document);
    failed_ = failed;
    parsing_ = false;
    readingRest_ = rest.has_value();
    showDocument();
    if (!rest) co_return;
    std::shared_ptr<std::vector<DocxBlock>> blocks;
    try {
        blocks = co_await *rest;
    } catch (...) {
        logError("Failed to render DOCX document: " + errorText(std::current_exception()));
        failed = true;
    }
    if (generation != generation_) co_return;
    if (failed) {
        // A document read only in part is not shown as if whole.
        readingRest_ = false;
        failed_ = true;
        firstPaint_ = {};
        restRead_.reset();
        document_.reset();
        pendingBuild_ = {};
        buildPending_ = false;
        scroller_ = nullptr;
        column_ = nullptr;
        pages_.clear();
        pageBlocks_.clear();
        showDocument();
        co_return;
    }
    // Taken in after the first frame, so reading fast does not hold up the first page's paint.
    if (painted_) {
        addRestOfDocument(std::move(*blocks));
    } else {
        restRead_ = std::move(blocks);
    }
}

void DocxDocumentView::firstPainted() {
    painted_ = true;
    if (!pages_.empty() && pages_[0].flow) pages_[0].flow->shapeAll();
    if (auto rest = std::exchange(restRead_, nullptr)) addRestOfDocument(std::move(*rest));
}

void DocxDocumentView::addRestOfDocument(std::vector<DocxBlock> blocks) {
    readingRest_ = false;
    auto whole = std::make_shared<DocxDocument>();
    whole->theme = document_->theme;
    whole->bodyFont = document_->bodyFont;
    whole->fonts = document_->fonts;
    whole->blocks.reserve(document_->blocks.size() + blocks.size());
    whole->blocks = document_->blocks;
    whole->blocks.insert(whole->blocks.end(), std::make_move_iterator(blocks.begin()),
                         std::make_move_iterator(blocks.end()));
    // The first page was made from the same blocks: it stays as it is, and the pages after it
    // come below it, so nothing shown moves.
    document_ = std::move(whole);
    const auto pages = document_->pages();
    pageBlocks_.clear();
    for (const auto& page : pages) pageBlocks_.emplace_back(page.begin(), page.end());
    pages_.resize(pages.size());
    column_->addPages(pages.size());
    buildVisiblePages();
}

void DocxDocumentView::showDocument() {
    for (auto* child : get_children()) {
        if (child == preparedScroller_ && !failed_) continue;
        if (child == preparedScroller_) preparedScroller_ = nullptr;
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
    prepareScroller();
    scroller_ = std::exchange(preparedScroller_, nullptr);
    scroller_->set_no_show_all(false);
    pages_.clear();
    pageBlocks_.clear();
    auto pages = document_->pages();
    // Only the first page is whole until the rest is read.
    if (readingRest_) pages.resize(1);
    column_ = Gtk::manage(new DocxPageColumn(pages.size(), look.paper));
    for (const auto& blocks : pages) {
        pages_.push_back({});
        pageBlocks_.emplace_back(blocks.begin(), blocks.end());
    }
    // The column scrolls itself: no viewport between it and the scrolled window.
    scroller_->add(*column_);
    scrolled_ = false;
    scroller_->get_vadjustment()->signal_value_changed().connect([this] {
        scrolled_ = true;
        buildVisiblePages();
    });
    // A page added while the scroller is being allocated would wait for a layout that never comes
    // down to it: pages a new size brings into view are made once that frame is drawn.
    scroller_->signal_size_allocate().connect([this](Gtk::Allocation&) {
        if (buildPending_) return;
        buildPending_ = true;
        pendingBuild_ = afterFrame([this] {
            buildPending_ = false;
            buildVisiblePages();
        });
    });
    // The first page before the first frame; the others once in view, and from the first
    // scroll a page ahead of it, so a page is made before it is reached.
    if (!pages_.empty()) {
        buildPage(0);
        // The first frame shapes only the text it shows; the rest of the page follows it.
        const int shown = get_allocated_height() > 1 ? get_allocated_height() : get_toplevel()->get_allocated_height();
        if (shown > 1) pages_[0].flow->shapeOnlyAbove(shown - DocxPageColumn::kEdge - kPageMargin);
    }
    painted_ = false;
    firstPaint_ = afterFrame([this] { firstPainted(); });
    show_all();
}

void DocxDocumentView::prepareScroller() {
    if (preparedScroller_) return;
    preparedScroller_ = Gtk::manage(new Gtk::ScrolledWindow());
    preparedScroller_->set_name("docx_document_scroller");
    preparedScroller_->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
    // Hidden beside the spinner, and given its windows now, so showing the pages only maps it.
    preparedScroller_->set_no_show_all(true);
    pack_start(*preparedScroller_, true, true);
    if (get_realized()) gtk_widget_realize(GTK_WIDGET(preparedScroller_->gobj()));
}

int DocxDocumentView::pageTop(std::size_t index) const { return column_ ? column_->pageTop(index) : 0; }

bool DocxDocumentView::pageBuilt(std::size_t index) const { return index < pages_.size() && pages_[index].built; }

ParagraphFlow* DocxDocumentView::pageFlow(std::size_t index) const {
    return index < pages_.size() ? pages_[index].flow : nullptr;
}

void DocxDocumentView::buildVisiblePages() {
    if (!scroller_ || !column_) return;
    auto adjustment = scroller_->get_vadjustment();
    const double top = adjustment->get_value();
    const double bottom = top + adjustment->get_page_size() + (scrolled_ ? kPlaceholderHeight : 0);
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        if (pages_[i].built) continue;
        // In the column's coordinates, which the adjustment's value counts in.
        const int y = column_->pageTop(i);
        if (y > bottom) break;
        if (y + column_->pageHeight(i) >= top) buildPage(i);
    }
}

void DocxDocumentView::buildPage(std::size_t index) {
    Page& page = pages_[index];
    if (page.built) return;
    page.built = true;
    // Made with the page's content: a page not yet made is no widget at all.
    page.frame = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    page.frame->set_name("docx_page");
    if (!selectionOwner_) selectionOwner_ = std::make_shared<ParagraphSelectionOwner>();
    const DocumentLook& look = dark_ ? kDark : kLight;
    // The whole page is one widget: its text, its tables and its pictures' places.
    page.flow = Gtk::manage(new ParagraphFlow(kPageWidth - 2 * kPageMargin, look.selection, selectionOwner_, look.rule));
    insetBy(*page.flow, kPageMargin);
    BlockBuilder builder(look, *document_, *page.flow);
    for (const void* block : pageBlocks_[index]) builder.add(*static_cast<const DocxBlock*>(block));
    page.frame->pack_start(*page.flow, false, false);
    page.frame->show_all();
    column_->setPage(index, *page.frame);
    if (!builder.pictures.empty()) spawn(decodePictures(generation_, index, std::move(builder.pictures)));
}

engine::Future<void> DocxDocumentView::decodePictures(std::uint64_t generation, std::size_t page,
                                                      std::vector<PendingPicture> pictures) {
    ++decodesRunning_;
    std::vector<std::shared_ptr<engine::ui::DecodedImage>> decoded;
    try {
        decoded = co_await engine::runOnWorker([pictures] {
            std::vector<std::shared_ptr<engine::ui::DecodedImage>> out;
            for (const auto& picture : pictures) {
                try {
                    auto image = engine::ui::decodeImage(*picture.bytes, [](int width, int height) {
                        return shownPictureSize(width, height);
                    });
                    // Exactly the place kept for it (a decoder may scale only in steps), else no wider than the page.
                    auto [width, height] = picture.width > 0 ? std::pair{picture.width, picture.height}
                                                             : shownPictureSize(image.width(), image.height());
                    if (image.width() != width || image.height() != height) {
                        GdkPixbuf* scaled =
                            gdk_pixbuf_scale_simple(image.pixbuf(), width, height, GDK_INTERP_BILINEAR);
                        if (!scaled) throw engine::ui::ImageDecodeError("The picture could not be scaled");
                        image = engine::ui::DecodedImage(scaled);
                    }
                    out.push_back(std::make_shared<engine::ui::DecodedImage>(std::move(image)));
                } catch (const std::exception&) {
                    // A picture that does not decode leaves no place.
                    out.push_back(nullptr);
                }
            }
            return out;
        });
    } catch (...) {
        decoded.assign(pictures.size(), nullptr);
    }
    --decodesRunning_;
    if (generation != generation_ || page >= pages_.size() || !pages_[page].flow) co_return;
    for (std::size_t i = 0; i < pictures.size() && i < decoded.size(); ++i) {
        pages_[page].flow->setPicture(pictures[i].index, decoded[i] ? decoded[i]->pixbuf() : nullptr);
    }
}

}  // namespace vondi
