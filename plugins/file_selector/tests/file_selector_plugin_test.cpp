/*
 * Calls the file selector over its method channel, as an application would, and plays the user on
 * the GTK dialog that appears. A typical test starts a call without waiting for it, finds the
 * dialog with waitForDialog(), picks rows with select(), sends a dialog response and only then
 * runs the loop until the reply is there. That order matters, because the reply depends on the
 * response. The fixture gives each test its own window, channel and temporary folder, and the
 * expected paths are built from that folder.
 */
#include "plugins/file_selector/file_selector_plugin.h"

#include "engine/embedding/method_channel.h"
#include "testing/loop.h"
#include "testing/plugin_host.h"

#include <gtest/gtest.h>
#include <glib/gstdio.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

using engine::Value;
using testing_support::pumpUntil;
using testing_support::pumpUntilIdle;
using testing_support::runUntilComplete;

namespace {

// A window with a view, the plug-in registered on it, and a private folder of files.
class FileSelector : public ::testing::Test {
protected:
    void SetUp() override {
        // GoogleTest still runs TearDown after a skip here, so TearDown has to cope with an empty
        // dir_ and with host_ and channel_ unset.
        if (gdk_display_get_default() == nullptr) GTEST_SKIP() << "needs a display";
        host_.emplace();
        window_ = GTK_WIDGET(host_->window());
        host_->registerPlugin("FileSelectorPlugin", file_selector_plugin_register_with_registrar);
        host_->show();
        channel_.emplace("com.quillory/file_selector", host_->messenger());
        dir_ = g_dir_make_tmp("file-selector-XXXXXX", nullptr);
        for (const char* name : {"a.pdf", "b.pdf", "notes.txt"}) g_file_set_contents(path(name).c_str(), "x", 1, nullptr);
        g_mkdir(path("sub").c_str(), 0700);
    }

    void TearDown() override {
        // The channel was built on the host's messenger, so it goes first.
        channel_.reset();
        host_.reset();
        if (!dir_.empty()) {
            // SetUp never makes report.pdf; it is listed in case a save test left one behind.
            // Removing a missing file only returns an error, which is ignored.
            for (const char* name : {"a.pdf", "b.pdf", "notes.txt", "report.pdf"}) g_remove(path(name).c_str());
            // g_rmdir removes empty folders only, so the files go first, then "sub", then the
            // folder around them.
            g_rmdir(path("sub").c_str());
            g_rmdir(dir_.c_str());
        }
    }

    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    // The dialog the plug-in showed over this test's window (without a desktop
    // portal GTK shows its own), once it has opened its first folder.
    GtkFileChooserDialog* waitForDialog() {
        // Lives outside the lambda so that it survives from one poll to the next. It stays null
        // when no matching dialog was seen, which is why the callers assert on the result before
        // using it.
        GtkFileChooserDialog* found = nullptr;
        pumpUntil([&] {
            GList* windows = gtk_window_list_toplevels();
            for (GList* w = windows; w; w = w->next) {
                // The dialog is recognised by its type, by being visible and by its parent window.
                // A hidden dialog, or one over another window, is passed over.
                if (GTK_IS_FILE_CHOOSER_DIALOG(w->data) && gtk_widget_get_visible(GTK_WIDGET(w->data)) &&
                    gtk_window_get_transient_for(GTK_WINDOW(w->data)) == GTK_WINDOW(window_)) {
                    found = GTK_FILE_CHOOSER_DIALOG(w->data);
                }
            }
            // Frees the list nodes only; the windows in it still belong to GTK, so found stays
            // usable.
            g_list_free(windows);
            if (found == nullptr) return false;
            g_autofree gchar* folder = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(found));
            return folder != nullptr;
        });
        return found;
    }

    // The model column that holds each row's GFile, or -1.
    static int fileColumn(GtkTreeModel* model) {
        // A tree view without a model gives null here, which ends the loop at once and yields -1.
        for (int i = 0; model && i < gtk_tree_model_get_n_columns(model); ++i) {
            // The search goes by type because the column's position is an internal detail of GTK's
            // chooser.
            if (gtk_tree_model_get_column_type(model, i) == G_TYPE_FILE) return i;
        }
        return -1;
    }

