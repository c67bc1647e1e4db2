#pragma once

#include "platform/json/JsonValue.hpp"

#include <cstddef>
#include <string>
#include <vector>

namespace orv::platform::json {

class JsonObjectView;

// A record reader's view of a JSON array at a path such as $.games[0].aliases. It refers to the value it
// was made from, which must outlive it. Every read that does not fit throws JsonException naming the
// element's path. Thread affinity: any thread (reads only).
class JsonArrayView {
  public:
    // Throws JsonException "Expected an array at <path> but found <value>" unless the value is an array.
    explicit JsonArrayView(const JsonValue& value, std::string path = "$");

    const std::string& path() const { return path_; }
    std::size_t size() const { return value_->size(); }
    bool empty() const { return value_->size() == 0; }
    // The element at index; throws std::out_of_range past the end.
    const JsonValue& at(std::size_t index) const { return value_->at(index); }

    // The element at index read as a string / an object (null fails); std::out_of_range past the end.
    std::string stringAt(std::size_t index) const;
    JsonObjectView objectAt(std::size_t index) const;

    // Every element read as a string / an object, in document order.
    std::vector<std::string> strings() const;
    std::vector<JsonObjectView> objects() const;

  private:
    const JsonValue* value_;
    std::string path_;
};

}  // namespace orv::platform::json
