/*
 * Checks how a response's text is obtained: charsetOf picks the charset out of a Content-Type
 * value, and bodyText uses the declared charset to turn the raw bytes into UTF-8. Responses are
 * built in memory by answerWith, so no server is involved.
 */
#include "platform/http/HttpText.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace orv::platform::http {
namespace {

// Without a contentType the header is left out altogether, which is the case where bodyText falls
// back to UTF-8.
HttpResponse answerWith(std::optional<std::string> contentType, std::string_view body) {
    HttpResponse response;
    if (contentType)
        response.head.headers.emplace_back("Content-Type", *contentType);
    response.body.assign(body.begin(), body.end());
    return response;
}

TEST(HttpTextTest, TheCharsetParameterIsFoundWhereverItStands) {
    // The name matches in any letter case, quotes and surrounding spaces are dropped, and other
    // parameters may come first. "charsets" must not match as a prefix.
    const std::vector<std::pair<std::string_view, std::optional<std::string>>> cases{
        {"application/json", std::nullopt},
        {"application/json; charset=ISO-8859-1", "ISO-8859-1"},
        {"application/json;CHARSET=\"utf-16le\"", "utf-16le"},
        {"text/plain; format=flowed; Charset = windows-1252 ", "windows-1252"},
        {"text/plain; charsets=x", std::nullopt},
    };
    for (const auto& [contentType, charset] : cases)
        EXPECT_EQ(charsetOf(contentType), charset) << contentType;
}

TEST(HttpTextTest, TheBodyIsDecodedFromItsCharset) {
    // "Café" in ISO-8859-1, in UTF-16LE and in UTF-8 (with and without a declaration).
    EXPECT_EQ(bodyText(answerWith("text/plain; charset=ISO-8859-1", "Caf\xE9")), "Caf\xC3\xA9");
    // The length of 8 is needed because every second byte is NUL; the literal alone would end
    // after "C". The last pair, E9 00, is U+00E9, which UTF-8 writes as C3 A9.
    EXPECT_EQ(bodyText(answerWith("text/plain; charset=UTF-16LE", std::string_view("C\0a\0f\0\xE9\0", 8))),
              "Caf\xC3\xA9");
    EXPECT_EQ(bodyText(answerWith("text/plain; charset=utf-8", "Caf\xC3\xA9")), "Caf\xC3\xA9");
    EXPECT_EQ(bodyText(answerWith(std::nullopt, "Caf\xC3\xA9")), "Caf\xC3\xA9");
    // Bytes that are no UTF-8 become U+FFFD.
    EXPECT_EQ(bodyText(answerWith(std::nullopt, "a\xFF")), "a\xEF\xBF\xBD");
    // An empty body gives an empty string, not an error.
    EXPECT_EQ(bodyText(answerWith(std::nullopt, "")), "");
}

TEST(HttpTextTest, AnUnknownCharsetIsRefused) {
    EXPECT_THROW(bodyText(answerWith("text/plain; charset=no-such-charset", "x")), std::invalid_argument);
}

}  // namespace
}  // namespace orv::platform::http