    // The dialog's list of files.
    static GtkTreeView* fileList(GtkWidget* widget) {
        if (GTK_IS_TREE_VIEW(widget) && fileColumn(gtk_tree_view_get_model(GTK_TREE_VIEW(widget))) >= 0) {
            return GTK_TREE_VIEW(widget);
        }
        if (!GTK_IS_CONTAINER(widget)) return nullptr;
        // Internal children too: the list is part of the chooser widget's template.
        std::vector<GtkWidget*> children;
        // GTK takes a plain C callback, so the lambda captures nothing and receives the vector
        // through the user data pointer.
        gtk_container_forall(
            GTK_CONTAINER(widget), [](GtkWidget* child, gpointer out) {
                static_cast<std::vector<GtkWidget*>*>(out)->push_back(child);
            },
            &children);
        for (GtkWidget* child : children) {
            if (GtkTreeView* found = fileList(child)) return found;
        }
        return nullptr;
    }

    // The files the chooser has selected at this moment, sorted so that they can be compared
    // whatever order GTK lists them in.
    static std::vector<std::string> chosen(GtkFileChooser* chooser) {
        std::vector<std::string> out;
        GSList* names = gtk_file_chooser_get_filenames(chooser);
        for (GSList* n = names; n; n = n->next) out.emplace_back(static_cast<char*>(n->data));
        // The caller owns both the nodes and the strings of this list, so both are freed.
        g_slist_free_full(names, g_free);
        std::sort(out.begin(), out.end());
        return out;
    }

    // Selects rows of the dialog's file list as clicks would, once the folder is listed.
    static void select(GtkFileChooserDialog* dialog, std::vector<std::string> paths) {
        // Brought into the same order as chosen() returns, since the two are compared element by
        // element below.
        std::sort(paths.begin(), paths.end());
        // Rows arrive while the loop runs, so each poll selects whatever matches so far and then
        // compares the whole selection. If a.pdf and b.pdf are wanted and only a.pdf is listed
        // yet, the selection is {a.pdf}, the comparison fails and the next poll tries again.
        // Selecting a row twice does no harm. An extra selected file also keeps the condition
        // false.
        ASSERT_TRUE(pumpUntil([&] {
            GtkTreeView* list = fileList(GTK_WIDGET(dialog));
            if (list == nullptr) return false;
            GtkTreeModel* model = gtk_tree_view_get_model(list);
            GtkTreeSelection* selection = gtk_tree_view_get_selection(list);
            const int column = fileColumn(model);
            GtkTreeIter iter;
            for (bool more = gtk_tree_model_get_iter_first(model, &iter); more; more = gtk_tree_model_iter_next(model, &iter)) {
                // gtk_tree_model_get hands out a new reference for an object column; being
                // declared inside the loop, it is dropped after each row.
                g_autoptr(GFile) file = nullptr;
                gtk_tree_model_get(model, &iter, column, &file, -1);
                // A row may carry no file, and a GFile may have no local path; both cases leave
                // path null and the row is skipped.
                g_autofree gchar* path = file ? g_file_get_path(file) : nullptr;
                if (path && std::find(paths.begin(), paths.end(), path) != paths.end()) {
                    gtk_tree_selection_select_iter(selection, &iter);
                }
            }
            return chosen(GTK_FILE_CHOOSER(dialog)) == paths;
        }));
    }

    static std::vector<std::string> strings(const Value& list) {
        std::vector<std::string> out;
        for (size_t i = 0; i < list.size(); ++i) out.emplace_back(list.at(i).asString());
        return out;
    }

    // Declared before channel_, so that implicit destruction would take the channel down first
    // too.
    std::optional<testing_support::PluginHost> host_;
    // Borrowed from host_. The tests use it to tell their own dialog from other windows.
    GtkWidget* window_ = nullptr;
    std::optional<engine::MethodChannel> channel_;
    std::string dir_;
};

