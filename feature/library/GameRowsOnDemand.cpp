#include "feature/library/GameRowsOnDemand.hpp"

#include <algorithm>
#include <iterator>
#include <mutex>
#include <string_view>
#include <unordered_set>

#include "feature/library/GameDetailModel.hpp"
#include "feature/library/detail/RowSlots.hpp"

namespace orv::feature::library {

using core::model::Game;

namespace {

using Games = std::vector<const Game*>;

const std::shared_ptr<const GameMarks>& noMarks() {
    static const auto none = std::make_shared<const GameMarks>();
    return none;
}

// The ids whose marks differ between `a` and `b`.
std::unordered_set<std::string_view> changedIds(const GameMarks& a, const GameMarks& b) {
    std::vector<std::string_view> changed;
    auto differences = [&](const std::set<std::string>& before, const std::set<std::string>& after) {
        std::set_symmetric_difference(before.begin(), before.end(), after.begin(), after.end(),
                                      std::back_inserter(changed));
    };
    differences(a.favorites, b.favorites);
    differences(a.playlist, b.playlist);
    return {changed.begin(), changed.end()};
}

class OnDemand final : public RowList<GameListItem>::Source {
  public:
    OnDemand(std::shared_ptr<const std::vector<Game>> catalog, std::shared_ptr<const Games> games,
             std::shared_ptr<const GameMarks> marks)
        : catalog_(std::move(catalog)),
          games_(std::move(games)),
          marks_(marks ? std::move(marks) : noMarks()),
          rows_(games_->size()) {}

    std::size_t size() const override { return games_->size(); }

    const GameListItem& at(std::size_t i) const override {
        std::lock_guard lock(mutex_);
        std::unique_ptr<const GameListItem>& row = rows_[i];
        if (!row) {
            GameListItem item = toListItem(*(*games_)[i]);
            item.isFavorite = marks_->favorites.contains(item.id);
            item.inPlaylist = marks_->playlist.contains(item.id);
            row = std::make_unique<const GameListItem>(std::move(item));
        }
        return *row;
    }

    std::string_view idAt(std::size_t i) const override { return (*games_)[i]->id; }

    std::optional<bool> sameRows(const RowList<GameListItem>::Source& other) const override {
        const auto* that = dynamic_cast<const OnDemand*>(&other);
        if (!that)
            return std::nullopt;
        const bool sameMarks = marks_ == that->marks_ || *marks_ == *that->marks_;
        const bool sameGames = games_ == that->games_;
        if (sameGames && sameMarks)
            return true;
        // Rows whose ids are not among these carry the same marks in both lists; those among them differ.
        const std::unordered_set<std::string_view> changed =
            sameMarks ? std::unordered_set<std::string_view>() : changedIds(*marks_, *that->marks_);
        for (std::size_t i = 0; i < games_->size(); ++i) {
            const Game* mine = (*games_)[i];
            const Game* theirs = (*that->games_)[i];
            if (!sameGames && mine != theirs && !sameRowFace(*mine, *theirs))
                return false;
            if (!changed.empty() && changed.contains(mine->id))
                return false;
        }
        return true;
    }

    std::shared_ptr<const OnDemand> withMarks(std::shared_ptr<const GameMarks> marks) const {
        return std::make_shared<const OnDemand>(catalog_, games_, std::move(marks));
    }
    const GameMarks& marks() const { return *marks_; }

  private:
    std::shared_ptr<const std::vector<Game>> catalog_;
    std::shared_ptr<const Games> games_;
    std::shared_ptr<const GameMarks> marks_;
    mutable std::mutex mutex_;  // guards rows_
    // The rows handed out, by place in the list.
    mutable detail::RowSlots<std::unique_ptr<const GameListItem>> rows_;
};

}  // namespace

bool sameRowFace(const Game& a, const Game& b) {
    if (a.id != b.id || a.title != b.title || a.system != b.system || a.releaseYear != b.releaseYear ||
        a.trackCount != b.trackCount || a.publisher.has_value() != b.publisher.has_value() ||
        (a.publisher && a.publisher->name != b.publisher->name))
        return false;
    return sameArtworkOrEmblem(a.artwork, a.id, b.artwork, b.id);
}

RowList<GameListItem> gameRowsOnDemand(std::shared_ptr<const std::vector<Game>> catalog,
                                       std::shared_ptr<const Games> games, std::shared_ptr<const GameMarks> marks) {
    return RowList<GameListItem>(
        std::make_shared<const OnDemand>(std::move(catalog), std::move(games), std::move(marks)));
}

std::optional<RowList<GameListItem>> withGameMarks(const RowList<GameListItem>& rows,
                                                   std::shared_ptr<const GameMarks> marks) {
    const auto* source = dynamic_cast<const OnDemand*>(rows.source().get());
    if (!source)
        return std::nullopt;
    if (!marks)
        marks = noMarks();
    if (source->marks() == *marks)
        return rows;
    return RowList<GameListItem>(source->withMarks(std::move(marks)));
}

}  // namespace orv::feature::library
