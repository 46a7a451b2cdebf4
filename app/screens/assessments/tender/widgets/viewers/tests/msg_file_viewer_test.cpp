// The e-mail viewer: the header card's rows, the body's forms, attachment
// kinds and sizes, and failures with their retry.
#include "app/screens/assessments/tender/widgets/viewers/msg_file_viewer.h"
#include "app/screens/assessments/tender/widgets/viewers/tests/stored_files_fixture.h"

#include "testing/demo_session.h"
#include "testing/widgets.h"
#include "vondi_common/models/assessment_file.h"

#include <gtkmm.h>

using namespace quillory;
using testing_support::findByName;
using testing_support::pumpUntil;

namespace {

class MsgViewer : public viewer_testing::StoredFiles {
protected:
    MsgFileViewer* viewer = nullptr;
    vondi::Json reply;
    int status = 200;

    void SetUp() override {
        StoredFiles::SetUp();
        backend.on("GET", "/go-api/assessments/a1/files/*", [this](const viewer_testing::LoggedRequest&) {
            if (status == 204) return viewer_testing::Reply::empty(200);
            return viewer_testing::Reply::json(status, reply);
        });
    }
    MsgFileViewer& open(engine::Ref ref) {
        if (viewer) {
            root->remove(*viewer);
            delete viewer;
        }
        auto file = std::make_shared<vondi::AssessmentFile>("f1", "mail.msg", vondi::S3Object("s1", "b", "k"));
        viewer = Gtk::manage(new MsgFileViewer(std::move(ref), {.assessmentId = "a1", .file = file}));
        root->pack_start(*viewer, true, true);
        viewer->show();
        return *viewer;
    }
    bool settled() {
        return pumpUntil([&] {
            clock->advance(std::chrono::milliseconds(200));
            return !viewer->loading();
        });
    }
    std::string label(const char* name) {
        auto* widget = dynamic_cast<Gtk::Label*>(findByName(*viewer, name));
        return widget ? std::string(widget->get_text()) : "<none>";
    }
};

TEST_F(MsgViewer, HeaderRowsAndBodies) {
    testing_support::DemoSession session(backend);
    const struct {
        const char* what;
        vondi::Json reply;
        std::string subject, body;
        std::vector<std::string> rows;
    } cases[] = {
        {"nothing at all", vondi::Json::object(), "(No subject)", "(No message body)", {}},
        {"no subject, a sender", vondi::Json::object({{"from", "ann@example.org"}, {"body", "hi"}}), "<none>", "hi",
         {"From"}},
        {"a blank field and the date as sent",
         vondi::Json::object({{"subject", "Roof <b>"}, {"to", " "}, {"date", "Tue, 3 Mar 2026 09:00"}}), "Roof <b>",
         "(No message body)", {"To", "Date"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reply = c.reply;
        open(session.ref());
        ASSERT_TRUE(settled());
        EXPECT_FALSE(viewer->error());
        EXPECT_EQ(label("msg_viewer_subject"), c.subject);
        EXPECT_EQ(label("msg_viewer_body"), c.body);
        for (const char* row : {"From", "To", "CC", "Date"}) {
            const bool expected = std::find(c.rows.begin(), c.rows.end(), row) != c.rows.end();
            EXPECT_EQ(findByName(*viewer, std::string("msg_viewer_row_") + row) != nullptr, expected) << row;
        }
    }
    // A markdown body renders, and its remote image is never fetched.
    reply = vondi::Json::object({{"body", "# Notes\n\n![plan](" + backend.baseUrl() + "/remote/p.png)"},
                                 {"bodyFormat", "markdown"}});
    open(session.ref());
    ASSERT_TRUE(settled());
    EXPECT_TRUE(findByName(*viewer, "msg_markdown_body"));
    for (const auto& r : backend.requests()) EXPECT_EQ(r.path.find("/remote/"), std::string::npos);
}

TEST_F(MsgViewer, AttachmentsKindsAndSizes) {
    const struct {
        std::string name, type;
        vondi::SupportedFileType kind;
    } kinds[] = {
        {"report.PDF", "application/octet-stream", vondi::SupportedFileType::pdf},
        {"scan", "image/png; name=x", vondi::SupportedFileType::image},
        {"odd.", "text/html", vondi::SupportedFileType::html},
        {"none", "", vondi::SupportedFileType::unsupported},
    };
    for (const auto& k : kinds) EXPECT_EQ(msgAttachmentKind(k.name, k.type), k.kind) << k.name;
    const std::pair<std::int64_t, const char*> sizes[] = {
        {0, ""}, {1023, "1023 B"}, {1536, "1.5 KB"}, {1048576, "1.0 MB"}, {1073741824, "1.0 GB"}};
    for (const auto& [size, text] : sizes) EXPECT_EQ(msgAttachmentSize(size), text) << size;

    testing_support::DemoSession session(backend);
    reply = vondi::Json::object(
        {{"subject", "s"},
         {"attachments", vondi::Json::array({vondi::Json::object({{"name", "report.PDF"}, {"size", 1536}}),
                                             vondi::Json::object({{"name", "<i>x</i>"}})})}});
    open(session.ref());
    ASSERT_TRUE(settled());
    EXPECT_EQ(label("msg_viewer_attachments_heading"), "Attachments (2)");
}

TEST_F(MsgViewer, FailuresShowRetryAndAreLogged) {
    testing_support::DemoSession session(backend);
    for (int failing : {404, 204}) {
        SCOPED_TRACE(failing);
        status = failing;
        const std::size_t logsBefore = logs->bufferedRecords().size();
        open(session.ref());
        ASSERT_TRUE(settled());
        ASSERT_TRUE(viewer->error());
        EXPECT_EQ(viewer->error()->rfind("Failed to load email preview: ", 0), 0u) << *viewer->error();
        EXPECT_TRUE(findByName(*viewer, "msg_viewer_retry"));
        const vondi::Json* record = logged("Failed to load MSG preview: ", logsBefore);
        ASSERT_TRUE(record);
        EXPECT_NE(record->dump().find("\"f1\""), std::string::npos);
    }
    status = 200;
    reply = vondi::Json::object({{"subject", "back"}});
    auto* retry = dynamic_cast<Gtk::Button*>(findByName(*viewer, "msg_viewer_retry"));
    ASSERT_TRUE(retry);
    testing_support::tap(*retry);
    ASSERT_TRUE(settled());
    EXPECT_EQ(label("msg_viewer_subject"), "back");
}

}  // namespace
