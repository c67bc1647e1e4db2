#include "di/ScreensModule.hpp"

#include "platform/concurrent/ThreadPool.hpp"

namespace orv::di {

platform::concurrent::DispatcherPtr ScreensModule::listWorkers() const {
    return platform::concurrent::Dispatchers::background();
}

}  // namespace orv::di
