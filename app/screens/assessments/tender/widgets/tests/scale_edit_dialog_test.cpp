// The scale dialog: its texts, chips and paper list, the calibration section's
// solving and statuses, and which inputs close it with which result.
#include "app/screens/assessments/tender/widgets/scale_edit_dialog.h"

#include "engine/ui/overlay_layer.h"
#include "testing/loop.h"
#include "testing/widgets.h"

#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/togglebutton.h>
#include <gtkmm/window.h>

#include <cmath>
#include <limits>

namespace quillory {
namespace {

using testing_support::findByName;
using testing_support::pumpUntilIdle;

// Landscape A1 in millimetres, width first. The calibration figures rest on it: a reference
// fraction of 0.5 makes a line of 0.5 x 841 = 420.5 mm.
const vondi::MarkSize kA1{841, 594};

// open() may run several times in one test. Each run replaces the window and the result, so a
// table test drops the window between cases.
class ScaleEditDialogTest : public ::testing::Test {
protected:
    std::unique_ptr<Gtk::Window> window;
    // The two raw pointers belong to the window through Gtk::manage, so they dangle once the
    // window is reset and until open() sets them again.
    engine::ui::OverlayLayer* layer = nullptr;
    Gtk::Box* opener = nullptr;
    engine::Future<std::optional<ScaleEditResult>> result;

