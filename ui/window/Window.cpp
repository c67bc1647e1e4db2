// Window: one SDL window, its renderer and streaming texture, and the scene shown in it.
//
// States: open (turns run) and closed (SDL_QUIT, the window's close button or close(); runOnce returns false, the
// content's lifecycle is DESTROYED). While open, the lifecycle follows SDL's window events: shown or hidden and
// minimised, focus gained or lost. handle() hands each event to the handler of its kind.
// A turn (runOnce) runs the dispatcher's due work, waits (EventWait) for at most the time to the next timer or frame
// (no wait when something is invalid or a picture waits to be shown; no time limit when nothing is due, so an
// idle window costs nothing until an event, a post or a timer), turns every event into input, runs the
// work that caused, then renders if the scene needs a frame (animations at most every FRAME_INTERVAL_MS) and
// presents only when a drawing damaged something or the window was exposed. Size changes resize the canvas to the
// renderer's pixel size; the texture follows at the next present.
#include "ui/window/Window.hpp"

#include <SDL.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "ui/window/EventWait.hpp"
#include "ui/window/WindowPlacement.hpp"
#include "ui/window/X11Properties.hpp"

namespace orv::ui::window {

namespace {

constexpr int64_t FRAME_INTERVAL_MS = 16;
// Touch fingers get pointer ids above the mouse's (0).
constexpr int64_t FIRST_FINGER_ID = 1;

std::runtime_error sdlError(const std::string& what) {
    return std::runtime_error(what + ": " + SDL_GetError());
}

int densityOf(SDL_Window* window) {
    float ddpi = 0.f;
    int display = SDL_GetWindowDisplayIndex(window);
    if (display >= 0 && SDL_GetDisplayDPI(display, &ddpi, nullptr, nullptr) == 0 && ddpi > 0.f)
        return std::max(1, static_cast<int>(std::lround(ddpi / 96.f)));
    return 1;
}

}  // namespace

std::optional<int64_t> turnWaitMs(int64_t nowMs, const TurnDue& due) {
    if (due.workWaiting)
        return 0;
    std::optional<int64_t> wait;
    for (const auto& at : {due.frameAtMs, due.timerAtMs})
        if (at)
            wait = std::min(wait.value_or(*at - nowMs), *at - nowMs);
    if (due.limitMs)
        wait = std::min(wait.value_or(*due.limitMs), *due.limitMs);
    if (wait)
        wait = std::max<int64_t>(0, *wait);
    return wait;
}

void Window::wakeUp() {
    EventWait::ring();
}

Window::Window(std::shared_ptr<platform::concurrent::MainDispatcher> main, WindowOptions options)
    : main_(std::move(main)), options_(std::move(options)) {
    // Long input-method compositions come whole (SDL_TEXTEDITING_EXT) rather than cut at 32 bytes.
    SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
    // A window surface in the X server's shared memory, not a texture of a GL renderer (SDL's choice on Linux).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        throw sdlError("Could not start SDL video");
    ScreenRect place{static_cast<int>(SDL_WINDOWPOS_CENTERED), static_cast<int>(SDL_WINDOWPOS_CENTERED), options_.width,
                     options_.height};
    SDL_Rect usable{};
    if (options_.fitToScreen && SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0)
        place = firstWindowPlace({usable.x, usable.y, usable.w, usable.h}, options_.width, options_.height,
                                 options_.minimumWidth, options_.minimumHeight);
    window_ = SDL_CreateWindow(options_.title.c_str(), place.x, place.y, place.width, place.height,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
        auto error = sdlError("Could not open a window");
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        throw error;
    }
    if (options_.minimumWidth > 0 || options_.minimumHeight > 0)
        SDL_SetWindowMinimumSize(window_, options_.minimumWidth, options_.minimumHeight);
    // The canvas is drawn in memory, so SDL's software renderer over the X server's shared-memory image is all a
    // present needs; a GL renderer first loads and starts a GL driver (with Mesa's software GL about as long again
    // as the rest of the launch) and then draws the whole window for every frame. The variables SDL_RENDER_DRIVER
    // and SDL_FRAMEBUFFER_ACCELERATION still choose otherwise.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_)
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) {
        auto error = sdlError("Could not create a renderer");
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        throw error;
    }
    wait_ = std::make_unique<EventWait>(window_);
    SDL_RendererInfo info{};
    keepsItsPicture_ = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    unit::Density density{options_.density.value_or(densityOf(window_)), options_.fontScale};
    scene_ = std::make_unique<layout::ComposeScene>(main_,
                                                    layout::SceneOptions{width, height, density, options_.background});
    pointers_ = std::make_unique<input::PointerInputDispatcher>(*scene_);
    // SDL starts with text input on; it runs only while a text field is focused.
    SDL_StopTextInput();
    textInput_ = std::make_unique<SdlTextInputService>(window_, renderer_);
    focus_ = std::make_unique<input::FocusManager>(textInput_.get());
    keys_ = std::make_unique<input::KeyInputDispatcher>(*scene_, *focus_, environment_.backDispatcher());
    uint32_t flags = SDL_GetWindowFlags(window_);
    environment_.windowLifecycle().setShown((flags & SDL_WINDOW_SHOWN) != 0 && (flags & SDL_WINDOW_MINIMIZED) == 0);
    environment_.windowLifecycle().setFocused((flags & SDL_WINDOW_INPUT_FOCUS) != 0);
}

