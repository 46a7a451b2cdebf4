#include "app/widgets/markdown/markdown_rich_editor.h"

#include "vondi_common/utils/text.h"

#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>

namespace quillory {

namespace {

// A blank text is a blank document, not one of spaces.
std::string documentOf(const std::string& markdown) {
    return vondi::trimWhitespace(markdown).empty() ? std::string() : markdown;
}

}  // namespace

MarkdownRichEditorController::MarkdownRichEditorController(const std::string& markdown)
    : buffer_(Gtk::TextBuffer::create()) {
    buffer_->set_text(documentOf(markdown));
}

MarkdownRichEditorController::~MarkdownRichEditorController() = default;

std::string MarkdownRichEditorController::markdown() const {
    if (!buffer_) return {};
    return std::string(vondi::trimWhitespace(buffer_->get_text().raw()));
}

void MarkdownRichEditorController::setMarkdown(const std::string& markdown) {
    if (!buffer_) return;
    buffer_->begin_user_action();
    buffer_->set_text(documentOf(markdown));
    buffer_->end_user_action();
    buffer_->place_cursor(buffer_->end());
}

void MarkdownRichEditorController::dispose() { buffer_.reset(); }

MarkdownRichEditor::MarkdownRichEditor(engine::Ref ref, MarkdownRichEditorController& controller, bool editable,
                                       int height)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL) {
    set_name("markdown_rich_editor");
    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_shadow_type(Gtk::SHADOW_IN);
    scroller->set_size_request(-1, height);
    text_ = Gtk::manage(controller.buffer() ? new Gtk::TextView(controller.buffer()) : new Gtk::TextView());
    text_->set_name("markdown_rich_editor_text");
    text_->set_wrap_mode(Gtk::WRAP_WORD_CHAR);
    text_->set_editable(editable);
    text_->set_cursor_visible(editable);
    text_->set_left_margin(8);
    text_->set_right_margin(8);
    text_->set_top_margin(6);
    text_->set_bottom_margin(6);
    scroller->add(*text_);
    pack_start(*scroller, false, false);
    show_all_children();
}

MarkdownRichEditor::~MarkdownRichEditor() = default;

}  // namespace quillory
