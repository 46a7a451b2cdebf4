// Report, Section, Column, Row, Text, Paragraph, Spacer, the bullet and
// numbered lists, Callout, Badge, CodeBlock and ActionButton.

#include "vondi_common/remote_ui/components/remote_ui_component_parts.h"
#include "vondi_common/remote_ui/components/remote_ui_components.h"
#include "vondi_common/remote_ui/remote_ui_readers.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/prose.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/document/doc_callout.h"
#include "vondi_common/widgets/document/doc_formula.h"
#include "vondi_common/widgets/document/doc_prose.h"
#include "vondi_common/widgets/document/doc_tag.h"
#include "vondi_common/widgets/document/doc_text.h"
#include "vondi_common/widgets/document/doc_tone.h"

#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <cctype>

namespace vondi::remote_ui {

namespace {

// The document's title and subtitle over its children, on the surface colour.
class ReportView : public DocBox {
public:
    ReportView() {
        set_name("Report");
        set_hexpand(true);
        // The margins sit on inner_ and not on the view itself, so the surface fill set below also
        // covers the space around the content.
        inner_.set_margin_start(24);
        inner_.set_margin_top(22);
        inner_.set_margin_end(24);
        inner_.set_margin_bottom(32);
        title_ = Gtk::manage(new DocText(""));
        title_->set_name("report_title");
        subtitle_ = Gtk::manage(new DocText(""));
        subtitle_->set_name("report_subtitle");
        subtitle_->set_margin_top(5);
        header_.set_name("report_header");
        header_.set_margin_bottom(20);
        header_.pack_start(*title_, false, false);
        header_.pack_start(*subtitle_, false, false);
        // Keeps a show_all on an ancestor from revealing the header or subtitle that update has
        // hidden.
        header_.set_no_show_all(true);
        subtitle_->set_no_show_all(true);
        inner_.pack_start(header_, false, false);
        inner_.pack_start(children_, false, false);
        pack_start(inner_, true, true);
        // Colours and text styles are set only in this callback, while update sets texts and
        // visibility. The callback uses title_ and subtitle_, so both must exist before it is
        // made.
        follow_ = std::make_unique<DocThemeFollow>(*this, [this](const AppThemeData& theme) {
            setLook({.fill = theme.colorScheme.surface});
            title_->setOptions({.style = theme.textTheme.headlineSmall.withWeight(700),
                                .color = theme.colorScheme.onSurface});
            subtitle_->setOptions({.style = theme.textTheme.bodyMedium, .color = theme.colorScheme.onSurfaceVariant});
        });
    }
    // Runs at each build on the same view: it refills the header and the children box and leaves
    // the frame made in the constructor alone.
    void update(const RemoteUiDataSource& source, std::vector<Gtk::Widget*> children) {
        const std::optional<std::string> title = source.text({"title"});
        const std::optional<std::string> subtitle = source.text({"subtitle"});
        header_.set_visible(title || subtitle);
        if (title || subtitle) {
            // A report with only a subtitle still gets a title line, with "Assessment" standing
            // in.
            const std::string shown = title ? *title : "Assessment";
            if (title_->visibleText() != shown) title_->setText(shown);
            // header_ is left out of show_all, so a show_all from above stops there and does not
            // reach the title; it is shown from here instead.
            title_->show_all();
        }
        // A subtitle made only of whitespace is hidden, though its presence still counts for
        // showing the header above.
        subtitle_->set_visible(isNonBlank(subtitle));
        if (isNonBlank(subtitle) && subtitle_->visibleText() != *subtitle) subtitle_->setText(*subtitle);
        placeChildren(children_, children);
    }

private:
    Gtk::Box inner_{Gtk::ORIENTATION_VERTICAL};
    Gtk::Box header_{Gtk::ORIENTATION_VERTICAL};
    Gtk::Box children_{Gtk::ORIENTATION_VERTICAL, 20};
    DocText* title_;
    DocText* subtitle_;
    // Declared last, so it is destroyed first and its callback, which holds this, goes before the
    // boxes it works on.
    std::unique_ptr<DocThemeFollow> follow_;
};

// A titled group of children closed by a faint rule.
class SectionView : public Gtk::Box {
public:
    // Built once and filled by update, as ReportView is, but the view is a plain box without a
    // fill and ends in a rule below the children.
    SectionView() : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
        set_name("Section");
        set_hexpand(true);
        title_ = Gtk::manage(new DocText(""));
        title_->set_name("section_title");
        subtitle_ = Gtk::manage(new DocText(""));
        subtitle_->set_name("section_subtitle");
        subtitle_->set_margin_top(3);
        header_.set_name("section_header");
        header_.set_margin_bottom(12);
        header_.pack_start(*title_, false, false);
        header_.pack_start(*subtitle_, false, false);
        // update decides on the visibility of each of these three, so a show_all from above must
        // pass them by.
        for (Gtk::Widget* widget : std::initializer_list<Gtk::Widget*>{&header_, title_, subtitle_})
            widget->set_no_show_all(true);
        rule_.set_name("section_divider");
        // An empty box has no height of its own; the request of 1 is what makes the line visible
        // once the callback below gives it a fill.
        rule_.set_size_request(-1, 1);
        rule_.set_margin_top(4);
        pack_start(header_, false, false);
        pack_start(children_, false, false);
        pack_start(rule_, false, false);
        follow_ = std::make_unique<DocThemeFollow>(*this, [this](const AppThemeData& theme) {
            rule_.setLook({.fill = withOpacity(theme.colorScheme.outlineVariant, 0.7)});
            title_->setOptions({.style = theme.textTheme.titleMedium.withWeight(700)});
            subtitle_->setOptions({.style = theme.textTheme.bodySmall, .color = theme.colorScheme.onSurfaceVariant});
        });
    }
    void update(const RemoteUiDataSource& source, std::vector<Gtk::Widget*> children) {
        const std::optional<std::string> title = source.text({"title"});
        const std::optional<std::string> subtitle = source.text({"subtitle"});
        header_.set_visible(title || subtitle);
        title_->set_visible(title.has_value());
        // The text is set only when it differs from what is shown, so a rebuild with the same
        // title leaves the widget's text alone.
        if (title && title_->visibleText() != *title) title_->setText(*title);
        if (title) title_->show_all();
        subtitle_->set_visible(isNonBlank(subtitle));
        if (isNonBlank(subtitle)) {
            if (subtitle_->visibleText() != *subtitle) subtitle_->setText(*subtitle);
            subtitle_->show_all();
        }
        placeChildren(children_, children);
    }
    // Refers to a member of this view, so the reference must not be kept beyond the section's
    // life.
    DocBox& rule() { return rule_; }

private:
    Gtk::Box header_{Gtk::ORIENTATION_VERTICAL};
    Gtk::Box children_{Gtk::ORIENTATION_VERTICAL, 12};
    DocBox rule_;
    DocText* title_;
    DocText* subtitle_;
    std::unique_ptr<DocThemeFollow> follow_;
};

// View needs a default constructor and an update that takes the source and the children.
template <class View>
RemoteUiBuilder containerBuilder() {
    return [](Gtk::Widget* existing, RemoteUiBuild& build) -> Gtk::Widget* {
        // A view of the same type is updated in place and keeps its header and children boxes.
        // Null or a widget of another type gives a new view, which then goes through the same
        // update.
        auto* view = dynamic_cast<View*>(existing);
        if (!view) view = Gtk::manage(new View());
        view->update(build.source(), build.children({"children"}));
        return view;
    };
}

// Copies the trimmed part into a string of its own, so the result does not depend on the text
// passed in staying alive.
std::string trimmed(std::string_view text) { return std::string(trimWhitespace(text)); }

// Paragraphs and list items, markers included.
constexpr double kProseLineHeight = 1.45;

// The text after "formula:" (any case) when the trimmed text starts with it
// and something follows.
std::optional<std::string> formulaBody(const std::string& text) {
    // "  Formula: a = b " gives "a = b". "formula:" with nothing behind it gives none, so the
    // paragraph shows it as ordinary prose.
    const std::string whole = trimmed(text);
    static constexpr std::string_view prefix = "formula:";
    // Without this test the loop below would read past the end of a text shorter than the prefix.
    if (whole.size() < prefix.size()) return std::nullopt;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        // Only the text is lowered, so the prefix itself has to stay in lower case.
        if (std::tolower(static_cast<unsigned char>(whole[i])) != prefix[i]) return std::nullopt;
    }
    std::string rest = trimmed(std::string_view(whole).substr(prefix.size()));
    if (rest.empty()) return std::nullopt;
    return rest;
}

