/*
 * Builds the chat transcript's widgets: message bubbles, copy button, avatar, reasoning block,
 * image tiles, the empty state and the bubble of a message still waiting to be sent. A
 * ChatMessageBubble takes its inputs whole through setInputs, which either changes the text in
 * place while a plain text is growing, or runs rebuild, which picks a form with chatMessageForm
 * and makes a new widget tree. Image tiles and the reasoning block are owned by the bubble rather
 * than by that tree, so decoded pictures and the expanded state outlive a rebuild. Pointers into
 * the tree (frame_, plainText_, streamColumn_) are valid just until the next rebuild, and
 * settledLength_ goes with them. ChatDeferredBubble wraps one such bubble and renews the footer
 * row below it.
 */
#include "vondi_common/widgets/chat/chat_widgets_bubble.h"

#include "vondi_common/theme/theme_roles.h"

#include "plugins/clipboard/client/clipboard.h"
#include "plugins/url_launcher/client/url_launcher.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/chat/chat_widgets_bubble_frame.h"
#include "vondi_common/widgets/chat/chat_widgets_images.h"
#include "vondi_common/widgets/chat/chat_widgets_preview.h"
#include "vondi_common/widgets/chat/connection_status_banner.h"
#include "vondi_common/utils/date_patterns.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <pango/pango.h>
#include <atkmm/object.h>
#include <gdkmm/frameclock.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/grid.h>
#include <gtkmm/image.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/spinner.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vondi {

namespace {

// Counts calls of ChatInlineImageTile::decode, including those that find no image bytes. It is
// shared by the tiles and read through chatAttachmentDecodeCount.
std::atomic<std::size_t> decodeCount{0};

// The label of a text still arriving: each token changes its text, and GTK's
// label lays the whole text out three times to size it (at its narrowest for the
// minimum width, unwrapped for the natural width, and at the width it gets).
// Here the minimum is ten characters, the natural width of a long text is a
// reading line without laying it out, and only the height at a width is laid
// out, once per text and width.
class ChatStreamLabel : public Gtk::Label {
protected:
    void get_preferred_width_vfunc(int& minimum, int& natural) const override {
        // As GTK's label, in Pango units: between ten characters and a reading line of 80.
        const int extra = this->extra().horizontal;
        // UTF-8 takes at most four bytes a character, so a line of more than 320 bytes holds more
        // than 80 characters. The check below it counts bytes and needs no layout.
        const int floor = charUnits() * 10, line = charUnits() * 80;
        // A line of four reading lines' bytes is wider than a reading line, whatever its characters.
        const int text = longestLineBytes() > 4 * 80 ? line : std::min(line, unwrappedUnits());
        const int widest = std::max(text, floor);
        minimum = PANGO_PIXELS_CEIL(floor) + extra;
        natural = PANGO_PIXELS_CEIL(widest) + extra;
    }
    // The height is ignored: the text wraps to a width, and its height follows from that.
    void get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const override {
        get_preferred_width_vfunc(minimum, natural);
    }
    // With no width given, the height is the one at the natural width, where the text wraps least
    // within the reading line.
    void get_preferred_height_vfunc(int& minimum, int& natural) const override {
        int narrowest = 0, widest = 0;
        get_preferred_width_vfunc(narrowest, widest);
        get_preferred_height_for_width_vfunc(widest, minimum, natural);
    }
    // The width offered includes margin, border and padding, which are taken off before the text
    // is laid out and added back to the height. The floor of 1 matters when the offer is smaller
    // than those edges: Pango reads a width of -1 as no wrapping, which would give the height of
    // an unwrapped text.
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override {
        const Extra extra = this->extra();
        minimum = natural = heightAt(std::max(1, width - extra.horizontal)) + extra.vertical;
    }
    // A new style can bring another font, which makes the measured sizes stale although the text
    // is the same. keepFor notices changes of text alone, so the sizes are dropped here.
    void on_style_updated() override {
        Gtk::Label::on_style_updated();
        charUnits_ = -1;
        sizedText_.clear();
        unwrapped_ = -1;
        heights_.clear();
    }

private:
    // Pixels taken up around the text by margin, border and padding, left plus right and top plus
    // bottom.
    struct Extra {
        int horizontal = 0, vertical = 0;
    };
    // Read afresh on each call, since the CSS values depend on the widget's current state. The
    // const_cast is there because gtkmm's accessor is not const while the sizing functions are.
    Extra extra() const {
        const auto context = const_cast<ChatStreamLabel*>(this)->get_style_context();
        const Gtk::StateFlags state = context->get_state();
        const Gtk::Border m = context->get_margin(state), b = context->get_border(state), p = context->get_padding(state);
        return {m.get_left() + m.get_right() + b.get_left() + b.get_right() + p.get_left() + p.get_right(),
                m.get_top() + m.get_bottom() + b.get_top() + b.get_bottom() + p.get_top() + p.get_bottom()};
    }
    // Takes the wider of the font's average character and average digit, so that a text made
    // mostly of numbers fits its character count too. The result is in Pango units and is kept
    // until the style changes.
    int charUnits() const {
        if (charUnits_ < 0) {
            PangoContext* context = const_cast<ChatStreamLabel*>(this)->get_pango_context()->gobj();
            PangoFontMetrics* metrics =
                pango_context_get_metrics(context, pango_context_get_font_description(context),
                                          pango_context_get_language(context));
            charUnits_ = std::max(pango_font_metrics_get_approximate_char_width(metrics),
                                  pango_font_metrics_get_approximate_digit_width(metrics));
            pango_font_metrics_unref(metrics);
        }
        return charUnits_;
    }
    // Length in bytes of the longest piece between newlines, found without a layout. For
    // "ab\nabcd" the first piece gives 2, the search goes on from 3, and the last piece gives 7 -
    // 3 = 4. An empty text gives 0.
    std::size_t longestLineBytes() const {
        keepFor();
        std::size_t longest = 0, from = 0;
        for (std::size_t at = sizedText_.find('\n'); ; at = sizedText_.find('\n', from)) {
            longest = std::max(longest, (at == std::string::npos ? sizedText_.size() : at) - from);
            if (at == std::string::npos) break;
            from = at + 1;
        }
        return longest;
    }
    // Sizes kept for the text they were worked out for.
    void keepFor() const {
        // Called before a kept size is read, so that the sizes always belong to the text now
        // shown. GTK asks for sizes several times in one layout pass, and those repeated questions
        // leave here at the comparison.
        const std::string text = get_text();
        if (text == sizedText_) return;
        sizedText_ = text;
        unwrapped_ = -1;
        heights_.clear();
    }
    // Measures a copy of the label's layout, because setting the width on the label's own layout
    // would change how it is drawn. A width of -1 turns wrapping off, so the result is the widest
    // line as written, in Pango units.
    int unwrappedUnits() const {
        keepFor();
        if (unwrapped_ < 0) {
            PangoLayout* layout = pango_layout_copy(const_cast<ChatStreamLabel*>(this)->get_layout()->gobj());
            pango_layout_set_width(layout, -1);
            PangoRectangle logical;
            pango_layout_get_extents(layout, nullptr, &logical);
            unwrapped_ = logical.width;
            g_object_unref(layout);
        }
        return unwrapped_;
    }
    // The width is in pixels without the edges, and the height comes back in pixels. Wrapping and
    // ellipsis are set on a copy of the layout, so the height counts every wrapped line and the
    // label's own layout stays as it was.
    int heightAt(int width) const {
        keepFor();
        for (const auto& [w, h] : heights_)
            if (w == width) return h;
        PangoLayout* layout = pango_layout_copy(const_cast<ChatStreamLabel*>(this)->get_layout()->gobj());
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_NONE);
        pango_layout_set_width(layout, width * PANGO_SCALE);
        int height = 0;
        pango_layout_get_pixel_size(layout, nullptr, &height);
        g_object_unref(layout);
        // Keeps at most four widths and drops the one measured first. A pass asks about few
        // widths, such as the natural one and the one allotted, so a linear search over them is
        // enough.
        if (heights_.size() >= 4) heights_.erase(heights_.begin());
        heights_.emplace_back(width, height);
        return height;
    }

