#include "vondi_common/project_management/widgets/comment_thread.h"

#include "engine/ui/widget_signals.h"
#include "vondi_common/models/message.h"
#include "vondi_common/project_management/providers/comment_provider.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/document/doc_style.h"
#include "vondi_common/widgets/document/doc_tag.h"
#include "vondi_common/widgets/document/doc_text.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include <algorithm>

namespace vondi {

namespace {

constexpr char32_t kChildItemIcon = 0xE0B0;  // corner-down-right

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::string metadataText(const Message& message, const char* key) {
    const auto found = message.metadata.find(key);
    if (found == message.metadata.end() || !found->is_string()) return "";
    return trimmed(found->get<std::string>());
}

Gtk::Label* label(const std::string& text, const TextStyle& style, Argb color, const std::string& name = {}) {
    auto* out = Gtk::manage(new Gtk::Label(text));
    out->set_xalign(0);
    out->set_line_wrap(true);
    out->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    setLabelTextStyle(*out, style, color);
    if (!name.empty()) out->set_name(name);
    return out;
}

}  // namespace

std::string commentAuthorName(const Message& message) {
    for (std::string name : {metadataText(message, "actorName"), trimmed(message.sender),
                             metadataText(message, "actorEmail")}) {
        if (!name.empty()) return name;
    }
    return "Unknown";
}

CommentThread::CommentThread(engine::Ref ref, CommentThreadInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), inputs_(std::move(inputs)), body_(Gtk::ORIENTATION_VERTICAL) {
    set_name("comment_thread");
    const int inner = inputs_.compact ? 12 : 16;
    set_margin_start(inner);
    set_margin_end(inner);
    set_margin_top(inner);
    set_margin_bottom(inner);
    set_spacing(12);
    if (!inputs_.compact) {
        auto* heading = Gtk::manage(new Gtk::Label("Comments"));
        heading->set_xalign(0);
        heading->set_name("comment_thread_heading");
        pack_start(*heading, Gtk::PACK_SHRINK);
    }
    pack_start(body_, Gtk::PACK_SHRINK);
    follow_ = std::make_unique<DocThemeFollow>(*this, [this](const AppThemeData&) { showBody(); });
}

CommentThread::~CommentThread() = default;

std::vector<MessagePtr> CommentThread::visible(const std::vector<MessagePtr>& messages, const std::string& issueId,
                                               bool ownOnly) {
    if (!ownOnly) return messages;
    std::vector<MessagePtr> out;
    std::copy_if(messages.begin(), messages.end(), std::back_inserter(out), [&](const MessagePtr& message) {
        return !message->lineItemId || *message->lineItemId == issueId;
    });
    return out;
}

std::vector<MessagePtr> CommentThread::shown(const std::vector<MessagePtr>& visibleMessages) const {
    if (!inputs_.compact || showAll_ || visibleMessages.size() <= 3) return visibleMessages;
    // Newest first with descendants, else oldest first.
    if (inputs_.includeDescendants) return {visibleMessages.begin(), visibleMessages.begin() + 3};
    return {visibleMessages.end() - 3, visibleMessages.end()};
}

void CommentThread::onMount() {
    listen(
        commentProvider(CommentQuery{inputs_.includeDescendants, inputs_.issueId}),
        [this](const engine::AsyncValue<std::vector<MessagePtr>>& value) {
            failed_ = value.hasError() && !value.isLoading();
            if (const auto* list = value.valueOrNull()) {
                messages_ = *list;
            } else if (!value.isRefreshing()) {
                messages_.reset();
            }
            showBody();
        },
        {.fireImmediately = true});
}

void CommentThread::showBody() {
    engine::ui::destroyChildrenOnIdle(body_);
    const AppThemeData& theme = appThemeOf(*this);
    const ColorScheme& scheme = theme.colorScheme;
    if (failed_ && !messages_) {
        body_.pack_start(*label("Failed to load comments", theme.textTheme.bodySmall, scheme.error,
                                "comment_thread_error"),
                         Gtk::PACK_SHRINK);
    } else if (!messages_) {
        auto* spinner = Gtk::manage(new Gtk::Spinner());
        spinner->set_name("comment_thread_loading");
        spinner->set_size_request(16, 16);
        spinner->set_halign(Gtk::ALIGN_CENTER);
        spinner->start();
        body_.pack_start(*spinner, Gtk::PACK_SHRINK);
    } else {
        const std::vector<MessagePtr> all = visible(*messages_, inputs_.issueId, inputs_.ownOnly);
        if (all.empty()) {
            body_.pack_start(*label("No comments yet", theme.textTheme.bodySmall, scheme.onSurfaceVariant, "comment_thread_empty"),
                             Gtk::PACK_SHRINK);
        }
        const std::vector<MessagePtr> rows = shown(all);
        for (const MessagePtr& message : rows) body_.pack_start(*row(*message), Gtk::PACK_SHRINK);
        if (rows.size() < all.size()) {
            auto* more = Gtk::manage(new Gtk::Button("Show all " + std::to_string(all.size())));
            more->set_relief(Gtk::RELIEF_NONE);
            more->set_halign(Gtk::ALIGN_START);
            more->set_name("comment_thread_show_all");
            more->signal_clicked().connect([this] {
                showAll_ = true;
                showBody();
            });
            body_.pack_start(*more, Gtk::PACK_SHRINK);
        }
    }
    body_.show_all();
}

Gtk::Widget* CommentThread::row(const Message& message) {
    const AppThemeData& theme = appThemeOf(*this);
    const ColorScheme& scheme = theme.colorScheme;
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
    column->set_name("comment_" + message.id);
    column->set_margin_bottom(12);
    const TextStyle author = theme.textTheme.bodySmall.withWeight(600);
    column->pack_start(*label(commentAuthorName(message), author, scheme.onSurface, "comment_author"),
                       Gtk::PACK_SHRINK);
    if (message.lineItemId && *message.lineItemId != inputs_.issueId) {
        const std::string name = trimmed(message.lineItemName.value_or(""));
        const bool opens = static_cast<bool>(inputs_.onOpenItem);
        auto* tag = Gtk::manage(new DocTag({.label = name.empty() ? "Item" : name,
                                            .icon = kChildItemIcon,
                                            .color = opens ? std::optional<Argb>(scheme.primary) : std::nullopt}));
        Gtk::Widget* chip = tag;
        if (opens) {
            const std::string itemId = *message.lineItemId;
            auto* tap = Gtk::manage(new DocTapArea([this, itemId] { inputs_.onOpenItem(itemId); }, 999));
            tap->add(*tag);
            tap->set_name("comment_item_chip_" + message.id);
            chip = tap;
        }
        chip->set_halign(Gtk::ALIGN_START);
        column->pack_start(*chip, Gtk::PACK_SHRINK);
    }
    column->pack_start(*label(message.content, theme.textTheme.bodySmall, scheme.onSurface, "comment_text"),
                       Gtk::PACK_SHRINK);
    return column;
}

}  // namespace vondi
