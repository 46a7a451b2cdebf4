// Record lists and their presets, field tables, the commercial summary, the
// detail header, evidence quality, the provenance line and metric tiles.

#include "vondi_common/remote_ui/components/remote_ui_component_parts.h"
#include "vondi_common/remote_ui/components/remote_ui_components.h"
#include "vondi_common/remote_ui/remote_ui_readers.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/document/doc_field_rows.h"
#include "vondi_common/widgets/document/doc_ledger_line.h"
#include "vondi_common/widgets/document/doc_metric.h"
#include "vondi_common/widgets/document/doc_record_list.h"
#include "vondi_common/widgets/document/doc_tag.h"
#include "vondi_common/widgets/document/doc_text.h"

#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>

#include <algorithm>
#include <cmath>

namespace vondi::remote_ui {

namespace {

// Copies the trimmed part into a string of its own, so the result stays valid after the text it
// was cut from is gone.
std::string trimmedRecordText(std::string_view text) { return std::string(trimWhitespace(text)); }

// The text at path, else its number written as text.
std::optional<std::string> textOrNumber(const RemoteUiDataSource& source, const RemoteUiPath& path) {
    // Text wins over a number, and a path that holds neither gives nullopt rather than an empty
    // string. Callers can so tell a missing value from one that is present but blank.
    if (auto text = source.text(path)) return text;
    if (auto number = numberValue(source, path)) return remoteUiNumberText(*number);
    return std::nullopt;
}

// What one row of the document says, kept apart from the widgets so that two builds can be
// compared by value. RecordListView::update uses equality to find the changed records and sameTags
// to learn whether a changed record also needs new tags.
struct RecordRead {
    std::string title;
    std::optional<std::string> subtitle, status, priority, type, assignee, value;
    std::string id;
    friend bool operator==(const RecordRead&, const RecordRead&) = default;
    // Covers just the four fields that record() turns into tag makers. A new title, subtitle or
    // value leaves this true; a field that gains a tag in record() has to be compared here as
    // well, or its tag would be reported as unchanged.
    bool sameTags(const RecordRead& other) const {
        return status == other.status && priority == other.priority && type == other.type &&
               assignee == other.assignee;
    }
};

// One build's reading of the whole list. It has no equality operator, so update compares it field
// by field in two places, sameFrame and changed; a new field must be added to both or a change in
// it alone would not reach the list.
struct RecordListRead {
    std::optional<char32_t> icon;
    std::string emptyLabel, eventArgument;
    bool tappable = false;
    std::vector<RecordRead> records;
};

// A record list over its preset, keeping the handler of the latest build so
// that tiles made earlier fire what the document binds now.
class RecordListView : public Gtk::Box {
public:
    RecordListView(const std::string& name, RecordListPreset preset)
        : Gtk::Box(Gtk::ORIENTATION_VERTICAL), preset_(std::move(preset)) {
        set_name(name);
        // The shared pointer is made once and only the optional inside it is replaced later. Tap
        // closures hold the same pointer, which is how they see a handler bound after they were
        // made.
        handler_ = std::make_shared<std::optional<RemoteUiHandler>>();
    }
    // Reads the document into a RecordListRead and compares it with the last one. There are three
    // outcomes: the same records in the same order get per-tile updates, any other difference
    // hands the list a full new set of inputs, and no difference leaves the widgets alone.
    void update(const RemoteUiDataSource& source, bool hidden) {
        // Without the no-show-all flag, a show_all on a parent would bring a hidden list back into
        // view.
        set_no_show_all(hidden);
        set_visible(!hidden);
        // A hidden list reads nothing and keeps its last read, its handler and its tiles. The next
        // visible update is compared with that older read.
        if (hidden) return;
        *handler_ = source.handler({"onOpen"});
        RecordListRead read;
        const std::optional<std::string> icon = source.text({"icon"});
        // The view passed to namedIcon points into the local icon string, so that string has to
        // outlive the call. A missing name, or one that namedIcon does not resolve, falls through
        // to the preset's icon.
        read.icon = namedIcon(icon ? std::optional<std::string_view>(*icon) : std::nullopt);
        if (!read.icon) read.icon = namedIcon(preset_.icon);
        read.emptyLabel = source.text({"emptyLabel"}).value_or(preset_.emptyLabel);
        read.eventArgument = source.text({"eventArgument"}).value_or(preset_.eventKey);
        // Whether a handler exists is part of the comparison, though the handler itself is not.
        // Going from bound to unbound or back rebuilds the tiles, while swapping one handler for
        // another needs no widget work because the tiles read handler_ when tapped.
        read.tappable = handler_->has_value();
        for (std::size_t i = 0, n = source.length({"data"}); i < n; ++i) {
            RecordRead record;
            record.title = source.text({"data", i, "label"}).value_or("Untitled");
            record.subtitle = rowText(source, i, {"subtitle", "excerpt"});
            record.status = rowText(source, i, {"status"});
            record.priority = rowText(source, i, {"priority"});
            record.type = rowText(source, i, {"type"});
            record.assignee = rowText(source, i, {"assignee"});
            record.value = rowText(source, i, {"value"});
            record.id = source.text({"data", i, "id"}).value_or("");
            read.records.push_back(std::move(record));
        }
        // Ids are compared position by position, so a reordered, added or removed record fails
        // this test and takes the full path. Records without an id read as "" and match each
        // other. An empty list is excluded and is settled by the changed test below.
        const bool sameFrame = list_ && read_.icon == read.icon && read_.emptyLabel == read.emptyLabel &&
                               read_.eventArgument == read.eventArgument && read_.tappable == read.tappable &&
                               read_.records.size() == read.records.size() && !read.records.empty() &&
                               std::equal(read.records.begin(), read.records.end(), read_.records.begin(),
                                          [](const RecordRead& a, const RecordRead& b) { return a.id == b.id; });
        if (sameFrame) {
            // Only the records that changed are told, each in its own tile.
            for (std::size_t i = 0; i < read.records.size(); ++i) {
                // With records a, b and c where only b has a new title, the loop skips 0 and 2 and
                // calls updateRecord once, with index 1 and false for the tags. A new status on b
                // would pass true instead.
                if (read.records[i] == read_.records[i]) continue;
                list_->updateRecord(static_cast<int>(i), record(read, read.records[i]),
                                    !read.records[i].sameTags(read_.records[i]));
            }
            // Stored only after the loop, which still needs the previous records in read_ to
            // compare against.
            read_ = std::move(read);
            return;
        }
        // True on the first visible update, since list_ is still null then, so even an empty
        // document gets a list showing its empty label. Later, an empty list with the same icon,
        // label, key and tappable state counts as unchanged.
        const bool changed = !list_ || read_.icon != read.icon || read_.emptyLabel != read.emptyLabel ||
                             read_.eventArgument != read.eventArgument || read_.tappable != read.tappable ||
                             read_.records != read.records;
        read_ = std::move(read);
        if (!changed) return;
        // The inputs are built from read_, which already holds the new reading at this point. The
        // number of preview rows comes from the preset alone, as the document has no say in it.
        DocRecordListInputs inputs{.icon = read_.icon, .emptyLabel = read_.emptyLabel, .previewRows = preset_.previewRows};
        for (const RecordRead& each : read_.records) inputs.records.push_back(record(read_, each));
        if (list_) {
            list_->setInputs(std::move(inputs));
        } else {
            list_ = Gtk::manage(new DocRecordList(std::move(inputs)));
            pack_start(*list_, true, true);
            list_->show();
        }
    }
    // Null until the first update that is not hidden, because the list is created lazily there.
    DocRecordList* list() { return list_; }

private:
    // Turns a reading into what DocRecordList shows. Tags are passed as functions that make a new
    // widget per call, not as finished widgets; the strings they need are copied into the
    // closures, so they do not depend on the reading staying in place.
    DocRecord record(const RecordListRead& list, const RecordRead& read) {
        DocRecord out;
        out.title = read.title;
        out.subtitle = read.subtitle;
        out.value = read.value;
        out.muted = read.status && isSettledStatus(*read.status);
        if (list.tappable) {
            // The closure copies the id and the argument key but shares the handler. A tile made
            // with key "id" and record id "7" fires {id: "7"} at whatever handler the latest
            // visible update stored, and does nothing if that update found none.
            out.onTap = [handler = handler_, key = list.eventArgument, id = read.id] {
                if (*handler) (*handler)->fire({{key, RemoteUiValue(id)}});
            };
        }
        // Tag colours are read when a tag is made, under the list's theme.
        if (read.status) {
            // Captures this to look up the semantic colours at the moment the tag is made, so the
            // function must not be called after this view is destroyed. The priority tag has the
            // same condition; the type and assignee tags capture only their text.
            out.tags.push_back([this, status = *read.status]() -> Gtk::Widget* {
                auto* tag = Gtk::manage(new DocTag({.label = humanizeKey(status),
                                                    .color = statusTone(semanticColors(*this), status)}));
                tag->set_name("record_status_tag");
                return tag;
            });
        }
        if (read.priority) {
            out.tags.push_back([this, priority = *read.priority]() -> Gtk::Widget* {
                auto* tag = Gtk::manage(new DocTag({.label = humanizeKey(priority),
                                                    .icon = 0xE0D1,
                                                    .color = priorityTone(semanticColors(*this), priority)}));
                tag->set_name("record_priority_tag");
                return tag;
            });
        }
        if (read.type) {
            // The type is shown as written, as is the assignee, whereas status and priority go
            // through humanizeKey first.
            out.tags.push_back([type = *read.type]() -> Gtk::Widget* {
                auto* tag = Gtk::manage(new DocTag({.label = type}));
                tag->set_name("record_type_tag");
                return tag;
            });
        }
        if (read.assignee) {
            out.tags.push_back([assignee = *read.assignee]() -> Gtk::Widget* {
                auto* tag = Gtk::manage(new DocTag({.label = assignee, .icon = 0xE19F}));
                tag->set_name("record_assignee_tag");
                return tag;
            });
        }
        return out;
    }

