// The inline composer under Xvfb, driven through the input driver: its
// texts per kind, the preview while typing, the separate fields, Save
// following what can be kept, Cancel or Discard, and the two-way binding.
#include "app/screens/inspections/capture/inline_capture.h"

#include "app/screens/inspections/capture/capture_draft.h"
#include "engine/state/scopes.h"
#include "testing/input_steps.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/models/inspection_record.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <memory>
#include <string>

namespace quillory {
namespace {

using testing_support::findByName;
using testing_support::pumpUntilIdle;
using vondi::EntryKind;

// Each test opens a composer on a draft it shares with the test, then compares what the widgets
// show with what the draft holds. The two counters stand for the callbacks of Save and of Cancel
// or Discard.
class InlineCaptureTest : public ::testing::Test {
protected:
    // The scope is made from the container, so the container is declared first and destroyed last.
    engine::ProviderContainer container;
    std::unique_ptr<engine::ListenerScope> scope = std::make_unique<engine::ListenerScope>(container);
    std::unique_ptr<Gtk::Window> window;
    // Not owned here: the window owns the managed composer, and the pointer is stale once that
    // window is gone.
    InlineCapture* composer = nullptr;
    int kept = 0;
    int discarded = 0;

    void SetUp() override {
        // A skip in SetUp leaves out the test body but still runs TearDown, which therefore has to
        // cope with a null window.
        if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
    }
    void TearDown() override {
        // The composer was built with a reference to the scope, so its window goes first.
        window.reset();
        pumpUntilIdle();
        scope.reset();
    }

