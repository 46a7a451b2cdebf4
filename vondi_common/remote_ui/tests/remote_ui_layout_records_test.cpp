// The layout, text, record, field, summary, tab and collapsible components in
// documents from the test compiler, over the product's library.

#include "testing/loop.h"
#include "testing/fake_structured_documents.h"
#include "testing/remote_ui_compiler.h"
#include "testing/widgets.h"
#include "engine/ui/overlay_layer.h"
#include "vondi_common/remote_ui/components/remote_ui_component_parts.h"
#include "vondi_common/remote_ui/components/remote_ui_components.h"
#include "vondi_common/remote_ui/remote_ui_document_view.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/json.h"
#include "vondi_common/widgets/document/doc_callout.h"
#include "vondi_common/widgets/document/doc_field_rows.h"
#include "vondi_common/widgets/document/doc_folded_list.h"
#include "vondi_common/widgets/document/doc_formula.h"
#include "vondi_common/widgets/document/doc_ledger_line.h"
#include "vondi_common/widgets/document/doc_metric.h"
#include "vondi_common/widgets/document/doc_prose.h"
#include "vondi_common/widgets/document/doc_record_list.h"
#include "vondi_common/widgets/document/doc_section.h"
#include "vondi_common/widgets/document/doc_tag.h"
#include "vondi_common/widgets/document/doc_text.h"
#include "vondi_common/widgets/document/doc_tone.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace layout_records_test {

using namespace vondi;
using testing_support::findAllByName;
using testing_support::findByName;
using testing_support::findLabelByText;
using testing_support::pumpUntil;
using testing_support::pumpUntilIdle;

// Builds a whole document whose root is one library widget. Both strings are pasted in unescaped,
// so args must already be valid JSON and any quote within it must be escaped by the caller.
std::string rootOf(const std::string& component, const std::string& args) {
    return R"({"imports": ["quillory"], "components": {"root": {"$": "widget", "name": ")" + component +
           R"(", "args": )" + args + "}}}";
}

// Builds one widget node without the document around it, for use in a children list. Nodes nest by
// passing the result of one call within the args of another.
std::string widget(const std::string& component, const std::string& args = "{}") {
    return R"({"$": "widget", "name": ")" + component + R"(", "args": )" + args + "}";
}

// The event name must be among those that show() declares to the compiler. The argument "from" is
// there so that tests can tell whether the document's own arguments survive next to those a
// component adds.
const char* const kOpen = R"({"$": "event", "name": "open", "args": {"from": "doc"}})";

// What a widget shows as text, whatever it is drawn with.
std::string shownText(Gtk::Widget* widget) {
    // The casts are tried in turn, and an unknown widget yields a marker string, so that a wrong
    // type fails a comparison visibly instead of looking empty. For prose it is the markdown
    // source that comes back, not the drawn text.
    if (auto* label = dynamic_cast<Gtk::Label*>(widget)) return label->get_text();
    if (auto* text = dynamic_cast<DocText*>(widget)) return text->visibleText();
    if (auto* prose = dynamic_cast<DocProse*>(widget)) return prose->markdown();
    return "<not text>";
}

// Leaves out texts that are hidden themselves or have a hidden ancestor. The pages of a Gtk::Stack
// that are not on top still count as visible in this sense, so tab tests search below the visible
// child.
std::vector<std::string> textsNamed(Gtk::Widget& root, const char* name) {
    std::vector<std::string> texts;
    for (Gtk::Widget* widget : findAllByName(root, name))
        if (widget->is_visible()) texts.push_back(shownText(widget));
    return texts;
}

// Stricter than is_visible: the widget must be mapped as well. Null counts as not shown, so a
// header that was never built and one that is hidden pass the same check.
bool isShown(Gtk::Widget* widget) { return widget && widget->get_is_drawable(); }

// Shows one compiled document at a time in a scrolled window. show() compiles and lays out a new
// view, updateData() gives the current view other datasets, and events sent by the document gather
// in events_, which eventArg() and eventKeys() read. The view belongs to the scrolled window;
// view_ only points to it.
class RemoteUiLayoutRecordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        static const bool fonts = registerIconFonts(REMOTE_UI_TEST_FONTS_DIR);
        (void)fonts;
        container_ = std::make_shared<engine::ProviderContainer>();
        scope_ = std::make_unique<engine::ListenerScope>(*container_);
        window_ = std::make_unique<Gtk::Window>();
        window_->set_default_size(700, 900);
        window_->add(layer_);
        layer_.setContent(scroll_);
    }
    void TearDown() override {
        // The window goes first and the loop is drained before the scope is released, so queued
        // widget work still finds it.
        window_->hide();
        window_.reset();
        pumpUntilIdle();
        scope_.reset();
    }
    RemoteUiDocumentView& show(const std::string& json, const std::string& surface = "assessment.summary",
                               const std::string& data = "{}") {
        // The scrolled window holds one child, so the earlier view is taken out first. Tests
        // finish with one returned view before they ask for the next.
        if (view_) scroll_.remove();
        RemoteUiDocumentViewInputs in;
        // The surface is fixed when the document is compiled, which is why a test that compares
        // surfaces has to compile again for each. "open" is the one event these documents may
        // send.
        in.document = testing_support::compileRemoteUiDocument(json, {.surface = surface, .events = {"open"}});
        in.data = dataOf(data);
        in.onEvent = [this](const std::string& name, const RemoteUiMap& args) { events_.emplace_back(name, args); };
        // Kept so that updateData() can pass the identical document and change nothing but the
        // data.
        document_ = in.document;
        view_ = Gtk::manage(new RemoteUiDocumentView(scope_->ref(), std::move(in)));
        scroll_.add(*view_);
        window_->show_all();
        // An unallocated GTK widget has a width of 1, so this waits for the first real layout.
        pumpUntil([&] { return window_->get_mapped() && view_->get_allocated_width() > 1; });
        pumpUntilIdle();
        // A document that fails to render shows an error in place of its content; checked here, it
        // is reported at its cause and not as a row of missing widgets.
        EXPECT_FALSE(view_->showingError());
        return *view_;
    }
    // New datasets for the document shown.
    void updateData(const std::string& data) {
        RemoteUiDocumentViewInputs in;
        in.document = document_;
        in.data = dataOf(data);
        in.onEvent = [this](const std::string& name, const RemoteUiMap& args) { events_.emplace_back(name, args); };
        view_->update(std::move(in));
        pumpUntilIdle();
        EXPECT_FALSE(view_->showingError());
    }
    // Every top-level key of the JSON object becomes one dataset: an object with the key "tabs"
    // gives a dataset of that name, which a document reads through the path "tabs".
    static RemoteUiHostDataPtr dataOf(const std::string& json) {
        RemoteUiHostData data;
        const Json parsed = Json::parse(json);
        for (const auto& [key, value] : parsed.items()) data.emplace_back(key, RemoteUiHostValue::fromJson(value));
        return std::make_shared<const RemoteUiHostData>(std::move(data));
    }
    // Returns one marker when there is no such event and another when the argument is missing or
    // not text. An argument sent as an empty string thus remains distinct from one not sent at
    // all, which the record tap test depends on.
    std::string eventArg(std::size_t event, const std::string& key) {
        if (event >= events_.size()) return "<none>";
        for (const auto& [name, value] : events_[event].second)
            if (name == key && value.text()) return *value.text();
        return "<absent>";
    }
    // Sorted, so that comparisons do not depend on the order of the arguments. Unlike eventArg(),
    // it throws for an event that is not there.
    std::vector<std::string> eventKeys(std::size_t event) {
        std::vector<std::string> keys;
        for (const auto& [name, value] : events_.at(event).second) keys.push_back(name);
        std::sort(keys.begin(), keys.end());
        return keys;
    }

    std::shared_ptr<engine::ProviderContainer> container_;
    std::unique_ptr<engine::ListenerScope> scope_;
    std::unique_ptr<Gtk::Window> window_;
    engine::ui::OverlayLayer layer_;
    Gtk::ScrolledWindow scroll_;
    RemoteUiDocumentView* view_ = nullptr;
    RemoteUiDocument document_;
    // Grows over all views of a test; a test that counts events for each document has to clear it
    // in between.
    std::vector<std::pair<std::string, RemoteUiMap>> events_;
};

