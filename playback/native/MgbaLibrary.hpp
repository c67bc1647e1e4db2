#pragma once

// clang-format off
#include <mgba/flags.h>
#include <mgba/core/blip_buf.h>
#include <mgba/core/config.h>
#include <mgba/core/core.h>
#include <mgba/core/log.h>
#include <mgba/gba/core.h>
#include <mgba-util/vfs.h>
// clang-format on

#include <string>

extern "C" bool GBALoadMB(struct GBA* gba, struct VFile* vf);

namespace orv::playback::native {

// The functions of mGBA the GSF player calls, from libmgba loaded on first use. The library brings some two
// hundred libraries of its own, which every process linking the player (each decoder helper among them) would
// otherwise load at its start, tens of milliseconds, whether or not it ever plays a GSF.
struct MgbaLibrary {
    decltype(&::GBACoreCreate) coreCreate;
    decltype(&::GBALoadMB) loadMultiboot;
    decltype(&::mCoreInitConfig) initConfig;
    decltype(&::mCoreConfigDeinit) deinitConfig;
    decltype(&::mLogSetDefaultLogger) setDefaultLogger;
    decltype(&::VFileFromMemory) fileFromMemory;
    decltype(&::blip_set_rates) blipSetRates;
    decltype(&::blip_clear) blipClear;
    decltype(&::blip_samples_avail) blipSamplesAvail;
    decltype(&::blip_read_samples) blipReadSamples;
};

// The library, loaded by the first call (any thread); null when it could not be loaded, then `error` (may be
// null) tells why.
const MgbaLibrary* loadMgba(std::string* error = nullptr);

// The library once loadMgba() has answered it: only for players already opened.
const MgbaLibrary& mgba();

}  // namespace orv::playback::native
