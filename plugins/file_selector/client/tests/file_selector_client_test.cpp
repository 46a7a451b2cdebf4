// The file selector client against a scripted plug-in: what each call sends,
// what each answer gives.
#include "plugins/file_selector/client/file_selector.h"

#include "plugins/file_selector/client/tests/scripted_file_selector.h"
#include "testing/loop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using engine::Value;
using file_selector::FileSelector;
using testing_support::runUntilComplete;
using testing_support::ScriptedFileSelector;

namespace {

using Paths = std::optional<std::vector<std::string>>;

TEST(FileSelectorClient, CancelledDialogsGiveNone) {
    ScriptedFileSelector plugin;
    FileSelector selector(plugin.messenger());
    plugin.script(ScriptedFileSelector::cancelled());
    plugin.script(ScriptedFileSelector::cancelled());
    plugin.script(ScriptedFileSelector::cancelled());
    // A "selected" answer that names nothing is no choice either.
    plugin.script(ScriptedFileSelector::selected({}));
    EXPECT_EQ(runUntilComplete(selector.open()), Paths());
    EXPECT_EQ(runUntilComplete(selector.save()), std::optional<std::string>());
    EXPECT_EQ(runUntilComplete(selector.selectDirectory()), Paths());
    EXPECT_EQ(runUntilComplete(selector.open()), Paths());
}

TEST(FileSelectorClient, SendsItsArgumentsAndReadsTheChoice) {
    ScriptedFileSelector plugin;
    FileSelector selector(plugin.messenger());
    plugin.script(ScriptedFileSelector::selected({"/home/a/logo.png", "/home/a/b.svg"}));
    plugin.script({Value::map({{"result", "selected"}, {"path", "/home/a/report.pdf"}})});
    plugin.script(ScriptedFileSelector::selected({"/home/a"}));

    EXPECT_EQ(runUntilComplete(selector.open({.title = "Pick",
                                              .filters = {{"Images", {"*.png"}, {"image/*"}}},
                                              .multiple = true})),
              Paths(std::vector<std::string>{"/home/a/logo.png", "/home/a/b.svg"}));
    EXPECT_EQ(runUntilComplete(selector.save({.initialDirectory = "/home/a", .suggestedName = "report.pdf"})),
              std::optional<std::string>("/home/a/report.pdf"));
    EXPECT_EQ(runUntilComplete(selector.selectDirectory({.acceptLabel = "Use"})),
              Paths(std::vector<std::string>{"/home/a"}));

    const std::vector<std::pair<std::string, Value>> expected = {
        {"open", Value::map({{"title", "Pick"},
                             {"multiple", true},
                             {"filters", Value::list({Value::map({{"name", "Images"},
                                                                  {"patterns", Value::list({"*.png"})},
                                                                  {"mimeTypes", Value::list({"image/*"})}})})}})},
        {"save", Value::map({{"initialDirectory", "/home/a"}, {"suggestedName", "report.pdf"}})},
        {"selectDirectory", Value::map({{"acceptLabel", "Use"}, {"multiple", false}})},
    };
    ASSERT_EQ(plugin.calls().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(plugin.calls()[i].method, expected[i].first);
        EXPECT_EQ(plugin.calls()[i].args, expected[i].second) << expected[i].first;
    }
}

TEST(FileSelectorClient, ErrorsAndMalformedRepliesFailTheCall) {
    ScriptedFileSelector plugin;
    FileSelector selector(plugin.messenger());
    plugin.script(ScriptedFileSelector::failure("invalid_arguments", "\"title\" must be a string"));
    try {
        runUntilComplete(selector.open());
        FAIL() << "an error answer should fail the call";
    } catch (const engine::PlatformException& e) {
        EXPECT_EQ(e.code(), "invalid_arguments");
    }
    const Value malformed[] = {
        Value("selected"),
        Value::map({{"result", "done"}}),
        Value::map({{"result", "selected"}}),
        Value::map({{"result", "selected"}, {"paths", Value::list({Value(7)})}}),
    };
    for (const Value& reply : malformed) {
        plugin.script({reply});
        EXPECT_THROW(runUntilComplete(selector.open()), file_selector::FormatException);
    }
    plugin.script({Value::map({{"result", "selected"}, {"path", ""}})});
    EXPECT_THROW(runUntilComplete(selector.save()), file_selector::FormatException);
}

}  // namespace
