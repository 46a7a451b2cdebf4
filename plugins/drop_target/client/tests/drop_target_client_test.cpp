// The client against the real plug-in: a drag source on its own X connection
// drags files over the view, and a zone on one half of it hears only what
// lands on that half.
#include "plugins/drop_target/client/drop_target.h"

#include "engine/embedding/value.h"
#include "plugins/drop_target/drop_target_plugin.h"
#include "testing/loop.h"
#include "testing/plugin_host.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

// Last: Xlib's macros would break the headers above.
#include <gdk/gdkx.h>
#include "testing/xdnd_source.h"

namespace {

using drop_target::DropEvent;
using drop_target::DropZone;
using drop_target::FormatException;
using engine::Value;
using testing_support::pumpUntil;
using testing_support::pumpUntilIdle;
using testing_support::XdndSource;

TEST(DropEventFromValue, ReadsEachTypeAndRefusesMalformedOnes) {
    struct Row {
        const char* name;
        Value event;
        std::optional<DropEvent> expected;
        bool malformed = false;
    };
    const std::vector<Row> rows = {
        {"enter", Value::map({{"type", "enter"}, {"x", 3.5}, {"y", 4.0}}), DropEvent{DropEvent::Type::enter, 3.5, 4, {}}},
        {"move with whole numbers", Value::map({{"type", "move"}, {"x", int64_t(7)}, {"y", int64_t(8)}}),
         DropEvent{DropEvent::Type::move, 7, 8, {}}},
        {"leave", Value::map({{"type", "leave"}}), DropEvent{DropEvent::Type::leave, 0, 0, {}}},
        {"drop", Value::map({{"type", "drop"}, {"x", 1.0}, {"y", 2.0}, {"paths", Value::list({"/a b.png", "", "/c"})}}),
         DropEvent{DropEvent::Type::drop, 1, 2, {"/a b.png", "/c"}}},
        {"unknown type", Value::map({{"type", "hover"}}), std::nullopt},
        {"no type", Value::map({{"x", 1.0}}), std::nullopt, true},
        {"not a map", Value("drop"), std::nullopt, true},
        {"enter without y", Value::map({{"type", "enter"}, {"x", 1.0}}), std::nullopt, true},
        {"x not a number", Value::map({{"type", "move"}, {"x", std::nan("")}, {"y", 1.0}}), std::nullopt, true},
        {"y infinite", Value::map({{"type", "drop"}, {"x", 1.0}, {"y", HUGE_VAL}, {"paths", Value::list({"/a"})}}),
         std::nullopt, true},
        {"drop without paths", Value::map({{"type", "drop"}, {"x", 1.0}, {"y", 2.0}}), std::nullopt, true},
        {"path not text", Value::map({{"type", "drop"}, {"x", 1.0}, {"y", 2.0}, {"paths", Value::list({int64_t(1)})}}),
         std::nullopt, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.malformed) {
            EXPECT_THROW(DropEvent::fromValue(row.event), FormatException);
        } else {
            EXPECT_EQ(DropEvent::fromValue(row.event), row.expected);
        }
    }
}

class NoDrops : public drop_target::DropTargetPlatform {
public:
    engine::Stream<DropEvent> events() override { return controller_.stream(); }

private:
    engine::StreamController<DropEvent> controller_;
};

class DropZoneTest : public ::testing::Test {
protected:
    void SetUp() override {
        GdkDisplay* display = gdk_display_get_default();
        if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) GTEST_SKIP() << "needs an X display";
        host_.emplace();
        host_->registerPlugin("DropTargetPlugin", drop_target_plugin_register_with_registrar);
        row_ = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
        left_ = gtk_event_box_new();
        right_ = gtk_event_box_new();
        gtk_widget_set_size_request(left_, 200, 120);
        gtk_widget_set_size_request(right_, 200, 120);
        gtk_box_pack_start(GTK_BOX(row_), left_, FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(row_), right_, FALSE, FALSE, 0);
        gtk_container_add(GTK_CONTAINER(host_->view()), row_);
        gtk_widget_show_all(row_);
        host_->show();
        drop_target::DropTargetPlatform::setInstance(
            std::make_shared<drop_target::EventChannelDropTarget>(host_->messenger()));
        pumpUntilIdle();
    }
    void TearDown() override {
        zone_.reset();
        // Nothing may reach the messenger of the view that goes now.
        drop_target::DropTargetPlatform::setInstance(std::make_shared<NoDrops>());
        host_.reset();
    }
    void makeZone() {
        zone_.emplace(left_, DropZone::Handlers{[this](bool on) { hovers_.push_back(on); },
                                                [this](const std::vector<std::string>& paths) { drops_.push_back(paths); }});
        pumpUntilIdle();
    }
    Window toplevel() const { return GDK_WINDOW_XID(gtk_widget_get_window(GTK_WIDGET(host_->window()))); }
    void dragTo(XdndSource& source, int x, int y) {
        int originX = 0, originY = 0;
        gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(host_->view())), &originX, &originY);
        source.position(toplevel(), originX + x, originY + y);
        ASSERT_TRUE(pumpUntil([&] {
            source.serve();
            return source.statusAccepted().has_value();
        }));
        pumpUntilIdle();
    }
    void dropAt(XdndSource& source, int x, int y) {
        source.enter(toplevel());
        dragTo(source, x, y);
        source.drop(toplevel());
        ASSERT_TRUE(pumpUntil([&] {
            source.serve();
            return source.finished();
        }));
        pumpUntilIdle();
    }

    std::optional<testing_support::PluginHost> host_;
    GtkWidget* row_ = nullptr;
    GtkWidget* left_ = nullptr;
    GtkWidget* right_ = nullptr;
    std::optional<DropZone> zone_;
    std::vector<bool> hovers_;
    std::vector<std::vector<std::string>> drops_;
};

