/*
 * Checks how AddOnDownloader reads the add-on index and picks a pack from it, using a local HTTPS
 * server, and how the index address is formed. A test places a body at INDEX_PATH with serve(),
 * then calls index() or find(), or the variants that return the failure as a value. Each call
 * builds a new downloader, so nothing carries over between calls except the server, which lives as
 * long as the test; a later serve() replaces the body at the same path.
 */
#include "core/addons/AddOnDownloader.hpp"
#include "core/addons/AddOnIndex.hpp"
#include "core/addons/AddOnIndexAddress.hpp"
#include "core/addons/AddOnsHttpClient.hpp"
#include "core/addons/tests/AddOnFailure.hpp"
#include "core/model/TextForm.hpp"
#include "platform/http/HttpError.hpp"
#include "testing/http/ClosedPort.hpp"
#include "testing/http/LoopbackHttpsServer.hpp"

#include <gtest/gtest.h>

#include <string>

namespace orv::core::addons {
namespace {

using testing::http::LoopbackHttpsServer;

// Two folders deep, so that an address relative to the index and one relative to the host's root
// lead to different places.
constexpr const char* INDEX_PATH = "/a/b/index.json";
const std::string SHA = std::string(64, 'a');

AddOnDownloader downloader() {
    return AddOnDownloader(addOnsHttpClient(30'000, {.trustedCertificatesPem = LoopbackHttpsServer::authorityPem()}));
}

// `more` goes inside the object after the last key, so it must begin with a comma. It may repeat a
// key: the later value counts, which lets a case override a single field of an otherwise valid
// entry.
std::string entryJson(const std::string& id, const std::string& more = "") {
    return R"({"id": ")" + id + R"(", "version": "1.0", "url": "packs/)" + id +
           R"(.tar.xz", "bytes": 5000, "sha256": ")" + SHA + "\"" + more + "}";
}

class AddOnIndexTest : public ::testing::Test {
  protected:
    void serve(const std::string& body, const std::string& contentType = "application/json") {
        server.reply(INDEX_PATH, {.headers = {{"Content-Type", contentType}}, .body = body});
    }
    std::string address() const { return server.url(INDEX_PATH); }
    AddOnIndex index() { return downloader().index(address(), {}); }
    std::optional<AddOnFailure> indexFailure() {
        return failureOf([&] { downloader().index(address(), {}); });
    }
    // maxFormat limits the pack format, which is counted apart from the index format: packs up to
    // 4 pass here, while an index of format 2 is already refused.
    AddOnIndexEntry find(const std::string& id, std::int32_t maxFormat = 4) {
        return downloader().find(address(), id, maxFormat, {});
    }
    std::optional<AddOnFailure> findFailure(const std::string& id, std::int32_t maxFormat = 4) {
        return failureOf([&] { downloader().find(address(), id, maxFormat, {}); });
    }

    LoopbackHttpsServer server;
};

TEST_F(AddOnIndexTest, AnIndexIsReadLenientlySkippingWhatItDoesNotKnow) {
    // Mixes unquoted keys and strings with unknown keys at both levels, "motd" beside the list and
    // "extra" inside an entry. The size 123456789012 does not fit in 32 bits, so a narrower field
    // would not hold it.
    serve(R"({format: 1, "motd": {"x": [1, 2]}, addons: [)"
          R"({id: msx, version: "2.1", url: "https://cdn.example/msx.zip", bytes: 123456789012,)"
          R"( sha256: ")" +
          SHA + R"(", format: 3, unpackedBytes: 99, "extra": null},)" + entryJson("game-boy") + "]}");

    const AddOnIndex read = index();

    // index() leaves addresses as listed, so the second one stays relative; find() is what makes
    // them absolute. The second entry also shows the defaults, format 1 and unpacked size 0.
    EXPECT_EQ(read, (AddOnIndex{1,
                                {{"msx", "2.1", "https://cdn.example/msx.zip", 123456789012, SHA, 3, 99},
                                 {"game-boy", "1.0", "packs/game-boy.tar.xz", 5000, SHA, 1, 0}}}));
    EXPECT_EQ(model::textOf(AddOnIndex{1, {{"msx", "2.1", "u", 5, "ab", 1, 0}}}),
              "AddOnIndex(format=1, addons=[AddOnIndexEntry(id=msx, version=2.1, url=u, bytes=5, sha256=ab, "
              "format=1, unpackedBytes=0)])");
}

