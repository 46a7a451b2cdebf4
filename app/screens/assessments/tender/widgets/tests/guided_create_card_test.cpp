#include "app/screens/assessments/tender/widgets/guided_create_card.h"
#include "tender_kit_fixture.h"

namespace assessment_views_testing {
namespace {

using quillory::GuidedCreateCard;
using quillory::GuidedCreateCardOptions;

class GuidedCreateCardTest : public TenderKitTest {
protected:
    int uploads = 0;
    std::vector<std::string> ranWith;
    GuidedCreateCard* show(GuidedCreateCardOptions options, int width = 1200) {
        start(width, 900);
        auto* card = Gtk::manage(new GuidedCreateCard(std::move(options)));
        screen->pack_start(*card, false, false);
        layout();
        return card;
    }
    GuidedCreateCardOptions editable(std::size_t sources) {
        GuidedCreateCardOptions options{2, [this] { ++uploads; }, [](const std::vector<std::string>&) {}, {},
                                        "Max file size: 50MB. Multiple files allowed."};
        const char* labels[] = {"From Assessments", "From Records", "Attach site visit"};
        for (std::size_t i = 0; i < sources; ++i)
            options.sourceActions.push_back(
                {labels[i], 0, [this, label = labels[i]](Gtk::Widget& view) {
                     ranWith.push_back(std::string(label) + "@" + view.get_name());
                 }});
        return options;
    }
    std::string text(const std::string& name) { return dynamic_cast<Gtk::Label*>(find(name))->get_text(); }
};

TEST_F(GuidedCreateCardTest, ShowsItsTextsAndCountsInputs) {
    for (auto [count, expected] : {std::pair{1, "1 input"}, std::pair{2, "2 inputs"}, std::pair{0, "0 inputs"}})
        EXPECT_EQ(GuidedCreateCard::inputsChipText(count), expected);
    auto* card = show(editable(3));
    EXPECT_EQ(text("guided_card_eyebrow"), "ASSESSMENT CREATED");
    EXPECT_EQ(text("guided_card_title"), "Start with the documents that define the work");
    EXPECT_EQ(text("guided_card_subtitle"),
              "No assessment has run. Add drawings, specifications, schedules, quotes or site information. Quillory "
              "will show what is usable before it estimates anything.");
    EXPECT_EQ(text("guided_inputs_chip_label"), "2 inputs");
    EXPECT_EQ(text("file_upload_title"), "Upload files");
    EXPECT_EQ(text("file_upload_subtitle"), "Drag and drop files here, or click to browse");
    EXPECT_EQ(text("file_upload_hint"), "Max file size: 50MB. Multiple files allowed.");
    for (const char* pack : {"Useful starting pack", "Drawings", "Scope and inclusions", "Rates or quotes",
                             "Optional now; they improve price confidence later."})
        EXPECT_NE(testing_support::findLabelByText(*card, pack), nullptr) << pack;

    testing_support::tap(*find("file_upload_surface"));
    settle();
    EXPECT_EQ(uploads, 1);
    testing_support::tap(*find("guided_source_action_1"));
    settle();
    EXPECT_EQ(ranWith, std::vector<std::string>{"From Records@guided_create_card"});
}

TEST_F(GuidedCreateCardTest, WithoutEditRightsTheSurfaceIsDisabledAndNoSourcesShow) {
    show({0, {}, {}, {}, "Max file size: 50MB. Multiple files allowed."});
    auto* surface = dynamic_cast<vondi::FileUploadSurface*>(find("file_upload_surface"));
    ASSERT_NE(surface, nullptr);
    EXPECT_FALSE(surface->is_sensitive());
    EXPECT_FALSE(surface->acceptsDrops());
    EXPECT_EQ(find("guided_or_row"), nullptr);
    EXPECT_EQ(find("guided_source_actions"), nullptr);
    EXPECT_NE(find("guided_starting_pack"), nullptr);
    EXPECT_EQ(text("guided_inputs_chip_label"), "0 inputs");
}

TEST_F(GuidedCreateCardTest, OneSourceActionStillGetsTheOrRow) {
    show(editable(1));
    EXPECT_NE(find("guided_or_row"), nullptr);
    EXPECT_NE(find("guided_source_action_0"), nullptr);
    EXPECT_EQ(find("guided_source_action_1"), nullptr);
}

TEST_F(GuidedCreateCardTest, StacksBelowTheSideBySideWidth) {
    // The window width that gives the body a width of exactly w.
    show(editable(3), 1200);
    const int margin = window->get_allocated_width() - find("guided_create_body")->get_allocated_width();
    struct Row {
        int bodyWidth;
        bool sideBySide;
    };
    for (auto row : {Row{879, false}, Row{880, true}, Row{1100, true}, Row{800, false}}) {
        show(editable(3), row.bodyWidth + margin);
        auto* body = find("guided_create_body");
        ASSERT_EQ(body->get_allocated_width(), row.bodyWidth);
        auto* upload = find("guided_upload_column");
        auto* pack = find("guided_starting_pack");
        int ux = 0, uy = 0, px = 0, py = 0;
        upload->translate_coordinates(*body, 0, 0, ux, uy);
        pack->translate_coordinates(*body, 0, 0, px, py);
        if (row.sideBySide) {
            EXPECT_GT(px, ux + upload->get_allocated_width()) << row.bodyWidth;
            EXPECT_EQ(py, uy) << row.bodyWidth;
        } else {
            EXPECT_EQ(px, ux) << row.bodyWidth;
            EXPECT_GE(py, uy + upload->get_allocated_height() + 16) << row.bodyWidth;
        }
    }
}

}  // namespace
}  // namespace assessment_views_testing
