// The shared image cache and the stored-object image against a loopback backend.
#include "vondi_common/widgets/files/cached_s3_image.h"
#include "vondi_common/widgets/files/shared_s3_image_cache.h"

#include "engine/async/clock.h"
#include "engine/ui/image_loader.h"
#include "engine/ui/kept_picture.h"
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

#include <cmath>
#include <map>
#include <memory>
#include <tuple>

using namespace vondi;
using namespace std::chrono_literals;
using testing_support::FakeBackend;
using testing_support::LoggedRequest;
using testing_support::Reply;

namespace {

// Each call makes a new array, so tests compare the contents and not the pointers.
std::shared_ptr<const Bytes> bytesOf(const std::string& text) {
    return std::make_shared<const Bytes>(text.begin(), text.end());
}

// The pixbuf's PNG bytes; the pixbuf is released.
std::string takePng(GdkPixbuf* pixbuf) {
    // The library allocates the buffer, so it goes back through g_free. PNG data contains zero
    // bytes, which is why the string is built from the length.
    gchar* buffer = nullptr;
    gsize length = 0;
    gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &length, "png", nullptr, nullptr);
    std::string out(buffer, length);
    g_free(buffer);
    g_object_unref(pixbuf);
    return out;
}

// A width x height PNG.
std::string pngBytes(int width, int height) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
    // A new pixbuf's pixels are uninitialised; filling it gives each picture one defined colour.
    gdk_pixbuf_fill(pixbuf, 0x3366ccff);
    return takePng(pixbuf);
}

// The fixed bucket makes the cache keys predictable: stored("s1", "k1") with scope "file-1"
// becomes "other-bucket_k1_s1_file-1".
S3Object stored(const std::string& id, const std::string& key) { return S3Object(id, "other-bucket", key); }

TEST(SharedImageCache, EvictsFirstInFirstOutAndReadingDoesNotProtect) {
    SharedS3ImageCache::clearForTesting();
    // Fills the cache to its limit exactly, so the next put has to evict one entry.
    for (int i = 1; i <= 50; ++i) SharedS3ImageCache::put("k" + std::to_string(i), bytesOf("x"));
    EXPECT_EQ(SharedS3ImageCache::size(), 50u);
    // This read would save k1 if the cache evicted by last use; the put of k51 below must still
    // drop it.
    ASSERT_TRUE(SharedS3ImageCache::get("k1"));
    SharedS3ImageCache::put("k51", bytesOf("y"));
    EXPECT_EQ(SharedS3ImageCache::size(), 50u);
    EXPECT_FALSE(SharedS3ImageCache::get("k1"));
    EXPECT_TRUE(SharedS3ImageCache::get("k2"));
    EXPECT_TRUE(SharedS3ImageCache::get("k51"));

    // A stored key is replaced in its place: k2 is still the oldest.
    SharedS3ImageCache::put("k3", bytesOf("z"));
    EXPECT_EQ(*SharedS3ImageCache::get("k3"), *bytesOf("z"));
    // Replacing k3 in the full cache already evicted k2 and left 49 entries. k52 therefore fits
    // without another eviction, and k3, now the oldest, stays.
    SharedS3ImageCache::put("k52", bytesOf("w"));
    EXPECT_FALSE(SharedS3ImageCache::get("k2"));
    EXPECT_TRUE(SharedS3ImageCache::get("k3"));
    // The entries outlive the test because the list is process-wide.
    SharedS3ImageCache::clearForTesting();
}

TEST(SharedImageCache, ClearsEveryEntryOfAnObjectAndByPathPrefix) {
    SharedS3ImageCache::clearForTesting();
    const S3Object object = stored("s1", "a/b");
    // The first three entries share bucket and key "a/b" but differ in id or scope, so clearing
    // the object must remove all three.
    SharedS3ImageCache::put(SharedS3ImageCache::keyFor(object, ""), bytesOf("1"));
    SharedS3ImageCache::put(SharedS3ImageCache::keyFor(object, "file-1"), bytesOf("2"));
    SharedS3ImageCache::put(SharedS3ImageCache::keyFor(stored("s2", "a/b"), ""), bytesOf("3"));
    // Its key is "other-bucket_a/b_c_s3_", which begins with "other-bucket_a/b_" and so goes with
    // the object, while "other-bucket_a/bc_s4_" on the next line does not.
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
    // The prefix stops in the middle of the file name, before ".png". The size goes from 2 to 3
    // with the put and back to 2 here.
    SharedS3ImageCache::clearForPath("other-bucket", "companies/7/logo");
    EXPECT_FALSE(SharedS3ImageCache::get("other-bucket_companies/7/logo.png_s9_"));
    EXPECT_EQ(SharedS3ImageCache::size(), 2u);
    SharedS3ImageCache::clearForTesting();
}

