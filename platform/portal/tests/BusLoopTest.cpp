#include "platform/portal/BusLoop.hpp"

#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>

#include <functional>
#include <future>
#include <memory>
#include <string>

#include "platform/log/ProcessLog.hpp"
#include "testing/EndableSessionBus.hpp"
#include "testing/RecordingLog.hpp"
#include "testing/WaitUntil.hpp"

namespace orv::platform::portal {
namespace {

constexpr const char* NAME = "org.example.BusLoopTest";
constexpr const char* PATH = "/org/example/BusLoopTest";
constexpr const char* INTERFACE = "org.example.BusLoopTest";

// A service answering "Echo" on a connection whose loop is a BusLoop, on a bus the test can end.
struct Service {
    explicit Service(std::function<void()> onLost) {
        connection = sdbus::createSessionBusConnection(NAME);
        object = sdbus::createObject(*connection, PATH);
        object->registerMethod("Echo").onInterface(INTERFACE).implementedAs([](const std::string& s) { return s; });
        object->finishRegistration();
        loop = std::make_unique<BusLoop>(*connection, "The test service", std::move(onLost));
    }
    ~Service() {
        loop.reset();
        object.reset();
    }

    std::string echo(const std::string& text) {
        auto caller = sdbus::createSessionBusConnection();
        auto proxy = sdbus::createProxy(*caller, NAME, PATH);
        std::string answer;
        proxy->callMethod("Echo").onInterface(INTERFACE).withArguments(text).storeResultsTo(answer);
        return answer;
    }

    std::unique_ptr<sdbus::IConnection> connection;
    std::unique_ptr<sdbus::IObject> object;
    std::unique_ptr<BusLoop> loop;
};

TEST(BusLoopTest, TheLossOfTheBusIsLoggedAndLeavesTheProgramRunning) {
    orv::testing::RecordingLog log;
    const log::ScopedProcessLog logged(log);
    orv::testing::EndableSessionBus bus;
    ASSERT_TRUE(bus.address());
    std::promise<void> lost;
    Service service([&lost] { lost.set_value(); });
    ASSERT_EQ(service.echo("hello"), "hello");  // the loop answers calls

    bus.end();
    ASSERT_EQ(lost.get_future().wait_for(orv::testing::HANG_GUARD), std::future_status::ready);
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("warn: The test service: the session bus went away (", 0), 0u) << lines[0];
    // What the service still sends fails as on any lost bus, and the loop and its connection end quietly.
    EXPECT_THROW(service.object->emitSignal(service.object->createSignal(INTERFACE, "Gone")), sdbus::Error);
}

TEST(BusLoopTest, LeavingTheLoopWhileTheBusLivesLogsNothing) {
    orv::testing::RecordingLog log;
    const log::ScopedProcessLog logged(log);
    orv::testing::EndableSessionBus bus;
    ASSERT_TRUE(bus.address());
    int lost = 0;
    auto service = std::make_unique<Service>([&lost] { ++lost; });
    ASSERT_EQ(service->echo("once"), "once");
    service.reset();  // joins the loop's thread
    EXPECT_EQ(lost, 0);
    EXPECT_TRUE(log.lines().empty());
}

}  // namespace
}  // namespace orv::platform::portal
