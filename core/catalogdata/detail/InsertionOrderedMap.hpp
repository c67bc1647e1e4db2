#pragma once

#include <string>
#include <unordered_map>
#include <vector>

namespace orv::core::catalogdata::detail {

// A map that gives its values back in the order their keys were first put; a key is put once and never
// replaced. Lookups by hash.
template <class V>
class InsertionOrderedMap {
  public:
    bool contains(const std::string& key) const { return index_.count(key) != 0; }
    // Puts `value` under `key` unless the key is there already; returns whether it was put.
    bool putIfAbsent(const std::string& key, V value) {
        if (!index_.emplace(key, values_.size()).second)
            return false;
        values_.push_back(std::move(value));
        return true;
    }
    const std::vector<V>& values() const { return values_; }
    std::vector<V> takeValues() { return std::move(values_); }

  private:
    std::unordered_map<std::string, std::size_t> index_;
    std::vector<V> values_;
};

}  // namespace orv::core::catalogdata::detail