    // Calling this again within a test replaces the window and destroys the earlier composer with
    // it, but kept and discarded go on counting. The returned draft is the very object the
    // composer edits, so a test can change it from outside and watch the widgets follow.
    std::shared_ptr<CaptureDraft> open(CaptureDraftOptions options, bool editing = false) {
        auto draft = std::make_shared<CaptureDraft>(std::move(options));
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(720, 600);
        composer = Gtk::make_managed<InlineCapture>(
            scope->ref(), InlineCaptureInputs{.draft = draft, .editing = editing, .keep = [this] { ++kept; },
                                              .discard = [this] { ++discarded; }});
        window->add(*composer);
        window->show_all();
        pumpUntilIdle();
        return draft;
    }
    // Throws when the widget does not exist, so a misspelt name ends the test instead of passing
    // as hidden; shown() below answers false for both cases.
    Gtk::Widget& named(const char* name) {
        Gtk::Widget* widget = findByName(*window, name);
        if (!widget) throw std::logic_error(std::string("no widget ") + name);
        return *widget;
    }
    std::string text(const char* name) { return testing_support::shownText(named(name)); }
    // Mapped also depends on the parents: a visible field inside a hidden box counts as not shown.
    bool shown(const char* name) {
        Gtk::Widget* widget = findByName(*window, name);
        return widget && widget->get_mapped();
    }
    bool active(const char* name) { return dynamic_cast<Gtk::ToggleButton&>(named(name)).get_active(); }
    void type(const std::string& typed) {
        // No field is named here, so the text goes where the focus is. Tests that type right after
        // open() rely on the composer having focused its text field.
        testing_support::InputDriver::of(*composer).type(typed);
        pumpUntilIdle();
    }
};

TEST_F(InlineCaptureTest, EachKindHasItsLabelHintAndSegments) {
    // An empty hint means that no hint is shown at all, and a null selected means that no segment
    // is active, as for a photo.
    struct Case {
        EntryKind kind;
        const char* caption;
        const char* hint;
        const char* selected;
        bool answerShown;
        bool fieldsToggle;
    };
    const Case cases[] = {
        {EntryKind::note, "Observation", "e.g. Water stain on ceiling above the window", "inline_capture_kind_note", false, false},
        {EntryKind::reading, "Reading", "e.g. 18 %WME dry 12", "inline_capture_kind_reading", false, true},
        {EntryKind::dimension, "Measurement", "e.g. 3.2 m", "inline_capture_kind_dimension", false, true},
        {EntryKind::choice, "Answer", "e.g. Tile roof", "inline_capture_kind_choice", true, false},
        {EntryKind::photo, "Observation", "", nullptr, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind.name()));
        open({.kind = c.kind});
        EXPECT_EQ(text("inline_capture_text_caption"), c.caption);
        EXPECT_EQ(shown("inline_capture_hint"), *c.hint != '\0');
        // The text is read just for kinds that have a hint; the photo row has already been checked
        // for its absence above.
        if (*c.hint) EXPECT_EQ(text("inline_capture_hint"), c.hint);
        EXPECT_TRUE(shown("inline_capture_kind_note"));
        EXPECT_TRUE(shown("inline_capture_kind_reading"));
        EXPECT_TRUE(shown("inline_capture_kind_dimension"));
        EXPECT_EQ(shown("inline_capture_kind_choice"), c.answerShown);
        for (const char* segment : {"inline_capture_kind_note", "inline_capture_kind_reading",
                                    "inline_capture_kind_dimension", "inline_capture_kind_choice"}) {
            // The null check comes first, because building the comparison from a null selected is
            // not allowed. For the photo row it makes the expected value false for all four
            // segments.
            EXPECT_EQ(active(segment), c.selected && std::string(segment) == c.selected) << segment;
        }
        EXPECT_EQ(shown("inline_capture_fields_toggle"), c.fieldsToggle);
        EXPECT_FALSE(shown("inline_capture_fields"));
        EXPECT_FALSE(shown("inline_capture_preview"));
        // type() depends on this focus.
        EXPECT_TRUE(named("inline_capture_text").is_focus());
    }
}

TEST_F(InlineCaptureTest, TypingAReadingShowsWhatItSavesAs) {
    auto draft = open({.kind = EntryKind::reading, .label = "Bathroom wall"});
    EXPECT_TRUE(testing_support::findLabelByText(*window, "Bathroom wall"));
    EXPECT_FALSE(named("inline_capture_save").get_sensitive());
    // A number alone is enough to save: there is no unit or reference yet, and the preview shows
    // just the 18.
    type("18");
    EXPECT_EQ(draft->text.value(), "18");
    EXPECT_FALSE(shown("inline_capture_hint"));
    EXPECT_EQ(text("inline_capture_preview"), "Saves as 18");
    EXPECT_TRUE(named("inline_capture_save").get_sensitive());
    // Typing appends, so the field now holds "18 %WME dry 12", and the preview splits it into
    // value, unit and dry reference.
    type(" %WME dry 12");
    EXPECT_EQ(text("inline_capture_preview"), "Saves as 18 %WME dry 12");

    // A measurement shows no reference; free text with no number saves nothing.
    testing_support::tap(named("inline_capture_kind_dimension"));
    pumpUntilIdle();
    EXPECT_EQ(draft->kind, EntryKind::dimension);
    EXPECT_EQ(text("inline_capture_preview"), "Saves as 18 %WME");
    // Setting the draft replaces the whole text, where typing would have added to it. The kind is
    // still a measurement, so words without a number turn Save off; the same words become savable
    // once the kind is a note.
    draft->text.setValue("north wall");
    pumpUntilIdle();
    EXPECT_FALSE(shown("inline_capture_preview"));
    EXPECT_FALSE(named("inline_capture_save").get_sensitive());
    // A note keeps any text.
    testing_support::tap(named("inline_capture_kind_note"));
    pumpUntilIdle();
    EXPECT_TRUE(named("inline_capture_save").get_sensitive());
    testing_support::click(*window, "inline_capture_save");
    EXPECT_EQ(kept, 1);
}

TEST_F(InlineCaptureTest, SeparateFieldsShowAndWinOverTheText) {
    // The text gives value 18 and unit %WME, and the separate fields start closed because none of
    // them was filled in.
    auto draft = open({.kind = EntryKind::reading, .text = "18 %WME"});
    EXPECT_EQ(text("inline_capture_fields_toggle"), "Separate fields");
    testing_support::click(*window, "inline_capture_fields_toggle");
    pumpUntilIdle();
    EXPECT_TRUE(draft->separateFields);
    EXPECT_EQ(text("inline_capture_fields_toggle"), "Hide fields");
    EXPECT_TRUE(shown("inline_capture_value"));
    EXPECT_TRUE(shown("inline_capture_unit"));
    EXPECT_TRUE(shown("inline_capture_reference"));
    EXPECT_TRUE(testing_support::findLabelByText(*window, "Dry reference"));

    // The fields win one by one, not as a group: 19 replaces the 18 of the text, the untouched
    // unit still comes from the text as %WME, and the reference, which the text lacks, is taken
    // from its field with its minus sign.
    testing_support::typeInto(dynamic_cast<Gtk::Entry&>(named("inline_capture_value")), "19");
    testing_support::typeInto(dynamic_cast<Gtk::Entry&>(named("inline_capture_reference")), "-4.5");
    pumpUntilIdle();
    EXPECT_EQ(draft->value.value(), "19");
    EXPECT_EQ(text("inline_capture_preview"), "Saves as 19 %WME dry -4.5");

    // A measurement has no dry reference field.
    testing_support::tap(named("inline_capture_kind_dimension"));
    pumpUntilIdle();
    EXPECT_TRUE(shown("inline_capture_value"));
    EXPECT_FALSE(shown("inline_capture_reference"));
    EXPECT_EQ(text("inline_capture_preview"), "Saves as 19 %WME");

    // Closing the fields is a matter of display. If they stopped counting, the preview would fall
    // back to the text and read 18 %WME.
    testing_support::click(*window, "inline_capture_fields_toggle");
    pumpUntilIdle();
    EXPECT_FALSE(shown("inline_capture_fields"));
    EXPECT_EQ(text("inline_capture_fields_toggle"), "Separate fields");
    // Hidden fields still count.
    EXPECT_EQ(text("inline_capture_preview"), "Saves as 19 %WME");
}

TEST_F(InlineCaptureTest, ADraftWithTypedNumbersOpensWithItsFields) {
    // A unit on its own is enough to open the fields, so what was entered there is not hidden from
    // the user. It is not enough to save: neither the text nor the value field holds a number.
    open({.kind = EntryKind::reading, .text = "behind the bath", .unit = "%WME"});
    EXPECT_TRUE(shown("inline_capture_fields"));
    EXPECT_EQ(text("inline_capture_unit"), "%WME");
    EXPECT_EQ(text("inline_capture_fields_toggle"), "Hide fields");
    EXPECT_FALSE(named("inline_capture_save").get_sensitive());
}

TEST_F(InlineCaptureTest, SaveFollowsWhatCanBeKept) {
    auto draft = open({});
    EXPECT_FALSE(named("inline_capture_save").get_sensitive());
    // Two spaces separate two questions: the draft is no longer empty, yet there is nothing worth
    // keeping, so Save stays off.
    type("  ");
    EXPECT_FALSE(named("inline_capture_save").get_sensitive());
    EXPECT_FALSE(draft->isEmpty());
    type("Moss");
    EXPECT_TRUE(named("inline_capture_save").get_sensitive());
    // A change of the draft from elsewhere shows in the field.
    draft->text.setValue("");
    pumpUntilIdle();
    EXPECT_EQ(text("inline_capture_text"), "");
    EXPECT_TRUE(shown("inline_capture_hint"));
    EXPECT_FALSE(named("inline_capture_save").get_sensitive());
    // The click helper refuses a disabled button by throwing. The line above has shown that the
    // button exists, so the exception is not about a missing widget, and kept stays 0.
    EXPECT_THROW(testing_support::click(*window, "inline_capture_save"), std::logic_error);
    EXPECT_EQ(kept, 0);
}

TEST_F(InlineCaptureTest, CancelWhenEditingElseDiscard) {
    open({}, /*editing=*/true);
    EXPECT_EQ(text("inline_capture_discard"), "Cancel");
    testing_support::click(*window, "inline_capture_discard");
    EXPECT_EQ(discarded, 1);
    // The second open() replaces the window but not the counters, hence the 2 expected below.
    open({}, /*editing=*/false);
    EXPECT_EQ(text("inline_capture_discard"), "Discard");
    testing_support::click(*window, "inline_capture_discard");
    EXPECT_EQ(discarded, 2);
    EXPECT_EQ(kept, 0);
}

TEST_F(InlineCaptureTest, APhotoDraftSelectsNoSegmentUntilAKindIsChosen) {
    // With text, a photo draft can be saved although no segment is active; choosing a segment
    // changes its kind.
    auto draft = open({.kind = EntryKind::photo, .text = "Crack by the door"});
    EXPECT_EQ(text("inline_capture_text"), "Crack by the door");
    EXPECT_FALSE(active("inline_capture_kind_note"));
    EXPECT_TRUE(named("inline_capture_save").get_sensitive());
    // Tapping the chosen segment again leaves it chosen.
    testing_support::tap(named("inline_capture_kind_reading"));
    pumpUntilIdle();
    // A plain toggle button would switch itself off on this second tap. The composer has to keep
    // the segment active and the draft a reading, or it would be left with no segment chosen.
    testing_support::tap(named("inline_capture_kind_reading"));
    pumpUntilIdle();
    EXPECT_EQ(draft->kind, EntryKind::reading);
    EXPECT_TRUE(active("inline_capture_kind_reading"));
    EXPECT_FALSE(active("inline_capture_kind_note"));
    EXPECT_EQ(text("inline_capture_text_caption"), "Reading");
}

}  // namespace
}  // namespace quillory
