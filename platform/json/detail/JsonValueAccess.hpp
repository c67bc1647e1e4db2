#pragma once

#include "platform/json/JsonValue.hpp"

#include <string>
#include <utility>

namespace orv::platform::json::detail {

// Builds values for the parser and the record readers; nothing outside platform/json uses it.
class JsonValueAccess {
  public:
    static JsonValue scalar(JsonKind kind, std::string text) {
        JsonValue value;
        value.kind_ = kind;
        value.text_ = std::move(text);
        return value;
    }

    static JsonValue container(JsonKind kind) {
        JsonValue value;
        value.kind_ = kind;
        value.text_.clear();
        return value;
    }

    static void append(JsonValue& array, JsonValue element) { array.values_.push_back(std::move(element)); }

    static void append(JsonValue& object, std::string key, JsonValue value) {
        object.keys_.push_back(std::move(key));
        object.values_.push_back(std::move(value));
    }

    // Gives each repeated key of a finished object the value of its last appearance at the position of
    // its first, and drops the later appearances.
    static void mergeRepeatedKeys(JsonValue& object);

    static const JsonValue& emptyObject();
    static const JsonValue& emptyArray();
};

}  // namespace orv::platform::json::detail
