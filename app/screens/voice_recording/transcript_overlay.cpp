/*
 * Turns the recorder's segments into speaker turns and draws them as wrapped labels in a scrolled
 * virtual list, with a hint laid over it. show() is the way in: it regroups the segments, stores
 * them in groups_ and hands the list new row keys. The list then calls back with an index to build
 * or refresh a row, and both callbacks read groups_, so that vector has to be current before the
 * list hears of a change. Drawing goes through an offscreen group so the edges can fade.
 */
#include "app/screens/voice_recording/transcript_overlay.h"

#include "engine/ui/virtual_list.h"

#include <gtkmm/adjustment.h>
#include <pango/pango.h>

#include <optional>
#include <string>

namespace quillory::voice_recording {

namespace {

// A paragraph row: the group it shows, so an update lays out only what changed.
class Paragraph : public Gtk::Label {
public:
    Paragraph() {
        set_name("voice_recording_paragraph");
        set_line_wrap(true);
        set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
        set_xalign(0);
        set_selectable(false);
        set_margin_bottom(12);
    }
    void showGroup(const SpeakerGroup& group);

private:
    std::optional<SpeakerGroup> shown_;
};

// Pango ranges are byte offsets, as std::string sizes are, so names with accents need no
// conversion. The offsets repeat the layout of paragraphText() and must change with it: for
// "Anna", "Hello there" and "how", the head ends at 6 and the partial words run from 6 + 11 + 1 =
// 18 to 21.
void Paragraph::showGroup(const SpeakerGroup& group) {
    if (shown_ && *shown_ == group) return;
    shown_ = group;
    const std::string head = group.speaker + "  ";
    const std::string text = paragraphText(group);
    const std::size_t partialStart = head.size() + group.finalText.size() + (group.finalText.empty() ? 0 : 1);
    PangoAttrList* list = pango_attr_list_new();
    auto add = [&](PangoAttribute* attribute, std::size_t start, std::size_t end) {
        attribute->start_index = guint(start);
        attribute->end_index = guint(end);
        // The list takes ownership of the attribute, so only the list itself is released below.
        pango_attr_list_insert(list, attribute);
    };
    const int size = get_style_context()->get_font().get_size();
    add(pango_attr_weight_new(PANGO_WEIGHT_SEMIBOLD), 0, head.size());
    // Skipped for tiny fonts, whose reduced size would be zero or less.
    if (size > PANGO_SCALE) add(pango_attr_size_new(size - PANGO_SCALE), 0, head.size());
    add(pango_attr_foreground_alpha_new(guint16(0.8 * 65535)), 0, head.size());
    if (!group.partialText.empty()) {
        add(pango_attr_style_new(PANGO_STYLE_ITALIC), partialStart, text.size());
        add(pango_attr_foreground_alpha_new(guint16(0.6 * 65535)), partialStart, text.size());
    }
    set_text(text);
    gtk_label_set_attributes(gobj(), list);
    pango_attr_list_unref(list);
}

}  // namespace

std::string paragraphText(const SpeakerGroup& group) {
    std::string text = group.speaker + "  " + group.finalText;
    if (!group.partialText.empty()) {
        if (!group.finalText.empty()) text += ' ';
        text += group.partialText;
    }
    return text;
}

TranscriptOverlay::TranscriptOverlay(const engine::Ref& ref) {
    set_name("voice_recording_transcript");
    list_ = Gtk::manage(new engine::ui::VirtualList(
        ref, [this](std::size_t index) { return buildParagraph(index); },
        {.estimatedRowHeight = 60, .margin = 300}));
    list_->set_name("voice_recording_paragraphs");
    list_->setUpdater([this](Gtk::Widget& widget, std::size_t index) { updateParagraph(widget, index); });
    scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    // A short transcript sits at the bottom, as a list built from there does.
    scroller_.set_propagate_natural_height(true);
    scroller_.set_valign(Gtk::ALIGN_END);
    scroller_.set_margin_top(24);
    scroller_.set_margin_bottom(12);
    scroller_.add(*list_);
    add(scroller_);
    hint_.set_name("voice_recording_transcript_hint");
    hint_.set_line_wrap(true);
    hint_.set_justify(Gtk::JUSTIFY_CENTER);
    hint_.set_opacity(0.6);
    hint_.set_valign(Gtk::ALIGN_END);
    hint_.set_margin_bottom(24);
    add_overlay(hint_);
    show_all();
    // Keeps the newest words in sight as paragraphs grow.
    scroller_.get_vadjustment()->signal_changed().connect([this] { keepNewestInSight(); });
}

// With an upper of 900 and a page of 300 the value becomes 600. This runs whenever the range
// changes, so a position the reader scrolled to lasts until the next change. Setting the value
// emits value-changed, not changed, so the handler does not call itself.
void TranscriptOverlay::keepNewestInSight() {
    auto adjustment = scroller_.get_vadjustment();
    const double bottom = adjustment->get_upper() - adjustment->get_page_size();
    if (adjustment->get_value() != bottom) adjustment->set_value(bottom);
}

Gtk::Widget* TranscriptOverlay::buildParagraph(std::size_t index) {
    auto* paragraph = Gtk::manage(new Paragraph());
    paragraph->showGroup(groups_[index]);
    return paragraph;
}

// The cast is unchecked and holds because buildParagraph() makes the rows.
void TranscriptOverlay::updateParagraph(Gtk::Widget& widget, std::size_t index) {
    static_cast<Paragraph&>(widget).showGroup(groups_[index]);
}

void TranscriptOverlay::show(const VoiceRecordingState& state) {
    std::vector<SpeakerGroup> groups = groupedSegments(state.segments);
    const std::string hint = transcriptHint(state, !groups.empty());
    // Set before the early return below, since the status can change the hint while the groups
    // stay equal.
    hint_.set_text(hint);
    hint_.set_visible(!hint.empty());
    if (groups == groups_) return;
    groups_ = std::move(groups);
    // A turn keeps its place, so its key is its position: rows only ever join at the end.
    std::vector<std::string> keys;
    keys.reserve(groups_.size());
    for (std::size_t i = 0; i < groups_.size(); ++i) keys.push_back(std::to_string(i));
    list_->setRows(keys);
    // Shorter than its room, the list asks again for its height, so it stays at the bottom.
    if (list_->contentHeight() <= scroller_.get_allocated_height() + 1) list_->queue_resize();
    keepNewestInSight();
}

std::vector<std::string> TranscriptOverlay::paragraphs() const {
    std::vector<std::string> out;
    out.reserve(groups_.size());
    for (const SpeakerGroup& group : groups_) out.push_back(paragraphText(group));
    return out;
}

bool TranscriptOverlay::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    // Fades the top and bottom edges: opaque from 8 % to 92 %.
    const double h = get_allocated_height();
    // What the overlay paints, children included, lands in an offscreen group, and only the
    // gradient's alpha counts when it is painted back. At 500 pixels high the fades cover 0 to 40
    // and 460 to 500.
    cr->push_group();
    Gtk::Overlay::on_draw(cr);
    auto content = cr->pop_group();
    auto mask = Cairo::LinearGradient::create(0, 0, 0, h);
    mask->add_color_stop_rgba(0, 0, 0, 0, 0);
    mask->add_color_stop_rgba(0.08, 0, 0, 0, 1);
    mask->add_color_stop_rgba(0.92, 0, 0, 0, 1);
    mask->add_color_stop_rgba(1, 0, 0, 0, 0);
    cr->set_source(content);
    cr->mask(mask);
    return true;
}

}  // namespace quillory::voice_recording
