#pragma once

#include "core/addons/KnownAddOn.hpp"

#include <vector>

namespace orv::core::addons {

// The nine packs of the app. `all()` lists them in the order of Console's entries, which is the order of the
// installer's states. Immutable; any thread.
namespace KnownAddOns {

const KnownAddOn& famicomNes();
const KnownAddOn& msx();
const KnownAddOn& masterSystem();
const KnownAddOn& pcEngine();
const KnownAddOn& megaDrive();
const KnownAddOn& gameBoy();
const KnownAddOn& gameGear();
const KnownAddOn& superNes();
const KnownAddOn& gameBoyAdvance();

const std::vector<KnownAddOn>& all();

}  // namespace KnownAddOns

}  // namespace orv::core::addons
