/*
 * Shows a Markdown file under a toolbar: its bytes are loaded, decoded as UTF-8, parsed in one go
 * and turned into widgets a slice at a time. Mounting the viewer or giving it an entry with
 * another id starts a load under a new generation number, and a load whose number is no longer
 * current drops its result. Every change of state goes through showContent, which clears the area
 * and builds the view for loading, error, no text or the document. buildSlice then appends blocks
 * frame by frame, sharing the parsed document, options and theme that showContent stored. Images
 * are resolved while their block is built: assessment photos look up their record asynchronously,
 * while inline data and bundled assets are decoded on the spot.
 */
#include "app/screens/assessments/tender/widgets/viewers/markdown_file_viewer.h"

#include "app/screens/assessments/tender/widgets/viewers/file_transfer_loading.h"
#include "app/screens/assessments/tender/widgets/viewers/file_viewer_toolbar.h"
#include "app/screens/assessments/tender/widgets/viewers/viewer_look.h"
#include "app/screens/assessments/tender/widgets/viewers/viewer_texts.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/app_shape.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/widgets/markdown/markdown_view.h"

#include "app/services/api/assessment_images_api.h"
#include "app/services/providers/assessment_images_api_provider.h"
#include "engine/ui/image_loader.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/widgets/files/cached_s3_image.h"
#include "vondi_common/utils/asset_path.h"

#include <gdk/gdk.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace quillory {

namespace {

// Code blocks get their fill and quotes their muted italic once the body is built.
void styleMarkdownBlocks(Gtk::Widget& widget, const vondi::AppThemeData& theme, bool inQuote) {
    // This must run once per widget: a second pass over a quote's label would wrap its markup in
    // another span. buildSlice keeps to that by passing just the widgets it has added.
    const std::string name = widget.get_name();
    if (widget.get_style_context()->has_class("markdown-code-block")) {
        viewers::setFill(widget, theme.colorScheme.surfaceContainerHighest, vondi::AppShape::sm, 12, 8);
    }
    // The flag is passed down by value, so everything nested inside a quote inherits it while the
    // quote's siblings do not.
    inQuote = inQuote || name == "markdown_file_quote";
    // Labels without markup are skipped, because set_markup would read a plain "&" or "<" in their
    // text as syntax.
    if (auto* label = dynamic_cast<Gtk::Label*>(&widget); label && inQuote && label->get_use_markup()) {
        // get_label returns the text with its tags, so bold or links already inside the quote stay
        // in place within the new outer span.
        label->set_markup("<span style=\"italic\"" +
                          vondi::markdownSpanAttributes(theme.textTheme.bodyMedium.withColor(
                              theme.colorScheme.onSurfaceVariant)) +
                          ">" + std::string(label->get_label()) + "</span>");
    }
    if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
        for (auto* child : container->get_children()) styleMarkdownBlocks(*child, theme, inQuote);
    }
}

// Characters of text built before the first frame (more than a tall window
// shows); each later frame builds twice the one before, up to the cap, since
// every frame also lays out the whole body once.
constexpr std::size_t kFirstSliceChars = 8000;
// The slice budgets run 8000, 16000, 32000, 32000 and so on. A document weighing 100000 in small
// blocks therefore takes about five slices.
constexpr std::size_t kMaxSliceChars = 32000;

// What a block costs to build and lay out: its text, nested blocks and cells,
// and a little for each widget.
std::size_t blockWeight(const vondi::MarkdownBlock& block) {
    // The 40 is charged per block and per cell, so a table of many empty cells still counts. A
    // table with no text of its own and four cells of 10 characters weighs 40 + 4 * 50 = 240.
    std::size_t weight = 40 + block.text.size();
    for (const auto& child : block.children) weight += blockWeight(child);
    for (const auto& row : block.rows) {
        for (const auto& cell : row) weight += blockWeight(cell);
    }
    return weight;
}

// The least height of both the loading box and the message box, so that swapping one for the other
// hardly moves the text below.
constexpr int kImageBoxHeight = 180;
// The natural width that pictures and frames ask for, and the width used when GTK asks for a
// height without giving one.
constexpr int kUnboundedImageWidth = 900;

