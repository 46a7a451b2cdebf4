#include "app/screens/voice_recording/transcript_overlay.h"

#include <gtkmm/adjustment.h>
#include <pango/pango.h>

namespace quillory::voice_recording {

TranscriptOverlay::TranscriptOverlay() {
    set_name("voice_recording_transcript");
    set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    column_.set_valign(Gtk::ALIGN_END);
    column_.set_margin_top(24);
    column_.set_margin_bottom(24);
    hint_.set_name("voice_recording_transcript_hint");
    hint_.set_line_wrap(true);
    hint_.set_justify(Gtk::JUSTIFY_CENTER);
    hint_.set_opacity(0.6);
    column_.pack_start(hint_, false, false);
    add(column_);
    show_all();
    // Keeps the newest words in sight as paragraphs grow.
    get_vadjustment()->signal_changed().connect([this] {
        auto adjustment = get_vadjustment();
        adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
    });
}

void TranscriptOverlay::show(const VoiceRecordingState& state) {
    const std::vector<SpeakerGroup> groups = groupedSegments(state.segments);
    const std::string hint = transcriptHint(state, !groups.empty());
    hint_.set_text(hint);
    hint_.set_visible(!hint.empty());
    while (labels_.size() > groups.size()) {
        Gtk::Label* label = labels_.back();
        labels_.pop_back();
        column_.remove(*label);
        delete label;
    }
    shown_.resize(std::min(shown_.size(), groups.size()));
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (i == labels_.size()) {
            auto* label = new Gtk::Label();
            label->set_name("voice_recording_paragraph");
            label->set_line_wrap(true);
            label->set_xalign(0);
            label->set_selectable(false);
            column_.pack_start(*label, false, false);
            label->show();
            labels_.push_back(label);
        }
        // Only the paragraphs that changed are laid out again.
        if (i < shown_.size() && shown_[i] == groups[i]) continue;
        setParagraph(*labels_[i], groups[i]);
    }
    shown_ = groups;
}

void TranscriptOverlay::setParagraph(Gtk::Label& label, const SpeakerGroup& group) {
    const std::string head = group.speaker + "  ";
    std::string text = head + group.finalText;
    const std::size_t partialStart = text.size() + (group.finalText.empty() ? 0 : 1);
    if (!group.partialText.empty()) {
        if (!group.finalText.empty()) text += ' ';
        text += group.partialText;
    }
    PangoAttrList* list = pango_attr_list_new();
    auto add = [&](PangoAttribute* attribute, std::size_t start, std::size_t end) {
        attribute->start_index = guint(start);
        attribute->end_index = guint(end);
        pango_attr_list_insert(list, attribute);
    };
    const int size = label.get_style_context()->get_font().get_size();
    add(pango_attr_weight_new(PANGO_WEIGHT_SEMIBOLD), 0, head.size());
    if (size > PANGO_SCALE) add(pango_attr_size_new(size - PANGO_SCALE), 0, head.size());
    add(pango_attr_foreground_alpha_new(guint16(0.8 * 65535)), 0, head.size());
    if (!group.partialText.empty()) {
        add(pango_attr_style_new(PANGO_STYLE_ITALIC), partialStart, text.size());
        add(pango_attr_foreground_alpha_new(guint16(0.6 * 65535)), partialStart, text.size());
    }
    label.set_text(text);
    gtk_label_set_attributes(label.gobj(), list);
    pango_attr_list_unref(list);
}

std::vector<std::string> TranscriptOverlay::paragraphs() const {
    std::vector<std::string> out;
    for (const Gtk::Label* label : labels_) out.push_back(label->get_text());
    return out;
}

bool TranscriptOverlay::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    // Fades the top and bottom edges: opaque from 8 % to 92 %.
    const double h = get_allocated_height();
    cr->push_group();
    Gtk::ScrolledWindow::on_draw(cr);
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