    // The sizes are mutable because GTK's sizing functions are const. A value of -1 means not
    // measured yet.
    mutable int charUnits_ = -1;
    mutable std::string sizedText_;
    mutable int unwrapped_ = -1;
    // Pairs of width and height in pixels, oldest first, valid for sizedText_ and the current
    // style.
    mutable std::vector<std::pair<int, int>> heights_;
};

// Makes a managed label, which the container it is packed into will own. The streamed flag swaps
// in ChatStreamLabel, worth it for a text that changes with each token.
Gtk::Label* plainLabel(const std::string& text, const char* name, bool selectable = false, bool streamed = false) {
    auto* label = Gtk::manage(streamed ? new ChatStreamLabel() : new Gtk::Label());
    label->set_text(text);
    label->set_name(name);
    label->set_xalign(0.0f);
    label->set_line_wrap(true);
    label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    // A wrapping label measures its minimum at width 0 (a line per word): a
    // floor of 10 characters keeps that cheap on long texts.
    label->set_width_chars(10);
    // Together with the minimum of 10 characters this gives the same bounds that ChatStreamLabel
    // works out for itself, so a text keeps its width when it stops streaming.
    label->set_max_width_chars(80);
    label->set_selectable(selectable);
    // A selectable label can take keyboard focus, and GTK then selects its whole text by default.
    // Without focus, the text can still be selected with the mouse.
    if (selectable) label->set_can_focus(false);
    return label;
}

// Takes bare declarations such as "color: red;" and wraps them in a rule, so callers must not pass
// selectors or braces. Selection colours need a selector of their own and are therefore set
// elsewhere under another sheet name.
void styleBox(Gtk::Widget& widget, const std::string& css) {
    setSharedStylesheet(widget, "chat_bubble", "* {" + css + "}");
}

Gtk::Image* themedIcon(const char* name, int size) {
    auto* image = Gtk::manage(new Gtk::Image());
    image->set_from_icon_name(name, Gtk::ICON_SIZE_BUTTON);
    // The pixel size overrides the one implied by the icon size above it. Setting that icon size
    // again does not undo it.
    image->set_pixel_size(size);
    return image;
}

const char* kChevronCollapsed = "pan-down-symbolic";
const char* kChevronExpanded = "pan-up-symbolic";


}  // namespace

// The first test that holds decides, so a message that passes more than one takes the earlier
// form, and the special forms win over the role. A role other than "user" that passes none of the
// tests is drawn as the assistant's.
ChatMessageForm chatMessageForm(const ChatMessage& message) {
    if (message.isCompactionNotice()) return ChatMessageForm::compactionNotice;
    if (message.isTurnError()) return ChatMessageForm::turnError;
    if (message.isSystem()) return ChatMessageForm::system;
    if (message.role == "user") return ChatMessageForm::user;
    return ChatMessageForm::assistant;
}

// Writes out just the fields that are set, so an unset one is left to the surrounding CSS. That is
// how makeChatEmptyState leaves the colour to a theme role: it resets the colour first. Font sizes
// lose their fraction: 14.7 becomes 14px.
std::string chatTextStyleCss(const TextStyle& style) {
    std::string css;
    if (style.fontSize) css += "font-size: " + std::to_string(static_cast<int>(*style.fontSize)) + "px;";
    if (style.fontWeight) css += "font-weight: " + std::to_string(*style.fontWeight) + ";";
    if (style.color) css += "color: " + cssColor(*style.color) + ";";
    return css;
}

namespace {

// The whole second at or before time, in local time; null when out of range.
GDateTime* chatLocalTime(const DateTime& time) {
    const std::int64_t micros = time.microsecondsSinceEpoch();
    // Integer division rounds towards zero, which for times before 1970 would give the second
    // after. The negative branch rounds away from zero instead: -1 microsecond gives -(1000000 /
    // 1000000) = -1, and -1500000 gives -(2499999 / 1000000) = -2, while an exact -1000000 stays
    // -1.
    const std::int64_t seconds = micros >= 0 ? micros / 1000000 : -((-micros + 999999) / 1000000);
    GDateTime* utc = g_date_time_new_from_unix_utc(seconds);
    if (!utc) return nullptr;
    GDateTime* local = g_date_time_to_local(utc);
    g_date_time_unref(utc);
    // The caller owns the result and must unref it. It can be null as well, so both formatters
    // test it before reading any field.
    return local;
}

}  // namespace

