// Start-up: the time from starting a program to its window being mapped, and
// the program's resident memory once the window is up, for
// build/bundle/quillory and for a bare GTK 3 window, started the same way one
// after the other on the same X server; and for the program the time to the
// sign-in page's first frame (the window's pixels no longer all one colour)
// with the resident memory on that page. Run it under Xvfb:
//
//   xvfb-run -a build/bench/startup_bench [--quillory=<program>]
//
// --quillory measures another build of the program (an earlier one, say).
// The window counts as mapped when the X server reports it mapped (no window
// manager runs, so that is as soon as the program asks); the program's window
// is the top-level whose _NET_WM_PID is the started process. Memory is VmRSS
// half a second after the map, when start-up work has settled, and also at the
// moment measured, with the count of shared objects mapped then, and the main
// thread's time on a core until that moment and runnable without one (its
// schedstat); the rest of the time it slept, or the frame was not yet seen.
// --libraries=<file> writes those shared objects at the sign-in page's first
// frame (of the last start measured), one a line; --smaps=<file> the
// process's memory map with each mapping's resident size at that frame.
// The starts are made in rounds (the program's map, the bare window's map, the
// sign-in page, then again), so that a ratio compares starts made within the
// same seconds even when the machine's speed drifts; each benchmark below then
// reports its own kind's starts.
//
// Goals: the sign-in page's first frame within kSignInRatioGoal of the bare
// window's map, and its resident memory at that frame at most kSignInMegabytesGoal.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <regex.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// Last: Xlib's macros (None, Status, Bool) would break the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xdamage.h>

#include "bench/bench_goal.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRuns = 11;
constexpr auto kMapLimit = std::chrono::seconds(30);
constexpr auto kSettle = std::chrono::milliseconds(500);
constexpr double kSignInRatioGoal = 2.25;
constexpr double kSignInMegabytesGoal = 83;

struct Sample {
    double mapSeconds;
    double rssMegabytes;
    // At the moment measured (the map, or the first drawn frame), before settling.
    double rssAtFrameMegabytes = 0;
    int libraries = 0;
    // The main thread's time on a core until then, and runnable but waiting for one: less
    // moved by the machine's load than the wall time, so a change of work shows in it.
    double mainCpuMs = 0;
    double mainWaitMs = 0;
};

// Until the window shows a drawn page: the blank window is one colour, the
// sign-in page puts text, fields and a filled button on it.
constexpr int kDrawnPixels = 2000;

std::map<std::string, std::vector<Sample>>& samples() {
    static std::map<std::string, std::vector<Sample>> all;
    return all;
}

std::string quilloryProgram = QUILLORY_PROGRAM;
// --libraries=<file>: the shared objects the program has mapped at its last
// measured first frame, one a line.
std::string librariesFile;
// --smaps=<file>: /proc/<pid>/smaps at the last measured first frame.
std::string smapsFile;

long windowPid(Display* display, Window window) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL,
                           &type, &format, &count, &after, &data) == Success &&
        data != nullptr && count == 1) {
        pid = *reinterpret_cast<long*>(data);
    }
    if (data) XFree(data);
    return pid;
}

double residentMegabytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    }
    return 0;
}

// The process's main thread: time on a core and time runnable but waiting, in ms.
std::pair<double, double> mainThreadSchedule(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
    double onCore = 0, waiting = 0;
    in >> onCore >> waiting;
    return {onCore / 1e6, waiting / 1e6};
}

// The shared objects the process has mapped, by path.
std::vector<std::string> mappedLibraries(pid_t pid) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::vector<std::string> paths;
    for (std::string line; std::getline(maps, line);) {
        const size_t slash = line.find('/');
        if (slash == std::string::npos) continue;
        std::string path = line.substr(slash);
        if (path.find(".so") == std::string::npos) continue;
        paths.push_back(std::move(path));
    }
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    return paths;
}

