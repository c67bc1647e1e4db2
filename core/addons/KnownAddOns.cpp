/*
 * Builds the list of packs from the console descriptors, one per row, and answers the lookups by
 * console from it.
 */
#include "core/addons/KnownAddOns.hpp"

#include "core/model/Console.hpp"

namespace orv::core::addons::KnownAddOns {

using model::Console;

const std::vector<KnownAddOn>& all() {
    // Built on the first call, while concurrent callers wait; unchanged afterwards, so the
    // references handed out stay valid.
    static const std::vector<KnownAddOn> packs = [] {
        std::vector<KnownAddOn> built;
        for (const model::ConsoleDescriptor& row : model::CONSOLE_DESCRIPTORS)
            built.push_back({std::string(row.addOnPack), std::string(row.name)});
        return built;
    }();
    return packs;
}

const KnownAddOn& of(Console console) {
    // Right only while the descriptor rows stand in the order of Console's ordinals; the index is
    // not checked.
    return all()[static_cast<std::size_t>(model::ordinal(console))];
}

const KnownAddOn& famicomNes() {
    return of(Console::NES);
}
const KnownAddOn& msx() {
    return of(Console::MSX);
}
const KnownAddOn& masterSystem() {
    return of(Console::MASTER_SYSTEM);
}
const KnownAddOn& pcEngine() {
    return of(Console::PC_ENGINE);
}
const KnownAddOn& megaDrive() {
    return of(Console::MEGA_DRIVE);
}
const KnownAddOn& gameBoy() {
    return of(Console::GAME_BOY);
}
const KnownAddOn& gameGear() {
    return of(Console::GAME_GEAR);
}
const KnownAddOn& superNes() {
    return of(Console::SNES);
}
const KnownAddOn& gameBoyAdvance() {
    return of(Console::GAME_BOY_ADVANCE);
}

}  // namespace orv::core::addons::KnownAddOns
