/*
 * Turns the JSON text of an add-on index into an AddOnIndex, keeping the order of its entries and
 * leaving their values unchecked.
 */
#include "core/addons/AddOnIndex.hpp"

#include "platform/json/JsonReader.hpp"

namespace orv::core::addons {

namespace json = platform::json;

AddOnIndex AddOnIndex::decode(std::string_view text) {
    const json::JsonValue document = json::parseJson(text);
    const json::JsonObjectView root(document);
    AddOnIndex index;
    index.format = root.requireInt32("format");
    for (const json::JsonObjectView& entry : root.arrayOrEmpty("addons").objects()) {
        // The first five keys are required, and one entry without them fails the whole index. A
        // missing format counts as 1, a missing unpackedBytes as 0.
        index.addons.push_back({
            .id = entry.requireString("id"),
            .version = entry.requireString("version"),
            .url = entry.requireString("url"),
            .bytes = entry.requireInt64("bytes"),
            .sha256 = entry.requireString("sha256"),
            .format = entry.int32Or("format", 1),
            .unpackedBytes = entry.int64Or("unpackedBytes", 0),
        });
    }
    return index;
}

}  // namespace orv::core::addons