    // Fixed at construction: later updates take their defaults from it and never replace it, which
    // is why the comparisons in update leave it out.
    RecordListPreset preset_;
    RecordListRead read_;
    DocRecordList* list_ = nullptr;
    std::shared_ptr<std::optional<RemoteUiHandler>> handler_;
};

using FieldList = std::vector<std::pair<std::string, std::string>>;

// Pairs of data key and label, in display order. commercialFields takes its entries from the front
// of this list by position, so inserting or moving an entry among the first seven changes the
// commercial table too.
const FieldList& keyValueFields() {
    static const FieldList fields = {
        {"quantity", "Quantity"},     {"unit", "Unit"},         {"unit_price", "Unit price"},
        {"cost", "Total"},            {"group_cost", "Group total"}, {"margin", "Margin"},
        {"discount", "Discount"},     {"damageType", "Damage type"}, {"cause", "Cause"},
        {"policyPayoutType", "Policy payout"}, {"severity", "Severity"}, {"zone", "Zone"},
        {"confidence", "Confidence"}, {"fixMethod", "Fix method"}, {"fixArea", "Fix area"},
        {"materials", "Materials"}};
    return fields;
}

const FieldList& commercialFields() {
    // Copies the first seven pairs, quantity through discount, once on first use. The source list
    // must therefore keep at least seven entries.
    static const FieldList fields(keyValueFields().begin(), keyValueFields().begin() + 7);
    return fields;
}

const FieldList& provenanceFields() {
    static const FieldList fields = {
        {"costGrounding", "Cost basis"}, {"quantityGrounding", "Quantity basis"}, {"locationRef", "Location reference"}};
    return fields;
}

const FieldList& fallbackFields(FieldFallback fallback) {
    // Returned by reference, so the empty list has to be static just like the others. The return
    // after the switch covers a value that matches no enumerator.
    static const FieldList none;
    switch (fallback) {
    case FieldFallback::none: return none;
    case FieldFallback::keyValue: return keyValueFields();
    case FieldFallback::provenance: return provenanceFields();
    case FieldFallback::commercial: return commercialFields();
    }
    return none;
}

// The label and value rows of a field table.
FieldList fieldRows(const RemoteUiDataSource& source, const FieldList& fallback) {
    FieldList rows;
    if (source.isList({"data"})) {
        for (std::size_t i = 0, n = source.length({"data"}); i < n; ++i) {
            // Rows from a list are all kept, even with a blank label or value, so the table has as
            // many rows as the data. The keyed branch below drops blank values instead.
            rows.emplace_back(source.text({"data", i, "label"}).value_or(""),
                              textOrNumber(source, {"data", i, "value"}).value_or(""));
        }
        return rows;
    }
    FieldList fields;
    if (const std::size_t n = source.length({"fields"}); n > 0) {
        for (std::size_t j = 0; j < n; ++j) {
            // An entry of fields may be an object with a key or just the key as plain text. For
            // {"key": "zone", "label": "Area"} the pair is zone and Area; for "zone" it is zone
            // and an empty label, which is filled in below.
            std::string key = source.text({"fields", j, "key"}).value_or(source.text({"fields", j}).value_or(""));
            fields.emplace_back(std::move(key), source.text({"fields", j, "label"}).value_or(""));
        }
    } else {
        fields = fallback;
    }
    for (const auto& [key, label] : fields) {
        // Entries without a key are skipped here, after the choice of fallback. A fields list made
        // up only of such entries therefore gives an empty table and not the fallback fields.
        if (key.empty()) continue;
        const std::optional<std::string> value = textOrNumber(source, {"data", key});
        if (!isNonBlank(value)) continue;
        // An empty label is replaced by the humanized key. The value goes in untrimmed, unlike the
        // values that firstValue returns.
        rows.emplace_back(label.empty() ? humanizeKey(key) : label, *value);
    }
    return rows;
}

DocFieldRowsInputs fieldInputs(const FieldList& rows) {
    DocFieldRowsInputs inputs;
    for (const auto& [label, value] : rows) inputs.rows.push_back({label, value});
    return inputs;
}

class FieldTableView : public Gtk::Box {
public:
    explicit FieldTableView(const std::string& name) : Gtk::Box(Gtk::ORIENTATION_VERTICAL) { set_name(name); }
    void update(FieldList rows) {
        // rows_ is an optional so that "never updated" differs from "updated with no rows". The
        // first call gets past this test even with an empty list and creates the child; later
        // calls with equal rows touch nothing.
        if (rows_ && *rows_ == rows) return;
        rows_ = std::move(rows);
        if (rowsView_) {
            rowsView_->setRows(fieldInputs(*rows_));
            return;
        }
        rowsView_ = Gtk::manage(new DocFieldRows(fieldInputs(*rows_)));
        rowsView_->set_name("field_rows");
        pack_start(*rowsView_, true, true);
        rowsView_->show_all();
    }

private:
    std::optional<FieldList> rows_;
    DocFieldRows* rowsView_ = nullptr;
};

// The first of keys under which data holds a text or number that is not blank, trimmed.
std::optional<std::string> firstValue(const RemoteUiDataSource& source, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        const std::optional<std::string> value = textOrNumber(source, {"data", key});
        if (isNonBlank(value)) return trimmedRecordText(*value);
    }
    return std::nullopt;
}

// The evidence score's bar: the track, then the score's share of it.
class EvidenceBar : public Gtk::DrawingArea {
public:
    // The fill is expected as a share between 0 and 1 and is not checked here.
    // evidenceQualityBuilder clamps it before making the bar.
    EvidenceBar(double fill, Argb color, Argb track) : fill_(fill), color_(color), track_(track) {
        set_name("evidence_bar");
        set_size_request(-1, 9);
        set_hexpand(true);
        set_valign(Gtk::ALIGN_CENTER);
    }
    double fill() const { return fill_; }
    Argb color() const { return color_; }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        const double w = get_allocated_width(), h = get_allocated_height();
        const auto bar = [&](double width, Argb c) {
            // A zero fill paints no score at all and leaves just the track visible.
            if (width <= 0) return;
            // The radius is capped at half the width and half the height so that opposite corners
            // cannot overlap. At a height of 9, a bar 2 wide gets a radius of 1, and one 40 wide
            // gets the full 3.
            const double r = std::min({3.0, width / 2, h / 2});
            // Starts a separate path so that the first arc is not joined by a line to an earlier
            // point. The arcs then run clockwise from the top right corner, and cairo draws the
            // straight edges between them.
            cr->begin_new_sub_path();
            cr->arc(width - r, r, r, -M_PI / 2, 0);
            cr->arc(width - r, h - r, r, 0, M_PI / 2);
            cr->arc(r, h - r, r, M_PI / 2, M_PI);
            cr->arc(r, r, r, M_PI, 3 * M_PI / 2);
            cr->close_path();
            cr->set_source_rgba(redOf(c) / 255.0, greenOf(c) / 255.0, blueOf(c) / 255.0, alphaOf(c) / 255.0);
            cr->fill();
        };
        // The track is painted first over the full width, and the score goes on top of it from the
        // left.
        bar(w, track_);
        bar(w * fill_, color_);
        return true;
    }

private:
    double fill_;
    Argb color_, track_;
};

}  // namespace