// Hours and minutes on the 24-hour clock in local time, both padded, so five past seven reads
// 07:05. An out-of-range time gives an empty string.
std::string formatChatClockTime(const DateTime& time) {
    GDateTime* local = chatLocalTime(time);
    if (!local) return {};
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d", g_date_time_get_hour(local), g_date_time_get_minute(local));
    g_date_time_unref(local);
    return buffer;
}

// The day has no padding but the clock part does, and the month name is English whatever the
// locale. An out-of-range time gives an empty string, as in formatChatClockTime.
std::string formatChatTimestamp(const DateTime& time) {
    GDateTime* local = chatLocalTime(time);
    if (!local) return {};
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%d %s %d, %02d:%02d", g_date_time_get_day_of_month(local),
                  englishMonthAbbreviation(g_date_time_get_month(local)), g_date_time_get_year(local),
                  g_date_time_get_hour(local), g_date_time_get_minute(local));
    g_date_time_unref(local);
    return buffer;
}

// Any state other than the two named, an unknown one included, reads as still sending. buildBubble
// chooses the icon by the same two tests, so a new state has to be added in both places.
std::string chatDeliveryLabel(const std::string& state) {
    if (state == "accepted") return "Accepted";
    if (state == "failed") return "Failed to send";
    return "Sending\u2026";
}

std::size_t chatAttachmentDecodeCount() { return decodeCount.load(); }

ChatCopyButton::ChatCopyButton(std::function<void()> onTap, bool isUser) {
    // Faded out until its bubble is hovered. Set before the button has a style: set later, the
    // opacity reads a style worked out afresh for the tree above it, and again once it is shown.
    set_opacity(0.0);
    set_name("chat_copy_button");
    set_relief(Gtk::RELIEF_NONE);
    set_tooltip_text("Copy");
    // The mark is the button's child, as an image button holds it: set_image works out the button's
    // style (to space the image from a label it has not got) for a tree not shown yet.
    add(*themedIcon("edit-copy-symbolic", 14));
    // GTK adds this class itself when an image is set through set_image. Since the icon is added
    // as a plain child, the class is given by hand so that theme rules for image buttons still
    // match.
    get_style_context()->add_class("image-button");
    set_halign(Gtk::ALIGN_END);
    set_valign(Gtk::ALIGN_START);
    set_margin_top(4);
    set_margin_end(4);
    const AppThemeData& theme = appThemeOf(*this);
    // The button lies on the bubble's own fill, so its background comes from the matching pair: a
    // light wash of onPrimary on the user's bubble, a nearly opaque surface on the assistant's.
    const Argb fill = isUser ? withOpacity(theme.colorScheme.onPrimary, 0.2) : withOpacity(theme.colorScheme.surface, 0.9);
    setSharedStylesheet(*this, "chat_copy", "button { padding: 4px; min-width: 0; min-height: 0; border-radius: 4px; "
                                         "background: " + cssColor(fill) + "; }");
    signal_clicked().connect(std::move(onTap));
}

Gtk::Widget* makeChatAvatar(bool isUser) {
    // One image drawing its own circle: every bubble has an avatar, and each widget costs its style.
    auto* circle = themedIcon(isUser ? "avatar-default-symbolic" : "starred-symbolic", 14);
    circle->set_name(isUser ? "chat_avatar_user" : "chat_avatar_assistant");
    circle->set_size_request(28, 28);
    circle->set_valign(Gtk::ALIGN_START);
    circle->set_hexpand(false);
    const ColorScheme& s = appThemeOf(*circle).colorScheme;
    // The radius is half of the 28 px requested above, which makes the square a circle.
    styleBox(*circle, "border-radius: 14px; background: " + cssColor(isUser ? s.primary : s.secondaryContainer) +
                          "; color: " + cssColor(isUser ? s.onPrimary : s.onSecondaryContainer) + ";");
    circle->show();
    return circle;
}

// The mascot may be null, and then the column starts with the title. The column is centred in the
// scroller; there is no sideways scrolling, so long texts wrap, and a window too low for the
// content scrolls vertically.
Gtk::Widget* makeChatEmptyState(const std::string& title, const std::string& subtitle, Gtk::Widget* mascot) {
    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    scroller->set_name("chat_empty_state");
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    column->set_valign(Gtk::ALIGN_CENTER);
    column->set_halign(Gtk::ALIGN_CENTER);
    if (mascot) {
        mascot->set_halign(Gtk::ALIGN_CENTER);
        mascot->set_margin_bottom(16);
        column->pack_start(*mascot, Gtk::PACK_SHRINK);
    }
    // Made before it is placed: sizes from the theme, colours by role, so the text takes the
    // colours of the theme in force (a dark one too) rather than the default one's.
    const AppThemeData& theme = appThemeOf(*column);
    TextStyle titleStyle = theme.textTheme.titleMedium.withWeight(600);
    titleStyle.color.reset();
    TextStyle subtitleStyle = theme.textTheme.bodyMedium;
    subtitleStyle.color.reset();
    auto* heading = plainLabel(title, "chat_empty_title");
    heading->set_justify(Gtk::JUSTIFY_CENTER);
    heading->set_xalign(0.5f);
    heading->set_margin_bottom(8);
    styleBox(*heading, chatTextStyleCss(titleStyle));
    auto* sub = plainLabel(subtitle, "chat_empty_subtitle");
    sub->set_justify(Gtk::JUSTIFY_CENTER);
    sub->set_xalign(0.5f);
    styleBox(*sub, chatTextStyleCss(subtitleStyle));
    applyThemeRole(GTK_WIDGET(sub->gobj()), ThemeRole::onSurfaceVariant);
    column->pack_start(*heading, Gtk::PACK_SHRINK);
    column->pack_start(*sub, Gtk::PACK_SHRINK);
    scroller->add(*column);
    scroller->show_all();
    return scroller;
}

