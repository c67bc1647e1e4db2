#pragma once

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <ostream>
#include <string_view>
#include <utility>
#include <vector>

#include "core/model/RepeatMode.hpp"
#include "playback/queue/RandomSource.hpp"

namespace orv::playback::queue {

using core::model::RepeatMode;

// What follows a track that played out.
enum class QueueCompletion {
    // The queue moved (or wrapped to the first place); that item is to be loaded.
    ADVANCED,
    // The current item is to be played again from its start.
    REPEAT_CURRENT,
    // Nothing follows; playback ends.
    ENDED,
};

std::string_view nameOf(QueueCompletion completion);
std::ostream& operator<<(std::ostream& out, QueueCompletion completion);

// What the player is to play: the items, their play order (natural or shuffled), the current place in that order
// and the repeat rule. Knows nothing of tracks or files and never fails: every command tells by its result
// whether it moved.
//
// Invariants after every operation: with no items, the play order is empty and the position -1; with n items,
// the play order holds each of 0 .. n-1 once and 0 <= position < n. Setting the repeat rule or the shuffle flag
// changes nothing else; the flag takes effect at the next rebuildPlayOrder or setItems.
// Thread affinity: one owner thread (the main thread).
template <typename Item>
class PlaybackQueue {
  public:
    explicit PlaybackQueue(RandomSource random) : random_(std::move(random)) {}

    const std::vector<Item>& items() const { return items_; }
    const std::vector<std::int32_t>& playOrder() const { return playOrder_; }
    std::int32_t position() const { return position_; }

    RepeatMode repeat() const { return repeat_; }
    void setRepeat(RepeatMode mode) { repeat_ = mode; }
    bool shuffle() const { return shuffle_; }
    // Takes effect at the next rebuildPlayOrder or setItems.
    void setShuffle(bool enabled) { shuffle_ = enabled; }

    // The index into items() of the current item, -1 when none.
    std::int32_t currentIndex() const {
        if (position_ < 0 || position_ >= size(playOrder_))
            return -1;
        return playOrder_[static_cast<std::size_t>(position_)];
    }

    // Replaces the items and rebuilds the play order around the start item, clamped into the items.
    void setItems(std::vector<Item> items, std::int32_t startIndex) {
        items_ = std::move(items);
        if (items_.empty()) {
            playOrder_.clear();
            position_ = -1;
            assertInvariants();
            return;
        }
        rebuildPlayOrder(std::clamp(startIndex, 0, size(items_) - 1));
    }

    // Rebuilds the play order for the present shuffle flag, keeping item `current` current (precondition: a
    // valid item index). A shuffled order starts with the current item, the others drawn by Fisher-Yates from
    // the back.
    void rebuildPlayOrder(std::int32_t current) {
        const std::int32_t count = size(items_);
        assert(current >= 0 && current < count);
        playOrder_.clear();
        if (!shuffle_) {
            for (std::int32_t i = 0; i < count; ++i)
                playOrder_.push_back(i);
            position_ = current;
            assertInvariants();
            return;
        }
        std::vector<std::int32_t> others;
        for (std::int32_t i = 0; i < count; ++i) {
            if (i != current)
                others.push_back(i);
        }
        for (std::int32_t i = size(others) - 1; i >= 1; --i) {
            const std::int32_t j = random_(i + 1);
            std::swap(others[static_cast<std::size_t>(i)], others[static_cast<std::size_t>(j)]);
        }
        playOrder_.push_back(current);
        playOrder_.insert(playOrder_.end(), others.begin(), others.end());
        position_ = 0;
        assertInvariants();
    }

    // Makes item `index` current; false and no change for an index outside the items.
    bool skipTo(std::int32_t index) {
        if (index < 0 || index > size(items_) - 1)
            return false;
        const auto place = std::find(playOrder_.begin(), playOrder_.end(), index);
        position_ = static_cast<std::int32_t>(place - playOrder_.begin());
        assertInvariants();
        return true;
    }

    // One place forward; at the last place only ALL moves (to the first place, same order).
    bool next() {
        if (items_.empty())
            return false;
        if (position_ < size(playOrder_) - 1) {
            ++position_;
            assertInvariants();
            return true;
        }
        if (repeat_ != RepeatMode::ALL)
            return false;
        position_ = 0;
        assertInvariants();
        return true;
    }

    bool hasPrevious() const { return !items_.empty() && (position_ >= 1 || repeat_ == RepeatMode::ALL); }

    // One place back; at the first place only ALL moves (to the last place).
    bool previous() {
        if (items_.empty())
            return false;
        if (position_ >= 1) {
            --position_;
            assertInvariants();
            return true;
        }
        if (repeat_ != RepeatMode::ALL)
            return false;
        position_ = size(playOrder_) - 1;
        assertInvariants();
        return true;
    }

    // Decides what follows a track that played out, moving the queue when needed.
    QueueCompletion advanceOnCompletion() {
        if (items_.empty())
            return QueueCompletion::ENDED;
        if (repeat_ == RepeatMode::ONE)
            return QueueCompletion::REPEAT_CURRENT;
        return next() ? QueueCompletion::ADVANCED : QueueCompletion::ENDED;
    }

  private:
    template <typename V>
    static std::int32_t size(const std::vector<V>& values) {
        return static_cast<std::int32_t>(values.size());
    }

    // The invariants of the class note, checked in debug builds after every change of the order or position.
    void assertInvariants() const {
#ifndef NDEBUG
        const std::int32_t count = size(items_);
        assert(size(playOrder_) == count);
        assert(count == 0 ? position_ == -1 : position_ >= 0 && position_ < count);
        std::vector<bool> seen(items_.size(), false);
        for (const std::int32_t index : playOrder_) {
            assert(index >= 0 && index < count && !seen[static_cast<std::size_t>(index)]);
            seen[static_cast<std::size_t>(index)] = true;
        }
#endif
    }

    RandomSource random_;
    std::vector<Item> items_;
    std::vector<std::int32_t> playOrder_;
    RepeatMode repeat_ = RepeatMode::OFF;
    std::int32_t position_ = -1;
    bool shuffle_ = false;
};

}  // namespace orv::playback::queue