// The equality counts toward that of ParagraphRead: changing the text or style word of one span is
// enough to make the whole paragraph again.
struct ParagraphSpan {
    std::string text;
    std::optional<std::string> style;
    friend bool operator==(const ParagraphSpan&, const ParagraphSpan&) = default;
};

// Starts from the paragraph's base style and changes only what the style word asks for. An absent
// or unknown word leaves the span in the base style, and the words cannot be combined, since the
// whole text is compared.
DocTextPart spanPart(const ParagraphSpan& span, const TextStyle& base, const AppThemeData& theme) {
    DocTextPart part{.style = base, .text = span.text};
    const std::string style = span.style.value_or("");
    if (style == "bold") {
        part.style = base.withWeight(700);
    } else if (style == "italic") {
        part.italic = true;
    } else if (style == "code") {
        // The style is optional in the part, but it was set from base above, so it can be reached
        // through the arrow here.
        part.style->fontFamily = "monospace";
        part.background = theme.colorScheme.surfaceContainerHighest;
    } else if (style == "muted") {
        part.style = base.withColor(theme.colorScheme.onSurfaceVariant);
    }
    return part;
}

Argb toneColor(DocTone tone, const AppThemeData& theme) {
    switch (tone) {
    case DocTone::neutral: return theme.colorScheme.onSurfaceVariant;
    case DocTone::info: return theme.colorScheme.primary;
    case DocTone::success: return semanticColors(theme).success;
    case DocTone::warning: return semanticColors(theme).warning;
    case DocTone::critical: return theme.colorScheme.error;
    }
    // Covers a value outside the tones listed above and gives it the neutral colour.
    return theme.colorScheme.onSurfaceVariant;
}

