// The formula, the fact bullets, the inclusion chips and the notes tiles.

#include "app/screens/assessments/widgets/takeoff_detail/fact_bullets.h"
#include "app/screens/assessments/widgets/takeoff_detail/notes_tiles.h"
#include "app/screens/assessments/widgets/takeoff_detail/quantity_formula.h"
#include "takeoff_detail_test_support.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/widgets/document/doc_formula.h"
#include "vondi_common/widgets/document/doc_prose.h"
#include "vondi_common/widgets/document/doc_tag.h"
#include "vondi_common/widgets/document/doc_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace quillory;
using takeoff_test::TakeoffWidgetTest;
using testing_support::findAllByName;
using testing_support::findByType;
using testing_support::tap;
using vondi::AssessmentMeasurement;
using vondi::MeasurementRef;

// The first label has two characters that mean something in Markdown, so any escaping can be seen.
// The second is blank and stands for a measurement that is known but has no usable name.
const std::vector<AssessmentMeasurement> kMeasurements = {AssessmentMeasurement("0xa1", "a_b*c"),
                                                          AssessmentMeasurement("0xc3", "  ")};

// The annotation names the chip's key and is what gets opened; resultId is what matches a {0x…}
// variable; the label is what the chip shows when no measurement gives it a name.
MeasurementRef reference(std::string annotation, std::string resultId, std::optional<std::string> label) {
    MeasurementRef ref(std::move(annotation));
    ref.resultId = std::move(resultId);
    ref.label = std::move(label);
    return ref;
}

TEST(QuantityFormulaNames, EachVariableTakesTheFormOfWhereItStands) {
    struct Case {
        const char* formula;
        const char* named;
    };
    // In prose the braces go, and "_" and "*" get a backslash so that Markdown leaves them alone.
    // Between TeX signs the braces stay and the label goes into \text{}, where "_" is escaped but
    // "*" is not. The fourth case has both in one line, so the form is chosen for each variable
    // and not for the whole text.
    const Case cases[] = {
        {"Area = {0xa1} × 2", "Area = a\\_b\\*c × 2"},
        {"Area $x = {0xa1}$ m", "Area $x = {\\text{a\\_b*c}}$ m"},
        {"$${0xa1} \\times 2$$", "$${\\text{a\\_b*c}} \\times 2$$"},
        {"From \\({0xa1} + 1\\) then {0xa1}", "From \\({\\text{a\\_b*c}} + 1\\) then a\\_b\\*c"},
        // Dollar amounts: a closing sign before a digit or after white space closes nothing.
        {"$5,{0xa1}$6", "$5,a\\_b\\*c$6"},
        {"$5, {0xa1} $6", "$5, a\\_b\\*c $6"},
        {"$5 $6 for {0xa1}", "$5 $6 for a\\_b\\*c"},
        // No measurement, or only a blank label: the word stands in.
        {"{0xff} + {0xc3}", "measurement + measurement"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QuantityFormula::nameVariables(c.formula, kMeasurements), c.named) << c.formula;
    }
    // Each id is listed once, at its first place and with its letters' case kept. {0xzz} is left
    // out because z is not a hexadecimal digit.
    EXPECT_EQ(QuantityFormula::variableIds("{0xa1} + {0xB2} − {0xa1} {0xzz}"),
              (std::vector<std::string>{"0xa1", "0xB2"}));
}

// GoogleTest makes a new fixture object for each test, so the record of opened references starts
// empty. The callback given to the view captures the fixture and adds to that record.
class QuantityFormulaTest : public TakeoffWidgetTest {
protected:
    std::vector<MeasurementRef> opened;
    QuantityFormula& build(std::string formula, std::vector<MeasurementRef> references) {
        return show(
            Gtk::manage(new QuantityFormula({.formula = std::move(formula),
                                             .measurements = kMeasurements,
                                             .references = std::move(references),
                                             .onOpen = [this](const MeasurementRef& r) { opened.push_back(r); }})));
    }
    // The tests read this list by position, so it relies on the chips being found in the order
    // they are shown. A widget with the right name but another type comes back as null.
    static std::vector<vondi::DocTag*> chips(Gtk::Widget& root) {
        std::vector<vondi::DocTag*> out;
        for (Gtk::Widget* w : findAllByName(root, "quantity_formula_chip"))
            out.push_back(dynamic_cast<vondi::DocTag*>(w));
        return out;
    }
};

