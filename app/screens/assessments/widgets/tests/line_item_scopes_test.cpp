#include "app/screens/assessments/widgets/line_item_scopes.h"
#include "vondi_common/models/assessment_measurement.h"

#include <gtkmm.h>
#include <gtest/gtest.h>

namespace {

using namespace vondi;

// A small view that reads the scopes in its build, as the details views do,
// and builds again when a scope it depends on tells it to.
class Reader : public Gtk::Label {
public:
    Reader() { build(); }

    void build() {
        ++builds;
        action = LineItemMeasurementJumpScope::maybeOf(*this, [this] { build(); });
        inTakeoff = TakeoffDetailsHost::isAvailable(*this, [this] { build(); });
    }

    int builds = 0;
    MeasurementJumpActionPtr action;
    bool inTakeoff = false;
};

MeasurementJumpActionPtr jumpAction(int* calls) {
    return std::make_shared<const MeasurementJumpAction>(
        [calls](const MeasurementRef&, const std::set<std::string>&) { ++*calls; });
}

// reader inside a few plain boxes, those inside outer.
Reader& nest(Gtk::Box& outer, int depth) {
    Gtk::Box* box = &outer;
    for (int i = 0; i < depth; ++i) {
        auto* inner = Gtk::manage(new Gtk::Box());
        box->pack_start(*inner);
        box = inner;
    }
    auto* reader = Gtk::manage(new Reader());
    box->pack_start(*reader);
    // Built before it had a parent: build again where it now sits.
    reader->build();
    return *reader;
}

TEST(LineItemScopes, ScopesAreFoundAboveAndTellOnlyOfRealChanges) {
    int calls = 0;
    const MeasurementJumpActionPtr first = jumpAction(&calls);
    const MeasurementJumpActionPtr second = jumpAction(&calls);
    const MeasurementJumpActionPtr equalToSecond = std::make_shared<const MeasurementJumpAction>(*second);

    Reader alone;
    EXPECT_EQ(alone.action, nullptr) << "no scope";
    EXPECT_FALSE(alone.inTakeoff);

    Gtk::Box holder;
    LineItemMeasurementJumpScope empty(&holder);
    Reader& underEmpty = nest(holder, 1);
    EXPECT_EQ(underEmpty.action, nullptr) << "a scope without an action";

    Gtk::Box content;
    LineItemMeasurementJumpScope scope(&content, first);
    Reader& reader = nest(content, 3);
    ASSERT_EQ(reader.action, first);
    (*reader.action)(MeasurementRef("m1"), {"m1", "m2"});
    EXPECT_EQ(calls, 1);

    struct Step {
        const char* name;
        MeasurementJumpActionPtr action;
        int rebuilds;
    };
    const Step steps[] = {
        {"another action rebuilds the dependants once", second, 1},
        {"the same action object again does not", second, 0},
        {"an equal copy is another object", equalToSecond, 1},
        {"no action", nullptr, 1},
    };
    for (const Step& step : steps) {
        const int before = reader.builds;
        scope.setOnJumpToMeasurement(step.action);
        EXPECT_EQ(reader.builds - before, step.rebuilds) << step.name;
        EXPECT_EQ(reader.action, step.action) << step.name;
    }
    EXPECT_EQ(underEmpty.builds, 2) << "another scope's change is no change here";
}

TEST(LineItemScopes, TheTakeoffHostIsFoundSeveralViewsBelowAndNeverNotifies) {
    Gtk::Box content;
    TakeoffDetailsHost host(&content);
    Reader& reader = nest(content, 4);
    EXPECT_TRUE(reader.inTakeoff);
    EXPECT_EQ(reader.action, nullptr);
    const int before = reader.builds;
    host.rebuild();
    EXPECT_EQ(reader.builds, before);

    Gtk::Box elsewhere;
    EXPECT_FALSE(nest(elsewhere, 2).inTakeoff);
}

}  // namespace
