/*
 * Checks that OptionalBox can be used like std::optional and that records holding boxes still
 * behave as values. The first test takes one box through empty, filled and cleared states, so its
 * steps depend on their order. The second copies a citation and a user, changes one side and
 * checks that the other is untouched.
 */
#include "vondi_common/models/line_item_citation.h"
#include "vondi_common/models/optional_box.h"
#include "vondi_common/models/user.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace vondi;

namespace {

TEST(OptionalBoxTest, ReadsAndWritesAsAnOptional) {
    OptionalBox<std::string> box;
    EXPECT_FALSE(box);
    EXPECT_EQ(box, std::nullopt);
    EXPECT_EQ(box, std::optional<std::string>());
    EXPECT_EQ(box.value_or("none"), "none");
    EXPECT_THROW(box.value(), std::bad_optional_access);
    EXPECT_EQ(std::optional<std::string>(box), std::nullopt);

    box = "plaster";
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box, "plaster");
    EXPECT_NE(box, "board");
    EXPECT_EQ(box->size(), 7u);
    EXPECT_EQ(box, std::optional<std::string>("plaster"));
    EXPECT_NE(box, std::optional<std::string>());
    EXPECT_EQ(std::optional<std::string>(box), "plaster");

    box = std::optional<std::string>("board");
    EXPECT_EQ(*box, "board");
    // Assigning an empty optional clears the box instead of storing an empty string.
    box = std::optional<std::string>();
    EXPECT_FALSE(box);
    // The arguments go to the string constructor, so 3 and 'x' give "xxx".
    box.emplace(3, 'x');
    EXPECT_EQ(box.value(), "xxx");
    box = std::nullopt;
    EXPECT_FALSE(box.has_value());
}

// A record holding boxes keeps value semantics: a copy owns its own values and
// equality compares what the boxes hold, not where.
TEST(OptionalBoxTest, RecordsCopyTheirBoxes) {
    LineItemCitation original("c1");
    original.sourceAnchor = SourceAnchor("a1", "k1");
    original.sourceAnchor->fileName = "A-201.pdf";
    original.pageId = "p1";

    LineItemCitation copy = original;
    EXPECT_EQ(copy, original);
    // If the copy shared storage with the original, this write would change the original's file
    // name too.
    copy.sourceAnchor->fileName = "A-202.pdf";
    *copy.pageId = "p2";
    EXPECT_EQ(original.sourceAnchor->fileName, "A-201.pdf");
    EXPECT_EQ(original.pageId, "p1");
    EXPECT_NE(copy, original);

    // Here the boxes being assigned to are already full, so their old contents must be replaced.
    copy = original;
    EXPECT_EQ(copy, original);
    copy.sourceAnchor.reset();
    EXPECT_NE(copy, original);
    EXPECT_TRUE(original.sourceAnchor);

    User user("u1", "a@example.com", "Ann", std::nullopt, UserType::contractor);
    user.currency = "AUD";
    User other = user;
    other.currency = std::nullopt;
    EXPECT_EQ(user.currency, "AUD");
    EXPECT_EQ(user.toMap().find("currency")->asString(), "AUD");
    // A cleared currency keeps its key in the map with a null value, so find still returns an
    // entry.
    EXPECT_TRUE(other.toMap().find("currency")->isNull());
}

}  // namespace