// The texts of a list of maps with "text", or of texts.
std::vector<std::string> itemTexts(const RemoteUiDataSource& source, const char* argument) {
    std::vector<std::string> texts;
    for (std::size_t i = 0, n = source.length({argument}); i < n; ++i) {
        // An entry that yields no text in either form still adds an empty string. The list keeps
        // the document's length, so in a numbered list the items after it keep their numbers.
        if (auto text = source.text({argument, i, "text"})) texts.push_back(*text);
        else texts.push_back(source.text({argument, i}).value_or(""));
    }
    return texts;
}

// The button and the event it fires, which a data update may bind anew.
class ActionButtonView : public Gtk::Button {
public:
    ActionButtonView() {
        set_name("ActionButton");
        set_halign(Gtk::ALIGN_START);
        set_relief(Gtk::RELIEF_NONE);
        auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
        icon_ = docIcon(0xE04D, 16);
        icon_->set_name("action_button_icon");
        row->pack_start(*icon_, false, false);
        label_.set_name("action_button_label");
        row->pack_start(label_, false, false);
        add(*row);
        // Connected once for the life of the button. handler_ is read at the time of the click, so
        // update can bind another event without touching the signal.
        signal_clicked().connect([this] {
            if (handler_) handler_->fire();
        });
        // The callback styles icon_ and label_, so it is made after both are in place.
        follow_ = std::make_unique<DocThemeFollow>(*this, [this](const AppThemeData& theme) {
            setLabelTextStyle(label_, theme.textTheme.labelLarge, theme.colorScheme.primary);
            setDocInk(*icon_, theme.colorScheme.primary);
        });
    }
    void update(const RemoteUiDataSource& source) {
        // Taken anew at each update, so the event belongs to the latest document data. With no
        // onPressed this becomes none, which also clears a handler left from an earlier build.
        handler_ = source.handler({"onPressed"});
        const std::string label = source.text({"label"}).value_or("Open");
        if (label_.get_text() != label) label_.set_text(label);
        // A button without an event stays visible but cannot be pressed.
        set_sensitive(handler_.has_value());
    }

private:
    Gtk::Widget* icon_;
    Gtk::Label label_;
    std::optional<RemoteUiHandler> handler_;
    std::unique_ptr<DocThemeFollow> follow_;
};

}  // namespace