// Starts collapsed, with the header always in view and the text below it. The chevron and the body
// have to exist before the first refresh, which sets both from expanded_ and text_.
ChatReasoningBlock::ChatReasoningBlock(std::string text) : text_(std::move(text)), column_(Gtk::ORIENTATION_VERTICAL) {
    set_name("chat_reasoning_block");
    auto* header = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    header->pack_start(*themedIcon("dialog-information-symbolic", 14), Gtk::PACK_SHRINK);
    auto* title = plainLabel("Thinking", "chat_reasoning_title");
    header->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
    chevron_ = themedIcon(kChevronCollapsed, 14);
    chevron_->set_name("chat_reasoning_chevron");
    header->pack_end(*chevron_, Gtk::PACK_SHRINK);
    column_.pack_start(*header, Gtk::PACK_SHRINK);
    body_.set_name("chat_reasoning_text");
    body_.set_xalign(0.0f);
    body_.set_line_wrap(true);
    body_.set_selectable(true);
    body_.set_can_focus(false);
    body_.set_margin_top(6);
    // The bubble calls show_all on its whole tree after a rebuild. Without this flag that call
    // would open the body of a collapsed block; as it is, refresh alone decides whether the body
    // shows.
    body_.set_no_show_all(true);
    column_.pack_start(body_, Gtk::PACK_SHRINK);
    column_.set_border_width(8);
    add(column_);
    const AppThemeData& theme = appThemeOf(*this);
    setSharedStylesheet(*this, "chat_reasoning", "* { border-radius: 8px; background: " +
                                                  cssColor(withOpacity(theme.colorScheme.surfaceContainerHighest, 0.55)) +
                                                  "; }");
    // A widget's own sheet reaches only that widget, not the labels inside it.
    styleBox(*title, "font-weight: 600; color: " + cssColor(theme.colorScheme.onSurfaceVariant) + ";");
    signal_button_release_event().connect([this](GdkEventButton*) {
        toggle();
        // Returning true ends the event here, so widgets further out do not handle the same click.
        return true;
    });
    show_all();
    refresh();
}

// Leaves expanded_ alone, so a block the user has opened stays open while more reasoning text
// arrives.
void ChatReasoningBlock::setText(std::string text) {
    text_ = std::move(text);
    refresh();
}

void ChatReasoningBlock::toggle() {
    expanded_ = !expanded_;
    refresh();
}

void ChatReasoningBlock::refresh() {
    chevron_->set_from_icon_name(expanded_ ? kChevronExpanded : kChevronCollapsed, Gtk::ICON_SIZE_BUTTON);
    chevron_->set_pixel_size(14);
    body_.set_text(text_);
    // An expanded block with no text hides its body, which would otherwise leave an empty gap
    // below the header.
    body_.set_visible(expanded_ && !text_.empty());
}

// Tiles

ChatInlineImageTile::ChatInlineImageTile(engine::Ref ref, ChatAttachment attachment, bool isUser, std::string key)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 4), attachment_(std::move(attachment)), key_(std::move(key)),
      plain_(Gtk::ORIENTATION_VERTICAL, 4) {
    set_name(key_);
    set_size_request(240, -1);
    set_halign(Gtk::ALIGN_START);
    name_.set_ellipsize(Pango::ELLIPSIZE_END);
    name_.set_xalign(0.0f);
    name_.set_name("chat_inline_image_name");
    button_.set_name(key_ + "_button");
    button_.set_relief(Gtk::RELIEF_NONE);
    button_.signal_clicked().connect([this] { spawn(showChatImagePreview(*this, attachment_)); });
    button_.signal_realize().connect([this] {
        if (auto window = button_.get_window())
            window->set_cursor(Gdk::Cursor::create(get_display(), "pointer"));
    });
    const ColorScheme& s = appThemeOf(*this).colorScheme;
    // Inside the button the label would take the button's colour.
    setSharedStylesheet(name_, "chat_tile_name", "label { color: " + cssColor(isUser ? s.onPrimary : s.onSurface) + "; }");
    refresh();
}

ChatInlineImageTile::~ChatInlineImageTile() {
    // The tile holds its own reference to the decoded picture, taken in decode, and gives it back
    // here.
    if (pixbuf_) g_object_unref(pixbuf_);
}

// Decoding waits until the tile is mounted; until then the constructor's refresh shows the
// placeholder. An attachment set before mounting is merely stored, and this call decodes the
// latest one.
void ChatInlineImageTile::onMount() {
    mounted_ = true;
    decode();
}

void ChatInlineImageTile::setAttachment(ChatAttachment attachment) {
    // Compared before the old attachment is overwritten. The same image data is not decoded again,
    // which keeps a rebuild of the bubble cheap; a changed name still reaches the label through
    // refresh.
    const bool changed = attachment.imageDataUrl != attachment_.imageDataUrl;
    attachment_ = std::move(attachment);
    if (changed && mounted_) decode();
    refresh();
}

void ChatInlineImageTile::decode() {
    // Numbers this request so that a slower, earlier one can tell it has been overtaken. If the
    // image changes while request 1 is running, request 2 raises generation_ to 2, and when 1
    // finishes it sees 1 != 2 and leaves without touching the picture.
    const int generation = ++generation_;
    ++decodeCount;
    auto bytes = chatAttachmentImageBytes(attachment_);
    if (!bytes) {
        // No bytes means there is nothing to wait for, so the old picture goes at once and the
        // placeholder returns. The raised generation also cancels the effect of a decode still
        // running.
        if (pixbuf_) g_object_unref(std::exchange(pixbuf_, nullptr));
        refresh();
        return;
    }
    // The coroutine takes its state as parameters, not captures: the lambda object is a temporary
    // that is gone after this statement, while parameters live in the coroutine's frame. The
    // previous picture stays on view until the result arrives.
    spawn([](ChatInlineImageTile* self, int generation, std::string bytes) -> engine::Future<void> {
        std::shared_ptr<GdkPixbuf> decoded = co_await decodeChatImageOnWorker(std::move(bytes));
        if (generation != self->generation_) co_return;
        if (self->pixbuf_) g_object_unref(self->pixbuf_);
        // The shared pointer drops its reference when the coroutine ends, so the tile takes one of
        // its own. A failed decode yields null, which refresh shows as the placeholder.
        self->pixbuf_ = decoded ? static_cast<GdkPixbuf*>(g_object_ref(decoded.get())) : nullptr;
        self->refresh();
    }(this, generation, std::move(*bytes)));
}