TEST_F(AddOnIndexTest, TheBodyIsReadInTheCharsetTheAnswerDeclares) {
    serve(
        "{\"format\": 1, \"addons\": [{\"id\": \"msx\", \"version\": \"\xE9t\xE9\", \"url\": \"u\", \"bytes\": 1, "
        "\"sha256\": \"" +
            SHA + "\"}]}",
        "application/json; charset=ISO-8859-1");

    // The single byte E9 is an accented e in ISO-8859-1 but not valid UTF-8 in this place. It has
    // to come out as the two bytes C3 A9, so the body is converted by its declared charset before
    // it is decoded.
    EXPECT_EQ(index().addons.at(0).version, "\xC3\xA9t\xC3\xA9");
}

TEST_F(AddOnIndexTest, TheFormatDecidesWhetherTheAppCanReadTheIndex) {
    // Only a format above the supported one is refused, so 0 and -3 pass like 1. These bodies have
    // no "addons" key, which gives an empty list and not a failure.
    for (const int format : {1, 0, -3}) {
        serve(R"({"format": )" + std::to_string(format) + "}");
        EXPECT_EQ(index(), (AddOnIndex{format, {}}));
    }
    serve(R"({"format": 2, "addons": []})");
    EXPECT_EQ(indexFailure(), (AddOnFailure{AddOnProblem::NEEDS_UPDATE, "Index format 2", false}));
}

TEST_F(AddOnIndexTest, WhatIsNoIndexIsRefused) {
    // The last body is well-formed, with 5 MiB of spaces in an unknown key, so nothing but its
    // size can be the reason for the refusal.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"garbage", "<html>no index</html>"},
        {"no format", R"({"addons": []})"},
        {"format of the wrong type", R"({"format": "one"})"},
        {"format null", R"({"format": null})"},
        {"addons not a list", R"({"format": 1, "addons": {}})"},
        {"entry without a required key", R"({"format": 1, "addons": [{"id": "msx"}]})"},
        {"bytes of the wrong type", R"({"format": 1, "addons": [)" + entryJson("msx", R"(, "bytes": "many")") + "]}"},
        {"over 4 MiB", R"({"format": 1, "pad": ")" + std::string(5 * 1024 * 1024, ' ') + "\"}"},
    };
    for (const auto& [name, body] : cases) {
        SCOPED_TRACE(name);
        serve(body);
        // The cause must be present in every case: the message is the same for all of them, and
        // only the cause tells them apart.
        EXPECT_EQ(indexFailure(), (AddOnFailure{AddOnProblem::UNAVAILABLE, "Not an add-on index", true}));
    }
}

TEST_F(AddOnIndexTest, AnAnswerThatIsNoSuccessNamesItsStatus) {
    for (const int status : {404, 500, 302}) {
        // The body is a valid index, so the status alone has to lead to the refusal. The 302 names
        // no target and is treated like the other two.
        server.reply(INDEX_PATH, {.status = status, .body = R"({"format": 1})"});
        EXPECT_EQ(indexFailure(), (AddOnFailure{AddOnProblem::UNAVAILABLE,
                                                "The add-on index answered " + std::to_string(status), false}));
    }
}

