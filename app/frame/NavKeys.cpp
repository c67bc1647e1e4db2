#include "app/frame/NavKeys.hpp"

#include <array>
#include <cstdio>
#include <stdexcept>

#include "platform/json/JsonReader.hpp"
#include "platform/lang/Overloaded.hpp"

namespace orv::app::frame {

namespace json = platform::json;

namespace {
constexpr std::string_view PREFIX = "com.morvane.orveltide.navigation.";
constexpr std::array<std::string_view, 9> NAMES = {"LibraryKey",  "GameDetailKey", "NowPlayingKey",
                                                   "SettingsKey", "SearchKey",     "AppsKey",
                                                   "ConsoleKey",  "CreditsKey",    "LicensesKey"};

void appendQuoted(std::string& out, const std::string& text) {
    out += '"';
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
}

NavKey keyOf(const json::JsonObjectView& saved) {
    std::string type = saved.requireString("type");
    if (type.rfind(PREFIX, 0) != 0)
        throw std::invalid_argument("Unknown navigation key type " + type);
    std::string_view name = std::string_view(type).substr(PREFIX.size());
    if (name == "LibraryKey")
        return LibraryKey{};
    if (name == "GameDetailKey")
        return GameDetailKey{saved.requireString("gameId")};
    if (name == "NowPlayingKey")
        return NowPlayingKey{};
    if (name == "SettingsKey")
        return SettingsKey{};
    if (name == "SearchKey")
        return SearchKey{};
    if (name == "AppsKey")
        return AppsKey{};
    if (name == "ConsoleKey")
        return ConsoleKey{saved.requireString("console")};
    if (name == "CreditsKey")
        return CreditsKey{};
    if (name == "LicensesKey")
        return LicensesKey{};
    throw std::invalid_argument("Unknown navigation key type " + type);
}
}  // namespace

std::string toString(const NavKey& key) {
    return std::visit(platform::lang::Overloaded{
                          [](const GameDetailKey& k) { return "GameDetailKey(gameId=" + k.gameId + ")"; },
                          [](const ConsoleKey& k) { return "ConsoleKey(console=" + k.console + ")"; },
                          [&](const auto&) { return std::string(NAMES[key.index()]); },
                      },
                      key);
}

std::string serialName(const NavKey& key) {
    return std::string(PREFIX) + std::string(NAMES[key.index()]);
}

std::string saveNavKeys(const std::vector<NavKey>& keys) {
    std::string out = "[";
    for (const NavKey& key : keys) {
        if (out.size() > 1)
            out += ',';
        out += "{\"type\":";
        appendQuoted(out, serialName(key));
        if (const auto* game = std::get_if<GameDetailKey>(&key)) {
            out += ",\"gameId\":";
            appendQuoted(out, game->gameId);
        } else if (const auto* console = std::get_if<ConsoleKey>(&key)) {
            out += ",\"console\":";
            appendQuoted(out, console->console);
        }
        out += '}';
    }
    return out + "]";
}

std::vector<NavKey> restoreNavKeys(std::string_view saved, const std::function<void(const std::string&)>& warn) {
    try {
        json::JsonValue document = json::parseJson(saved);
        if (document.kind() != json::JsonKind::ARRAY)
            throw std::invalid_argument("The saved back stack is not a list");
        std::vector<NavKey> keys;
        for (const json::JsonObjectView& entry : json::JsonArrayView(document).objects())
            keys.push_back(keyOf(entry));
        if (keys.empty())
            throw std::invalid_argument("The saved back stack is empty");
        return keys;
    } catch (const std::exception& e) {
        if (warn)
            warn(std::string("The saved back stack could not be restored, starting at the library: ") + e.what());
        return {LibraryKey{}};
    }
}

}  // namespace orv::app::frame