// Takes the tile apart and puts it together again for the current picture and name. A GTK widget
// can have one parent, so name_, plain_ and button_ must leave their containers before they are
// packed again. They are members and survive the removal.
void ChatInlineImageTile::refresh() {
    for (Gtk::Widget* child : get_children()) remove(*child);
    for (Gtk::Widget* child : plain_.get_children()) plain_.remove(*child);
    if (button_.get_child()) button_.remove();
    Gtk::Widget* frame;
    if (pixbuf_) {
        const int width = 240, height = 180;
        // The smaller ratio makes the whole picture fit in 240 by 180 with its proportions kept:
        // 480 by 720 gives 0.5 and 0.25, so it is drawn at 120 by 180. Smaller pictures are scaled
        // up by the same rule: 24 by 18 becomes 240 by 180.
        const double scale = std::min(double(width) / gdk_pixbuf_get_width(pixbuf_),
                                      double(height) / gdk_pixbuf_get_height(pixbuf_));
        // Very flat pictures can round to nothing: 2400 by 2 scales by 0.1 to a height of 0.2,
        // which truncates to 0. A pixbuf needs at least one pixel each way, hence the floor of 1.
        GdkPixbuf* scaled = gdk_pixbuf_scale_simple(pixbuf_, std::max(1, int(gdk_pixbuf_get_width(pixbuf_) * scale)),
                                                    std::max(1, int(gdk_pixbuf_get_height(pixbuf_) * scale)),
                                                    GDK_INTERP_BILINEAR);
        // The wrapper takes over the reference to the scaled copy, so it is not released by hand.
        // The size request keeps the tile as large as the placeholder, so the transcript does not
        // jump when the picture arrives.
        auto* image = Gtk::manage(new Gtk::Image(Glib::wrap(scaled)));
        image->set_size_request(width, height);
        frame = image;
    } else {
        auto* placeholder = themedIcon("image-missing-symbolic", 32);
        placeholder->set_name("chat_inline_image_placeholder");
        placeholder->set_size_request(240, 180);
        frame = placeholder;
    }
    name_.set_text(attachment_.name);
    plain_.pack_start(*frame, Gtk::PACK_SHRINK);
    plain_.pack_start(name_, Gtk::PACK_SHRINK);
    Glib::RefPtr<Atk::Object> access = get_accessible();
    if (access) access->set_role(Atk::ROLE_IMAGE);
    // Just a decoded picture is put inside the button, so the placeholder cannot be clicked for a
    // preview. The accessible name follows the same choice.
    if (pixbuf_) {
        button_.add(plain_);
        button_.set_tooltip_text("Preview " + attachment_.name);
        pack_start(button_, Gtk::PACK_SHRINK);
        if (access) access->set_name("Preview " + attachment_.name);
    } else {
        pack_start(plain_, Gtk::PACK_SHRINK);
        if (access) access->set_name(attachment_.name);
    }
    show_all();
}

// The bubble

ChatMessageBubble::ChatMessageBubble(engine::Ref ref, ChatMessageBubbleInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), inputs_(std::move(inputs)) {
    set_name("chat_message_" + inputs_.message.id);
    set_margin_bottom(12);
    rebuild();
}

ChatMessageBubble::~ChatMessageBubble() = default;

void ChatMessageBubble::setInputs(ChatMessageBubbleInputs inputs) {
    // The open summary belongs to one message, so it closes when the bubble is given another.
    if (inputs.message.id != inputs_.message.id) summaryExpanded_ = false;
    // A plain text that grows token by token keeps its label: only the text changes.
    const ChatMessage& before = inputs_.message;
    const ChatMessage& after = inputs.message;
    // Holds when the new inputs differ in nothing drawn except the text. Both contents must be
    // non-empty, because an empty message has no text widget: going to or from empty changes the
    // tree. A change of streaming also needs a rebuild, for the spinner and the kind of label.
    const bool onlyText = plainText_ && !inputs.renderMarkdown && !inputs_.renderMarkdown &&
                          inputs.streaming == inputs_.streaming && after.id == before.id &&
                          after.role == before.role && after.metadata == before.metadata &&
                          after.attachments == before.attachments && after.parts == before.parts &&
                          after.timestamp == before.timestamp && !before.content.empty() && !after.content.empty();
    // Settled paragraphs stay only while the text before them is unchanged.
    const bool settledKept = !streamColumn_ || (after.content.size() >= settledLength_ &&
                                                after.content.compare(0, settledLength_, before.content, 0,
                                                                      settledLength_) == 0);
    // The comparisons above read the old inputs through references, so they have to be finished
    // before this assignment replaces them.
    inputs_ = std::move(inputs);
    if (onlyText && settledKept) {
        if (streamColumn_) placeStreamingText();
        else plainText_->set_text(inputs_.message.content);
        return;
    }
    rebuild();
}

// Splits the streamed text so that a new token lays out just the paragraph still growing. For
// "A\n\n\nB\n\nC" the first break is at 1: "A" gets a label and settledLength_ goes to 3, then
// past the third newline to 4. The break at 5 settles "B" and moves it to 7, and plainText_ keeps
// "C".
void ChatMessageBubble::placeStreamingText() {
    const std::string& content = inputs_.message.content;
    // Each paragraph finished since the last token gets a label of its own.
    for (std::size_t end = content.find("\n\n", settledLength_); end != std::string::npos;
         end = content.find("\n\n", settledLength_)) {
        Gtk::Label* label = makeSettledLabel_(content.substr(settledLength_, end - settledLength_));
        streamColumn_->pack_start(*label, Gtk::PACK_SHRINK);
        // New labels are packed at the end, after the growing one, so that one is moved back to
        // last place.
        streamColumn_->reorder_child(*plainText_, -1);
        label->show();
        // Counts bytes of the content already placed in settled labels, breaks included. setInputs
        // relies on this prefix being unchanged before it takes the short way.
        settledLength_ = end + 2;
        while (settledLength_ < content.size() && content[settledLength_] == '\n') ++settledLength_;
    }
    plainText_->set_text(content.substr(settledLength_));
}

void ChatMessageBubble::setHovered(bool hovered) {
    if (hovered == hovered_) return;
    hovered_ = hovered;
    // Notices, errors and system messages have no frame, so there is no copy button to show. The
    // state is still stored, and buildBubble reads it when it makes a new frame.
    if (frame_) frame_->setCopyShown(hovered_);
}