// Both programs get the same environment: no session bus to autolaunch one
// through, no accessibility bus, the program's own folder as working directory.
pid_t start(const std::string& program) {
    std::string folder = program.substr(0, program.rfind('/'));
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    if (pid == 0) {
        if (chdir(folder.c_str()) != 0) _exit(126);
        setenv("NO_AT_BRIDGE", "1", 1);
        if (getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

void stop(pid_t pid) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

// A grab through the X connection copies the whole window through a socket into
// both processes, on the cores the start runs on; through shared memory the
// server writes it once. The segment is kept for the next grab of the same size.
class WindowGrab {
public:
    ~WindowGrab() { release(); }

    // The window's pixels, or null when shared memory is not offered.
    XImage* take(Display* display, Window window, const XWindowAttributes& attributes) {
        if (!XShmQueryExtension(display)) return nullptr;
        if (image_ == nullptr || display_ != display || image_->width != attributes.width ||
            image_->height != attributes.height || image_->depth != attributes.depth || visual_ != attributes.visual) {
            release();
            if (!allocate(display, attributes)) return nullptr;
        }
        return XShmGetImage(display, window, image_, 0, 0, AllPlanes) ? image_ : nullptr;
    }

private:
    bool allocate(Display* display, const XWindowAttributes& attributes) {
        image_ = XShmCreateImage(display, attributes.visual, attributes.depth, ZPixmap, nullptr, &segment_,
                                 attributes.width, attributes.height);
        if (image_ == nullptr) return false;
        segment_.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image_->bytes_per_line) * image_->height,
                                IPC_CREAT | 0600);
        if (segment_.shmid < 0) {
            XDestroyImage(image_);
            image_ = nullptr;
            return false;
        }
        segment_.shmaddr = image_->data = static_cast<char*>(shmat(segment_.shmid, nullptr, 0));
        // Removed now: it goes once both sides have detached, even if the bench dies.
        shmctl(segment_.shmid, IPC_RMID, nullptr);
        segment_.readOnly = False;
        if (segment_.shmaddr == reinterpret_cast<char*>(-1) || !XShmAttach(display, &segment_)) {
            if (segment_.shmaddr != reinterpret_cast<char*>(-1)) shmdt(segment_.shmaddr);
            image_->data = nullptr;
            XDestroyImage(image_);
            image_ = nullptr;
            return false;
        }
        XSync(display, False);
        display_ = display;
        visual_ = attributes.visual;
        return true;
    }

    void release() {
        if (image_ == nullptr) return;
        XShmDetach(display_, &segment_);
        XSync(display_, False);
        shmdt(segment_.shmaddr);
        image_->data = nullptr;
        XDestroyImage(image_);
        image_ = nullptr;
    }

    Display* display_ = nullptr;
    Visual* visual_ = nullptr;
    XShmSegmentInfo segment_{};
    XImage* image_ = nullptr;
};

// A pixel as XGetPixel reads it (the depth's bits), straight from 32-bit rows.
unsigned long pixelAt(XImage* image, int x, int y) {
    if (image->bits_per_pixel != 32) return XGetPixel(image, x, y);
    const auto* row = reinterpret_cast<const uint32_t*>(image->data + static_cast<size_t>(y) * image->bytes_per_line);
    const unsigned long value = row[x];
    return image->depth >= 32 ? value : value & ((1UL << image->depth) - 1);
}

bool drawn(Display* display, Window window) {
    static WindowGrab grab;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) return false;
    XImage* shared = grab.take(display, window, attributes);
    XImage* image = shared != nullptr
                        ? shared
                        : XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    const unsigned long background = pixelAt(image, 0, 0);
    int differing = 0;
    for (int y = 0; y < attributes.height && differing < kDrawnPixels; y += 2) {
        for (int x = 0; x < attributes.width; x += 2) {
            if (pixelAt(image, x, y) != background && ++differing >= kDrawnPixels) break;
        }
    }
    if (image != shared) XDestroyImage(image);
    return differing >= kDrawnPixels;
}