TEST_F(RemoteUiLayoutRecordsTest, ReportSectionAndTexts) {
    // No title nor subtitle: the children come first; a subtitle alone brings "Assessment".
    auto& bare = show(rootOf("Report", R"({"children": [)" + widget("Text", R"({"value": "First"})") + "]}"));
    EXPECT_FALSE(isShown(findByName(bare, "report_header")));
    EXPECT_EQ(textsNamed(bare, "text_prose"), std::vector<std::string>{"First"});
    auto& subtitled = show(rootOf("Report", R"({"subtitle": "North wing"})"));
    EXPECT_EQ(textsNamed(subtitled, "report_title"), std::vector<std::string>{"Assessment"});
    EXPECT_EQ(textsNamed(subtitled, "report_subtitle"), std::vector<std::string>{"North wing"});

    auto& section = show(rootOf("Section", R"({"title": "Scope", "subtitle": " ", "children": [)" +
                                               widget("Divider") + "]}"));
    EXPECT_EQ(textsNamed(section, "section_title"), std::vector<std::string>{"Scope"});
    // A subtitle of blanks is treated like none, though the key is present in the document.
    EXPECT_FALSE(isShown(findByName(section, "section_subtitle")));
    EXPECT_EQ(findByName(section, "section_header")->get_margin_bottom(), 12);
    auto* rule = dynamic_cast<DocBox*>(findByName(section, "section_divider"));
    ASSERT_NE(rule, nullptr);
    // The expected colour is worked out from the theme at the widget, so the check is about the
    // role and its opacity and not about one palette.
    EXPECT_EQ(rule->look().fill, withOpacity(appThemeOf(section).colorScheme.outlineVariant, 0.7));
    EXPECT_EQ(rule->get_margin_top(), 4);

    // The last variant is not a known word and still shows its text instead of nothing or an
    // error.
    for (const char* variant : {"title", "heading", "label", "other"}) {
        auto& text = show(rootOf("Text", std::string(R"({"value": "Hi", "variant": ")") + variant + "\"}"));
        EXPECT_EQ(textsNamed(text, "text_prose"), std::vector<std::string>{"Hi"}) << variant;
    }
}

TEST_F(RemoteUiLayoutRecordsTest, ParagraphsSpansFormulasAndLists) {
    // The prefix is recognised behind leading blanks, and what follows it becomes the formula.
    // With nothing after the prefix, as in the next document, the paragraph falls back to plain
    // prose.
    auto& formula = show(rootOf("Paragraph", R"({"text": "  Formula: A = L × W "})"));
    EXPECT_EQ(textsNamed(formula, "paragraph_formula_caption"), std::vector<std::string>{"Formula"});
    EXPECT_NE(findByName(formula, "paragraph_formula_steps"), nullptr);
    EXPECT_EQ(DocFormula::stepsOf("A = L × W"), std::vector<std::string>{"A = L × W"});
    auto& empty = show(rootOf("Paragraph", R"({"text": "formula:   "})"));
    EXPECT_EQ(findByName(empty, "paragraph_formula"), nullptr);
    EXPECT_NE(findByName(empty, "paragraph_prose"), nullptr);

    auto& spans = show(rootOf("Paragraph", R"({"text": "Ignored", "spans": [
        {"text": "B", "style": "bold"}, {"text": "I", "style": "italic"}, {"text": "C", "style": "code"},
        {"text": "M", "style": "muted"}, {"text": "U", "style": "Bold"}, "T"]})"));
    auto* text = dynamic_cast<DocText*>(findByName(spans, "paragraph_spans"));
    ASSERT_NE(text, nullptr);
    // Spans win over the paragraph's own text, and an entry that is a bare string counts as an
    // unstyled span. That makes six parts, joined in document order.
    EXPECT_EQ(text->visibleText(), "BICMUT");
    const auto& parts = text->spans().spans;
    ASSERT_EQ(parts.size(), 6u);
    const ColorScheme& colors = appThemeOf(spans).colorScheme;
    const TextStyle base = appThemeOf(spans).textTheme.bodyMedium.withLineHeight(1.45);
    EXPECT_EQ(parts[0].style->fontWeight, 700);
    EXPECT_TRUE(parts[1].italic);
    EXPECT_EQ(parts[2].style->fontFamily, "monospace");
    EXPECT_EQ(parts[2].background, colors.surfaceContainerHighest);
    EXPECT_EQ(parts[3].style->color, colors.onSurfaceVariant);
    // Compared with the base style as a whole, so the unknown style word is shown to leave weight,
    // family and colour alone.
    EXPECT_EQ(*parts[4].style, base);  // style words are case-sensitive
    EXPECT_FALSE(parts[4].italic);
    EXPECT_EQ(*parts[5].style, base);

    auto& numbered = show(rootOf("Column", R"({"children": [)" +
                                               widget("NumberedList", R"({"items": ["a", {"text": "b"}, "c"]})") + "," +
                                               widget("BulletList", R"({"items": ["x"]})") + "," +
                                               widget("NumberedList", R"({"items": []})") + "]}"));
    std::vector<int> widths;
    for (Gtk::Widget* marker : findAllByName(numbered, "list_marker")) {
        int w = 0, h = 0;
        // The requested width is read instead of the allocated one, because it is the fixed column
        // that lines the texts up: 26 for numbers and 18 for bullets.
        marker->get_size_request(w, h);
        widths.push_back(w);
    }
    // Tree order gives the three numbers first and then the bullet; the empty list adds no marker.
    EXPECT_EQ(textsNamed(numbered, "list_marker"), (std::vector<std::string>{"1.", "2.", "3.", "\u2022"}));
    EXPECT_EQ(widths, (std::vector<int>{26, 26, 26, 18}));
    EXPECT_EQ(textsNamed(numbered, "list_text"), (std::vector<std::string>{"a", "b", "c", "x"}));
    // The bullet list carries another name, so two numbered lists are found. The empty one is
    // still in the tree but hidden.
    std::vector<Gtk::Widget*> lists = findAllByName(numbered, "NumberedList");
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_FALSE(lists[1]->is_visible());
}

// The label a text widget draws with: itself or the first one inside it.
Gtk::Label* labelIn(Gtk::Widget* widget) {
    if (!widget) return nullptr;
    // Takes the first label in tree order, which is enough for texts that are drawn by a single
    // label.
    for (Gtk::Widget* w : testing_support::widgetTree(*widget))
        if (auto* label = dynamic_cast<Gtk::Label*>(w)) return label;
    return nullptr;
}