RemoteUiBuilder reportBuilder() { return containerBuilder<ReportView>(); }
RemoteUiBuilder sectionBuilder() { return containerBuilder<SectionView>(); }

RemoteUiBuilder columnBuilder() {
    return [](Gtk::Widget* existing, RemoteUiBuild& build) -> Gtk::Widget* {
        // The cast accepts any Gtk::Box, and orientation, name and expansion are set only on a new
        // one. The caller must therefore hand back what this builder made before, or the box keeps
        // the look of another component.
        auto* box = dynamic_cast<Gtk::Box*>(existing);
        if (!box) {
            box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
            box->set_name("Column");
            box->set_hexpand(true);
        }
        // Set at each build, since the gap may change while the box stays. An absent gap gives 10,
        // -3 gives 0 and 7.9 is cut to 7; the upper bound in documentGap keeps the cast within
        // int.
        box->set_spacing(static_cast<int>(documentGap(numberValue(build.source(), {"gap"}), 10)));
        placeChildren(*box, build.children({"children"}));
        return box;
    };
}

RemoteUiBuilder rowBuilder() {
    return [](Gtk::Widget* existing, RemoteUiBuild& build) -> Gtk::Widget* {
        const RemoteUiDataSource& source = build.source();
        auto* box = dynamic_cast<Gtk::Box*>(existing);
        if (!box) {
            box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
            box->set_name("Row");
            // Gives all children the same width whatever their natural sizes; together with the
            // expand passed to placeChildren they share the full length of the row.
            box->set_homogeneous(true);
            box->set_hexpand(true);
        }
        box->set_spacing(static_cast<int>(documentGap(numberValue(source, {"gap"}), 12)));
        const std::string align = source.text({"align"}).value_or("");
        // An absent or unknown word aligns the children to the top.
        const Gtk::Align valign = align == "center" ? Gtk::ALIGN_CENTER
                                  : align == "end"  ? Gtk::ALIGN_END
                                                    : Gtk::ALIGN_START;
        const std::vector<Gtk::Widget*> children = build.children({"children"});
        // Applied to each child at each build: the align word may have changed, and a child may be
        // new. It is not left to placeChildren, which returns early when the list is the same.
        for (Gtk::Widget* child : children) child->set_valign(valign);
        placeChildren(*box, children, true);
        return box;
    };
}

namespace {
// The equality decides in LeafHolder whether the widget made earlier can stay, so whatever the
// look of a Text depends on, apart from the theme, must be a field here.
struct TextRead {
    std::string value, variant;
    friend bool operator==(const TextRead&, const TextRead&) = default;
};
}  // namespace

RemoteUiBuilder textBuilder() {
    return [](Gtk::Widget* existing, RemoteUiBuild& build) -> Gtk::Widget* {
        const RemoteUiDataSource& source = build.source();
        // An absent value and an empty one read the same, so switching between them does not make
        // the widget again.
        TextRead read{source.text({"value"}).value_or(""), source.text({"variant"}).value_or("")};
        // The make function captures nothing and works only from the read and the theme.
        // LeafHolder keeps it and calls it again when the colour scheme changes, so it must not
        // hold references to this build.
        return leafWidget<TextRead>(existing, "Text", std::move(read), build.theme(),
                                [](const TextRead& read, const AppThemeData& theme) -> Gtk::Widget* {
                                    const TextTheme& type = theme.textTheme;
                                    // An absent or unknown variant gets the body style.
                                    const TextStyle style = read.variant == "title"     ? type.titleLarge.withWeight(700)
                                                            : read.variant == "heading" ? type.titleMedium.withWeight(700)
                                                            : read.variant == "label"   ? type.labelLarge
                                                                                        : type.bodyMedium;
                                    auto* prose = Gtk::manage(new DocProse(read.value, style));
                                    prose->set_name("text_prose");
                                    return prose;
                                });
    };
}

