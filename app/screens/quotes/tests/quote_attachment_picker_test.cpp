/*
 * Scripts the replies for one assessment's file list, opens the attachment picker on it, finds
 * widgets by name, clicks them and reads the future that the dialog returned. A test first sets
 * the replies, then opens with preselected ids, then applies or dismisses. Applying yields the ids
 * that are ticked, dismissing yields nullopt, and the two must stay distinguishable. The selection
 * is followed through ids the list lacks, a failed load and a refetch that updates a tile while it
 * is ticked.
 */
#include "app/screens/quotes/quote_attachment_picker_dialog.h"
#include "app/screens/quotes/tests/comparison_fixture.h"

#include "app/services/providers/assessment_files_providers.h"
#include "engine/ui/virtual_list.h"

#include <deque>

namespace quillory::comparison_testing::quote_attachment_picker_cases {
namespace {

Json stored(const std::string& contentType) {
    // The id is derived from the content type, so stored("image/png") has id "s3-image/png". A
    // tile with neither location nor path takes its subtitle from this contentType.
    return Json::object({{"id", "s3-" + contentType}, {"bucket", "b"}, {"key", "k"}, {"contentType", contentType}});
}

// Builds file entries as well as image entries. Keys in extra are written after the id, so an "id"
// in extra would replace the argument.
Json image(const std::string& id, Json extra = Json::object()) {
    Json j = Json::object({{"id", id}});
    for (auto it = extra.begin(); it != extra.end(); ++it) j[it.key()] = it.value();
    return j;
}

Json filesReply(Json images, Json files) { return Json::object({{"images", images}, {"files", files}}); }

constexpr const char* kFilesPath = "/go-api/assessments/a1/files";

class PickerTest : public ComparisonTest {
protected:
    // Each open() replaces this future, so it must be read before the dialog is opened again.
    engine::Future<std::optional<QuoteAttachmentSelection>> result;
    // The replies to the files list in turn, the last one again after.
    std::deque<Reply> replies;

    void SetUp() override {
        ComparisonTest::SetUp();
        // An empty queue answers with two empty lists, so a test that sets no replies still gets a
        // valid body.
        backend.on("GET", kFilesPath, [this](const LoggedRequest&) {
            Reply reply = replies.empty() ? Reply::json(200, filesReply(Json::array(), Json::array())) : replies.front();
            // Popping stops at one reply. With {A, B} the requests get A, B, B and so on, which
            // lets a test allow further fetches without queueing more.
            if (replies.size() > 1) replies.pop_front();
            return reply;
        });
    }
    void serve(Reply reply) {
        // The queue is swapped before the invalidation, so a fetch that the invalidation causes
        // already gets the new reply. Without the invalidation, a list loaded by an earlier open()
        // in the same test could be shown again.
        replies = {std::move(reply)};
        root->ref().invalidate(assessmentFilesProvider);
    }

