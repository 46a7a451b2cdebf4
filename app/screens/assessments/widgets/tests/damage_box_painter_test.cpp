#include "app/screens/assessments/widgets/bounding_box_painter.h"
#include "app/screens/assessments/widgets/creating_box_painter.h"
#include "vondi_common/models/damage_item.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

using namespace vondi;

constexpr int kSide = 200;

// A transparent overlay of kSide x kSide that painters draw into.
class Overlay {
public:
    Overlay() : surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSide, kSide)), cr_(cairo_create(surface_)) {}
    ~Overlay() {
        cairo_destroy(cr_);
        cairo_surface_destroy(surface_);
    }
    cairo_t* cr() { return cr_; }

    struct Pixel {
        int a, r, g, b;  // premultiplied
    };
    Pixel at(int x, int y) {
        cairo_surface_flush(surface_);
        const unsigned char* row = cairo_image_surface_get_data(surface_) + y * cairo_image_surface_get_stride(surface_);
        std::uint32_t v;
        std::memcpy(&v, row + 4 * x, 4);
        return {static_cast<int>(v >> 24), static_cast<int>((v >> 16) & 0xFF), static_cast<int>((v >> 8) & 0xFF),
                static_cast<int>(v & 0xFF)};
    }
    bool blank() {
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                if (at(x, y).a) return false;
            }
        }
        return true;
    }
    bool sameAs(Overlay& other) {
        cairo_surface_flush(surface_);
        cairo_surface_flush(other.surface_);
        return std::memcmp(cairo_image_surface_get_data(surface_), cairo_image_surface_get_data(other.surface_),
                           static_cast<std::size_t>(cairo_image_surface_get_stride(surface_)) * kSide) == 0;
    }

private:
    cairo_surface_t* surface_;
    cairo_t* cr_;
};

DamageItemPtr item(std::string id, std::vector<double> box, std::optional<std::string> name = std::nullopt) {
    auto damage = std::make_shared<DamageItem>(std::move(id));
    damage->boundingBox = std::move(box);
    damage->name = std::move(name);
    return damage;
}

DamageItemList listOf(std::vector<DamageItemPtr> items) {
    return std::make_shared<const std::vector<DamageItemPtr>>(std::move(items));
}

void paint(Overlay& overlay, const BoundingBoxPainter& painter) { painter.paint(overlay.cr(), kSide, kSide); }

TEST(BoundingBoxPainter, BoxesCoverTheirPercentOfTheOverlayAndShortBoxesAreSkipped) {
    const DamageItemPtr whole = item("whole", {0, 0, 100, 100});
    Overlay covered;
    paint(covered, BoundingBoxPainter(listOf({whole}), 0, std::nullopt, whole));
    for (const auto& [x, y] : {std::pair{5, 60}, {194, 60}, {60, 5}, {60, 194}}) {
        EXPECT_NEAR(covered.at(x, y).a, 51, 2) << x << "," << y;
    }
    Overlay skipped;
    const DamageItemPtr shortBox = item("short", {0, 0, 100});
    paint(skipped, BoundingBoxPainter(listOf({shortBox, item("none", {})}), 0, 0, shortBox));
    EXPECT_TRUE(skipped.blank());
}

TEST(BoundingBoxPainter, TheSelectedItemShowsItsStateByOutlineFillAndHandles) {
    // The box 50..150 of a 200 px overlay; the name tag sits above it.
    const DamageItemPtr roof = item("roof", {25, 25, 75, 75}, "Roof");
    struct Case {
        const char* name;
        std::optional<std::size_t> hovered, active;
        bool thick, filled, handles;
    };
    const Case cases[] = {
        {"neither hovered nor held", std::nullopt, std::nullopt, false, false, false},
        {"hovered", 0, std::nullopt, true, true, false},
        {"held", std::nullopt, 0, true, true, true},
    };
    const Color color = roof->color();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Overlay overlay;
        paint(overlay, BoundingBoxPainter(listOf({roof}), c.hovered, c.active, roof));
        const Overlay::Pixel edge = overlay.at(50, 100);
        EXPECT_EQ(edge.a, 255);
        EXPECT_NEAR(edge.r, color.red, 1);
        EXPECT_EQ(overlay.at(48, 100).a > 0, c.thick) << "a 3 px outline reaches half a pixel further out";
        EXPECT_EQ(std::abs(overlay.at(100, 70).a - 51) <= 2, c.filled);
        EXPECT_EQ(overlay.at(100, 70).a == 0, !c.filled);
        for (const auto& [x, y] : {std::pair{53, 53}, {147, 53}, {53, 147}, {147, 147}, {100, 53}, {100, 147}, {53, 100}, {147, 100}}) {
            EXPECT_EQ(overlay.at(x, y).a == 255, c.handles) << "handle at " << x << "," << y;
        }
        const Overlay::Pixel tag = overlay.at(51, 40);
        EXPECT_NEAR(tag.a, 125, 2) << "the name tag's plate above the box";
        EXPECT_EQ(tag.r + tag.g + tag.b, 0);
        EXPECT_GE(overlay.at(60, 47).a, 120) << "the tag reaches down to the box's top";
        EXPECT_NEAR(overlay.at(60, 53).a, c.filled ? 51 : 0, 2) << "and not into the box";
    }
}

