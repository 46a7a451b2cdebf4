#pragma once

// The agent's open review questions on an assessment's marks: the money at
// stake, the facts in use and on offer, the lines that ride on the answer,
// and the way to the marks on their pages. A changed answer is previewed
// before it is applied.

#include "app/models/review_item.h"
#include "app/screens/assessments/tender/widgets/review_items_texts.h"
#include "app/services/api/review_items_api.h"
#include "engine/async/future.h"
#include "engine/ui/view.h"
#include "vondi_common/utils/json.h"

#include <gtkmm/box.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Gtk {
class Label;
class ScrolledWindow;
class Spinner;
}  // namespace Gtk

namespace vondi {
struct SourceAnchor;
}

namespace engine::ui {
class VirtualList;
}

namespace quillory {

using OpenReviewSource = std::function<void(const vondi::SourceAnchor& anchor)>;

class ReviewItemCard;

class ReviewItemsPanel : public engine::ui::View<Gtk::Box> {
public:
    ReviewItemsPanel(engine::Ref ref, std::string assessmentId, OpenReviewSource onOpenSource);
    ~ReviewItemsPanel() override;

    engine::ui::VirtualList* list() const { return list_; }

private:
    struct Row {
        enum Kind { title, heading, card } kind = title;
        std::string text;
        std::size_t item = 0;
    };

    void onMount() override;
    void show();
    Gtk::Widget* buildRow(std::size_t index);
    void updateRow(Gtk::Widget& widget, std::size_t index);

    std::string assessmentId_;
    OpenReviewSource onOpenSource_;
    std::vector<ReviewItem> items_;
    std::vector<Row> rows_;
    std::map<std::string, std::shared_ptr<ReviewCardState>> states_;

    Gtk::Spinner* spinner_ = nullptr;
    Gtk::Box* message_ = nullptr;
    Gtk::ScrolledWindow* scroller_ = nullptr;
    engine::ui::VirtualList* list_ = nullptr;
};

class ReviewItemCard : public engine::ui::View<Gtk::Box> {
public:
    ReviewItemCard(engine::Ref ref, std::string assessmentId, ReviewItem item, std::shared_ptr<ReviewCardState> state,
                   OpenReviewSource onOpenSource);
    ~ReviewItemCard() override;

    // The list reloaded: rebuilds only when the item changed.
    void setItem(ReviewItem item, std::shared_ptr<ReviewCardState> state);
    const ReviewCardState& state() const { return *state_; }
    // Told after each rebuild, which may change the card's height.
    void onRebuilt(std::function<void()> callback) { onRebuilt_ = std::move(callback); }
    int builds() const { return builds_; }

private:
    void onMount() override;
    void redraw();
    Gtk::Widget* factChoices(const ReviewFact& fact);
    Gtk::Widget* lineRow(const ReviewLine& line);
    Gtk::Widget* previewSummary(const ReviewAnswerResult& result);
    void pick(const ReviewFact& fact, vondi::Json value);
    void showMarks(const std::vector<ReviewMark>& marks, const ReviewMarkPage& page);
    engine::Future<void> run(bool preview);
    std::string money(double amount) const;
    // Runs work at the next idle turn while the card lives.
    void later(std::function<void()> work);

    std::string assessmentId_;
    ReviewItem item_;
    std::shared_ptr<ReviewCardState> state_;
    OpenReviewSource onOpenSource_;
    std::function<void()> onRebuilt_;
    int builds_ = 0;
};

}  // namespace quillory