// Works on the text alone, without parsing a number. "0%" and "0.00%" pass; "0.5%" fails on the 5,
// "0 %" on the space, and "0" for lack of a percent sign. The commercial summary uses it to leave
// out a discount or margin that changes nothing.
bool isZeroPercent(std::string_view text) {
    if (text.size() < 2 || text.back() != '%') return false;
    for (char c : text.substr(0, text.size() - 1)) {
        if (c != '0' && c != '.') return false;
    }
    return true;
}

// Both limits are inclusive: 0.75 gets the first colour, 0.6 the second and 0.44 the error colour.
// A NaN score fails both comparisons and so also ends up with the error colour.
Argb evidenceColor(double score, Argb error) {
    if (score >= 0.75) return 0xFF18794E;
    if (score >= 0.45) return 0xFF9A6B28;
    return error;
}

RemoteUiBuilder recordListBuilder(std::string name, RecordListPreset preset, bool hidden) {
    // Name and preset are copied into the closure because the builder runs long after this call
    // returns, possibly for several widgets.
    return [name = std::move(name), preset = std::move(preset), hidden](Gtk::Widget* existing,
                                                                        RemoteUiBuild& build) -> Gtk::Widget* {
        // The cast gives null both when there is no earlier widget and when it is of another kind,
        // and a new view is made in either case. A reused view keeps its last read, which is what
        // lets update skip unchanged records.
        auto* view = dynamic_cast<RecordListView*>(existing);
        if (!view) view = Gtk::manage(new RecordListView(name, preset));
        view->update(build.source(), hidden);
        return view;
    };
}

