// Prose and formulas under Xvfb: reference links, literal labels, links that
// open nothing, the formula's chip and derivation, the TeX fallback, and
// field rows with prose.
#include "doc_test_support.h"

#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/widgets/document/doc_field_rows.h"
#include "vondi_common/widgets/document/doc_folded_list.h"
#include "vondi_common/widgets/document/doc_formula.h"
#include "vondi_common/widgets/document/doc_prose.h"
#include "vondi_common/widgets/document/math/tex.h"

#include <pango/pango.h>

using namespace vondi;
using document_test::DocWidgetTest;
using testing_support::findAllByName;
using testing_support::findByName;
using testing_support::pumpUntilIdle;
using testing_support::tap;

namespace {

// A primary click on a piece of a label's text.
void tapText(Gtk::Label& label, const std::string& piece) {
    const std::string text = label.get_layout()->get_text();
    const auto at = text.find(piece);
    ASSERT_NE(at, std::string::npos) << piece << " in " << text;
    const Pango::Rectangle where = label.get_layout()->index_to_pos(static_cast<int>(at));
    int offsetX = 0, offsetY = 0;
    label.get_layout_offsets(offsetX, offsetY);
    const Gtk::Allocation allocation = label.get_allocation();
    const double x = offsetX - allocation.get_x() + where.get_x() / PANGO_SCALE + 2;
    const double y = offsetY - allocation.get_y() + where.get_y() / PANGO_SCALE + where.get_height() / PANGO_SCALE / 2.0;
    auto input = testing_support::InputDriver::of(label);
    input.click(input.at(label, x, y));
}

std::string shownText(Gtk::Widget& root) {
    std::string out;
    for (Gtk::Widget* widget : findAllByName(root, "doc_prose_text")) {
        out += dynamic_cast<Gtk::Label&>(*widget).get_text() + "\n";
    }
    return out;
}

bool boldAt(Gtk::Label& label, const std::string& piece) {
    PangoLayout* layout = label.get_layout()->gobj();
    const std::string text = pango_layout_get_text(layout);
    const auto at = text.find(piece);
    if (at == std::string::npos) return false;
    bool bold = false;
    PangoAttrIterator* it = pango_attr_list_get_iterator(pango_layout_get_attributes(layout));
    do {
        int start = 0, end = 0;
        pango_attr_iterator_range(it, &start, &end);
        if (static_cast<int>(at) < start || static_cast<int>(at) >= end) continue;
        if (auto* w = reinterpret_cast<PangoAttrInt*>(pango_attr_iterator_get(it, PANGO_ATTR_WEIGHT))) bold = w->value >= 700;
    } while (pango_attr_iterator_next(it));
    pango_attr_iterator_destroy(it);
    return bold;
}

class DocProseTest : public DocWidgetTest {
protected:
    int taps = 0;
    std::shared_ptr<const DocResolve> resolve = std::make_shared<const DocResolve>([this](const std::string& id) -> std::optional<DocReference> {
        if (id == "0xab12") return DocReference{"Kitchen", [this] { ++taps; }};
        if (id == "0xcd34") return DocReference{"a_b [x]", nullptr};
        if (id == "0xef56") return DocReference{"a_b [x]", [this] { ++taps; }};
        return std::nullopt;
    });

    Gtk::Box& inScope(Gtk::Widget* child) {
        auto* root = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
        provideDocReferences(*root, resolve);
        root->pack_start(*child, Gtk::PACK_SHRINK);
        return show(root);
    }
};

TEST_F(DocProseTest, ReferencesBecomeLinksOrWords) {
    auto* prose = Gtk::manage(new DocProse("See 0xab12. Also 0xcd34, 0xef56, {0x9999} and 0x7777 gone."));
    inScope(prose);
    settle();
    EXPECT_EQ(shownText(*prose), "See Kitchen. Also a_b [x], a_b [x], measurement and gone.\n");
    ASSERT_EQ(prose->document().blocks.size(), 1u);
    const auto& links = prose->document().blocks[0].links;
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0].text, "Kitchen");
    EXPECT_EQ(links[0].href, "quillory-reference:0xab12");
    EXPECT_EQ(links[1].text, "a_b [x]");
    auto& label = dynamic_cast<Gtk::Label&>(*findByName(*prose, "doc_prose_text"));
    tapText(label, "Kitchen");
    pumpUntilIdle();
    EXPECT_EQ(taps, 1);
}