TEST_F(RemoteUiLayoutRecordsTest, ProseListsAndCodeLinesKeepTheirLineHeights) {
    // Narrow, so that the prose wraps.
    window_->resize(320, 600);
    const std::string text = "The stain was measured on the photo of the ceiling and rounded up to whole boards.";
    struct Case {
        std::string document;
        const char* name;
        double factor;
        bool wraps;
    } cases[] = {
        {rootOf("Paragraph", R"({"text": ")" + text + "\"}"), "paragraph_prose", 1.45, true},
        {rootOf("Paragraph", R"({"spans": [{"text": ")" + text + R"(", "style": "bold"}]})"), "paragraph_spans", 1.45, true},
        {rootOf("BulletList", R"({"items": [")" + text + "\"]}"), "list_text", 1.45, true},
        {rootOf("NumberedList", R"({"items": ["One"]})"), "list_marker", 1.45, false},
        {rootOf("CodeBlock", R"({"text": "a = 1\nb = 2"})"), "code_block_text", 1.5, true},
    };
    // The wraps flag really means two lines or more. The code block gets there through its newline
    // and not through wrapping, while the list marker stays on one line.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& doc = show(c.document);
        // The window may need some turns to reach its 320 pixels, and line counts taken before
        // that would belong to the wider layout. The limit of 340 leaves a little slack.
        pumpUntil([&] { return doc.get_allocated_width() < 340; });
        pumpUntilIdle();
        Gtk::Label* label = labelIn(findByName(doc, c.name));
        ASSERT_NE(label, nullptr);
        const TextTheme& type = appThemeOf(doc).textTheme;
        // The factor doubles as the key to the text style: 1.5 is used by the code block, which is
        // set in the small body style, and 1.45 by all others.
        const double size = *(c.factor == 1.5 ? type.bodySmall : type.bodyMedium).fontSize;
        PangoLayout* layout = label->get_layout()->gobj();
        const int lines = pango_layout_get_line_count(layout);
        EXPECT_EQ(lines >= 2, c.wraps) << lines;
        int width = 0, height = 0;
        pango_layout_get_pixel_size(layout, &width, &height);
        // Every line is factor × size tall (rounded up once for the whole text).
        EXPECT_NEAR(height, lines * c.factor * size, 1.0) << lines;
        // The text's own height says nothing about the room it got; this makes sure that the label
        // is not cut off.
        EXPECT_GE(label->get_allocated_height(), height);
    }
}

TEST_F(RemoteUiLayoutRecordsTest, CalloutsBadgesCodeButtonsRowsAndSpacers) {
    struct Tone {
        const char* args;
        DocTone tone;
        const char* body;
    } tones[] = {{R"({"severity": "error", "body": "Leak"})", DocTone::critical, "Leak"},
                 {R"({"text": "Plain"})", DocTone::info, "Plain"},
                 {R"({"tone": "success", "severity": "error", "body": "B", "text": "T"})", DocTone::success, "B"}};
    // The cases fix which key wins: tone goes before severity and body before text, as the third
    // shows. Without either of the first two the tone is info, and text alone serves as the body.
    for (const Tone& t : tones) {
        SCOPED_TRACE(t.args);
        auto& callout = show(rootOf("StatusBanner", t.args));
        auto* box = dynamic_cast<DocCallout*>(findByName(callout, "callout_box"));
        ASSERT_NE(box, nullptr);
        ASSERT_NE(box->body(), nullptr);
        EXPECT_EQ(box->body()->visibleText(), t.body);
        // The callout's tone shows in its icon's glyph.
        bool toneIcon = false;
        // The icon has no name to search by, so every widget in the callout is asked for its
        // glyph. The box's tone is not read directly; what counts is what the user sees.
        for (Gtk::Widget* w : testing_support::widgetTree(*box))
            toneIcon = toneIcon || docIconCodePoint(*w) == docToneIcon(t.tone);
        EXPECT_TRUE(toneIcon);
    }

    auto& badges = show(rootOf("Column", R"({"children": [)" +
                                             widget("Badge", R"({"label": "Measured", "tone": "warning", "icon": "ruler"})") +
                                             "," + widget("Badge", R"({"label": "Odd", "icon": "Ruler"})") + "]}"));
    // Icon names are case-sensitive: "ruler" gives a glyph, while "Ruler" is unknown and leaves
    // the badge without an icon.
    std::vector<Gtk::Widget*> tags = findAllByName(badges, "badge_tag");
    ASSERT_EQ(tags.size(), 2u);
    auto* warning = static_cast<DocTag*>(tags[0]);
    EXPECT_EQ(warning->foreground(), semanticColors(badges).warning);
    ASSERT_NE(warning->icon(), nullptr);
    EXPECT_EQ(docIconCodePoint(*warning->icon()), 0xE14Bu);
    EXPECT_EQ(static_cast<DocTag*>(tags[1])->icon(), nullptr);
    // Aligned to the start, a badge stays as wide as its label in a column that would otherwise
    // stretch it.
    EXPECT_EQ(tags[0]->get_halign(), Gtk::ALIGN_START);

    // A long line scrolls sideways; markup stays text.
    const std::string line = "<b>" + std::string(300, 'x') + "</b>";
    auto& code = show(rootOf("CodeBlock", R"({"text": ")" + line + R"("})"));
    auto* label = dynamic_cast<Gtk::Label*>(findByName(code, "code_block_text"));
    ASSERT_NE(label, nullptr);
    EXPECT_FALSE(label->get_line_wrap());
    // The label returns the angle brackets unchanged, so the line was set as text and not parsed
    // as Pango markup.
    EXPECT_EQ(label->get_text(), line);
    auto* scroll = dynamic_cast<Gtk::ScrolledWindow*>(findByName(code, "code_block_scroll"));
    ASSERT_NE(scroll, nullptr);
    Gtk::PolicyType h, v;
    scroll->get_policy(h, v);
    // The block never scrolls vertically; it grows with its lines. Sideways, the content's upper
    // bound exceeds the page size, so there is something to scroll to.
    EXPECT_EQ(v, Gtk::POLICY_NEVER);
    EXPECT_GT(scroll->get_hadjustment()->get_upper(), scroll->get_hadjustment()->get_page_size());

    auto& buttons = show(rootOf("Column", R"({"children": [)" + widget("ActionButton") + "," +
                                              widget("ActionButton", std::string(R"({"label": "Go", "onPressed": )") +
                                                                         kOpen + "}") +
                                              "]}"));
    std::vector<Gtk::Widget*> pressed = findAllByName(buttons, "ActionButton");
    ASSERT_EQ(pressed.size(), 2u);
    // A button without an event cannot be pressed, but it is still shown, with "Open" as its label
    // when none is given.
    EXPECT_FALSE(pressed[0]->get_sensitive());
    EXPECT_EQ(static_cast<Gtk::Label*>(findByName(*pressed[0], "action_button_label"))->get_text(), "Open");
    EXPECT_EQ(docIconCodePoint(*findByName(*pressed[0], "action_button_icon")), 0xE04Du);
    testing_support::click(*static_cast<Gtk::Button*>(pressed[1]));
    ASSERT_EQ(events_.size(), 1u);
    // A plain button adds no argument of its own: what arrives is what the document wrote.
    EXPECT_EQ(eventKeys(0), std::vector<std::string>{"from"});

    struct Align {
        const char* align;
        Gtk::Align want;
    } aligns[] = {{"center", Gtk::ALIGN_CENTER}, {"end", Gtk::ALIGN_END}, {"middle", Gtk::ALIGN_START}};
    // "middle" is not a known word and falls back to the start, like a missing value would be
    // expected to look.
    for (const Align& a : aligns) {
        SCOPED_TRACE(a.align);
        auto& row = show(rootOf("Row", std::string(R"({"gap": 0, "align": ")") + a.align + R"(", "children": [)" +
                                           widget("Spacer") + "," + widget("Spacer", R"({"height": 40})") + "]}"));
        std::vector<Gtk::Widget*> spacers = findAllByName(row, "Spacer");
        ASSERT_EQ(spacers.size(), 2u);
        // The two spacers share the row's width equally, and with a gap of 0 the first ends
        // exactly where the second begins.
        EXPECT_EQ(spacers[0]->get_allocated_width(), spacers[1]->get_allocated_width());
        Gtk::Allocation first = spacers[0]->get_allocation(), second = spacers[1]->get_allocation();
        EXPECT_EQ(first.get_x() + first.get_width(), second.get_x());
        EXPECT_EQ(spacers[0]->get_valign(), a.want);
    }

    struct Height {
        const char* height;
        int want;
    } heights[] = {{"-5", 0}, {"1e9", 10000}, {"7", 7}, {"\"tall\"", 12}};
    // Numbers are held between 0 and 10000: −5 becomes 0 and 1e9 becomes 10000. A value of the
    // wrong type takes the default of 12 instead.
    for (const Height& c : heights) {
        SCOPED_TRACE(c.height);
        auto& spacer = show(rootOf("Spacer", std::string(R"({"height": )") + c.height + "}"));
        int w = 0, hh = 0;
        findByName(spacer, "Spacer")->get_size_request(w, hh);
        // An unset size request reads as −1 in GTK, so it is raised to 0; a height of 0 may be
        // expressed either way.
        EXPECT_EQ(std::max(hh, 0), c.want);
    }
    // JSON has no way to write these two, so the helper is called directly. Neither of them takes
    // the fallback of 12, and infinity is not held to the upper limit like 1e9 but becomes 0.
    EXPECT_EQ(remote_ui::documentGap(std::nan(""), 12), 0);
    EXPECT_EQ(remote_ui::documentGap(INFINITY, 12), 0);
}

// Makes n records with the ids r0, r1 and so on and matching labels; n = 0 gives an empty array.
// The extra text goes in before each closing brace, so it has to begin with a comma.
std::string records(int n, const std::string& extra = "") {
    std::string out = "[";
    for (int i = 0; i < n; ++i)
        out += std::string(i ? "," : "") + R"({"id": "r)" + std::to_string(i) + R"(", "label": "Record )" +
               std::to_string(i) + "\"" + extra + "}";
    return out + "]";
}

