// The shared image cache and the stored-object image against a loopback backend.
#include "vondi_common/widgets/files/cached_s3_image.h"
#include "vondi_common/widgets/files/shared_s3_image_cache.h"

#include "engine/async/clock.h"
#include "engine/state/state.h"
#include "testing/fake_backend.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/storage/file_cache_service.h"
#include "vondi_common/storage/signed_url_cache.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <map>

using namespace vondi;
using namespace std::chrono_literals;
using testing_support::FakeBackend;
using testing_support::LoggedRequest;
using testing_support::Reply;

namespace {

std::shared_ptr<const Bytes> bytesOf(const std::string& text) {
    return std::make_shared<const Bytes>(text.begin(), text.end());
}

// A width x height PNG.
std::string pngBytes(int width, int height) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
    gdk_pixbuf_fill(pixbuf, 0x3366ccff);
    gchar* buffer = nullptr;
    gsize length = 0;
    gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &length, "png", nullptr, nullptr);
    std::string out(buffer, length);
    g_free(buffer);
    g_object_unref(pixbuf);
    return out;
}

S3Object stored(const std::string& id, const std::string& key) { return S3Object(id, "other-bucket", key); }

TEST(SharedImageCache, EvictsFirstInFirstOutAndReadingDoesNotProtect) {
    SharedS3ImageCache::clearForTesting();
    for (int i = 1; i <= 50; ++i) SharedS3ImageCache::put("k" + std::to_string(i), bytesOf("x"));
    EXPECT_EQ(SharedS3ImageCache::size(), 50u);
    ASSERT_TRUE(SharedS3ImageCache::get("k1"));
    SharedS3ImageCache::put("k51", bytesOf("y"));
    EXPECT_EQ(SharedS3ImageCache::size(), 50u);
    EXPECT_FALSE(SharedS3ImageCache::get("k1"));
    EXPECT_TRUE(SharedS3ImageCache::get("k2"));
    EXPECT_TRUE(SharedS3ImageCache::get("k51"));

    // A stored key is replaced in its place: k2 is still the oldest.
    SharedS3ImageCache::put("k3", bytesOf("z"));
    EXPECT_EQ(*SharedS3ImageCache::get("k3"), *bytesOf("z"));
    SharedS3ImageCache::put("k52", bytesOf("w"));
    EXPECT_FALSE(SharedS3ImageCache::get("k2"));
    EXPECT_TRUE(SharedS3ImageCache::get("k3"));
    SharedS3ImageCache::clearForTesting();
}

TEST(SharedImageCache, ClearsEveryEntryOfAnObjectAndByPathPrefix) {
    SharedS3ImageCache::clearForTesting();
    const S3Object object = stored("s1", "a/b");
    SharedS3ImageCache::put(SharedS3ImageCache::keyFor(object, ""), bytesOf("1"));
    SharedS3ImageCache::put(SharedS3ImageCache::keyFor(object, "file-1"), bytesOf("2"));
    SharedS3ImageCache::put(SharedS3ImageCache::keyFor(stored("s2", "a/b"), ""), bytesOf("3"));
    SharedS3ImageCache::put(SharedS3ImageCache::keyFor(stored("s3", "a/b_c"), ""), bytesOf("4"));
    SharedS3ImageCache::put(SharedS3ImageCache::keyFor(stored("s4", "a/bc"), ""), bytesOf("5"));
    SharedS3ImageCache::put("bucket-2_a/b_s1_", bytesOf("6"));
    EXPECT_EQ(SharedS3ImageCache::keyFor(object, "file-1"), "other-bucket_a/b_s1_file-1");

    SharedS3ImageCache::clearForS3Object(object);
    // Every id and scope of "a/b", and by prefix "a/b_c"; not "a/bc" nor another bucket.
    EXPECT_EQ(SharedS3ImageCache::size(), 2u);
    EXPECT_TRUE(SharedS3ImageCache::get("other-bucket_a/bc_s4_"));
    EXPECT_TRUE(SharedS3ImageCache::get("bucket-2_a/b_s1_"));

    SharedS3ImageCache::put("other-bucket_companies/7/logo.png_s9_", bytesOf("7"));
    SharedS3ImageCache::clearForPath("other-bucket", "companies/7/logo");
    EXPECT_FALSE(SharedS3ImageCache::get("other-bucket_companies/7/logo.png_s9_"));
    EXPECT_EQ(SharedS3ImageCache::size(), 2u);
    SharedS3ImageCache::clearForTesting();
}

// The broker signs a loopback address per key; the bytes of "<key>" live under /blob/<key>.
class StoredImage : public ::testing::Test {
protected:
    engine::ScopedVirtualClock clock;
    FakeBackend backend;
    std::shared_ptr<AppLoggingService> logs = std::make_shared<AppLoggingService>();
    std::shared_ptr<AppLoggingService> previousLogs;
    Gtk::Window window;
    Gtk::Box root{Gtk::ORIENTATION_VERTICAL};
    // A signing delay per key (virtual time).
    std::map<std::string, engine::Duration> signingDelay;
    std::string png = pngBytes(3, 2);

