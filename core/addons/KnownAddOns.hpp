#pragma once

#include "core/addons/KnownAddOn.hpp"
#include "core/model/Console.hpp"

#include <vector>

namespace orv::core::addons {

// The packs of the app, one per console, built from the console descriptors. `all()` lists them in the order of
// Console's entries, which is the order of the installer's states. Immutable; any thread.
namespace KnownAddOns {

// The pack that carries that console's music.
const KnownAddOn& of(model::Console console);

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