TEST_F(QuantityFormulaTest, ChipsFollowTheVariablesAndTheirReferences) {
    // Twice the same measurement, one that no reference matches, an unknown
    // variable, and one only a reference names.
    auto& view = build("  {0xa1} × {0xa1} + {0xff} + {0xb2}  ",
                       {reference("ann-7", "0xb2", "Wall run"), reference("ann-8", "0xzz", "Other")});
    ASSERT_TRUE(findByType<vondi::DocFormula>(view));
    // The formula's own text is named from the measurements alone, so {0xb2} reads "measurement"
    // there while its chip can still say "Wall run".
    EXPECT_EQ(QuantityFormula::nameVariables("{0xb2}", kMeasurements), "measurement");
    const auto tags = chips(view);
    // Four variables make two chips: the two {0xa1} share one, {0xff} has neither measurement nor
    // reference and gets none, and {0xb2} gets one from its reference. The reference to "0xzz"
    // matches no variable and adds nothing.
    ASSERT_EQ(tags.size(), 2u);

    // The chip shows the label as it is, with no backslashes, since its text is not read as
    // Markdown. Without a reference there is nothing to open, so it has no icon and no tap area.
    EXPECT_EQ(tags[0]->label().visibleText(), "a_b*c");
    EXPECT_EQ(tags[0]->icon(), nullptr);
    EXPECT_FALSE(dynamic_cast<vondi::DocTapArea*>(tags[0]->get_parent()));

    EXPECT_EQ(tags[1]->label().visibleText(), "Wall run");
    ASSERT_TRUE(tags[1]->icon());
    EXPECT_EQ(vondi::docIconCodePoint(*tags[1]->icon()), 0xE111u);
    EXPECT_EQ(tags[1]->foreground(), theme().colorScheme.primary);
    // The key is built from the annotation id, not from the variable's id.
    auto& tapArea = named(view, "quantity_formula_variable_ann-7");
    EXPECT_TRUE(tapArea.get_can_focus());
    tap(tapArea);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].annotationId, "ann-7");
}

TEST_F(QuantityFormulaTest, ProseNamedWithEscapesStaysProse) {
    // The backslashes the prose form puts before "_" and "*" do not make
    // the line TeX: it reads as prose, never as a formula that fails.
    for (const char* formula : {"Wall {0xa1} less openings", "{0xa1} * 2"}) {
        auto& view = build(formula, {});
        EXPECT_FALSE(has(view, "doc_formula_error")) << formula;
        auto* prose = findByType<vondi::DocProse>(view);
        ASSERT_TRUE(prose) << formula;
        // The prose is given the escaped text unchanged, so the escapes are resolved when it is
        // drawn and not stripped beforehand.
        EXPECT_EQ(prose->markdown(), QuantityFormula::nameVariables(formula, kMeasurements));
        window().remove();
        settle();
    }
}

TEST_F(QuantityFormulaTest, WhiteSpaceOnlyShowsNothing) {
    auto& view = build(" \n\t ", {});
    // The view hides itself, so a formula of white space takes up no room in the section around
    // it.
    EXPECT_FALSE(view.is_visible());
    EXPECT_FALSE(findByType<vondi::DocFormula>(view));
    EXPECT_FALSE(has(view, "quantity_formula_chips"));
}

// Sentences of 40 characters each: three of them with their two joining
// spaces make 122 characters, so one trimmed from the last gives 121.
std::string sentences(std::size_t length) {
    std::string text =
        "Walls are measured on the ground floor. Openings under a square metre stay in. "
        "Heights follow sheet A-201 for every room.";
    // The text is 121 characters long, so sentences(121) returns it whole. sentences(120) cuts the
    // last full stop and turns the letter before it into one, ending in "every roo.", so the two
    // differ in length and not in how many sentences they hold. The length must be at least 1, as
    // back() needs a character.
    text.resize(length, 'x');
    if (text.size() == length && text.back() != '.') text.back() = '.';
    return text;
}

