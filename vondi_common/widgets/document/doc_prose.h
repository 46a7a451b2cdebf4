#pragma once

// Markdown prose from the agent with inline and display TeX and its internal
// record ids turned into reference links. Raw HTML shows as text, images as
// their alt text, and only reference links do anything when tapped.

#include "engine/async/subscription.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/widgets/document/doc_references.h"
#include "vondi_common/widgets/markdown/markdown_blocks.h"

#include <gtkmm/box.h>

#include <memory>
#include <optional>
#include <string>

namespace vondi {

class DocProse : public Gtk::Box {
public:
    static constexpr std::string_view kReferenceScheme = "quillory-reference:";

    explicit DocProse(std::string text, std::optional<TextStyle> style = std::nullopt);
    ~DocProse() override;
    void setText(std::string text);
    void setStyle(std::optional<TextStyle> style);
    // Builds now; otherwise the first build waits until it is inside a window.
    void rebuild();

    // What the last build showed: the rewritten markdown and its blocks.
    const std::string& markdown() const { return markdown_; }
    const MarkdownDocument& document() const { return document_; }
    int buildCount() const { return builds_; }

    // The style sheet prose uses over the theme.
    static MarkdownStyleSheet styleSheet(const Gtk::Widget& widget, const std::optional<TextStyle>& style);
    // The rewrite of internal ids for a resolver (null: none answers).
    static std::string withReferences(const std::string& text, const DocResolve* resolve);

protected:
    void on_hierarchy_changed(Gtk::Widget* previous) override;

private:
    void applyScope();
    void rebuildIfMoved();
    void tapLink(const std::string& href);

    std::string text_;
    std::optional<TextStyle> style_;
    std::string markdown_;
    MarkdownDocument document_;
    std::shared_ptr<const DocResolve> resolve_;
    engine::Subscription scopeListener_;
    engine::Subscription themeListener_;
    bool selectable_ = false;
    ColorScheme builtScheme_;
    TextTheme builtText_;
    int builds_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vondi
