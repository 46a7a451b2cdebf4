// The candidate filing dialog: its texts, the wall types it offers, what a
// chosen type fills in, its checks and the filing it closes with.
#include "app/screens/assessments/tender/widgets/candidate_filing_dialog.h"
#include "engine/state/scopes.h"
#include "app/screens/assessments/tender/widgets/tests/navigator_fixture.h"

#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>

using namespace quillory;
using namespace quillory::navigator_testing;

namespace {

// Sets just the id, which becomes a key of the filing, and the length, which goes into the total.
DrawingCandidate candidate(const std::string& id, double lengthM) {
    DrawingCandidate out;
    out.id = id;
    out.lengthM = lengthM;
    return out;
}

// The shape is "line" for every kind, a roof included, so the dialog has to choose by kind and
// cannot go by shape.
TakeoffType wallType(const std::string& name, const std::string& kind, const std::string& mark,
                 const std::string& lineItemId) {
    TakeoffType out;
    out.name = name;
    out.shape = "line";
    out.kind = kind;
    out.mark = mark;
    out.lineItemId = lineItemId;
    return out;
}

// open() shows the dialog over a plain box and keeps the future it returns. Tests then type,
// choose and press by widget name, and read the outcome from that future. It stays pending while
// the dialog is open and completes with a filing, or with none when the user backs out. Each
// open() replaces the future, so a result must be read before the next call.
class CandidateFilingDialogTest : public RailTest {
protected:
    engine::Future<std::optional<ComponentFiling>> result;

