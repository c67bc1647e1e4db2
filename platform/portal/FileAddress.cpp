#include "platform/portal/FileAddress.hpp"

namespace orv::platform::portal {

namespace {

std::optional<int> hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return std::nullopt;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

}  // namespace

std::string fileAddressOf(const std::filesystem::path& path) {
    static constexpr std::string_view HEX = "0123456789ABCDEF";
    std::string address = "file://";
    for (const char c : path.string()) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                           (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~' ||
                           byte == '/';
        if (plain) {
            address += c;
        } else {
            address += '%';
            address += HEX[byte >> 4];
            address += HEX[byte & 0x0F];
        }
    }
    return address;
}

std::optional<std::filesystem::path> pathOfFileAddress(std::string_view address) {
    if (!startsWithNoCase(address, "file://"))
        return std::nullopt;
    std::string_view rest = address.substr(7);
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos)
        return std::nullopt;
    const std::string_view host = rest.substr(0, slash);
    if (!host.empty() && host != "localhost")
        return std::nullopt;
    rest = rest.substr(slash);
    std::string path;
    path.reserve(rest.size());
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const char c = rest[i];
        if (c == '?' || c == '#')
            return std::nullopt;
        if (c != '%') {
            path += c;
            continue;
        }
        if (i + 2 >= rest.size())
            return std::nullopt;
        const auto high = hexValue(rest[i + 1]);
        const auto low = hexValue(rest[i + 2]);
        if (!high || !low)
            return std::nullopt;
        const char decoded = static_cast<char>((*high << 4) | *low);
        if (decoded == '\0')
            return std::nullopt;
        path += decoded;
        i += 2;
    }
    return std::filesystem::path(path);
}

}  // namespace orv::platform::portal
