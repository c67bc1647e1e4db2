#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string_view>

#include "core/model/SoundtrackFormats.hpp"

namespace orv::core::model {

// The consoles whose music the catalog holds. Frozen: entries are stored and exchanged by name, and walks over
// all consoles go in this order.
enum class Console { NES, MSX, MASTER_SYSTEM, PC_ENGINE, MEGA_DRIVE, GAME_BOY, GAME_GEAR, SNES, GAME_BOY_ADVANCE };

// The formats a console's music comes in: a few, each once.
class ConsoleFormats {
  public:
    static constexpr std::size_t CAPACITY = 3;

    constexpr ConsoleFormats(std::initializer_list<SoundtrackFormat> formats) {
        for (SoundtrackFormat format : formats) {
            if (count_ == CAPACITY || contains(format))
                throw std::logic_error("a console lists at most three formats, each once");
            formats_[count_++] = format;
        }
    }

    constexpr std::span<const SoundtrackFormat> all() const { return {formats_.data(), count_}; }
    constexpr bool contains(SoundtrackFormat format) const {
        for (std::size_t i = 0; i < count_; ++i) {
            if (formats_[i] == format)
                return true;
        }
        return false;
    }

  private:
    std::array<SoundtrackFormat, CAPACITY> formats_{};
    std::size_t count_ = 0;
};

// One console's row of every per-console table: the tables of other modules are built from these rows (or sized
// by them and checked against them), so a console added here stops the build until each table has it.
struct ConsoleDescriptor {
    Console console;
    std::string_view name;       // the stored name: catalog.db, manifests, the packs' index
    std::string_view addOnPack;  // the id of the add-on pack that carries its music
    std::string_view textKey;    // the stem of its texts' keys, as in "filter_console_<stem>"
    // The name of the system its games are catalogued under unless a game says otherwise, whose name the console
    // is shown by (a GameSystem's name; GameSystem.hpp checks it).
    std::string_view defaultSystem;
    // The file formats its music comes in (SoundtrackFormat.cpp builds each format's consoles from these).
    ConsoleFormats formats;
};

// Every console in declaration order; a console's ordinal is its index here.
inline constexpr std::array<ConsoleDescriptor, 9> CONSOLE_DESCRIPTORS{{
    {Console::NES, "NES", "famicom-nes", "nes", "NES", {SoundtrackFormat::NSF, SoundtrackFormat::NSFE}},
    {Console::MSX, "MSX", "msx", "msx", "MSX", {SoundtrackFormat::KSS, SoundtrackFormat::VGM}},
    {Console::MASTER_SYSTEM,
     "MASTER_SYSTEM",
     "master-system",
     "master_system",
     "SMS",
     {SoundtrackFormat::VGM, SoundtrackFormat::SGC, SoundtrackFormat::KSS}},
    {Console::PC_ENGINE, "PC_ENGINE", "pc-engine", "pc_engine", "PCE", {SoundtrackFormat::HES}},
    {Console::MEGA_DRIVE, "MEGA_DRIVE", "mega-drive", "mega_drive", "MD", {SoundtrackFormat::VGM}},
    {Console::GAME_BOY, "GAME_BOY", "game-boy", "game_boy", "GB", {SoundtrackFormat::GBS}},
    {Console::GAME_GEAR,
     "GAME_GEAR",
     "game-gear",
     "game_gear",
     "GG",
     {SoundtrackFormat::VGM, SoundtrackFormat::SGC, SoundtrackFormat::KSS}},
    {Console::SNES, "SNES", "super-nes", "snes", "SNES", {SoundtrackFormat::SPC}},
    {Console::GAME_BOY_ADVANCE,
     "GAME_BOY_ADVANCE",
     "game-boy-advance",
     "game_boy_advance",
     "GBA",
     {SoundtrackFormat::GSF}},
}};
inline constexpr std::size_t CONSOLE_COUNT = CONSOLE_DESCRIPTORS.size();

namespace detail {
constexpr bool descriptorsInDeclarationOrder() {
    for (std::size_t i = 0; i < CONSOLE_COUNT; ++i) {
        if (static_cast<std::size_t>(CONSOLE_DESCRIPTORS[i].console) != i)
            return false;
    }
    return true;
}
constexpr bool everyConsolePlaysAFormat() {
    for (const ConsoleDescriptor& row : CONSOLE_DESCRIPTORS) {
        if (row.formats.all().empty())
            return false;
    }
    return true;
}
}  // namespace detail
static_assert(detail::descriptorsInDeclarationOrder(), "CONSOLE_DESCRIPTORS lists the consoles in declaration order");
static_assert(detail::everyConsolePlaysAFormat(), "every console's music comes in some format");
static_assert(static_cast<std::size_t>(Console::GAME_BOY_ADVANCE) + 1 == CONSOLE_COUNT,
              "every console has a row in CONSOLE_DESCRIPTORS");

inline constexpr std::array<Console, CONSOLE_COUNT> CONSOLES = [] {
    std::array<Console, CONSOLE_COUNT> consoles{};
    for (std::size_t i = 0; i < CONSOLE_COUNT; ++i)
        consoles[i] = CONSOLE_DESCRIPTORS[i].console;
    return consoles;
}();

inline constexpr std::array<std::string_view, CONSOLE_COUNT> CONSOLE_NAMES = [] {
    std::array<std::string_view, CONSOLE_COUNT> names{};
    for (std::size_t i = 0; i < CONSOLE_COUNT; ++i)
        names[i] = CONSOLE_DESCRIPTORS[i].name;
    return names;
}();

constexpr const ConsoleDescriptor& descriptorOf(Console console) {
    return CONSOLE_DESCRIPTORS[static_cast<std::size_t>(console)];
}

constexpr int ordinal(Console console) {
    return static_cast<int>(console);
}
constexpr std::string_view nameOf(Console console) {
    return descriptorOf(console).name;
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
