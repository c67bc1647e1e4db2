// The program seen from outside: from the exec of the built `orveltide` (the binary the install copies; the build
// tree has the installed layout, so it finds the bundle and the decoder helper as installed) to the first
// non-blank frame of its window on an Xvfb of the benchmark's own, with N imported files: a first launch (no
// catalog yet, the welcome not shown) and an unchanged launch (a home a first launch has finished). The program
// runs with SDL's dummy audio and inherits the benchmark's session bus, if any (run it in dbus-run-session, as for
// BM_LaunchToFirstFrame; BM_ProgramLaunchColdPortal brings a bus of its own). Each row runs three times and reports the
// median among its aggregates; counters give the load average at its start and the cost of one look at the window
// (about the figure's resolution). BM_ProgramBigLibrary: what a big library costs the program over the same homes (see
// its note).
#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ipc.h>
#include <sys/resource.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/LaunchHome.hpp"
#include "bench/ProgramProcesses.hpp"
#include "testing/EndableSessionBus.hpp"
#include "testing/RunProgram.hpp"
#include "testing/XvfbServer.hpp"

// Last: Xlib's macros (None, Status, Bool) would clash with names in the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/keysym.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// An X client of the benchmark's own that finds the program's window and looks at what it shows. A look copies the
// window into shared memory made and touched before the program starts: a plain XGetImage sends 4 MB through the
// socket into a new buffer each time, which took 200 ms on a loaded machine, held up the program's own requests in
// the server and left the figure that much late.
class WindowWatcher {
  public:
    explicit WindowWatcher(const std::string& display)
        : display_(XOpenDisplay(display.c_str())),
          pidAtom_(display_ ? XInternAtom(display_, "_NET_WM_PID", False) : 0) {
        // A window that goes between the query and the look is not an error of the benchmark's.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        if (display_ && XShmQueryExtension(display_))
            attachSharedMemory();
    }
    ~WindowWatcher() {
        if (!display_)
            return;
        if (shared_.shmaddr) {
            XShmDetach(display_, &shared_);
            XSync(display_, False);
            shmdt(shared_.shmaddr);
        }
        XCloseDisplay(display_);
    }
    WindowWatcher(const WindowWatcher&) = delete;
    WindowWatcher& operator=(const WindowWatcher&) = delete;

    bool connected() const { return display_ != nullptr; }

