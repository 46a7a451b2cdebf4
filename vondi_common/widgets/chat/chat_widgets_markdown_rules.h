#pragma once

// What the chat asks of the markdown renderer and what its links may do;
// no display needed.

#include "vondi_common/widgets/markdown/markdown_blocks.h"

#include <string>

namespace vondi {

enum class ChatLinkKind { ignored, citation, external };
struct ChatLinkAction {
    ChatLinkKind kind = ChatLinkKind::ignored;
    // Lower case; empty when the target has none or does not parse.
    std::string scheme;
};
// What activating a link with this target does: citation links go to the
// citation handler, http, https and mailto to the URL launcher, the rest nothing.
ChatLinkAction chatLinkAction(const std::string& href);

MarkdownSyntax chatMarkdownSyntax();

}  // namespace vondi