void Window::close() {
    open_ = false;
    environment_.windowLifecycle().close();
}

void Window::raise() {
    SDL_ShowWindow(window_);
    SDL_RestoreWindow(window_);
    SDL_RaiseWindow(window_);
}

void Window::hide() {
    SDL_HideWindow(window_);
    environment_.windowLifecycle().setShown(false);
}

Window::~Window() {
    close();
    keys_.reset();
    pointers_.reset();
    scene_.reset();
    environment_.viewModelStore().clear();
    focus_.reset();
    // Let the cancelled gestures and effects unwind while their dispatcher still runs here.
    main_->runPending();
    if (texture_)
        SDL_DestroyTexture(texture_);
    wait_.reset();
    SDL_DestroyRenderer(renderer_);
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void Window::setContent(std::function<void()> content) {
    scene_->setContent([this, content = std::move(content)] {
        environment_.provideLocals([this, &content] {
            runtime::CompositionLocalProvider(
                {input::LocalFocusManager.provides(focus_.get()), input::LocalClipboard.provides(&clipboard_),
                 input::LocalWindowKeyHandlers.provides(&keys_->windowKeys())},
                content);
        });
    });
}

void Window::run() {
    while (runOnce()) {
    }
}

bool Window::runOnce(std::optional<int64_t> maxWaitMs) {
    main_->runPending();
    int64_t now = main_->clock().nowMs();
    TurnDue due{.workWaiting = scene_->hasInvalidations() || presentNeeded_,
                .timerAtMs = main_->nextTimerAtMs(),
                .limitMs = maxWaitMs};
    if (scene_->needsFrame())
        due.frameAtMs = lastFrameMs_ + FRAME_INTERVAL_MS;
    const std::optional<int64_t> wait = turnWaitMs(now, due);
    SDL_Event event;
    // Nothing due: the loop sleeps until an event or a post from any thread (wakeUp()).
    bool got = wait_->first(
        event, wait ? std::optional<int>(static_cast<int>(std::min<int64_t>(*wait, INT_MAX))) : std::nullopt);
    while (got) {
        handle(event);
        if (eventHook_)
            eventHook_(event);
        got = wait_->next(event);
    }
    main_->runPending();
    if (!open_)
        return false;
    now = main_->clock().nowMs();
    bool animating = !scene_->hasInvalidations() && scene_->needsFrame();
    if (scene_->needsFrame() && (!animating || now >= lastFrameMs_ + FRAME_INTERVAL_MS)) {
        lastFrameMs_ = now;
        // A drawing that damaged nothing (a state written with what it showed already) shows nothing new: the
        // window is not sent again.
        if (scene_->render(now) && !scene_->lastDamage().isEmpty()) {
            presentNeeded_ = true;
            addUploadArea(scene_->lastDamage());
        }
    }
    if (presentNeeded_)
        present();
    return open_;
}

input::Offset Window::toPixels(float x, float y) const {
    int windowWidth = 0, windowHeight = 0;
    SDL_GetWindowSize(window_, &windowWidth, &windowHeight);
    const auto& canvas = scene_->canvas();
    float sx = windowWidth > 0 ? static_cast<float>(canvas.width()) / static_cast<float>(windowWidth) : 1.f;
    float sy = windowHeight > 0 ? static_cast<float>(canvas.height()) / static_cast<float>(windowHeight) : 1.f;
    return {x * sx, y * sy};
}

void Window::handle(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            close();
            break;
        case SDL_WINDOWEVENT:
            handleWindowEvent(event.window);
            break;
        case SDL_MOUSEMOTION:
            handleMouseMotion(event.motion);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            handleMouseButton(event.button);
            break;
        case SDL_MOUSEWHEEL:
            handleMouseWheel(event.wheel);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            handleFinger(event.tfinger);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            handleKey(event);
            break;
        case SDL_TEXTINPUT:
        case SDL_TEXTEDITING:
        case SDL_TEXTEDITING_EXT:
            handleTextInput(event);
            break;
        default:
            break;
    }
}

