#pragma once

// The comment thread of a task or line item: its comments with their
// authors, and a chip on each comment of another item that opens it.

#include "engine/ui/view.h"
#include "vondi_common/models/model_fwd.h"

#include <gtkmm/box.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vondi {

class DocThemeFollow;

struct CommentThreadInputs {
    std::string issueId;
    bool includeDescendants = false;
    // 12 px inside and no heading; else 16 px under "Comments".
    bool compact = false;
    // Only the item's own comments and those of no item.
    bool ownOnly = false;
    std::function<void(const std::string& lineItemId)> onOpenItem;
};

// The first non-empty of the metadata's "actorName", the sender and the
// metadata's "actorEmail", each trimmed; else "Unknown".
std::string commentAuthorName(const Message& message);

class CommentThread : public engine::ui::View<Gtk::Box> {
public:
    CommentThread(engine::Ref ref, CommentThreadInputs inputs);
    ~CommentThread() override;

    // Without ownOnly the list unchanged; with it the comments whose item is
    // absent or issueId, in order.
    static std::vector<MessagePtr> visible(const std::vector<MessagePtr>& messages, const std::string& issueId,
                                           bool ownOnly);

    // The comments shown now: the latest three of a compact thread until "Show all".
    std::vector<MessagePtr> shown(const std::vector<MessagePtr>& visibleMessages) const;

protected:
    void onMount() override;

private:
    void showBody();
    Gtk::Widget* row(const Message& message);

    CommentThreadInputs inputs_;
    std::optional<std::vector<MessagePtr>> messages_;
    bool failed_ = false;
    bool showAll_ = false;
    Gtk::Box body_;
    std::unique_ptr<DocThemeFollow> follow_;
};

}  // namespace vondi
