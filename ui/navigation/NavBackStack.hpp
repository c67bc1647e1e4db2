#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <vector>

#include "ui/runtime/StateTracking.hpp"

namespace orv::ui::navigation {

// One element of a back stack: its key and an identity of its own, so two equal keys on one stack are two
// entries (each with its own saved state and view models).
template <typename K>
struct NavElement {
    K key;
    uint64_t id = 0;
    bool operator==(const NavElement&) const = default;
};

namespace detail {
// A new element identity, never given before in this process. Main thread only.
uint64_t nextElementId();
}  // namespace detail

// The observable list of navigation keys, bottom first: any read subscribes to the whole stack, any change
// invalidates its readers. Every key added is a new element. A handle: copies share one stack.
// Thread affinity: main thread only.
template <typename K>
class NavBackStack {
  public:
    NavBackStack(std::initializer_list<K> keys) : NavBackStack(std::vector<K>(keys)) {}
    explicit NavBackStack(const std::vector<K>& keys) : elements_(std::make_shared<std::vector<NavElement<K>>>()) {
        for (const K& key : keys)
            elements_->push_back({key, detail::nextElementId()});
    }

    const std::vector<NavElement<K>>& elements() const {
        runtime::detail::recordRead(elements_.get());
        return *elements_;
    }
    std::vector<K> keys() const {
        std::vector<K> out;
        for (const auto& element : elements())
            out.push_back(element.key);
        return out;
    }
    size_t size() const { return elements().size(); }
    bool empty() const { return elements().empty(); }
    const K& operator[](size_t index) const { return elements().at(index).key; }
    const K& back() const {
        if (empty())
            throw std::out_of_range("The back stack is empty");
        return elements_->back().key;
    }

    void add(K key) const {
        elements_->push_back({std::move(key), detail::nextElementId()});
        changed();
    }
    void add(size_t index, K key) const {
        if (index > elements_->size())
            throw std::out_of_range("Index out of range for the back stack");
        elements_->insert(elements_->begin() + static_cast<std::ptrdiff_t>(index),
                          {std::move(key), detail::nextElementId()});
        changed();
    }
    // Replaces the element at `index` by a new one, unless the key there is equal already.
    void set(size_t index, K key) const {
        auto& element = elements_->at(index);
        if (element.key == key)
            return;
        element = {std::move(key), detail::nextElementId()};
        changed();
    }
    K removeAt(size_t index) const {
        K removed = std::move(elements_->at(index).key);
        elements_->erase(elements_->begin() + static_cast<std::ptrdiff_t>(index));
        changed();
        return removed;
    }
    K removeLast() const {
        if (elements_->empty())
            throw std::out_of_range("The back stack is empty");
        return removeAt(elements_->size() - 1);
    }
    // Replaces every element by new ones for `keys`.
    void replaceAll(const std::vector<K>& keys) const {
        elements_->clear();
        for (const K& key : keys)
            elements_->push_back({key, detail::nextElementId()});
        changed();
    }

  private:
    void changed() const { runtime::detail::notifyWrite(elements_.get()); }
    std::shared_ptr<std::vector<NavElement<K>>> elements_;
};

}  // namespace orv::ui::navigation
