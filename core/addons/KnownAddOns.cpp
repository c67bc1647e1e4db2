#include "core/addons/KnownAddOns.hpp"

namespace orv::core::addons::KnownAddOns {

const std::vector<KnownAddOn>& all() {
    static const std::vector<KnownAddOn> packs{
        {"famicom-nes", "NES"},
        {"msx", "MSX"},
        {"master-system", "MASTER_SYSTEM"},
        {"pc-engine", "PC_ENGINE"},
        {"mega-drive", "MEGA_DRIVE"},
        {"game-boy", "GAME_BOY"},
        {"game-gear", "GAME_GEAR"},
        {"super-nes", "SNES"},
        {"game-boy-advance", "GAME_BOY_ADVANCE"},
    };
    return packs;
}

const KnownAddOn& famicomNes() {
    return all()[0];
}
const KnownAddOn& msx() {
    return all()[1];
}
const KnownAddOn& masterSystem() {
    return all()[2];
}
const KnownAddOn& pcEngine() {
    return all()[3];
}
const KnownAddOn& megaDrive() {
    return all()[4];
}
const KnownAddOn& gameBoy() {
    return all()[5];
}
const KnownAddOn& gameGear() {
    return all()[6];
}
const KnownAddOn& superNes() {
    return all()[7];
}
const KnownAddOn& gameBoyAdvance() {
    return all()[8];
}

}  // namespace orv::core::addons::KnownAddOns