RemoteUiBuilder fieldTableBuilder(std::string name, FieldFallback fallback) {
    return [name = std::move(name), fallback](Gtk::Widget* existing, RemoteUiBuild& build) -> Gtk::Widget* {
        auto* view = dynamic_cast<FieldTableView*>(existing);
        if (!view) view = Gtk::manage(new FieldTableView(name));
        view->update(fieldRows(build.source(), fallbackFields(fallback)));
        return view;
    };
}

namespace {
struct CommercialSummaryLine {
    std::string label, amount, sign;
    bool total = false;
    friend bool operator==(const CommercialSummaryLine&, const CommercialSummaryLine&) = default;
};
}  // namespace

namespace {
// Either rows or lines is filled, depending on table, and the other stays empty. Default equality
// over all three therefore also notices a switch between the two forms.
struct CommercialSummaryRead {
    bool table = false;
    FieldList rows;
    std::vector<CommercialSummaryLine> lines;
    friend bool operator==(const CommercialSummaryRead&, const CommercialSummaryRead&) = default;
};
}  // namespace

RemoteUiBuilder commercialSummaryBuilder() {
    return [](Gtk::Widget* existing, RemoteUiBuild& build) -> Gtk::Widget* {
        const RemoteUiDataSource& source = build.source();
        CommercialSummaryRead read;
        const auto quantity = firstValue(source, {"quantity"});
        const auto unitPrice = firstValue(source, {"unit_price", "unitPrice"});
        const auto total = firstValue(source, {"cost"});
        // The ledger form needs quantity, unit price and total, all not blank, and data given as
        // an object without a fields list. Anything else falls back to the plain table, where a
        // document that names its own fields also gets exactly those.
        if (source.isList({"data"}) || source.length({"fields"}) > 0 || !quantity || !unitPrice || !total) {
            read.table = true;
            read.rows = fieldRows(source, commercialFields());
        } else {
            const auto unit = firstValue(source, {"unit"});
            const auto discount = firstValue(source, {"discount"});
            const auto margin = firstValue(source, {"margin"});
            const auto groupTotal = firstValue(source, {"group_cost", "groupCost"});
            // Amounts are shown as the document gives them and nothing is calculated here.
            // Quantity 3, unit m, unit price $10, discount 0%, margin 15% and cost $34.50 give "3
            // m", × $10, + 15% and the total $34.50; the discount line is dropped as zero.
            read.lines.push_back({"Quantity", *quantity + (unit ? " " + *unit : std::string()), ""});
            read.lines.push_back({"Unit price", *unitPrice, "\u00D7"});
            if (discount && !isZeroPercent(*discount)) read.lines.push_back({"Discount", *discount, "\u2212"});
            if (margin && !isZeroPercent(*margin)) read.lines.push_back({"Margin", *margin, "+"});
            read.lines.push_back({"Total", *total, "", true});
            if (groupTotal) read.lines.push_back({"Group total", *groupTotal, ""});
        }
        return leafWidget<CommercialSummaryRead>(existing, "CommercialSummary", std::move(read), build.theme(),
                                [](const CommercialSummaryRead& read, const AppThemeData&) -> Gtk::Widget* {
                                    if (read.table) {
                                        auto* rows = Gtk::manage(new DocFieldRows(fieldInputs(read.rows)));
                                        rows->set_name("field_rows");
                                        return rows;
                                    }
                                    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
                                    column->set_name("commercial_lines");
                                    for (const CommercialSummaryLine& line : read.lines) {
                                        auto* ledger = Gtk::manage(new DocLedgerLine(
                                            {.sign = line.sign, .label = line.label, .amount = line.amount,
                                             .isTotal = line.total}));
                                        ledger->set_name("commercial_line");
                                        column->pack_start(*ledger, false, false);
                                    }
                                    return column;
                                });
    };
}

