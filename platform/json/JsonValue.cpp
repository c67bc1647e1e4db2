/*
 * Finds object members by key and settles repeated keys. Keys and values sit in two parallel
 * vectors, so whatever moves or drops an entry in one must do the same in the other. The parser
 * appends members as they come, duplicates included, and runs the merge when the object closes,
 * before handing it to its parent. Lookups on a parsed object can therefore stop at the first
 * match.
 */
#include "platform/json/JsonValue.hpp"

#include "platform/json/detail/JsonValueAccess.hpp"

#include <algorithm>
#include <numeric>

namespace orv::platform::json {

const JsonValue* JsonValue::find(std::string_view key) const {
    for (std::size_t index = 0; index < keys_.size(); ++index) {
        if (keys_[index] == key) {
            return &values_[index];
        }
    }
    return nullptr;
}

namespace detail {

void JsonValueAccess::mergeRepeatedKeys(JsonValue& object) {
    std::vector<std::string>& keys = object.keys_;
    std::vector<JsonValue>& values = object.values_;
    const std::size_t count = keys.size();
    if (count < 2) {
        return;
    }
    // Small objects (nearly all of them) are checked pair by pair without allocating; larger ones are
    // sorted so that an object with many members never costs quadratic time.
    constexpr std::size_t PAIRWISE_LIMIT = 16;
    if (count <= PAIRWISE_LIMIT) {
        bool repeated = false;
        for (std::size_t i = 1; i < count && !repeated; ++i) {
            for (std::size_t j = 0; j < i; ++j) {
                if (keys[i] == keys[j]) {
                    repeated = true;
                    break;
                }
            }
        }
        if (!repeated) {
            return;
        }
    }
    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Stable: within one key the positions stay ascending, so a group runs from first to last appearance.
    std::stable_sort(order.begin(), order.end(), [&keys](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    std::vector<bool> dropped(count, false);
    bool anyDropped = false;
    for (std::size_t groupStart = 0; groupStart < count;) {
        std::size_t groupEnd = groupStart + 1;
        while (groupEnd < count && keys[order[groupEnd]] == keys[order[groupStart]]) {
            ++groupEnd;
        }
        if (groupEnd - groupStart > 1) {
            // The first position takes the last value. With a:1, b:2, a:3 in a larger or repeating
            // object, the sorted order is 0, 2, 1; value 3 moves into slot 0, slot 2 is dropped,
            // and a:3, b:2 remains.
            values[order[groupStart]] = std::move(values[order[groupEnd - 1]]);
            for (std::size_t k = groupStart + 1; k < groupEnd; ++k) {
                dropped[order[k]] = true;
            }
            anyDropped = true;
        }
        groupStart = groupEnd;
    }
    if (!anyDropped) {
        return;
    }
    std::size_t kept = 0;
    for (std::size_t index = 0; index < count; ++index) {
        if (!dropped[index]) {
            // Skips moving an element onto itself, which could lose its content. Since kept never
            // passes index, a move overwrites just slots already moved out or dropped.
            if (kept != index) {
                keys[kept] = std::move(keys[index]);
                values[kept] = std::move(values[index]);
            }
            ++kept;
        }
    }
    keys.resize(kept);
    values.resize(kept);
}

const JsonValue& JsonValueAccess::emptyObject() {
    // Initialised once, even under concurrent first calls, so callers may hold the reference.
    static const JsonValue empty = container(JsonKind::OBJECT);
    return empty;
}

const JsonValue& JsonValueAccess::emptyArray() {
    static const JsonValue empty = container(JsonKind::ARRAY);
    return empty;
}

}  // namespace detail
}  // namespace orv::platform::json