TEST_F(DocProseTest, NothingFromProseOpensOrLoads) {
    auto* prose = Gtk::manage(new DocProse("A [site](https://example.com) and <script>x</script> <b>y</b> ![plan](https://example.com/p.png)"));
    inScope(prose);
    settle();
    EXPECT_EQ(shownText(*prose), "A site and <script>x</script> <b>y</b> plan\n");
    EXPECT_EQ(testing_support::findByType<Gtk::Image>(*prose), nullptr);
    auto& label = dynamic_cast<Gtk::Label&>(*findByName(*prose, "doc_prose_text"));
    bool launched = false;
    label.signal_activate_link().connect([&](const Glib::ustring&) { return launched = true, false; }, true);
    tapText(label, "site");
    pumpUntilIdle();
    EXPECT_FALSE(launched);
    EXPECT_EQ(taps, 0);
}

TEST_F(DocProseTest, MathSitsInTheLineOrInItsOwnBox) {
    auto* prose = Gtk::manage(new DocProse("Area is $w \\times h$ here\n\n$$\n\\frac{a}{b}\n$$\n\nBad $\\foo$ one"));
    inScope(prose);
    settle();
    const auto& blocks = prose->document().blocks;
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[0].maths, (std::vector<MarkdownMath>{{"w \\times h", false}}));
    EXPECT_EQ(blocks[1].kind, MarkdownBlockKind::math);
    // The inline formula is a shape in the line, as wide as the typeset formula.
    auto& label = dynamic_cast<Gtk::Label&>(*findAllByName(*prose, "doc_prose_text").at(0));
    PangoAttrList* attributes = gtk_label_get_attributes(label.gobj());
    ASSERT_NE(attributes, nullptr);
    PangoAttrIterator* it = pango_attr_list_get_iterator(attributes);
    auto* shape = reinterpret_cast<PangoAttrShape*>(pango_attr_iterator_get(it, PANGO_ATTR_SHAPE));
    while (!shape && pango_attr_iterator_next(it)) shape = reinterpret_cast<PangoAttrShape*>(pango_attr_iterator_get(it, PANGO_ATTR_SHAPE));
    pango_attr_iterator_destroy(it);
    ASSERT_NE(shape, nullptr);
    EXPECT_GT(shape->logical_rect.width, 10 * PANGO_SCALE);
    // The display formula scrolls sideways; the refused one offers its source.
    auto* display = findByName(*prose, "doc_prose_math");
    ASSERT_NE(display, nullptr);
    EXPECT_NE(dynamic_cast<Gtk::ScrolledWindow*>(display), nullptr);
    EXPECT_NE(findByName(*display, "doc_formula_math"), nullptr);
    EXPECT_NE(findByName(*prose, "doc_formula_error"), nullptr);
}

TEST_F(DocProseTest, SelectableOnlyInsideASelectionArea) {
    auto* outer = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    std::vector<DocProse*> proses;
    for (bool area : {false, true}) {
        auto* root = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
        if (area) provideDocSelectionArea(*root);
        proses.push_back(Gtk::manage(new DocProse("Some **prose**")));
        root->pack_start(*proses.back(), Gtk::PACK_SHRINK);
        outer->pack_start(*root, Gtk::PACK_SHRINK);
    }
    show(outer);
    settle();
    for (bool area : {false, true}) {
        auto& label = dynamic_cast<Gtk::Label&>(*findByName(*proses[area ? 1 : 0], "doc_prose_text"));
        EXPECT_EQ(label.get_selectable(), area);
        EXPECT_TRUE(boldAt(label, "prose"));
    }
}

TEST(DocFormulaTexTest, TexOfAndStepsOf) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"$$ x^2 $$", "x^2"}, {"$a$ and $b$", std::nullopt}, {"x^2 + y_1", "x^2 + y_1"}, {"$5$", "5"},
        {"$$", std::nullopt}, {"- item x_1", std::nullopt}, {"\\(a\\)", "a"}, {"\\[ \\frac12 \\]", "\\frac12"},
        {"Length = 4.2", std::nullopt},
    };
    for (const auto& [text, tex] : cases) EXPECT_EQ(DocFormula::texOf(text), tex) << text;
    EXPECT_EQ(DocFormula::stepsOf("Length = 4.2\nArea = 12.6"), (std::vector<std::string>{"Length = 4.2", "Area = 12.6"}));
    EXPECT_EQ(DocFormula::stepsOf("**Total** 5\nmore"), (std::vector<std::string>{"**Total** 5\nmore"}));
    EXPECT_EQ(DocFormula::stepsOf("  x^2\n+1 "), (std::vector<std::string>{"x^2\n+1"}));
}