namespace {
struct DetailHeaderRead {
    std::string name;
    std::optional<std::string> type, location;
    friend bool operator==(const DetailHeaderRead&, const DetailHeaderRead&) = default;
};
}  // namespace

RemoteUiBuilder detailHeaderBuilder() {
    return [](Gtk::Widget* existing, RemoteUiBuild& build) -> Gtk::Widget* {
        const RemoteUiDataSource& source = build.source();
        // The default name applies only when the name is missing, not when it is blank. Type and
        // location stay optional, since the absence of either means leaving out its tag.
        DetailHeaderRead read{source.text({"data", "name"}).value_or("Line item"), source.text({"data", "type"}),
                  source.text({"data", "location"})};
        return leafWidget<DetailHeaderRead>(
            existing, "DetailHeader", std::move(read), build.theme(),
            [](const DetailHeaderRead& read, const AppThemeData& theme) -> Gtk::Widget* {
                auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
                column->set_halign(Gtk::ALIGN_START);
                auto* name = Gtk::manage(new DocText(read.name, {.style = theme.textTheme.titleLarge.withWeight(700)}));
                name->set_name("detail_header_name");
                column->pack_start(*name, false, false);
                auto* tags = Gtk::manage(new DocTagWrap(7, 7, Gtk::ALIGN_START));
                tags->set_name("detail_header_tags");
                tags->set_margin_top(6);
                if (read.type) {
                    auto* tag = Gtk::manage(new DocTag({.label = *read.type}));
                    tag->set_name("detail_header_type");
                    tags->append(*tag);
                }
                if (read.location) {
                    auto* tag = Gtk::manage(new DocTag({.label = *read.location, .icon = 0xE111}));
                    tag->set_name("detail_header_location");
                    tags->append(*tag);
                }
                // The wrap is packed even when neither tag was added, so the column always has the
                // same two children.
                column->pack_start(*tags, false, false);
                return column;
            });
    };
}