    // Returns once the loading indicator is gone, which happens for a loaded, an empty and a
    // failed list alike. Callers that expect an error still wait for it themselves.
    void open(std::vector<std::string> fileIds = {}, std::vector<std::string> imageIds = {}) {
        result = QuoteAttachmentPickerDialog::show(*host, root->ref(), "a1", fileIds, imageIds);
        settle();
        waitFor([&] { return !shown("quote-attachment-loading"); });
        // Rows are built lazily, so tiles can't be found until the list reports some as built. The
        // rowCount() check skips the wait for an empty list, which has nothing to build, and the
        // cast gives null when the list isn't there.
        if (auto* list = dynamic_cast<engine::ui::VirtualList*>(find("quote-attachment-list")); list && list->rowCount()) {
            testing_support::pumpUntil([&] { return list->builtCount() > 0; });
            settle();
        }
    }
    // The footer's count is drawn; its text is its accessible name.
    std::string countText() {
        Gtk::Widget* count = find("quote-attachment-count");
        return count ? std::string(count->get_accessible()->get_name()) : "<none>";
    }
    bool shown(const std::string& name) {
        Gtk::Widget* w = find(name);
        // A widget can be in the tree and still be hidden, so finding it is not enough; it must
        // also be mapped.
        return w && w->is_visible() && w->get_mapped();
    }
    void press(const std::string& name) {
        // The name must belong to a button that is in the tree now, since the cast result is
        // dereferenced directly.
        testing_support::click(*dynamic_cast<Gtk::Button*>(find(name)));
        settle();
    }
    QuoteAttachmentSelection applied() {
        press("quote-attachment-apply");
        EXPECT_TRUE(result.isDone());
        // A pending or dismissed dialog gives an empty selection here. Callers expect at least one
        // id, so their comparison fails without reading an empty optional.
        return result.isDone() && result.value() ? *result.value() : QuoteAttachmentSelection{};
    }
};

TEST_F(PickerTest, SectionsOnlyForWhatThereIs) {
    struct Case {
        Json reply;
        bool images, files;
    };
    const std::vector<Case> cases = {
        {filesReply(Json::array({image("i1")}), Json::array()), true, false},
        {filesReply(Json::array(), Json::array({image("f1")})), false, true},
        {filesReply(Json::array({image("i1")}), Json::array({image("f1")})), true, true},
    };
    for (const Case& c : cases) {
        // One fixture serves three dialogs in turn, so the reply has to be replaced on every pass.
        serve(Reply::json(200, c.reply));
        open();
        EXPECT_EQ(find("quote-attachment-images-header") != nullptr, c.images);
        EXPECT_EQ(find("quote-attachment-files-header") != nullptr, c.files);
        if (c.images) EXPECT_EQ(textOf("quote-attachment-images-header"), "Images");
        if (c.files) EXPECT_EQ(textOf("quote-attachment-files-header"), "Files");
        press("quote-attachment-close");
        // Closing gives nullopt, not a selection with two empty lists.
        EXPECT_EQ(result.value(), std::nullopt);
    }
}

TEST_F(PickerTest, TileTitlesAndSubtitlesFallBack) {
    serve(
               Reply::json(200, filesReply(Json::array({image("i1", Json::object({{"image", stored("image/png")}})),
                                                        image("i2", Json::object({{"name", "Roof"}, {"location", "North side"}})),
                                                        image("i3")}),
                                           Json::array({image("f1"),
                                                        image("f2", Json::object({{"name", "Plan.pdf"}, {"path", "/plans/Plan.pdf"}})),
                                                        image("f3", Json::object({{"file", stored("application/pdf")}}))}))));
    open();
    EXPECT_EQ(textOf("quote-attachment-title"), "Attach assessment files");
    // Expected title and subtitle by tile. For example, i1 has no name and shows its content type,
    // i2 shows its location, and i3 has nothing to show and ends at the plain "Image".
    const std::vector<std::pair<std::string, std::pair<std::string, std::string>>> tiles = {
        {"image-i1", {"Unnamed image", "image/png"}}, {"image-i2", {"Roof", "North side"}},
        {"image-i3", {"Unnamed image", "Image"}},     {"file-f1", {"Unnamed file", "File"}},
        {"file-f2", {"Plan.pdf", "/plans/Plan.pdf"}}, {"file-f3", {"Unnamed file", "application/pdf"}},
    };
    for (const auto& [tile, texts] : tiles) {
        // Splits at the first dash: "image-i1" gives kind "image" and id "i1".
        const std::string kind = tile.substr(0, tile.find('-'));
        const std::string id = tile.substr(tile.find('-') + 1);
        EXPECT_EQ(textOf("quote-attachment-" + kind + "-title-" + id), texts.first) << tile;
        EXPECT_EQ(textOf("quote-attachment-" + kind + "-subtitle-" + id), texts.second) << tile;
    }
    EXPECT_EQ(countText(), "0 selected");
}

TEST_F(PickerTest, ApplyReturnsTheSelectionAndCancelNothing) {
    serve(
               Reply::json(200, filesReply(Json::array({image("i1"), image("i2")}), Json::array({image("f1")}))));
    const std::vector<std::string> files = {"f-gone", "f1"};
    const std::vector<std::string> images = {"i2", "i1"};
    open(files, images);
    // An id no longer listed still counts and comes back.
    EXPECT_EQ(countText(), "4 selected");
    EXPECT_TRUE(dynamic_cast<Gtk::CheckButton*>(find("quote-attachment-file-f1"))->get_active());
    // The order is the one passed in: i2 comes before i1 although the reply lists i1 first.
    EXPECT_EQ(applied(), (QuoteAttachmentSelection{files, images}));

    open(files, images);
    // Both were ticked, so these clicks untick them and the count drops from 4 to 2.
    testing_support::click(*dynamic_cast<Gtk::Button*>(find("quote-attachment-image-i2")));
    testing_support::click(*dynamic_cast<Gtk::Button*>(find("quote-attachment-file-f1")));
    settle();
    EXPECT_EQ(countText(), "2 selected");
    press("quote-attachment-cancel");
    ASSERT_TRUE(result.isDone());
    EXPECT_EQ(result.value(), std::nullopt);
    EXPECT_EQ(files, (std::vector<std::string>{"f-gone", "f1"}));
    EXPECT_EQ(images, (std::vector<std::string>{"i2", "i1"}));

    // Toggled off and on again: it goes to the end.
    open(files, images);
    // The first click turns {i2, i1} into {i1}, the second appends and gives {i1, i2}.
    testing_support::click(*dynamic_cast<Gtk::Button*>(find("quote-attachment-image-i2")));
    testing_support::click(*dynamic_cast<Gtk::Button*>(find("quote-attachment-image-i2")));
    settle();
    EXPECT_EQ(applied(), (QuoteAttachmentSelection{files, {"i1", "i2"}}));
}

TEST_F(PickerTest, EmptyAndFailedBodiesKeepTheFooter) {
    serve(Reply::json(200, filesReply(Json::array(), Json::array())));
    open({}, {"i9"});
    EXPECT_EQ(textOf("quote-attachment-empty"), "No files or images are available on this assessment.");
    EXPECT_TRUE(shown("quote-attachment-empty"));
    EXPECT_EQ(applied(), (QuoteAttachmentSelection{{}, {"i9"}}));

    serve(Reply::json(403, Json::object({{"message", "No access to files"}})));
    open({"f1"}, {});
    waitFor([&] { return shown("quote-attachment-error"); });
    const std::string error = textOf("quote-attachment-error");
    // rfind with position 0 matches at the start alone, so this is a prefix check.
    EXPECT_EQ(error.rfind("Failed to load files: ", 0), 0u) << error;
    EXPECT_NE(error.find("No access to files"), std::string::npos);
    EXPECT_EQ(countText(), "1 selected");
    EXPECT_EQ(applied(), (QuoteAttachmentSelection{{"f1"}, {}}));
}

TEST_F(PickerTest, AnIndexingFileIsFetchedAgainWithTheTicksKept) {
    // Filled directly because serve() takes a single reply. The first reply has f1 still QUEUED,
    // the second has it SUCCEEDED under a new name, which makes the refetch visible.
    replies = {Reply::json(200, filesReply(Json::array({image("i1")}),
                                                    Json::array({image("f1", Json::object({{"name", "Plan.pdf"}, {"status", "QUEUED"}}))}))),
                        Reply::json(200, filesReply(Json::array({image("i1")}),
                                                    Json::array({image("f1", Json::object({{"name", "Plan v2.pdf"},
                                                                                           {"status", "SUCCEEDED"}}))})))};
    open();
    testing_support::click(*dynamic_cast<Gtk::Button*>(find("quote-attachment-file-f1")));
    settle();
    // Kept from before the refetch, so the later comparison can tell an updated tile from a
    // rebuilt one.
    Gtk::Widget* tile = find("quote-attachment-file-f1");
    clock->advance(std::chrono::seconds(5));
    waitFor([&] { return textOf("quote-attachment-file-title-f1") == "Plan v2.pdf"; });
    // Exactly two requests: the opening load and the one that followed the clock's advance.
    EXPECT_EQ(backend.requestsTo("GET", kFilesPath).size(), 2u);
    // The same tile, updated in place, still ticked.
    EXPECT_EQ(find("quote-attachment-file-f1"), tile);
    EXPECT_TRUE(dynamic_cast<Gtk::CheckButton*>(tile)->get_active());
    EXPECT_EQ(countText(), "1 selected");
    EXPECT_EQ(applied(), (QuoteAttachmentSelection{{"f1"}, {}}));
}

}  // namespace
}  // namespace quillory::comparison_testing::quote_attachment_picker_cases
