// The accepted upload types: the filter with its message and log line, and
// the picker that ends in it, over a scripted file selector.
#include "vondi_common/storage/supported_file_picker.h"

#include "engine/async/clock.h"
#include "plugins/file_selector/client/file_selector.h"
#include "plugins/file_selector/client/tests/scripted_file_selector.h"
#include "testing/loop.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/storage/file_picker_lock.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

using namespace vondi;
using testing_support::ScriptedFileSelector;

namespace {

class UploadTypesTest : public ::testing::Test {
protected:
    engine::ScopedVirtualClock clock;
    std::shared_ptr<AppLoggingService> logs = std::make_shared<AppLoggingService>();
    std::shared_ptr<AppLoggingService> previousLogs;

    void SetUp() override {
        previousLogs = AppLoggingService::replaceInstanceForTesting(logs);
        logs->initialize("test");
    }
    void TearDown() override { AppLoggingService::replaceInstanceForTesting(previousLogs); }

    std::vector<Json> records(const std::string& message) const {
        std::vector<Json> out;
        for (const Json& record : logs->bufferedRecords()) {
            if (record.value("message", "") == message) out.push_back(record);
        }
        return out;
    }
    std::size_t warnings() const {
        std::size_t count = 0;
        for (const Json& record : logs->bufferedRecords()) count += record.value("level", "") == "warn";
        return count;
    }
    static std::string property(const Json& record, const std::string& key) {
        return record.value("prop_" + key, record.value(key, "<missing>"));
    }
    static UploadFileFilterResult<std::string> filterNames(
        std::vector<std::string> names, std::optional<std::vector<std::string>> allowed = std::nullopt,
        std::string summary = SupportedUploadTypes::summary()) {
        return SupportedFilePicker::filter(
            std::move(names), [](const std::string& name) -> const std::string& { return name; }, allowed,
            std::move(summary));
    }
};

TEST_F(UploadTypesTest, TheTableIsTheFortyEightExtensionsInTheDialogsOrder) {
    const auto& table = SupportedUploadTypes::extensions();
    ASSERT_EQ(table.size(), 48u);
    EXPECT_EQ(table.front(), "pdf");
    EXPECT_EQ(table[10], "dwg");
    EXPECT_EQ(table[21], "jpg");
    EXPECT_EQ(table[30], "mp3");
    EXPECT_EQ(table.back(), "msg");
    for (const char* absent : {"htm", "tif", "svg", "exe"}) {
        EXPECT_EQ(std::count(table.begin(), table.end(), absent), 0) << absent;
    }
}

TEST_F(UploadTypesTest, NamesAreSplitByTheTableAndTheAllowedSet) {
    const std::string S = SupportedUploadTypes::summary();
    struct Case {
        std::vector<std::string> names;
        std::optional<std::vector<std::string>> allowed;
        std::vector<std::string> accepted;
        std::vector<std::string> rejected;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{" Report.PDF ", ".pdf", "notes.", "README", "page.htm", "scan.tif"},
         std::nullopt,
         {" Report.PDF "},
         {".pdf", "notes.", "README", "page.htm", "scan.tif"},
         "Skipped 5 unsupported files: .pdf, notes., README and 2 more. Supported: " + S + "."},
        {{"a.pdf"}, std::vector<std::string>{"PDF"}, {"a.pdf"}, {}, ""},
        {{"logo.svg"}, std::vector<std::string>{"svg"}, {}, {"logo.svg"},
         "logo.svg is not a supported file type. Supported: " + S + "."},
        {{"a.pdf"}, std::vector<std::string>{".pdf"}, {}, {"a.pdf"},
         "a.pdf is not a supported file type. Supported: " + S + "."},
        {{"x.exe"}, std::nullopt, {}, {"x.exe"},
         "x.exe is not a supported file type. Supported: PDF, CAD (.dwg/.dxf), BIM (.ifc/.ifcxml/.ifczip), Word, "
         "Excel, CSV, text, Markdown, HTML, images, audio, email (.msg) and archives."},
        {{"a", "b", "c", "ok.DOCX"}, std::nullopt, {"ok.DOCX"}, {"a", "b", "c"},
         "Skipped 3 unsupported files: a, b, c. Supported: " + S + "."},
        {{"a", "b", "c", "d", "e"}, std::nullopt, {}, {"a", "b", "c", "d", "e"},
         "Skipped 5 unsupported files: a, b, c and 2 more. Supported: " + S + "."},
        // The table still decides when the allowed set is wider.
        {{"memo.m4a", "plan.pdf", "v.mkv"}, std::vector<std::string>{"m4a", "mkv"}, {"memo.m4a"}, {"plan.pdf", "v.mkv"},
         "Skipped 2 unsupported files: plan.pdf, v.mkv. Supported: " + S + "."},
    };
    for (const auto& c : cases) {
        const auto result = filterNames(c.names, c.allowed);
        EXPECT_EQ(result.accepted(), c.accepted) << c.names.front();
        EXPECT_EQ(result.rejected(), c.rejected) << c.names.front();
        EXPECT_EQ(result.rejectionMessage(), c.message);
        EXPECT_EQ(result.isEmpty(), c.accepted.empty());
        EXPECT_EQ(result.hasRejections(), !c.rejected.empty());
    }
    const auto logged = records("Rejected 5 unsupported file(s) before upload");
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0]["level"], "warn");
    EXPECT_EQ(property(logged[0], "rejected"), ".pdf, notes., README, page.htm, scan.tif");
    EXPECT_EQ(property(logged[0], "accepted"), "1");
    EXPECT_EQ(records("Rejected 2 unsupported file(s) before upload").size(), 1u);
}

