#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <ostream>
#include <string_view>

namespace orv::core::model {

// The consoles whose music the catalog holds. Frozen: entries are stored and exchanged by name, and walks over
// all consoles go in this order.
enum class Console { NES, MSX, MASTER_SYSTEM, PC_ENGINE, MEGA_DRIVE, GAME_BOY, GAME_GEAR, SNES, GAME_BOY_ADVANCE };

// Every console in declaration order; a console's ordinal is its index here.
inline constexpr std::array<Console, 9> CONSOLES{
    Console::NES,      Console::MSX,       Console::MASTER_SYSTEM, Console::PC_ENGINE,        Console::MEGA_DRIVE,
    Console::GAME_BOY, Console::GAME_GEAR, Console::SNES,          Console::GAME_BOY_ADVANCE,
};

inline constexpr std::array<std::string_view, 9> CONSOLE_NAMES{
    "NES", "MSX", "MASTER_SYSTEM", "PC_ENGINE", "MEGA_DRIVE", "GAME_BOY", "GAME_GEAR", "SNES", "GAME_BOY_ADVANCE",
};

constexpr int ordinal(Console console) {
    return static_cast<int>(console);
}
constexpr std::string_view nameOf(Console console) {
    return CONSOLE_NAMES[static_cast<std::size_t>(console)];
}

// The entry whose name is exactly `name` (case matters); nothing for any other text.
constexpr std::optional<Console> consoleNamed(std::string_view name) {
    for (std::size_t i = 0; i < CONSOLE_NAMES.size(); ++i) {
        if (CONSOLE_NAMES[i] == name)
            return CONSOLES[i];
    }
    return std::nullopt;
}

inline std::ostream& operator<<(std::ostream& out, Console console) {
    return out << nameOf(console);
}

}  // namespace orv::core::model
