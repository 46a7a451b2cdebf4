#pragma once

// The chat timeline's work items: a tool call's collapsible entry with its
// result preview, the fold that stands for a run of finished steps, the
// "Thinking" entry, the answered-question card and a subagent's compact part
// list. The texts come from chat_widgets_tools.h; these views only draw them.

#include "engine/ui/view.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/tokens/argb.h"
#include "vondi_common/widgets/chat/chat_widgets_tools.h"

#include <gtkmm/box.h>
#include <gtkmm/revealer.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Atk {
class Object;
}

namespace vondi {

struct IconGlyph;

// "3 Mar 2025, 14:02 – 14:07": the start alone when there is no other end.
std::optional<std::string> processFoldTimeRange(const std::optional<DateTime>& startedAt,
                                                const std::optional<DateTime>& endedAt);

// One text of a drawn header: plain, never markup.
struct ChatTileHeaderText {
    // Names the text for tests, as a label's widget name would.
    std::string name;
    std::string text;
    // Its size, weight and colour.
    TextStyle style;
    // At most this many lines, the last cut with an ellipsis; 0: as many as it takes.
    int lines = 0;
};

// A collapsible tile's header drawn in one widget: a leading glyph (or a
// widget of its own, such as the running mark), its texts one under another
// and the chevron. A timeline holds hundreds of these, and a box, an event
// box, labels and icons in each cost most of building and laying them out.
// A tap, or Enter or Space with the focus on it, toggles it; the pointer over
// it tints it and the keyboard focus rings it.
class ChatTileHeader : public Gtk::Container {
public:
    ChatTileHeader();
    ~ChatTileHeader() override;
    // A glyph of the icon font drawn in colour; name is what tests find it by.
    void setLeadingGlyph(const char* icon, int size, Argb colour, const std::string& name);
    // A widget in the glyph's place (one only).
    void setLeading(Gtk::Widget& widget);
    // Under the texts given before.
    void addText(ChatTileHeaderText text);
    void setExpanded(bool open);
    bool expanded() const { return open_; }
    // A tap, Enter or Space.
    sigc::signal<void>& signalToggle() { return toggle_; }

    // The text named name; none when the header has no such text.
    std::optional<std::string> shownText(std::string_view name) const;
    // The drawn glyph's icon name; empty with a leading widget or none.
    const std::string& leadingIcon() const { return icon_; }
    std::optional<Argb> leadingColour() const { return icon_.empty() ? std::nullopt : std::optional(iconColour_); }
    bool hovered() const { return hovered_; }

protected:
    GType child_type_vfunc() const override;
    void forall_vfunc(gboolean includeInternals, GtkCallback callback, gpointer data) override;
    void on_add(Gtk::Widget* child) override;
    void on_remove(Gtk::Widget* child) override;
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
    void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
    void on_size_allocate(Gtk::Allocation& allocation) override;
    void on_realize() override;
    void on_unrealize() override;
    void on_map() override;
    void on_unmap() override;
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void on_style_updated() override;
    void on_screen_changed(const Glib::RefPtr<Gdk::Screen>& previous) override;
    bool on_button_press_event(GdkEventButton* event) override;
    bool on_button_release_event(GdkEventButton* event) override;
    bool on_enter_notify_event(GdkEventCrossing* event) override;
    bool on_leave_notify_event(GdkEventCrossing* event) override;
    bool on_key_press_event(GdkEventKey* event) override;
    Glib::RefPtr<Atk::Object> get_accessible_vfunc() override;

private:
    struct Shaped;
    Shaped& shaped() const;
    int leadWidth() const;
    int leadHeight() const;
    // The texts' room at the header's width.
    int textRoom(int width) const;
    // The texts' height at room, each shaped once for it.
    int textsHeight(int room) const;
    void forgetShaping();
    void nameAccessible();

    std::vector<ChatTileHeaderText> texts_;
    std::string icon_;
    // The icon as drawn, looked up once.
    std::unique_ptr<IconGlyph> glyph_;
    int iconSize_ = 0;
    Argb iconColour_ = 0;
    Gtk::Widget* leading_ = nullptr;
    bool open_ = false;
    bool hovered_ = false;
    bool pressed_ = false;
    GdkWindow* input_ = nullptr;
    mutable std::unique_ptr<Shaped> shaped_;
    sigc::signal<void> toggle_;
    // Made only when assistive tools ask.
    bool accessible_ = false;
};

// A header that opens and closes a body below it, without animation. The
// body and its revealer are made when first asked for: most tiles stay closed.
class ChatCollapsibleTile : public Gtk::Box {
public:
    // The header is named name + "_header", the body name + "_body".
    ChatCollapsibleTile(const std::string& name, bool open);
    ChatTileHeader& header() { return header_; }
    Gtk::Box& body();
    bool expanded() const { return open_; }
    void setExpanded(bool open);
    void toggle() { setExpanded(!expanded()); }
    // Fills the body the first time it opens (at once when it is open already).
    void fillBodyOnOpen(std::function<void(Gtk::Box&)> fill);

private:
    std::string name_;
    bool open_ = false;
    ChatTileHeader header_;
    Gtk::Revealer* revealer_ = nullptr;
    Gtk::Box* body_ = nullptr;
    std::function<void(Gtk::Box&)> fill_;
};

// The preview of a tool's result in the form its kind asks for (managed).
Gtk::Widget* makeChatToolPreviewSurface(const chat_tools::ToolPreview& preview, bool isFailure);

class ChatToolTimelineEntry : public engine::ui::View<Gtk::Box> {
public:
    ChatToolTimelineEntry(engine::Ref ref, std::string key, Part part);
    // Works the texts out again only when the part's value changed; keeps open or closed.
    void setPart(Part part);