// The broker signs a loopback address per key; the bytes of "<key>" live under /blob/<key>.
class StoredImage : public ::testing::Test {
protected:
    // Declared first, so it is built before the backend, the log service and the widgets and
    // destroyed after them.
    engine::ScopedVirtualClock clock;
    FakeBackend backend;
    std::shared_ptr<AppLoggingService> logs = std::make_shared<AppLoggingService>();
    std::shared_ptr<AppLoggingService> previousLogs;
    Gtk::Window window;
    Gtk::Box root{Gtk::ORIENTATION_VERTICAL};
    // A signing delay per key (virtual time).
    std::map<std::string, engine::Duration> signingDelay;
    std::string png = pngBytes(3, 2);
    // Other bytes for some keys.
    std::map<std::string, std::string> blobs;

    // Points the process-wide services at this test's backend. It has to finish before any view is
    // mounted, since views find their client through the global container.
    void SetUp() override {
        Config::resetForTesting();
        auto settings = Config::deploymentSettings();
        settings.prodRestUrl = backend.baseUrl();
        Config::setDeploymentSettings(settings);
        // An address signed in an earlier test would otherwise be reused, and it would lead to
        // that test's backend.
        signedUrlCache().clear();
        FileCacheService::resetForTesting();
        SharedS3ImageCache::clearForTesting();
        previousLogs = AppLoggingService::replaceInstanceForTesting(logs);
        logs->initialize("test");
        auto token = [] { return engine::makeReadyFuture(std::optional<std::string>("token-1")); };
        engine::ProviderContainerOptions options;
        // The real client wrapper is used with fixed tokens, so requests take the normal path and
        // only their credentials are made up.
        options.overrides.push_back(httpClientProvider.overrideWithValue(std::make_shared<HttpClientWrapper>(token, token)));
        engine::initializeGlobalProviderContainer(std::make_shared<engine::ProviderContainer>(std::move(options)));
        // Stands in for the signing service. The key "broken" gives a 500 reply; another key gets
        // an address under this backend, valid for 3600 seconds and delayed if signingDelay names
        // it.
        backend.on("POST", "/go-api/s3-objects/download-url", [this](const LoggedRequest& request) {
            const std::string key = Json::parse(request.body).value("key", "");
            if (key == "broken") return Reply::json(500, Json::object({{"message", "signing failed"}}));
            Reply reply = Reply::json(200, Json{{"url", backend.baseUrl() + "/blob/" + key}, {"expiresIn", 3600}});
            // count is asked first because operator[] would insert an entry for a key without a
            // delay.
            if (signingDelay.count(key)) reply.after(signingDelay[key]);
            return reply;
        });
        // Serves the bytes stored in blobs for the key after "/blob/", or the 3 x 2 picture. The
        // map is read at each request, so a test has to fill it before the fetch.
        backend.on("GET", "/blob/*", [this](const LoggedRequest& request) {
            const auto other = blobs.find(request.path.substr(std::string("/blob/").size()));
            return Reply::text(200, other == blobs.end() ? png : other->second, "image/png");
        });
        window.add(root);
        window.show_all();
    }
    // Undoes SetUp. The views go first, while the container and services they use are still in
    // place, and the pump lets work already queued finish before those are taken away.
    void TearDown() override {
        // get_children returns a separate vector, so removing children does not disturb the loop.
        for (auto* child : root.get_children()) root.remove(*child);
        testing_support::pumpUntilIdle();
        AppLoggingService::replaceInstanceForTesting(previousLogs);
        FileCacheService::resetForTesting();
        signedUrlCache().clear();
        SharedS3ImageCache::clearForTesting();
        engine::initializeGlobalProviderContainer(nullptr);
        Config::resetForTesting();
    }