// The text is taken by value because the coroutine can outlast the caller's string. The notice
// comes after the clipboard call has finished, so it is not shown if that call throws.
engine::Future<void> ChatMessageBubble::copyText(std::string text) {
    co_await clipboard::setText(std::move(text));
    if (inputs_.onNotify) inputs_.onNotify(ChatNotifyLevel::info, "Copied to clipboard");
}

// Copies the message as stored, so a markdown message is copied as its source and not as the text
// drawn.
void ChatMessageBubble::copy() { spawn(copyText(inputs_.message.content)); }

void ChatMessageBubble::rebuild() {
    // These point into the tree that is about to go. They are cleared first so that the forms
    // without a frame or plain text leave them null, which setHovered and setInputs test for.
    frame_ = nullptr;
    plainText_ = nullptr;
    streamColumn_ = nullptr;
    settledLength_ = 0;
    if (content_) {
        // The kept pieces leave the old tree before it goes.
        for (auto& [uid, tile] : tiles_)
            if (auto* parent = tile->get_parent()) dynamic_cast<Gtk::Container&>(*parent).remove(*tile);
        if (reasoning_ && reasoning_->get_parent())
            dynamic_cast<Gtk::Container&>(*reasoning_->get_parent()).remove(*reasoning_);
        remove(*content_);
        content_ = nullptr;
    }
    switch (form()) {
        case ChatMessageForm::compactionNotice: content_ = buildCompactionNotice(); break;
        case ChatMessageForm::turnError: content_ = Gtk::manage(new ChatErrorMessage(inputs_.message.content)); break;
        case ChatMessageForm::system: content_ = buildSystemMessage(); break;
        case ChatMessageForm::user: content_ = buildBubble(true); break;
        case ChatMessageForm::assistant: content_ = buildBubble(false); break;
    }
    pack_start(*content_, Gtk::PACK_SHRINK);
    // Runs after the new tree is in place, and passes over the body of the reasoning block, which
    // manages its own visibility.
    content_->show_all();
}

Gtk::Widget* ChatMessageBubble::buildCompactionNotice() {
    const ChatMessage& message = inputs_.message;
    const AppThemeData& theme = appThemeOf(*this);
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6));
    box->set_name("chat_compaction_notice");
    box->set_border_width(8);
    box->set_margin_bottom(8);
    styleBox(*box, "border-radius: 8px; background: " +
                       cssColor(withOpacity(theme.colorScheme.surfaceContainerHighest, 0.5)) + ";");
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    row->pack_start(*themedIcon("view-refresh-symbolic", 14), Gtk::PACK_SHRINK);
    auto* text = plainLabel(message.content, "chat_compaction_text");
    styleBox(*text, "font-style: italic; font-size: 12px;");
    row->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
    // Without a summary the notice is a plain row. With one, the same row gains a chevron and
    // becomes the child of a button that opens the summary below.
    const std::optional<std::string> summary = message.compactionSummary();
    if (!summary) {
        box->pack_start(*row, Gtk::PACK_SHRINK);
        return box;
    }
    row->pack_end(*themedIcon(summaryExpanded_ ? kChevronExpanded : kChevronCollapsed, 14), Gtk::PACK_SHRINK);
    auto* toggle = Gtk::manage(new Gtk::Button());
    toggle->set_name("chat_compaction_toggle");
    toggle->set_relief(Gtk::RELIEF_NONE);
    toggle->add(*row);
    // The expanded state is kept in the bubble, not in the widgets, since the rebuild replaces the
    // button, the chevron and the summary text.
    toggle->signal_clicked().connect([this] {
        summaryExpanded_ = !summaryExpanded_;
        rebuild();
    });
    box->pack_start(*toggle, Gtk::PACK_SHRINK);
    if (summaryExpanded_) {
        box->pack_start(*Gtk::manage(new Gtk::Separator(Gtk::ORIENTATION_HORIZONTAL)), Gtk::PACK_SHRINK);
        auto* body = plainLabel(*summary, "chat_compaction_summary", true);
        styleBox(*body, "font-size: 12px;");
        box->pack_start(*body, Gtk::PACK_SHRINK);
    }
    return box;
}

Gtk::Widget* ChatMessageBubble::buildSystemMessage() {
    const AppThemeData& theme = appThemeOf(*this);
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    box->set_name("chat_system_message");
    box->set_border_width(8);
    box->set_margin_bottom(8);
    styleBox(*box, "border-radius: 8px; background: " +
                       cssColor(withOpacity(theme.colorScheme.surfaceContainerHighest, 0.5)) + ";");
    auto* text = plainLabel(inputs_.message.content, "chat_system_text", true);
    styleBox(*text, "font-style: italic; font-size: 12px; color: " + cssColor(theme.colorScheme.onSurfaceVariant) + ";");
    box->pack_start(*text, Gtk::PACK_SHRINK);
    return box;
}

// Needs message.attachments to hold a value; buildBubble calls it for a non-empty list. Images
// with data become preview tiles, and everything else, images without data included, becomes a
// chip with an icon and a name.
Gtk::Widget* ChatMessageBubble::buildAttachments(bool user) {
    const ChatMessage& message = inputs_.message;
    auto* flow = Gtk::manage(new Gtk::FlowBox());
    flow->set_name("chat_attachments");
    flow->set_selection_mode(Gtk::SELECTION_NONE);
    flow->set_row_spacing(6);
    flow->set_column_spacing(6);
    flow->set_homogeneous(false);
    std::map<std::string, std::unique_ptr<ChatInlineImageTile>> kept;
    for (const ChatAttachment& attachment : *message.attachments) {
        if (attachment.isImage && chatAttachmentDataUrl(attachment)) {
            const std::string key = "chat_inline_image_" + message.id + "_" + attachment.uid;
            auto found = tiles_.find(key);
            std::unique_ptr<ChatInlineImageTile> tile;
            if (found != tiles_.end()) {
                // Moves the existing tile over with its decoded picture. The key holds the message
                // id and the attachment's uid, so a tile is reused just for the same attachment of
                // the same message.
                tile = std::move(found->second);
                tile->setAttachment(attachment);
            } else {
                tile = std::make_unique<ChatInlineImageTile>(ref(), attachment, user, key);
            }
            flow->add(*tile);
            kept[key] = std::move(tile);
            continue;
        }
        const ColorScheme& s = appThemeOf(*this).colorScheme;
        auto* chip = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
        chip->set_name("chat_attachment_chip_" + attachment.uid);
        chip->set_border_width(6);
        chip->pack_start(*themedIcon(attachment.isImage ? "image-x-generic-symbolic" : "text-x-generic-symbolic", 14),
                         Gtk::PACK_SHRINK);
        auto* name = plainLabel(attachment.name, "chat_attachment_name");
        name->set_line_wrap(false);
        name->set_ellipsize(Pango::ELLIPSIZE_END);
        chip->pack_start(*name, Gtk::PACK_SHRINK);
        styleBox(*chip, "border-radius: 12px; background: " +
                            cssColor(user ? withOpacity(s.onPrimary, 0.15) : s.surfaceContainerHighest) +
                            "; color: " + cssColor(user ? s.onPrimary : s.onSurfaceVariant) + ";");
        flow->add(*chip);
    }
    // Tiles not moved into kept belong to attachments that are gone, and this assignment destroys
    // them.
    tiles_ = std::move(kept);
    return flow;
}