namespace {
// One of spans and text is filled and the other stays empty; spanned tells which. Both count in
// the equality, so changing from one form to the other makes the paragraph again.
struct ParagraphRead {
    bool spanned = false;
    std::vector<ParagraphSpan> spans;
    std::string text;
    friend bool operator==(const ParagraphRead&, const ParagraphRead&) = default;
};
}  // namespace

RemoteUiBuilder paragraphBuilder() {
    return [](Gtk::Widget* existing, RemoteUiBuild& build) -> Gtk::Widget* {
        const RemoteUiDataSource& source = build.source();
        ParagraphRead read;
        // A list with at least one span wins, and the text argument is then not read. An empty or
        // absent list falls back to text.
        if (const std::size_t n = source.length({"spans"}); n > 0) {
            read.spanned = true;
            for (std::size_t i = 0; i < n; ++i) {
                ParagraphSpan span;
                // A span can be a map with a text or a bare text; one that yields neither stays in
                // the list as an empty span.
                if (auto text = source.text({"spans", i, "text"})) span.text = *text;
                else span.text = source.text({"spans", i}).value_or("");
                span.style = source.text({"spans", i, "style"});
                read.spans.push_back(std::move(span));
            }
        } else {
            read.text = source.text({"text"}).value_or("");
        }
        return leafWidget<ParagraphRead>(
            existing, "Paragraph", std::move(read), build.theme(),
            [](const ParagraphRead& read, const AppThemeData& theme) -> Gtk::Widget* {
                // Shared by all three forms below, so spans, formula steps and prose keep the same
                // size and line height.
                const TextStyle base = theme.textTheme.bodyMedium.withLineHeight(kProseLineHeight);
                if (read.spanned) {
                    std::vector<DocTextPart> parts;
                    for (const ParagraphSpan& span : read.spans) parts.push_back(spanPart(span, base, theme));
                    auto* text = Gtk::manage(new DocText(std::move(parts), {.style = base}));
                    text->set_name("paragraph_spans");
                    return text;
                }
                // Only unspanned text is tested for the prefix; a span that starts with "formula:"
                // is shown as it is.
                if (const std::optional<std::string> body = formulaBody(read.text)) {
                    auto* block = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
                    block->set_name("paragraph_formula");
                    block->set_halign(Gtk::ALIGN_START);
                    auto* caption = Gtk::manage(new Gtk::Label("Formula", Gtk::ALIGN_START));
                    caption->set_name("paragraph_formula_caption");
                    setLabelTextStyle(*caption, theme.textTheme.labelSmall, theme.colorScheme.onSurfaceVariant);
                    block->pack_start(*caption, false, false);
                    auto* formula = Gtk::manage(new DocFormula({.steps = DocFormula::stepsOf(*body), .style = base}));
                    formula->set_name("paragraph_formula_steps");
                    formula->set_margin_top(2);
                    block->pack_start(*formula, false, false);
                    return block;
                }
                // Tidying applies to plain prose alone: spans and formula bodies are handed to
                // their widgets without it.
                auto* prose = Gtk::manage(new DocProse(tidyProse(read.text, {.keepInternalIds = true}), base));
                prose->set_name("paragraph_prose");
                return prose;
            });
    };
}

RemoteUiBuilder spacerBuilder() {
    return [](Gtk::Widget* existing, RemoteUiBuild& build) -> Gtk::Widget* {
        // Any existing widget is taken without a cast, as only its size request changes; it must
        // be the one this builder made earlier.
        Gtk::Widget* box = existing;
        if (!box) {
            box = Gtk::manage(new Gtk::Box());
            box->set_name("Spacer");
        }
        // The fraction is cut before the test below, so a height of 0.5 becomes 0 and is treated
        // as no request at all. An absent height gives 12.
        const int height = static_cast<int>(documentGap(numberValue(build.source(), {"height"}), 12));
        // GTK reads a request of 0 as 1; an empty box asks for nothing by itself.
        box->set_size_request(-1, height > 0 ? height : -1);
        return box;
    };
}

