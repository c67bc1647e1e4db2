#pragma once

#include <cstdint>
#include <string>

#include "ui/input/PointerEvent.hpp"

namespace orv::ui::input {

// The keys the toolkit tells apart; every other key is UNKNOWN. Letters and digits by their place on the keyboard
// layout in use (what the key types without modifiers).
enum class Key : uint8_t {
    UNKNOWN,
    // clang-format off
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    DIGIT_0, DIGIT_1, DIGIT_2, DIGIT_3, DIGIT_4, DIGIT_5, DIGIT_6, DIGIT_7, DIGIT_8, DIGIT_9,
    // clang-format on
    ENTER,
    NUMPAD_ENTER,
    ESCAPE,
    // The system's back key (a keyboard's or remote's "AC Back").
    BACK,
    TAB,
    SPACE,
    BACKSPACE,
    DELETE,
    INSERT,
    LEFT,
    RIGHT,
    UP,
    DOWN,
    HOME,
    END,
    PAGE_UP,
    PAGE_DOWN,
    // A keyboard's media keys.
    MEDIA_PLAY_PAUSE,
    MEDIA_STOP,
    MEDIA_NEXT,
    MEDIA_PREVIOUS,
    // The "/" key, also the keypad's.
    SLASH,
};

enum class KeyEventType : uint8_t { DOWN, UP };

// One press or release of a key; a held key repeats its DOWN with `repeat` set.
struct KeyEvent {
    Key key = Key::UNKNOWN;
    KeyEventType type = KeyEventType::DOWN;
    // `ctrl` is the primary shortcut modifier (Ctrl+C copies).
    KeyboardModifiers modifiers{};
    bool repeat = false;
    bool operator==(const KeyEvent&) const = default;

    bool isDown() const { return type == KeyEventType::DOWN; }
};

// Text from the keyboard or an input method for the focused text field: committed text is typed; composing text
// is an input method's composition under way (shown in place, not yet part of the text; an empty one ends it),
// with the composition's own cursor in UTF-16 units.
struct TextInputEvent {
    enum class Kind : uint8_t { COMMIT, COMPOSE };
    Kind kind = Kind::COMMIT;
    std::string text{};
    int cursor = 0;
    bool operator==(const TextInputEvent&) const = default;
};

}  // namespace orv::ui::input