void Window::handleKey(const SDL_Event& event) {
    keys_->sendKey(toKeyEvent(event.key));
}

void Window::handleTextInput(const SDL_Event& event) {
    using Kind = input::TextInputEvent::Kind;
    switch (event.type) {
        case SDL_TEXTINPUT:
            keys_->sendText({Kind::COMMIT, event.text.text, 0});
            break;
        case SDL_TEXTEDITING: {
            std::string text = event.edit.text;
            keys_->sendText({Kind::COMPOSE, text, utf16Cursor(text, event.edit.start)});
            break;
        }
        case SDL_TEXTEDITING_EXT: {
            // The text is SDL's to free once read.
            std::string text = event.editExt.text ? event.editExt.text : "";
            SDL_free(event.editExt.text);
            keys_->sendText({Kind::COMPOSE, text, utf16Cursor(text, event.editExt.start)});
            break;
        }
        default:
            break;
    }
}

void Window::handleWindowEvent(const SDL_WindowEvent& event) {
    auto& lifecycle = environment_.windowLifecycle();
    switch (event.event) {
        case SDL_WINDOWEVENT_CLOSE:
            close();
            break;
        case SDL_WINDOWEVENT_LEAVE:
            pointers_->leave(main_->clock().nowMs());
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            // A new size gives the renderer a new window surface: the next present copies the whole picture.
            uploadAll_ = true;
            syncSize();
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            presentNeeded_ = true;
            break;
        // Off screen (hidden or minimised) the content is CREATED: its flow collection stops until shown again.
        case SDL_WINDOWEVENT_HIDDEN:
        case SDL_WINDOWEVENT_MINIMIZED:
            lifecycle.setShown(false);
            break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            lifecycle.setShown(true);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            lifecycle.setFocused(true);
            focus_->windowFocusChanged(true);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            lifecycle.setFocused(false);
            focus_->windowFocusChanged(false);
            break;
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
            if (!options_.density)
                scene_->setDensity({densityOf(window_), options_.fontScale});
            break;
        default:
            break;
    }
}

void Window::handleMouseMotion(const SDL_MouseMotionEvent& event) {
    if (event.which == SDL_TOUCH_MOUSEID)
        return;
    pointers_->send({input::PointerEventType::MOVE,
                     {0},
                     input::PointerType::MOUSE,
                     toPixels(static_cast<float>(event.x), static_cast<float>(event.y)),
                     (event.state & SDL_BUTTON_LMASK) != 0,
                     main_->clock().nowMs(),
                     {},
                     keyboardModifiers()});
}