namespace {
struct EvidenceQualityChip {
    std::string label;
    std::int64_t count = 0, total = 0;
    friend bool operator==(const EvidenceQualityChip&, const EvidenceQualityChip&) = default;
};
}  // namespace

namespace {
struct EvidenceQualityRead {
    double score = 0;
    std::string display;
    std::vector<EvidenceQualityChip> chips;
    friend bool operator==(const EvidenceQualityRead&, const EvidenceQualityRead&) = default;
};
}  // namespace

RemoteUiBuilder evidenceQualityBuilder() {
    return [](Gtk::Widget* existing, RemoteUiBuild& build) -> Gtk::Widget* {
        const RemoteUiDataSource& source = build.source();
        EvidenceQualityRead read;
        read.score = numberValue(source, {"data", "value"}).value_or(0);
        // The displayed percentage is its own text in the document and is not derived from the
        // score, which drives only the bar's length and colour.
        read.display = source.text({"data", "display"}).value_or("0%");
        for (std::size_t i = 0, n = source.length({"data", "rows"}); i < n; ++i) {
            read.chips.push_back({source.text({"data", "rows", i, "label"}).value_or(""),
                                  source.integer({"data", "rows", i, "count"}).value_or(0),
                                  source.integer({"data", "rows", i, "total"}).value_or(0)});
        }
        return leafWidget<EvidenceQualityRead>(
            existing, "EvidenceQuality", std::move(read), build.theme(),
            [](const EvidenceQualityRead& read, const AppThemeData& theme) -> Gtk::Widget* {
                const ColorScheme& colors = theme.colorScheme;
                auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
                auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10));
                auto* display = Gtk::manage(new Gtk::Label(read.display));
                display->set_name("evidence_display");
                setLabelTextStyle(*display, theme.textTheme.headlineSmall.withWeight(700));
                row->pack_start(*display, false, false);
                // The finite check comes first because clamp would let NaN through to the drawing
                // code. A score of 1.2 fills the whole bar, -0.1 leaves it empty, and NaN or
                // infinity counts as 0.
                const double fill = std::isfinite(read.score) ? std::clamp(read.score, 0.0, 1.0) : 0.0;
                row->pack_start(*Gtk::manage(new EvidenceBar(fill, evidenceColor(read.score, colors.error),
                                                             colors.surfaceContainerHighest)),
                                true, true);
                column->pack_start(*row, false, false);
                auto* chips = Gtk::manage(new DocTagWrap(8, 8, Gtk::ALIGN_START));
                chips->set_name("evidence_chips");
                chips->set_margin_top(14);
                for (const EvidenceQualityChip& chip : read.chips) {
                    auto* box = Gtk::manage(new DocBox());
                    box->set_name("evidence_chip");
                    box->setLook({.fill = colors.surfaceContainerLow, .border = colors.outlineVariant,
                                  .borderWidth = 1, .radius = 4});
                    // A row labelled Photos with count 3 and total 5 reads "Photos  3/5". A
                    // missing count or total was read as 0, and no division takes place, so a
                    // total of 0 is harmless.
                    auto* label = Gtk::manage(new Gtk::Label(chip.label + "  " + std::to_string(chip.count) + "/" +
                                                             std::to_string(chip.total)));
                    label->set_name("evidence_chip_text");
                    setLabelTextStyle(*label, theme.textTheme.labelSmall);
                    label->set_margin_start(9);
                    label->set_margin_end(9);
                    label->set_margin_top(6);
                    label->set_margin_bottom(6);
                    box->pack_start(*label, false, false);
                    chips->append(*box);
                }
                column->pack_start(*chips, false, false);
                return column;
            });
    };
}

