#include "vondi_common/widgets/page_frame.h"

#include <glibmm/markup.h>
#include <gtkmm/label.h>

namespace vondi {

PageFrame::PageFrame(std::string className, FrameArguments arguments)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8), className_(std::move(className)) {
    set_name(className_);
    set_valign(Gtk::ALIGN_CENTER);
    set_halign(Gtk::ALIGN_CENTER);
    title_ = Gtk::manage(new Gtk::Label());
    title_->set_name("page-frame-class");
    title_->set_markup("<span size=\"x-large\" weight=\"bold\">" + Glib::Markup::escape_text(className_) + "</span>");
    lines_ = Gtk::manage(new Gtk::Label());
    lines_->set_name("page-frame-arguments");
    lines_->set_justify(Gtk::JUSTIFY_LEFT);
    pack_start(*title_, Gtk::PACK_SHRINK);
    pack_start(*lines_, Gtk::PACK_SHRINK);
    setArguments(std::move(arguments));
    show_all();
}

PageFrame::~PageFrame() = default;

std::optional<std::string> PageFrame::argument(const std::string& name) const {
    for (const auto& [key, value] : arguments_) {
        if (key == name) return value;
    }
    return std::nullopt;
}

void PageFrame::setArguments(FrameArguments arguments) {
    arguments_ = std::move(arguments);
    std::string text;
    for (const auto& [key, value] : arguments_) {
        if (!text.empty()) text += '\n';
        text += key + ": " + value;
    }
    lines_->set_text(text);
    lines_->set_visible(!text.empty());
}

std::string frameText(const std::optional<std::string>& value) { return value ? "\"" + *value + "\"" : "none"; }

std::string frameFlag(bool value) { return value ? "true" : "false"; }

}  // namespace vondi