void Window::handleMouseButton(const SDL_MouseButtonEvent& event) {
    if (event.which == SDL_TOUCH_MOUSEID)
        return;
    bool down = event.type == SDL_MOUSEBUTTONDOWN;
    if (event.button == SDL_BUTTON_X1) {
        if (down)
            environment_.backDispatcher().onBackPressed();
    } else if (event.button == SDL_BUTTON_LEFT) {
        pointers_->send({down ? input::PointerEventType::PRESS : input::PointerEventType::RELEASE,
                         {0},
                         input::PointerType::MOUSE,
                         toPixels(static_cast<float>(event.x), static_cast<float>(event.y)),
                         down,
                         main_->clock().nowMs(),
                         {},
                         keyboardModifiers()});
    }
}

input::KeyboardModifiers Window::keyboardModifiers() {
    SDL_Keymod mod = SDL_GetModState();
    return {(mod & KMOD_SHIFT) != 0, (mod & KMOD_CTRL) != 0, (mod & KMOD_ALT) != 0, (mod & KMOD_GUI) != 0};
}

void Window::handleMouseWheel(const SDL_MouseWheelEvent& event) {
    if (event.which == SDL_TOUCH_MOUSEID)
        return;
    uint32_t buttons = SDL_GetMouseState(nullptr, nullptr);
    float flip = event.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.f : 1.f;
    // SDL counts up (away from the user) as positive; scrolling down is positive here.
    input::Offset delta{flip * event.preciseX, -flip * event.preciseY};
    pointers_->send({input::PointerEventType::SCROLL,
                     {0},
                     input::PointerType::MOUSE,
                     toPixels(static_cast<float>(event.mouseX), static_cast<float>(event.mouseY)),
                     (buttons & SDL_BUTTON_LMASK) != 0,
                     main_->clock().nowMs(),
                     delta,
                     keyboardModifiers()});
}

void Window::handleFinger(const SDL_TouchFingerEvent& event) {
    const auto& canvas = scene_->canvas();
    input::Offset at{event.x * static_cast<float>(canvas.width()), event.y * static_cast<float>(canvas.height())};
    input::PointerEventType type = event.type == SDL_FINGERDOWN ? input::PointerEventType::PRESS
                                   : event.type == SDL_FINGERUP ? input::PointerEventType::RELEASE
                                                                : input::PointerEventType::MOVE;
    pointers_->send({type,
                     {FIRST_FINGER_ID + static_cast<int64_t>(event.fingerId)},
                     input::PointerType::TOUCH,
                     at,
                     event.type != SDL_FINGERUP,
                     main_->clock().nowMs(),
                     {}});
}

void Window::syncSize() {
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    if (width == scene_->canvas().width() && height == scene_->canvas().height())
        return;
    scene_->resize(width, height);
}

void Window::addUploadArea(const unit::IntRect& damage) {
    if (damage.isEmpty())
        return;
    if (uploadArea_.isEmpty()) {
        uploadArea_ = damage;
        return;
    }
    uploadArea_ = {std::min(uploadArea_.left, damage.left), std::min(uploadArea_.top, damage.top),
                   std::max(uploadArea_.right, damage.right), std::max(uploadArea_.bottom, damage.bottom)};
}

void Window::upload(const graphics::ImageBitmap& image, const unit::IntRect& area) {
    const auto width = static_cast<size_t>(image.width());
    const uint8_t* from =
        image.rgba().data() + (static_cast<size_t>(area.top) * width + static_cast<size_t>(area.left)) * 4;
    SDL_Rect rect{area.left, area.top, area.width(), area.height()};
    if (textureFormat_ == SDL_PIXELFORMAT_RGBA32) {
        SDL_UpdateTexture(texture_, &rect, from, image.width() * 4);
        return;
    }
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, &rect, &pixels, &pitch) != 0)
        throw sdlError("Could not update the window's texture");
    const auto columns = static_cast<size_t>(area.width());
    for (int row = 0; row < area.height(); ++row) {
        const uint8_t* __restrict in = from + static_cast<size_t>(row) * width * 4;
        uint8_t* __restrict out = static_cast<uint8_t*>(pixels) + static_cast<ptrdiff_t>(row) * pitch;
        // R, G, B, A in memory becomes B, G, R, A: the byte order of the window's 32-bit words. Whole words at a
        // time, which the compiler turns into vector instructions.
        for (size_t x = 0; x < columns; ++x) {
            uint32_t pixel = 0;
            std::memcpy(&pixel, in + x * 4, 4);
            pixel = (pixel & 0xFF00FF00u) | ((pixel & 0xFFu) << 16) | ((pixel >> 16) & 0xFFu);
            std::memcpy(out + x * 4, &pixel, 4);
        }
    }
    SDL_UnlockTexture(texture_);
}

