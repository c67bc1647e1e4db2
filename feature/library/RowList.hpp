#pragma once

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace orv::feature::library {

// An immutable list of rows (each with an `id`) that is copied in constant time and shares rows between lists: a
// state that differs from the one before in a few rows holds the others as they were. Its rows are either given
// whole or made on demand by a Source, which knows what they are made of. Compares by value (shared rows compare
// by identity first, two sources by what their rows are made of where they can tell). Any thread.
template <typename T>
class RowList {
    using Rows = std::vector<std::shared_ptr<const T>>;

  public:
    // Rows made as they are asked for. Any thread.
    class Source {
      public:
        virtual ~Source() = default;
        virtual std::size_t size() const = 0;
        // Row i (i < size()), made at its first call; the same object afterwards while the source lives.
        virtual const T& at(std::size_t i) const = 0;
        // The id row i has, told without making the row.
        virtual std::string_view idAt(std::size_t i) const = 0;
        // Whether every row equals the same row of `other` (a source of the same size), told without making
        // rows; none when this source cannot tell, and the rows are then compared.
        virtual std::optional<bool> sameRows(const Source& other) const = 0;
    };

    class const_iterator {
      public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T*;
        using reference = const T&;

        const_iterator() = default;
        const_iterator(const RowList* list, std::size_t at) : list_(list), at_(at) {}
        const T& operator*() const { return (*list_)[at_]; }
        const T* operator->() const { return &(*list_)[at_]; }
        const_iterator& operator++() {
            ++at_;
            return *this;
        }
        const_iterator operator++(int) { return const_iterator(list_, at_++); }
        const_iterator& operator+=(difference_type n) {
            at_ = static_cast<std::size_t>(static_cast<difference_type>(at_) + n);
            return *this;
        }
        const_iterator operator+(difference_type n) const {
            return const_iterator(list_, static_cast<std::size_t>(static_cast<difference_type>(at_) + n));
        }
        difference_type operator-(const const_iterator& other) const {
            return static_cast<difference_type>(at_) - static_cast<difference_type>(other.at_);
        }
        bool operator==(const const_iterator&) const = default;

      private:
        const RowList* list_ = nullptr;
        std::size_t at_ = 0;
    };

    RowList() = default;
    RowList(std::initializer_list<T> rows) {
        Rows made;
        made.reserve(rows.size());
        for (const T& row : rows)
            made.push_back(std::make_shared<const T>(row));
        rows_ = std::make_shared<const Rows>(std::move(made));
    }
    // Takes rows that may be shared with other lists; none of them may be null.
    explicit RowList(Rows rows) : rows_(std::make_shared<const Rows>(std::move(rows))) {}
    // The rows of `source`, made when asked for; not null.
    explicit RowList(std::shared_ptr<const Source> source) : source_(std::move(source)) {}
    // Each row of `rows` shared on its own.
    static RowList of(std::vector<T> rows) {
        Rows made;
        made.reserve(rows.size());
        for (T& row : rows)
            made.push_back(std::make_shared<const T>(std::move(row)));
        return RowList(std::move(made));
    }

    std::size_t size() const { return source_ ? source_->size() : rows_ ? rows_->size() : 0; }
    bool empty() const { return size() == 0; }
    const T& operator[](std::size_t i) const { return source_ ? source_->at(i) : *(*rows_)[i]; }
    // Row i as a shared object: the list's own for rows given whole, a copy for a row made on demand.
    std::shared_ptr<const T> shared(std::size_t i) const {
        return source_ ? std::make_shared<const T>(source_->at(i)) : (*rows_)[i];
    }
    // The id of row i, told without making a row made on demand.
    std::string_view idAt(std::size_t i) const {
        return source_ ? source_->idAt(i) : std::string_view((*rows_)[i]->id);
    }
    // The source of rows made on demand; null for rows given whole.
    const std::shared_ptr<const Source>& source() const { return source_; }
    const T& front() const { return (*this)[0]; }
    const T& back() const { return (*this)[size() - 1]; }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }
    // The rows as values (a copy of each).
    std::vector<T> toVector() const { return std::vector<T>(begin(), end()); }
    // The place of the first row whose id is `id`, none when no row has it; rows made on demand are not made.
    std::optional<std::size_t> find(std::string_view id) const {
        for (std::size_t i = 0; i < size(); ++i) {
            if (idAt(i) == id)
                return i;
        }
        return std::nullopt;
    }

    bool operator==(const RowList& other) const {
        if (rows_ == other.rows_ && source_ == other.source_)
            return true;
        if (size() != other.size())
            return false;
        if (source_ && other.source_) {
            if (const std::optional<bool> same = source_->sameRows(*other.source_))
                return *same;
        }
        for (std::size_t i = 0; i < size(); ++i) {
            if (!source_ && !other.source_ && (*rows_)[i] == (*other.rows_)[i])
                continue;
            if (!((*this)[i] == other[i]))
                return false;
        }
        return true;
    }

  private:
    std::shared_ptr<const Rows> rows_;
    std::shared_ptr<const Source> source_;
};

}  // namespace orv::feature::library