    // The mapped top-level window whose _NET_WM_PID is `pid` (no window manager: top-level windows are the root's
    // children).
    std::optional<::Window> mappedWindowOf(pid_t pid) {
        ::Window root = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count))
            return std::nullopt;
        std::optional<::Window> found;
        for (unsigned i = 0; i < count && !found; ++i) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display_, children[i], &attributes) && attributes.map_state == IsViewable &&
                pidOf(children[i]) == pid)
                found = children[i];
        }
        if (children)
            XFree(children);
        return found;
    }

    // Whether the window shows anything: some pixel differs from its first one.
    bool showsAFrame(::Window window) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display_, window, &attributes) || attributes.width <= 0 || attributes.height <= 0)
            return false;
        const auto width = static_cast<unsigned>(attributes.width), height = static_cast<unsigned>(attributes.height);
        XImage* image = nullptr;
        if (shared_.shmaddr && static_cast<std::size_t>(width) * height * 4 <= sharedBytes_) {
            image = XShmCreateImage(display_, attributes.visual, static_cast<unsigned>(attributes.depth), ZPixmap,
                                    shared_.shmaddr, &shared_, width, height);
            if (image && !XShmGetImage(display_, window, image, 0, 0, AllPlanes)) {
                image->data = nullptr;  // the segment is not the image's to free
                XDestroyImage(image);
                image = nullptr;
            }
        }
        if (!image)
            image = XGetImage(display_, window, 0, 0, width, height, AllPlanes, ZPixmap);
        if (!image)
            return false;
        bool differs = false;
        const unsigned long first = XGetPixel(image, 0, 0);
        if (image->bits_per_pixel == 32) {
            // The padding byte of a 24-bit visual is not a colour.
            const std::uint32_t colour = static_cast<std::uint32_t>(first) & 0x00ff'ffffu;
            for (int y = 0; y < image->height && !differs; ++y) {
                const char* row = image->data + static_cast<std::ptrdiff_t>(y) * image->bytes_per_line;
                for (int x = 0; x < image->width && !differs; ++x) {
                    std::uint32_t pixel = 0;
                    std::memcpy(&pixel, row + x * 4, 4);
                    differs = (pixel & 0x00ff'ffffu) != colour;
                }
            }
        } else {
            for (int y = 0; y < image->height && !differs; ++y)
                for (int x = 0; x < image->width && !differs; ++x)
                    differs = XGetPixel(image, x, y) != first;
        }
        if (image->data == shared_.shmaddr)
            image->data = nullptr;
        XDestroyImage(image);
        return differs;
    }

  private:
    // A segment as large as the screen, attached on both sides and touched by both before the program starts, so
    // that no look pays for its pages.
    void attachSharedMemory() {
        const Screen* screen = DefaultScreenOfDisplay(display_);
        const std::size_t bytes = static_cast<std::size_t>(WidthOfScreen(screen)) * HeightOfScreen(screen) * 4;
        shared_.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (shared_.shmid < 0)
            return;
        void* address = shmat(shared_.shmid, nullptr, 0);
        if (address == reinterpret_cast<void*>(-1)) {
            shmctl(shared_.shmid, IPC_RMID, nullptr);
            return;
        }
        shared_.shmaddr = static_cast<char*>(address);
        shared_.readOnly = False;
        const bool attached = XShmAttach(display_, &shared_);
        XSync(display_, False);
        shmctl(shared_.shmid, IPC_RMID, nullptr);  // gone once both sides detach
        if (!attached) {
            shmdt(address);
            shared_.shmaddr = nullptr;
            return;
        }
        sharedBytes_ = bytes;
        std::memset(address, 0, bytes);
        XImage* whole = XShmCreateImage(display_, DefaultVisualOfScreen(screen),
                                        static_cast<unsigned>(DefaultDepthOfScreen(screen)), ZPixmap, shared_.shmaddr,
                                        &shared_, static_cast<unsigned>(WidthOfScreen(screen)),
                                        static_cast<unsigned>(HeightOfScreen(screen)));
        if (whole) {
            XShmGetImage(display_, DefaultRootWindow(display_), whole, 0, 0, AllPlanes);
            whole->data = nullptr;
            XDestroyImage(whole);
        }
        XSync(display_, False);
    }

    std::optional<pid_t> pidOf(::Window window) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        std::optional<pid_t> pid;
        if (XGetWindowProperty(display_, window, pidAtom_, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                               &data) == Success &&
            data && format == 32 && items == 1)
            pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
        if (data)
            XFree(data);
        return pid;
    }

    Display* display_;
    Atom pidAtom_;
    XShmSegmentInfo shared_{};
    std::size_t sharedBytes_ = 0;
};

