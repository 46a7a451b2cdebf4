#pragma once

// Record lists: tiles of records in a card, folded after a preview, with an
// empty state.

#include "vondi_common/widgets/document/doc_folded_list.h"

#include <sigc++/connection.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vondi {

class DocText;

// Tags, action: widget builders, so a record can be drawn again.
using DocWidgetBuilder = std::function<Gtk::Widget*()>;

struct DocRecord {
    std::optional<std::string> key;
    std::string title;
    std::optional<std::string> subtitle;
    std::vector<DocWidgetBuilder> tags;
    std::optional<std::string> value;
    std::optional<char32_t> icon;
    DocWidgetBuilder action;
    std::function<void()> onTap;
    bool muted = false;
};

class DocRecordTile : public Gtk::Box {
public:
    DocRecordTile(const DocRecord& record, std::optional<char32_t> listIcon);
    ~DocRecordTile() override;
    DocText& title() { return *title_; }
    // The icon box, the icon, the chevron: null when absent.
    Gtk::Widget* iconBox() { return iconBox_; }
    Gtk::Widget* icon() { return icon_; }
    Gtk::Widget* chevron() { return chevron_; }
    // The tags wrap, or null.
    Gtk::Widget* tags() { return tags_; }
    // Takes record's texts, tags (when tagsChanged) and muted look in place;
    // false when its parts differ (a subtitle, value, icon, action or tap
    // that comes or goes), and the tile must be made again.
    bool update(const DocRecord& record, std::optional<char32_t> listIcon, bool tagsChanged);

private:
    void restyle(const AppThemeData& theme);
    void placeTags(const DocRecord& record);
    bool muted_;
    bool hasIcon_ = false;
    bool hasAction_ = false;
    Gtk::Box* column_ = nullptr;
    Gtk::Widget* tags_ = nullptr;
    DocBox* iconBox_ = nullptr;
    Gtk::Widget* icon_ = nullptr;
    DocText* title_ = nullptr;
    DocText* subtitle_ = nullptr;
    DocText* value_ = nullptr;
    Gtk::Widget* chevron_ = nullptr;
    std::unique_ptr<DocThemeFollow> follow_;
};

struct DocRecordListInputs {
    std::vector<DocRecord> records;
    std::optional<char32_t> icon;
    std::string emptyLabel = "No records";
    int previewRows = 6;
};

class DocRecordList : public Gtk::Box {
public:
    explicit DocRecordList(DocRecordListInputs inputs);
    ~DocRecordList() override;
    void setInputs(DocRecordListInputs inputs);
    // One record anew, the list otherwise as it is: a built tile takes it in
    // place (its tags only when tagsChanged).
    void updateRecord(int index, DocRecord record, bool tagsChanged);
    // The built tile of a record, or null.
    DocRecordTile* tileAt(int index);
    // The folding list, or null in the empty state.
    DocFoldedList* folded() { return folded_; }

    // Tiles built of those the current build shows; the rest come on idle.
    int builtTiles() const { return builtTiles_; }

private:
    void rebuild();
    Gtk::Widget* buildCard(int shown, Gtk::Widget* toggle);
    void appendTile(int index);
    int tilesAtOnce(int preview) const;
    bool buildMoreTiles();
    void stopBuildingTiles();
    DocRecordListInputs inputs_;
    // The current card's column of tiles, in blocks: one that fills on idle
    // turns stays hidden until full, so its filling lays out nothing else.
    Gtk::Box* tiles_ = nullptr;
    Gtk::Box* filling_ = nullptr;
    int builtTiles_ = 0;
    int wantedTiles_ = 0;
    std::vector<DocRecordTile*> tileList_;
    sigc::connection moreTiles_;
    DocFoldedList* folded_ = nullptr;
    Gtk::Widget* empty_ = nullptr;
    ColorScheme builtScheme_;
    std::unique_ptr<DocThemeFollow> follow_;
};

}  // namespace vondi
