#pragma once

// Every Material icon name the code draws through materialIcon, one per line.
// The icon tests render each one and fail on a name the font cannot draw; add
// a name here when code starts using it.

#include <string_view>

namespace vondi {

inline constexpr std::string_view kMaterialIconNames[] = {
    "add",
    "arrow_downward",
    "arrow_forward",
    "auto_awesome",
    "bathtub",
    "bed",
    "business",
    "calendar_today",
    "check",
    "check_box",
    "close",
    "code",
    "color_lens",
    "delete_sweep",
    "diamond_outlined",
    "edit",
    "expand_less",
    "expand_more",
    "factory",
    "format_bold",
    "format_italic",
    "format_list_numbered",
    "format_quote",
    "format_underlined",
    "gradient",
    "height",
    "home",
    "location_on",
    "payments",
    "person",
    "public",
    "push_pin",
    "south_east",
    "south_west",
    "spa_outlined",
    "square_foot",
    "straighten",
    // The dashboard's quick-create menus.
    "arrow_drop_down",
    "checklist",
    "download",
    "mic",
    // The dashboard screen.
    "assignment",
    "error_outline",
    "group",
    "menu_book",
    "open_in_new",
    "refresh",
    "search_off",
    // The agent chat panel.
    "chat",
    "cloud_off",
    "history",
    "minimize",
    "quickreply",
    "strikethrough_s",
    "vertical_split",
    "visibility",
    "arrow_back",
    // The snapshots and text edit dialogs.
    "photo_camera",
    "more_vert",
    "chevron_left",
    "chevron_right",
    "restore",
    "delete",
    "description",
    "notes",
    // The linked project tab and the programme dialog.
    "account_tree",
    "info_outline",
    // The measurements panel's links.
    "add_link",
    "link",
    "link_off",
    "lock",
    // The to-do types and decisions.
    "task_alt",
    "lightbulb",
    "fact_check",
    "build",
    "verified",
    "undo",
    "play_arrow",
    "tips_and_updates",
    // The damage screen's Details tab.
    "image",
    "info",
    "add_box",
    "crop_free",
    "crop",
    "fullscreen",
    "fullscreen_exit",
    "folder_open",
    "format_list_bulleted",
    // The chat's tool timeline.
    "error",
    "block",
    "check_circle",
    "unfold_more",
    "question_answer",
    "radio_button_unchecked",
    // The direct-select overlay's delete button.
    "delete_outline",
    // The grouped photo panel.
    "upload",
    "add_photo_alternate",
    "location_off",
    "broken_image",
    "drive_file_move",
    // The edit overlay's disagreement badges.
    "warning_amber",
};

}  // namespace vondi
