#pragma once

// The chat panel's transcript list: rows come newest first, as the assembly
// yields them, and are reconciled by key. A row whose key stays keeps its
// widget (updated in place when it has an update step), a new key builds one
// and only rows whose key left are destroyed. At the newest end the view
// follows new content; scrolled up it stays where it is.

#include "engine/ui/view.h"

#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>

#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace vondi {

struct ChatTranscriptRow {
    std::string key;
    // The row's widget (managed), built the first time its key appears.
    std::function<Gtk::Widget*()> create;
    // Brings a kept widget up to date; run only when the revision changed.
    // Without one, a changed revision builds the row's widget again.
    std::function<void(Gtk::Widget&)> update;
    // What the row shows, in short; an equal revision skips the update.
    std::string revision;
};

class ChatTranscriptList : public engine::ui::View<Gtk::ScrolledWindow> {
public:
    explicit ChatTranscriptList(engine::Ref ref);

    // Newest (bottom) first.
    void setRows(std::vector<ChatTranscriptRow> rows);

    Gtk::Widget* widgetFor(const std::string& key) const;
    // Widgets built so far: a rebuild of an unchanged row would count here.
    std::size_t createdCount() const { return created_; }
    bool followsNewestEnd() const { return following_; }
    void scrollToNewestEnd();

private:
    void onAdjustmentChanged();
    void onValueChanged();

    Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 8};
    std::vector<std::string> keys_;
    std::unordered_map<std::string, Gtk::Widget*> widgets_;
    std::unordered_map<std::string, std::string> revisions_;
    std::size_t created_ = 0;
    bool following_ = true;
    bool adjusting_ = false;
};

}  // namespace vondi
