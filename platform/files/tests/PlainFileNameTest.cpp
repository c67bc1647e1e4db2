/*
 * Runs isPlainFileName over a table of names, each with the verdict expected, so a new rule needs
 * only a new row.
 */
#include "platform/files/PlainFileName.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orv::platform::files {
namespace {

TEST(PlainFileName, AcceptsOnlyNamesThatStayInTheirFolder) {
    struct Case {
        std::string name;
        bool plain;
    };
    // The C1 controls end at U+009F (\xC2\x9F, refused) and U+00A0 just after them passes. The NUL
    // row gives its length, 3, since a bare literal would end at the NUL and test only "a".
    const std::vector<Case> cases = {
        {"song.nsf", true},
        {"Mega Man 2 (J).nsfe", true},
        {".hidden", true},
        {"...", true},
        {"a..b", true},
        {"back\\slash", true},
        {"\xE3\x83\xAD\xE3\x83\x83\xE3\x82\xAF.spc", true},
        {"\xF0\x9F\x8E\xB5.vgz", true},
        {"", false},
        {".", false},
        {"..", false},
        {"/", false},
        {"a/b", false},
        {"../etc", false},
        {"/etc/passwd", false},
        {"dir/", false},
        {std::string("a\0b", 3), false},
        {"tab\there", false},
        {"line\n", false},
        {"del\x7F", false},
        {"c1 \xC2\x85", false},
        {"c1 \xC2\x9F", false},
        {"nbsp \xC2\xA0 is fine", true},
        {"ill-formed \xFF", false},
        {"cut \xE3\x83", false},
    };
    for (const Case& c : cases) {
        // Names the failing row, as the loop shares one EXPECT_EQ.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isPlainFileName(c.name), c.plain);
    }
}

}  // namespace
}  // namespace orv::platform::files