TEST(FactBulletsPlan, SplitsOneLongStatementIntoSentences) {
    struct Case {
        std::vector<std::string> items;
        std::size_t bullets;
        int folded;
    };
    // This text is long enough to split, but its full stops are followed by small letters, which
    // do not start a new sentence. It stays one bullet.
    const std::string lowerCase =
        "the wall is measured to the slab soffit. then openings are taken out. then the "
        "skirting is added along every run of wall.";
    // Guards the case itself: were the text 120 characters or fewer, it would stay whole for its
    // length and say nothing about small letters.
    ASSERT_GT(lowerCase.size(), 120u);
    // The last number is how many bullets show before the fold. Splitting needs a single statement
    // of more than 120 characters, and then two show; every other list here, the empty one
    // included, has a limit of three.
    const Case cases[] = {
        {{sentences(121)}, 3, 2},
        {{sentences(120)}, 1, 3},
        {{lowerCase}, 1, 3},
        {{"a", "b", "c", "d"}, 4, 3},
        {{}, 0, 3},
    };
    for (const Case& c : cases) {
        const auto plan = FactBullets::plan(c.items);
        // The first item is printed to tell the cases apart, and the empty list has none to read.
        EXPECT_EQ(plan.bullets.size(), c.bullets) << (c.items.empty() ? "" : c.items[0]);
        EXPECT_EQ(plan.folded, c.folded);
    }
    EXPECT_EQ(FactBullets::plan({sentences(121)}).bullets[1], "Openings under a square metre stay in.");
}

using FoldingListTest = TakeoffWidgetTest;

TEST_F(FoldingListTest, FactBulletsFoldBehindACountingButton) {
    struct Case {
        std::vector<std::string> items;
        int shown;
        const char* button;  // null: no button
        int shownOpen;
    };
    // The button counts what is hidden. A split statement gives 3 bullets with 2 shown, and four
    // statements show 3, so both read "+1 more". Two statements fit and get no button.
    const Case cases[] = {
        {{sentences(121)}, 2, "+1 more", 3},
        {{"One.", "Two.", "Three.", "Four."}, 3, "+1 more", 4},
        {{"One.", "Two."}, 2, nullptr, 2},
    };
    for (const Case& c : cases) {
        auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
        box->show();
        auto& bullets = *Gtk::manage(new FactBullets(c.items));
        box->pack_start(bullets, Gtk::PACK_SHRINK);
        show(box);
        const auto countSeen = [&] {
            int n = 0;
            for (Gtk::Widget* row : findAllByName(bullets, "fact_bullet")) n += seen(*row);
            return n;
        };
        EXPECT_EQ(countSeen(), c.shown);
        if (!c.button) {
            EXPECT_FALSE(has(bullets, "fact_bullets_more"));
        } else {
            auto& more = named(bullets, "fact_bullets_more");
            EXPECT_EQ(buttonText(more), c.button);
            // The same button is used on both sides of the tap: it changes its text and is not
            // replaced, so the reference stays good.
            tap(more);
            EXPECT_EQ(countSeen(), c.shownOpen);
            EXPECT_EQ(buttonText(more), "Show less");
        }
        window().remove();
        settle();
    }
}

