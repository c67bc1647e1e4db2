#include "services/addons/AddOnDescriptor.hpp"

#include "platform/json/JsonReader.hpp"
#include "platform/text/Trim.hpp"
#include "services/library/AddOnFiles.hpp"

namespace orv::services::addons {

namespace json = platform::json;

std::optional<AddOnDescriptor> AddOnDescriptor::parse(std::string_view text) {
    AddOnDescriptor descriptor;
    try {
        const json::JsonValue document = json::parseJson(text, {.maxBytes = maxBytes, .maxDepth = 16});
        const json::JsonObjectView root(document);
        // The record reader takes a quoted number for an integer field too; a descriptor's format must be a
        // JSON number.
        const json::JsonValue* format = root.find("format");
        if (format != nullptr && format->kind() != json::JsonKind::NUMBER && !format->isNull())
            return std::nullopt;
        descriptor.id = root.requireString("id");
        descriptor.format = root.requireInt32("format");
        descriptor.version = root.requireString("version");
        descriptor.console = root.optionalString("console");
    } catch (const json::JsonException&) {
        return std::nullopt;
    }
    if (!library::AddOnFiles::isId(descriptor.id) || platform::text::isBlank(descriptor.version))
        return std::nullopt;
    return descriptor;
}

}  // namespace orv::services::addons