TEST_F(RemoteUiLayoutRecordsTest, RecordListsPresetsTagsAndTaps) {
    struct Preview {
        const char* component;
        int shown;
    } previews[] = {{"ReviewTaskList", 5}, {"DamageList", 6}, {"LineItemTable", 6}, {"ComplianceList", 6}};
    for (const Preview& p : previews) {
        SCOPED_TRACE(p.component);
        auto& list = show(rootOf(p.component, R"({"data": )" + records(7) + "}"));
        // Seven records are more than each preview shows, so the number of tiles is the preview's
        // own limit: five for review tasks and six for the others.
        EXPECT_EQ(findAllByName(list, "doc_record_tile").size(), static_cast<std::size_t>(p.shown));
    }

    auto& tagged = show(rootOf("RecordList", R"({"data": [
        {"label": "Strip", "status": "IN_PROGRESS", "priority": "high", "type": "Task", "assignee": "Ann"},
        {"label": "Old", "status": "cancelled"}, {"subtitle": "  ", "excerpt": "Seen on site "}]})"));
    const AppSemanticColors palette = semanticColors(tagged);
    auto* status = static_cast<DocTag*>(findAllByName(tagged, "record_status_tag").at(0));
    // The status word arrives in capitals with an underscore and is shown as a phrase. Its colour
    // comes from the status as well, taken from the palette at the widget.
    EXPECT_EQ(status->label().visibleText(), "In progress");
    EXPECT_EQ(status->foreground(), palette.statusReview);
    auto* priority = static_cast<DocTag*>(findByName(tagged, "record_priority_tag"));
    EXPECT_EQ(priority->label().visibleText(), "High");
    EXPECT_EQ(priority->foreground(), palette.severityHigh);
    ASSERT_NE(priority->icon(), nullptr);
    EXPECT_EQ(docIconCodePoint(*priority->icon()), 0xE0D1u);
    EXPECT_EQ(textsNamed(tagged, "record_type_tag").size(), 1u);
    auto* assignee = static_cast<DocTag*>(findByName(tagged, "record_assignee_tag"));
    EXPECT_EQ(docIconCodePoint(*assignee->icon()), 0xE19Fu);
    // The second status tag belongs to the second record, since the list follows record order; the
    // third record has no status and adds no tag.
    auto* cancelled = static_cast<DocTag*>(findAllByName(tagged, "record_status_tag").at(1));
    EXPECT_EQ(cancelled->foreground(), palette.statusNeutral);
    std::vector<Gtk::Widget*> titles = findAllByName(tagged, "doc_record_title");
    ASSERT_EQ(titles.size(), 3u);
    // A settled record is muted: its icon is drawn in onSurfaceVariant, a live one in primary.
    std::vector<Gtk::Widget*> icons = findAllByName(tagged, "doc_record_icon");
    ASSERT_EQ(icons.size(), 3u);
    EXPECT_EQ(docIconCodePoint(*icons[0]), 0xE345u);
    EXPECT_EQ(static_cast<DocText*>(titles[2])->visibleText(), "Untitled");
    // The subtitle of the third record is blank, so its excerpt steps in, trimmed. Its missing
    // label gives "Untitled" above.
    EXPECT_EQ(textsNamed(tagged, "doc_record_subtitle"), std::vector<std::string>{"Seen on site"});
    // No event was given for opening, so the rows must neither look nor act as if they could be
    // tapped.
    EXPECT_TRUE(findAllByName(tagged, "doc_record_chevron").empty());
    EXPECT_TRUE(findAllByName(tagged, "doc_record_tap").empty());

    struct Tap {
        const char* extra;
        const char* key;
        const char* id;
    } taps[] = {{"", "measurementId", "m1"}, {R"(, "eventArgument": "resultId")", "resultId", "m1"}};
    // The first case uses the list's own argument name, measurementId; the second renames it
    // through eventArgument. In both, the record's id is added to the arguments the document
    // already gave.
    for (const Tap& t : taps) {
        SCOPED_TRACE(t.key);
        // Both rounds send events into the same list, and the indexes below count from this
        // round's first.
        events_.clear();
        auto& list = show(rootOf("MeasurementList", std::string(R"({"onOpen": )") + kOpen + t.extra +
                                                        R"(, "data": [{"id": "m1", "label": "Wall"}, {"label": "No id"}]})"));
        std::vector<Gtk::Widget*> rows = findAllByName(list, "doc_record_tap");
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(findAllByName(list, "doc_record_chevron").size(), 2u);
        testing_support::tap(*rows[0]);
        testing_support::tap(*rows[1]);
        ASSERT_EQ(events_.size(), 2u);
        EXPECT_EQ(events_[0].first, "open");
        EXPECT_EQ(eventArg(0, t.key), t.id);
        EXPECT_EQ(eventArg(0, "from"), "doc");
        // A record without an id can still be tapped. Its argument is sent as an empty string, not
        // left out, so eventArg() gives neither of its markers.
        EXPECT_EQ(eventArg(1, t.key), "");
    }

    struct Icon {
        const char* icon;
        char32_t glyph;
    } iconCases[] = {{"network", 0xE125}, {"nothing", 0xE14B}};
    // An unknown icon name falls back to the glyph that the badge test gets for "ruler", where an
    // unknown name on a badge gives no icon at all.
    for (const Icon& c : iconCases) {
        auto& list = show(rootOf("MeasurementList", std::string(R"({"icon": ")") + c.icon + R"(", "data": [{}]})"));
        EXPECT_EQ(docIconCodePoint(*findByName(list, "doc_record_icon")), c.glyph) << c.icon;
    }
    auto& empty = show(rootOf("DamageList", R"({"data": []})"));
    EXPECT_NE(findLabelByText(empty, "No damage items"), nullptr);

    struct Surface {
        const char* surface;
        std::size_t tiles;
    } surfaces[] = {{"lineItem.details", 0}, {"damageItem.details", 0}, {"assessment.summary", 2}};
    // The same citations vanish on the two detail surfaces and appear in the summary. The
    // component itself is hidden, so that it takes no space there.
    for (const Surface& s : surfaces) {
        SCOPED_TRACE(s.surface);
        auto& citations = show(rootOf("CitationList", R"({"data": )" + records(2) + "}"), s.surface);
        EXPECT_EQ(findAllByName(citations, "doc_record_tile").size(), s.tiles);
        EXPECT_EQ(findByName(citations, "CitationList")->is_visible(), s.tiles > 0);
    }
}