    // Page 4 is fixed here and comes back in the total line and in the filing. The wait makes sure
    // that the dialog is up before a test touches it.
    void open(std::vector<DrawingCandidate> candidates, std::vector<TakeoffType> types = {}) {
        auto* anchor = Gtk::make_managed<Gtk::Box>();
        anchor->set_size_request(900, 760);
        showInWindow(*anchor, 900, 760);
        TakeoffTypes all;
        all.types = std::move(types);
        result = showCandidateFilingDialog(*anchor, 4, all, std::move(candidates));
        ASSERT_TRUE(testing_support::pumpUntil([&] { return shows("candidate-filing-dialog"); }));
    }
    // The name must belong to an existing Gtk::Entry, as the result of the cast is dereferenced at
    // once; combo() has the same condition.
    Gtk::Entry& entry(std::string_view name) { return *dynamic_cast<Gtk::Entry*>(find(name)); }
    Gtk::ComboBoxText& combo(std::string_view name) { return *dynamic_cast<Gtk::ComboBoxText*>(find(name)); }
    void typeIn(std::string_view name, std::string_view text) { testing_support::typeInto(*window, name, text); }
    void press(std::string_view name) { testing_support::tap(*find(name)); }
    // An error label that is missing and one that is hidden both read as an empty string, so tests
    // need not know which of the two the dialog uses.
    std::string errorUnder(std::string_view field) {
        auto* label = dynamic_cast<Gtk::Label*>(find(std::string(field) + "-error"));
        return label && label->get_visible() ? std::string(label->get_text()) : std::string();
    }
    // The blanks around each value are there to be trimmed; the filing is expected without them.
    void fillRequired() {
        typeIn("candidate-filing-name", "  Brick veneer ");
        typeIn("candidate-filing-element", " brick veneer wall ");
        typeIn("candidate-filing-from", " GF ");
        typeIn("candidate-filing-to", " L1 ");
    }
    // Waits for the dialog's result. If there is none, the test is marked as failed and gets an
    // empty filing, so its remaining checks still run.
    ComponentFiling filed() {
        EXPECT_TRUE(testing_support::pumpUntil([&] { return result.isDone(); }));
        EXPECT_TRUE(result.value().has_value());
        return result.value().value_or(ComponentFiling{});
    }
};

TEST_F(CandidateFilingDialogTest, TitleAndTotalCountTheWalls) {
    EXPECT_EQ(candidateFilingTitle(1), "File 1 wall as...");
    EXPECT_EQ(candidateFilingTitle(2), "File 2 walls as...");
    // 2.5 + 1.25 = 3.75; the sum covers all candidates and names the page passed in.
    EXPECT_EQ(candidateFilingTotalLine({candidate("c1", 2.5), candidate("c2", 1.25)}, 4),
              "3.75 m of centre line on page 4");
    open({candidate("c1", 2.5), candidate("c2", 1.25)});
    EXPECT_EQ(textOf("candidate-filing-title"), "File 2 walls as...");
    EXPECT_EQ(textOf("candidate-filing-total"), "3.75 m of centre line on page 4");
    EXPECT_EQ(textOf("candidate-filing-height-note"), "Leave empty to read it off the section");
}

TEST_F(CandidateFilingDialogTest, HeightsAreFiniteNumbersAboveZero) {
    struct Case {
        const char* text;
        std::optional<std::string> error;
    };
    // Blank is fine because the height is optional. "inf" and "nan" can be read as numbers but are
    // not finite, "1e999" is too large for a double, and "12mm" has text left over after its
    // number.
    const Case cases[] = {{"", std::nullopt},      {"  ", std::nullopt},
                          {"2400", std::nullopt},  {" 2700.5 ", std::nullopt},
                          {"0", "A height in millimetres"},    {"-100", "A height in millimetres"},
                          {"abc", "A height in millimetres"},  {"inf", "A height in millimetres"},
                          {"nan", "A height in millimetres"},  {"1e999", "A height in millimetres"},
                          {"12mm", "A height in millimetres"}};
    for (const Case& c : cases) EXPECT_EQ(candidateHeightError(c.text), c.error) << c.text;
    EXPECT_EQ(parsePositiveMillimetres("120"), 120.0);
    EXPECT_EQ(parsePositiveMillimetres("2.5"), 2.5);
}

TEST_F(CandidateFilingDialogTest, BlankRequiredFieldsAndABadHeightKeepItOpen) {
    open({candidate("c1", 3)});
    // One bad height and four blank fields: all five errors must show after a single press, not
    // one at a time.
    typeIn("candidate-filing-height", "-100");
    press("candidate-filing-submit");
    for (const char* field : {"candidate-filing-name", "candidate-filing-element", "candidate-filing-from",
                              "candidate-filing-to"}) {
        EXPECT_EQ(errorUnder(field), "Required") << field;
    }
    // The mark may stay empty, so it gets no error.
    EXPECT_EQ(errorUnder("candidate-filing-mark"), "");
    EXPECT_EQ(errorUnder("candidate-filing-height"), "A height in millimetres");
    // The future must still be pending, since a completed one would tell the caller that the
    // dialog was done.
    EXPECT_FALSE(result.isDone());
    EXPECT_TRUE(shows("candidate-filing-dialog"));
}

TEST_F(CandidateFilingDialogTest, OnlyWallTypesAreOfferedAndAChosenOneFillsNameAndMark) {
    // The choices become row 0 "A new type", row 1 Brick and row 2 Block. Roof comes first in the
    // list, so if it were offered, row 1 would not be Brick.
    open({candidate("c1", 3)}, {wallType("Roof", "roof", "R1", "li-roof"), wallType("Brick", "wall", "W1", "li-brick"),
                                wallType("Block", "wall", "", "")});
    Gtk::ComboBoxText& types = combo("candidate-filing-type");
    types.set_active(1);
    const TakeoffType brick = wallType("Brick", "wall", "W1", "li-brick");
    // The label is built from summary() of an equal type, so a change to its wording does not
    // break this test.
    EXPECT_EQ(types.get_active_text(), "Brick - " + brick.summary());
    // Row 3 does not exist. GTK then selects nothing and reports -1, which shows that there are
    // just three rows.
    types.set_active(3);
    EXPECT_EQ(types.get_active_row_number(), -1) << "the roof type is not offered";
    types.set_active(0);
    EXPECT_EQ(types.get_active_text(), "A new type");

    types.set_active(1);
    EXPECT_EQ(entry("candidate-filing-name").get_text(), "Brick");
    EXPECT_EQ(entry("candidate-filing-mark").get_text(), "W1");
    // Edits stay, and "A new type" keeps them.
    entry("candidate-filing-name").set_text("Brick north");
    types.set_active(0);
    EXPECT_EQ(entry("candidate-filing-name").get_text(), "Brick north");
    EXPECT_EQ(entry("candidate-filing-mark").get_text(), "W1");
    // A type without a mark empties the mark.
    types.set_active(2);
    EXPECT_EQ(entry("candidate-filing-name").get_text(), "Block");
    EXPECT_EQ(entry("candidate-filing-mark").get_text(), "");
}

TEST_F(CandidateFilingDialogTest, FileClosesWithTheTrimmedFiling) {
    open({candidate("c1", 2.5), candidate("c2", 1.25)}, {wallType("Brick", "wall", "W1", "li-brick")});
    combo("candidate-filing-type").set_active(1);
    // Choosing Brick has filled in the name, so the field is emptied before another name is typed.
    entry("candidate-filing-name").set_text("");
    fillRequired();
    // Row 2 is the side that is filed as "structure"; left alone, the field gives "exterior", as
    // the next test shows.
    combo("candidate-filing-side").set_active(2);
    typeIn("candidate-filing-height", " 2700 ");
    press("candidate-filing-submit");
    const ComponentFiling filing = filed();
    EXPECT_EQ(filing.pageNumber, 4);
    EXPECT_EQ(filing.keys, (std::vector<std::string>{"c1", "c2"}));
    EXPECT_EQ(filing.name, "Brick veneer");
    EXPECT_EQ(filing.mark, "W1");
    // The line item follows from the chosen type and stays, although the name was typed over.
    EXPECT_EQ(filing.lineItemIds, (std::vector<std::string>{"li-brick"}));
    EXPECT_EQ(filing.nature, (WallNature{"brick veneer wall", "structure", "GF", "L1"}));
    EXPECT_EQ(filing.heightMM, 2700.0);
    // The result can be ready before the dialog has left the screen, so its removal is waited for
    // separately.
    EXPECT_TRUE(testing_support::pumpUntil([&] { return !find("candidate-filing-dialog"); }));
}

TEST_F(CandidateFilingDialogTest, ANewTypeOrOneWithoutALineItemFilesNoLineItemAndNoHeight) {
    // 0 is "A new type" and 1 is Block, whose line item id is empty. Neither may put an empty id
    // into the list.
    for (int chosen : {0, 1}) {
        open({candidate("c1", 1)}, {wallType("Block", "wall", "", "")});
        combo("candidate-filing-type").set_active(chosen);
        entry("candidate-filing-name").set_text("");
        fillRequired();
        press("candidate-filing-submit");
        const ComponentFiling filing = filed();
        EXPECT_TRUE(filing.lineItemIds.empty()) << chosen;
        EXPECT_EQ(filing.nature.side, "exterior");
        // A blank height is filed as no value, not as zero, so that it can be told from a measured
        // one.
        EXPECT_EQ(filing.heightMM, std::nullopt);
        EXPECT_EQ(filing.name, "Brick veneer");
        // The next round opens its own window; this one must go first, or its widgets would share
        // names with the new ones.
        closeWindow();
    }
}

TEST_F(CandidateFilingDialogTest, CancelOrADismissalGivesNone) {
    open({candidate("c1", 1)});
    press("candidate-filing-cancel");
    // Backing out has to complete the future with no filing. If it stayed pending, the caller
    // would wait for good.
    ASSERT_TRUE(testing_support::pumpUntil([&] { return result.isDone(); }));
    EXPECT_FALSE(result.value().has_value());
    closeWindow();

    open({candidate("c1", 1)});
    // The key goes to the name field, so Escape must work while the user is typing there.
    testing_support::InputDriver::of(*find("candidate-filing-name")).key(GDK_KEY_Escape);
    ASSERT_TRUE(testing_support::pumpUntil([&] { return result.isDone(); }));
    EXPECT_FALSE(result.value().has_value());
}

}  // namespace