    // Adds a view to the visible window and returns a reference to it. The view belongs to root,
    // so the reference ends when it is removed.
    CachedS3Image& mount(CachedS3ImageParams params) {
        auto* view = Gtk::manage(new CachedS3Image(std::move(params)));
        root.pack_start(*view, false, false);
        view->show();
        return *view;
    }
    bool logged(const std::string& prefix) const {
        for (const Json& record : logs->bufferedRecords()) {
            // rfind starting at position 0 can match at the beginning only, so this is a prefix
            // test. A record without a message counts as an empty one.
            if (record.value("message", "").rfind(prefix, 0) == 0) return true;
        }
        return false;
    }
    // The builder makes a new label per call, since a widget can have one parent at a time. The
    // text is also the widget name, which lets tests tell what shownChild is.
    static WidgetBuilder labelled(std::string name) {
        return [name] {
            auto* label = Gtk::manage(new Gtk::Label(name));
            label->set_name(name);
            return label;
        };
    }
};

TEST_F(StoredImage, WithoutObjectOrBytesShowsThePlaceholderAndAsksNothing) {
    // The array is present but empty, which must count as having no bytes rather than as a picture
    // that fails to decode.
    auto& builtIn = mount({.bytes = std::make_shared<const Bytes>(), .width = 40, .height = 40});
    auto& custom = mount({.placeholder = labelled("my-placeholder")});
    testing_support::pumpUntilIdle();
    EXPECT_EQ(builtIn.shownChild()->get_name(), "cached-s3-image-placeholder");
    EXPECT_EQ(custom.shownChild()->get_name(), "my-placeholder");
    EXPECT_TRUE(backend.requests().empty());
}

TEST_F(StoredImage, WithoutSizeCallbackDrawsFromTheSignedAddress) {
    auto& view = mount({.s3Object = stored("s1", "k1"), .width = 30, .height = 30, .placeholder = labelled("waiting")});
    // Checked before the loop is pumped: loading and the placeholder are set by mounting itself,
    // not by a later reply.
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
    // Both views show the same object and differ in assessment file id, which is part of the cache
    // key.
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
    // Asserted straight after mounting, before the loop runs, so the bytes must have come from the
    // cache synchronously.
    EXPECT_FALSE(third.loading());
    EXPECT_TRUE(third.loadedBytes());
    testing_support::pumpUntil([&] { return sizes.size() == 3; });
    EXPECT_EQ(backend.requests().size(), before);
}

// The source is 3 x 2. A side of 2 gives 2 x 1, as 2 * 2 / 3 rounds down to 1; a side of 3 changes
// nothing, and 0 sets no limit.
TEST_F(StoredImage, BytesDecodeWithinTheLargestSideAsked) {
    std::vector<std::pair<int, int>> sizes;
    for (const int side : {2, 3, 0}) {
        mount({.bytes = std::make_shared<const Bytes>(png.begin(), png.end()),
               .onImageSize = [&](int w, int h) { sizes.emplace_back(w, h); },
               .decodeMaxSide = side});
    }
    ASSERT_TRUE(testing_support::pumpUntil([&] { return sizes.size() == 3; }));
    // The three decodes may end in any order, so the sizes are sorted before comparing.
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>{{2, 1}, {3, 2}, {3, 2}})) << "never larger, none for 0";
}