// Reads the layout's children in pairs, label and then value. A missing widget also gives an empty
// list, so a caller that expects no rows has to check separately that the table exists.
std::vector<std::pair<std::string, std::string>> fieldRowsOf(Gtk::Widget& root) {
    auto* rows = dynamic_cast<DocFieldRows*>(findByName(root, "field_rows"));
    std::vector<std::pair<std::string, std::string>> out;
    if (!rows) return out;
    auto* layout = dynamic_cast<DocFieldRowsLayout*>(rows->content());
    if (!layout) return out;
    const auto& children = layout->children();
    // The bound i + 1 keeps the loop from reading past the end should a label come without its
    // value.
    for (std::size_t i = 0; i + 1 < children.size(); i += 2)
        out.emplace_back(shownText(children[i]), shownText(children[i + 1]));
    return out;
}

TEST_F(RemoteUiLayoutRecordsTest, FieldTablesAndCommercialSummary) {
    using Rows = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        const char* component;
        const char* args;
        Rows rows;
    } cases[] = {
        {"FieldTable", R"({"fields": ["unit_price", {"key": "cost", "label": "Total"}],
                           "data": {"unit_price": 12.5, "cost": "  "}})",
         {{"Unit price", "12.5"}}},
        {"FieldTable", R"({"data": {"unit_price": 12.5}})", {}},
        {"FieldTable", R"({"data": [{"label": "A", "value": 3}, {}]})", {{"A", "3.0"}, {"", ""}}},
        {"KeyValueTable", R"({"data": {"damageType": "Impact", "zone": 2}})", {{"Damage type", "Impact"}, {"Zone", "2.0"}}},
        {"ProvenancePanel", R"({"data": {"locationRef": "Grid B2", "zone": 2}})", {{"Location reference", "Grid B2"}}},
        {"CommercialSummary", R"({"data": {"quantity": 4, "unit_price": "$12.50", "discount": "5%", "zone": 1}})",
         {{"Quantity", "4.0"}, {"Unit price", "$12.50"}, {"Discount", "5%"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.component) + c.args);
        auto& table = show(rootOf(c.component, c.args));
        // Needed for the case with no rows: without it a table that was never built would pass.
        ASSERT_NE(findByName(table, "field_rows"), nullptr);
        EXPECT_EQ(fieldRowsOf(table), c.rows);
    }

    struct Ledger {
        const char* data;
        std::vector<std::tuple<std::string, std::string, std::string>> lines;
    } ledgers[] = {
        {R"({"quantity": 4, "unit": "m2", "unit_price": "$12.50", "cost": "$50.00", "discount": "0%", "margin": "10%"})",
         {{"", "Quantity", "4.0 m2"}, {"\u00D7", "Unit price", "$12.50"}, {"+", "Margin", "10%"}, {"=", "Total", "$50.00"}}},
        {R"({"quantity": "2", "unitPrice": " $3 ", "cost": "$6", "discount": "5%", "groupCost": "$60"})",
         {{"", "Quantity", "2"}, {"\u00D7", "Unit price", "$3"}, {"\u2212", "Discount", "5%"}, {"=", "Total", "$6"},
          {"", "Group total", "$60"}}},
    };
    for (const Ledger& l : ledgers) {
        SCOPED_TRACE(l.data);
        auto& summary = show(rootOf("CommercialSummary", std::string(R"({"data": )") + l.data + "}"));
        std::vector<std::tuple<std::string, std::string, std::string>> lines;
        // Sign, label and amount are compared together and in order, because the lines have to
        // read as a calculation from top to bottom.
        for (Gtk::Widget* w : findAllByName(summary, "commercial_line")) {
            auto* line = static_cast<DocLedgerLine*>(w);
            lines.emplace_back(line->sign().get_text(), line->label().visibleText(), line->amount().get_text());
        }
        EXPECT_EQ(lines, l.lines);
    }

    struct Zero {
        const char* text;
        bool zero;
    } zeros[] = {{"0%", true}, {"0.0%", true}, {"0.00%", true}, {"0", false}, {"0 %", false}, {"0.5%", false},
                 {"%", false}};
    // Strict about the form: a percent sign must directly follow a zero, with or without decimals.
    // "0" and "0 %" do not count, and neither does a lone sign.
    for (const Zero& z : zeros) EXPECT_EQ(remote_ui::isZeroPercent(z.text), z.zero) << z.text;
}

