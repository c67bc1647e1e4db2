#include "platform/http/HttpText.hpp"

#include <unicode/ucnv.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <stdexcept>
#include <vector>

namespace orv::platform::http {

namespace {

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

bool isCharsetName(std::string_view name) {
    constexpr std::string_view CHARSET = "charset";
    return std::equal(name.begin(), name.end(), CHARSET.begin(), CHARSET.end(),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

Converter open(const std::string& charset) {
    UErrorCode status = U_ZERO_ERROR;
    Converter converter(ucnv_open(charset.c_str(), &status));
    if (U_FAILURE(status) || !converter)
        throw std::invalid_argument("Unknown charset " + charset);
    return converter;
}

}  // namespace

std::optional<std::string> charsetOf(std::string_view contentType) {
    std::size_t at = contentType.find(';');
    while (at != std::string_view::npos) {
        const std::size_t next = contentType.find(';', at + 1);
        const std::string_view parameter =
            contentType.substr(at + 1, next == std::string_view::npos ? next : next - at - 1);
        const std::size_t equals = parameter.find('=');
        if (equals != std::string_view::npos && isCharsetName(trimmed(parameter.substr(0, equals)))) {
            std::string_view value = trimmed(parameter.substr(equals + 1));
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            return std::string(value);
        }
        at = next;
    }
    return std::nullopt;
}

std::string bodyText(const HttpResponse& response) {
    const std::string charset = charsetOf(response.head.header("Content-Type").value_or("")).value_or("UTF-8");
    Converter source = open(charset);
    if (response.body.empty())
        return {};
    Converter utf8 = open("UTF-8");
    // At most 3 UTF-8 bytes per input byte (a BMP character from one byte), or 4 per pair of UTF-16 units.
    std::string text(response.body.size() * 3 + 4, '\0');
    const char* in = reinterpret_cast<const char*>(response.body.data());
    char* out = text.data();
    UErrorCode status = U_ZERO_ERROR;
    ucnv_convertEx(utf8.get(), source.get(), &out, text.data() + text.size(), &in, in + response.body.size(), nullptr,
                   nullptr, nullptr, nullptr, true, true, &status);
    if (U_FAILURE(status))
        throw std::invalid_argument(std::string("Could not decode the body as ") + charset + ": " +
                                    u_errorName(status));
    text.resize(static_cast<std::size_t>(out - text.data()));
    return text;
}

}  // namespace orv::platform::http
