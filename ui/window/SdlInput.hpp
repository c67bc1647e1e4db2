#pragma once

#include <optional>
#include <string>

#include "ui/input/Clipboard.hpp"
#include "ui/input/KeyEvent.hpp"
#include "ui/input/TextInputService.hpp"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_KeyboardEvent;

namespace orv::ui::window {

// An SDL key event as the toolkit's.
input::KeyEvent toKeyEvent(const SDL_KeyboardEvent& event);

// The number of UTF-16 units of the first `codePoints` code points of `utf8` (SDL counts an input method's cursor
// in code points).
int utf16Cursor(const std::string& utf8, int codePoints);

// The system clipboard through SDL.
class SdlClipboard final : public input::Clipboard {
  public:
    std::optional<std::string> text() override;
    void setText(const std::string& text) override;
};

// SDL's text input: on while a text field is focused, with the caret rectangle (scene pixels) turned into window
// coordinates for the input method's candidate window.
class SdlTextInputService final : public input::TextInputService {
  public:
    SdlTextInputService(SDL_Window* window, SDL_Renderer* renderer) : window_(window), renderer_(renderer) {}
    void startInput() override;
    void stopInput() override;
    void setCaretRect(const unit::IntRect& rect) override;

  private:
    SDL_Window* window_;
    SDL_Renderer* renderer_;
};

}  // namespace orv::ui::window
