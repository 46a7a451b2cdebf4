#include "vondi_common/widgets/plain_label.h"

#include <glibmm/main.h>
#include <gtkmm/label.h>
#include <pangomm/layout.h>

#include <algorithm>

namespace vondi {

Gtk::Label* plainLabel(const std::string& text, const std::string& name) {
    auto* label = Gtk::manage(new Gtk::Label());
    label->set_use_markup(false);
    label->set_text(text);
    label->set_name(name);
    label->set_halign(Gtk::ALIGN_START);
    label->set_xalign(0);
    return label;
}

namespace {

// The width of the label's widest word in its own font.
int widestWord(Gtk::Label& label) {
    const Glib::ustring text = label.get_text();
    auto layout = label.create_pango_layout("");
    int widest = 0;
    Glib::ustring::size_type start = 0;
    while (start < text.size()) {
        Glib::ustring::size_type end = start;
        while (end < text.size() && !g_unichar_isspace(text[end])) ++end;
        if (end > start) {
            layout->set_text(text.substr(start, end - start));
            int width = 0, height = 0;
            layout->get_pixel_size(width, height);
            widest = std::max(widest, width);
        }
        start = end + 1;
    }
    return widest;
}

}  // namespace

namespace {

class WholeWordLabel : public Gtk::Label {
public:
    explicit WholeWordLabel(int lines) : lines_(lines) {
        set_line_wrap(true);
        // Between words wherever every word fits; the lines below see that no word needs breaking.
        set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
        set_lines(lines);
        set_ellipsize(Pango::ELLIPSIZE_END);
        // The lines are decided at each width: one, cut, while a word is wider than the label.
        // They change on idle, as a resize may not be asked for mid-allocation.
        signal_size_allocate().connect([this](Gtk::Allocation& allocation) {
            const int wanted = widestWord(*this) <= allocation.get_width() ? lines_ : 1;
            if (wanted == get_lines()) return;
            // Bound to the label, so the step goes with a label destroyed meanwhile.
            Glib::signal_idle().connect_once(sigc::bind(sigc::mem_fun(*this, &Gtk::Label::set_lines), wanted));
        });
    }

private:
    int lines_;
};

}  // namespace

Gtk::Label* wholeWordLabel(const std::string& text, const std::string& name, int lines) {
    auto* label = Gtk::manage(new WholeWordLabel(lines));
    label->set_use_markup(false);
    label->set_text(text);
    label->set_name(name);
    label->set_xalign(0);
    return label;
}

}  // namespace vondi