Gtk::Widget* ChatMessageBubble::buildBubble(bool user) {
    const ChatMessage& message = inputs_.message;
    const AppThemeData& theme = appThemeOf(*this);
    const ColorScheme& s = theme.colorScheme;

    ChatBubbleLook look;
    look.user = user;
    look.fill = user ? s.primary : s.surfaceContainerHighest;
    look.ink = user ? s.onPrimary : s.onSurface;
    look.shadow = withOpacity(theme.shadow, 0.12);
    look.avatarFill = user ? s.primary : s.secondaryContainer;
    look.avatarInk = user ? s.onPrimary : s.onSecondaryContainer;
    look.copyFill = user ? withOpacity(s.onPrimary, 0.2) : withOpacity(s.surface, 0.9);
    auto* frame = Gtk::manage(new ChatBubbleFrame(look, [this] { this->copy(); }));
    frame_ = frame;
    frame->setOnHover([this](bool inside) { setHovered(inside); });
    // Labels without a colour of their own (the side-answer lines, attachment names, the reasoning
    // block, the spinner) take the bubble's ink; markdown and plain texts carry their own.
    const bool btwLines = isTrueFlag(message.metadata, "btw");
    if (btwLines || inputs_.streaming || (message.attachments && !message.attachments->empty()) ||
        (!user && message.hasReasoning()))
        styleBox(*frame, "color: " + cssColor(look.ink) + ";");
    // The frame takes the content itself, in the order of the calls: side-question header,
    // reasoning, attachments, text, spinner, note.
    auto* column = frame;

    const bool btw = isTrueFlag(message.metadata, "btw");
    if (btw) {
        const std::string* question = sharedText(message.metadata, "question");
        auto* header = plainLabel("/btw " + (question ? *question : std::string()), "chat_btw_header");
        header->set_lines(2);
        header->set_ellipsize(Pango::ELLIPSIZE_END);
        header->set_margin_bottom(6);
        styleBox(*header, "font-style: italic;");
        column->addContent(*header);
    }

    bool above = false;
    const bool hasText = !message.content.empty();
    const bool hasAttachments = message.attachments && !message.attachments->empty();
    if (!user && message.hasReasoning()) {
        // An existing block is given the new text instead of being replaced, so it stays open or
        // closed as the user left it. A message without reasoning drops the block, and a later one
        // starts collapsed.
        if (!reasoning_) reasoning_ = std::make_unique<ChatReasoningBlock>(message.reasoningText());
        else reasoning_->setText(message.reasoningText());
        if (hasText || hasAttachments) reasoning_->set_margin_bottom(8);
        column->addContent(*reasoning_);
        above = true;
    } else {
        reasoning_.reset();
    }
    if (hasAttachments) {
        Gtk::Widget* flow = buildAttachments(user);
        if (hasText) flow->set_margin_bottom(8);
        column->addContent(*flow);
        above = true;
    } else {
        // Frees the decoded pictures once the message has no attachments. rebuild has already
        // taken the tiles out of the old tree.
        tiles_.clear();
    }
    // A message that is drawn texts alone is drawn by the bubble: most are, and a widget for each costs more than its text.
    const bool alone = !btw && !above && !inputs_.streaming;
    if (hasText) {
        Gtk::Widget* text = nullptr;
        if (inputs_.renderMarkdown) {
            auto openExternal = [this](std::string url) { spawn(launchChatLink(std::move(url))); };
            const ChatSide side = user ? ChatSide::user : ChatSide::assistant;
            if (alone) {
                ChatDrawnBody drawn;
                text = buildChatMarkdownBodyOrTexts(*this, message.content, side, inputs_.onCitationTap, openExternal,
                                                    drawn);
                // A null result means the body can be drawn as texts, and drawn has been filled
                // for the frame to draw. Otherwise the widget returned is added below like any
                // other.
                if (!text) frame->setTexts(drawn.blocks, std::move(drawn.onTapLink), drawn.selectionFill, drawn.gap);
            } else {
                text = buildChatMarkdownBody(*this, message.content, side, inputs_.onCitationTap, openExternal);
            }
        } else {
            const std::string textCss =
                chatTextStyleCss(theme.textTheme.bodyMedium.withColor(user ? s.onPrimary : s.onSurface));
            const std::string selectionCss =
                user ? "selection { background: " + cssColor(withOpacity(s.onPrimary, 0.4)) + "; }" : std::string();
            // Captures the CSS strings by value, because makeSettledLabel_ keeps a copy of this
            // lambda and calls it when later tokens arrive, long after the locals here are gone.
            auto styled = [textCss, selectionCss](Gtk::Label* label) {
                styleBox(*label, textCss);
                if (!selectionCss.empty()) setSharedStylesheet(*label, "chat_selection", selectionCss);
                return label;
            };
            plainText_ = styled(plainLabel(message.content, "chat_message_text", true, inputs_.streaming));
            text = plainText_;
            if (inputs_.streaming) {
                streamColumn_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
                streamColumn_->set_name("chat_message_stream");
                streamColumn_->pack_start(*plainText_, Gtk::PACK_SHRINK);
                makeSettledLabel_ = [styled](const std::string& paragraph) {
                    return styled(plainLabel(paragraph, "chat_message_paragraph", true, true));
                };
                // The first text may already contain finished paragraphs, as after a rebuild in
                // mid-stream. This splits it at once and leaves the label made above with the
                // unfinished rest.
                placeStreamingText();
                text = streamColumn_;
            }
        }
        if (text) {
            if (user && inputs_.renderMarkdown)
                setSharedStylesheet(*text, "chat_selection",
                                 "selection { background: " + cssColor(withOpacity(s.onPrimary, 0.4)) + "; }");
            column->addContent(*text);
        }
        above = true;
    }
    if (inputs_.streaming) {
        auto* spinner = Gtk::manage(new Gtk::Spinner());
        spinner->set_name("chat_streaming_spinner");
        spinner->set_size_request(12, 12);
        spinner->set_halign(Gtk::ALIGN_START);
        spinner->set_margin_top(4);
        spinner->start();
        column->addContent(*spinner);
    }
    if (btw) {
        auto* note = plainLabel("Side answer \u2014 not saved to the conversation", "chat_btw_note");
        note->set_margin_top(6);
        styleBox(*note, "font-size: 11px;");
        column->addContent(*note);
    }
    std::string delivery, deliveryIcon;
    // Delivery is shown for the user's messages alone. In other cases both strings stay empty and
    // are passed to the frame that way.
    if (user) {
        if (std::optional<std::string> state = message.deliveryState()) {
            delivery = chatDeliveryLabel(*state);
            deliveryIcon = *state == "accepted" ? "emblem-ok-symbolic"
                           : *state == "failed" ? "dialog-error-symbolic"
                                                : "content-loading-symbolic";
        }
    }
    frame->setParts({"chat_message_timestamp_" + message.id, "chat_message_delivery_" + message.id,
                     message.timestamp ? formatChatTimestamp(*message.timestamp) : std::string(), delivery,
                     deliveryIcon, above, hasText});
    if (!user && inputs_.assistantAvatar) frame->setAvatar(inputs_.assistantAvatar());
    // A rebuild can happen while the pointer rests on the bubble. The new frame has not been told
    // of the hover, so the copy button is shown again here.
    if (hovered_) frame->setCopyShown(true, true);
    return frame;
}

