#include "core/apps/AppsHttpClient.hpp"
#include "core/apps/AppsListJson.hpp"
#include "core/apps/RemoteMorvaneApps.hpp"
#include "platform/concurrent/CancelledError.hpp"
#include "testing/http/LoopbackHttpsServer.hpp"
#include "testing/http/RawHttpsResponder.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <future>
#include <mutex>

namespace orv::core::apps {
namespace {

using testing::http::LoopbackHttpsServer;
using testing::http::LoopbackReply;
using testing::http::RawHttpsResponder;
using testing::http::RawReply;

constexpr const char* DOMAIN = "morvane.com";

std::shared_ptr<platform::http::HttpClient> testClient(std::int64_t timeoutMs = 10'000) {
    return appsHttpClient(timeoutMs, {.trustedCertificatesPem = LoopbackHttpsServer::authorityPem()});
}

MorvaneApp app(std::string id) {
    MorvaneApp made;
    made.title = id;
    made.id = std::move(id);
    return made;
}

template <typename F>
MorvaneApp app(std::string id, F&& change) {
    MorvaneApp made = app(std::move(id));
    change(made);
    return made;
}

AppsLoad loaded(std::vector<MorvaneApp> apps) {
    return AppsLoaded{std::move(apps)};
}

const AppsLoad SERVER = AppsFailed{AppsProblem::SERVER};
const AppsLoad CONNECTION = AppsFailed{AppsProblem::CONNECTION};

struct ListCase {
    const char* name;
    LoopbackReply reply;
    AppsLoad expected;
};

LoopbackReply json(std::string body, int status = 200) {
    return {.status = status, .headers = {{"Content-Type", "application/json"}}, .body = std::move(body)};
}

std::vector<ListCase> listCases() {
    return {
        {"empty array", json("[]"), loaded({})},
        {"ids trimmed, missing, null, empty and blank ones dropped",
         json(R"([{"applicationId":"  a.b  "},{"title":"x"},{"applicationId":null},{"applicationId":""},)"
              R"({"applicationId":" \t "},{"applicationId":"c.d"}])"),
         loaded({app("a.b"), app("c.d")})},
        {"title falls back to the id, blank Japanese title dropped",
         json(R"([{"applicationId":"a","title":"  ","titleJp":"  ","titleKr":" 게임 "}])"),
         loaded({app("a",
                     [](MorvaneApp& a) {
                         a.titles = {{"ko", "게임"}};
                     })})},
        {"unknown keys ignored", json(R"([{"applicationId":"a","colour":{"deep":[1,2]},"extra":null}])"),
         loaded({app("a")})},
        {"version codes null, missing, 0 and quoted",
         json(R"([{"applicationId":"a","versionCode":null,"minVersionCode":0,"iosVersionCode":"42"}])"),
         loaded({app("a", [](MorvaneApp& a) { a.iosVersionCode = 42; })})},
        {"a fractional version code", json(R"([{"applicationId":"a","versionCode":1.5}])"), SERVER},
        {"a version code past 32 bits", json(R"([{"applicationId":"a","versionCode":2147483648}])"), SERVER},
        {"showApp missing and quoted true",
         json(R"([{"applicationId":"a"},{"applicationId":"b","showApp":"true","forceUpdate":false}])"),
         loaded({app("a"), app("b", [](MorvaneApp& b) { b.listed = true; })})},
        {"a bare number as the version", json(R"([{"applicationId":"a","version":7}])"),
         loaded({app("a", [](MorvaneApp& a) { a.version = "7"; })})},
        {"unquoted keys and texts", json(R"([{applicationId:a.b,title:Tunes,showApp:true}])"),
         loaded({app("a.b",
                     [](MorvaneApp& a) {
                         a.title = "Tunes";
                         a.listed = true;
                     })})},
        {"links and messages cleaned",
         json(R"([{"applicationId":"a","webUrl":" http://www.morvane.com/a ","apkUrl":"http://evil.com/a.apk",)"
              R"("imageUrl":"https://cdn.example/a.png","ipaUrl":"ftp://x/a","messageEnglish":" New ",)"
              R"("messageJapanese":"","messageKorean":null}])"),
         loaded({app("a",
                     [](MorvaneApp& a) {
                         a.pageUrl = "https://www.morvane.com/a";
                         a.iconUrl = "https://cdn.example/a.png";
                         a.messages = {{"en", "New"}};
                     })})},
        {"an object where a text belongs", json(R"([{"applicationId":"a","title":{"x":1}}])"), SERVER},
        {"a boolean that is not one", json(R"([{"applicationId":"a","showApp":"yes"}])"), SERVER},
        {"an element that is not an object", json(R"([{"applicationId":"a"},3])"), SERVER},
        {"an object instead of an array", json(R"({"applicationId":"a"})"), SERVER},
        {"malformed JSON", json(R"([{"applicationId":"a")"), SERVER},
        {"content after the array", json(R"([] [])"), SERVER},
        {"404 with a list", json(R"([{"applicationId":"a"}])", 404), SERVER},
        {"500 with a list", json(R"([{"applicationId":"a"}])", 500), SERVER},
        {"204 empty", json("", 204), SERVER},
        {"200 empty", json(""), SERVER},
        {"a body cut short", {.body = R"([{"applicationId":"a"}])", .declaredLength = 4000}, CONNECTION},
        {"2 MiB", json("[" + std::string(2 * 1024 * 1024, ' ') + "]"), SERVER},
        {"2 MiB chunked", {.body = "[" + std::string(2 * 1024 * 1024, ' ') + "]", .chunked = true}, SERVER},
    };
}

TEST(AppsListTest, EveryAnswerBecomesALoadAndOnlyAListBecomesTheCachedOne) {
    LoopbackHttpsServer server;
    const auto client = testClient();
    for (const ListCase& listCase : listCases()) {
        SCOPED_TRACE(listCase.name);
        server.reply("/app/api/v1/appVersion.json", listCase.reply);
        RemoteMorvaneApps apps(client, server.url("/app/api/v1/appVersion.json"), DOMAIN);

        const AppsLoad load = apps.load({});

        EXPECT_EQ(load, listCase.expected);
        if (const auto* list = std::get_if<AppsLoaded>(&load)) {
            ASSERT_NE(apps.cached(), nullptr);
            EXPECT_EQ(*apps.cached(), list->apps);
        } else {
            EXPECT_EQ(apps.cached(), nullptr);
        }
    }
}

TEST(AppsListTest, AFailedLoadKeepsTheListOfTheLastGoodOne) {
    LoopbackHttpsServer server;
    server.reply("/list", json(R"([{"applicationId":"a"}])"));
    RemoteMorvaneApps apps(testClient(), server.url("/list"), DOMAIN);
    ASSERT_EQ(apps.load({}), loaded({app("a")}));

    server.reply("/list", json("[", 200));
    EXPECT_EQ(apps.load({}), SERVER);
    server.reply("/list", json("[]", 503));
    EXPECT_EQ(apps.load({}), SERVER);

    ASSERT_NE(apps.cached(), nullptr);
    EXPECT_EQ(*apps.cached(), std::vector{app("a")});
    EXPECT_EQ(server.requests().size(), 3u);
}

TEST(AppsListTest, ABuildWithoutAHostSendsNothing) {
    LoopbackHttpsServer server;
    EXPECT_EQ(appsListAddress(""), "");
    EXPECT_EQ(appsListAddress("apps.morvane.com"), "https://apps.morvane.com/app/api/v1/appVersion.json");
    RemoteMorvaneApps apps(testClient(), appsListAddress(""), DOMAIN);

    EXPECT_EQ(apps.load({}), CONNECTION);
    EXPECT_EQ(apps.cached(), nullptr);
    EXPECT_TRUE(server.requests().empty());
}

TEST(AppsListTest, AServerSilentPastTheTimeoutIsAConnectionProblem) {
    RawHttpsResponder silent([](const auto&) { return RawReply{.bytes = "HTTP/1.1 200 OK\r\n", .stallAfter = 0}; });
    RemoteMorvaneApps apps(testClient(300), silent.url("/list"), DOMAIN);

    EXPECT_EQ(apps.load({}), CONNECTION);
    silent.release();
}

TEST(AppsListTest, AStopEndsALoadWithTheCancellation) {
    // The stop comes once the load waits for the answer to its request.
    std::promise<void> asked;
    std::once_flag once;
    RawHttpsResponder silent([&](const auto&) {
        std::call_once(once, [&] { asked.set_value(); });
        return RawReply{.bytes = "", .stallAfter = 0};
    });
    RemoteMorvaneApps apps(testClient(), silent.url("/list"), DOMAIN);
    std::stop_source stop;

    auto loading = std::async(std::launch::async, [&] { return apps.load(stop.get_token()); });
    asked.get_future().wait();
    stop.request_stop();

    EXPECT_THROW(loading.get(), platform::concurrent::CancelledError);
    silent.release();
}

TEST(AppsListTest, AnIconIsItsBytesOnlyForAWholeNonEmptySuccess) {
    LoopbackHttpsServer server;
    server.reply("/icon.png", {.body = "PNGBYTES"});
    server.reply("/empty.png", {.body = ""});
    server.reply("/huge.png", {.body = std::string(RemoteMorvaneApps::MAX_ICON_BYTES + 1, 'x')});
    server.reply("/cut.png", {.body = "PNG", .declaredLength = 100});
    RemoteMorvaneApps apps(testClient(), server.url("/list"), DOMAIN);

    const std::string expected = "PNGBYTES";
    EXPECT_EQ(apps.icon(server.url("/icon.png"), {}), std::vector<std::uint8_t>(expected.begin(), expected.end()));
    EXPECT_EQ(apps.icon(server.url("/empty.png"), {}), std::nullopt);
    EXPECT_EQ(apps.icon(server.url("/missing.png"), {}), std::nullopt);
    EXPECT_EQ(apps.icon(server.url("/huge.png"), {}), std::nullopt);
    EXPECT_EQ(apps.icon(server.url("/cut.png"), {}), std::nullopt);
    EXPECT_EQ(apps.icon("not a url", {}), std::nullopt);
    EXPECT_EQ(apps.icon(server.plainUrl("/icon.png"), {}), std::nullopt);
    EXPECT_EQ(server.plainConnections(), 0);
}

}  // namespace
}  // namespace orv::core::apps
