#include "feature/library/SystemNames.hpp"

#include <algorithm>
#include <array>

#include "feature/library/Res.hpp"
#include "ui/foundation/StringResources.hpp"

namespace orv::feature::library {

using core::model::GameSystem;

const ui::resources::TextResource& systemNameResource(GameSystem system) {
    using Key = const ui::resources::TextResource& (*)();
    // In GameSystem's declaration order.
    static constexpr std::array<Key, core::model::GAME_SYSTEMS.size()> keys{
        &Res::string::system_nes, &Res::string::system_fds, &Res::string::system_snes, &Res::string::system_gb,
        &Res::string::system_gbc, &Res::string::system_gba, &Res::string::system_sms,  &Res::string::system_md,
        &Res::string::system_pce, &Res::string::system_gg,  &Res::string::system_msx,  &Res::string::system_msx2,
    };
    static_assert(std::none_of(keys.begin(), keys.end(), [](Key key) { return key == nullptr; }),
                  "every system has its name");
    return keys[static_cast<std::size_t>(core::model::ordinal(system))]();
}

const ui::resources::TextResource& consoleNameResource(core::model::Console console) {
    return systemNameResource(core::model::defaultSystemOf(console));
}

std::string systemName(GameSystem system) {
    return ui::foundation::stringResource(systemNameResource(system));
}

std::string consoleName(core::model::Console console) {
    return ui::foundation::stringResource(consoleNameResource(console));
}

}  // namespace orv::feature::library
