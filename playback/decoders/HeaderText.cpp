#include "playback/decoders/HeaderText.hpp"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/text/Trim.hpp"
#include "platform/text/Utf8.hpp"

namespace orv::playback::decoders {

namespace text = orv::platform::text;

namespace {

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};

// Strict Shift-JIS to UTF-8: none when a byte sequence is not Shift-JIS.
std::optional<std::string> fromShiftJis(std::span<const char> bytes) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, ConverterCloser> converter(ucnv_open("Shift_JIS", &status));
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    UErrorCode utf8Status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, ConverterCloser> utf8(ucnv_open("UTF-8", &utf8Status));
    if (U_FAILURE(utf8Status)) {
        return std::nullopt;
    }
    // A Shift-JIS byte becomes at most 3 UTF-8 bytes; header fields are small, so the size cannot overflow.
    std::string out(bytes.size() * 3 + 4, '\0');
    char* target = out.data();
    const char* source = bytes.data();
    ucnv_convertEx(utf8.get(), converter.get(), &target, out.data() + out.size(), &source, bytes.data() + bytes.size(),
                   nullptr, nullptr, nullptr, nullptr, true, true, &status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    out.resize(static_cast<std::size_t>(target - out.data()));
    return out;
}

std::string fromLatin1(std::span<const char> bytes) {
    std::string out;
    for (const char byte : bytes) {
        text::appendCodePoint(out, static_cast<char32_t>(static_cast<unsigned char>(byte)));
    }
    return out;
}

}  // namespace

std::optional<std::string> decodeHeaderText(std::span<const char> bytes) {
    if (bytes.empty()) {
        return std::nullopt;
    }
    const std::string_view raw(bytes.data(), bytes.size());
    std::string decoded;
    if (text::isValidUtf8(raw)) {
        decoded = raw;
    } else if (auto shiftJis = fromShiftJis(bytes)) {
        decoded = std::move(*shiftJis);
    } else {
        decoded = fromLatin1(bytes);
    }
    const std::string_view trimmed = text::trim(decoded);
    if (trimmed.empty() || trimmed == "<?>" || trimmed == "?") {
        return std::nullopt;
    }
    return std::string(trimmed);
}

std::vector<char> bytes(const char* text) {
    if (text == nullptr) {
        return {};
    }
    return std::vector<char>(text, text + std::strlen(text));
}

std::string errorText(std::span<const char> buffer, std::string_view fallback) {
    const auto end = std::find(buffer.begin(), buffer.end(), '\0');
    const std::string message =
        text::toValidUtf8(std::string_view(buffer.data(), static_cast<std::size_t>(end - buffer.begin())));
    if (text::isBlank(message)) {
        return std::string(fallback);
    }
    return message;
}

}  // namespace orv::playback::decoders
