#pragma once

#include "core/addons/AddOnResult.hpp"
#include "core/addons/AddOnState.hpp"
#include "platform/concurrent/StateFlow.hpp"

#include <string>
#include <vector>

namespace orv::core::addons {

// What the screens do with add-on packs. None of the operations waits: install, uninstall and lookUpSizes start a
// job and return. Thread affinity: the operations on the main thread; the flows may be read from any thread.
class AddOnRepository {
  public:
    virtual ~AddOnRepository() = default;

    // Finished install and uninstall jobs not yet acknowledged, oldest first.
    virtual platform::concurrent::StateFlow<std::vector<AddOnResult>> results() const = 0;
    // One state per known pack, in the known packs' order; empty until the installed packs were read.
    virtual platform::concurrent::StateFlow<std::vector<AddOnState>> states() const = 0;
    // Removes that result (the first equal one) from the results.
    virtual void acknowledge(const AddOnResult& result) = 0;
    // Starts installing a pack that is NOT_INSTALLED; does nothing otherwise.
    virtual void install(const std::string& id) = 0;
    // Stops the install of a pack that is DOWNLOADING (also one waiting for its turn); it goes back to NOT_INSTALLED
    // without a result, and what was downloaded stays for the next install to carry on. Does nothing otherwise.
    virtual void cancel(const std::string& id) = 0;
    // Starts a lookup of the packs' download and installed sizes in the add-on index.
    virtual void lookUpSizes() = 0;
    // Starts removing a pack that is INSTALLED; does nothing otherwise.
    virtual void uninstall(const std::string& id) = 0;
    // False when this build names no add-on index: no pack can ever be downloaded, so the screens offer none.
    // Fixed for the object's life.
    virtual bool offered() const = 0;
};

}  // namespace orv::core::addons
