#pragma once

#include "platform/json/JsonArrayView.hpp"
#include "platform/json/JsonValue.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orv::platform::json {

// A record reader's view of a JSON object at a path such as $.games[0]. It refers to the value it was
// made from, which must outlive it. Keys the reader does not ask for are never looked at, so unknown keys
// are skipped at every level. Every read that does not fit throws JsonException.
//
// Each kind of field comes in three forms:
//   requireX(key)         the key must be present and not null
//   optionalX(key)        absent or null give none           (a field "X or null", default null)
//   xOr(key, fallback)    absent gives fallback, null fails  (a field of type X with a default)
// A reader that takes null as the default too writes optionalX(key).value_or(fallback).
// Types are strict: a string field takes a string or a bare number/true/false as its text; an integer
// field takes a whole number in range, with or without quotes (1.5, 1e3 and 4294967296 for 32 bits fail);
// a boolean field takes true or false, with or without quotes.
// Messages (<path> like $.games[0].sources[1].tracks[2].subsong; <found> is null, true, false, a
// number's text, a string in quotes, "an array" or "an object"):
//   "Missing required key '<key>' at <path of the object>"
//   "Expected a string | a 32-bit integer | a 64-bit integer | a boolean | an object | an array
//      at <path> but found <found>"
// Thread affinity: any thread (reads only).
class JsonObjectView {
  public:
    // Throws JsonException "Expected an object at <path> but found <value>" unless the value is an object.
    explicit JsonObjectView(const JsonValue& value, std::string path = "$");

    const std::string& path() const { return path_; }
    std::size_t size() const { return value_->size(); }
    // Members in document order; std::out_of_range past the end.
    const std::string& keyAt(std::size_t index) const { return value_->keyAt(index); }
    const JsonValue& valueAt(std::size_t index) const { return value_->at(index); }
    // The member's value, null included, or nullptr when the key is absent.
    const JsonValue* find(std::string_view key) const { return value_->find(key); }

    std::string requireString(std::string_view key) const;
    std::optional<std::string> optionalString(std::string_view key) const;
    std::string stringOr(std::string_view key, std::string_view fallback) const;

    std::int32_t requireInt32(std::string_view key) const;
    std::optional<std::int32_t> optionalInt32(std::string_view key) const;
    std::int32_t int32Or(std::string_view key, std::int32_t fallback) const;

    std::int64_t requireInt64(std::string_view key) const;
    std::optional<std::int64_t> optionalInt64(std::string_view key) const;
    std::int64_t int64Or(std::string_view key, std::int64_t fallback) const;

    bool requireBool(std::string_view key) const;
    std::optional<bool> optionalBool(std::string_view key) const;
    bool boolOr(std::string_view key, bool fallback) const;

    JsonObjectView requireObject(std::string_view key) const;
    std::optional<JsonObjectView> optionalObject(std::string_view key) const;
    // Absent gives an empty object; null fails.
    JsonObjectView objectOrEmpty(std::string_view key) const;

    JsonArrayView requireArray(std::string_view key) const;
    std::optional<JsonArrayView> optionalArray(std::string_view key) const;
    // Absent gives an empty array; null fails.
    JsonArrayView arrayOrEmpty(std::string_view key) const;

    // Every member's value read as a string (null fails), in document order: an object of texts.
    std::vector<std::pair<std::string, std::string>> stringEntries() const;
    // Every member's value read as an object (null fails), in document order.
    std::vector<std::pair<std::string, JsonObjectView>> objectEntries() const;

  private:
    // The member's value; throws "Missing required key" when absent.
    const JsonValue& required(std::string_view key) const;

    const JsonValue* value_;
    std::string path_;
};

}  // namespace orv::platform::json
