// A screen as screens are written: three providers, two listeners and one
// coroutine on the View base. Built as part of the benchmarks so its compile
// time can be measured (`ninja -d stats` or timing the compile of this file).
#include "engine/async/future.h"
#include "engine/state/providers.h"
#include "engine/ui/view.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <string>
#include <vector>

namespace probe {

struct Todo {
    std::string id;
    std::string title;
    bool done = false;
};

class TodosNotifier : public engine::AsyncNotifier<std::vector<Todo>, std::string> {
protected:
    engine::Future<std::vector<Todo>> build(const std::string& assessmentId) override {
        co_return std::vector<Todo>{{assessmentId + "-1", "Measure the kitchen", false}};
    }

public:
    engine::Future<void> complete(std::string todoId) {
        auto self = shared_from_this();
        auto todos = state().valueOr({});
        for (auto& todo : todos) {
            if (todo.id == todoId) todo.done = true;
        }
        co_await engine::makeReadyFuture();
        if (!mounted()) co_return;
        setData(std::move(todos));
    }
};

inline const auto todosProvider =
    engine::asyncNotifierFamily<TodosNotifier, std::string>("todosProvider").autoDispose();
inline const auto filterProvider = engine::stateProvider("todoFilterProvider", [](engine::Ref&) { return false; });
inline const auto countProvider = engine::providerFamily<std::string>(
    "todoCountProvider", [](engine::Ref& ref, const std::string& id) {
        const auto& todos = ref.watch(todosProvider(id));
        return todos.hasValue() ? static_cast<int>(todos.value().size()) : 0;
    });

class TodosTab : public engine::ui::View<Gtk::Box> {
public:
    TodosTab(engine::Ref ref, std::string assessmentId)
        : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), assessmentId_(std::move(assessmentId)) {
        pack_start(count_);
        pack_start(save_);
    }

private:
    void onMount() override {
        listen(countProvider(assessmentId_), [this](const int& n) { count_.set_text(std::to_string(n)); },
               {.fireImmediately = true});
        listen(filterProvider, [this](const bool& onlyOpen) { save_.set_sensitive(!onlyOpen); });
        save_.signal_clicked().connect([this] { spawn(save()); });
    }
    engine::Future<void> save() {
        co_await read(todosProvider(assessmentId_).notifier())->complete(assessmentId_ + "-1");
        count_.set_text("Saved");
    }

    std::string assessmentId_;
    Gtk::Label count_;
    Gtk::Button save_{"Save"};
};

Gtk::Widget* makeTodosTab(engine::Ref ref) { return Gtk::manage(new TodosTab(std::move(ref), "a1")); }

}  // namespace probe
