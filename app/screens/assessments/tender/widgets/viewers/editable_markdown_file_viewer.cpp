/*
 * Downloads a markdown entry, turns its bytes into a rich-text document and shows that document in
 * an editable text view under a toolbar. Mounting, or inputs with another entry id, raises
 * generation_ and starts loadContent, which sets loading_, error_ and editor_ and calls
 * showContent after each change. showContent rebuilds area_ from those fields alone, loading
 * first, then the error, then the editor. A load that finishes after a newer one has started must
 * leave the fields untouched, which the generation check ensures.
 */
#include "app/screens/assessments/tender/widgets/viewers/editable_markdown_file_viewer.h"

#include "app/screens/assessments/tender/widgets/viewers/file_transfer_loading.h"
#include "app/screens/assessments/tender/widgets/viewers/file_viewer_toolbar.h"
#include "app/screens/assessments/tender/widgets/viewers/markdown_file_viewer.h"
#include "app/screens/assessments/tender/widgets/viewers/viewer_look.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/app_shape.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/markdown/rich_document.h"
#include "vondi_common/widgets/markdown/rich_markdown_codec.h"
#include "vondi_common/widgets/markdown/rich_text_surface.h"

#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>

#include <atomic>

namespace quillory {

namespace {

// Raised in makeEditor and lowered in its deleter, so the count falls when the last shared_ptr to
// a document goes, which can be later than the moment a viewer drops its own.
std::atomic<int> liveEditors{0};

// Counts the documents built, so none outlives its viewer.
std::shared_ptr<vondi::RichTextSurface> makeEditor(const std::string& markdown) {
    std::vector<vondi::RichBlock> blocks;
    // Text of nothing but whitespace skips the import and starts the surface from an empty block
    // list.
    if (!vondi::trimWhitespace(markdown).empty()) blocks = vondi::importRichMarkdown(markdown);
    ++liveEditors;
    // The custom deleter ties dispose() to the last reference, so a document dropped halfway
    // through a load is disposed just like one that was shown.
    return std::shared_ptr<vondi::RichTextSurface>(new vondi::RichTextSurface(std::move(blocks)), [](vondi::RichTextSurface* editor) {
        editor->dispose();
        delete editor;
        --liveEditors;
    });
}

}  // namespace

int EditableMarkdownFileViewer::liveEditorsForTesting() { return liveEditors; }

EditableMarkdownFileViewer::EditableMarkdownFileViewer(engine::Ref ref, EditableMarkdownFileViewerInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), inputs_(std::move(inputs)) {
    set_name("editable_markdown_file_viewer");
    pack_start(*Gtk::manage(new FileViewerToolbar(markdownToolbarFields(inputs_.item))), false, false);
    area_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    pack_start(*area_, true, true);
    show_all();
    // loading_ starts out true, so this first call shows the progress view before onMount has
    // started any download.
    showContent();
}

// The flag is cleared before any member goes: a progress listener that still reaches it reads
// false and returns before it touches transfer_ or calls back into the viewer.
EditableMarkdownFileViewer::~EditableMarkdownFileViewer() {
    *alive_ = false;
    // The text view may outlive this (destroyed from the toolkit's side, the
    // children go after); the editor lets go of it when disposed.
    disposeEditor();
}

void EditableMarkdownFileViewer::onMount() { spawn(loadContent(++generation_)); }

void EditableMarkdownFileViewer::setInputs(EditableMarkdownFileViewerInputs inputs) {
    // Compared before the move below overwrites inputs_. With an equal id only inputs_ changes;
    // the toolbar, the document and the user's edits stay as they are.
    const bool reload = inputs.item.id != inputs_.item.id;
    inputs_ = std::move(inputs);
    if (!reload) return;
    viewers::replaceToolbar(*this, *area_, *Gtk::manage(new FileViewerToolbar(markdownToolbarFields(inputs_.item))));
    // Raised before the old content is torn down, so a load still under way no longer counts as
    // current and cannot put its document into the cleared area.
    ++generation_;
    viewers::clearBox(*area_);
    disposeEditor();
    spawn(loadContent(generation_));
}

void EditableMarkdownFileViewer::disposeEditor() { editor_.reset(); }

engine::Future<void> EditableMarkdownFileViewer::loadContent(std::uint64_t generation) {
    // A copy, because setInputs can replace inputs_ while the download is awaited.
    const FileViewerItem item = inputs_.item;
    if (!item.s3Object) {
        error_ = "File not available";
        loading_ = false;
        showContent();
        co_return;
    }
    const std::optional<std::int64_t> storedSize = item.s3Object->size;
    loading_ = true;
    error_.reset();
    transfer_ = {0, storedSize};
    showContent();
    // The id alone is not enough. Going from entry A to B and back to A gives generations 1, 2 and
    // 3; the first load of A then finds its id matching, but 1 is not 3, so its result is dropped.
    auto current = [this, generation, id = item.id] { return generation == generation_ && inputs_.item.id == id; };
    // Writes into transfer_ by reference and redraws only while loading_ holds, so a late report
    // cannot rebuild the area and with it the text view being typed in.
    const auto onProgress = transferProgressListener(alive_, current, transfer_, storedSize, [this] {
        if (loading_) showContent();
    });
    std::shared_ptr<vondi::RichTextSurface> built;
    std::optional<std::string> failure;
    try {
        const vondi::Bytes bytes = co_await item.loadBytes(onProgress);
        // A blank text gives a blank document with its one empty line.
        std::string text = decodeStrictUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        // The text buffer takes no NUL; markdown reads it as the replacement character.
        for (std::size_t at = text.find('\0'); at != std::string::npos; at = text.find('\0', at + 3)) {
            text.replace(at, 1, "\xEF\xBF\xBD");
        }
        built = makeEditor(text);
    } catch (...) {
        // Only kept here, not shown: whether the download, the decoding or the import threw, the
        // message may reach error_ only after the check below that the entry is still current.
        failure = vondi::errorText(std::current_exception());
    }
    // Built for an entry no longer shown: dropped here, disposed with it.
    if (!current()) co_return;
    disposeEditor();
    loading_ = false;
    if (failure) {
        error_ = "Failed to load markdown: " + *failure;
    } else {
        editor_ = std::move(built);
    }
    showContent();
}

// Builds the content afresh on each call, progress reports included. Exactly one widget is chosen
// and packed, so every branch has to set shown.
void EditableMarkdownFileViewer::showContent() {
    viewers::clearBox(*area_);
    const auto& theme = viewers::themeOf(*this);
    const auto& scheme = theme.colorScheme;
    Gtk::Widget* shown = nullptr;
    if (loading_) {
        shown = Gtk::manage(new FileTransferLoading("Loading markdown:", transfer_.received, transfer_.expected));
        shown->set_name("editable_markdown_loading");
    } else if (error_) {
        auto* text = viewers::centredMessage("editable_markdown_error", *error_, theme.textTheme.bodyMedium, scheme.error);
        text->set_halign(Gtk::ALIGN_CENTER);
        text->set_valign(Gtk::ALIGN_CENTER);
        viewers::setInset(*text, 24);
        shown = text;
    } else if (!editor_ || !editor_->buffer()) {
        shown = Gtk::manage(new Gtk::Box());
    } else {
        auto* text = Gtk::manage(new Gtk::TextView(editor_->buffer()));
        text->set_name("editable_markdown_text");
        text->set_wrap_mode(Gtk::WRAP_WORD_CHAR);
        text->set_editable(true);
        // Focus only when the user puts it there.
        text->set_can_focus(true);
        text->set_pixels_inside_wrap(3);
        text->set_pixels_below_lines(3);
        text->set_pixels_above_lines(4);
        editor_->applyTheme(theme);
        editor_->attach(*text);
        text->set_left_margin(16);
        text->set_right_margin(16);
        text->set_top_margin(12);
        text->set_bottom_margin(12);
        const vondi::Argb fill = scheme.dark ? scheme.surface : scheme.surfaceContainerLowest;
        // Keeps the colour and replaces its top byte, the alpha: 0xFF336699 becomes 0x40336699,
        // about a quarter opaque, so selected text stays readable. The border below does the same
        // with 0x80, about half.
        const vondi::Argb selection = (scheme.primary & 0x00FFFFFFu) | 0x40000000u;
        vondi::setOwnStylesheet(*text, "editable-markdown",
                                "textview { font-size: " +
                                    std::to_string(static_cast<int>(theme.textTheme.bodyMedium.fontSize.value_or(14))) +
                                    "px; } text { background-color: " + vondi::cssColor(fill) + "; color: " +
                                    vondi::cssColor(scheme.onSurface) + "; caret-color: " +
                                    vondi::cssColor(scheme.primary) + "; } text selection { background-color: " +
                                    vondi::cssColor(selection) + "; }");
        auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
        scroller->set_name("editable_markdown_scroller");
        // No sideways scrolling: lines wrap to the width of the view, and only the height scrolls.
        scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        scroller->add(*text);
        const vondi::Argb border = (scheme.outline & 0x00FFFFFFu) | 0x80000000u;
        vondi::setOwnStylesheet(*scroller, "editable-markdown-box",
                                "* { border: 1px solid " + vondi::cssColor(border) + "; border-radius: " +
                                    std::to_string(static_cast<int>(vondi::AppShape::sm)) + "px; }");
        viewers::setInset(*scroller, 16);
        shown = scroller;
    }
    area_->pack_start(*shown, true, true);
    area_->show_all();
}

}  // namespace quillory
