#pragma once

// A message bubble's chrome in one widget: the rounded fill and its shadow,
// the avatar, the delivery state, the time and the copy mark are painted, and
// the bubble's contents (text, attachments, reasoning) are its children,
// stacked in its padding. A transcript shows hundreds of bubbles, and a row,
// an avatar, a grid, a column, labels and a button for each cost more to
// build, style and realize than the text they frame.

#include "vondi_common/theme/tokens/argb.h"

#include <gdkmm/rectangle.h>
#include <gtkmm/container.h>
#include <pangomm/layout.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Atk {
class Object;
}

namespace vondi {

class ChatTextCells;
struct MarkdownBlock;
struct MarkdownLink;

struct ChatBubbleLook {
    bool user = false;
    Argb fill = 0;
    Argb ink = 0;
    Argb shadow = 0;
    Argb avatarFill = 0;
    Argb avatarInk = 0;
    Argb copyFill = 0;
};

// What the bubble paints under its contents; an empty text is not shown.
struct ChatBubbleParts {
    // Names the parts for tests, as widget names would.
    std::string timeName, deliveryName;
    std::string time;
    std::string delivery;
    // A themed icon name before the delivery text.
    std::string deliveryIcon;
    // The time keeps its gap above only under shown contents.
    bool timeGap = false;
    bool copyable = false;
};

class ChatBubbleFrame : public Gtk::Container {
public:
    ChatBubbleFrame(ChatBubbleLook look, std::function<void()> onCopy);
    ~ChatBubbleFrame() override;

    void setParts(ChatBubbleParts parts);
    // In place of the painted avatar (managed); null paints it again.
    void setAvatar(Gtk::Widget* avatar);
    // Appends a content child below the others.
    void addContent(Gtk::Widget& child);
    // Texts drawn by the bubble itself above its content children, gap apart: prose and code
    // blocks each selectable as a label's and read as "chat_markdown_text", tables as
    // "chat_markdown_table". A message of such texts alone needs no widget for them.
    void setTexts(const std::vector<MarkdownBlock>& blocks, std::function<void(const MarkdownLink&)> onTapLink,
                  std::optional<GdkRGBA> selectionFill, int gap);
    // The drawn texts' selection (of the one last pressed) and links, in the widget's coordinates.
    std::string selectedText() const;
    void selectAll();
    const MarkdownLink* linkAt(int x, int y) const;
    // Every drawn text under name, in order.
    std::vector<std::string> shownTexts(std::string_view name) const;

    // Fades the copy mark in or out; at once when asked, or while not mapped.
    void setCopyShown(bool shown, bool immediately = false);
    double copyOpacity() const { return copyOpacity_; }
    bool pointerInside() const { return inside_; }
    void setOnHover(std::function<void(bool)> onHover) { onHover_ = std::move(onHover); }

    // The text painted under a part's name ("chat_avatar_user" or "chat_avatar_assistant"
    // give "" for the painted avatar); none when it is not shown.
    std::optional<std::string> shownText(std::string_view name) const;
    // Where a part is painted, in the widget's coordinates ("chat_copy_button" for the copy mark).
    std::optional<Gdk::Rectangle> partArea(std::string_view name) const;
    // The bubble's box, in the widget's coordinates.
    Gdk::Rectangle bubbleArea() const;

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
    bool on_enter_notify_event(GdkEventCrossing* event) override;
    bool on_leave_notify_event(GdkEventCrossing* event) override;
    bool on_motion_notify_event(GdkEventMotion* event) override;
    bool on_button_press_event(GdkEventButton* event) override;
    bool on_button_release_event(GdkEventButton* event) override;
    bool on_key_press_event(GdkEventKey* event) override;
    bool on_focus(Gtk::DirectionType direction) override;
    Glib::RefPtr<Atk::Object> get_accessible_vfunc() override;

private:
    struct Geometry {
        int bubbleX = 0, bubbleWidth = 0, bubbleHeight = 0;
        int avatarX = 0;
        // Inside the bubble: where the contents end, the delivery line and the time start.
        int deliveryY = -1, timeY = -1;
    };
    int avatarWidth() const;
    int avatarHeight() const;
    int gap() const { return look_.user ? 4 : 8; }
    void contentWidths(int& minimum, int& natural) const;
    int bubbleWidthFor(int width) const;
    // The height of the bubble's inside at that inside width; fills the rows' places when asked.
    int insideHeight(int inside, Geometry* geometry) const;
    Geometry geometryAt(int width) const;
    const Glib::RefPtr<Pango::Layout>& timeLayout() const;
    const Glib::RefPtr<Pango::Layout>& deliveryLayout() const;
    Gdk::Rectangle copyRect() const;
    void placeCopyWindow();
    void makeCopyWindow();
    void setInside(bool inside);
    bool tooltipAt(int x, int y, const Glib::RefPtr<Gtk::Tooltip>& tooltip);
    void describe(Glib::RefPtr<Atk::Object> accessible = {});

    ChatBubbleLook look_;
    ChatBubbleParts parts_;
    std::function<void()> onCopy_;
    std::function<void(bool)> onHover_;
    std::vector<Gtk::Widget*> children_;
    struct Text {
        std::unique_ptr<ChatTextCells> cells;
        bool table = false;
        // In the bubble's inside.
        int y = 0, height = 0;
    };
    int textAt(int x, int y) const;
    std::vector<Text> texts_;
    int textGap_ = 0;
    // The text last pressed (its selection is the one copied), the one whose links hold the
    // focus, the one under the pointer; -1 for none.
    int activeText_ = -1, focusText_ = -1, hoverText_ = -1;
    // A press on a text goes to it, and what follows it until the release.
    bool textPressed_ = false;
    Gtk::Widget* avatar_ = nullptr;
    mutable Glib::RefPtr<Pango::Layout> time_, delivery_;
    Geometry placed_;
    GdkWindow* copyWindow_ = nullptr;
    bool copyShown_ = false;
    double copyOpacity_ = 0;
    bool inside_ = false;
    bool pressedCopy_ = false;
    guint fadeTick_ = 0;
    gint64 fadeLast_ = 0;
    bool accessible_ = false;
};

}  // namespace vondi