// A picture drawn at the frame's width (contained), as tall as its aspect asks.
class MarkdownPicture : public Gtk::DrawingArea {
public:
    // The decoded image is held for as long as the widget lives, since on_draw reads its pixels
    // again on every repaint.
    explicit MarkdownPicture(std::shared_ptr<engine::ui::DecodedImage> image) : image_(std::move(image)) {
        set_name("markdown_image_picture");
    }

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }
    void get_preferred_width_vfunc(int& minimum, int& natural) const override {
        // A minimum of 1 lets the picture shrink with a narrow window instead of forcing the body
        // to scroll sideways.
        minimum = 1;
        natural = kUnboundedImageWidth;
    }
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override {
        const int shown = std::min(width, kUnboundedImageWidth);
        // An 1800 x 600 image gets 600 * 600 / 1800 = 200 at width 600, and 300 at width 1200,
        // where the width is first capped to 900. The outer max keeps a very flat image from
        // rounding down to no height at all.
        minimum = natural = std::max(1, shown * image_->height() / std::max(1, image_->width()));
    }
    void get_preferred_height_vfunc(int& minimum, int& natural) const override {
        get_preferred_height_for_width_vfunc(kUnboundedImageWidth, minimum, natural);
    }
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        const double width = get_allocated_width(), height = get_allocated_height();
        // The smaller ratio fits the whole image into the allocation, and the translation below
        // centres what is left over. An 1800 x 600 image in 600 x 300 is scaled by 1/3 to 600 x
        // 200 and moved down by 50.
        const double scale = std::min(width / image_->width(), height / image_->height());
        cr->translate((width - image_->width() * scale) / 2, (height - image_->height() * scale) / 2);
        // The translation comes before the scale because its offsets are in widget units. After
        // the scale, the pixbuf can be painted at 0, 0 in its own pixels.
        cr->scale(scale, scale);
        gdk_cairo_set_source_pixbuf(cr->cobj(), image_->pixbuf(), 0, 0);
        cr->paint();
        return true;
    }

private:
    std::shared_ptr<engine::ui::DecodedImage> image_;
};

// As wide as its parent allows, but never wider than kUnboundedImageWidth.
// Its one child takes the whole frame; a picture sized by its pixels is
// scaled to the frame's width, its aspect kept.
class MarkdownImageFrame : public Gtk::Box {
public:
    explicit MarkdownImageFrame(bool scaleToWidth)
        : Gtk::Box(Gtk::ORIENTATION_VERTICAL), scaleToWidth_(scaleToWidth) {
        // With start alignment GTK gives the frame no more than its natural width. Filling instead
        // would stretch it past the 900 cap in a wide window.
        set_halign(Gtk::ALIGN_START);
    }

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }
    void get_preferred_width_vfunc(int& minimum, int& natural) const override {
        minimum = 1;
        natural = kUnboundedImageWidth;
    }
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override {
        minimum = natural = 0;
        const auto children = const_cast<MarkdownImageFrame*>(this)->get_children();
        // A frame without a child asks for no height.
        if (children.empty()) return;
        Gtk::Widget& child = *children.front();
        int childMinimum = 0, childWidth = 0;
        child.get_preferred_width(childMinimum, childWidth);
        // This path is for a child that reports its natural size in pixels and does not adapt its
        // height to a width. A child of 1200 x 800 in a frame 600 wide gets 600 * 800 / 1200 =
        // 400.
        if (scaleToWidth_ && childWidth > 0) {
            int ignored = 0, childHeight = 0;
            child.get_preferred_height(ignored, childHeight);
            minimum = natural = std::max(1, width * childHeight / childWidth);
            return;
        }
        // Other children, such as MarkdownPicture, work out their own height for the width.
        child.get_preferred_height_for_width(width, minimum, natural);
    }
    void get_preferred_height_vfunc(int& minimum, int& natural) const override {
        get_preferred_height_for_width_vfunc(kUnboundedImageWidth, minimum, natural);
    }
    void on_size_allocate(Gtk::Allocation& allocation) override {
        // The base class's allocation is replaced, so the packing options given in imageFrame do
        // not decide the child's size. The frame has no window of its own, so the same rectangle,
        // offset included, is right for the child.
        set_allocation(allocation);
        for (auto* child : get_children()) {
            if (child->get_visible()) child->size_allocate(allocation);
        }
    }