TEST_F(AddOnIndexTest, ABlankAddressSendsNothing) {
    // The third address is what addOnIndexAddress gives for an empty host, which ties the two
    // functions together: a build without a host ends in this failure and sends no request.
    for (const std::string& blank : {std::string(), std::string("  \t"), addOnIndexAddress("")}) {
        EXPECT_EQ(failureOf([&] { downloader().index(blank, {}); }),
                  (AddOnFailure{AddOnProblem::UNAVAILABLE, "No address for add-ons in this build", false}));
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(AddOnIndexTest, NoAnswerIsAConnectionProblem) {
    const std::string nobody = "https://127.0.0.1:" + std::to_string(testing::http::closedPort()) + "/addons.json";
    server.redirect("/to-plain", server.plainUrl("/addons.json"));

    for (const std::string& url : {nobody, server.url("/to-plain")}) {
        SCOPED_TRACE(url);
        std::exception_ptr cause;
        // Caught by hand because failureOf keeps only whether there is a cause, and here its type
        // matters.
        try {
            downloader().index(url, {});
        } catch (const AddOnException& failure) {
            EXPECT_EQ(failure.problem(), AddOnProblem::CONNECTION);
            EXPECT_STREQ(failure.what(), "No answer for the add-on index");
            cause = failure.cause();
        }
        // The transport's own error has to stay reachable behind the general message.
        EXPECT_THROW(std::rethrow_exception(cause), platform::http::HttpError);
    }
    EXPECT_EQ(server.plainConnections(), 0);
}

// The last check compares emptiness only, so the test does not depend on the host a build names.
TEST(AddOnIndexAddressTest, TheAddressIsOnTheMakersHost) {
    EXPECT_EQ(addOnIndexAddress("example.org"), "https://example.org/app/data/orveltide/addons.json");
    EXPECT_EQ(addOnIndexAddress(""), "");
    // A default build names no host and so no address.
    EXPECT_EQ(addOnIndexAddress().empty(), makerHost().empty());
}

TEST_F(AddOnIndexTest, FindTakesTheFirstEntryOfTheIdAndMakesItsAddressAbsolute) {
    // The second msx entry differs in its version, so the expected "1.0" shows that the first one
    // was taken.
    serve(R"({"format": 1, "addons": [)" + entryJson("msx") + "," + entryJson("msx", R"(, "version": "second")") + "," +
          entryJson("game-boy", R"(, "url": "/e.zip", "sha256": ")" + std::string(64, 'F') + "\"") + "," +
          entryJson("game-gear", R"(, "url": "https://cdn.example/gg.zip")") + "]}");

    const AddOnIndexEntry msx = find("msx");
    // Resolved against the folder of the index: "packs/msx.tar.xz" listed in /a/b/index.json
    // becomes /a/b/packs/msx.tar.xz.
    EXPECT_EQ(msx, (AddOnIndexEntry{"msx", "1.0", server.url("/a/b/packs/msx.tar.xz"), 5000, SHA, 1, 0}));
    const AddOnIndexEntry gameBoy = find("game-boy");
    // A leading slash starts at the root of the host, so /a/b is dropped.
    EXPECT_EQ(gameBoy.url, server.url("/e.zip"));
    // The digest was listed in capitals and is returned in lower case.
    EXPECT_EQ(gameBoy.sha256, std::string(64, 'f'));
    EXPECT_EQ(find("game-gear").url, "https://cdn.example/gg.zip");
    // Letter case counts.
    EXPECT_EQ(findFailure("MSX"), (AddOnFailure{AddOnProblem::UNAVAILABLE, "The index has no add-on MSX", false}));
}

TEST_F(AddOnIndexTest, FindRefusesEntriesItCannotUse) {
    // Format 4 is the limit and passes; 5 does not. The row with format 5 also has an empty
    // address and still expects NEEDS_UPDATE, so the format has to be checked before completeness.
    // The digest rows try 63 digits, 65 digits, and 64 characters of which the last is no
    // hexadecimal digit.
    const std::vector<std::pair<std::string, std::optional<AddOnFailure>>> cases{
        {R"(, "format": 4)", std::nullopt},
        {R"(, "format": 5, "url": "")", AddOnFailure{AddOnProblem::NEEDS_UPDATE, "msx is in pack format 5", false}},
        {R"(, "url": "  ")", AddOnFailure{AddOnProblem::UNAVAILABLE, "The index's entry for msx is incomplete", false}},
        {R"(, "bytes": 0)", AddOnFailure{AddOnProblem::UNAVAILABLE, "The index's entry for msx is incomplete", false}},
        {R"(, "bytes": -1)", AddOnFailure{AddOnProblem::UNAVAILABLE, "The index's entry for msx is incomplete", false}},
        {R"(, "sha256": ")" + std::string(63, 'a') + "\"",
         AddOnFailure{AddOnProblem::UNAVAILABLE, "The index's entry for msx is incomplete", false}},
        {R"(, "sha256": ")" + std::string(65, 'a') + "\"",
         AddOnFailure{AddOnProblem::UNAVAILABLE, "The index's entry for msx is incomplete", false}},
        {R"(, "sha256": ")" + std::string(63, 'a') + "g\"",
         AddOnFailure{AddOnProblem::UNAVAILABLE, "The index's entry for msx is incomplete", false}},
    };
    for (const auto& [more, failure] : cases) {
        SCOPED_TRACE(more);
        serve(R"({"format": 1, "addons": [)" + entryJson("msx", more) + "]}");
        EXPECT_EQ(findFailure("msx"), failure);
    }
    // The index's own failures pass unchanged.
    serve(R"({"format": 2})");
    // This index lists no packs either, yet the failure names the format, so the format is checked
    // before the id is looked for.
    EXPECT_EQ(findFailure("msx"), (AddOnFailure{AddOnProblem::NEEDS_UPDATE, "Index format 2", false}));
}

}  // namespace
}  // namespace orv::core::addons
