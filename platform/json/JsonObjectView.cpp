/*
 * Reads members of a JSON object by key as typed values or nested views. The constructor makes
 * sure the value is an object, and the accessors then look the key up and pass the value, together
 * with its extended path, to a scalar reader or a view constructor, which does the type check. The
 * three forms differ in what they do before that step: throw on an absent key, return none for
 * absent or null, or put a default in place of an absent key.
 */
#include "platform/json/JsonObjectView.hpp"

#include "platform/json/JsonException.hpp"
#include "platform/json/detail/JsonScalars.hpp"
#include "platform/json/detail/JsonText.hpp"
#include "platform/json/detail/JsonValueAccess.hpp"

namespace orv::platform::json {
namespace {

// The optional form over one typed read `read(value, path)`: absent and null give none.
template <typename Read>
auto optionalValue(const JsonValue* value, const std::string& parentPath, std::string_view key, Read read)
    -> std::optional<decltype(read(*value, parentPath))> {
    // This check has to come before the dereference below. The member's path is also built just
    // for values that are really read.
    if (value == nullptr || value->isNull()) {
        return std::nullopt;
    }
    return read(*value, detail::memberPath(parentPath, key));
}

}  // namespace

JsonObjectView::JsonObjectView(const JsonValue& value, std::string path) : value_(&value), path_(std::move(path)) {
    if (value.kind() != JsonKind::OBJECT) {
        detail::failExpected("an object", path_, value);
    }
}

// Checks presence alone. A null member passes here and is refused later by the typed read. For a
// key such as title, memberPath gives ".title" and substr(1) drops the dot.
const JsonValue& JsonObjectView::required(std::string_view key) const {
    const JsonValue* value = find(key);
    if (value == nullptr) {
        // The key is shown the way a path shows it.
        const std::string shownKey = detail::memberPath("", key).substr(1);
        // Names the path of the object, since the missing member has none of its own.
        throw JsonException("Missing required key '" + shownKey + "' at " + path_);
    }
    return *value;
}

std::string JsonObjectView::requireString(std::string_view key) const {
    return detail::readString(required(key), detail::memberPath(path_, key));
}

std::optional<std::string> JsonObjectView::optionalString(std::string_view key) const {
    return optionalValue(find(key), path_, key, detail::readString);
}

std::string JsonObjectView::stringOr(std::string_view key, std::string_view fallback) const {
    const JsonValue* value = find(key);
    // Tests for nullptr and not for isNull: a member that is present but null goes to readString
    // and fails there, instead of silently becoming the fallback.
    return value == nullptr ? std::string(fallback) : detail::readString(*value, detail::memberPath(path_, key));
}

std::int32_t JsonObjectView::requireInt32(std::string_view key) const {
    return detail::readInt32(required(key), detail::memberPath(path_, key));
}

std::optional<std::int32_t> JsonObjectView::optionalInt32(std::string_view key) const {
    return optionalValue(find(key), path_, key, detail::readInt32);
}

std::int32_t JsonObjectView::int32Or(std::string_view key, std::int32_t fallback) const {
    const JsonValue* value = find(key);
    // As in stringOr, the fallback covers an absent key and nothing else; a value out of range
    // throws and is not replaced.
    return value == nullptr ? fallback : detail::readInt32(*value, detail::memberPath(path_, key));
}

std::int64_t JsonObjectView::requireInt64(std::string_view key) const {
    return detail::readInt64(required(key), detail::memberPath(path_, key));
}

std::optional<std::int64_t> JsonObjectView::optionalInt64(std::string_view key) const {
    return optionalValue(find(key), path_, key, detail::readInt64);
}

std::int64_t JsonObjectView::int64Or(std::string_view key, std::int64_t fallback) const {
    const JsonValue* value = find(key);
    return value == nullptr ? fallback : detail::readInt64(*value, detail::memberPath(path_, key));
}

bool JsonObjectView::requireBool(std::string_view key) const {
    return detail::readBool(required(key), detail::memberPath(path_, key));
}

std::optional<bool> JsonObjectView::optionalBool(std::string_view key) const {
    return optionalValue(find(key), path_, key, detail::readBool);
}

bool JsonObjectView::boolOr(std::string_view key, bool fallback) const {
    const JsonValue* value = find(key);
    return value == nullptr ? fallback : detail::readBool(*value, detail::memberPath(path_, key));
}

JsonObjectView JsonObjectView::requireObject(std::string_view key) const {
    return JsonObjectView(required(key), detail::memberPath(path_, key));
}

std::optional<JsonObjectView> JsonObjectView::optionalObject(std::string_view key) const {
    const JsonValue* value = find(key);
    // Null has to be caught here, because the view's constructor would reject it as not being an
    // object.
    if (value == nullptr || value->isNull()) {
        return std::nullopt;
    }
    return JsonObjectView(*value, detail::memberPath(path_, key));
}

JsonObjectView JsonObjectView::objectOrEmpty(std::string_view key) const {
    const JsonValue* value = find(key);
    // The view keeps a pointer to the value it is given, so the empty object has to outlive it
    // just as a parsed value does. The member's path is passed in both cases: with options absent
    // at $, a required key missing below it is reported at $.options.
    return JsonObjectView(value == nullptr ? detail::JsonValueAccess::emptyObject() : *value,
                          detail::memberPath(path_, key));
}

JsonArrayView JsonObjectView::requireArray(std::string_view key) const {
    return JsonArrayView(required(key), detail::memberPath(path_, key));
}

std::optional<JsonArrayView> JsonObjectView::optionalArray(std::string_view key) const {
    const JsonValue* value = find(key);
    if (value == nullptr || value->isNull()) {
        return std::nullopt;
    }
    return JsonArrayView(*value, detail::memberPath(path_, key));
}

JsonArrayView JsonObjectView::arrayOrEmpty(std::string_view key) const {
    const JsonValue* value = find(key);
    // A null member is not replaced by the empty array; it reaches the view's constructor and
    // throws.
    return JsonArrayView(value == nullptr ? detail::JsonValueAccess::emptyArray() : *value,
                         detail::memberPath(path_, key));
}

std::vector<std::pair<std::string, std::string>> JsonObjectView::stringEntries() const {
    std::vector<std::pair<std::string, std::string>> entries;
    entries.reserve(size());
    for (std::size_t index = 0; index < size(); ++index) {
        // Goes by position rather than by looking up the key, which keeps document order. For an
        // object at $.names, a bad value under en is reported at $.names.en.
        entries.emplace_back(keyAt(index), detail::readString(valueAt(index), detail::memberPath(path_, keyAt(index))));
    }
    return entries;
}

std::vector<std::pair<std::string, JsonObjectView>> JsonObjectView::objectEntries() const {
    std::vector<std::pair<std::string, JsonObjectView>> entries;
    entries.reserve(size());
    for (std::size_t index = 0; index < size(); ++index) {
        // The key is copied, but the view still points into the parsed document, so the entries
        // must not outlive it.
        entries.emplace_back(keyAt(index), JsonObjectView(valueAt(index), detail::memberPath(path_, keyAt(index))));
    }
    return entries;
}

}  // namespace orv::platform::json