private:
    bool scaleToWidth_;
};

// Wraps any content that stands in for an image, so pictures, loading boxes and messages share the
// same margins and width cap. scaleToWidth is for content that asks for its pixel size.
Gtk::Box* imageFrame(Gtk::Widget& content, bool scaleToWidth = false) {
    auto* frame = Gtk::manage(new MarkdownImageFrame(scaleToWidth));
    frame->set_name("markdown_image_frame");
    frame->set_margin_top(8);
    frame->set_margin_bottom(8);
    frame->pack_start(content, false, false);
    return frame;
}

// The box in an image's place when it cannot be shown.
Gtk::Widget* imageMessage(const vondi::AppThemeData& theme, const char* icon, const std::string& message,
                          const std::string& caption) {
    const auto& scheme = theme.colorScheme;
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    box->set_name("markdown_image_message_box");
    box->set_size_request(-1, kImageBoxHeight);
    vondi::setOwnStylesheet(*box, "markdown-image-box",
                            "* { background-color: " + vondi::cssColor(scheme.surfaceContainerHighest) +
                                "; border: 1px solid " + vondi::cssColor(scheme.outlineVariant) +
                                "; border-radius: " + std::to_string(static_cast<int>(vondi::AppShape::sm)) +
                                "px; padding: 16px; }");
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    column->set_halign(Gtk::ALIGN_CENTER);
    column->set_valign(Gtk::ALIGN_CENTER);
    auto* glyph = Gtk::manage(Glib::wrap(vondi::materialIcon(icon, 32)));
    vondi::setOwnStylesheet(*glyph, "glyph-colour", "* { color: " + vondi::cssColor(scheme.onSurfaceVariant) + "; }");
    column->pack_start(*glyph, false, false);
    auto* text = viewers::styledLabel(message, theme.textTheme.bodyMedium, std::nullopt, scheme.onSurfaceVariant);
    text->set_name("markdown_image_message");
    text->set_justify(Gtk::JUSTIFY_CENTER);
    column->pack_start(*text, false, false);
    // The caption is the image's alt text. One that is blank after trimming adds no label, and so
    // no empty gap under the message.
    if (const std::string shown = viewers::trimmedText(caption); !shown.empty()) {
        auto* under = viewers::styledLabel(shown, theme.textTheme.bodySmall, std::nullopt, scheme.onSurfaceVariant);
        under->set_name("markdown_image_caption");
        under->set_justify(Gtk::JUSTIFY_CENTER);
        under->set_line_wrap(true);
        column->pack_start(*under, false, false);
    }
    box->pack_start(*column, true, true);
    return imageFrame(*box);
}

// The bytes of an inline "data:image/...;base64," reference; none for any other.
std::optional<std::string> inlineImageBytes(std::string_view reference) {
    const auto comma = reference.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    // The caller has checked that the scheme is "data", so the first five characters are "data:"
    // and the comma comes after them. For "data:image/png;base64,AAAA" the comma is at 21 and the
    // header becomes "image/png;base64". Lowercasing makes both tests below ignore case.
    std::string header = viewers::asciiLower(std::string(reference.substr(5, comma - 5)));
    if (header.rfind("image/", 0) != 0) return std::nullopt;
    std::string payload(reference.substr(comma + 1));
    // The marker counts only at the end of the header, after any other parameters. The size test
    // keeps the subtraction from wrapping round on a shorter header.
    if (header.size() >= 7 && header.compare(header.size() - 7, 7, ";base64") == 0) {
        gsize length = 0;
        guchar* decoded = g_base64_decode(payload.c_str(), &length);
        std::string bytes(reinterpret_cast<const char*>(decoded), length);
        g_free(decoded);
        return bytes;
    }
    // Without the base64 marker the payload is percent-encoded text, as inline SVG often is. GLib
    // returns null for a malformed escape or an encoded zero byte, and the reference then yields
    // no bytes.
    gchar* unescaped = g_uri_unescape_string(payload.c_str(), nullptr);
    if (!unescaped) return std::nullopt;
    std::string bytes(unescaped);
    g_free(unescaped);
    return bytes;
}

