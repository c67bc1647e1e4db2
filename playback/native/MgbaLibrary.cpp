#include "playback/native/MgbaLibrary.hpp"

#include <dlfcn.h>

#include <mutex>

namespace orv::playback::native {

namespace {

struct Loaded {
    MgbaLibrary library{};
    bool ok = false;
    std::string error;
};

template <typename Function>
bool resolve(void* handle, const char* name, Function& into, std::string& error) {
    into = reinterpret_cast<Function>(::dlsym(handle, name));
    if (into == nullptr && error.empty()) {
        error = std::string("libmgba has no ") + name;
    }
    return into != nullptr;
}

const Loaded& loaded() {
    static Loaded result;
    static std::once_flag once;
    std::call_once(once, [] {
        void* handle = ::dlopen(ORV_MGBA_SONAME, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            const char* reason = ::dlerror();
            result.error = reason != nullptr ? reason : ORV_MGBA_SONAME " could not be loaded";
            return;
        }
        MgbaLibrary& l = result.library;
        std::string& e = result.error;
        // Every one is looked up; the first missing one is told by name.
        bool ok = resolve(handle, "GBACoreCreate", l.coreCreate, e);
        ok = resolve(handle, "GBALoadMB", l.loadMultiboot, e) && ok;
        ok = resolve(handle, "mCoreInitConfig", l.initConfig, e) && ok;
        ok = resolve(handle, "mCoreConfigDeinit", l.deinitConfig, e) && ok;
        ok = resolve(handle, "mLogSetDefaultLogger", l.setDefaultLogger, e) && ok;
        ok = resolve(handle, "VFileFromMemory", l.fileFromMemory, e) && ok;
        ok = resolve(handle, "blip_set_rates", l.blipSetRates, e) && ok;
        ok = resolve(handle, "blip_clear", l.blipClear, e) && ok;
        ok = resolve(handle, "blip_samples_avail", l.blipSamplesAvail, e) && ok;
        ok = resolve(handle, "blip_read_samples", l.blipReadSamples, e) && ok;
        // The library stays loaded for the life of the process: players hold its cores.
        result.ok = ok;
    });
    return result;
}

}  // namespace

const MgbaLibrary* loadMgba(std::string* error) {
    const Loaded& l = loaded();
    if (!l.ok && error != nullptr) {
        *error = l.error;
    }
    return l.ok ? &l.library : nullptr;
}

const MgbaLibrary& mgba() {
    return loaded().library;
}

}  // namespace orv::playback::native
