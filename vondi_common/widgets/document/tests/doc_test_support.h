#pragma once

// A window per test with animations off and the icon fonts loaded; the
// widget under test fills it at the width asked for.

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace document_test {

// A fixed-size block (managed).
Gtk::Widget* block(int width, int height);
// The colour a widget's style gives its text (and font-drawn icons), opaque ARGB.
std::uint32_t styleColor(Gtk::Widget& widget);

class DocWidgetTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Shows widget (managed) alone in a window width px wide.
    template <typename W>
    W& show(W* widget, int width = 600) {
        place(*widget, width);
        return *widget;
    }
    Gtk::Window& window() { return *window_; }
    // Waits until the window has painted a frame: what changed is laid out.
    void settle();
    // The widget's allocation relative to the window's content.
    Gtk::Allocation inWindow(Gtk::Widget& widget);
    // Visible labels' texts under root, in tree order.
    static std::vector<std::string> labelTexts(Gtk::Widget& root);

private:
    void place(Gtk::Widget& widget, int width);
    std::unique_ptr<Gtk::Window> window_;
};

}  // namespace document_test