TEST_F(FoldingListTest, InclusionsComeFirstAndExclusionsReadAsErrors) {
    auto& chips = show(Gtk::manage(new InclusionChips({"Skirting", "Paint"}, {"Ceilings", "Doors"})));
    EXPECT_EQ(seenChildNames(chips, "inclusion_chips").size(), 2u);  // the entries' column and the button
    // A key holds the entry's place, whether it is included, and its text. The numbering runs on
    // from inclusions into exclusions, so the first exclusion after two inclusions is number 2.
    // Three entries show at first, which leaves "Doors" behind the button.
    const std::vector<std::string> firstThree = {"scope_0_true_Skirting", "scope_1_true_Paint",
                                                 "scope_2_false_Ceilings"};
    for (const auto& key : firstThree) EXPECT_TRUE(seen(named(chips, key))) << key;
    EXPECT_FALSE(has(chips, "scope_3_false_Doors"));
    auto& more = named(chips, "scope_more");
    EXPECT_EQ(buttonText(more), "+1 more");
    tap(more);
    EXPECT_TRUE(seen(named(chips, "scope_3_false_Doors")));
    EXPECT_EQ(buttonText(more), "Show less");

    auto& excluded = named(chips, "scope_2_false_Ceilings");
    auto& icon = named(excluded, "scope_entry_excluded");
    EXPECT_EQ(styleColor(icon), theme().colorScheme.error);
    // The accessible name says in words what the icon and its colour only show, so a screen reader
    // can tell an exclusion from an inclusion.
    EXPECT_STREQ(atk_object_get_name(gtk_widget_get_accessible(icon.gobj())), "Excluded");
    EXPECT_TRUE(dynamic_cast<vondi::DocText*>(&named(excluded, "scope_entry_text")));
    EXPECT_EQ(vondi::docIconCodePoint(named(excluded, "scope_entry_chevron")), 0xE06Du);
    tap(named(excluded, "scope_entry_tap"));
    // Opening an entry swaps its DocText for a DocProse, so the text has to be looked up again
    // after the tap.
    auto* prose = dynamic_cast<vondi::DocProse*>(&named(excluded, "scope_entry_text"));
    ASSERT_TRUE(prose);
    EXPECT_EQ(prose->markdown(), "Ceilings");
    EXPECT_EQ(vondi::docIconCodePoint(named(excluded, "scope_entry_chevron")), 0xE070u);
    EXPECT_EQ(styleColor(named(chips, "scope_entry_included")) == theme().colorScheme.error, false);
}

TEST_F(FoldingListTest, EmptyListsShowNothing) {
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    auto* bullets = Gtk::manage(new FactBullets({}));
    auto* chips = Gtk::manage(new InclusionChips({}, {}));
    auto* notes = Gtk::manage(new NotesTiles({" ", "\n"}, QsFormat(false), {}));
    for (Gtk::Widget* w : std::vector<Gtk::Widget*>{bullets, chips, notes}) box->pack_start(*w, Gtk::PACK_SHRINK);
    // With all three children hidden the box would ask for no height, so it is given a little of
    // its own.
    box->set_size_request(-1, 10);
    box->show();
    show(box);
    // show_all() makes every descendant visible unless it has opted out with no-show-all. A widget
    // that had only called hide() would come back here as an empty gap.
    box->show_all();
    settle();
    for (Gtk::Widget* w : std::vector<Gtk::Widget*>{bullets, chips, notes})
        EXPECT_FALSE(w->is_visible()) << w->get_name();
}

TEST(NoteTileLength, LongByLengthOrByInnerLineBreaks) {
    struct Case {
        std::string text;
        bool isLong;
    };
    // The limit of 180 is still short. The third text has 90 + 1 + 89 = 180 characters but 181
    // bytes in UTF-8, so counting bytes would call it long. Three inner line breaks make a note
    // long, while breaks at either end are not counted: the last text has only two inside.
    const Case cases[] = {
        {std::string(181, 'a'), true},
        {std::string(180, 'a'), false},
        {std::string(90, 'e') + "é" + std::string(89, 'e'), false},  // characters, not bytes
        {"one\ntwo\nthree\nfour", true},
        {"\n\n\none\ntwo\nthree\n\n\n", false},
    };
    for (const Case& c : cases) EXPECT_EQ(NoteTile::isLong(c.text), c.isLong) << c.text;
    EXPECT_EQ(NoteTile::clipHeight({}), 51);  // 12 × 1.4 × 3, rounded up
}