// The program running over `home` on `display`, ended (SIGTERM, then SIGKILL) when the object goes.
class Program {
  public:
    Program(const std::filesystem::path& home, const std::string& display) {
        std::vector<std::string> environment;
        for (char** variable = environ; *variable; ++variable) {
            const std::string_view entry(*variable);
            if (!entry.starts_with("DISPLAY=") && !entry.starts_with("ORVELTIDE_") &&
                !entry.starts_with("SDL_AUDIODRIVER=") && !entry.starts_with("SDL_VIDEODRIVER=") &&
                !entry.starts_with("LANGUAGE="))
                environment.emplace_back(entry);
        }
        environment.push_back("DISPLAY=" + display);
        environment.push_back("ORVELTIDE_HOME=" + home.string());
        environment.push_back("SDL_AUDIODRIVER=dummy");
        environment.push_back("LANGUAGE=en");
        std::vector<char*> envp;
        for (auto& entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        char* argv[] = {const_cast<char*>(ORV_PROGRAM), nullptr};
        // The program blocks its quit signals itself; it starts with none blocked, whatever this process blocks.
        started_ = Clock::now();
        if (orv::testing::spawnWithNoSignalBlocked(pid_, ORV_PROGRAM, nullptr, argv, envp.data()) != 0)
            pid_ = -1;
    }
    ~Program() {
        if (pid_ <= 0)
            return;
        kill(pid_, SIGTERM);
        for (int i = 0; i < 3'000; ++i) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    pid_t pid() const { return pid_; }
    Clock::time_point started() const { return started_; }
    bool running() { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }

  private:
    pid_t pid_ = -1;
    Clock::time_point started_;
};

struct Look {
    Clock::duration toFrame{};
    Clock::duration perLook{};
};

// From the exec to the first non-blank frame of the program's window; nothing if it ends first or none comes within a
// minute.
std::optional<Look> firstFrame(const std::filesystem::path& home, const std::string& display) {
    WindowWatcher watcher(display);
    if (!watcher.connected())
        return std::nullopt;
    Program program(home, display);
    const auto deadline = program.started() + std::chrono::seconds(60);
    int looks = 0;
    Clock::duration looking{};
    while (Clock::now() < deadline && program.running()) {
        // Found again each time: the window the program maps first need not be the one it keeps.
        const auto window = watcher.mappedWindowOf(program.pid());
        if (window) {
            const auto before = Clock::now();
            const bool shown = watcher.showsAFrame(*window);
            const auto after = Clock::now();
            ++looks;
            looking += after - before;
            if (shown)
                return Look{after - program.started(), looking / looks};
        }
        // Leaves the two of them (and the X server) the processor most of the time.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return std::nullopt;
}

double loadAverage() {
    double load = 0;
    std::ifstream("/proc/loadavg") >> load;
    return load;
}

// An unchanged launch's home per file count, warmed once and kept for the run (a launch over it changes nothing).
const orv::bench::LaunchHome& warmHome(int files) {
    static std::map<int, std::unique_ptr<orv::bench::LaunchHome>> homes;
    auto& home = homes[files];
    if (!home) {
        home = std::make_unique<orv::bench::LaunchHome>(files);
        home->warm();
    }
    return *home;
}

// Arguments: the imported files; 0 for a first launch, 1 for an unchanged one.
void BM_ProgramLaunchToFirstFrame(benchmark::State& state) {
    const int files = static_cast<int>(state.range(0));
    const bool unchanged = state.range(1) != 0;
    orv::testing::XvfbServer xvfb("1920x1080x24");
    if (!xvfb.display()) {
        state.SkipWithError("Xvfb could not be started");
        return;
    }
    const double load = loadAverage();
    Clock::duration perLook{};
    for (auto _ : state) {
        std::optional<Look> look;
        if (unchanged) {
            look = firstFrame(warmHome(files).path(), *xvfb.display());
        } else {
            state.PauseTiming();
            const orv::bench::LaunchHome fresh(files);
            state.ResumeTiming();
            look = firstFrame(fresh.path(), *xvfb.display());
        }
        if (!look) {
            state.SkipWithError("the program ended or showed no frame within a minute");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(look->toFrame).count());
        perLook = look->perLook;
    }
    state.counters["files"] = files;
    state.counters["load1"] = load;
    state.counters["lookMs"] = std::chrono::duration<double, std::milli>(perLook).count();
}
BENCHMARK(BM_ProgramLaunchToFirstFrame)
    ->ArgNames({"files", "unchanged"})
    ->Args({2'000, 0})
    ->Args({2'000, 1})
    ->Args({20'000, 0})
    ->Args({20'000, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// The first frame when the desktop portal is installed but not running yet (the first launch after a login): the
// benchmark's own session bus starts it on demand, and it takes `portal` ms before it takes its name and answers
// (-1: it never does, a portal that hangs while starting). An unchanged launch over 2,000 files; the bus and the
// portal are new for each launch.
void BM_ProgramLaunchColdPortal(benchmark::State& state) {
    const int delayMs = static_cast<int>(state.range(0));
    orv::testing::XvfbServer xvfb("1920x1080x24");
    if (!xvfb.display()) {
        state.SkipWithError("Xvfb could not be started");
        return;
    }
    const auto& home = warmHome(2'000);
    const std::string portal =
        std::string(ORV_BENCH_PORTAL) + " " + (delayMs < 0 ? std::string("hang") : std::to_string(delayMs));
    const double load = loadAverage();
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<orv::testing::EndableSessionBus> bus;
        bus.emplace(std::vector<orv::testing::ActivatableService>{{"org.freedesktop.portal.Desktop", portal}});
        state.ResumeTiming();
        if (!bus->address()) {
            state.SkipWithError("the session bus could not be started");
            return;
        }
        const auto look = firstFrame(home.path(), *xvfb.display());
        state.PauseTiming();
        bus.reset();
        state.ResumeTiming();
        if (!look) {
            state.SkipWithError("the program ended or showed no frame within a minute");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(look->toFrame).count());
    }
    state.counters["portal_ms"] = delayMs;
    state.counters["load1"] = load;
}
BENCHMARK(BM_ProgramLaunchColdPortal)
    ->ArgName("portal")
    ->Arg(400)
    ->Arg(-1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// XTest's fake input, found at run time (the build has its library but not its headers): pointer motion, buttons and
// keys as a user's, through the X server to the program's window.
class FakeInput {
  public:
    explicit FakeInput(Display* display) : display_(display), library_(dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL)) {
        if (!library_)
            return;
        motion_ = reinterpret_cast<MotionFn>(dlsym(library_, "XTestFakeMotionEvent"));
        button_ = reinterpret_cast<ButtonFn>(dlsym(library_, "XTestFakeButtonEvent"));
        key_ = reinterpret_cast<ButtonFn>(dlsym(library_, "XTestFakeKeyEvent"));
    }
    ~FakeInput() {
        if (library_)
            dlclose(library_);
    }
    FakeInput(const FakeInput&) = delete;
    FakeInput& operator=(const FakeInput&) = delete;

    bool usable() const { return motion_ && button_ && key_; }

    void moveTo(int x, int y) {
        motion_(display_, -1, x, y, 0);
        XSync(display_, False);
    }
    // Left button at (x, y) on the screen.
    void click(int x, int y) {
        moveTo(x, y);
        pause();
        button_(display_, 1, True, 0);
        XSync(display_, False);
        pause();
        button_(display_, 1, False, 0);
        XSync(display_, False);
    }
    // Presses at `from`, moves to `to` in `steps` and lets go there.
    void drag(int fromX, int fromY, int toX, int toY, int steps) {
        moveTo(fromX, fromY);
        pause();
        button_(display_, 1, True, 0);
        XSync(display_, False);
        for (int i = 1; i <= steps; ++i) {
            pause();
            moveTo(fromX + (toX - fromX) * i / steps, fromY + (toY - fromY) * i / steps);
        }
        pause();
        button_(display_, 1, False, 0);
        XSync(display_, False);
    }
    // Types plain lower-case letters, digits and spaces.
    void type(std::string_view text) {
        for (const char c : text) {
            const char name[2] = {c, 0};
            const KeySym symbol = c == ' ' ? XK_space : XStringToKeysym(name);
            const auto code = XKeysymToKeycode(display_, symbol);
            key_(display_, code, True, 0);
            key_(display_, code, False, 0);
            XSync(display_, False);
            pause();
        }
    }

    // Presses Backspace `count` times.
    void erase(std::size_t count) {
        const auto code = XKeysymToKeycode(display_, XK_BackSpace);
        for (std::size_t i = 0; i < count; ++i) {
            key_(display_, code, True, 0);
            key_(display_, code, False, 0);
            XSync(display_, False);
            pause();
        }
    }

  private:
    using MotionFn = int (*)(Display*, int, int, int, unsigned long);
    using ButtonFn = int (*)(Display*, unsigned, int, unsigned long);
    static void pause() { std::this_thread::sleep_for(std::chrono::milliseconds(30)); }

    Display* display_;
    void* library_;
    MotionFn motion_ = nullptr;
    ButtonFn button_ = nullptr;
    ButtonFn key_ = nullptr;
};

// Waits until the program and its helpers have used at most a tick of processor time over a second (or two minutes
// have passed); the program's processor seconds then, with its helpers' and its reaped helpers'.
double untilQuiet(pid_t pid) {
    double before = orv::bench::programProcessorSeconds(pid);
    for (int i = 0; i < 240; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1'000));
        const double now = orv::bench::programProcessorSeconds(pid);
        if (now - before <= 1.0 / static_cast<double>(sysconf(_SC_CLK_TCK)))
            return now;
        before = now;
    }
    return before;
}

// The peak resident memory of the program plus that of each living helper, and how many helpers live.
struct Resident {
    double programMiB = 0;
    double helpersMiB = 0;
    int helpers = 0;
};

Resident residentOf(pid_t pid) {
    Resident resident{orv::bench::peakResidentMiB(pid), 0, 0};
    for (const pid_t child : orv::host::childProcessesOf(pid)) {
        resident.helpersMiB += orv::bench::peakResidentMiB(child);
        ++resident.helpers;
    }
    return resident;
}

// Processor seconds of `sha256sum` over every imported file of the home (the files are in the page cache by then).
double sha256sumSeconds(const std::filesystem::path& home) {
    const std::string folder = (home / "imported-music").string();
    const char* argv[] = {"sh", "-c",           "cd \"$1\" && exec sha256sum -- *.nsf > /dev/null",
                          "sh", folder.c_str(), nullptr};
    pid_t pid = 0;
    if (orv::testing::spawnWithNoSignalBlocked(pid, "/bin/sh", nullptr, const_cast<char* const*>(argv), environ) != 0)
        return -1;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The middle of `values` (not empty): one launch's figure here moves by a fifth between runs of the same binary.
double medianOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Where the program's window lies on the screen.
std::optional<std::pair<int, int>> originOf(Display* display, ::Window window) {
    int x = 0, y = 0;
    ::Window child = 0;
    if (!XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child))
        return std::nullopt;
    return std::pair{x, y};
}

// One thing a user does in the window, at points of the 1280 x 800 window in English: a tab, the games' search
// field, typing into it and erasing what was typed, a drag of a list's fast scroller from its top to the window's
// foot, or a look elsewhere for longer than a tab keeps its list's work going once left (5 s).
struct Step {
    const char* name;
    enum { CLICK, TYPE, ERASE, DRAG, AWAY } what;
    int x = 0, y = 0;
    const char* text = "";
};

constexpr const char* SEARCHED = "tune 1999";
constexpr Step BROWSING[] = {
    {"consoles", Step::CLICK, 200, 35},
    {"tracks", Step::CLICK, 340, 35},
    {"favorites", Step::CLICK, 420, 35},
    {"playlist", Step::CLICK, 507, 35},
    {"games", Step::CLICK, 273, 35},
    {"search_field", Step::CLICK, 640, 123},
    {"search", Step::TYPE, 0, 0, SEARCHED},
    {"search_erased", Step::ERASE, 0, 0, SEARCHED},
    {"scroll_to_end", Step::DRAG, 1110, 175},
    {"tracks_again", Step::CLICK, 340, 35},
    {"tracks_to_end", Step::DRAG, 1110, 175},
    {"games_again", Step::CLICK, 273, 35},
    {"away", Step::AWAY},
    {"tracks_reentered", Step::CLICK, 340, 35},
};

// How many unchanged launches (and runs of `sha256sum`) give the median the launch's figures are.
constexpr int LAUNCHES = 5;

// The program over a warm home of N imported files (an unchanged launch), as a user with a big library meets it:
// the processor time of the launch until the program and its helpers go quiet (the median of LAUNCHES launches, with
// their least and most), against `sha256sum` of the same files (the median of as many runs); the peak resident memory
// (VmHWM) of the program and of its living helpers once it is quiet after the launch and after each step of browsing
// (every tab, a search, a scroll to the end of the games, then of the tracks, and the tracks entered again
// after a while away). Memory counters are MiB; `helpers_*` count the living
// helpers; `helpers_later` after the browsing and a further `idle` wait.
void BM_ProgramBigLibrary(benchmark::State& state) {
    const int files = static_cast<int>(state.range(0));
    orv::testing::XvfbServer xvfb("1280x800x24");
    if (!xvfb.display()) {
        state.SkipWithError("Xvfb could not be started");
        return;
    }
    const auto& home = warmHome(files);
    Display* display = XOpenDisplay(xvfb.display()->c_str());
    if (!display) {
        state.SkipWithError("no connection to Xvfb");
        return;
    }
    FakeInput input(display);
    if (!input.usable()) {
        XCloseDisplay(display);
        state.SkipWithError("XTest's library could not be loaded");
        return;
    }
    const double load = loadAverage();
    for (auto _ : state) {
        {
            // A launch to its quiet end first: the page cache holds the files from here on, and whatever a launch
            // keeps for the next one is kept.
            const Program first(home.path(), *xvfb.display());
            untilQuiet(first.pid());
        }
        // Unchanged launches to their quiet ends; the last one, measured the same way, is then browsed.
        std::vector<double> launches;
        for (int i = 1; i < LAUNCHES; ++i) {
            const Program again(home.path(), *xvfb.display());
            launches.push_back(untilQuiet(again.pid()));
        }
        WindowWatcher watcher(*xvfb.display());
        Program program(home.path(), *xvfb.display());
        std::optional<::Window> window;
        for (int i = 0; i < 3'000 && !window && program.running(); ++i) {
            window = watcher.mappedWindowOf(program.pid());
            if (!window)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        const auto origin = window ? originOf(display, *window) : std::nullopt;
        if (!origin) {
            state.SkipWithError("the program's window was not found");
            break;
        }
        launches.push_back(untilQuiet(program.pid()));
        const auto launched = residentOf(program.pid());
        const double launchSeconds = medianOf(launches);
        state.counters["launch_cpu_s"] = launchSeconds;
        state.counters["launch_cpu_min_s"] = *std::min_element(launches.begin(), launches.end());
        state.counters["launch_cpu_max_s"] = *std::max_element(launches.begin(), launches.end());
        state.counters["launch_mb"] = launched.programMiB;
        state.counters["launch_helpers_mb"] = launched.helpersMiB;
        state.counters["helpers_launch"] = launched.helpers;
        Resident last = launched;
        for (const Step& step : BROWSING) {
            const int x = origin->first + step.x, y = origin->second + step.y;
            if (step.what == Step::CLICK)
                input.click(x, y);
            else if (step.what == Step::TYPE)
                input.type(step.text);
            else if (step.what == Step::ERASE)
                input.erase(std::strlen(step.text));
            else if (step.what == Step::AWAY)
                std::this_thread::sleep_for(std::chrono::seconds(7));
            else
                input.drag(x, y, x, origin->second + 790, 20);
            untilQuiet(program.pid());
            last = residentOf(program.pid());
            state.counters[std::string(step.name) + "_mb"] = last.programMiB + last.helpersMiB;
        }
        state.counters["browsed_mb"] = last.programMiB + last.helpersMiB;
        // What the program holds now: its own heap and stacks, and the pages of files it maps (fonts, the bundle).
        state.counters["now_anon_mb"] = orv::bench::statusMiB(program.pid(), "RssAnon");
        state.counters["now_file_mb"] = orv::bench::statusMiB(program.pid(), "RssFile");
        state.counters["helpers_browsed"] = last.helpers;
        std::this_thread::sleep_for(std::chrono::seconds(state.range(1)));
        state.counters["helpers_later"] = static_cast<double>(orv::host::childProcessesOf(program.pid()).size());
        std::vector<double> hashings;
        for (int i = 0; i < LAUNCHES; ++i)
            hashings.push_back(sha256sumSeconds(home.path()));
        state.counters["sha256sum_cpu_s"] = medianOf(hashings);
        state.counters["launch_cpu_vs_sha256sum"] = launchSeconds / state.counters["sha256sum_cpu_s"];
    }
    XCloseDisplay(display);
    state.counters["files"] = files;
    state.counters["load1"] = load;
}
BENCHMARK(BM_ProgramBigLibrary)
    ->ArgNames({"files", "idle"})
    ->Args({2'000, 70})
    ->Args({20'000, 70})
    ->Args({45'000, 70})
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

}  // namespace