    void SetUp() override {
        Config::resetForTesting();
        auto settings = Config::deploymentSettings();
        settings.prodRestUrl = backend.baseUrl();
        Config::setDeploymentSettings(settings);
        signedUrlCache().clear();
        FileCacheService::resetForTesting();
        SharedS3ImageCache::clearForTesting();
        previousLogs = AppLoggingService::replaceInstanceForTesting(logs);
        logs->initialize("test");
        auto token = [] { return engine::makeReadyFuture(std::optional<std::string>("token-1")); };
        engine::ProviderContainerOptions options;
        options.overrides.push_back(httpClientProvider.overrideWithValue(std::make_shared<HttpClientWrapper>(token, token)));
        engine::initializeGlobalProviderContainer(std::make_shared<engine::ProviderContainer>(std::move(options)));
        backend.on("POST", "/go-api/s3-objects/download-url", [this](const LoggedRequest& request) {
            const std::string key = Json::parse(request.body).value("key", "");
            if (key == "broken") return Reply::json(500, Json::object({{"message", "signing failed"}}));
            Reply reply = Reply::json(200, Json{{"url", backend.baseUrl() + "/blob/" + key}, {"expiresIn", 3600}});
            if (signingDelay.count(key)) reply.after(signingDelay[key]);
            return reply;
        });
        backend.on("GET", "/blob/*", [this](const LoggedRequest&) { return Reply::text(200, png, "image/png"); });
        window.add(root);
        window.show_all();
    }
    void TearDown() override {
        for (auto* child : root.get_children()) root.remove(*child);
        testing_support::pumpUntilIdle();
        AppLoggingService::replaceInstanceForTesting(previousLogs);
        FileCacheService::resetForTesting();
        signedUrlCache().clear();
        SharedS3ImageCache::clearForTesting();
        engine::initializeGlobalProviderContainer(nullptr);
        Config::resetForTesting();
    }

    CachedS3Image& mount(CachedS3ImageParams params) {
        auto* view = Gtk::manage(new CachedS3Image(std::move(params)));
        root.pack_start(*view, false, false);
        view->show();
        return *view;
    }
    bool logged(const std::string& prefix) const {
        for (const Json& record : logs->bufferedRecords()) {
            if (record.value("message", "").rfind(prefix, 0) == 0) return true;
        }
        return false;
    }
    static WidgetBuilder labelled(std::string name) {
        return [name] {
            auto* label = Gtk::manage(new Gtk::Label(name));
            label->set_name(name);
            return label;
        };
    }
};

TEST_F(StoredImage, WithoutObjectOrBytesShowsThePlaceholderAndAsksNothing) {
    auto& builtIn = mount({.bytes = std::make_shared<const Bytes>(), .width = 40, .height = 40});
    auto& custom = mount({.placeholder = labelled("my-placeholder")});
    testing_support::pumpUntilIdle();
    EXPECT_EQ(builtIn.shownChild()->get_name(), "cached-s3-image-placeholder");
    EXPECT_EQ(custom.shownChild()->get_name(), "my-placeholder");
    EXPECT_TRUE(backend.requests().empty());
}

TEST_F(StoredImage, WithoutSizeCallbackDrawsFromTheSignedAddress) {
    auto& view = mount({.s3Object = stored("s1", "k1"), .width = 30, .height = 30, .placeholder = labelled("waiting")});
    EXPECT_TRUE(view.loading());
    EXPECT_EQ(view.shownChild()->get_name(), "waiting");
    ASSERT_TRUE(testing_support::pumpUntil([&] { return view.pictureShown(); }));
    EXPECT_EQ(view.signedUrl(), backend.baseUrl() + "/blob/k1");
    EXPECT_FALSE(view.loadedBytes());
    // Drawn from the address: nothing put in the shared cache, no token to the store.
    EXPECT_EQ(SharedS3ImageCache::size(), 0u);
    ASSERT_EQ(backend.requestsTo("/blob/k1").size(), 1u);
    EXPECT_FALSE(backend.requestsTo("/blob/k1")[0].header("Authorization"));
}

