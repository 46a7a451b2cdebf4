#include "app/screens/assessments/tender/widgets/guided_create_card.h"

#include "app/screens/assessments/tender/widgets/guided_pane.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/tokens/app_shape.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <gtkmm.h>

namespace quillory {

namespace {

struct StartingPackItem {
    const char* title;
    const char* description;
};
constexpr StartingPackItem kStartingPack[] = {
    {"Drawings", "Current revision and drawing register."},
    {"Scope and inclusions", "What is included, excluded and selected."},
    {"Rates or quotes", "Optional now; they improve price confidence later."},
};

}  // namespace

std::string GuidedCreateCard::inputsChipText(int inputCount) {
    return std::to_string(inputCount) + (inputCount == 1 ? " input" : " inputs");
}

GuidedCreateCard::GuidedCreateCard(GuidedCreateCardOptions options) : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
    set_name("guided_create_card");
    auto* chip = Gtk::manage(new vondi::DocBox(Gtk::ORIENTATION_HORIZONTAL));
    chip->set_name("guided_inputs_chip");
    auto* chipLabel = Gtk::manage(new Gtk::Label(inputsChipText(options.inputCount)));
    chipLabel->set_name("guided_inputs_chip_label");
    chipLabel->set_margin_start(10);
    chipLabel->set_margin_end(10);
    chipLabel->set_margin_top(6);
    chipLabel->set_margin_bottom(6);
    chip->pack_start(*chipLabel, false, false);

    auto* upload = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    upload->set_name("guided_upload_column");
    upload->set_valign(Gtk::ALIGN_START);
    const bool canUpload = bool(options.onUploadFiles);
    auto* surface = Gtk::manage(new vondi::FileUploadSurface({options.onUploadFiles, options.onFilesDropped, canUpload,
                                                               false, "Upload files",
                                                               "Drag and drop files here, or click to browse",
                                                               options.uploadHint}));
    upload->pack_start(*surface, false, false);
    Gtk::Label* orLabel = nullptr;
    if (!options.sourceActions.empty()) {
        auto* orRow = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
        orRow->set_name("guided_or_row");
        orRow->set_margin_top(20);
        orRow->set_margin_bottom(12);
        auto* left = Gtk::manage(new Gtk::Separator(Gtk::ORIENTATION_HORIZONTAL));
        left->set_valign(Gtk::ALIGN_CENTER);
        auto* right = Gtk::manage(new Gtk::Separator(Gtk::ORIENTATION_HORIZONTAL));
        right->set_valign(Gtk::ALIGN_CENTER);
        orLabel = Gtk::manage(new Gtk::Label("or"));
        orLabel->set_margin_start(12);
        orLabel->set_margin_end(12);
        orRow->pack_start(*left, true, true);
        orRow->pack_start(*orLabel, false, false);
        orRow->pack_start(*right, true, true);
        upload->pack_start(*orRow, false, false);
        auto* buttons = Gtk::manage(new Gtk::FlowBox());
        buttons->set_name("guided_source_actions");
        buttons->set_selection_mode(Gtk::SELECTION_NONE);
        buttons->set_halign(Gtk::ALIGN_FILL);
        buttons->set_column_spacing(8);
        buttons->set_row_spacing(8);
        buttons->set_homogeneous(false);
        buttons->set_max_children_per_line(guint(options.sourceActions.size()));
        for (std::size_t i = 0; i < options.sourceActions.size(); ++i) {
            const auto& source = options.sourceActions[i];
            auto* button = Gtk::manage(new Gtk::Button());
            button->set_name("guided_source_action_" + std::to_string(i));
            button->set_size_request(-1, 40);
            auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
            content->set_halign(Gtk::ALIGN_START);
            if (source.icon) content->pack_start(*vondi::docIcon(source.icon, 14), false, false);
            content->pack_start(*Gtk::manage(new Gtk::Label(source.label)), false, false);
            button->add(*content);
            auto action = source.action;
            button->signal_clicked().connect([this, action] {
                if (action) action(*this);
            });
            // Each line shares its free width out around its buttons, so the lines stay centred.
            button->set_halign(Gtk::ALIGN_CENTER);
            auto* slot = Gtk::manage(new Gtk::FlowBoxChild());
            slot->set_hexpand(true);
            slot->add(*button);
            buttons->add(*slot);
        }
        upload->pack_start(*buttons, false, false);
    }

