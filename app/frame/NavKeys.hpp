#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace orv::app::frame {

// The keys of the app's screens. The seven without fields are equal to every key of their own type; the two
// records are equal when their field is.
struct LibraryKey {
    bool operator==(const LibraryKey&) const = default;
};
struct GameDetailKey {
    std::string gameId;
    bool operator==(const GameDetailKey&) const = default;
};
struct NowPlayingKey {
    bool operator==(const NowPlayingKey&) const = default;
};
struct SettingsKey {
    bool operator==(const SettingsKey&) const = default;
};
struct SearchKey {
    bool operator==(const SearchKey&) const = default;
};
struct AppsKey {
    bool operator==(const AppsKey&) const = default;
};
// `console`: the entry name of a console ("GAME_BOY").
struct ConsoleKey {
    std::string console;
    bool operator==(const ConsoleKey&) const = default;
};
struct CreditsKey {
    bool operator==(const CreditsKey&) const = default;
};
struct LicensesKey {
    bool operator==(const LicensesKey&) const = default;
};

// In declaration order.
using NavKey = std::variant<LibraryKey, GameDetailKey, NowPlayingKey, SettingsKey, SearchKey, AppsKey, ConsoleKey,
                            CreditsKey, LicensesKey>;

// "LibraryKey", "GameDetailKey(gameId=a)", "ConsoleKey(console=NES)".
std::string toString(const NavKey& key);
// The name the saved form gives the key's type.
std::string serialName(const NavKey& key);

// Removes the last occurrence of `key` and everything above it; a key that is missing, or only at the bottom
// (index 0), removes nothing. Each removal is a change of its own.
template <typename Stack>
void close(const Stack& stack, const NavKey& key) {
    size_t size = stack.size();
    size_t found = size;
    for (size_t i = size; i-- > 0;) {
        if (stack[i] == key) {
            found = i;
            break;
        }
    }
    if (found == size || found < 1)
        return;
    for (size_t n = size - found; n > 0; --n)
        stack.removeLast();
}

// The saved form of a back stack: a JSON array of {"type": serial name} objects, with "gameId" or "console" for
// the two records.
std::string saveNavKeys(const std::vector<NavKey>& keys);
// The keys of a saved form. A form that cannot be read (not JSON, an unknown type, a missing field, an empty
// list) gives [LibraryKey] and one call of `warn` saying why, so a damaged saved state never stops the window.
std::vector<NavKey> restoreNavKeys(std::string_view saved, const std::function<void(const std::string&)>& warn);

}  // namespace orv::app::frame
