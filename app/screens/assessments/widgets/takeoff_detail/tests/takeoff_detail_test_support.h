#pragma once

// A window per test under a light theme with the icon fonts loaded, a
// container for the panel's Ref, and finders that fail the test by name.

#include "engine/state/scopes.h"
#include "vondi_common/theme/app_theme.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <memory>
#include <string>
#include <vector>

namespace engine {
class ProviderContainer;
class Ref;
}  // namespace engine

namespace quillory {
class LadderLines;
struct LadderLine;
}  // namespace quillory

namespace takeoff_test {

class TakeoffWidgetTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Shows widget (managed) alone in the window, width px wide.
    template <typename W>
    W& show(W* widget, int width = 640) {
        place(*widget, width);
        return *widget;
    }
    Gtk::Window& window() { return *window_; }
    engine::Ref ref() const;
    const vondi::AppThemeData& theme() const { return theme_; }
    // The widget named name under root; fails the test when there is none.
    static Gtk::Widget& named(Gtk::Widget& root, const std::string& name);
    static bool has(Gtk::Widget& root, const std::string& name);
    // Shown and mapped: what a user sees.
    static bool seen(Gtk::Widget& widget);
    static std::string buttonText(Gtk::Widget& button);
    // The mapped children of a box named name, by their names.
    static std::vector<std::string> seenChildNames(Gtk::Widget& root, const std::string& boxName);
    // The colour a widget's style gives its text (and font-drawn icons), opaque ARGB.
    static vondi::Argb styleColor(Gtk::Widget& widget);
    void settle();
    // Settled, and the window laid out as its next frame lays it out.
    void laidOut();

    // The quantity ladder's painted step lines, found by their keys ("q0", "q2_1").
    // The run of lines that paints the step; fails the test when none does.
    static quillory::LadderLines& stepRun(Gtk::Widget& root, const std::string& key);
    static const quillory::LadderLine& stepLine(Gtk::Widget& root, const std::string& key);
    static bool hasStep(Gtk::Widget& root, const std::string& key);
    // Painted in a run that is shown and mapped.
    static bool stepSeen(Gtk::Widget& root, const std::string& key);
    // The keys of the steps painted under root, in order.
    static std::vector<std::string> stepKeys(Gtk::Widget& root);
    // A pointer's click in the middle of the step's line.
    void tapStep(Gtk::Widget& root, const std::string& key);

private:
    void place(Gtk::Widget& widget, int width);
    vondi::AppThemeData theme_;
    std::shared_ptr<engine::ProviderContainer> container_;
    std::unique_ptr<engine::ListenerScope> scope_;
    std::unique_ptr<Gtk::Window> window_;
};

}  // namespace takeoff_test
