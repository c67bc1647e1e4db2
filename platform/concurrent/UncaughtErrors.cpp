#include "platform/concurrent/UncaughtErrors.hpp"

#include <cstdio>
#include <mutex>
#include <string>

#include "platform/concurrent/CancelledError.hpp"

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
        std::string text = describeError(error);
        std::fprintf(stderr, "error: %.*s failed: %s\n", static_cast<int>(where.size()), where.data(), text.c_str());
    }
}

}  // namespace orv::platform::concurrent