// None means the file could not be opened. An empty file gives an empty string, which is left to
// the decoder to judge.
std::optional<std::string> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// An image that is not a photo of the assessment. Nothing is fetched from a
// network: only inline data and the bundle's own assets are drawn.
Gtk::Widget* defaultMarkdownImage(const vondi::AppThemeData& theme, const vondi::MarkdownImage& image) {
    const std::string scheme = viewers::referenceScheme(image.src);
    std::optional<std::string> bytes;
    if (scheme == "data") {
        bytes = inlineImageBytes(image.src);
    } else if (scheme == "resource") {
        // Skips the nine characters of "resource:". A path that markdownResourcePath refuses
        // leaves bytes unset, so it ends in the same message as an unsupported scheme.
        if (auto path = markdownResourcePath(std::string_view(image.src).substr(9))) bytes = readFile(*path);
    }
    if (bytes) {
        try {
            auto decoded = std::make_shared<engine::ui::DecodedImage>(engine::ui::decodeImage(*bytes));
            return imageFrame(*Gtk::manage(new MarkdownPicture(std::move(decoded))));
        } catch (...) {
            // Undecodable: the message box below.
        }
    }
    return imageMessage(theme, "broken_image", "Unable to display image", image.alt);
}

// Used both while the record is looked up and as the placeholder while the stored image loads, so
// the reader sees one continuous loading state.
Gtk::Widget* imageLoadingBox(const vondi::AppThemeData& theme) {
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    box->set_name("markdown_image_loading");
    box->set_size_request(-1, kImageBoxHeight);
    viewers::setFill(*box, theme.colorScheme.surfaceContainerLow, vondi::AppShape::sm, 0, 0);
    auto* spinner = Gtk::manage(new Gtk::Spinner());
    spinner->set_halign(Gtk::ALIGN_CENTER);
    spinner->set_valign(Gtk::ALIGN_CENTER);
    spinner->start();
    box->pack_start(*spinner, true, true);
    return imageFrame(*box);
}

// A photo of the assessment: its record looked up once, then its stored image drawn.
class AssessmentMarkdownImage : public engine::ui::View<Gtk::Box> {
public:
    AssessmentMarkdownImage(engine::Ref ref, std::string uid, std::string alt)
        : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), uid_(std::move(uid)), alt_(std::move(alt)) {
        set_name("markdown_assessment_image");
        // The loading box is in place from construction, so the widget has its height before
        // onMount starts the lookup.
        show(imageLoadingBox(viewers::themeOf(*this)));
    }

