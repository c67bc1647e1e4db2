#pragma once

// A desktop portal of the tests' own on the session bus (run the tests under dbus-run-session): it records every
// OpenURI.OpenDirectory call (the folder of the handed file) and answers it with the response set for it, and every
// OpenFile and SaveFile call and answers each with the next scripted answer; answers are sent on the request's path
// before the call's reply, as a quick portal would (so only a caller that subscribed on the predicted path hears it).
// Without an answer a file chooser's request stays open until it is closed.

#include <sdbus-c++/sdbus-c++.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/portal/BusLoop.hpp"
#include "platform/portal/PortalFileChooser.hpp"
#include "platform/portal/PortalRequest.hpp"
#include "testing/WaitUntil.hpp"

namespace orv::platform::portal::testing {

// One call as the portal received it.
struct PortalCall {
    std::string method;
    std::string parentWindow;
    std::string title;
    std::optional<bool> multiple;
    std::optional<bool> directory;
    std::optional<std::string> currentName;
    std::string handleToken;
};

using portal::PortalAnswer;

class FakePortal {
  public:
    static constexpr const char* FILE_CHOOSER = PortalFileChooser::FILE_CHOOSER;
    static constexpr const char* REQUEST = PortalFileChooser::REQUEST;
    static constexpr const char* OPEN_URI = "org.freedesktop.portal.OpenURI";

    // One OpenDirectory call: its parent window and the file it was handed.
    struct OpenedDirectory {
        std::string parentWindow;
        std::filesystem::path file;
        bool operator==(const OpenedDirectory&) const = default;
    };

    explicit FakePortal(std::uint32_t version = 4)
        : version_(version), connection_(sdbus::createSessionBusConnection(PortalFileChooser::DESKTOP_NAME)) {
        object_ = sdbus::createObject(*connection_, PortalFileChooser::DESKTOP_PATH);
        for (const std::string method : {"OpenFile", "SaveFile"}) {
            object_->registerMethod(method)
                .onInterface(FILE_CHOOSER)
                .implementedAs([this, method](const std::string& parent, const std::string& title,
                                              const std::map<std::string, sdbus::Variant>& options) {
                    return handle(method, parent, title, options);
                });
        }
        object_->registerProperty("version").onInterface(FILE_CHOOSER).withGetter([this] { return version_; });
        object_->registerMethod("OpenDirectory")
            .onInterface(OPEN_URI)
            .implementedAs([this](const std::string& parent, const sdbus::UnixFd& file,
                                  const std::map<std::string, sdbus::Variant>& options) {
                std::error_code error;
                const auto path = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(file.get()), error);
                std::uint32_t response = 0;
                {
                    const std::lock_guard lock(mutex_);
                    openedDirectories_.push_back({parent, path});
                    response = directoryResponse_;
                }
                return request(option<std::string>(options, "handle_token").value_or(""), PortalAnswer{response});
            });
        object_->finishRegistration();
        // A loop that outlives its bus, for the tests that end the bus under the portal.
        loop_ = std::make_unique<BusLoop>(*connection_, "The fake portal");
    }

    ~FakePortal() {
        loop_.reset();
        requests_.clear();
        object_.reset();
    }

    // What every later OpenDirectory call answers: 0 (the folder was opened) unless told; 1 is the user's cancel
    // (the portal asked for a program to open it with), 2 a failure.
    void answerOpenDirectoryWith(std::uint32_t response) {
        const std::lock_guard lock(mutex_);
        directoryResponse_ = response;
    }

    void answerNext(PortalAnswer answer) {
        const std::lock_guard lock(mutex_);
        answers_.push_back(std::move(answer));
    }

    std::vector<PortalCall> calls() const {
        const std::lock_guard lock(mutex_);
        return calls_;
    }

    int closes() const {
        const std::lock_guard lock(mutex_);
        return closes_;
    }

    std::vector<OpenedDirectory> openedDirectories() const {
        const std::lock_guard lock(mutex_);
        return openedDirectories_;
    }

    // Waits until `count` calls came in.
    bool waitForCalls(std::size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, orv::testing::HANG_GUARD, [&] { return calls_.size() >= count; });
    }

  private:
    template <typename T>
    static std::optional<T> option(const std::map<std::string, sdbus::Variant>& options, const std::string& key) {
        const auto found = options.find(key);
        if (found == options.end())
            return std::nullopt;
        return found->second.get<T>();
    }

    sdbus::ObjectPath handle(const std::string& method, const std::string& parent, const std::string& title,
                             const std::map<std::string, sdbus::Variant>& options) {
        PortalCall call{method,
                        parent,
                        title,
                        option<bool>(options, "multiple"),
                        option<bool>(options, "directory"),
                        option<std::string>(options, "current_name"),
                        option<std::string>(options, "handle_token").value_or("")};
        std::optional<PortalAnswer> answer;
        {
            const std::lock_guard lock(mutex_);
            calls_.push_back(call);
            if (!answers_.empty()) {
                answer = answers_.front();
                answers_.pop_front();
            }
            changed_.notify_all();
        }
        return request(call.handleToken, std::move(answer));
    }

    // Makes the request object of the call being handled, on the path its token and sender give, and sends
    // `answer` on it, if any.
    sdbus::ObjectPath request(const std::string& handleToken, std::optional<PortalAnswer> answer) {
        std::string sender = object_->getCurrentlyProcessedMessage()->getSender();
        if (sender.starts_with(':'))
            sender.erase(0, 1);
        for (char& c : sender)
            if (c == '.')
                c = '_';
        const std::string path = std::string(PortalFileChooser::DESKTOP_PATH) + "/request/" + sender + "/" +
                                 (handleToken.empty() ? "unnamed" : handleToken);

        auto request = sdbus::createObject(*connection_, path);
        request->registerMethod("Close").onInterface(REQUEST).implementedAs([this] {
            const std::lock_guard lock(mutex_);
            ++closes_;
        });
        request->registerSignal("Response")
            .onInterface(REQUEST)
            .withParameters<std::uint32_t, std::map<std::string, sdbus::Variant>>();
        request->finishRegistration();
        if (answer) {
            std::map<std::string, sdbus::Variant> results;
            results["uris"] = sdbus::Variant(answer->uris);
            request->emitSignal("Response").onInterface(REQUEST).withArguments(answer->response, results);
        }
        requests_.push_back(std::move(request));
        return sdbus::ObjectPath(path);
    }

    std::uint32_t version_;
    mutable std::mutex mutex_;  // guards calls_, openedDirectories_, answers_, directoryResponse_ and closes_
    std::condition_variable changed_;
    std::vector<PortalCall> calls_;
    std::vector<OpenedDirectory> openedDirectories_;
    std::deque<PortalAnswer> answers_;
    std::uint32_t directoryResponse_ = 0;
    int closes_ = 0;
    std::unique_ptr<sdbus::IConnection> connection_;
    std::unique_ptr<sdbus::IObject> object_;
    // Only touched on the bus thread, and after it stopped.
    std::vector<std::unique_ptr<sdbus::IObject>> requests_;
    std::unique_ptr<BusLoop> loop_;
};

}  // namespace orv::platform::portal::testing
