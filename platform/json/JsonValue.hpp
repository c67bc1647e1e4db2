#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace orv::platform::json {

namespace detail {
class JsonValueAccess;
}

// The kind of a JSON value. A lenient document has unquoted words: null, true and false are those
// literals, a word written exactly in JSON number grammar is a NUMBER, and any other word is a STRING.
enum class JsonKind { NULL_VALUE, BOOLEAN, NUMBER, STRING, ARRAY, OBJECT };

// One value of a parsed document; immutable once parseJson has built it, so it may be read from any
// thread at once. A default-made value is null.
//
// Scalars keep their text: a STRING its decoded content (valid UTF-8), a NUMBER its source text exactly
// as written (so integer range checks are exact and "1.10" stays "1.10" where a text is read), a
// BOOLEAN "true" or "false", null "null".
// An OBJECT keeps its members in document order. A key that appears twice keeps the position of its
// first appearance and the value of its last, the way an insertion-ordered map fills; keys are compared
// exactly ("ja" and "JA" are two keys).
class JsonValue {
  public:
    JsonValue() = default;

    JsonKind kind() const { return kind_; }
    bool isNull() const { return kind_ == JsonKind::NULL_VALUE; }
    // The text of a scalar (see above); empty for arrays and objects.
    const std::string& text() const { return text_; }

    // Elements of an array or members of an object; 0 for scalars.
    std::size_t size() const { return values_.size(); }
    // The element (array) or member value (object) at index; throws std::out_of_range past the end.
    const JsonValue& at(std::size_t index) const { return values_.at(index); }
    // The key of an object's member at index; throws std::out_of_range past the end or for a non-object.
    const std::string& keyAt(std::size_t index) const { return keys_.at(index); }
    // The value of an object's member with exactly this key, or nullptr (also for a non-object).
    const JsonValue* find(std::string_view key) const;

    bool operator==(const JsonValue&) const = default;

  private:
    friend class detail::JsonValueAccess;

    JsonKind kind_ = JsonKind::NULL_VALUE;
    std::string text_ = "null";
    std::vector<std::string> keys_;  // OBJECT only, parallel to values_
    std::vector<JsonValue> values_;
};

}  // namespace orv::platform::json
