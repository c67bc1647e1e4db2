/*
 * Wraps a shared vector so that a read records the vector's address and a change reports that same
 * address to the write listeners. Reads go through items(), which does the recording; changes
 * touch the vector first and call changed() last, so a listener already finds the new contents.
 * The changing methods are const because they alter the shared vector, not the handle.
 */
#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <vector>

#include "ui/runtime/StateTracking.hpp"

namespace orv::ui::runtime {

// An observable list: any read subscribes to the whole list, any change invalidates its readers.
// A handle: copies share one list. Thread affinity: main thread only.
template <typename T>
class SnapshotStateList {
  public:
    SnapshotStateList() : items_(std::make_shared<std::vector<T>>()) {}
    SnapshotStateList(std::initializer_list<T> items) : items_(std::make_shared<std::vector<T>>(items)) {}

    const std::vector<T>& items() const {
        detail::recordRead(items_.get());
        return *items_;
    }
    size_t size() const { return items().size(); }
    bool empty() const { return items().empty(); }
    const T& operator[](size_t index) const { return items().at(index); }

    void add(T item) const {
        items_->push_back(std::move(item));
        changed();
    }
    void add(size_t index, T item) const {
        // An index equal to the size appends. The check uses items_ directly, so adding does not
        // subscribe the caller.
        if (index > items_->size())
            throw std::out_of_range("Index out of range for the list");
        items_->insert(items_->begin() + static_cast<std::ptrdiff_t>(index), std::move(item));
        changed();
    }
    void set(size_t index, T item) const {
        T& slot = items_->at(index);
        // set(0, 1) on {1, 2} notifies nobody; a type without == counts as changed on every call.
        if constexpr (std::equality_comparable<T>) {
            if (slot == item)
                return;
        }
        slot = std::move(item);
        changed();
    }
    T removeAt(size_t index) const {
        T removed = std::move(items_->at(index));
        items_->erase(items_->begin() + static_cast<std::ptrdiff_t>(index));
        changed();
        return removed;
    }
    void clear() const {
        if (items_->empty())
            return;
        items_->clear();
        changed();
    }

  private:
    void changed() const { detail::notifyWrite(items_.get()); }
    std::shared_ptr<std::vector<T>> items_;
};

template <typename T>
SnapshotStateList<T> mutableStateListOf(std::initializer_list<T> items = {}) {
    return SnapshotStateList<T>(items);
}

}  // namespace orv::ui::runtime