    const Part& part() const { return part_; }
    // None for a part without tool data.
    const chat_tools::ToolPartSummary* summary() const { return summary_.get(); }
    std::optional<Argb> stateColor() const { return stateColor_; }
    bool expanded() const { return tile_ && tile_->expanded(); }
    ChatCollapsibleTile* tile() const { return tile_; }

private:
    void rebuild();

    Part part_;
    std::shared_ptr<const chat_tools::ToolPartSummary> summary_;
    std::optional<Argb> stateColor_;
    ChatCollapsibleTile* tile_ = nullptr;
};

struct ChatProcessFoldInputs {
    int reasoningCount = 0;
    int toolCount = 0;
    std::int64_t durationMs = 0;
    std::optional<DateTime> startedAt;
    std::optional<DateTime> endedAt;
    // Builds the run's entries (managed widgets, in order) when the fold is
    // first opened: most folds are never opened. None: the fold shows nothing.
    std::function<std::vector<Gtk::Widget*>()> children;
};

// A fold's children built from its entries on opening: build(entry) gives a
// managed widget or none. No entries: no children, the fold shows nothing.
template <class Entry, class Build>
std::function<std::vector<Gtk::Widget*>()> foldChildrenOnOpen(std::vector<Entry> entries, Build build) {
    if (entries.empty()) return {};
    return [entries = std::move(entries), build = std::move(build)] {
        std::vector<Gtk::Widget*> children;
        for (const Entry& entry : entries) {
            if (Gtk::Widget* child = build(entry)) children.push_back(child);
        }
        return children;
    };
}

class ChatProcessFold : public engine::ui::View<Gtk::Box> {
public:
    ChatProcessFold(engine::Ref ref, std::string key, ChatProcessFoldInputs inputs);
    // A run that changed: shown anew, open if it was (and then built at once).
    void setInputs(ChatProcessFoldInputs inputs);
    std::string summary() const;
    // The time range and the duration, joined by " · "; none without both.
    std::optional<std::string> subtitle() const;
    bool expanded() const { return tile_ && tile_->expanded(); }
    ChatCollapsibleTile* tile() const { return tile_; }

private:
    void build(bool open);

    ChatProcessFoldInputs inputs_;
    ChatCollapsibleTile* tile_ = nullptr;
};

class ChatReasoningTimelineEntry : public engine::ui::View<Gtk::Box> {
public:
    ChatReasoningTimelineEntry(engine::Ref ref, std::string key, std::string text, std::optional<DateTime> timestamp);
    bool expanded() const { return tile_ && tile_->expanded(); }
    ChatCollapsibleTile* tile() const { return tile_; }

private:
    ChatCollapsibleTile* tile_ = nullptr;
};

class ChatAskUserExchangeCard : public engine::ui::View<Gtk::Box> {
public:
    ChatAskUserExchangeCard(engine::Ref ref, std::string key, AskUserExchange exchange);
    const AskUserExchange& exchange() const { return exchange_; }

private:
    AskUserExchange exchange_;
};

// One part of a subagent's run: an icon, the title and its preview.
class ChatSubagentTimelinePart : public engine::ui::View<Gtk::Box> {
public:
    enum class Icon { failed, blocked, done, reasoning, step };
    ChatSubagentTimelinePart(engine::Ref ref, std::string key, Part part);
    // Works the texts out again only when the part's value changed.
    void setPart(Part part);
    Icon icon() const { return icon_; }
    Argb iconColor() const { return iconColor_; }
    const std::string& title() const { return title_; }
    const std::optional<chat_tools::ToolPreview>& preview() const { return preview_; }

private:
    void rebuild();
    Part part_;
    Icon icon_ = Icon::step;
    Argb iconColor_ = 0;
    bool failed_ = false;
    std::string title_;
    std::optional<chat_tools::ToolPreview> preview_;
};

class ChatSubagentTimeline : public engine::ui::View<Gtk::Box> {
public:
    ChatSubagentTimeline(engine::Ref ref, std::vector<Part> parts);
};

}  // namespace vondi