TEST(BoundingBoxPainter, OnlyTheSelectedItemGetsOutlineAndHandles) {
    const DamageItemPtr left = item("left", {5, 25, 45, 75});
    const DamageItemPtr right = item("right", {55, 25, 95, 75}, "Gutter");
    Overlay overlay;
    paint(overlay, BoundingBoxPainter(listOf({left, right}), std::nullopt, 1, left));
    EXPECT_EQ(overlay.at(110, 100).a, 0) << "no outline on the held, unselected item";
    EXPECT_EQ(overlay.at(112, 52).a, 0) << "no handles on it";
    EXPECT_EQ(overlay.at(115, 40).a, 0) << "no name tag on it";
    EXPECT_EQ(overlay.at(10, 100).a, 255) << "the selected item, not held, has its 2 px outline";
    EXPECT_EQ(overlay.at(8, 100).a, 0);
    EXPECT_EQ(overlay.at(12, 52).a, 0) << "and no handles";
    // Both show their initial on a plate of their colour.
    EXPECT_GE(overlay.at(150, 100).a, 178);
    EXPECT_GT(overlay.at(50, 100).a, 0);
}

TEST(BoundingBoxPainter, InitialsAreTheFirstGraphemeOrD) {
    const std::pair<std::optional<std::string>, const char*> cases[] = {
        {std::nullopt, "D"},      {"", "D"},
        {"Roof", "R"},            {"\xC3\x89tage", "\xC3\x89"},
        {"e\xCC\x81t\xC3\xA9", "e\xCC\x81"},  // a combining accent stays with its letter
        {"\xF0\x9F\x87\xAC\xF0\x9F\x87\xA7 flag", "\xF0\x9F\x87\xAC\xF0\x9F\x87\xA7"},
    };
    for (const auto& [name, initial] : cases) EXPECT_EQ(BoundingBoxPainter::initialOf(name), initial);

    // The plate of a nameless item is centred on its box.
    Overlay overlay;
    paint(overlay, BoundingBoxPainter(listOf({item("n", {25, 25, 75, 75})}), std::nullopt, std::nullopt, nullptr));
    EXPECT_EQ(overlay.at(60, 100).a, 0);
    EXPECT_EQ(overlay.at(100, 60).a, 0);
    bool white = false;
    for (int x = 90; x < 110; ++x) white = white || (overlay.at(x, 100).r > 240 && overlay.at(x, 100).g > 240);
    EXPECT_TRUE(white) << "the white initial";
    EXPECT_NEAR(overlay.at(100, 89).a, 180, 2) << "the plate's padding at alpha 180";
}

TEST(BoundingBoxPainter, RepaintsForAnotherListStateOrSelection) {
    const DamageItemPtr a = item("a", {0, 0, 10, 10});
    const DamageItemList list = listOf({a});
    const BoundingBoxPainter base(list, 0, std::nullopt, a);
    struct Case {
        const char* name;
        BoundingBoxPainter next;
        bool repaint;
    };
    const Case cases[] = {
        {"same list, state and selection", BoundingBoxPainter(list, 0, std::nullopt, a), false},
        {"another object with an equal selection", BoundingBoxPainter(list, 0, std::nullopt, item("a", {})), false},
        {"an equal but different list", BoundingBoxPainter(listOf({a}), 0, std::nullopt, a), true},
        {"another hovered index", BoundingBoxPainter(list, std::nullopt, std::nullopt, a), true},
        {"another active index", BoundingBoxPainter(list, 0, 0, a), true},
        {"no selection", BoundingBoxPainter(list, 0, std::nullopt, nullptr), true},
        {"another selection", BoundingBoxPainter(list, 0, std::nullopt, item("b", {})), true},
    };
    for (const Case& c : cases) EXPECT_EQ(c.next.shouldRepaint(base), c.repaint) << c.name;
    EXPECT_FALSE(BoundingBoxPainter(list, 0, 0, nullptr).shouldRepaint(BoundingBoxPainter(list, 0, 0, nullptr)));
}

TEST(CreatingBoxPainter, EitherDragDirectionDrawsTheSameFilledBlueBox) {
    Overlay forward, backward;
    CreatingBoxPainter({50, 50}, {150, 150}).paint(forward.cr(), kSide, kSide);
    CreatingBoxPainter({150, 150}, {50, 50}).paint(backward.cr(), kSide, kSide);
    EXPECT_TRUE(forward.sameAs(backward));
    const Overlay::Pixel fill = forward.at(100, 100);
    EXPECT_NEAR(fill.a, 25, 1);
    EXPECT_GT(fill.b, fill.r);
    const Overlay::Pixel outline = forward.at(50, 100);
    EXPECT_EQ(outline.a, 255);
    EXPECT_EQ(outline.b, 0xF3);
    EXPECT_EQ(forward.at(48, 100).a, 0) << "2 px wide";
    EXPECT_EQ(forward.at(30, 30).a, 0);

    const CreatingBoxPainter painter({1, 2}, {3, 4});
    EXPECT_FALSE(CreatingBoxPainter({1, 2}, {3, 4}).shouldRepaint(painter));
    EXPECT_TRUE(CreatingBoxPainter({1, 2}, {3, 5}).shouldRepaint(painter));
    EXPECT_TRUE(CreatingBoxPainter({0, 2}, {3, 4}).shouldRepaint(painter));
}

}  // namespace