TEST_F(DocProseTest, FormulaFoldsToItsResult) {
    auto* formula = Gtk::manage(new DocFormula({.steps = {"Length = 4.2", "Area = 12.6"}}));
    show(formula);
    settle();
    Gtk::Widget* chip = findByName(*formula, "doc_formula_chip");
    ASSERT_NE(chip, nullptr);
    EXPECT_TRUE(chip->get_can_focus());
    EXPECT_EQ(document_test::DocWidgetTest::labelTexts(*chip).at(0), "Area = 12.6");
    EXPECT_NE(findByName(*chip, "doc_formula_expand_more"), nullptr);
    EXPECT_EQ(findByName(*formula, "doc_formula_derivation"), nullptr);
    tap(*chip);
    settle();
    Gtk::Widget* derivation = findByName(*formula, "doc_formula_derivation");
    ASSERT_NE(derivation, nullptr);
    EXPECT_EQ(labelTexts(*derivation), (std::vector<std::string>{"Length = 4.2"}));
    EXPECT_NE(findByName(*formula, "doc_formula_expand_less"), nullptr);
    // The keyboard flips it too, and the focus stays on the chip.
    findByName(*formula, "doc_formula_chip")->grab_focus();
    {
        auto input = testing_support::InputDriver::of(*formula);
        input.key(GDK_KEY_Return);
    }
    settle();
    EXPECT_FALSE(formula->expanded());
    ASSERT_NE(findByName(*formula, "doc_formula_chip"), nullptr);
    EXPECT_TRUE(findByName(*formula, "doc_formula_chip")->is_focus());
    tap(*findByName(*formula, "doc_formula_chip"));
    settle();
    // New steps keep it open.
    formula->setInputs({.steps = {"a = 1", "b = 2", "c = 3"}});
    settle();
    EXPECT_TRUE(formula->expanded());
    EXPECT_EQ(labelTexts(*findByName(*formula, "doc_formula_derivation")), (std::vector<std::string>{"a = 1", "b = 2"}));
}

TEST_F(DocProseTest, BlankAndSingleStepFormulas) {
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    auto* blank = Gtk::manage(new DocFormula({.steps = {"  ", ""}}));
    auto* single = Gtk::manage(new DocFormula({.steps = {"Area = 12.6"}}));
    box->pack_start(*blank, Gtk::PACK_SHRINK);
    box->pack_start(*single, Gtk::PACK_SHRINK);
    show(box);
    settle();
    EXPECT_TRUE(blank->get_children().empty());
    EXPECT_EQ(findByName(*single, "doc_formula_chip"), nullptr);
    EXPECT_EQ(testing_support::findByType<DocTapArea>(*single), nullptr);
    EXPECT_EQ(testing_support::findByType<Gtk::Button>(*single), nullptr);
    EXPECT_EQ(findByName(*single, "doc_formula_expand_more"), nullptr);
}

TEST_F(DocProseTest, RefusedTexShowsItsSourceBehindADisclosure) {
    auto* formula = Gtk::manage(new DocFormula({.steps = {"$\\begin{tikzpicture}x\\end{tikzpicture}$"}}));
    show(formula);
    settle();
    auto* error = dynamic_cast<DocDisclosure*>(findByName(*formula, "doc_formula_error"));
    ASSERT_NE(error, nullptr);
    EXPECT_FALSE(error->expanded());
    EXPECT_NE(testing_support::findLabelByText(*error, "Formula could not render \u00B7 View source"), nullptr);
    auto* source = dynamic_cast<Gtk::Label*>(findByName(*error, "doc_formula_source"));
    ASSERT_NE(source, nullptr);
    EXPECT_FALSE(source->get_visible());
    tap(error->row());
    settle();
    EXPECT_TRUE(source->get_visible());
    EXPECT_EQ(source->get_text(), "\\begin{tikzpicture}x\\end{tikzpicture}");
    PangoAttrIterator* it = pango_attr_list_get_iterator(pango_layout_get_attributes(source->get_layout()->gobj()));
    PangoFontDescription* font = pango_font_description_new();
    pango_attr_iterator_get_font(it, font, nullptr, nullptr);
    const char* family = pango_font_description_get_family(font);
    EXPECT_STREQ(family ? family : "", "monospace");
    pango_font_description_free(font);
    pango_attr_iterator_destroy(it);
}

TEST_F(DocProseTest, FieldRowsWithProseRenderMarkdown) {
    auto* rows = Gtk::manage(new DocFieldRows({.rows = {{"Basis", "The **north** wall"}}, .prose = true}));
    show(rows);
    settle();
    Gtk::Widget* value = findByName(*rows, "doc_field_value");
    ASSERT_NE(dynamic_cast<DocProse*>(value), nullptr);
    EXPECT_TRUE(boldAt(dynamic_cast<Gtk::Label&>(*findByName(*value, "doc_prose_text")), "north"));
}

}  // namespace