TEST(NotesShown, TrimmedAlwaysTidiedOutsideExactMode) {
    const auto label = [](const std::string& id) -> std::optional<std::string> {
        return id == "0xa1" ? std::optional<std::string>("North wall") : std::nullopt;
    };
    const std::vector<std::string> notes = {"  Area of {0xa1} * 2.500000 m  ", " ", "Plain note"};
    // Exact mode still trims the notes and drops the blank one. It leaves the variable and the
    // trailing zeros as they were written.
    EXPECT_EQ(NotesTiles::shownNotes(notes, true, label),
              (std::vector<std::string>{"Area of {0xa1} * 2.500000 m", "Plain note"}));
    const auto tidied = NotesTiles::shownNotes(notes, false, label);
    ASSERT_EQ(tidied.size(), 2u);
    EXPECT_EQ(tidied[0], vondi::tidyProse("Area of {0xa1} * 2.500000 m", {.measurementLabel = label}));
    // These two checks keep the comparison above honest: the tidied text must differ from the note
    // and must hold the measurement's name.
    EXPECT_NE(tidied[0], "Area of {0xa1} * 2.500000 m");
    EXPECT_NE(tidied[0].find("North wall"), std::string::npos);
}

TEST_F(FoldingListTest, NotesFoldAfterThreeAndLongNotesClipToThreeLines) {
    const std::string longNote = "Openings " + std::string(60, 'x') + " measured on the plan. " +
                                 std::string(150, 'y') + " and taken out of the wall area.";
    // The narrow width of 320 makes the long note wrap to more lines than the clip shows. Its 274
    // characters are also well over the limit for a toggle.
    auto& notes =
        show(Gtk::manage(new NotesTiles({longNote, "Two", " ", "Three", "Four", "Five"}, QsFormat(false), {})), 320);
    const auto seenTiles = [&] {
        std::vector<std::string> out;
        // Six notes go in and one is blank, so there are tiles 0 to 4. The loop looks one further,
        // so a tile made for the blank note would be counted as well.
        for (int i = 0; i < 6; ++i) {
            const std::string key = "note_tile_" + std::to_string(i);
            if (has(notes, key) && seen(named(notes, key))) out.push_back(key);
        }
        return out;
    };
    EXPECT_EQ(seenTiles(), (std::vector<std::string>{"note_tile_0", "note_tile_1", "note_tile_2"}));
    auto& more = named(notes, "notes_more");
    EXPECT_EQ(buttonText(more), "+2 more notes");

    auto& first = named(notes, "note_tile_0");
    auto& clip = named(first, "note_tile_clip");
    auto& text = named(first, "note_tile_text");
    auto& toggle = named(first, "note_tile_toggle");
    EXPECT_EQ(buttonText(toggle), "more");
    const int lines = NoteTile::clipHeight(theme().textTheme.bodySmall);
    EXPECT_EQ(clip.get_allocated_height(), lines);
    // The clip limits only what is shown. The text inside keeps its full height, which is how the
    // tile knows how far to open.
    EXPECT_GT(text.get_allocated_height(), lines);
    tap(toggle);
    EXPECT_EQ(buttonText(toggle), "less");
    // The new height comes with a later layout pass, so the loop has to run before it can be
    // measured.
    EXPECT_TRUE(testing_support::pumpUntil([&] { return clip.get_allocated_height() > lines; }));
    EXPECT_EQ(clip.get_allocated_height(), text.get_allocated_height());
    EXPECT_FALSE(has(named(notes, "note_tile_1"), "note_tile_toggle"));

    tap(more);
    EXPECT_EQ(seenTiles().size(), 5u);
    EXPECT_EQ(buttonText(more), "Show less");
}

TEST_F(FoldingListTest, ABlankNoteAndTwoShortOnesMakeTwoTiles) {
    auto& notes = show(Gtk::manage(new NotesTiles({"  ", "One", "Two"}, QsFormat(false), {})));
    // Tiles are numbered after the blank is dropped, so "One" is tile 0 and "Two" is tile 1. A
    // number taken from the input list would make a note_tile_2.
    EXPECT_TRUE(has(notes, "note_tile_1"));
    EXPECT_FALSE(has(notes, "note_tile_2"));
    EXPECT_FALSE(has(notes, "notes_more"));
}

}  // namespace
