#include "core/apps/MorvaneApp.hpp"

#include <vector>

#include "platform/text/LanguageTag.hpp"

namespace orv::core::apps {

bool MorvaneApp::isApp(std::string_view other) const {
    return other == id || (other.size() > id.size() && other.starts_with(id) && other[id.size()] == '.');
}

const std::string& MorvaneApp::titleIn(const std::optional<std::string>& languageTag) const {
    if (!languageTag)
        return title;
    const std::vector<std::string> pieces = platform::text::languageTagSubtags(*languageTag);
    if (pieces.empty())
        return title;
    const auto found = titles.find(pieces.front());
    return found != titles.end() ? found->second : title;
}

namespace {

void writeText(std::ostream& out, const std::optional<std::string>& text) {
    if (text)
        out << *text;
    else
        out << "null";
}

void writeMap(std::ostream& out, const std::map<std::string, std::string>& map) {
    out << '{';
    const char* separator = "";
    for (const auto& [key, value] : map) {
        out << separator << key << '=' << value;
        separator = ", ";
    }
    out << '}';
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const MorvaneApp& app) {
    out << "MorvaneApp(id=" << app.id << ", title=" << app.title << ", titles=";
    writeMap(out, app.titles);
    out << ", versionCode=" << app.versionCode << ", version=";
    writeText(out, app.version);
    out << ", pageUrl=";
    writeText(out, app.pageUrl);
    out << ", downloadUrl=";
    writeText(out, app.downloadUrl);
    out << ", iconUrl=";
    writeText(out, app.iconUrl);
    out << ", listed=" << std::boolalpha << app.listed << ", minVersionCode=" << app.minVersionCode
        << ", forceUpdate=" << app.forceUpdate << ", messages=";
    writeMap(out, app.messages);
    out << ", iosVersionCode=" << app.iosVersionCode << ", iosMinVersionCode=" << app.iosMinVersionCode << ", ipaUrl=";
    writeText(out, app.ipaUrl);
    return out << ')' << std::noboolalpha;
}

}  // namespace orv::core::apps