TEST_F(FileSelector, OpenShowsAFilteredModalDialogOverTheWindowAndAnswersTheChosenFile) {
    auto reply = channel_->invokeMethod(
        "open", Value::map({{"title", "Pick a drawing"},
                            {"initialDirectory", dir_},
                            {"filters", Value::list({Value::map({{"name", "PDF"}, {"patterns", Value::list({"*.pdf"})}}),
                                                     Value::map({{"name", "Text"},
                                                                 {"mimeTypes", Value::list({"text/plain"})}})})}}));
    // The reply is still pending here; the dialog has to be found and answered before it can
    // complete.
    GtkFileChooserDialog* dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(dialog)), GTK_WINDOW(window_));
    EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(dialog)));
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(dialog)), "Pick a drawing");
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    EXPECT_EQ(gtk_file_chooser_get_action(chooser), GTK_FILE_CHOOSER_ACTION_OPEN);
    EXPECT_FALSE(gtk_file_chooser_get_select_multiple(chooser));
    g_autofree gchar* folder = gtk_file_chooser_get_current_folder(chooser);
    // std::string must not be built from a null pointer, so a missing folder becomes "" and shows
    // up as a mismatch.
    EXPECT_EQ(std::string(folder ? folder : ""), dir_);
    GSList* filters = gtk_file_chooser_list_filters(chooser);
    ASSERT_EQ(g_slist_length(filters), 2u);
    EXPECT_STREQ(gtk_file_filter_get_name(GTK_FILE_FILTER(filters->data)), "PDF");
    // Compares pointers: the active filter has to be the very object that comes first in the list.
    EXPECT_EQ(gtk_file_chooser_get_filter(chooser), filters->data);
    // Only the nodes are freed, because the filters belong to the chooser.
    g_slist_free(filters);

    select(dialog, {path("a.pdf")});
    // Emits the response that the accept button would give, without needing to find the button.
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    Value result = runUntilComplete(reply);
    EXPECT_EQ(result, Value::map({{"result", "selected"}, {"paths", Value::list({path("a.pdf")})}}));
}

TEST_F(FileSelector, OpenWithMultipleAnswersEveryChosenFile) {
    auto reply = channel_->invokeMethod("open", Value::map({{"multiple", true}, {"initialDirectory", dir_}}));
    GtkFileChooserDialog* dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(gtk_file_chooser_get_select_multiple(GTK_FILE_CHOOSER(dialog)));
    select(dialog, {path("a.pdf"), path("b.pdf")});
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    Value result = runUntilComplete(reply);
    EXPECT_EQ(result.lookup("result")->asString(), "selected");
    auto paths = strings(*result.lookup("paths"));
    // The order of several chosen files is not part of what is checked, so both sides are sorted.
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{path("a.pdf"), path("b.pdf")}));
}

TEST_F(FileSelector, ClosingOrCancellingAnyDialogAnswersCancelled) {
    struct Case {
        const char* method;
        gint response;
    };
    // GTK_RESPONSE_CANCEL stands for the cancel button and GTK_RESPONSE_DELETE_EVENT for closing
    // the window, which GTK reports as a different response.
    for (const Case& c : {Case{"open", GTK_RESPONSE_CANCEL}, Case{"open", GTK_RESPONSE_DELETE_EVENT},
                          Case{"save", GTK_RESPONSE_CANCEL}, Case{"selectDirectory", GTK_RESPONSE_DELETE_EVENT}}) {
        SCOPED_TRACE(std::string(c.method) + " " + std::to_string(c.response));
        // One argument map serves all three methods; "open" and "selectDirectory" have to put up
        // with a suggestedName that means nothing to them.
        auto reply = channel_->invokeMethod(c.method, Value::map({{"initialDirectory", dir_},
                                                                   {"suggestedName", "x.pdf"}}));
        GtkFileChooserDialog* dialog = waitForDialog();
        ASSERT_NE(dialog, nullptr);
        // A file already selected must not leak into a cancelled answer.
        if (std::string(c.method) == "open") select(dialog, {path("a.pdf")});
        gtk_dialog_response(GTK_DIALOG(dialog), c.response);
        EXPECT_EQ(runUntilComplete(reply), Value::map({{"result", "cancelled"}}));
        // Lets the answered dialog finish closing before the next round, where waitForDialog()
        // would take any visible chooser over this window.
        pumpUntilIdle();
    }
}