TEST_F(RemoteUiLayoutRecordsTest, EvidenceProvenanceHeaderAndMetrics) {
    const Argb error = 0xFFB00020;
    // Both limits belong to the higher band: 0.45 already leaves the error colour and 0.75 already
    // has the top one, while 0.44 is still an error. A value above 1 stays in the top band.
    EXPECT_EQ(remote_ui::evidenceColor(0.45, error), 0xFF9A6B28u);
    EXPECT_EQ(remote_ui::evidenceColor(0.75, error), 0xFF18794Eu);
    EXPECT_EQ(remote_ui::evidenceColor(0.44, error), error);
    EXPECT_EQ(remote_ui::evidenceColor(1.3, error), 0xFF18794Eu);
    auto& evidence = show(rootOf("EvidenceQuality", R"({"data": {"value": 1.3,
        "rows": [{"label": "Photos", "count": 3, "total": 5}, {"count": 2.5}]}})"));
    // The caption is not worked out from the value, which is 1.3 here.
    EXPECT_EQ(textsNamed(evidence, "evidence_display"), std::vector<std::string>{"0%"});
    // In the second row the count of 2.5 is not a whole number and the total is missing, so both
    // read 0. The label is missing as well, which leaves the two separating blanks at the front.
    EXPECT_EQ(textsNamed(evidence, "evidence_chip_text"), (std::vector<std::string>{"Photos  3/5", "  0/0"}));
    Gtk::Widget* bar = findByName(evidence, "evidence_bar");
    ASSERT_NE(bar, nullptr);
    int w = 0, h = 0;
    bar->get_size_request(w, h);
    EXPECT_EQ(h, 9);

    auto& provenance = show(rootOf("Column", R"({"children": [)" +
                                                 widget("Provenance", R"({"asAt": "12 May", "source": " "})") + "," +
                                                 widget("Provenance", R"({"source": " ", "asAt": "", "note": "\t"})") +
                                                 "]}"));
    // A blank source is skipped together with its separator, so just the date remains. When every
    // part is blank, a tab included, the whole line is hidden.
    EXPECT_EQ(textsNamed(provenance, "provenance_text"), std::vector<std::string>{"as at 12 May"});
    std::vector<Gtk::Widget*> lines = findAllByName(provenance, "Provenance");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_FALSE(lines[1]->is_visible());
    EXPECT_EQ(lines[1]->get_allocated_height(), 1);  // never allocated a line of its own

    auto& header = show(rootOf("DetailHeader", R"({"data": {"type": "Labour", "location": "Bedroom 2"}})"));
    EXPECT_EQ(textsNamed(header, "detail_header_name"), std::vector<std::string>{"Line item"});
    Gtk::Widget* type = findByName(header, "detail_header_type");
    Gtk::Widget* location = findByName(header, "detail_header_location");
    ASSERT_TRUE(type && location);
    // Distance from the right edge of the type tag to the left edge of the location tag, so the
    // two are side by side with a gap of 7.
    EXPECT_EQ(location->get_allocation().get_x() - (type->get_allocation().get_x() + type->get_allocated_width()), 7);
    EXPECT_EQ(docIconCodePoint(*static_cast<DocTag*>(location)->icon()), 0xE111u);

    std::string metrics;
    for (int i = 0; i < 5; ++i)
        metrics += std::string(i ? "," : "") + widget("Metric", i == 4 ? R"({"label": "Last"})" : R"({"label": "M", "value": "1"})");
    window_->resize(900, 900);
    auto& grid = show(rootOf("MetricGrid", R"({"children": [)" + metrics + "]}"));
    // The number of tiles in a row depends on the width, so the wider window must have reached the
    // grid before positions are read.
    pumpUntil([&] { return grid.get_allocated_width() >= 850; });
    std::vector<Gtk::Widget*> tiles = findAllByName(grid, "metric_tile");
    ASSERT_EQ(tiles.size(), 5u);
    std::vector<int> rowsY;
    for (Gtk::Widget* tile : tiles) {
        int x = 0, y = 0;
        // Tiles may sit in different row containers, so their tops are brought into the grid's
        // coordinates before they are compared. Four share the first row and the fifth starts
        // another.
        tile->translate_coordinates(grid, 0, 0, x, y);
        rowsY.push_back(y);
    }
    EXPECT_EQ(std::count(rowsY.begin(), rowsY.end(), rowsY[0]), 4);
    EXPECT_GT(rowsY[4], rowsY[0]);
    // A metric without a value shows a dash in its place.
    EXPECT_EQ(static_cast<DocMetric*>(tiles[4])->value().get_text(), "-");
}

// The labels come from a dataset while the three panels are fixed, so a data update alone changes
// how many tabs there are. The middle panel has eight records, more than a list shows at first,
// which gives it a toggle to open.
std::string tabsDoc() {
    return rootOf("Tabs", R"({"tabs": {"$": "data", "path": ["tabs"]}, "children": [)" +
                              widget("Text", R"({"value": "Panel one"})") + "," +
                              widget("RecordList", R"({"data": )" + records(8) + "}") + "," +
                              widget("Text", R"({"value": "Panel three"})") + "]}");
}

TEST_F(RemoteUiLayoutRecordsTest, TabsChipsPanelsAndSelection) {
    struct Case {
        const char* args;
        std::vector<std::string> chips;
    } cases[] = {
        {R"({"tabs": ["Scope", "Costs", "Notes"], "children": [{"$": "widget", "name": "Divider"}, {"$": "widget", "name": "Divider"}]})",
         {"Scope", "Costs"}},
        {R"({"tabs": [{}, "B"], "children": [{"$": "widget", "name": "Divider"}, {"$": "widget", "name": "Divider"}, {"$": "widget", "name": "Divider"}]})",
         {"Tab 1", "B"}},
        {R"({"tabs": ["A", "B"]})", {}},
    };
    // A tab needs both a label entry and a child, so the smaller number decides: three labels with
    // two children and two labels with three children both give two tabs. An entry without a label
    // is called by its position, "Tab 1". With no children the component is hidden.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        auto& tabs = show(rootOf("Tabs", c.args));
        EXPECT_EQ(textsNamed(tabs, "tabs_chip_label"), c.chips);
        EXPECT_EQ(findByName(tabs, "Tabs")->is_visible(), !c.chips.empty());
        if (!c.chips.empty())
            EXPECT_EQ(static_cast<Gtk::Stack*>(findByName(tabs, "tabs_panels"))->get_children().size(), 2u);
    }

    auto& tabs = show(tabsDoc(), "assessment.summary", R"({"tabs": ["One", "Two", "Three"]})");
    // Looked up afresh at each use, since a data update changes the number of chips and older
    // pointers may no longer be good.
    auto chipsOf = [&] { return findAllByName(tabs, "tabs_chip"); };
    auto* stack = static_cast<Gtk::Stack*>(findByName(tabs, "tabs_panels"));
    const ColorScheme& colors = appThemeOf(tabs).colorScheme;
    // Reads the weight that is really set on the label from the attributes at the start of its
    // text; −1 means that none is set there. The attribute list belongs to the label, but the
    // iterator has to be destroyed here.
    auto weightOf = [&](int i) {
        auto* text = static_cast<DocText*>(findAllByName(tabs, "tabs_chip_label").at(i));
        PangoAttrList* attrs = gtk_label_get_attributes(text->label().gobj());
        PangoAttrIterator* it = pango_attr_list_get_iterator(attrs);
        auto* weight = reinterpret_cast<PangoAttrInt*>(pango_attr_iterator_get(it, PANGO_ATTR_WEIGHT));
        const int value = weight ? weight->value : -1;
        pango_attr_iterator_destroy(it);
        return value;
    };
    // The fill is on the box around the label, hence the step to the parent. The selected chip is
    // told from the others by this fill and by its heavier weight.
    auto fillOf = [&](int i) {
        auto* text = static_cast<DocText*>(findAllByName(tabs, "tabs_chip_label").at(i));
        return static_cast<DocBox*>(text->get_parent())->look().fill;
    };
    EXPECT_EQ(weightOf(0), 700);
    EXPECT_EQ(weightOf(1), 500);
    EXPECT_EQ(fillOf(0), colors.secondaryContainer);
    EXPECT_EQ(fillOf(1), colors.surfaceContainerLow);

    // A folded list opened in the second panel stays open across a switch.
    testing_support::click(*static_cast<Gtk::Button*>(chipsOf()[1]));
    EXPECT_EQ(fillOf(1), colors.secondaryContainer);
    // Searched for in the visible panel, which also proves that the click on the second chip
    // switched the stack.
    auto* records = dynamic_cast<DocRecordList*>(findByName(*stack->get_visible_child(), "doc_record_list"));
    ASSERT_NE(records, nullptr);
    ASSERT_NE(records->folded()->toggle(), nullptr);
    testing_support::tap(*records->folded()->toggle());
    EXPECT_TRUE(records->folded()->expanded());
    testing_support::click(*static_cast<Gtk::Button*>(chipsOf()[0]));
    testing_support::click(*static_cast<Gtk::Button*>(chipsOf()[1]));
    // The pointer from before the two switches is used again, so it is the same list, kept and not
    // rebuilt, that is still open.
    EXPECT_TRUE(records->folded()->expanded());

    // The third tab, then two tabs: the first shows; three again: the third.
    testing_support::click(*static_cast<Gtk::Button*>(chipsOf()[2]));
    EXPECT_EQ(textsNamed(*stack->get_visible_child(), "text_prose"), std::vector<std::string>{"Panel three"});
    updateData(R"({"tabs": ["One", "Two"]})");
    EXPECT_EQ(chipsOf().size(), 2u);
    // With two labels left, the chosen third tab does not exist, so the first is shown instead.
    EXPECT_EQ(textsNamed(*stack->get_visible_child(), "text_prose"), std::vector<std::string>{"Panel one"});
    EXPECT_EQ(fillOf(0), colors.secondaryContainer);
    updateData(R"({"tabs": ["One", "Two", "Three"]})");
    // The fallback did not overwrite the user's choice: when the third label returns, the third
    // panel does too, without another click.
    EXPECT_EQ(textsNamed(*stack->get_visible_child(), "text_prose"), std::vector<std::string>{"Panel three"});
}