    auto* pack = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    pack->set_name("guided_starting_pack");
    pack->set_valign(Gtk::ALIGN_START);
    auto* heading = Gtk::manage(new Gtk::Label("Useful starting pack"));
    heading->set_xalign(0);
    heading->set_margin_bottom(12);
    pack->pack_start(*heading, false, false);
    std::vector<vondi::DocBox*> tiles, badges;
    std::vector<Gtk::Label*> numbers, titles, descriptions;
    int number = 1;
    for (const auto& item : kStartingPack) {
        auto* tile = Gtk::manage(new vondi::DocBox(Gtk::ORIENTATION_HORIZONTAL, 12));
        tile->set_margin_bottom(8);
        auto* badge = Gtk::manage(new vondi::DocBox());
        badge->set_size_request(24, 24);
        badge->set_valign(Gtk::ALIGN_START);
        badge->set_margin_start(12);
        badge->set_margin_top(12);
        auto* numberLabel = Gtk::manage(new Gtk::Label(std::to_string(number++)));
        numberLabel->set_vexpand(true);
        badge->pack_start(*numberLabel, true, true);
        auto* texts = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
        texts->set_margin_top(12);
        texts->set_margin_bottom(12);
        texts->set_margin_end(12);
        auto* title = Gtk::manage(new Gtk::Label(item.title));
        title->set_xalign(0);
        auto* description = Gtk::manage(new Gtk::Label(item.description));
        description->set_xalign(0);
        description->set_line_wrap(true);
        texts->pack_start(*title, false, false);
        texts->pack_start(*description, false, false);
        tile->pack_start(*badge, false, false);
        tile->pack_start(*texts, true, true);
        pack->pack_start(*tile, false, false);
        tiles.push_back(tile);
        badges.push_back(badge);
        numbers.push_back(numberLabel);
        titles.push_back(title);
        descriptions.push_back(description);
    }

    auto* body = Gtk::manage(new GuidedSplitBody(*upload, *pack));
    body->set_name("guided_create_body");

    pack_start(*Gtk::manage(new GuidedCardShell(
                   {"ASSESSMENT CREATED", "Start with the documents that define the work",
                    "No assessment has run. Add drawings, specifications, schedules, quotes or site information. "
                    "Quillory will show what is usable before it estimates anything.",
                    chip, body})),
               true, true);
    follows_.push_back(std::make_unique<vondi::DocThemeFollow>(
        *this, [=](const vondi::AppThemeData& theme) {
            const auto& scheme = theme.colorScheme;
            chip->setLook({.border = scheme.outlineVariant, .borderWidth = 1, .radius = vondi::AppShape::pill});
            vondi::setLabelTextStyle(*chipLabel, theme.textTheme.labelMedium, scheme.onSurfaceVariant);
            if (orLabel) vondi::setLabelTextStyle(*orLabel, theme.textTheme.bodySmall, scheme.onSurfaceVariant);
            vondi::setLabelTextStyle(*heading, theme.textTheme.titleMedium.withWeight(600), scheme.onSurface);
            for (std::size_t i = 0; i < tiles.size(); ++i) {
                tiles[i]->setLook({.fill = vondi::withOpacity(scheme.surfaceContainerHighest, 0.3),
                                   .radius = vondi::AppShape::sm});
                badges[i]->setLook({.border = scheme.outlineVariant, .borderWidth = 1, .radius = vondi::AppShape::xs});
                vondi::setLabelTextStyle(*numbers[i], theme.textTheme.labelMedium, scheme.onSurface);
                vondi::setLabelTextStyle(*titles[i], theme.textTheme.bodyMedium.withWeight(600), scheme.onSurface);
                vondi::setLabelTextStyle(*descriptions[i], theme.textTheme.bodySmall, scheme.onSurfaceVariant);
            }
        }));
    show_all();
}

GuidedCreateCard::~GuidedCreateCard() = default;

}  // namespace quillory