// The suggestion climbs out of the folder on purpose: "../../etc/report.pdf" has to appear as
// "report.pdf", and accepting it has to answer dir_ + "/report.pdf".
TEST_F(FileSelector, SaveOffersOnlyThePlainSuggestedNameAndAnswersThePath) {
    auto reply = channel_->invokeMethod(
        "save", Value::map({{"initialDirectory", dir_}, {"suggestedName", "../../etc/report.pdf"}}));
    GtkFileChooserDialog* dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    EXPECT_EQ(gtk_file_chooser_get_action(chooser), GTK_FILE_CHOOSER_ACTION_SAVE);
    // Checks the setting and not the question itself: report.pdf does not exist here, so accepting
    // it has nothing to confirm.
    EXPECT_TRUE(gtk_file_chooser_get_do_overwrite_confirmation(chooser));
    g_autofree gchar* name = gtk_file_chooser_get_current_name(chooser);
    EXPECT_STREQ(name, "report.pdf");
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    EXPECT_EQ(runUntilComplete(reply), Value::map({{"result", "selected"}, {"path", path("report.pdf")}}));
    // Choosing a path writes nothing: the application does that.
    EXPECT_FALSE(g_file_test(path("report.pdf").c_str(), G_FILE_TEST_EXISTS));
}

// Even without "multiple" the answer carries "paths", a list of one, and not the single "path"
// that "save" gives.
TEST_F(FileSelector, SelectDirectoryAnswersTheFolder) {
    auto reply = channel_->invokeMethod("selectDirectory", Value::map({{"initialDirectory", dir_}}));
    GtkFileChooserDialog* dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(gtk_file_chooser_get_action(GTK_FILE_CHOOSER(dialog)), GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER);
    select(dialog, {path("sub")});
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    EXPECT_EQ(runUntilComplete(reply), Value::map({{"result", "selected"}, {"paths", Value::list({path("sub")})}}));
}

TEST_F(FileSelector, WrongArgumentsAreRefusedWithoutADialog) {
    // In order: arguments that are no map, a string for a boolean, a filter with a name but
    // neither patterns nor types, a number as a pattern, and a number as the suggested name. The
    // third has no value of a wrong type and must still be refused.
    const std::vector<std::pair<const char*, Value>> cases = {
        {"open", Value("not a map")},
        {"open", Value::map({{"multiple", "yes"}})},
        {"open", Value::map({{"filters", Value::list({Value::map({{"name", "Empty"}})})}})},
        {"open", Value::map({{"filters", Value::list({Value::map({{"patterns", Value::list({1})}})})}})},
        {"save", Value::map({{"suggestedName", 3}})},
    };
    for (const auto& [method, args] : cases) {
        try {
            runUntilComplete(channel_->invokeMethod(method, args));
            // Reached only when the call returned normally, which none of these may do.
            ADD_FAILURE() << "accepted " << method;
        } catch (const engine::PlatformException& e) {
            EXPECT_EQ(e.code(), "invalid_arguments");
            EXPECT_TRUE(e.message().has_value());
        }
    }
    // An unknown method is reported as not implemented, a different exception from the one for bad
    // arguments.
    EXPECT_THROW(runUntilComplete(channel_->invokeMethod("pick")), engine::MissingPluginException);
    // Gives a dialog that opens late the chance to appear before the windows are checked.
    pumpUntilIdle();
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w; w = w->next) {
        EXPECT_NE(gtk_window_get_transient_for(GTK_WINDOW(w->data)), GTK_WINDOW(window_));
    }
    g_list_free(windows);
}

}  // namespace
