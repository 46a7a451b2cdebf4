// The clarification answer control: which input it shows, free text, one
// option, several options, one answer per press, keying and a control that
// goes while its answer is still being delivered.

#include "vondi_common/widgets/chat/clarification_answer_widget.h"

#include "engine/async/clock.h"
#include "engine/async/uncaught.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "testing/loop.h"
#include "testing/widgets.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace vondi {
namespace {

using testing_support::findByName;
using testing_support::tap;

// Answer callbacks whose futures the test completes or fails.
struct Script {
    std::vector<std::string> answers;
    std::vector<std::vector<std::string>> multiAnswers;
    std::deque<engine::Completer<void>> pending;

    engine::Future<void> answer(std::string text) {
        answers.push_back(std::move(text));
        return pending.emplace_back().future();
    }
    engine::Future<void> answerMulti(std::vector<std::string> chosen) {
        multiAnswers.push_back(std::move(chosen));
        return pending.emplace_back().future();
    }
    void succeed() {
        pending.front().complete();
        pending.pop_front();
        testing_support::pumpUntilIdle();
    }
    void fail() {
        pending.front().completeError(std::runtime_error("delivery failed"));
        pending.pop_front();
        testing_support::pumpUntilIdle();
    }
};

class ClarificationAnswerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
        scope_ = std::make_unique<engine::ListenerScope>(container_);
        engine::setUncaughtErrorHandler([this](std::exception_ptr error, const std::string&) {
            failures_.push_back(engine::describeException(error));
        });
        window_ = std::make_unique<Gtk::Window>();
        window_->set_default_size(600, 200);
    }
    void TearDown() override {
        if (window_) {
            window_->hide();
            window_.reset();
        }
        testing_support::pumpUntilIdle();
        engine::setUncaughtErrorHandler([](std::exception_ptr error, const std::string&) {
            std::fprintf(stderr, "uncaught: %s\n", engine::describeException(error).c_str());
        });
    }

    ClarificationAnswerInputs inputs(std::optional<std::vector<std::string>> options, bool multi = false,
                                     bool decision = false, bool withMulti = false) {
        ClarificationAnswerInputs in{std::move(options), multi, decision,
                                     [this](std::string text) { return script_.answer(std::move(text)); }, nullptr};
        if (withMulti) in.onAnswerMulti = [this](std::vector<std::string> c) { return script_.answerMulti(std::move(c)); };
        return in;
    }

    ClarificationAnswerWidget& show(ClarificationAnswerInputs in) {
        auto* control = Gtk::manage(new ClarificationAnswerWidget(scope_->ref(), std::move(in)));
        window_->add(*control);
        window_->show_all();
        testing_support::pumpUntil([&] { return control->get_mapped(); });
        testing_support::pumpUntilIdle();
        return *control;
    }

    Gtk::Entry& field(Gtk::Widget& root) { return *dynamic_cast<Gtk::Entry*>(findByName(root, "clarification_answer_field")); }
    void enter(Gtk::Widget& root) {
        field(root).grab_focus();
        testing_support::InputDriver::of(root).key(GDK_KEY_Return);
    }
    static bool has(Gtk::Widget& widget, const char* styleClass) {
        return widget.get_style_context()->has_class(styleClass);
    }

    engine::ScopedVirtualClock clock_;
    engine::ProviderContainer container_;
    std::unique_ptr<engine::ListenerScope> scope_;
    std::unique_ptr<Gtk::Window> window_;
    Script script_;
    std::vector<std::string> failures_;
};

