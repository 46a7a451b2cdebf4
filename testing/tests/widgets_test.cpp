#include "testing/widgets.h"

#include "testing/loop.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

class WidgetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display (run under xvfb-run)";
        window = std::make_unique<Gtk::Window>();
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
        window->add(*box);

        greeting = Gtk::make_managed<Gtk::Label>("Hello");
        greeting->set_name("greeting");
        box->add(*greeting);

        save = Gtk::make_managed<Gtk::Button>("Save");
        save->set_name("save");
        save->signal_clicked().connect([this] { ++saves; });
        box->add(*save);

        query = Gtk::make_managed<Gtk::Entry>();
        query->set_name("query");
        query->signal_changed().connect([this] { ++changes; });
        box->add(*query);

        auto* stack = Gtk::make_managed<Gtk::Stack>();
        stack->add(*Gtk::make_managed<Gtk::Label>("Shown page"), "shown");
        auto* hidden = Gtk::make_managed<Gtk::Label>("Hidden page");
        hidden->set_name("row");
        stack->add(*hidden, "hidden");
        box->add(*stack);

        auto* notebook = Gtk::make_managed<Gtk::Notebook>();
        auto* pageButton = Gtk::make_managed<Gtk::Button>("In page");
        pageButton->set_name("row");
        notebook->append_page(*pageButton, *Gtk::make_managed<Gtk::Label>("Tab one"));
        box->add(*notebook);

        auto* overlay = Gtk::make_managed<Gtk::Overlay>();
        overlay->add(*Gtk::make_managed<Gtk::Label>("Under"));
        auto* badge = Gtk::make_managed<Gtk::Label>("3");
        badge->set_name("badge");
        overlay->add_overlay(*badge);
        box->add(*overlay);

        auto* menuButton = Gtk::make_managed<Gtk::MenuButton>();
        auto* menu = Gtk::make_managed<Gtk::Popover>();
        auto* menuItem = Gtk::make_managed<Gtk::Button>("Rename");
        menuItem->set_name("rename");
        menu->add(*menuItem);
        menuButton->set_popover(*menu);
        box->add(*menuButton);

        anchor = Gtk::make_managed<Gtk::Button>("More");
        box->add(*anchor);
        loose = std::make_unique<Gtk::Popover>(*anchor);
        auto* tip = Gtk::make_managed<Gtk::Label>("Tip");
        tip->set_name("tip");
        loose->add(*tip);

        window->show_all();
        pumpUntilIdle();
    }

    std::unique_ptr<Gtk::Window> window;
    std::unique_ptr<Gtk::Popover> loose;
    Gtk::Label* greeting = nullptr;
    Gtk::Button* save = nullptr;
    Gtk::Button* anchor = nullptr;
    Gtk::Entry* query = nullptr;
    int saves = 0;
    int changes = 0;
};

TEST_F(WidgetsTest, FindsWidgetsThroughStacksNotebooksOverlaysAndPopovers) {
    EXPECT_EQ(findByName(*window, "greeting"), greeting);
    EXPECT_EQ(findByName(*window, "missing"), nullptr);
    for (const char* name : {"badge", "rename", "tip"}) {
        EXPECT_NE(findByName(*window, name), nullptr) << name;
    }
    // A menu button's popover is found from the button alone; a loose popover from its anchor.
    EXPECT_NE(findByName(*findByType<Gtk::MenuButton>(*window), "rename"), nullptr);
    EXPECT_NE(findByName(*anchor, "tip"), nullptr);
    // Names need not be unique: the hidden stack child and the notebook page.
    auto rows = findAllByName(*window, "row");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_NE(dynamic_cast<Gtk::Label*>(rows[0]), nullptr);
    EXPECT_NE(dynamic_cast<Gtk::Button*>(rows[1]), nullptr);

    EXPECT_EQ(findByType<Gtk::Entry>(*window), query);
    EXPECT_EQ(findByType<Gtk::Calendar>(*window), nullptr);
    EXPECT_EQ(findLabelByText(*window, "Hello"), greeting);
    EXPECT_NE(findLabelByText(*window, "Tab one"), nullptr);
    EXPECT_NE(findLabelByText(*window, "Hidden page"), nullptr);
    EXPECT_EQ(findLabelByText(*window, "Hell"), nullptr);
    // The search starts at the widget given.
    EXPECT_EQ(findByName(*save, "greeting"), nullptr);
}

TEST_F(WidgetsTest, ClicksButtonsThatAUserCouldClick) {
    click(*save);
    click(*window, "save");
    EXPECT_EQ(saves, 2);
    save->set_sensitive(false);
    EXPECT_THROW(click(*save), std::logic_error);
    save->set_sensitive(true);
    findByType<Gtk::Box>(*window)->set_sensitive(false);  // insensitive through an ancestor
    EXPECT_THROW(click(*save), std::logic_error);
    EXPECT_EQ(saves, 2);
    EXPECT_THROW(click(*window, "greeting"), std::logic_error);  // not a button
    EXPECT_THROW(click(*window, "missing"), std::logic_error);
}

TEST_F(WidgetsTest, TypesIntoEntriesOneCharacterAtATime) {
    typeInto(*window, "query", "héllo");
    EXPECT_EQ(query->get_text(), "héllo");
    EXPECT_EQ(changes, 5);
    query->set_position(0);
    typeInto(*query, ">");
    EXPECT_EQ(query->get_text(), ">héllo");
    EXPECT_EQ(query->get_position(), 1);
    EXPECT_THROW(typeInto(*query, std::string("\xff")), std::invalid_argument);
    query->set_editable(false);
    EXPECT_THROW(typeInto(*query, "x"), std::logic_error);
    EXPECT_THROW(typeInto(*window, "save", "x"), std::logic_error);
}

}  // namespace