// The window's pixels are read only when the X server reports it drawn to: a
// whole-window grab every few milliseconds would take the CPU from the start it
// measures. A grab now and then still runs, in case a report is missed.
bool waitUntilDrawn(Display* display, Window window, pid_t pid, Clock::time_point started) {
    int damageEvent = 0;
    int damageError = 0;
    const bool damageReports = XDamageQueryExtension(display, &damageEvent, &damageError);
    const Damage damage = damageReports ? XDamageCreate(display, window, XDamageReportNonEmpty) : 0;
    bool shown = drawn(display, window);
    auto lastLook = Clock::now();
    while (!shown) {
        if (Clock::now() - started > kMapLimit || waitpid(pid, nullptr, WNOHANG) == pid) break;
        bool reported = false;
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (damageReports && event.type == damageEvent + XDamageNotify) reported = true;
        }
        if (reported) XDamageSubtract(display, damage, 0, 0);
        if (reported || Clock::now() - lastLook > std::chrono::milliseconds(damageReports ? 50 : 2)) {
            shown = drawn(display, window);
            lastLook = Clock::now();
            continue;
        }
        pollfd wait{ConnectionNumber(display), POLLIN, 0};
        poll(&wait, 1, damageReports ? 5 : 2);
    }
    // Sent now: once the program is stopped its window, and the damage with it, are gone.
    if (damage) XDamageDestroy(display, damage);
    XSync(display, False);
    return shown;
}

// Starts the program and waits for its window (and, with untilDrawn, for its
// first drawn page); stops it again after measuring.
Sample measure(Display* display, const std::string& program, bool untilDrawn = false) {
    XSync(display, True);  // drop what earlier runs left queued
    const auto started = Clock::now();
    const pid_t pid = start(program);
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != MapNotify || event.xmap.override_redirect) continue;
            if (windowPid(display, event.xmap.window) != pid) continue;
            if (untilDrawn && !waitUntilDrawn(display, event.xmap.window, pid, started)) {
                stop(pid);
                throw std::runtime_error(program + " drew no page");
            }
            const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
            const auto [mainCpu, mainWait] = mainThreadSchedule(pid);
            const double rssAtFrame = residentMegabytes(pid);
            const std::vector<std::string> libraries = mappedLibraries(pid);
            if (untilDrawn && !librariesFile.empty()) {
                std::ofstream out(librariesFile);
                for (const std::string& path : libraries) out << path << '\n';
            }
            if (untilDrawn && !smapsFile.empty()) {
                std::ifstream in("/proc/" + std::to_string(pid) + "/smaps");
                std::ofstream out(smapsFile);
                out << in.rdbuf();
            }
            std::this_thread::sleep_for(kSettle);
            const double rss = residentMegabytes(pid);
            stop(pid);
            return {seconds, rss, rssAtFrame, static_cast<int>(libraries.size()), mainCpu, mainWait};
        }
        if (Clock::now() - started > kMapLimit || waitpid(pid, nullptr, WNOHANG) == pid) {
            stop(pid);
            throw std::runtime_error(program + " showed no window");
        }
        pollfd wait{ConnectionNumber(display), POLLIN, 0};
        poll(&wait, 1, 10);
    }
}

Display* display() {
    static Display* connection = [] {
        Display* d = XOpenDisplay(nullptr);
        if (d == nullptr) {
            std::fprintf(stderr, "startup_bench needs an X server: run it under xvfb-run -a\n");
            std::exit(2);
        }
        // Top-level windows are the root's children: their maps come to us.
        XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
        return d;
    }();
    return connection;
}

struct Kind {
    const char* benchmark;
    const char* name;
    std::string program;
    bool untilDrawn;
};

// In the order a round starts them.
std::vector<Kind> kinds() {
    return {
        {"BM_StartToMappedWindow_quillory", "quillory", quilloryProgram, false},
        {"BM_StartToMappedWindow_bare_gtk", "bare GTK 3", BARE_WINDOW_PROGRAM, false},
        {"BM_StartToSignInPage_quillory", "quillory sign-in page", quilloryProgram, true},
    };
}