private:
    void onMount() override { spawn(lookUp()); }

    void show(Gtk::Widget* widget) {
        // Removing a managed child does not delete it, as it no longer has a parent to do so. It
        // is deleted here, or each change of state would leave a widget behind.
        for (auto* child : get_children()) {
            remove(*child);
            delete child;
        }
        pack_start(*widget, false, false);
        show_all();
    }

    engine::Future<void> lookUp() {
        vondi::AssessmentImagePtr record;
        std::optional<std::string> failure;
        // Covers both waits, so a failing provider and a failing request end in the same message.
        // The catch just keeps the text, and the views are built below once the theme has been
        // read.
        try {
            auto api = co_await ref().read(assessmentImagesApiProvider.future());
            record = co_await api->getById(uid_);
        } catch (...) {
            failure = vondi::errorText(std::current_exception());
        }
        // Read after the wait, and kept by value: a theme change replaces the scoped one.
        const auto shownTheme = std::make_shared<const vondi::AppThemeData>(viewers::themeOf(*this));
        const vondi::AppThemeData& theme = *shownTheme;
        if (failure) {
            vondi::logError("Failed to load assessment image " + uid_ + ": " + *failure);
            show(imageMessage(theme, "broken_image", "Unable to load image", alt_));
            co_return;
        }
        // A missing record, or one without a stored image, is an ordinary outcome with its own
        // message and is not logged as an error.
        if (!record || !record->image) {
            show(imageMessage(theme, "image_not_supported", "Image not found", alt_));
            co_return;
        }
        const std::string alt = alt_;
        // The callbacks can run long after this coroutine has ended, so they hold the theme
        // through the shared pointer and a copy of the alt text, not references to its locals.
        auto* picture = Gtk::manage(new vondi::CachedS3Image(
            {.s3Object = *record->image,
             .fit = vondi::ImageFit::contain,
             .placeholder = [shownTheme] { return imageLoadingBox(*shownTheme); },
             .errorView = [shownTheme, alt] {
                 return imageMessage(*shownTheme, "broken_image", "Unable to display image", alt);
             }}));
        picture->set_name("markdown_image_stored");
        // The stored picture is sized by its pixels, so the frame is told to scale it to the
        // width.
        show(imageFrame(*picture, true));
    }

    std::string uid_;
    std::string alt_;
};

}  // namespace

// Turns the path of a "resource:" reference into a real file under the assets folder, or none.
// Empty paths, absolute ones and those with a backslash are refused at once.
std::optional<std::string> markdownResourcePath(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos) return std::nullopt;
    std::size_t from = 0;
    // The test is <= so that a trailing slash is seen as a last, empty segment. "images/a.png"
    // passes as two segments, while "a//b", "a/" and "a/../b" are refused.
    while (from <= path.size()) {
        const auto end = std::min(path.find('/', from), path.size());
        const std::string_view segment = path.substr(from, end - from);
        if (segment == ".." || segment == "." || segment.empty()) return std::nullopt;
        from = end + 1;
    }
    // Links are followed before the check, so none leads out of the assets.
    auto resolved = [](const std::string& name) -> std::optional<std::string> {
        // realpath also fails when the file does not exist, so a missing asset gives none. It
        // allocates the result, which is freed after copying.
        char* real = realpath(name.c_str(), nullptr);
        if (!real) return std::nullopt;
        std::string out(real);
        free(real);
        return out;
    };
    const auto root = resolved(vondi::assetPath("assets"));
    const auto file = resolved(vondi::assetPath("assets/" + std::string(path)));
    // The slash is part of the prefix: without it, a root ending in "/assets" would also match a
    // neighbouring folder such as "/assets-old".
    if (!root || !file || file->rfind(*root + "/", 0) != 0) return std::nullopt;
    return file;
}

FileViewerToolbarFields markdownToolbarFields(const FileViewerItem& item) {
    return {.fileUid = item.id,
            .fileName = item.name,
            .fallbackTitle = "Markdown",
            .fileType = vondi::SupportedFileType::markdown,
            .badge = std::string("MD")};
}

vondi::MarkdownStyleSheet markdownFileStyleSheet(const vondi::AppThemeData& theme) {
    const auto& text = theme.textTheme;
    const auto& scheme = theme.colorScheme;
    vondi::MarkdownStyleSheet sheet;
    sheet.p = text.bodyMedium;
    sheet.p.fontSize = 14;
    sheet.headings = {text.headlineSmall.withWeight(700), text.titleLarge.withWeight(700),
                      text.titleMedium.withWeight(700)};
    sheet.code = text.bodySmall;
    sheet.code.fontFamily = "monospace";
    // The same colour that styleMarkdownBlocks gives to code blocks; change both together.
    sheet.codeBackground = scheme.surfaceContainerHighest;
    sheet.listBullet = text.bodyMedium;
    return sheet;
}