TEST_F(DropZoneTest, HoversAndTakesOnlyWhatLandsOnItsWidget) {
    makeZone();
    ASSERT_TRUE(zone_->listening());
    XdndSource source("file:///tmp/plan%20A.pdf\r\nfile:///tmp/rates.xlsx\r\n");
    ASSERT_TRUE(source.ok());
    source.enter(toplevel());
    dragTo(source, 50, 40);
    EXPECT_EQ(source.statusAccepted(), std::optional<bool>(true));
    EXPECT_TRUE(zone_->hovering());
    dragTo(source, 300, 40);
    EXPECT_FALSE(zone_->hovering());
    EXPECT_EQ(hovers_, (std::vector<bool>{true, false}));
    source.leave(toplevel());
    pumpUntilIdle();

    XdndSource elsewhere("file:///tmp/other.png\r\n");
    dropAt(elsewhere, 300, 40);
    EXPECT_TRUE(drops_.empty());

    XdndSource onIt("file:///tmp/plan%20A.pdf\r\nfile:///tmp/rates.xlsx\r\n");
    dropAt(onIt, 60, 50);
    ASSERT_EQ(drops_.size(), 1u);
    EXPECT_EQ(drops_[0], (std::vector<std::string>{"/tmp/plan A.pdf", "/tmp/rates.xlsx"}));
    // "leave" comes just before the drop: the zone ends hovering.
    EXPECT_FALSE(zone_->hovering());
}

TEST_F(DropZoneTest, ListensOnlyWhileShownAndEnabled) {
    makeZone();
    EXPECT_TRUE(zone_->listening());
    zone_->setEnabled(false);
    EXPECT_FALSE(zone_->listening());
    zone_->setEnabled(true);
    gtk_widget_hide(left_);
    pumpUntilIdle();
    EXPECT_FALSE(zone_->listening());
    gtk_widget_show(left_);
    pumpUntilIdle();
    EXPECT_TRUE(zone_->listening());
    // The widget going first leaves a zone that does nothing.
    gtk_widget_destroy(left_);
    pumpUntilIdle();
    EXPECT_FALSE(zone_->listening());
    zone_.reset();
}

}  // namespace
