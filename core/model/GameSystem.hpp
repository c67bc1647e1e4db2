#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <ostream>
#include <string_view>

#include "core/model/Console.hpp"

namespace orv::core::model {

// The systems a game is catalogued under. Frozen: stored by name in catalog.db and in manifests.
enum class GameSystem { NES, FDS, SNES, GB, GBC, GBA, SMS, MD, PCE, GG, MSX, MSX2 };

inline constexpr std::array<GameSystem, 12> GAME_SYSTEMS{
    GameSystem::NES, GameSystem::FDS, GameSystem::SNES, GameSystem::GB, GameSystem::GBC, GameSystem::GBA,
    GameSystem::SMS, GameSystem::MD,  GameSystem::PCE,  GameSystem::GG, GameSystem::MSX, GameSystem::MSX2,
};

inline constexpr std::array<std::string_view, 12> GAME_SYSTEM_NAMES{
    "NES", "FDS", "SNES", "GB", "GBC", "GBA", "SMS", "MD", "PCE", "GG", "MSX", "MSX2",
};

constexpr int ordinal(GameSystem system) {
    return static_cast<int>(system);
}
constexpr std::string_view nameOf(GameSystem system) {
    return GAME_SYSTEM_NAMES[static_cast<std::size_t>(system)];
}

// The console whose music player family plays the system's music; several systems share one.
constexpr Console console(GameSystem system) {
    constexpr std::array<Console, 12> consoles{
        Console::NES,           Console::NES,        Console::SNES,
        Console::GAME_BOY,      Console::GAME_BOY,   Console::GAME_BOY_ADVANCE,
        Console::MASTER_SYSTEM, Console::MEGA_DRIVE, Console::PC_ENGINE,
        Console::GAME_GEAR,     Console::MSX,        Console::MSX,
    };
    return consoles[static_cast<std::size_t>(system)];
}

// The entry whose name is exactly `name` (case matters); nothing for any other text.
constexpr std::optional<GameSystem> gameSystemNamed(std::string_view name) {
    for (std::size_t i = 0; i < GAME_SYSTEM_NAMES.size(); ++i) {
        if (GAME_SYSTEM_NAMES[i] == name)
            return GAME_SYSTEMS[i];
    }
    return std::nullopt;
}

// The system a console's games are catalogued under unless a game says otherwise (its descriptor's defaultSystem).
constexpr GameSystem defaultSystemOf(Console console) {
    return *gameSystemNamed(descriptorOf(console).defaultSystem);
}

namespace detail {
constexpr bool defaultSystemsPlayOnTheirConsole() {
    for (const ConsoleDescriptor& row : CONSOLE_DESCRIPTORS) {
        const std::optional<GameSystem> system = gameSystemNamed(row.defaultSystem);
        if (!system || console(*system) != row.console)
            return false;
    }
    return true;
}
}  // namespace detail
static_assert(detail::defaultSystemsPlayOnTheirConsole(), "a console's default system is one of its own");

inline std::ostream& operator<<(std::ostream& out, GameSystem system) {
    return out << nameOf(system);
}

}  // namespace orv::core::model