TEST_F(RemoteUiLayoutRecordsTest, CollapsibleFollowsTheSurface) {
    struct Case {
        const char* surface;
        const char* flag;
        bool expanded;
    } cases[] = {{"lineItem.details", "", true},           {"damageItem.details", "", true},
                 {"assessment.summary", "", false},        {"lineItem.details", R"(, "initiallyExpanded": false)", false},
                 {"assessment.summary", R"(, "initiallyExpanded": true)", true}};
    // Without the flag, both detail surfaces open the section and the summary keeps it closed. An
    // explicit flag wins in either direction.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.surface) + c.flag);
        auto& doc = show(rootOf("Collapsible", std::string(R"({"title": "More")") + c.flag + R"(, "children": [)" +
                                                   widget("Text", R"({"value": "Inside"})") + "]}"),
                         c.surface);
        auto* section = dynamic_cast<DocSection*>(findByName(doc, "collapsible_section"));
        ASSERT_NE(section, nullptr);
        EXPECT_EQ(section->expanded(), c.expanded);
        EXPECT_EQ(section->title().visibleText(), "More");
    }
    // Closing and opening again shows the same child widget.
    auto& doc = show(rootOf("Collapsible", R"({"title": "More", "initiallyExpanded": true, "children": [)" +
                                               widget("Text", R"({"value": "Inside"})") + "]}"));
    auto* section = dynamic_cast<DocSection*>(findByName(doc, "collapsible_section"));
    Gtk::Widget* inside = findByName(doc, "Text");
    ASSERT_NE(inside, nullptr);
    section->controller().collapse();
    // Closing takes its time, and the section drops its body at the end of it. Opening again
    // before that would not test the case of a body that was really gone.
    pumpUntil([&] { return section->body() == nullptr; });
    pumpUntilIdle();
    section->controller().expand();
    pumpUntilIdle();
    // The address is compared, not just the text: the child must outlive the closed state, or
    // whatever state it holds would be lost with every fold.
    EXPECT_EQ(findByName(doc, "Text"), inside);
    EXPECT_EQ(textsNamed(doc, "text_prose"), std::vector<std::string>{"Inside"});
}

// Whether every widget named so under root has at least the height it asks for at its width.
bool tallEnough(Gtk::Widget& root, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        for (Gtk::Widget* box : findAllByName(root, name)) {
            int minimum = 0, natural = 0;
            // The needed height of wrapped text depends on its width, so it is asked for at the
            // width the widget was given; the plain preferred height could belong to other line
            // breaks.
            box->get_preferred_height_for_width(box->get_allocated_width(), minimum, natural);
            if (box->get_allocated_height() < minimum) return false;
        }
    }
    return true;
}

TEST_F(RemoteUiLayoutRecordsTest, TheLocalServicesDocumentsShowWhole) {
    // Under a theme of the window's own, as the program has, an open section
    // shown with its window is as tall as its wrapped text.
    scroll_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    window_->resize(600, 1300);
    const AppThemeData theme = AppTheme::getTheme(std::nullopt, std::nullopt, false, 1);
    provideAppTheme(*window_, theme);
    // Stays alive to the end of the test, so both documents below are built while it is in force.
    // The window itself gets the theme through the call above.
    AppThemeForNewWidgets newWidgets(theme);
    auto& doc = show(testing_support::structuredLineItemDocument(), "lineItem.details");
    pumpUntil([&] { return doc.get_allocated_width() <= 600; });
    // Under load the layout can take a few more turns to reach every box.
    pumpUntil([&] { return tallEnough(doc, {"collapsible_body", "Text"}); }, std::chrono::seconds(5));
    pumpUntilIdle();
    // Repeats the awaited condition as expectations, because the wait may have ended by its time
    // limit.
    for (const char* name : {"collapsible_body", "Text"}) {
        Gtk::Widget* box = findByName(doc, name);
        ASSERT_NE(box, nullptr) << name;
        int minimum = 0, natural = 0;
        box->get_preferred_height_for_width(box->get_allocated_width(), minimum, natural);
        EXPECT_GE(box->get_allocated_height(), minimum) << name;
    }
    Gtk::Widget* text = findByName(doc, "text_prose");
    // The component must also enclose the text it holds; each being tall enough for itself would
    // not show that.
    EXPECT_GE(findByName(doc, "Text")->get_allocated_height(), text->get_allocated_height());
    auto& summary = show(testing_support::structuredSummaryDocument());
    // Three damage items, three tasks and a citation, the hidden tabs' included.
    EXPECT_EQ(findAllByName(summary, "doc_record_tile").size(), 7u);
}