void Window::present() {
    presentNeeded_ = false;
    const auto& image = scene_->canvas().image();
    if (image.width() <= 0 || image.height() <= 0)
        return;
    if (!texture_ || textureWidth_ != image.width() || textureHeight_ != image.height()) {
        if (texture_)
            SDL_DestroyTexture(texture_);
        // In the window's own layout when it is one of the two 32-bit ones with red and blue swapped from the
        // canvas's (the usual X11 visual), so that copying it to the window's surface is a plain copy of rows
        // rather than SDL's pixel by pixel conversion; else RGBA32 (R, G, B, A in memory whatever the byte
        // order: the canvas's layout), which SDL converts.
        const Uint32 windowFormat = SDL_GetWindowPixelFormat(window_);
        textureFormat_ = windowFormat == SDL_PIXELFORMAT_RGB888 || windowFormat == SDL_PIXELFORMAT_ARGB8888
                             ? windowFormat
                             : static_cast<Uint32>(SDL_PIXELFORMAT_RGBA32);
        texture_ =
            SDL_CreateTexture(renderer_, textureFormat_, SDL_TEXTUREACCESS_STREAMING, image.width(), image.height());
        if (!texture_)
            throw sdlError("Could not create the window's texture");
        // The canvas is opaque where it shows: copied as it is, not blended over what the target held.
        SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
        textureWidth_ = image.width();
        textureHeight_ = image.height();
        uploadAll_ = true;
    }
    unit::IntRect whole{0, 0, image.width(), image.height()};
    unit::IntRect area = uploadAll_ ? whole : uploadArea_.intersect(whole);
    SDL_Rect rect{area.left, area.top, area.width(), area.height()};
    if (!area.isEmpty())
        upload(image, area);
    uploadAll_ = false;
    uploadArea_ = {};
    if (!keepsItsPicture_) {
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
        SDL_RenderPresent(renderer_);
    } else if (!area.isEmpty() && area != whole) {
        // The software renderer's target is the window surface, which keeps what was copied to it: only the
        // changed area is copied, and only that area goes to the display (the X server copies a frame's changes,
        // not the whole window).
        SDL_RenderCopy(renderer_, texture_, &rect, &rect);
        SDL_RenderFlush(renderer_);
        SDL_UpdateWindowSurfaceRects(window_, &rect, 1);
    } else {
        // A new size or the first frame (the whole canvas), or an exposure (nothing changed): the whole surface.
        if (!area.isEmpty())
            SDL_RenderCopy(renderer_, texture_, &rect, &rect);
        SDL_RenderPresent(renderer_);
    }
    ++presented_;
}

std::optional<std::uint64_t> Window::x11WindowId() const {
    return x11WindowOf(window_);
}

void Window::setThemeVariant(bool dark) {
    setX11ThemeVariant(window_, dark);
}

graphics::ImageBitmap Window::screenshot() {
    if (!texture_)
        return {};
    int outputWidth = 0, outputHeight = 0;
    SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight);
    int width = std::min(outputWidth, textureWidth_), height = std::min(outputHeight, textureHeight_);
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_Rect area{0, 0, width, height};
    if (SDL_RenderReadPixels(renderer_, &area, SDL_PIXELFORMAT_RGBA32, rgba.data(), width * 4) != 0)
        throw sdlError("Could not read the window's pixels");
    return graphics::ImageBitmap(width, height, std::move(rgba));
}

}  // namespace orv::ui::window
