#include "app/widgets/markdown/app_markdown_body.h"

#include "vondi_common/widgets/markdown/markdown_view.h"

#include <utility>

namespace quillory {

Gtk::Widget* makeAppMarkdownBody(AppMarkdownBodyArgs args) {
    vondi::MarkdownViewOptions options;
    // The subset: no extensions. "~" (strikethrough) is no mark of it, and
    // notification texts escape only the subset's marks.
    options.syntax.strikethrough = false;
    options.syntax.tables = false;
    options.syntax.autolinks = false;
    options.syntax.taskLists = false;
    options.syntax.footnotes = false;
    options.syntax.softBreaks = args.softLineBreaks;
    options.syntax.revealHidden = args.revealHidden;
    // Quotes and lists deeper than this show their text flat.
    options.syntax.maxNesting = 16;
    options.styleSheet = std::move(args.styleSheet);
    options.namePrefix = "app_markdown";
    options.selectable = args.selectable;
    if (args.onTapLink) {
        options.onTapLink = [onTap = std::move(args.onTapLink)](const vondi::MarkdownLink& link) {
            onTap(link.text, link.href, link.title);
        };
    }
    return makeMarkdownView(args.data, options);
}

}  // namespace quillory
