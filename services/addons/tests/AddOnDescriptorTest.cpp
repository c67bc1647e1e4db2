/*
 * Runs tables of JSON texts through the two parsers that read a pack's addon.json and its
 * checksums.json, and compares each outcome with the expected value or with none. Both parsers
 * answer malformed input with an empty optional instead of throwing, so a refused text is simply a
 * row without a value. The remaining tests fix the written forms: the descriptor's log text, and
 * the checksum JSON, which has to parse back to the map it came from.
 */
#include "services/addons/AddOnDescriptor.hpp"
#include "services/library/AddOnChecksums.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace orv::services::addons {
namespace {

TEST(AddOnDescriptorTest, Parses) {
    struct Case {
        std::string text;
        std::optional<AddOnDescriptor> expected;
    };
    // The version may be a string or a bare number and ends up as text, so 1.2 becomes "1.2",
    // while format has to be a whole number: "4" and 4.5 are both refused. A console of null
    // equals a missing one, and unknown keys are skipped.
    const std::vector<Case> cases = {
        {R"({"id":"msx","format":4,"version":"1"})", AddOnDescriptor{"msx", 4, "1", std::nullopt}},
        {R"({"id":"msx","format":4,"version":1})", AddOnDescriptor{"msx", 4, "1", std::nullopt}},
        {R"({"id":"msx","format":9,"version":"2","console":"MSX","extra":[1,{}]})",
         AddOnDescriptor{"msx", 9, "2", "MSX"}},
        {R"({"id":"msx","format":4,"version":"1","console":null})", AddOnDescriptor{"msx", 4, "1", std::nullopt}},
        {"{id: msx, format: 4, version: 1.2}", AddOnDescriptor{"msx", 4, "1.2", std::nullopt}},
        {R"({"id":"msx","format":4,"version":"  "})", std::nullopt},
        {R"({"id":"MSX","format":4,"version":"1"})", std::nullopt},
        {R"({"id":"msx","format":"4","version":"1"})", std::nullopt},
        {R"({"id":"msx","format":4.5,"version":"1"})", std::nullopt},
        {R"({"id":"msx","version":"1"})", std::nullopt},
        {R"({"id":"msx","format":null,"version":"1"})", std::nullopt},
        {R"({"id":"msx","format":4,"version":"1","console":[1]})", std::nullopt},
        {R"(["msx"])", std::nullopt},
        {R"({"id":"msx","format":4,"version":"1")", std::nullopt},
        {"", std::nullopt},
        {std::string(100, '[') + std::string(100, ']'), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AddOnDescriptor::parse(c.text), c.expected) << c.text;
}

TEST(AddOnDescriptorTest, TextForm) {
    std::ostringstream out;
    out << AddOnDescriptor{"msx", 4, "1", std::nullopt};
    EXPECT_EQ(out.str(), "AddOnDescriptor(id=msx, format=4, version=1, console=null)");
}

// Has the 64 lowercase hex digits a digest needs; the table below refuses 63 digits, 65 characters
// and a capital A.
const std::string DIGEST(64, 'a');

TEST(AddOnChecksumsTest, Parses) {
    struct Case {
        std::string text;
        std::optional<std::map<std::string, std::string>> expected;
    };
    const std::string hex = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
    // One bad entry refuses the whole text, as the row with a good a.vgz and a bad b.vgz shows.
    const std::vector<Case> cases = {
        {"{}", std::map<std::string, std::string>{}},
        {R"({"A.VGZ":")" + hex + R"("})", std::map<std::string, std::string>{{"A.VGZ", hex}}},
        {R"({"b.vgz":")" + hex + R"(","a.vgz":")" + DIGEST + R"("})",
         std::map<std::string, std::string>{{"a.vgz", DIGEST}, {"b.vgz", hex}}},
        {R"({"nsf/a.vgz":")" + hex + R"("})", std::nullopt},
        {R"({"a.vgm":")" + hex + R"("})", std::nullopt},
        {R"({".vgz":")" + hex + R"("})", std::nullopt},
        {R"({"a.vgz":")" + std::string(63, 'a') + R"("})", std::nullopt},
        {R"({"a.vgz":"A)" + std::string(63, 'a') + R"("})", std::nullopt},
        {R"({"a.vgz":1})", std::nullopt},
        {R"({"a.vgz":")" + hex + R"(","b.vgz":")" + hex + "x\"}", std::nullopt},
        {"[]", std::nullopt},
        {"{", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(library::AddOnChecksums::parse(c.text), c.expected) << c.text;
}

TEST(AddOnChecksumsTest, WritesCompactSortedJsonThatParsesBack) {
    EXPECT_EQ(library::AddOnChecksums::write({}), "{}");
    // Keys sort by byte value, so "B.vgz" comes before "a.vgz", and names differing only in case
    // stay separate entries.
    const std::map<std::string, std::string> digests{{"b.vgz", DIGEST}, {"B.vgz", DIGEST}, {"a.vgz", DIGEST}};
    const std::string text = library::AddOnChecksums::write(digests);
    EXPECT_EQ(text, R"({"B.vgz":")" + DIGEST + R"(","a.vgz":")" + DIGEST + R"(","b.vgz":")" + DIGEST + R"("})");
    EXPECT_EQ(library::AddOnChecksums::parse(text), digests);
}

}  // namespace
}  // namespace orv::services::addons
