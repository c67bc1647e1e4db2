#include "ui/window/SdlInput.hpp"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "platform/text/Utf16.hpp"
#include "platform/text/Utf8.hpp"

namespace orv::ui::window {

namespace {

input::Key toKey(SDL_Keycode code) {
    using input::Key;
    if (code >= SDLK_a && code <= SDLK_z)
        return static_cast<Key>(static_cast<int>(Key::A) + (code - SDLK_a));
    if (code >= SDLK_0 && code <= SDLK_9)
        return static_cast<Key>(static_cast<int>(Key::DIGIT_0) + (code - SDLK_0));
    switch (code) {
        case SDLK_RETURN:
            return Key::ENTER;
        case SDLK_KP_ENTER:
            return Key::NUMPAD_ENTER;
        case SDLK_ESCAPE:
            return Key::ESCAPE;
        case SDLK_AC_BACK:
            return Key::BACK;
        case SDLK_TAB:
            return Key::TAB;
        case SDLK_SPACE:
            return Key::SPACE;
        case SDLK_BACKSPACE:
            return Key::BACKSPACE;
        case SDLK_DELETE:
            return Key::DELETE;
        case SDLK_INSERT:
            return Key::INSERT;
        case SDLK_LEFT:
            return Key::LEFT;
        case SDLK_RIGHT:
            return Key::RIGHT;
        case SDLK_UP:
            return Key::UP;
        case SDLK_DOWN:
            return Key::DOWN;
        case SDLK_HOME:
            return Key::HOME;
        case SDLK_END:
            return Key::END;
        case SDLK_PAGEUP:
            return Key::PAGE_UP;
        case SDLK_PAGEDOWN:
            return Key::PAGE_DOWN;
        case SDLK_AUDIOPLAY:
            return Key::MEDIA_PLAY_PAUSE;
        case SDLK_AUDIOSTOP:
            return Key::MEDIA_STOP;
        case SDLK_AUDIONEXT:
            return Key::MEDIA_NEXT;
        case SDLK_AUDIOPREV:
            return Key::MEDIA_PREVIOUS;
        case SDLK_SLASH:
        case SDLK_KP_DIVIDE:
            return Key::SLASH;
        default:
            return Key::UNKNOWN;
    }
}

}  // namespace

input::KeyEvent toKeyEvent(const SDL_KeyboardEvent& event) {
    Uint16 mod = event.keysym.mod;
    return {toKey(event.keysym.sym),
            event.type == SDL_KEYDOWN ? input::KeyEventType::DOWN : input::KeyEventType::UP,
            {(mod & KMOD_SHIFT) != 0, (mod & KMOD_CTRL) != 0, (mod & KMOD_ALT) != 0, (mod & KMOD_GUI) != 0},
            event.repeat != 0};
}

int utf16Cursor(const std::string& utf8, int codePoints) {
    int units = 0;
    int seen = 0;
    platform::text::forEachCodePoint(utf8, [&](char32_t c) {
        if (seen++ < codePoints)
            units += c > 0xFFFF ? 2 : 1;
    });
    return units;
}

std::optional<std::string> SdlClipboard::text() {
    if (!SDL_HasClipboardText())
        return std::nullopt;
    char* text = SDL_GetClipboardText();
    if (!text)
        return std::nullopt;
    std::string copy(text);
    SDL_free(text);
    return copy;
}

void SdlClipboard::setText(const std::string& text) {
    SDL_SetClipboardText(text.c_str());
}

void SdlTextInputService::startInput() {
    SDL_StartTextInput();
}

void SdlTextInputService::stopInput() {
    SDL_StopTextInput();
}

void SdlTextInputService::setCaretRect(const unit::IntRect& rect) {
    int windowWidth = 0, windowHeight = 0, pixelWidth = 0, pixelHeight = 0;
    SDL_GetWindowSize(window_, &windowWidth, &windowHeight);
    SDL_GetRendererOutputSize(renderer_, &pixelWidth, &pixelHeight);
    double sx = pixelWidth > 0 ? static_cast<double>(windowWidth) / pixelWidth : 1.0;
    double sy = pixelHeight > 0 ? static_cast<double>(windowHeight) / pixelHeight : 1.0;
    SDL_Rect area{static_cast<int>(std::floor(rect.left * sx)), static_cast<int>(std::floor(rect.top * sy)),
                  std::max(1, static_cast<int>(std::ceil(rect.width() * sx))),
                  std::max(1, static_cast<int>(std::ceil(rect.height() * sy)))};
    SDL_SetTextInputRect(&area);
}

}  // namespace orv::ui::window