TEST_F(StoredImage, SizeCallbackGetsThePixelSizeAfterTheFrameAndBytesAreCachedPerScope) {
    std::vector<std::pair<int, int>> sizes;
    auto onSize = [&](int w, int h) { sizes.emplace_back(w, h); };
    auto& first = mount({.s3Object = stored("s1", "k1"), .assessmentFileId = "file-1", .onImageSize = onSize});
    auto& second = mount({.s3Object = stored("s1", "k1"), .assessmentFileId = "file-2", .onImageSize = onSize});
    ASSERT_TRUE(testing_support::pumpUntil([&] { return sizes.size() == 2; }));
    EXPECT_EQ(sizes[0], std::make_pair(3, 2));
    EXPECT_TRUE(first.pictureShown());
    EXPECT_TRUE(second.pictureShown());
    // Two scopes of one object: two entries.
    EXPECT_TRUE(SharedS3ImageCache::get("other-bucket_k1_s1_file-1"));
    EXPECT_TRUE(SharedS3ImageCache::get("other-bucket_k1_s1_file-2"));
    EXPECT_EQ(SharedS3ImageCache::size(), 2u);

    // A third view of a cached scope shows the bytes at once, asking nothing.
    const auto before = backend.requests().size();
    auto& third = mount({.s3Object = stored("s1", "k1"), .assessmentFileId = "file-1", .onImageSize = onSize});
    EXPECT_FALSE(third.loading());
    EXPECT_TRUE(third.loadedBytes());
    testing_support::pumpUntil([&] { return sizes.size() == 3; });
    EXPECT_EQ(backend.requests().size(), before);
}

TEST_F(StoredImage, BytesDecodeWithinTheLargestSideAsked) {
    std::vector<std::pair<int, int>> sizes;
    for (const int side : {2, 3, 0}) {
        mount({.bytes = std::make_shared<const Bytes>(png.begin(), png.end()),
               .onImageSize = [&](int w, int h) { sizes.emplace_back(w, h); },
               .decodeMaxSide = side});
    }
    ASSERT_TRUE(testing_support::pumpUntil([&] { return sizes.size() == 3; }));
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>{{2, 1}, {3, 2}, {3, 2}})) << "never larger, none for 0";
}

TEST_F(StoredImage, SizeIsNeverReportedOnceTheViewIsGone) {
    int reports = 0;
    auto& view = mount({.bytes = std::make_shared<const Bytes>(png.begin(), png.end()),
                        .onImageSize = [&](int, int) { ++reports; }});
    // Gone before the decode ends.
    root.remove(view);
    testing_support::pumpUntilIdle();
    clock->advance(1s);
    testing_support::pumpUntil([] { return false; }, 300ms);
    EXPECT_EQ(reports, 0);
}

TEST_F(StoredImage, ALateDecodeOfBytesNoLongerGivenShowsNothing) {
    int reports = 0;
    auto& view = mount({.bytes = std::make_shared<const Bytes>(png.begin(), png.end()),
                        .placeholder = labelled("empty"),
                        .onImageSize = [&](int, int) { ++reports; }});
    // The bytes go before their decode ends: the placeholder stays.
    view.update({.placeholder = labelled("empty"), .onImageSize = [&](int, int) { ++reports; }});
    testing_support::pumpUntil([] { return false; }, 300ms);
    testing_support::pumpUntilIdle();
    EXPECT_EQ(view.shownChild()->get_name(), "empty");
    EXPECT_FALSE(view.pictureShown());
    EXPECT_EQ(reports, 0);
}

TEST_F(StoredImage, SwitchingAToBAndBackBeforeALoadsShowsA) {
    signingDelay["a"] = 500ms;
    signingDelay["b"] = 1000ms;
    auto& view = mount({.s3Object = stored("sa", "a")});
    view.update({.s3Object = stored("sb", "b")});
    view.update({.s3Object = stored("sa", "a")});
    // A's two loads share one signing request.
    ASSERT_TRUE(backend.waitForRequests(2));
    clock->advance(600ms);
    ASSERT_TRUE(testing_support::pumpUntil([&] { return view.signedUrl().has_value(); }));
    EXPECT_EQ(view.signedUrl(), backend.baseUrl() + "/blob/a");
    // B's late answer changes nothing.
    clock->advance(600ms);
    testing_support::pumpUntil([&] { return view.pictureShown(); });
    testing_support::pumpUntilIdle();
    EXPECT_EQ(view.signedUrl(), backend.baseUrl() + "/blob/a");
    EXPECT_TRUE(backend.requestsTo("/blob/b").empty());
}

TEST_F(StoredImage, FailedLoadIsLoggedAndShowsTheErrorView) {
    auto& custom = mount({.s3Object = stored("s1", "broken"), .errorView = labelled("my-error")});
    auto& builtIn = mount({.s3Object = stored("s2", "broken")});
    ASSERT_TRUE(testing_support::pumpUntil([&] { return custom.error() && builtIn.error(); }));
    EXPECT_FALSE(custom.loading());
    EXPECT_EQ(custom.shownChild()->get_name(), "my-error");
    EXPECT_EQ(builtIn.shownChild()->get_name(), "cached-s3-image-error");
    EXPECT_TRUE(logged("Error loading S3 image: "));

    // Bytes that do not decode: the picture's own failure.
    auto& garbage = mount({.bytes = bytesOf("not an image"), .errorView = labelled("bad-bytes")});
    ASSERT_TRUE(testing_support::pumpUntil([&] { return garbage.shownChild()->get_name() == "bad-bytes"; }));
    EXPECT_TRUE(logged("Error displaying image: "));
}

}  // namespace
