/*
 * Reads the elements of a JSON array as strings or nested object views. The constructor checks the
 * kind once; after that, each typed read extends the stored path with the element's index before
 * passing it on, so a failure names the exact element.
 */
#include "platform/json/JsonArrayView.hpp"

#include "platform/json/JsonObjectView.hpp"
#include "platform/json/detail/JsonScalars.hpp"
#include "platform/json/detail/JsonText.hpp"

#include <utility>

namespace orv::platform::json {

JsonArrayView::JsonArrayView(const JsonValue& value, std::string path) : value_(&value), path_(std::move(path)) {
    if (value.kind() != JsonKind::ARRAY) {
        detail::failExpected("an array", path_, value);
    }
}

std::string JsonArrayView::stringAt(std::size_t index) const {
    return detail::readString(value_->at(index), detail::elementPath(path_, index));
}

JsonObjectView JsonArrayView::objectAt(std::size_t index) const {
    return JsonObjectView(value_->at(index), detail::elementPath(path_, index));
}

// One element that does not fit throws out of the loop, so the caller gets the complete list or
// none.
std::vector<std::string> JsonArrayView::strings() const {
    std::vector<std::string> result;
    result.reserve(size());
    for (std::size_t index = 0; index < size(); ++index) {
        result.push_back(stringAt(index));
    }
    return result;
}

std::vector<JsonObjectView> JsonArrayView::objects() const {
    std::vector<JsonObjectView> result;
    result.reserve(size());
    for (std::size_t index = 0; index < size(); ++index) {
        result.push_back(objectAt(index));
    }
    return result;
}

}  // namespace orv::platform::json
