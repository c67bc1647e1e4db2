#include "platform/concurrent/UncaughtErrors.hpp"

#include <mutex>
#include <string>

#include "platform/concurrent/CancelledError.hpp"
#include "platform/log/ProcessLog.hpp"

namespace orv::platform::concurrent {
namespace {

std::mutex& handlerMutex() {
    static std::mutex mutex;
    return mutex;
}

UncaughtErrorHandler& handler() {
    static UncaughtErrorHandler installed;
    return installed;
}

}  // namespace

std::string describeError(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (const CancelledError& e) {
        return e.what();
    } catch (...) {
        return "An unknown error";
    }
}

void setUncaughtErrorHandler(UncaughtErrorHandler newHandler) {
    std::lock_guard lock(handlerMutex());
    handler() = std::move(newHandler);
}

void reportUncaught(std::string_view where, std::exception_ptr error) {
    if (!error)
        return;
    try {
        std::rethrow_exception(error);
    } catch (const CancelledError&) {
        return;
    } catch (...) {
    }
    UncaughtErrorHandler current;
    {
        std::lock_guard lock(handlerMutex());
        current = handler();
    }
    if (current) {
        current(where, error);
    } else {
        platform::log::processLog().warn(std::string(where) + " failed: " + describeError(error));
    }
}

}  // namespace orv::platform::concurrent