namespace {
using ItemListRead = std::vector<std::string>;
}  // namespace

RemoteUiBuilder itemListBuilder(bool ordered) {
    // ordered is captured by value here and again in the make function, since both run after
    // itemListBuilder has returned.
    return [ordered](Gtk::Widget* existing, RemoteUiBuild& build) -> Gtk::Widget* {
        return leafWidget<ItemListRead>(
            existing, ordered ? "NumberedList" : "BulletList", itemTexts(build.source(), "items"), build.theme(),
            [ordered](const ItemListRead& items, const AppThemeData& theme) -> Gtk::Widget* {
                // A null child makes the holder hide itself, so an empty list takes no room and no
                // spacing in its parent. The holder stays in place and shows again once items
                // arrive.
                if (items.empty()) return nullptr;
                auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
                const TextStyle style = theme.textTheme.bodyMedium.withLineHeight(kProseLineHeight);
                for (std::size_t i = 0; i < items.size(); ++i) {
                    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
                    row->set_name("list_item");
                    row->set_margin_bottom(5);
                    // Numbers count from 1 while the index counts from 0, so items[0] is marked
                    // "1.".
                    auto* marker = Gtk::manage(new Gtk::Label(ordered ? std::to_string(i + 1) + "." : "\u2022"));
                    marker->set_name("list_marker");
                    marker->set_xalign(0);
                    marker->set_valign(Gtk::ALIGN_START);
                    // The same minimum width for each marker lines up the texts beside them. It is
                    // only a minimum: a wider marker pushes its own text further in.
                    marker->set_size_request(ordered ? 26 : 18, -1);
                    setLabelTextStyle(*marker, style, theme.colorScheme.onSurfaceVariant);
                    row->pack_start(*marker, false, false);
                    auto* text = Gtk::manage(new DocProse(items[i], style));
                    text->set_name("list_text");
                    text->set_valign(Gtk::ALIGN_START);
                    // The text takes all the width the marker leaves, which gives long items the
                    // room to wrap in.
                    row->pack_start(*text, true, true);
                    column->pack_start(*row, false, false);
                }
                return column;
            });
    };
}

namespace {
// Holds the parsed tone and not the word it came from, so two words that parse to the same tone do
// not make the callout again.
struct CalloutRead {
    DocTone tone = DocTone::info;
    std::optional<std::string> title, body;
    friend bool operator==(const CalloutRead&, const CalloutRead&) = default;
};
}  // namespace

RemoteUiBuilder calloutBuilder() {
    return [](Gtk::Widget* existing, RemoteUiBuild& build) -> Gtk::Widget* {
        const RemoteUiDataSource& source = build.source();
        CalloutRead read;
        std::optional<std::string> toneWord = source.text({"tone"});
        // severity is read only when tone is absent. A tone word that means nothing to the parser
        // does not bring severity in.
        if (!toneWord) toneWord = source.text({"severity"});
        read.tone = parseDocTone(toneWord, DocTone::info);
        read.title = source.text({"title"});
        read.body = source.text({"body"});
        // text is read only when the document gives no body, so with both present body is the one
        // shown.
        if (!read.body) read.body = source.text({"text"});
        return leafWidget<CalloutRead>(existing, "Callout", std::move(read), build.theme(),
                                [](const CalloutRead& read, const AppThemeData&) -> Gtk::Widget* {
                                    // No colours are passed and the theme goes unused here; the
                                    // callout gets just the tone and the texts.
                                    auto* callout = Gtk::manage(
                                        new DocCallout({.tone = read.tone, .title = read.title, .body = read.body}));
                                    callout->set_name("callout_box");
                                    return callout;
                                });
    };
}

namespace {
// Compares the resolved icon and tone, not the document's words, so a change of word with the same
// result keeps the tag.
struct BadgeRead {
    std::string label;
    std::optional<char32_t> icon;
    DocTone tone = DocTone::neutral;
    friend bool operator==(const BadgeRead&, const BadgeRead&) = default;
};
}  // namespace