// Deferred bubble

ChatDeferredBubble::ChatDeferredBubble(engine::Ref ref, ChatDeferredBubbleInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), inputs_(std::move(inputs)) {
    set_name("chat_deferred_bubble_" + inputs_.id);
    set_halign(Gtk::ALIGN_END);
    rebuild();
}

void ChatDeferredBubble::setInputs(ChatDeferredBubbleInputs inputs) {
    inputs_ = std::move(inputs);
    rebuild();
}

// Draws the waiting message as an ordinary user bubble by filling in a ChatMessage. The bubble is
// made once and then updated through its setInputs, while the footer row is made anew each time,
// because its buttons depend on which callbacks are set.
void ChatDeferredBubble::rebuild() {
    ChatMessage message;
    message.id = inputs_.id;
    message.role = "user";
    message.content = inputs_.text;
    message.timestamp = inputs_.timestamp;
    ChatMessageBubbleInputs bubbleInputs{message, false, {}, {}, {}};
    if (bubble_) {
        bubble_->setInputs(std::move(bubbleInputs));
    } else {
        bubble_ = Gtk::manage(new ChatMessageBubble(ref(), std::move(bubbleInputs)));
        bubble_->set_opacity(0.6);
        // Replaces the 12 px that ChatMessageBubble sets for itself, so that the footer sits close
        // under the bubble.
        bubble_->set_margin_bottom(0);
        pack_start(*bubble_, Gtk::PACK_SHRINK);
    }
    if (footerRow_) remove(*footerRow_);
    const ColorScheme& s = appThemeOf(*this).colorScheme;
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
    row->set_halign(Gtk::ALIGN_END);
    row->set_margin_end(44);
    row->set_margin_bottom(10);
    auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
    content->pack_start(*themedIcon(inputs_.icon.c_str(), 12), Gtk::PACK_SHRINK);
    auto* footer = Gtk::manage(new Gtk::Label());
    footer->set_text(inputs_.footer);
    footer->set_name("deferred_bubble_footer");
    footer->set_ellipsize(Pango::ELLIPSIZE_END);
    footer->set_single_line_mode(true);
    content->pack_start(*footer, Gtk::PACK_SHRINK);
    // With a send callback the icon and footer text become one button in the primary colour.
    // Without it the same content is packed as plain, muted text.
    if (inputs_.onSendNow) {
        styleBox(*footer, "font-size: 11px; color: " + cssColor(s.primary) + ";");
        content->pack_start(*themedIcon("media-playback-start-symbolic", 12), Gtk::PACK_SHRINK);
        auto* send = Gtk::manage(new Gtk::Button());
        send->set_name("deferred_bubble_send_now");
        send->set_relief(Gtk::RELIEF_NONE);
        send->set_tooltip_text(inputs_.sendNowTooltip);
        send->add(*content);
        send->signal_clicked().connect([this] {
            // Reads the callback from inputs_ at the moment of the click, so it is the one set
            // last, and an empty function is not called.
            if (inputs_.onSendNow) inputs_.onSendNow();
        });
        row->pack_start(*send, Gtk::PACK_SHRINK);
    } else {
        styleBox(*footer, "font-size: 11px; color: " + cssColor(s.onSurfaceVariant) + ";");
        row->pack_start(*content, Gtk::PACK_SHRINK);
    }
    if (inputs_.onCancel) {
        auto* cancel = Gtk::manage(new Gtk::Button());
        cancel->set_name("deferred_bubble_cancel");
        cancel->set_relief(Gtk::RELIEF_NONE);
        cancel->set_image(*themedIcon("window-close-symbolic", 14));
        cancel->set_tooltip_text(inputs_.cancelTooltip);
        cancel->signal_clicked().connect([this] {
            if (inputs_.onCancel) inputs_.onCancel();
        });
        row->pack_start(*cancel, Gtk::PACK_SHRINK);
    }
    // Remembered so that the next rebuild can remove this row before packing its successor;
    // otherwise the footers would pile up.
    footerRow_ = row;
    pack_start(*row, Gtk::PACK_SHRINK);
    row->show_all();
}

}  // namespace vondi
