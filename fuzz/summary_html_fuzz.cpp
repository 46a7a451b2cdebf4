// Arbitrary text as a service fragment: sanitised, placed in the summary
// page, and the page parsed again. The page keeps its own two scripts (the
// colour scheme in the head, the height report in the body before the root)
// and nothing else: no script, frame or object inside the root, no event
// attribute and no second root anywhere.

#include "fuzz/fuzz_require.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/utils/html_sanitizer.h"
#include "vondi_common/widgets/html/summary_html.h"

#include <gumbo.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using fuzzing::require;

namespace {

struct Census {
    int scripts = 0;
    int roots = 0;
    bool foreignInRoot = false;
    bool eventAttribute = false;
};

void walk(const GumboNode* node, bool inRoot, Census& census) {
    std::vector<std::pair<const GumboNode*, bool>> stack{{node, inRoot}};
    while (!stack.empty()) {
        auto [n, within] = stack.back();
        stack.pop_back();
        if (n->type != GUMBO_NODE_ELEMENT && n->type != GUMBO_NODE_TEMPLATE && n->type != GUMBO_NODE_DOCUMENT) continue;
        const GumboVector& children =
            n->type == GUMBO_NODE_DOCUMENT ? n->v.document.children : n->v.element.children;
        if (n->type != GUMBO_NODE_DOCUMENT) {
            const GumboElement& e = n->v.element;
            bool isRoot = false;
            for (unsigned i = 0; i < e.attributes.length; ++i) {
                const auto* a = static_cast<const GumboAttribute*>(e.attributes.data[i]);
                const std::string name = a->name;
                if (name.size() >= 2 && (name[0] == 'o' || name[0] == 'O') && (name[1] == 'n' || name[1] == 'N')) {
                    census.eventAttribute = true;
                }
                if (name == "id" && std::string(a->value) == vondi::kSummaryRootId) isRoot = true;
            }
            if (isRoot) ++census.roots;
            if (e.tag == GUMBO_TAG_SCRIPT || e.tag_namespace != GUMBO_NAMESPACE_HTML) {
                if (e.tag == GUMBO_TAG_SCRIPT) ++census.scripts;
                if (within) census.foreignInRoot = true;
            }
            if (within && (e.tag == GUMBO_TAG_IFRAME || e.tag == GUMBO_TAG_OBJECT || e.tag == GUMBO_TAG_EMBED ||
                           e.tag == GUMBO_TAG_BASE || e.tag == GUMBO_TAG_META || e.tag == GUMBO_TAG_FORM ||
                           e.tag == GUMBO_TAG_FRAME || e.tag == GUMBO_TAG_LINK)) {
                census.foreignInRoot = true;
            }
            within = within || isRoot;
            if (n->type == GUMBO_NODE_TEMPLATE && within) census.foreignInRoot = true;
        }
        for (unsigned i = 0; i < children.length; ++i) {
            stack.push_back({static_cast<const GumboNode*>(children.data[i]), within});
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const vondi::AppThemeData theme = [] {
        vondi::AppThemeData t;
        t.brightness = vondi::Brightness::dark;
        return t;
    }();
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string fragment = vondi::sanitizeSummaryHtml(input);
    const std::string page = vondi::summaryHtmlDocument(theme, fragment, {}, true, 0);
    GumboOutput* output = gumbo_parse(page.c_str());
    Census census;
    walk(output->document, false, census);
    gumbo_destroy_output(&kGumboDefaultOptions, output);
    require(census.scripts == 2, "a script came through", input);
    require(census.roots == 1, "a second root came through", input);
    require(!census.foreignInRoot, "a script, frame or foreign element came through", input);
    require(!census.eventAttribute, "an event attribute came through", input);
    return 0;
}
