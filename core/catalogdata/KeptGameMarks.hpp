#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "core/model/TextForm.hpp"

namespace orv::core::catalogdata {

// A game that a rebuild files under a new id: the id the older group key gave it (the format and the folded
// title, before the system joined the key of a game not of its format's first console) and the id it has now.
struct GameIdMove {
    std::string from;
    std::string to;
    bool operator==(const GameIdMove&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const GameIdMove& m) {
    core::model::RecordText(out, "GameIdMove").field("from", m.from).field("to", m.to);
    return out;
}

// What the user keeps of a game outside the catalog, by the game's id: its favourite and its fetched picture.
// The seeder carries them to a game's new id when a rebuild moves the game. Calls block on file and database work
// and come from the seeding task alone; failures are exceptions. Thread affinity: any thread.
class KeptGameMarks {
  public:
    virtual ~KeptGameMarks() = default;

    // Each fetched picture of a `from` becomes that of its `to`, unless `to` has one already.
    virtual void movePictures(const std::vector<GameIdMove>& moves) = 0;
    // Each favourite `from` becomes the favourite `to` with its time, unless `to` is a favourite already (which
    // keeps its own).
    virtual void moveFavorites(const std::vector<GameIdMove>& moves) = 0;
};

}  // namespace orv::core::catalogdata
