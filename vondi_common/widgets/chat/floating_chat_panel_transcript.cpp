#include "vondi_common/widgets/chat/floating_chat_panel_transcript.h"

#include "vondi_common/widgets/chat/floating_chat_panel_assembly.h"

#include "engine/ui/widget_signals.h"

#include <gtkmm/adjustment.h>

#include <algorithm>

namespace vondi {

namespace {
// Within this many pixels of the bottom the view counts as at the newest end.
constexpr double kNewestEndSlack = 2.0;
}  // namespace

ChatTranscriptList::ChatTranscriptList(engine::Ref ref) : View(std::move(ref)) {
    set_name("chat_transcript_list");
    set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    column_.set_name("chat_transcript_column");
    // A short transcript sits at the top of the area.
    column_.set_valign(Gtk::ALIGN_START);
    column_.property_margin() = 12;
    add(column_);
    column_.show();
    get_vadjustment()->signal_changed().connect([this] { onAdjustmentChanged(); });
    get_vadjustment()->signal_value_changed().connect([this] { onValueChanged(); });
}

void ChatTranscriptList::setRows(std::vector<ChatTranscriptRow> rows) {
    std::vector<std::string> newKeys;
    newKeys.reserve(rows.size());
    for (const ChatTranscriptRow& row : rows) newKeys.push_back(row.key);
    // Widgets are held by key: a repeated key would strand a row on screen.
    // Oldest first, so the suffixes stay put as newer rows arrive.
    std::reverse(newKeys.begin(), newKeys.end());
    chat_assembly::makeKeysUnique(newKeys);
    std::reverse(newKeys.begin(), newKeys.end());
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i].key = newKeys[i];
    const chat_assembly::KeyedReconcilePlan plan = chat_assembly::planKeyedReconcile(keys_, newKeys);

    for (std::size_t old : plan.removed) {
        auto it = widgets_.find(keys_[old]);
        if (it == widgets_.end()) continue;
        // A plain managed widget that is only removed stays alive.
        engine::ui::destroyOnIdle(*it->second);
        widgets_.erase(it);
    }
    std::unordered_map<std::string, Gtk::Widget*> next;
    std::unordered_map<std::string, std::string> nextRevisions;
    const int count = static_cast<int>(rows.size());
    for (int i = 0; i < count; ++i) {
        ChatTranscriptRow& row = rows[static_cast<std::size_t>(i)];
        Gtk::Widget* widget = nullptr;
        auto kept = plan.keptFrom[static_cast<std::size_t>(i)] ? widgets_.find(row.key) : widgets_.end();
        if (kept != widgets_.end() && !row.update && revisions_[row.key] != row.revision) {
            // Changed with no way to update in place: only this row is built again.
            engine::ui::destroyOnIdle(*kept->second);
            kept = widgets_.end();
        }
        if (kept != widgets_.end()) {
            widget = kept->second;
            if (row.update && revisions_[row.key] != row.revision) row.update(*widget);
        } else {
            widget = row.create ? row.create() : nullptr;
            if (!widget) continue;
            ++created_;
            column_.pack_start(*widget, Gtk::PACK_SHRINK);
            widget->show();
        }
        next[row.key] = widget;
        nextRevisions[row.key] = row.revision;
    }
    // Newest first in, oldest at the top on screen. New rows go in at the
    // bottom, so the usual change (one newer row) needs no reordering.
    std::vector<Gtk::Widget*> wanted;
    wanted.reserve(next.size());
    for (int i = count - 1; i >= 0; --i) {
        auto it = next.find(rows[static_cast<std::size_t>(i)].key);
        if (it != next.end()) wanted.push_back(it->second);
    }
    if (column_.get_children() != wanted) {
        int position = 0;
        for (Gtk::Widget* widget : wanted) column_.reorder_child(*widget, position++);
    }
    widgets_ = std::move(next);
    revisions_ = std::move(nextRevisions);
    keys_ = std::move(newKeys);
}

Gtk::Widget* ChatTranscriptList::widgetFor(const std::string& key) const {
    auto it = widgets_.find(key);
    return it == widgets_.end() ? nullptr : it->second;
}

void ChatTranscriptList::scrollToNewestEnd() {
    following_ = true;
    auto adjustment = get_vadjustment();
    adjusting_ = true;
    adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
    adjusting_ = false;
}

void ChatTranscriptList::onAdjustmentChanged() {
    // Content grew or shrank: follow it at the newest end; scrolled up, the
    // value stays, so what sits at the top of the viewport stays too.
    if (following_) scrollToNewestEnd();
}

void ChatTranscriptList::onValueChanged() {
    if (adjusting_) return;
    auto adjustment = get_vadjustment();
    following_ = adjustment->get_value() + adjustment->get_page_size() >= adjustment->get_upper() - kNewestEndSlack;
}

}  // namespace vondi