MarkdownFileViewer::MarkdownFileViewer(engine::Ref ref, MarkdownFileViewerInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), inputs_(std::move(inputs)) {
    set_name("markdown_file_viewer");
    pack_start(*Gtk::manage(new FileViewerToolbar(markdownToolbarFields(inputs_.item))),
               false, false);
    area_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    area_->set_name("markdown_viewer_area");
    pack_start(*area_, true, true);
    show_all();
    // Must come last, since showContent clears and fills area_.
    showContent();
}

// The flag is shared with the progress listener of each load, which can be called after the viewer
// is gone.
MarkdownFileViewer::~MarkdownFileViewer() { *alive_ = false; }

void MarkdownFileViewer::onMount() { spawn(loadContent(++generation_)); }

void MarkdownFileViewer::setInputs(MarkdownFileViewerInputs inputs) {
    // Compared before the move below overwrites the old entry. With the same id the new inputs are
    // stored, but the text on screen stays as it is.
    const bool reload = inputs.item.id != inputs_.item.id;
    inputs_ = std::move(inputs);
    if (!reload) return;
    // The toolbar names the new entry.
    viewers::replaceToolbar(*this, *area_, *Gtk::manage(new FileViewerToolbar(markdownToolbarFields(inputs_.item))));
    spawn(loadContent(++generation_));
}

engine::Future<void> MarkdownFileViewer::loadContent(std::uint64_t generation) {
    // Copied because setInputs may replace inputs_ while the load is waiting.
    const FileViewerItem item = inputs_.item;
    const std::optional<std::int64_t> storedSize = item.s3Object ? item.s3Object->size : std::nullopt;
    loading_ = true;
    content_.reset();
    error_.reset();
    transfer_ = {0, storedSize};
    showContent();
    // If entry A loads as generation 1 and setInputs switches to B, the counter becomes 2. A's
    // bytes may still arrive, but 1 no longer matches and they are ignored.
    auto current = [this, generation, id = item.id] { return generation == generation_ && inputs_.item.id == id; };
    // Each progress report that gets through rebuilds the loading view from transfer_. The
    // loading_ test keeps a late report from rebuilding a finished document.
    const auto onProgress = transferProgressListener(alive_, current, transfer_, storedSize, [this] {
        if (loading_) showContent();
    });
    std::optional<std::string> text;
    std::optional<std::string> failure;
    try {
        const vondi::Bytes bytes = co_await item.loadBytes(onProgress);
        // Decoding is inside the try, so an exception from it is reported as a load error just
        // like a failed transfer.
        text = decodeStrictUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    } catch (...) {
        failure = vondi::errorText(std::current_exception());
    }
    // A superseded load must leave before touching loading_, error_ or content_, which by now
    // belong to the newer one.
    if (!current()) co_return;
    loading_ = false;
    if (failure) {
        error_ = "Failed to load file: " + *failure;
    } else {
        content_ = std::move(text);
    }
    showContent();
}

Gtk::Widget* MarkdownFileViewer::buildMarkdownImage(const vondi::MarkdownImage& image) {
    // Images in later slices take the theme stored for the body, so they match the text around
    // them even if the scoped theme has changed since.
    const auto& theme = bodyTheme_ ? *bodyTheme_ : viewers::themeOf(*this);
    if (viewers::referenceScheme(image.src) == "assessment-image") {
        const std::string uid = assessmentImageUid(image.src);
        if (uid.empty()) return imageMessage(theme, "broken_image", "Missing image reference", image.alt);
        return Gtk::manage(new AssessmentMarkdownImage(ref(), uid, image.alt));
    }
    return defaultMarkdownImage(theme, image);
}

// With no document, as while loading or after an error, there is nothing left to build and the
// answer is true.
bool MarkdownFileViewer::fullyBuilt() const { return !document_ || builtBlocks_ >= document_->blocks.size(); }