TEST_F(UploadTypesTest, AnEmptyListLogsNothingAndHasNoMessage) {
    const auto result = filterNames({});
    EXPECT_TRUE(result.isEmpty());
    EXPECT_FALSE(result.hasRejections());
    EXPECT_EQ(result.rejectionMessage(), "");
    EXPECT_EQ(result.supportedSummary(), SupportedUploadTypes::summary());
    EXPECT_EQ(warnings(), 0u);
}

class SupportedPickerTest : public UploadTypesTest {
protected:
    ScriptedFileSelector plugin;
    std::string dir;

    void SetUp() override {
        UploadTypesTest::SetUp();
        FilePickerLock::setSelectorForTesting(std::make_shared<file_selector::FileSelector>(plugin.messenger()));
        gchar* made = g_dir_make_tmp("supported-picker-XXXXXX", nullptr);
        dir = made;
        g_free(made);
    }
    void TearDown() override {
        FilePickerLock::setSelectorForTesting(nullptr);
        std::filesystem::remove_all(dir);
        UploadTypesTest::TearDown();
    }
    std::string writeFile(const std::string& name) {
        const std::string path = dir + "/" + name;
        std::ofstream(path) << name;
        return path;
    }
    template <typename T>
    T settle(const engine::Future<T>& future) {
        return testing_support::settleOnVirtualClock(*clock, future);
    }
};

TEST_F(SupportedPickerTest, ACancelledSinglePickIsEmptyAndSeveralPickedAreFilteredInOrder) {
    plugin.script(ScriptedFileSelector::cancelled());
    const auto none = settle(SupportedFilePicker::pickFiles(false));
    EXPECT_TRUE(none.isEmpty());
    EXPECT_FALSE(none.hasRejections());
    EXPECT_EQ(records("File picker closed without selecting files").size(), 1u);

    plugin.script(ScriptedFileSelector::selected(
        {writeFile("b.pdf"), writeFile("tool.exe"), writeFile("a.PNG"), writeFile("notes")}));
    const auto picked = settle(SupportedFilePicker::pickFiles());
    std::vector<std::string> names;
    for (const auto& file : picked.accepted()) names.push_back(file->name());
    EXPECT_EQ(names, (std::vector<std::string>{"b.pdf", "a.PNG"}));
    EXPECT_EQ(picked.rejected(), (std::vector<std::string>{"tool.exe", "notes"}));
    EXPECT_EQ(picked.supportedSummary(), SupportedUploadTypes::summary());

    // The dialog is asked for the table's types, one file or several.
    ASSERT_EQ(plugin.calls().size(), 2u);
    EXPECT_EQ(plugin.calls()[0].args.lookup("multiple"), engine::Value(false));
    EXPECT_EQ(plugin.calls()[1].args.lookup("multiple"), engine::Value(true));
    EXPECT_EQ(plugin.calls()[1].args.lookup("filters")->at(0).lookup("patterns")->at(0), engine::Value("*.pdf"));
}

TEST_F(SupportedPickerTest, ANarrowerPickTakesItsOwnTypesAndSummary) {
    plugin.script(ScriptedFileSelector::selected({writeFile("memo.mp3"), writeFile("plan.pdf")}));
    const auto picked = settle(SupportedFilePicker::pickFiles(true, {"mp3"}, "audio"));
    ASSERT_EQ(picked.accepted().size(), 1u);
    EXPECT_EQ(picked.accepted()[0]->name(), "memo.mp3");
    EXPECT_EQ(picked.rejectionMessage(), "plan.pdf is not a supported file type. Supported: audio.");
}

TEST(LocalPlatformFileUri, APathGivesAFileUriAndBytesADataUri) {
    EXPECT_EQ(LocalPlatformFile::fromBytes(Bytes{1}, "a b.pdf", "/tmp/a b.pdf")->uri(), "file:///tmp/a%20b.pdf");
    EXPECT_EQ(LocalPlatformFile::fromBytes(Bytes{'h', 'i'}, "hi.txt")->uri(),
              "data:application/octet-stream;base64,aGk=");
    EXPECT_EQ(LocalPlatformFile::fromBytes(Bytes{}, "e.txt", "")->uri(), "data:application/octet-stream;base64,");
}

}  // namespace