    // Closes the window while the other members still exist, then runs whatever work its
    // destruction queued, so nothing spills into the next test.
    void TearDown() override {
        window.reset();
        pumpUntilIdle();
    }
    void open(ScaleEditDialogInputs inputs) {
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(900, 800);
        layer = Gtk::manage(new engine::ui::OverlayLayer());
        opener = Gtk::manage(new Gtk::Box());
        layer->setContent(*opener);
        window->add(*layer);
        window->show_all();
        // The opener has to sit in a shown window before the dialog is asked for, because the
        // dialog finds its place through that widget.
        pumpUntilIdle();
        result = showScaleEditDialog(*opener, std::move(inputs));
        pumpUntilIdle();
    }
    // Null means either that no widget has the name or that it is of another type. With the
    // default type a null therefore means that the widget is absent.
    template <typename W = Gtk::Widget>
    W* get(const std::string& name) {
        return dynamic_cast<W*>(findByName(*window, name));
    }
    std::string entryText(const std::string& name) { return get<Gtk::Entry>(name)->get_text(); }
    std::string labelText(const std::string& name) {
        auto* label = get<Gtk::Label>(name);
        return label ? std::string(label->get_text()) : "<none>";
    }
    // Empties the entry first, so the text replaces what the dialog filled in. A failed ASSERT
    // leaves this helper but not the calling test.
    void type(const std::string& name, const std::string& text) {
        auto* entry = get<Gtk::Entry>(name);
        ASSERT_TRUE(entry) << name;
        entry->set_text("");
        testing_support::typeInto(*entry, text);
        pumpUntilIdle();
    }
    void press(const std::string& name) {
        auto* widget = get(name);
        ASSERT_TRUE(widget) << name;
        testing_support::tap(*widget);
        pumpUntilIdle();
    }
    // Lists the lit chips in ascending order. A chip that does not exist counts as unlit, so an
    // empty list alone does not prove that the chips are there.
    std::vector<std::string> selectedChips() {
        std::vector<std::string> out;
        for (const char* n : {"20", "50", "100", "200", "500"}) {
            auto* chip = get<Gtk::ToggleButton>(std::string("scale_chip_") + n);
            if (chip && chip->get_active()) out.push_back(n);
        }
        return out;
    }
    // Both halves matter: the layer must still hold a dialog, and the future must not have been
    // answered yet.
    bool isOpen() { return layer->openDialogs() > 0 && !result.isDone(); }
};

TEST_F(ScaleEditDialogTest, TextsAndPaperList) {
    // The stored format is lower case and gives the short side first, yet it has to resolve to the
    // list's "A1" entry.
    open({.scaleDenominator = 100, .paperFormat = "a1 (594 x 841)", .physicalPageSizeMM = kA1});
    EXPECT_EQ(labelText("scale_edit_title"), "Set Drawing Scale");
    EXPECT_EQ(labelText("scale_edit_intro"), "Enter the effective scale on this PDF. A printed ratio at another paper "
                                             "size must be checked against a known length.");
    EXPECT_TRUE(testing_support::findLabelByText(*window, "Scale denominator"));
    EXPECT_TRUE(testing_support::findLabelByText(*window, "Paper format label (does not resize PDF)"));
    EXPECT_EQ(labelText("scale_denominator_prefix"), "1:");
    EXPECT_EQ(get<Gtk::Entry>("scale_denominator_field")->get_placeholder_text(), "100");
    EXPECT_EQ(labelText("calibration_heading"), "Calibrate from a known distance");
    EXPECT_EQ(labelText("calibration_hint"),
              "Draw a line along a dimension you know the true length of, select it, then reopen this dialog.");
    // No reference fraction was passed, so there is no line to calibrate from and the length field
    // is not built at all.
    EXPECT_FALSE(get("calibration_length_field"));

    auto* formats = get<Gtk::ComboBoxText>("paper_format_field");
    ASSERT_TRUE(formats);
    std::vector<std::string> entries;
    auto model = formats->get_model();
    // Column 0 of a Gtk::ComboBoxText model holds the visible text; the ids that get_active_id()
    // returns are kept apart from it.
    for (const auto& row : model->children()) {
        Glib::ustring text;
        row.get_value(0, text);
        entries.push_back(text);
    }
    // The long side comes first and two spaces follow the name. ANSI A and Letter have the same
    // size but stay separate entries, so a size alone cannot pick one.
    const std::vector<std::string> expected{
        "A0  (1189 x 841 mm)",  "A1  (841 x 594 mm)",   "A2  (594 x 420 mm)",    "A3  (420 x 297 mm)",
        "A4  (297 x 210 mm)",   "ANSI A  (279 x 216 mm)", "ANSI B  (432 x 279 mm)", "ANSI C  (559 x 432 mm)",
        "ANSI D  (864 x 559 mm)", "ANSI E  (1118 x 864 mm)", "ARCH A  (305 x 229 mm)", "ARCH B  (457 x 305 mm)",
        "ARCH C  (610 x 457 mm)", "ARCH D  (914 x 610 mm)", "ARCH E  (1219 x 914 mm)", "ARCH E1  (1067 x 762 mm)",
        "Letter  (279 x 216 mm)", "Legal  (356 x 216 mm)"};
    EXPECT_EQ(entries, expected);
    EXPECT_EQ(formats->get_active_id(), "A1");
    EXPECT_EQ(entryText("scale_denominator_field"), "100");
    EXPECT_EQ(selectedChips(), std::vector<std::string>{"100"});
}

TEST_F(ScaleEditDialogTest, OpeningTable) {
    struct Case {
        std::optional<double> denominator;
        std::optional<std::string> format;
        std::optional<std::string> unitSystem;
        std::string field;
        std::vector<std::string> chips;
        std::string chosen;  // empty: none
        std::string unit;
    };
    // Covers matching without regard to case ("arch e1", "IMPERIAL"), formats that select nothing
    // ("PDF", "Unknown"), metres as the default unit, and 62.5, which fits no chip.
    const std::vector<Case> cases{
        {100, "A1", std::nullopt, "100", {"100"}, "A1", "m"},
        {62.5, "arch e1", "IMPERIAL", "62.5", {}, "ARCH E1", "ft"},
        {std::nullopt, "PDF", "metric", "", {}, "", "m"},
        {20, "Unknown", "imperial", "20", {"20"}, "", "ft"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field + " " + c.format.value_or("-"));
        // The reference fraction is needed here because the unit field checked below exists only
        // along with the calibration inputs.
        open({.scaleDenominator = c.denominator, .paperFormat = c.format, .physicalPageSizeMM = kA1,
              .referenceFraction = 0.5, .unitSystem = c.unitSystem});
        EXPECT_EQ(entryText("scale_denominator_field"), c.field);
        EXPECT_EQ(selectedChips(), c.chips);
        EXPECT_EQ(get<Gtk::ComboBoxText>("paper_format_field")->get_active_id(), c.chosen);
        EXPECT_EQ(get<Gtk::ComboBoxText>("calibration_unit_field")->get_active_id(), c.unit);
        window.reset();
        pumpUntilIdle();
    }
}

TEST_F(ScaleEditDialogTest, ApplyTable) {
    struct Case {
        std::string typed;
        std::optional<std::string> chosen;
        std::optional<ScaleEditResult> expected;  // none: stays open
        bool enter = false;
    };
    // With no paper chosen the result carries "PDF". The refused rows fail in two ways: "1:100"
    // and "abc" do not parse, while "0", "-50" and "1e999" parse to numbers that are not positive
    // and finite.
    const std::vector<Case> cases{
        {"250", std::nullopt, ScaleEditResult{250, "PDF"}},
        {"250", "A1", ScaleEditResult{250, "A1"}},
        {" 100.0 ", std::nullopt, ScaleEditResult{100, "PDF"}},
        {"62.5", "ARCH D", ScaleEditResult{62.5, "ARCH D"}, true},
        {"1:100", std::nullopt, std::nullopt},
        {"abc", std::nullopt, std::nullopt},
        {"0", std::nullopt, std::nullopt},
        {"-50", std::nullopt, std::nullopt},
        {"Infinity", std::nullopt, std::nullopt},
        {"inf", std::nullopt, std::nullopt},
        {"NaN", std::nullopt, std::nullopt},
        {"1e999", std::nullopt, std::nullopt, true},
        {"", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("\"" + c.typed + "\"");
        open({.physicalPageSizeMM = kA1});
        type("scale_denominator_field", c.typed);
        // The value equals 100, but the chips compare the text of the field, so none lights up
        // even though applying it gives 100.
        if (c.typed == " 100.0 ") EXPECT_TRUE(selectedChips().empty());
        if (c.chosen) get<Gtk::ComboBoxText>("paper_format_field")->set_active_id(*c.chosen);
        // Enter in the field must act just as the button does, for an accepted value (62.5) and
        // for a refused one (1e999).
        if (c.enter) {
            get<Gtk::Entry>("scale_denominator_field")->activate();
            pumpUntilIdle();
        } else {
            press("scale_edit_apply");
        }
        if (!c.expected) {
            // A refused value leaves the dialog up with its future unanswered, so the user can
            // correct the text.
            EXPECT_TRUE(isOpen());
        } else {
            ASSERT_TRUE(result.isDone());
            EXPECT_EQ(result.value(), c.expected);
            EXPECT_EQ(layer->openDialogs(), 0u);
        }
        // After a refused value the dialog is still up at this point, so it goes down together
        // with its window.
        window.reset();
        pumpUntilIdle();
    }
}

TEST_F(ScaleEditDialogTest, CancelAndOutsideGiveNone) {
    // The second name is the scrim around the dialog, so pressing it stands for a click outside.
    for (const char* how : {"scale_edit_cancel", "scale_edit_dialog_entry-scrim"}) {
        SCOPED_TRACE(how);
        open({.scaleDenominator = 100, .paperFormat = "A1", .physicalPageSizeMM = kA1});
        press(how);
        // Dismissal answers the future with an empty optional, which is different from a future
        // that is still waiting.
        ASSERT_TRUE(result.isDone());
        EXPECT_FALSE(result.value().has_value());
        window.reset();
        pumpUntilIdle();
    }
}

TEST_F(ScaleEditDialogTest, ChipsFollowTheField) {
    open({.physicalPageSizeMM = kA1});
    // The link runs both ways: a chip writes its number into the field, and typing into the field
    // decides which chip is lit.
    press("scale_chip_200");
    EXPECT_EQ(entryText("scale_denominator_field"), "200");
    EXPECT_EQ(selectedChips(), std::vector<std::string>{"200"});
    type("scale_denominator_field", "50");
    EXPECT_EQ(selectedChips(), std::vector<std::string>{"50"});
    type("scale_denominator_field", "50.0");
    EXPECT_TRUE(selectedChips().empty());
}

TEST_F(ScaleEditDialogTest, CalibrationSolvesFromTheSelectedLine) {
    // Starts at 50 so that the 100 written by the calibration further down is a visible change.
    open({.scaleDenominator = 50, .paperFormat = "A1", .physicalPageSizeMM = kA1, .referenceFraction = 0.5});
    EXPECT_EQ(labelText("calibration_hint"), "Enter the real length of the selected line and the scale is solved for you.");
    EXPECT_EQ(labelText("calibration_status"), "Waiting for a length.");
    EXPECT_FALSE(get("calibration_use")->is_sensitive());
    // Zero and negative lengths get the same message as text that does not parse, and none of them
    // may be used.
    for (const char* bad : {"abc", "0", "-3"}) {
        type("calibration_length_field", bad);
        EXPECT_EQ(labelText("calibration_status"), "That length is not a number.") << bad;
        EXPECT_FALSE(get("calibration_use")->is_sensitive()) << bad;
    }
    // 42.05 m is 42050 mm, and 42050 / 420.5 = 100.
    type("calibration_length_field", "42.05");
    EXPECT_EQ(labelText("calibration_status"), "Solves to 1:100");
    EXPECT_TRUE(get("calibration_use")->is_sensitive());
    // The same line in feet: 42.05 ft over 420.5 mm.
    get<Gtk::ComboBoxText>("calibration_unit_field")->set_active_id("ft");
    pumpUntilIdle();
    // 42.05 x 304.8 = 12816.84 mm, and 12816.84 / 420.5 = 30.48. Changing the unit solves again
    // without the length being retyped.
    EXPECT_EQ(labelText("calibration_status"), "Solves to 1:30.48");
    get<Gtk::ComboBoxText>("calibration_unit_field")->set_active_id("m");
    pumpUntilIdle();
    press("calibration_use");
    // The solved scale replaces the 50 in the field, but the dialog's result is still open.
    EXPECT_EQ(entryText("scale_denominator_field"), "100");
    EXPECT_TRUE(isOpen());  // the user still applies it
    press("scale_edit_apply");
    ASSERT_TRUE(result.isDone());
    EXPECT_EQ(result.value(), (ScaleEditResult{100, "A1"}));
}

TEST_F(ScaleEditDialogTest, NoPageSizeOnlyAsksForALine) {
    // A line is given here, but a page of zero size offers no length to measure it against, so the
    // section falls back to the hint for no line.
    open({.physicalPageSizeMM = {0, 0}, .referenceFraction = 0.5});
    EXPECT_EQ(labelText("calibration_hint"),
              "Draw a line along a dimension you know the true length of, select it, then reopen this dialog.");
    EXPECT_FALSE(get("calibration_length_field"));
}

TEST(ScaleNumbers, ParsingAndEditableText) {
    EXPECT_EQ(parseScaleNumber(" 62.5 "), 62.5);
    EXPECT_EQ(parseScaleNumber("1e2"), 100.0);
    EXPECT_EQ(parseScaleNumber("+7"), 7.0);
    EXPECT_FALSE(parseScaleNumber("1:100"));
    EXPECT_FALSE(parseScaleNumber("12abc"));
    EXPECT_FALSE(parseScaleNumber("1,5"));
    // Parsing accepts infinity and NaN as numbers. Refusing them is left to the code that applies
    // the scale, so a new caller has to check for them too.
    EXPECT_TRUE(std::isinf(*parseScaleNumber("1e999")));
    EXPECT_TRUE(std::isnan(*parseScaleNumber("nan")));
    EXPECT_EQ(editableScaleDenominator(100), "100");
    EXPECT_EQ(editableScaleDenominator(62.5), "62.5");
    // The text keeps enough digits to read back as the same double, so this sum is not shortened
    // to 0.3.
    EXPECT_EQ(editableScaleDenominator(0.1 + 0.2), "0.30000000000000004");
}

}  // namespace
}  // namespace quillory
