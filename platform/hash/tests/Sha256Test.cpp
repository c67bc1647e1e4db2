#include "platform/hash/Sha256.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/errors/StateError.hpp"

namespace orv::platform::hash {
namespace {

constexpr const char* EMPTY_SHA = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
constexpr const char* ABC_SHA = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

std::vector<std::uint8_t> bytesOf(std::string_view text) {
    return {text.begin(), text.end()};
}

template <class Fn>
std::string failureOf(Fn&& fn) {
    try {
        fn();
    } catch (const std::invalid_argument& e) {
        return std::string("invalid_argument: ") + e.what();
    } catch (const platform::errors::StateError& e) {
        return std::string("StateError: ") + e.what();
    }
    return "no failure";
}

TEST(Sha256Test, OneShotDigestIsTheStandardOne) {
    EXPECT_EQ(Sha256::hex(std::span<const std::uint8_t>()), EMPTY_SHA);
    EXPECT_EQ(Sha256::hex(bytesOf("abc")), ABC_SHA);
    EXPECT_EQ(Sha256::hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

TEST(Sha256Test, IsHexAcceptsExactlySixtyFourLowerCaseDigits) {
    const std::string good = Sha256::hex(bytesOf("any bytes"));
    EXPECT_TRUE(Sha256::isHex(good));
    EXPECT_TRUE(Sha256::isHex(EMPTY_SHA));
    for (char bad : {'A', 'F', 'g', ' '}) {
        std::string text = good;
        text[10] = bad;
        EXPECT_FALSE(Sha256::isHex(text)) << bad;
    }
    EXPECT_FALSE(Sha256::isHex(good.substr(0, 63)));
    EXPECT_FALSE(Sha256::isHex(good + "0"));
    EXPECT_FALSE(Sha256::isHex(""));
}

TEST(Sha256Test, HexDigitsReadBackAsTheirDigest) {
    const Sha256::Digest digest = Sha256::digest("abc");
    EXPECT_EQ(Sha256::hexOf(digest), ABC_SHA);
    EXPECT_EQ(Sha256::digestOfHex(ABC_SHA), digest);
    EXPECT_EQ(Sha256::digestOfHex(EMPTY_SHA), Sha256::digest(std::span<const std::uint8_t>()));
    const std::string abc = ABC_SHA;
    for (const std::string& bad :
         {"B" + abc.substr(1), abc.substr(0, 63) + "g", abc.substr(1), abc + "0", std::string()})
        EXPECT_EQ(Sha256::digestOfHex(bad), std::nullopt) << bad;
}

TEST(Sha256Test, PiecewiseUpdatesEqualTheOneShotDigest) {
    const std::vector<std::uint8_t> data = bytesOf("xxabcyy");

    auto bytes = platformSha256Hasher();
    bytes->update(data, 2, 1);
    bytes->update(data, 0, 0);  // changes nothing
    bytes->update(data, 3, 2);
    EXPECT_EQ(bytes->hex(), ABC_SHA);

    auto texts = platformSha256Hasher();
    texts->update(std::string_view("ab"), 65536);
    texts->update(std::string_view(""), 1);
    texts->update(std::string_view("c"), 65536);
    EXPECT_EQ(texts->hex(), ABC_SHA);

    auto oneAtATime = platformSha256Hasher();
    oneAtATime->update(std::string_view("abc"), 1);
    EXPECT_EQ(oneAtATime->hex(), ABC_SHA);

    // Pieces never split the digest of multi-byte text, whatever their length.
    const std::string text = "Pok\u00e9mon \U0001F3B5 \u30c9\u30e9\u30b4\u30f3";
    for (std::int32_t n : {1, 2, 3, 4, 5, 7, 65536}) {
        auto hasher = platformSha256Hasher();
        hasher->update(text, n);
        EXPECT_EQ(hasher->hex(), Sha256::hex(text)) << n;
    }

    auto digest = platformSha256Hasher();
    digest->update(std::string_view("abc"), 2);
    EXPECT_EQ(Sha256::hexOf(digest->digest()), ABC_SHA);
}

TEST(Sha256Test, RangeErrorsComeBeforeStateErrors) {
    const std::vector<std::uint8_t> four(4, 7);
    constexpr std::int32_t MAX = std::numeric_limits<std::int32_t>::max();
    auto hasher = platformSha256Hasher();
    struct Range {
        std::int32_t offset;
        std::int32_t length;
    };
    for (Range r : {Range{2, 3}, Range{-1, 1}, Range{0, -1}, Range{5, 0}, Range{MAX, MAX}, Range{1, MAX}}) {
        EXPECT_EQ(failureOf([&] { hasher->update(four, r.offset, r.length); }), "invalid_argument: Outside the array")
            << r.offset << "," << r.length;
    }
    // A rejected range fed nothing.
    hasher->update(four, 0, 4);
    EXPECT_EQ(hasher->hex(), Sha256::hex(four));

    EXPECT_EQ(failureOf([&] { hasher->hex(); }), "StateError: The digest was taken already");
    EXPECT_EQ(failureOf([&] { hasher->digest(); }), "StateError: The digest was taken already");
    EXPECT_EQ(failureOf([&] { hasher->update(four, 0, 1); }), "StateError: The digest was taken already");
    EXPECT_EQ(failureOf([&] { hasher->update(four, 0, 0); }), "StateError: The digest was taken already");
    EXPECT_EQ(failureOf([&] { hasher->update(std::string_view("a"), 8); }), "StateError: The digest was taken already");
    EXPECT_EQ(failureOf([&] { hasher->update(four, 2, 3); }), "invalid_argument: Outside the array");
    EXPECT_EQ(failureOf([&] { hasher->update(std::string_view(""), 8); }), "no failure");
}

TEST(Sha256Test, TextPiecesMustHoldAtLeastOneByte) {
    auto hasher = platformSha256Hasher();
    EXPECT_THROW(hasher->update(std::string_view("abc"), 0), std::invalid_argument);
    EXPECT_THROW(hasher->update(std::string_view("abc"), -1), std::invalid_argument);
    EXPECT_EQ(hasher->hex(), EMPTY_SHA);
}

}  // namespace
}  // namespace orv::platform::hash
