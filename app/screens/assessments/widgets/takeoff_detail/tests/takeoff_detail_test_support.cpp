/*
 * Hosts one widget per test in a real GTK window and gives tests the means to inspect and click
 * it. SetUp builds the theme, provider container, listener scope and window that place and ref
 * draw on, and TearDown takes them apart again with the window first. Widgets are looked up by
 * name, while ladder steps, which are lines painted inside a LadderLines widget, are looked up by
 * key through runOf. The main loop has to be pumped between a change and the check that follows
 * it, which place, settle and laidOut do.
 */
#include "takeoff_detail_test_support.h"

#include "app/screens/assessments/widgets/takeoff_detail/quantity_ladder_lines.h"

#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"

#include <cmath>

namespace takeoff_test {

void TakeoffWidgetTest::SetUp() {
    // A function-local static, so the fonts are registered once per process, by the first test
    // that gets here.
    static const bool fonts = vondi::registerIconFonts(TAKEOFF_DETAIL_TEST_FONTS_DIR);
    (void)fonts;
    Gtk::Settings::get_default()->property_gtk_enable_animations() = false;
    theme_ = vondi::AppTheme::build(std::nullopt, vondi::Brightness::light, vondi::AppStyle::material, 1);
    container_ = std::make_shared<engine::ProviderContainer>();
    scope_ = std::make_unique<engine::ListenerScope>(*container_);
    window_ = std::make_unique<Gtk::Window>();
}

void TakeoffWidgetTest::TearDown() {
    // The window goes first, with the managed widgets in it, while the scope and container they
    // can reach through their Ref still exist. The pump then runs what the destruction queued
    // before the scope goes.
    window_->hide();
    window_.reset();
    testing_support::pumpUntilIdle();
    scope_.reset();
    container_->dispose();
    testing_support::pumpUntilIdle();
}

engine::Ref TakeoffWidgetTest::ref() const {
    return scope_->ref();
}

void TakeoffWidgetTest::place(Gtk::Widget& widget, int width) {
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    // The theme is on the box before the widget is packed, so it is already in reach when the
    // widget gets its parent. A Gtk::Window holds one child, so place works once per test.
    vondi::provideAppTheme(*box, theme_);
    box->pack_start(widget, Gtk::PACK_SHRINK);
    window_->add(*box);
    window_->set_default_size(width, 600);
    // The default size is only a starting size; the request makes width a floor, and -1 leaves the
    // height to the content.
    window_->set_size_request(width, -1);
    box->show();
    // GTK reports a width of 1 for a widget not yet allocated, so the wait below takes more than 1
    // as laid out.
    window_->show();
    // A view with nothing to show stays hidden and is never laid out.
    testing_support::pumpUntil(
        [&] { return window_->get_mapped() && (!widget.get_visible() || widget.get_allocated_width() > 1); });
    testing_support::pumpUntilIdle();
}

void TakeoffWidgetTest::settle() {
    testing_support::pumpUntilIdle();
}

Gtk::Widget& TakeoffWidgetTest::named(Gtk::Widget& root, const std::string& name) {
    Gtk::Widget* widget = testing_support::findByName(root, name);
    if (!widget) throw std::logic_error("no widget named " + name);
    return *widget;
}

bool TakeoffWidgetTest::has(Gtk::Widget& root, const std::string& name) {
    return testing_support::findByName(root, name) != nullptr;
}

bool TakeoffWidgetTest::seen(Gtk::Widget& widget) {
    return widget.is_visible() && widget.get_mapped();
}

std::string TakeoffWidgetTest::buttonText(Gtk::Widget& button) {
    // The first label in tree order wins; a button without one gives an empty string.
    for (Gtk::Widget* widget : testing_support::widgetTree(button)) {
        if (auto* label = dynamic_cast<Gtk::Label*>(widget)) return label->get_text();
    }
    return {};
}

std::vector<std::string> TakeoffWidgetTest::seenChildNames(Gtk::Widget& root, const std::string& boxName) {
    std::vector<std::string> out;
    auto& box = dynamic_cast<Gtk::Container&>(named(root, boxName));
    for (Gtk::Widget* child : box.get_children()) {
        if (seen(*child)) out.push_back(child->get_name());
    }
    return out;
}

vondi::Argb TakeoffWidgetTest::styleColor(Gtk::Widget& widget) {
    const Gdk::RGBA rgba = widget.get_style_context()->get_color(widget.get_style_context()->get_state());
    // Rounds rather than truncates: 0.5 becomes 127.5 and then 128. Red 1, green 0.5, blue 0 thus
    // gives 0xFFFF8000, with alpha fixed at 0xFF whatever the style's own alpha is.
    const auto channel = [](double v) { return static_cast<std::uint32_t>(std::lround(v * 255)); };
    return 0xFF000000u | channel(rgba.get_red()) << 16 | channel(rgba.get_green()) << 8 | channel(rgba.get_blue());
}

namespace {

// Gives the first run holding key, or null, and leaves the outcome to the caller: stepRun throws,
// hasStep and stepSeen answer false.
quillory::LadderLines* runOf(Gtk::Widget& root, const std::string& key) {
    for (Gtk::Widget* widget : testing_support::widgetTree(root)) {
        if (auto* run = dynamic_cast<quillory::LadderLines*>(widget); run && run->holds(key)) return run;
    }
    return nullptr;
}

}  // namespace

quillory::LadderLines& TakeoffWidgetTest::stepRun(Gtk::Widget& root, const std::string& key) {
    quillory::LadderLines* run = runOf(root, key);
    if (!run) throw std::logic_error("no step line " + key);
    return *run;
}

const quillory::LadderLine& TakeoffWidgetTest::stepLine(Gtk::Widget& root, const std::string& key) {
    for (const auto& line : stepRun(root, key).lines()) {
        if (line->key == key) return *line;
    }
    throw std::logic_error("no step line " + key);
}

bool TakeoffWidgetTest::hasStep(Gtk::Widget& root, const std::string& key) { return runOf(root, key) != nullptr; }

bool TakeoffWidgetTest::stepSeen(Gtk::Widget& root, const std::string& key) {
    quillory::LadderLines* run = runOf(root, key);
    return run && seen(*run);
}

std::vector<std::string> TakeoffWidgetTest::stepKeys(Gtk::Widget& root) {
    std::vector<std::string> out;
    for (Gtk::Widget* widget : testing_support::widgetTree(root)) {
        if (auto* run = dynamic_cast<quillory::LadderLines*>(widget)) {
            for (const auto& line : run->lines()) {
                if (!line->total) out.push_back(line->key);
            }
        }
    }
    return out;
}

void TakeoffWidgetTest::laidOut() {
    settle();
    // Carries out the pending resize at once instead of waiting for a frame. The settle before it
    // lets changes queue their resizes, and the one after it runs what the new layout sets off.
    gtk_container_check_resize(GTK_CONTAINER(window_->gobj()));
    settle();
}

void TakeoffWidgetTest::tapStep(Gtk::Widget& root, const std::string& key) {
    // Where the line is once the frame that shows it is laid out, as the user sees it.
    laidOut();
    quillory::LadderLines& run = stepRun(root, key);
    const std::optional<Gdk::Rectangle> area = run.lineArea(key);
    // ASSERT_TRUE returns from tapStep only, so the calling test carries on after this failure.
    ASSERT_TRUE(area) << key;
    auto input = testing_support::InputDriver::of(run);
    input.click(input.at(run, area->get_x() + area->get_width() / 2.0, area->get_y() + area->get_height() / 2.0));
    settle();
}

}  // namespace takeoff_test
