// The program seen from outside: from the exec of the built `orveltide` (the binary the install copies; the build
// tree has the installed layout, so it finds the bundle and the decoder helper as installed) to the first
// non-blank frame of its window on an Xvfb of the benchmark's own, with N imported files: a first launch (no
// catalog yet, the welcome not shown) and an unchanged launch (a home a first launch has finished). The program
// runs with SDL's dummy audio and inherits the benchmark's session bus, if any (run it in dbus-run-session, as for
// BM_LaunchToFirstFrame). Each row runs three times and reports the median among its aggregates; counters give the
// load average at its start and the cost of one look at the window (about the figure's resolution).
#include <benchmark/benchmark.h>

#include <signal.h>
#include <spawn.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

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
#include "testing/RunProgram.hpp"
#include "testing/XvfbServer.hpp"

// Last: Xlib's macros (None, Status, Bool) would clash with names in the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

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

}  // namespace
