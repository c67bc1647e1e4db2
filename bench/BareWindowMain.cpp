// The least a window can do to show a playing position, for the play-cost benchmark to set the program's shown cost
// beside: a 1280x800 SDL window on the display in $DISPLAY that, on every wake by a thread of its own 250 ms apart (a
// position report), moves a 6-pixel-high bar by one pixel column and shows that column the way the program's window
// does: written into its picture, copied into a streaming texture of SDL's software renderer, copied to the window's
// surface and sent with SDL_UpdateWindowSurfaceRects. Its main thread sleeps as the program's does, on an eventfd
// and the display connection after pumping SDL's events. It runs until it is ended (SIGTERM), and two minutes at
// most.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr int WIDTH = 1280;
constexpr int HEIGHT = 800;
constexpr int BAR_TOP = 769;
constexpr int BAR_HEIGHT = 6;

void ring(int counter) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(counter, &one, sizeof one);
}

}  // namespace

int main() {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    ::alarm(120);
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return 1;
    SDL_Window* window = SDL_CreateWindow("Bare window", 0, 0, WIDTH, HEIGHT, SDL_WINDOW_SHOWN);
    SDL_Renderer* renderer = window != nullptr ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
    SDL_Texture* texture = renderer != nullptr ? SDL_CreateTexture(renderer, SDL_GetWindowPixelFormat(window),
                                                                   SDL_TEXTUREACCESS_STREAMING, WIDTH, HEIGHT)
                                               : nullptr;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (texture == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
        return 1;
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    std::vector<std::uint32_t> picture(static_cast<size_t>(WIDTH) * HEIGHT, 0xff202020);
    SDL_UpdateTexture(texture, nullptr, picture.data(), WIDTH * 4);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);

    const int counter = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    const int connection = ConnectionNumber(info.info.x11.display);
    std::thread reports([counter] {
        auto due = std::chrono::steady_clock::now();
        for (;;) {
            due += std::chrono::milliseconds(250);
            std::this_thread::sleep_until(due);
            ring(counter);
        }
    });
    reports.detach();

    int column = 0;
    for (;;) {
        SDL_PumpEvents();
        SDL_Event event;
        while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        }
        pollfd watched[2] = {{counter, POLLIN, 0}, {connection, POLLIN, 0}};
        if (poll(watched, 2, -1) <= 0)
            continue;
        if ((watched[1].revents & POLLIN) != 0)
            SDL_PumpEvents();
        if ((watched[0].revents & POLLIN) == 0)
            continue;
        std::uint64_t rings = 0;
        [[maybe_unused]] const ssize_t got = read(counter, &rings, sizeof rings);
        for (int y = BAR_TOP; y < BAR_TOP + BAR_HEIGHT; ++y)
            picture[static_cast<size_t>(y) * WIDTH + static_cast<size_t>(column)] = 0xffffa040;
        const SDL_Rect area{column, BAR_TOP, 1, BAR_HEIGHT};
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(texture, &area, &pixels, &pitch) == 0) {
            for (int row = 0; row < BAR_HEIGHT; ++row)
                std::memcpy(static_cast<std::uint8_t*>(pixels) + static_cast<ptrdiff_t>(row) * pitch,
                            &picture[static_cast<size_t>(BAR_TOP + row) * WIDTH + static_cast<size_t>(column)], 4);
            SDL_UnlockTexture(texture);
        }
        SDL_RenderCopy(renderer, texture, &area, &area);
        SDL_RenderFlush(renderer);
        SDL_UpdateWindowSurfaceRects(window, &area, 1);
        column = (column + 1) % WIDTH;
    }
}