// The source is 600 x 400, so a bound of 128 gives a height of 128 * 400 / 600 = 85. In the 300 px
// square that height must reach 300, which makes the width 300 * 128 / 85, about 452; the next
// decode, within 512, is 512 x 341.
TEST_F(StoredImage, AddressPicturesInSetBoxesDecodeNearTheSideAskedAndAgainWhenABoxWouldEnlargeThem) {
    const std::string big = pngBytes(600, 400);
    // decoded is the size the view must settle at, and fetches is how often the picture may be
    // requested: one for the first decode and one more when it is decoded again.
    struct Case {
        const char* key;
        CachedS3ImageParams params;
        std::pair<int, int> decoded;
        std::size_t fetches;
    } cases[] = {
        // A third more than the side, up to a step: 96 -> 128 pixels a side.
        {"small-tile", {.width = 1, .height = 1, .decodeMaxSide = 96}, {128, 85}, 1},
        // A box that takes the picture's size, or no side asked: the full size.
        {"own-size", {.decodeMaxSide = 96}, {600, 400}, 1},
        {"no-side", {.width = 1, .height = 1}, {600, 400}, 1},
        // A caller's own loader decodes as it is set to.
        {"own-loader",
         {.width = 1,
          .height = 1,
          .imageLoader = std::make_shared<engine::ui::ImageLoader>(engine::ui::ImageLoaderOptions{}),
          .decodeMaxSide = 96},
         {600, 400},
         1},
        // A 300 px square would enlarge 128 x 85 for cover: decoded again, within 512 (452 needed).
        {"enlarged", {.width = 300, .height = 300, .decodeMaxSide = 96}, {512, 341}, 2},
        // Past the largest step: the full size.
        {"huge-side", {.width = 1, .height = 1, .decodeMaxSide = 5000}, {600, 400}, 1},
    };
    std::vector<CachedS3Image*> views;
    // Not const, because the object is filled into each case's parameters here and cases[0].params
    // is used again for the updates below.
    for (Case& c : cases) {
        // Each case has its own key, so the requests can be counted per view.
        blobs[c.key] = big;
        c.params.s3Object = stored(std::string("s-") + c.key, c.key);
        views.push_back(&mount(c.params));
        // Given the width it asks for, not the window's.
        views.back()->set_halign(Gtk::ALIGN_START);
    }
    // Waits for each view in turn and goes on after a miss, so one run reports all the cases that
    // fail; -1 means no picture at all.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        EXPECT_TRUE(testing_support::pumpUntil([&] { return views[i]->pictureSize() == c.decoded; }))
            << c.key << ": " << (views[i]->pictureSize() ? views[i]->pictureSize()->first : -1);
    }
    testing_support::pumpUntilIdle();
    // Checked again once the loop is idle: a view could reach the expected size and then fetch or
    // decode once more.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(views[i]->pictureSize(), cases[i].decoded) << cases[i].key;
        EXPECT_EQ(backend.requestsTo(std::string("/blob/") + cases[i].key).size(), cases[i].fetches) << cases[i].key;
    }

    // A larger side asked of the same picture decodes it again; a smaller one keeps it.
    CachedS3Image& tile = *views[0];
    // Copied from the first case with its object, so the update asks for the same picture and
    // differs in the side alone.
    CachedS3ImageParams smaller = cases[0].params;
    smaller.decodeMaxSide = 50;
    tile.update(smaller);
    testing_support::pumpUntilIdle();
    // 50 plus a third is about 67, which the 128 pixels already held cover.
    EXPECT_EQ(tile.pictureSize(), std::make_pair(128, 85));
    CachedS3ImageParams larger = cases[0].params;
    larger.decodeMaxSide = 200;
    tile.update(larger);
    // 200 plus a third is about 267, more than the 128 held; the decode is within 384, which gives
    // 384 x 256.
    EXPECT_TRUE(testing_support::pumpUntil([&] { return tile.pictureSize() == std::make_pair(384, 256); }));
    EXPECT_TRUE(tile.pictureShown());

    // A picture smaller than its bound is its full size: a box enlarging it asks nothing more.
    auto& tiny = mount({.s3Object = stored("s-tiny", "tiny"), .width = 30, .height = 30, .decodeMaxSide = 96});
    tiny.set_halign(Gtk::ALIGN_START);
    ASSERT_TRUE(testing_support::pumpUntil([&] { return tiny.pictureShown(); }));
    // The predicate is always false, so the loop runs for the whole 200 ms and a second fetch
    // would have time to appear.
    testing_support::pumpUntil([] { return false; }, 200ms);
    testing_support::pumpUntilIdle();
    EXPECT_EQ(tiny.pictureSize(), std::make_pair(3, 2));
    EXPECT_EQ(backend.requestsTo("/blob/tiny").size(), 1u);
}