RemoteUiBuilder badgeBuilder() {
    return [](Gtk::Widget* existing, RemoteUiBuild& build) -> Gtk::Widget* {
        const RemoteUiDataSource& source = build.source();
        const std::optional<std::string> icon = source.text({"icon"});
        // The view passed to namedIcon points into icon, which lives until the end of this build;
        // the read keeps only the resulting code point, so nothing refers to the text later.
        BadgeRead read{source.text({"label"}).value_or(""), namedIcon(icon ? std::optional<std::string_view>(*icon) : std::nullopt),
                  parseDocTone(source.text({"tone"}), DocTone::neutral)};
        return leafWidget<BadgeRead>(existing, "Badge", std::move(read), build.theme(),
                                [](const BadgeRead& read, const AppThemeData& theme) -> Gtk::Widget* {
                                    // The colour is worked out here and not stored in the read. It
                                    // stays right after a theme change because LeafHolder runs
                                    // this again when the colour scheme differs.
                                    auto* tag = Gtk::manage(new DocTag(
                                        {.label = read.label, .icon = read.icon, .color = toneColor(read.tone, theme)}));
                                    tag->set_name("badge_tag");
                                    tag->set_halign(Gtk::ALIGN_START);
                                    return tag;
                                });
    };
}

namespace {
using CodeBlockRead = std::string;
}  // namespace

RemoteUiBuilder codeBlockBuilder() {
    return [](Gtk::Widget* existing, RemoteUiBuild& build) -> Gtk::Widget* {
        return leafWidget<CodeBlockRead>(
            existing, "CodeBlock", build.source().text({"text"}).value_or(""), build.theme(),
            [](const CodeBlockRead& text, const AppThemeData& theme) -> Gtk::Widget* {
                const ColorScheme& colors = theme.colorScheme;
                auto* box = Gtk::manage(new DocBox());
                box->set_name("code_block_box");
                box->setLook({.fill = colors.surfaceContainerHighest, .border = colors.outlineVariant,
                              .borderWidth = 1, .radius = 4});
                auto* scroll = Gtk::manage(new Gtk::ScrolledWindow());
                scroll->set_name("code_block_scroll");
                // Long lines scroll sideways. With no vertical scrolling the block has to be as
                // tall as its text, so no line is hidden inside it.
                scroll->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
                scroll->set_propagate_natural_height(true);
                // Plain text: the label never reads markup and never wraps.
                auto* label = Gtk::manage(new Gtk::Label());
                label->set_name("code_block_text");
                label->set_use_markup(false);
                label->set_text(text);
                label->set_line_wrap(false);
                label->set_xalign(0);
                // Lets the reader select the code and copy it.
                label->set_selectable(true);
                // style is a copy of the theme's, so changing its font family leaves the theme as
                // it is.
                TextStyle style = theme.textTheme.bodySmall.withLineHeight(1.5);
                style.fontFamily = "monospace";
                setLabelTextStyle(*label, style, colors.onSurface);
                // The margins belong to the label inside the scrolled area, so they move along
                // with the text; the box's border stays where it is.
                label->set_margin_start(12);
                label->set_margin_end(12);
                label->set_margin_top(10);
                label->set_margin_bottom(10);
                // A label cannot scroll by itself, so GTK puts a viewport between it and the
                // scrolled window; the label's direct parent is that viewport.
                scroll->add(*label);
                box->pack_start(*scroll, true, true);
                return box;
            });
    };
}

RemoteUiBuilder actionButtonBuilder() {
    return [](Gtk::Widget* existing, RemoteUiBuild& build) -> Gtk::Widget* {
        // The button is kept and updated in place, not made again through a LeafHolder. update
        // runs even when the label is the same, because the handler has to be renewed at each
        // build.
        auto* button = dynamic_cast<ActionButtonView*>(existing);
        if (!button) button = Gtk::manage(new ActionButtonView());
        button->update(build.source());
        return button;
    };
}

}  // namespace vondi::remote_ui