namespace {
using ProvenanceRead = std::vector<std::string>;
}  // namespace

RemoteUiBuilder provenanceBuilder() {
    return [](Gtk::Widget* existing, RemoteUiBuild& build) -> Gtk::Widget* {
        const RemoteUiDataSource& source = build.source();
        ProvenanceRead parts;
        // Blank parts are left out here, so the joining step below never produces a doubled or
        // dangling separator. The order of these three checks is the order on screen.
        if (auto text = source.text({"source"}); isNonBlank(text)) parts.push_back(*text);
        if (auto text = source.text({"asAt"}); isNonBlank(text)) parts.push_back("as at " + *text);
        if (auto text = source.text({"note"}); isNonBlank(text)) parts.push_back(*text);
        return leafWidget<ProvenanceRead>(existing, "Provenance", std::move(parts), build.theme(),
                                [](const ProvenanceRead& parts, const AppThemeData& theme) -> Gtk::Widget* {
                                    // With nothing to say no row is made, which also keeps the
                                    // icon from standing alone.
                                    if (parts.empty()) return nullptr;
                                    const Argb muted = theme.colorScheme.onSurfaceVariant;
                                    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
                                    Gtk::Widget* icon = docIcon(0xE0CC, 13, muted);
                                    icon->set_name("provenance_icon");
                                    icon->set_valign(Gtk::ALIGN_START);
                                    row->pack_start(*icon, false, false);
                                    // The separator goes before every part except the first: a
                                    // source "Survey" dated "May" with no note becomes "Survey ·
                                    // as at May".
                                    std::string joined;
                                    for (const std::string& part : parts)
                                        joined += (joined.empty() ? "" : " \u00B7 ") + part;
                                    auto* text = Gtk::manage(new DocText(
                                        joined, {.style = theme.textTheme.bodySmall, .color = muted}));
                                    text->set_name("provenance_text");
                                    text->set_valign(Gtk::ALIGN_START);
                                    row->pack_start(*text, true, true);
                                    return row;
                                });
    };
}