TEST_F(StoredImage, SizeIsNeverReportedOnceTheViewIsGone) {
    int reports = 0;
    auto& view = mount({.bytes = std::make_shared<const Bytes>(png.begin(), png.end()),
                        .onImageSize = [&](int, int) { ++reports; }});
    // Gone before the decode ends.
    root.remove(view);
    testing_support::pumpUntilIdle();
    // Moves virtual time on as well as pumping, so a report waiting on either a timer or the loop
    // would have shown up.
    clock->advance(1s);
    testing_support::pumpUntil([] { return false; }, 300ms);
    EXPECT_EQ(reports, 0);
}

// Destroyed with its parent while its size report waits for the frame: the report goes quietly.
TEST_F(StoredImage, DestroyedWithItsParentBeforeTheSizeReportWarnsOfNothing) {
    // Counts both warnings and criticals, as the handler's mask below takes either.
    int criticals = 0;
    // A C callback cannot capture, so the counter's address travels as the handler's user data.
    // The handler is installed before the widgets exist and covers the "Gtk" log domain.
    const guint handler = g_log_set_handler(
        "Gtk", static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING),
        [](const gchar*, GLogLevelFlags, const gchar*, gpointer count) { ++*static_cast<int*>(count); }, &criticals);
    int reports = 0;
    // A parent of its own (not managed), as a frame holding a figure is.
    auto parent = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    auto* view = Gtk::manage(new CachedS3Image({.bytes = std::make_shared<const Bytes>(png.begin(), png.end()),
                                                .onImageSize = [&](int, int) { ++reports; }}));
    parent->pack_start(*view, false, false);
    root.pack_start(*parent, false, false);
    parent->show_all();
    // Stops as soon as the picture is shown, when the size report is meant to be still waiting for
    // its frame.
    ASSERT_TRUE(testing_support::pumpUntil([&] { return view->pictureShown(); }));
    // Deletes the parent while it is still packed in root, and the managed view with it. The view
    // pointer is dead from here on.
    parent.reset();
    testing_support::pumpUntil([] { return false; }, 100ms);
    // The handler writes to a local variable, so it is removed before the test returns.
    g_log_remove_handler("Gtk", handler);
    EXPECT_EQ(reports, 0);
    EXPECT_EQ(criticals, 0);
}

TEST_F(StoredImage, ALateDecodeOfBytesNoLongerGivenShowsNothing) {
    int reports = 0;
    auto& view = mount({.bytes = std::make_shared<const Bytes>(png.begin(), png.end()),
                        .placeholder = labelled("empty"),
                        .onImageSize = [&](int, int) { ++reports; }});
    // The bytes go before their decode ends: the placeholder stays.
    view.update({.placeholder = labelled("empty"), .onImageSize = [&](int, int) { ++reports; }});
    // The expected outcome is that nothing changes, so there is no state to wait for; the loop
    // runs for a fixed time instead.
    testing_support::pumpUntil([] { return false; }, 300ms);
    testing_support::pumpUntilIdle();
    EXPECT_EQ(view.shownChild()->get_name(), "empty");
    EXPECT_FALSE(view.pictureShown());
    EXPECT_EQ(reports, 0);
}

// A's address is due at 500 ms and B's at 1000 ms. The first advance, to 600 ms, releases A alone;
// the second, to 1200 ms, releases B after the view has gone back to A.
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
    // B's address arrived after B was given up, so its picture must not be fetched.
    EXPECT_TRUE(backend.requestsTo("/blob/b").empty());
}

TEST_F(StoredImage, FailedLoadIsLoggedAndShowsTheErrorView) {
    // Both views use the key that the signing handler answers with a 500, so they fail before any
    // picture is requested.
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
    // Decoding has its own message, which tells this failure apart from the failed load above.
    EXPECT_TRUE(logged("Error displaying image: "));
}