TEST_F(ClarificationAnswerTest, ShowsTheInputItsOptionsAsk) {
    using Options = std::optional<std::vector<std::string>>;
    const struct {
        const char* what;
        Options options;
        bool multi;
        bool decision;
        ClarificationInputForm form;
        std::vector<const char*> classes;  // per option button
    } cases[] = {
        {"no options, multi", std::nullopt, true, false, ClarificationInputForm::freeText, {}},
        {"empty options", Options(std::vector<std::string>{}), false, false, ClarificationInputForm::freeText, {}},
        {"decision", Options({" Yes please", "YES", "No", "Maybe yes"}), false, true, ClarificationInputForm::singleSelect,
         {"filled", "filled", "outlined", "outlined"}},
        {"plain", Options({"Yes", "No"}), false, false, ClarificationInputForm::singleSelect, {"raised", "raised"}},
        {"multi", Options({"Walls", "Roof"}), true, false, ClarificationInputForm::multiSelect, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto& control = show(inputs(c.options, c.multi, c.decision));
        EXPECT_EQ(control.form(), c.form);
        const bool text = c.form == ClarificationInputForm::freeText;
        EXPECT_EQ(findByName(control, "clarification_answer_field") != nullptr && field(control).get_mapped(), text);
        EXPECT_EQ(findByName(control, "clarification_chip_0") != nullptr, c.form == ClarificationInputForm::multiSelect);
        for (std::size_t i = 0; i < c.classes.size(); ++i) {
            auto* button = findByName(control, "clarification_option_" + std::to_string(i));
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(dynamic_cast<Gtk::Button*>(button)->get_label(), (*c.options)[i]);
            EXPECT_TRUE(has(*button, c.classes[i])) << i;
        }
        window_->remove();
        testing_support::pumpUntilIdle();
    }
}

TEST_F(ClarificationAnswerTest, OptionTextsShowAndGoAsWrittenNeverAsMarkupOrMnemonics) {
    const std::vector<std::string> options{"<b>Yes</b> & _no", "_Later"};
    for (const bool multi : {false, true}) {
        SCOPED_TRACE(multi ? "chips" : "buttons");
        script_ = {};
        auto& control = show(inputs(options, multi));
        for (std::size_t i = 0; i < options.size(); ++i) {
            auto* shown = dynamic_cast<Gtk::Label*>(
                multi ? findByName(*findByName(control, "clarification_chip_" + std::to_string(i)), "clarification_chip_label")
                      : dynamic_cast<Gtk::Bin*>(findByName(control, "clarification_option_" + std::to_string(i)))->get_child());
            ASSERT_NE(shown, nullptr) << i;
            EXPECT_EQ(shown->get_text(), options[i]);
            EXPECT_FALSE(shown->get_use_markup());
            EXPECT_FALSE(shown->get_use_underline());
        }
        if (multi) {
            tap(*findByName(control, "clarification_chip_1"));
            tap(*findByName(control, "clarification_chip_0"));
            tap(*findByName(control, "clarification_submit"));
            EXPECT_EQ(script_.answers, std::vector<std::string>{"_Later, <b>Yes</b> & _no"});
        } else {
            tap(*findByName(control, "clarification_option_0"));
            EXPECT_EQ(script_.answers, std::vector<std::string>{"<b>Yes</b> & _no"});
        }
        script_.succeed();
        window_->remove();
        testing_support::pumpUntilIdle();
    }
}

TEST_F(ClarificationAnswerTest, FreeTextSendsTrimmedTextOnceAndKeepsItAfterAFailure) {
    auto& control = show(inputs(std::nullopt));
    EXPECT_EQ(dynamic_cast<Gtk::Label*>(findByName(control, "clarification_answer_note"))->get_text(),
              "Shared with the AI assistant.");
    EXPECT_EQ(field(control).get_placeholder_text(), "Type your answer...");

    testing_support::typeInto(field(control), "   ");
    enter(control);
    tap(*findByName(control, "clarification_answer_send"));
    EXPECT_TRUE(script_.answers.empty());

    field(control).set_text("");
    testing_support::typeInto(field(control), "  two coats  ");
    enter(control);
    ASSERT_EQ(script_.answers, std::vector<std::string>{"two coats"});
    // Held: everything is disabled and a second Enter or press sends nothing.
    EXPECT_TRUE(control.isSubmitting());
    EXPECT_FALSE(field(control).get_sensitive());
    EXPECT_FALSE(findByName(control, "clarification_answer_send")->get_sensitive());
    enter(control);
    tap(*findByName(control, "clarification_answer_send"));
    EXPECT_EQ(script_.answers.size(), 1u);

    script_.fail();
    EXPECT_FALSE(control.isSubmitting());
    EXPECT_TRUE(field(control).get_sensitive());
    EXPECT_EQ(field(control).get_text(), "  two coats  ");
    ASSERT_EQ(failures_.size(), 1u);
    EXPECT_NE(failures_[0].find("delivery failed"), std::string::npos);

    tap(*findByName(control, "clarification_answer_send"));
    ASSERT_EQ(script_.answers.size(), 2u);
    script_.succeed();
    EXPECT_EQ(field(control).get_text(), "");
    EXPECT_TRUE(field(control).get_sensitive());
}

TEST_F(ClarificationAnswerTest, SingleSelectSendsOneAnswerPerPressAndReenablesAfterAFailure) {
    auto& control = show(inputs(std::vector<std::string>{"Yes", "No"}));
    auto* no = findByName(control, "clarification_option_1");
    tap(*no);
    tap(*no);
    EXPECT_EQ(script_.answers, std::vector<std::string>{"No"});
    EXPECT_FALSE(no->get_sensitive());
    EXPECT_FALSE(findByName(control, "clarification_option_0")->get_sensitive());
    script_.fail();
    EXPECT_TRUE(no->get_sensitive());
    EXPECT_EQ(failures_.size(), 1u);
    tap(*findByName(control, "clarification_option_0"));
    EXPECT_EQ(script_.answers, (std::vector<std::string>{"No", "Yes"}));
}

TEST_F(ClarificationAnswerTest, MultiSelectSendsTheChoiceInTheOrderMade) {
    for (const bool withMulti : {true, false}) {
        SCOPED_TRACE(withMulti ? "onAnswerMulti" : "onAnswer");
        script_ = {};
        auto& control = show(inputs(std::vector<std::string>{"first", "second", "third"}, true, false, withMulti));
        EXPECT_FALSE(findByName(control, "clarification_submit")->get_visible());
        tap(*findByName(control, "clarification_chip_1"));
        tap(*findByName(control, "clarification_chip_0"));
        auto* submit = dynamic_cast<Gtk::Button*>(findByName(control, "clarification_submit"));
        EXPECT_TRUE(submit->get_mapped());
        EXPECT_EQ(submit->get_label(), "Submit (2 selected)");
        EXPECT_TRUE(findByName(*findByName(control, "clarification_chip_1"), "clarification_chip_check")->get_visible());
        EXPECT_FALSE(findByName(*findByName(control, "clarification_chip_2"), "clarification_chip_check")->get_visible());
        tap(*submit);
        tap(*findByName(control, "clarification_chip_2"));
        EXPECT_EQ(control.selected(), (std::vector<std::string>{"second", "first"}));
        if (withMulti) EXPECT_EQ(script_.multiAnswers, (std::vector<std::vector<std::string>>{{"second", "first"}}));
        else EXPECT_EQ(script_.answers, std::vector<std::string>{"second, first"});
        script_.fail();
        EXPECT_EQ(control.selected(), (std::vector<std::string>{"second", "first"}));
        EXPECT_TRUE(submit->get_sensitive());

        tap(*findByName(control, "clarification_chip_1"));
        EXPECT_EQ(submit->get_label(), "Submit (1 selected)");
        tap(*submit);
        if (withMulti) EXPECT_EQ(script_.multiAnswers.back(), std::vector<std::string>{"first"});
        else EXPECT_EQ(script_.answers.back(), "first");
        script_.succeed();
        EXPECT_TRUE(control.selected().empty());
        EXPECT_FALSE(submit->get_visible());
        window_->remove();
        testing_support::pumpUntilIdle();
    }
}

TEST_F(ClarificationAnswerTest, AQuestionsKeyDecidesWhetherTheControlStartsAfresh) {
    auto* slot = Gtk::manage(new ClarificationAnswerSlot(scope_->ref()));
    window_->add(*slot);
    slot->show("q1", inputs(std::nullopt));
    window_->show_all();
    testing_support::pumpUntilIdle();
    testing_support::typeInto(field(*slot), "half done");
    slot->show("q2", inputs(std::nullopt));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(field(*slot).get_text(), "");

    slot->show("q3", inputs(std::vector<std::string>{"a", "b"}, true));
    testing_support::pumpUntilIdle();
    tap(*findByName(*slot, "clarification_chip_1"));
    ClarificationAnswerWidget* kept = slot->control();
    slot->show("q3", inputs(std::vector<std::string>{"a", "b", "c"}, true));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(slot->control(), kept);
    EXPECT_EQ(kept->selected(), std::vector<std::string>{"b"});
    EXPECT_EQ(dynamic_cast<Gtk::ToggleButton*>(findByName(*slot, "clarification_chip_1"))->get_active(), true);
    EXPECT_NE(findByName(*slot, "clarification_chip_2"), nullptr);
}

TEST_F(ClarificationAnswerTest, AControlGoneWhileItsAnswerIsDeliveredIsLeftAlone) {
    auto& control = show(inputs(std::nullopt));
    testing_support::typeInto(field(control), "leaving");
    enter(control);
    ASSERT_EQ(script_.pending.size(), 1u);
    window_->remove();
    window_.reset();
    testing_support::pumpUntilIdle();
    script_.succeed();
    EXPECT_TRUE(failures_.empty());
}

}  // namespace
}  // namespace vondi