namespace {
struct MetricRead {
    std::string label, value;
    std::optional<std::string> caption;
    friend bool operator==(const MetricRead&, const MetricRead&) = default;
};
}  // namespace

RemoteUiBuilder metricBuilder() {
    return [](Gtk::Widget* existing, RemoteUiBuild& build) -> Gtk::Widget* {
        const RemoteUiDataSource& source = build.source();
        // A missing value shows as a dash so the tile is not left without a figure, while a
        // missing caption is passed on as absent.
        MetricRead read{source.text({"label"}).value_or(""), source.text({"value"}).value_or("-"), source.text({"caption"})};
        return leafWidget<MetricRead>(existing, "Metric", std::move(read), build.theme(),
                                [](const MetricRead& read, const AppThemeData&) -> Gtk::Widget* {
                                    auto* metric = Gtk::manage(new DocMetric(
                                        {.label = read.label, .value = read.value, .caption = read.caption}));
                                    metric->set_name("metric_tile");
                                    return metric;
                                });
    };
}

RemoteUiBuilder metricGridBuilder() {
    return [](Gtk::Widget* existing, RemoteUiBuild& build) -> Gtk::Widget* {
        auto* grid = dynamic_cast<DocMetricGrid*>(existing);
        if (!grid) {
            grid = Gtk::manage(new DocMetricGrid(200, 4));
            grid->set_name("MetricGrid");
        }
        const std::vector<Gtk::Widget*> tiles = build.children({"children"});
        // Compares widget pointers in order. When the children were reused in place the grid is
        // left as it is; one new, missing or moved tile empties the grid and refills it.
        if (grid->children() != tiles) {
            // Iterates over a copy, because remove changes the grid's own list of children during
            // the loop.
            for (Gtk::Widget* child : std::vector<Gtk::Widget*>(grid->children())) grid->remove(*child);
            for (Gtk::Widget* tile : tiles) {
                // GTK accepts a widget into a container only while it has no parent, so a tile is
                // detached from wherever it sits before it is appended.
                detachWidget(*tile);
                grid->append(*tile);
            }
        }
        return grid;
    };
}

}  // namespace vondi::remote_ui