// A width x height PNG with a pattern (and an alpha ramp): a wrong scale, offset or filter shows.
std::string patternPng(int width, int height, bool alpha) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, alpha, 8, width, height);
    // Three channels without alpha, four with it; the pixel step below depends on it.
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    for (int y = 0; y < height; ++y) {
        // Rows are found by the rowstride, because a row may be padded beyond width * channels
        // bytes.
        guchar* row = gdk_pixbuf_get_pixels(pixbuf) + y * gdk_pixbuf_get_rowstride(pixbuf);
        for (int x = 0; x < width; ++x) {
            guchar* p = row + x * channels;
            // Red rises from 0 at the left edge to 255 at the right, and green does the same
            // downwards. max(1, ...) avoids dividing by zero for a picture one pixel wide.
            p[0] = static_cast<guchar>(x * 255 / std::max(1, width - 1));
            p[1] = static_cast<guchar>(y * 255 / std::max(1, height - 1));
            p[2] = static_cast<guchar>((x * 7 + y * 13) % 256);
            // Alpha runs from 40 at the top left to 255 at the bottom right, where x + y equals
            // width + height - 2. No pixel is fully transparent, so each one affects the drawing.
            if (alpha) p[3] = static_cast<guchar>(40 + (x + y) * 215 / std::max(1, width + height - 2));
        }
    }
    return takePng(pixbuf);
}

// The picture drawn as the view drew it before it kept a surface: clipped to the box or its
// rounded corners, then the whole picture converted and painted under the fit's transform.
class DirectPicture : public Gtk::DrawingArea {
public:
    DirectPicture(const std::string& png, ImageFit fit, std::optional<CornerRadius> radius)
        : image_(engine::ui::decodeImage(png)), fit_(fit), radius_(radius) {}

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        const double width = get_allocated_width(), height = get_allocated_height();
        const double iw = image_.width(), ih = image_.height();
        // These separate scales are what fill uses; cover and contain replace both with the larger
        // or the smaller one to keep the proportions.
        double sx = width / iw, sy = height / ih;
        if (fit_ == ImageFit::cover) sx = sy = std::max(sx, sy);
        if (fit_ == ImageFit::contain) sx = sy = std::min(sx, sy);
        if (radius_) {
            const CornerRadius& r = *radius_;
            // Without a new sub-path cairo would draw a line from any current point to the first
            // arc. The arcs run clockwise from the top right, and cairo joins them with the
            // straight edges.
            cr->begin_new_sub_path();
            cr->arc(width - r.topRight, r.topRight, r.topRight, -M_PI / 2, 0);
            cr->arc(width - r.bottomRight, height - r.bottomRight, r.bottomRight, 0, M_PI / 2);
            cr->arc(r.bottomLeft, height - r.bottomLeft, r.bottomLeft, M_PI / 2, M_PI);
            cr->arc(r.topLeft, r.topLeft, r.topLeft, M_PI, 3 * M_PI / 2);
            cr->close_path();
        } else {
            cr->rectangle(0, 0, width, height);
        }
        // The clip is set before the transform, so the box and its radii are measured in widget
        // units and not in picture pixels.
        cr->clip();
        // Centres the scaled picture. For 90 x 30 covering 60 x 40 the scale is 40 / 30, the drawn
        // width 120 and the offset (60 - 120) / 2 = -30, so 30 units are cut at each side.
        cr->translate((width - iw * sx) / 2, (height - ih * sy) / 2);
        cr->scale(sx, sy);
        gdk_cairo_set_source_pixbuf(cr->cobj(), image_.pixbuf(), 0, 0);
        cr->paint();
        return true;
    }

private:
    engine::ui::DecodedImage image_;
    ImageFit fit_;
    std::optional<CornerRadius> radius_;
};

// Each of the two offscreen windows holds one picture at width x height.
struct TwoPictures {
    Gtk::OffscreenWindow keptWindow, directWindow;
    CachedS3Image* kept = nullptr;
    DirectPicture* direct = nullptr;