// Needs the document, body, options and theme that showContent sets up first. The budget is in
// blockWeight units.
void MarkdownFileViewer::buildSlice(std::size_t budget) {
    const auto& blocks = document_->blocks;
    std::size_t end = builtBlocks_;
    // The weight is tested before a block is added, so a slice takes at least one block however
    // large, and may overshoot. With a budget of 8000 and blocks of 5000, 5000 and 100, it takes
    // the first two and leaves the third.
    for (std::size_t weight = 0; end < blocks.size() && weight < budget; ++end) weight += blockWeight(blocks[end]);
    auto* body = dynamic_cast<Gtk::Box*>(body_);
    // The count taken here marks where the new widgets begin, so that the styling below leaves
    // earlier slices alone.
    const std::size_t before = body->get_children().size();
    vondi::appendMarkdownBlocks(*body, *document_, builtBlocks_, end, *bodyOptions_);
    const std::vector<Gtk::Widget*> children = body->get_children();
    for (std::size_t i = before; i < children.size(); ++i) styleMarkdownBlocks(*children[i], *bodyTheme_, false);
    builtBlocks_ = end;
    if (builtBlocks_ < blocks.size()) {
        // One slice is pending at a time, and its handle is kept so that showContent can cancel
        // it.
        nextSlice_ = afterFrame([this, budget] { buildSlice(std::min(budget * 2, kMaxSliceChars)); });
    }
}

void MarkdownFileViewer::showContent() {
    // Cancelled before anything else, because a pending slice would run on the document and body
    // that are dropped below.
    nextSlice_.cancel();
    body_ = nullptr;
    document_.reset();
    bodyTheme_.reset();
    viewers::clearBox(*area_);
    const auto& theme = viewers::themeOf(*this);
    Gtk::Widget* shown = nullptr;
    if (loading_) {
        shown = Gtk::manage(new FileTransferLoading("Loading markdown:", transfer_.received, transfer_.expected));
        shown->set_name("markdown_viewer_loading");
    } else if (error_) {
        auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16));
        column->set_halign(Gtk::ALIGN_CENTER);
        column->set_valign(Gtk::ALIGN_CENTER);
        auto* icon = Gtk::manage(Glib::wrap(vondi::materialIcon("error_outline", 48)));
        vondi::setOwnStylesheet(*icon, "glyph-colour", "* { color: " + vondi::cssColor(theme.colorScheme.error) + "; }");
        column->pack_start(*icon, false, false);
        auto* text =
            viewers::centredMessage("markdown_viewer_error", *error_, theme.textTheme.bodyMedium, theme.colorScheme.error);
        text->set_selectable(true);
        column->pack_start(*text, false, false);
        shown = column;
    } else if (!content_) {
        shown = Gtk::manage(new Gtk::Box());
    } else {
        auto options = std::make_shared<vondi::MarkdownViewOptions>();
        options->styleSheet = markdownFileStyleSheet(theme);
        // styleMarkdownBlocks looks for widgets named "markdown_file_quote", so a change of prefix
        // must be made there too.
        options->namePrefix = "markdown_file";
        options->selectable = true;
        // Links do nothing here.
        options->onTapLink = [](const vondi::MarkdownLink&) {};
        options->image = [this](const vondi::MarkdownImage& image) { return buildMarkdownImage(image); };
        // The whole text is parsed here at once; just the building of widgets is spread over
        // frames.
        document_ = std::make_shared<const vondi::MarkdownDocument>(
            vondi::parseMarkdown(*content_, options->syntax, options->styleSheet));
        bodyOptions_ = std::move(options);
        // The later slices take the theme the first one took, as the text styles above do.
        bodyTheme_ = std::make_shared<const vondi::AppThemeData>(theme);
        // Starts from an empty document to get the bare body box, which the slices then fill from
        // block 0.
        body_ = vondi::makeMarkdownView(vondi::MarkdownDocument{}, *bodyOptions_);
        builtBlocks_ = 0;
        // The first slice is built right away, so text is there on the first frame. The theme must
        // already be stored, as both the styling and the images in the slice use it.
        buildSlice(kFirstSliceChars);
        shown = viewers::insetScroller("markdown_viewer_scroller", *body_, 24);
    }
    area_->pack_start(*shown, true, true);
    area_->show_all();
}

}  // namespace quillory