// Why a kind's starts stopped, for its benchmark to report.
std::map<std::string, std::string>& failures() {
    static std::map<std::string, std::string> all;
    return all;
}

// Whether --benchmark_filter runs the benchmark, matched as the library does:
// an extended regular expression on the run's name, "-" before it negates.
bool selected(const std::string& benchmark) {
    std::string filter = benchmark::GetBenchmarkFilter();
    bool negated = false;
    if (filter.empty() || filter == "all") filter = ".";
    if (filter[0] == '-') {
        negated = true;
        filter = filter.substr(1);
    }
    regex_t pattern;
    if (regcomp(&pattern, filter.c_str(), REG_EXTENDED | REG_NOSUB) != 0) return true;
    const std::string run = benchmark + "/iterations:1/repeats:" + std::to_string(kRuns) + "/manual_time";
    const bool matches = regexec(&pattern, run.c_str(), 0, nullptr, 0) == 0;
    regfree(&pattern);
    return matches != negated;
}

void measureInRounds() {
    for (int round = 0; round < kRuns; ++round) {
        for (const Kind& kind : kinds()) {
            if (!selected(kind.benchmark) || failures().count(kind.name) != 0) continue;
            try {
                samples()[kind.name].push_back(measure(display(), kind.program, kind.untilDrawn));
            } catch (const std::exception& e) {
                failures()[kind.name] = e.what();
            }
        }
    }
}

// Reports the kind's starts made in the rounds, one a repetition.
void startUp(benchmark::State& state, const std::string& name) {
    static std::map<std::string, size_t> reported;
    for (auto _ : state) {
        const std::vector<Sample>& made = samples()[name];
        size_t& next = reported[name];
        if (next >= made.size()) {
            const auto failed = failures().find(name);
            state.SkipWithError(failed != failures().end() ? failed->second.c_str() : "no start measured");
            return;
        }
        const Sample& sample = made[next++];
        state.SetIterationTime(sample.mapSeconds);
        state.counters["rss_MB"] = sample.rssMegabytes;
        state.counters["rss_at_frame_MB"] = sample.rssAtFrameMegabytes;
        state.counters["libraries"] = sample.libraries;
        state.counters["main_cpu_ms"] = sample.mainCpuMs;
        state.counters["main_wait_ms"] = sample.mainWaitMs;
    }
}

const char* verdict(bool met) { return met ? "met" : "missed"; }

void BM_StartToMappedWindow_quillory(benchmark::State& state) { startUp(state, "quillory"); }
void BM_StartToMappedWindow_bare_gtk(benchmark::State& state) { startUp(state, "bare GTK 3"); }
void BM_StartToSignInPage_quillory(benchmark::State& state) {
    startUp(state, "quillory sign-in page");
    quillory::bench::goalWithin(state, "BM_StartToMappedWindow_bare_gtk", kSignInRatioGoal);
    quillory::bench::goalAtMost(state, "rss_at_frame_MB", kSignInMegabytesGoal);
}

BENCHMARK(BM_StartToMappedWindow_quillory)
    ->Iterations(1)
    ->Repetitions(kRuns)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartToMappedWindow_bare_gtk)
    ->Iterations(1)
    ->Repetitions(kRuns)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartToSignInPage_quillory)
    ->Iterations(1)
    ->Repetitions(kRuns)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Medians {
    double ms;
    double mb;
    double mbAtFrame;
    double libraries;
    double mainCpuMs;
    double mainWaitMs;
};