    // Replaces the reference picture with a new one at the given size, so it carries nothing over
    // from earlier sizes, unlike the kept view, which is updated.
    void showDirect(const std::string& png, ImageFit fit, std::optional<CornerRadius> radius, int width, int height) {
        // A window holds one child, so the old picture has to leave first; being managed, it is
        // destroyed with its removal.
        if (direct) directWindow.remove();
        direct = Gtk::manage(new DirectPicture(png, fit, radius));
        direct->set_size_request(width, height);
        directWindow.add(*direct);
        directWindow.resize(width, height);
        directWindow.show_all();
    }
    // The largest difference of a channel between the two windows' pixels; -1 when their sizes differ.
    int largestDifference(int& differing) {
        const std::vector<guint8> a = testing_support::offscreenPixels(keptWindow);
        const std::vector<guint8> b = testing_support::offscreenPixels(directWindow);
        differing = 0;
        if (a.size() != b.size() || a.empty()) return -1;
        int largest = 0;
        for (std::size_t i = 0; i < a.size(); ++i) {
            const int d = std::abs(int(a[i]) - int(b[i]));
            // Counts channel values and not pixels, so one wrong pixel can add up to four.
            if (d) ++differing;
            largest = std::max(largest, d);
        }
        return largest;
    }
};

// Compares the view with a direct drawing through a chain of changes: first frame, same size,
// second size, back, third size, another picture, and unrealizing. Each step builds on the
// surfaces left by the one before, so the order matters.
TEST(KeptPicture, DrawsThePixelsOfTheDirectDrawingAcrossFitsSizesCornersAndChanges) {
    const struct {
        const char* label;
        ImageFit fit;
        int imageWidth, imageHeight;
        bool alpha;
        std::optional<CornerRadius> radius;
        int width, height;
        // The box it changes to, then the size it goes back to.
        int width2, height2;
    } cases[] = {
        {"cover, scaled down, rounded", ImageFit::cover, 90, 30, false, CornerRadius::all(8), 60, 40, 37, 52},
        {"contain, transparent picture, square box", ImageFit::contain, 30, 90, true, std::nullopt, 60, 40, 64, 64},
        {"fill, uneven corners", ImageFit::fill, 17, 23, false, CornerRadius{4, 10, 0, 16}, 50, 50, 71, 29},
        {"contain, scaled down a lot, rounded", ImageFit::contain, 256, 200, true, CornerRadius::all(6), 33, 21, 90, 80},
        {"cover, scaled up from a tiny picture", ImageFit::cover, 8, 5, false, std::nullopt, 41, 67, 13, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string png = patternPng(c.imageWidth, c.imageHeight, c.alpha);
        TwoPictures two;
        // The same parameters are altered and passed again by the updates below, so a resize step
        // keeps the bytes, fit and corners as they were.
        CachedS3ImageParams params{.bytes = bytesOf(png), .width = c.width, .height = c.height, .fit = c.fit,
                                   .borderRadius = c.radius};
        two.kept = Gtk::manage(new CachedS3Image(params));
        two.keptWindow.add(*two.kept);
        two.keptWindow.show_all();
        two.showDirect(png, c.fit, c.radius, c.width, c.height);
        ASSERT_TRUE(testing_support::pumpUntil([&] { return two.kept->pictureShown(); }));
        int differing = 0;
        // A difference of 1 per channel is allowed, since scaling through a surface can round
        // differently from painting directly.
        EXPECT_LE(two.largestDifference(differing), 1) << differing << " values differ";
        // Kept at the box's size, not the picture's.
        const int scale = two.keptWindow.get_scale_factor();
        // Four bytes per device pixel, with the window scale applied in both directions: 60 x 40
        // at scale 1 is 9600 bytes.
        EXPECT_EQ(two.kept->keptPictureBytes(), std::size_t(c.width * c.height * 4 * scale * scale));

        // A later frame from the kept surface, then a new size and back to the first: the last two
        // sizes are kept, no more.
        const std::size_t first = std::size_t(c.width * c.height * 4 * scale * scale);
        const std::size_t both = first + std::size_t(c.width2 * c.height2 * 4 * scale * scale);
        // In the first case at scale 1, 37 x 52 adds 7696 to 9600. Going back to 60 x 40 adds
        // nothing. The fourth size, 40 x 52, takes 8320 and pushes out 37 x 52, because 60 x 40
        // was drawn more recently.
        for (const auto& [width, height, bytes] : {std::tuple{c.width, c.height, first},
                                                   {c.width2, c.height2, both},
                                                   {c.width, c.height, both},
                                                   {c.width2 + 3, c.height2,
                                                    first + std::size_t((c.width2 + 3) * c.height2 * 4 * scale * scale)}}) {
            SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
            params.width = width;
            params.height = height;
            two.kept->update(params);
            two.keptWindow.resize(width, height);
            // Asks for a frame even when the size did not change, which is how the first round
            // tests drawing from the kept surface.
            two.kept->queue_draw();
            two.showDirect(png, c.fit, c.radius, width, height);
            EXPECT_LE(two.largestDifference(differing), 1) << differing << " values differ";
            EXPECT_EQ(two.kept->keptPictureBytes(), bytes);
        }

        // Another picture at the same size: nothing of the first is painted.
        const std::string other = patternPng(c.imageHeight, c.imageWidth, !c.alpha);
        // The new picture has width and height swapped and the opposite alpha setting, so
        // leftovers of the first one would show in the comparison.
        params.bytes = bytesOf(other);
        params.width = c.width;
        params.height = c.height;
        two.kept->update(params);
        two.keptWindow.resize(c.width, c.height);
        ASSERT_TRUE(testing_support::pumpUntil([&] { return two.kept->pictureShown(); }));
        two.showDirect(other, c.fit, c.radius, c.width, c.height);
        EXPECT_LE(two.largestDifference(differing), 1) << differing << " values differ";
        EXPECT_EQ(two.kept->keptPictureBytes(), first) << "the first picture's surfaces are let go";

        // Unrealized (its window gone): nothing kept; shown again, drawn again the same.
        two.keptWindow.hide();
        // Hiding a window does not unrealize it, so that is done explicitly; it is the step
        // expected to free the surfaces.
        gtk_widget_unrealize(GTK_WIDGET(two.keptWindow.gobj()));
        EXPECT_EQ(two.kept->keptPictureBytes(), 0u);
        two.keptWindow.show_all();
        EXPECT_LE(two.largestDifference(differing), 1) << differing << " values differ";
        // One size again, not two: the surfaces from before did not come back with the window.
        EXPECT_EQ(two.kept->keptPictureBytes(), first);
    }
}

// Under a zoom (not whole device pixels), the picture is painted directly and nothing is kept.
TEST(KeptPicture, AZoomedDrawingPaintsDirectlyAndKeepsNothing) {
    const engine::ui::DecodedImage image = engine::ui::decodeImage(patternPng(20, 10, false));
    // A 20 x 10 picture contained in a 40 x 30 box: scale 2 makes it 40 x 20, which leaves (30 -
    // 20) / 2 = 5 above it.
    const engine::ui::PicturePlacement placement{0, 5, 2, 2};
    // Draws once on a new surface with a new KeptPicture, so no call sees what another one kept.
    // Returns the pixels and whether a surface was kept.
    const auto draw = [&](bool viaKept, double zoom) {
        // Large enough for the 40 x 30 box at zoom 1.5, which covers 60 x 45.
        cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 100, 60);
        cairo_t* cr = cairo_create(target);
        cairo_scale(cr, zoom, zoom);
        engine::ui::KeptPicture kept;
        GdkWindow* root = gdk_get_default_root_window();
        if (viaKept) {
            kept.paint(cr, root, 40, 30, image.pixbuf(), placement);
        } else {
            engine::ui::paintPictureDirectly(cr, image.pixbuf(), placement);
        }
        cairo_destroy(cr);
        // Pending drawing must reach the memory before the pixels are read.
        cairo_surface_flush(target);
        const unsigned char* data = cairo_image_surface_get_data(target);
        // Copies whole rows, stride times height, while the surface that owns the data still
        // exists.
        std::vector<unsigned char> pixels(data, data + cairo_image_surface_get_stride(target) * 60);
        cairo_surface_destroy(target);
        return std::make_pair(pixels, kept.kept());
    };
    const auto [zoomed, keptZoomed] = draw(true, 1.5);
    EXPECT_FALSE(keptZoomed);
    // Compared for exact equality, with no tolerance: under a zoom both calls are expected to
    // paint the same way.
    EXPECT_EQ(zoomed, draw(false, 1.5).first);
    // At whole pixels the same call keeps a surface.
    EXPECT_TRUE(draw(true, 1).second);
}

}  // namespace