TEST_F(RemoteUiLayoutRecordsTest, LongTextGetsItsWholeHeight) {
    window_->resize(320, 600);
    const std::string text = R"({"value": "The stain was measured on the photo of the ceiling and rounded up to whole boards, then checked twice."})";
    // The same text stands once directly in the column and once inside a collapsible card, next to
    // a formula. The section is opened explicitly, so both surfaces measure an open card.
    for (const char* surface : {"lineItem.details", "assessment.summary"}) {
        SCOPED_TRACE(surface);
        auto& doc = show(rootOf("Column", R"({"children": [)" + widget("Text", text) + "," +
                                              widget("Collapsible", R"({"title": "Why", "initiallyExpanded": true, "children": [)" +
                                                                        widget("Paragraph", R"({"text": "Formula: A = 2.0 × 1.8"})") +
                                                                        "," + widget("Text", text) + "]}") +
                                              "]}"),
                         surface);
        pumpUntil([&] { return doc.get_allocated_width() < 340; });
        // Under load the narrower layout can take a few more turns to reach every box.
        pumpUntil([&] { return tallEnough(doc, {"text_prose", "collapsible_section", "collapsible_body"}); },
                  std::chrono::seconds(5));
        pumpUntilIdle();
        // Covers both places where the text appears, the one in the card included.
        for (Gtk::Widget* prose : findAllByName(doc, "text_prose")) {
            int minimum = 0, natural = 0;
            prose->get_preferred_height_for_width(prose->get_allocated_width(), minimum, natural);
            EXPECT_GE(prose->get_allocated_height(), minimum);
        }
        // The card is as tall as what it holds.
        for (const char* name : {"collapsible_section", "collapsible_body"}) {
            // The card and its body are measured separately, since a body of the right height
            // could still be cut off by a section that is too short.
            Gtk::Widget* box = findByName(doc, name);
            ASSERT_NE(box, nullptr) << name;
            int minimum = 0, natural = 0;
            box->get_preferred_height_for_width(box->get_allocated_width(), minimum, natural);
            EXPECT_GE(box->get_allocated_height(), minimum) << name;
        }
    }
}

TEST_F(RemoteUiLayoutRecordsTest, KeyboardReachesChipsRowsAndTheButton) {
    auto& doc = show(rootOf("Column", R"({"children": [)" +
                                          widget("Tabs", R"({"tabs": ["A", "B"], "children": [)" + widget("Divider") +
                                                             "," + widget("Divider") + "]}") +
                                          "," +
                                          widget("RecordList", std::string(R"({"onOpen": )") + kOpen +
                                                                   R"(, "data": [{"id": "r1"}]})") +
                                          "," + widget("ActionButton", std::string(R"({"onPressed": )") + kOpen + "}") +
                                          "]}"));
    testing_support::InputDriver input(*window_);
    // Tab moves the focus within the window, so the window is brought to the front before the keys
    // are sent.
    window_->present();
    std::vector<std::string> reached;
    // Four stops are expected: two chips, one record row and the button. Twelve presses leave room
    // for other widgets that take the focus on the way and keep the loop from running on if a stop
    // is never reached.
    for (int i = 0; i < 12 && reached.size() < 4; ++i) {
        input.key(GDK_KEY_Tab);
        Gtk::Widget* focus = window_->get_focus();
        if (!focus) continue;
        const std::string name = focus->get_name();
        // Both chips have the same name, so the widget's address is added to tell them apart. A
        // stop that merely keeps the focus after another Tab is not counted twice.
        if ((name == "tabs_chip" || name == "doc_record_tap" || name == "ActionButton") &&
            (reached.empty() || reached.back() != name + std::to_string(reinterpret_cast<std::uintptr_t>(focus))))
            reached.push_back(name + std::to_string(reinterpret_cast<std::uintptr_t>(focus)));
        // The second stop being a chip means that it is the second tab, not yet selected. Return
        // has to select it, as its fill shows.
        if (name == "tabs_chip" && reached.size() == 2) {
            input.key(GDK_KEY_Return);
            auto* text = static_cast<DocText*>(findAllByName(doc, "tabs_chip_label").at(1));
            EXPECT_EQ(static_cast<DocBox*>(text->get_parent())->look().fill,
                      appThemeOf(doc).colorScheme.secondaryContainer);
        }
        if (name == "doc_record_tap" || name == "ActionButton") input.key(GDK_KEY_Return);
    }
    EXPECT_EQ(reached.size(), 4u);
    // One event from the row and one from the button; choosing a tab sends none. The row comes
    // first and carries its id as itemId, the name a plain RecordList uses.
    EXPECT_EQ(events_.size(), 2u);
    EXPECT_EQ(eventArg(0, "itemId"), "r1");
}

TEST_F(RemoteUiLayoutRecordsTest, ADataUpdateChangesOnlyTheChangedRecordsTags) {
    // Only the task list is bound to data. The paragraph, the table and the headings are constant,
    // so any of their widgets that is replaced by the update was replaced without need.
    const std::string doc = rootOf(
        "Report", R"({"title": "Summary", "children": [)" +
                      widget("Section", R"({"title": "Tasks", "children": [)" +
                                            widget("ReviewTaskList", R"({"data": {"$": "data", "path": ["tasks"]}})") +
                                            "," + widget("Paragraph", R"({"text": "Fixed text"})") + "]}") +
                      "," + widget("KeyValueTable", R"({"data": {"zone": 2}})") + "]}");
    // Two calls differ in nothing but the status of t2, the middle record; the third has no status
    // at all.
    const auto tasks = [](const char* second) {
        return std::string(R"({"tasks": [{"id": "t1", "label": "One", "status": "OPEN"},
            {"id": "t2", "label": "Two", "status": ")") + second + R"("}, {"id": "t3", "label": "Three"}]})";
    };
    auto& view = show(doc, "assessment.summary", tasks("OPEN"));
    // The addresses of all widgets before the update. Comparing them afterwards tells a kept
    // widget from a new one that merely looks the same.
    std::vector<Gtk::Widget*> before = testing_support::widgetTree(view);
    std::vector<Gtk::Widget*> tilesBefore = findAllByName(view, "doc_record_tile");
    ASSERT_EQ(tilesBefore.size(), 3u);
    Gtk::Widget* oldTags = static_cast<DocRecordTile*>(tilesBefore[1])->tags();
    ASSERT_NE(oldTags, nullptr);
    // Collected before the update, because the old tags are expected to be replaced and could no
    // longer be walked afterwards.
    const std::vector<Gtk::Widget*> oldTagTree = testing_support::widgetTree(*oldTags);

    updateData(tasks("DONE"));
    std::vector<Gtk::Widget*> after = testing_support::widgetTree(view);
    // The tiles stay the same objects in the same order, the changed record's own tile among them.
    EXPECT_EQ(findAllByName(view, "doc_record_tile"), tilesBefore);
    for (Gtk::Widget* widget : before) {
        // Widgets of the replaced tags are the one allowed loss. Every other widget from before
        // must still be in the tree.
        if (std::find(oldTagTree.begin(), oldTagTree.end(), widget) != oldTagTree.end()) continue;
        EXPECT_NE(std::find(after.begin(), after.end(), widget), after.end()) << widget->get_name();
    }
    auto* tile = static_cast<DocRecordTile*>(tilesBefore[1]);
    // The tags must be a new widget, not the old one with another text; the label and the colour
    // are then read from the new one.
    ASSERT_NE(tile->tags(), oldTags);
    auto* status = static_cast<DocTag*>(findByName(*tile->tags(), "record_status_tag"));
    EXPECT_EQ(status->label().visibleText(), "Done");
    EXPECT_EQ(status->foreground(), semanticColors(view).statusDone);
}

}  // namespace layout_records_test