Medians mediansOf(const std::vector<Sample>& runs) {
    std::vector<double> ms, mb, mbAtFrame, libraries, mainCpu, mainWait;
    for (const Sample& s : runs) {
        ms.push_back(s.mapSeconds * 1000);
        mb.push_back(s.rssMegabytes);
        mbAtFrame.push_back(s.rssAtFrameMegabytes);
        libraries.push_back(s.libraries);
        mainCpu.push_back(s.mainCpuMs);
        mainWait.push_back(s.mainWaitMs);
    }
    return {median(ms), median(mb), median(mbAtFrame), median(libraries), median(mainCpu), median(mainWait)};
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--quillory=", 11) == 0) {
            quilloryProgram = argv[i] + 11;
        } else if (std::strncmp(argv[i], "--libraries=", 12) == 0) {
            librariesFile = argv[i] + 12;
        } else if (std::strncmp(argv[i], "--smaps=", 8) == 0) {
            smapsFile = argv[i] + 8;
        } else {
            std::fprintf(stderr, "unknown argument %s\n", argv[i]);
            return 2;
        }
    }
    // One start of each first, unmeasured, so neither pays for a cold file cache.
    try {
        measure(display(), quilloryProgram);
        measure(display(), BARE_WINDOW_PROGRAM);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    measureInRounds();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    auto& all = samples();
    if (all.count("quillory") == 0 || all.count("bare GTK 3") == 0) return 0;
    const Medians program = mediansOf(all["quillory"]);
    const Medians bare = mediansOf(all["bare GTK 3"]);
    std::printf("\nmedian of %d starts to the mapped window:\n", kRuns);
    std::printf("  %-12s %8.1f ms %8.1f MB resident (%.1f MB at the map), %.0f libraries at the map\n", "quillory",
                program.ms, program.mb, program.mbAtFrame, program.libraries);
    std::printf("  %-12s %8.1f ms %8.1f MB resident (%.1f MB at the map), %.0f libraries at the map\n",
                "bare GTK 3", bare.ms, bare.mb, bare.mbAtFrame, bare.libraries);
    std::printf("  ratio        %8.2fx   %8.2fx (%+.1f MB)\n", program.ms / bare.ms, program.mb / bare.mb,
                program.mb - bare.mb);
    std::printf("  main thread  %8.1f ms on a core, %.1f ms waiting for one; bare GTK 3 %.1f ms, %.1f ms\n",
                program.mainCpuMs, program.mainWaitMs, bare.mainCpuMs, bare.mainWaitMs);
    if (all.count("quillory sign-in page") != 0) {
        const Medians page = mediansOf(all["quillory sign-in page"]);
        std::printf("median of %d starts to the sign-in page's first frame:\n", kRuns);
        std::printf("  %-12s %8.1f ms %8.1f MB resident on the page (%.2fx the bare window's map)\n", "quillory",
                    page.ms, page.mb, page.ms / bare.ms);
        std::printf("  %-12s %8.1f MB resident and %.0f libraries at the first frame\n", "", page.mbAtFrame,
                    page.libraries);
        std::printf("  main thread  %8.1f ms on a core until the frame, %.1f ms waiting for one, %.1f ms neither;"
                    " on a core %.2fx the bare window's\n",
                    page.mainCpuMs, page.mainWaitMs, page.ms - page.mainCpuMs - page.mainWaitMs,
                    page.mainCpuMs / bare.mainCpuMs);
        const std::vector<Sample>& pages = all["quillory sign-in page"];
        const std::vector<Sample>& bares = all["bare GTK 3"];
        std::vector<double> ratios;
        for (size_t i = 0; i < pages.size() && i < bares.size(); ++i) {
            ratios.push_back(pages[i].mapSeconds / bares[i].mapSeconds);
        }
        std::printf("  %-12s %8.2fx median of the %zu rounds' page / bare window's map\n", "per round",
                    median(ratios), ratios.size());
        std::printf("  goal         %8.2fx the bare window's map: %s; %.0f MB at the first frame: %s\n",
                    kSignInRatioGoal, verdict(page.ms / bare.ms <= kSignInRatioGoal), kSignInMegabytesGoal,
                    verdict(page.mbAtFrame <= kSignInMegabytesGoal));
    }
    return 0;
}
