/*
 * Stores and reads the game catalog and the scanned-file table through a shared Database. A read
 * runs SQL inside the database's read call and turns rows into records with a reader struct, built
 * once on the prepared statement and then called per row. The observe methods hand such queries to
 * observedQuery together with the tables they depend on. Long track listings read games and tracks
 * apart and are put in order in memory by tracksInOrder. replaceCatalog, updateCatalog and
 * replaceGames write the game digests in the same write call as the games, and updateCatalog later
 * compares those digests to find what changed.
 */
#include "core/database/SqliteCatalogDao.hpp"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "core/database/CatalogChanges.hpp"
#include "core/database/ObservedQuery.hpp"
#include "core/database/TitleKey.hpp"
#include "core/database/detail/FirstTracksStatements.hpp"
#include "core/database/detail/Statements.hpp"

namespace orv::core::database {

using namespace detail;
using SQLite::Statement;

namespace {

// Row readers of whole-table results: each finds its columns by name once, before the first row.

struct NamePairColumns {
    // The two indices are found under the names the caller gives, so id and name are roles, not
    // column names: GameAliasReader has gameId in id and alias in name.
    int id, name;
    NamePairColumns(Statement& s, const char* first, const char* second)
        : id(columnIndex(s, first)), name(columnIndex(s, second)) {}
};

// The readers share one shape: a constructor that takes the prepared statement and a call operator
// that makes one record from the current row. selectAll and selectFirst are given the type and
// rely on both parts, so a new reader needs them too.
struct ComposerReader {
    NamePairColumns c;
    explicit ComposerReader(Statement& s) : c(s, "id", "name") {}
    ComposerEntity operator()(Statement& s) const { return {text(s, c.id), text(s, c.name)}; }
};

struct GameReader {
    int id, title, system, releaseYear, publisherId, developerId, artwork;
    explicit GameReader(Statement& s)
        : id(columnIndex(s, "id")),
          title(columnIndex(s, "title")),
          system(columnIndex(s, "system")),
          releaseYear(columnIndex(s, "releaseYear")),
          publisherId(columnIndex(s, "publisherId")),
          developerId(columnIndex(s, "developerId")),
          artwork(columnIndex(s, "artwork")) {}
    // The record is filled by place, not by name. The order of this list must follow the order of
    // the fields in GameEntity; two text fields swapped would still compile.
    GameEntity operator()(Statement& s) const {
        return {text(s, id),
                text(s, title),
                text(s, system),
                optionalInt32(s, releaseYear),
                optionalText(s, publisherId),
                optionalText(s, developerId),
                optionalText(s, artwork)};
    }
};

// Needs a statement with the two joined names and the track count, as GAME_ROW_SELECT has; the
// game's own columns are left to the nested GameReader.
struct GameRowReader {
    GameReader game;
    int publisherName, developerName, trackCount;
    explicit GameRowReader(Statement& s)
        : game(s),
          publisherName(columnIndex(s, "publisherName")),
          developerName(columnIndex(s, "developerName")),
          trackCount(columnIndex(s, "trackCount")) {}
    GameRow operator()(Statement& s) const {
        return {game(s), optionalText(s, publisherName), optionalText(s, developerName), int32(s, trackCount)};
    }
};

// A game row read without its track count, which stays 0.
struct UncountedGameRowReader {
    GameReader game;
    int publisherName, developerName;
    // Looks up no trackCount column, because GAME_ROWS_UNCOUNTED selects none. observeGameRows
    // fills the count in afterwards.
    explicit UncountedGameRowReader(Statement& s)
        : game(s), publisherName(columnIndex(s, "publisherName")), developerName(columnIndex(s, "developerName")) {}
    GameRow operator()(Statement& s) const {
        return {game(s), optionalText(s, publisherName), optionalText(s, developerName), 0};
    }
};

// Reads by place, so the constructor has nothing to look up. It fits statements that select the
// game id first and the count second, as TRACK_COUNTS does.
struct TrackCountReader {
    explicit TrackCountReader(Statement&) {}
    std::pair<std::string, int32_t> operator()(Statement& s) const { return {text(s, 0), int32(s, 1)}; }
};

struct SourceReader {
    int id, gameId, fileName, sha256, format, location, sourceUrl, region, verified;
    explicit SourceReader(Statement& s)
        : id(columnIndex(s, "id")),
          gameId(columnIndex(s, "gameId")),
          fileName(columnIndex(s, "fileName")),
          sha256(columnIndex(s, "sha256")),
          format(columnIndex(s, "format")),
          location(columnIndex(s, "location")),
          sourceUrl(columnIndex(s, "sourceUrl")),
          region(columnIndex(s, "region")),
          verified(columnIndex(s, "verified")) {}
    // The flag is stored as an integer; a value other than 0 reads as true, the counterpart of the
    // 1 or 0 that insertSources writes.
    SoundtrackSourceEntity operator()(Statement& s) const {
        return {text(s, id),
                text(s, gameId),
                text(s, fileName),
                text(s, sha256),
                text(s, format),
                text(s, location),
                optionalText(s, sourceUrl),
                optionalText(s, region),
                int64(s, verified) != 0};
    }
};

// The track readers read a Statement or, for the long listing, a RowCursor.
struct TrackReader {
    int id, gameId, sourceId, subsongIndex, position, title, lengthMs, fadeMs, exclusiveRegion;
    // A template because column lookup and value access have to work on both cursor types. The
    // indices belong to the statement given here, so a reader must not be carried over to a
    // statement with other columns.
    template <typename S>
    explicit TrackReader(S& s)
        : id(columnIndex(s, "id")),
          gameId(columnIndex(s, "gameId")),
          sourceId(columnIndex(s, "sourceId")),
          subsongIndex(columnIndex(s, "subsongIndex")),
          position(columnIndex(s, "position")),
          title(columnIndex(s, "title")),
          lengthMs(columnIndex(s, "lengthMs")),
          fadeMs(columnIndex(s, "fadeMs")),
          exclusiveRegion(columnIndex(s, "exclusiveRegion")) {}
    template <typename S>
    TrackEntity operator()(S& s) const {
        return {text(s, id),
                text(s, gameId),
                text(s, sourceId),
                int32(s, subsongIndex),
                int32(s, position),
                optionalText(s, title),
                optionalInt64(s, lengthMs),
                optionalInt64(s, fadeMs),
                optionalText(s, exclusiveRegion)};
    }
};

// Expects the game's columns under the aliases that LISTING_COLUMNS gives them. The game's title
// needs its alias because t.* already brings a column named title.
struct TrackListingReader {
    TrackReader track;
    int gameTitle, gameArtwork, gameSystem;
    template <typename S>
    explicit TrackListingReader(S& s)
        : track(s),
          gameTitle(columnIndex(s, "gameTitle")),
          gameArtwork(columnIndex(s, "gameArtwork")),
          gameSystem(columnIndex(s, "gameSystem")) {}
    template <typename S>
    TrackListingRow operator()(S& s) const {
        return {track(s), text(s, gameTitle), optionalText(s, gameArtwork), text(s, gameSystem)};
    }
};

struct GameLocalizationReader {
    int gameId, language, title;
    explicit GameLocalizationReader(Statement& s)
        : gameId(columnIndex(s, "gameId")), language(columnIndex(s, "language")), title(columnIndex(s, "title")) {}
    GameLocalizationEntity operator()(Statement& s) const {
        return {text(s, gameId), text(s, language), text(s, title)};
    }
};

struct GameAliasReader {
    NamePairColumns c;
    explicit GameAliasReader(Statement& s) : c(s, "gameId", "alias") {}
    GameAliasEntity operator()(Statement& s) const { return {text(s, c.id), text(s, c.name)}; }
};

struct TrackLocalizationReader {
    int trackId, language, title;
    explicit TrackLocalizationReader(Statement& s)
        : trackId(columnIndex(s, "trackId")), language(columnIndex(s, "language")), title(columnIndex(s, "title")) {}
    TrackLocalizationEntity operator()(Statement& s) const {
        return {text(s, trackId), text(s, language), text(s, title)};
    }
};

struct ComposerNameReader {
    int composerId, language, name;
    explicit ComposerNameReader(Statement& s)
        : composerId(columnIndex(s, "composerId")),
          language(columnIndex(s, "language")),
          name(columnIndex(s, "name")) {}
    ComposerNameEntity operator()(Statement& s) const {
        return {text(s, composerId), text(s, language), text(s, name)};
    }
};

// Relies on the order gameId, composer id, composer name in the SELECT of observeGameComposers;
// the column names there play no part.
struct GameComposerRowReader {
    explicit GameComposerRowReader(Statement&) {}
    GameComposerRow operator()(Statement& s) const { return {text(s, 0), text(s, 1), text(s, 2)}; }
};

struct GameTrackCountReader {
    explicit GameTrackCountReader(Statement&) {}
    GameTrackCount operator()(Statement& s) const { return {text(s, 0), int32(s, 1)}; }
};

// Meta values: column 0, absent for no row or NULL.
struct MetaValueReader {
    // selectFirst wraps this result in another optional, so a meta read has two levels: no row on
    // the outside, a NULL value on the inside. getMeta and observeMeta fold them into one.
    explicit MetaValueReader(Statement&) {}
    std::optional<std::string> operator()(Statement& s) const { return optionalText(s, 0); }
};

// A game's columns and tables, and its track count where one game is read.
const std::string GAME_COLUMNS =
    "SELECT g.id, g.title, g.system, g.releaseYear, g.publisherId, g.developerId, g.artwork, p.name AS publisherName, "
    "d.name AS developerName";
// Left joins, so a game that names no publisher or developer still gives a row, with NULL for the
// missing name.
const std::string GAME_TABLES =
    " FROM game g LEFT JOIN publisher p ON p.id = g.publisherId LEFT JOIN developer d ON d.id = g.developerId";
// These strings are joined at start-up in the order they stand in. GAME_COLUMNS and GAME_TABLES
// have to be defined above the strings made from them, or those would be built from strings that
// do not exist yet.
const std::string GAME_ROW_SELECT =
    GAME_COLUMNS + ", (SELECT COUNT(*) FROM track t WHERE t.gameId = g.id) AS trackCount" + GAME_TABLES;
// Every game without its track count, which a whole list takes from TRACK_COUNTS instead: one pass over the track
// index rather than a seek into it per game.
const std::string GAME_ROWS_UNCOUNTED = GAME_COLUMNS + GAME_TABLES;
// The ORDER BY is needed, not cosmetic: observeGameRows looks games up in this result by binary
// search.
constexpr const char* TRACK_COUNTS = "SELECT gameId, COUNT(*) FROM track GROUP BY gameId ORDER BY gameId";
constexpr const char* GAME_ROW_BY_ID = " WHERE g.id = ?";
// The id settles games whose titles are equal ignoring case, so their order is the same from one
// read to the next.
constexpr const char* GAME_ROWS_ORDER = " ORDER BY g.title COLLATE NOCASE, g.id";
constexpr const char* TRACKS_OF_GAME = "SELECT * FROM track WHERE gameId = ? ORDER BY position, subsongIndex";
constexpr const char* SOURCES_OF_GAME = "SELECT * FROM soundtrack_source WHERE gameId = ? ORDER BY fileName";
constexpr const char* COMPOSERS_OF_GAME =
    "SELECT c.* FROM composer c JOIN game_composer gc ON gc.composerId = c.id WHERE gc.gameId = ? ORDER BY gc.position";
// KEY is a word of SQL's own, hence the quotes around the column name.
constexpr const char* META_VALUE = "SELECT value FROM catalog_meta WHERE `key` = ?";
// The listings come in game order (title ignoring case, then id), each game's tracks by position and
// subsong index, equal ones as stored. They are not read as a join: SQLite runs one by reading each game's tracks
// through the track index, a seek per track (a third of the listings' instructions). The games are numbered in their
// order (a sort of the games alone), the tracks read as stored (rowid order, as the index gives equal positions),
// and the rows put in order here by those numbers.
struct GameInOrder {
    // What a listing row needs from its game, kept so that each track finds it by one hash lookup.
    std::string title;
    std::optional<std::string> artwork;
    std::string system;
    // The game's place in the sorted list, counted from 0. tracksInOrder uses it as an index, so
    // the ranks must have no gaps.
    uint32_t rank = 0;
};

std::unordered_map<std::string, GameInOrder> gamesInOrder(Connection& connection) {
    std::unordered_map<std::string, GameInOrder> games;
    RowCursor statement(connection, "SELECT id, title, artwork, system FROM game ORDER BY title COLLATE NOCASE, id");
    while (statement.executeStep()) {
        // The size before the insert is the next free rank: the first game gets 0, the second 1.
        // As the rank follows the size of the map, it stays below the final number of games, which
        // the counting in tracksInOrder depends on.
        const auto rank = static_cast<uint32_t>(games.size());
        games.emplace(text(statement, 0),
                      GameInOrder{text(statement, 1), optionalText(statement, 2), text(statement, 3), rank});
    }
    return games;
}

// The rows of the tracks `where` keeps (all for ""), made by `rowOf(statement, game)` from a statement over
// `columns` of track, in the order above.
template <typename RowOf>
auto tracksInOrder(Connection& connection, const std::string& columns, const std::string& where, RowOf rowOf) {
    using Row = std::decay_t<decltype(rowOf(std::declval<RowCursor&>(), std::declval<const GameInOrder&>()))>;
    // Read before the tracks, since each track row needs its game at hand when rowOf makes it.
    const auto games = gamesInOrder(connection);
    struct Key {
        int32_t position, subsongIndex;
        uint32_t read;  // the place as read, so equal keys keep it
        // Compares the members in the order they are declared: position, then subsong index, then
        // read. Moving a member would change the order of the listing.
        auto operator<=>(const Key&) const = default;
    };
    // The three lists run in parallel: entry i of each belongs to the i-th track kept. A track is
    // added to all three or to none.
    std::vector<Row> rows;
    std::vector<Key> keys;
    std::vector<uint32_t> gameRanks;
    {
        RowCursor count(connection, "SELECT COUNT(*) FROM track" + where);
        if (count.executeStep()) {
            // The count serves to reserve memory and nothing else. It is an upper bound, because a
            // track whose game is missing is counted here but skipped below.
            rows.reserve(static_cast<std::size_t>(int64(count, 0)));
            keys.reserve(rows.capacity());
            gameRanks.reserve(rows.capacity());
        }
    }
    RowCursor statement(connection, "SELECT " + columns + " FROM track" + where + " ORDER BY rowid");
    // These three lookups mean that `columns` must include gameId, position and subsongIndex even
    // if rowOf has no use for them.
    const int gameId = columnIndex(statement, "gameId");
    const int position = columnIndex(statement, "position");
    const int subsongIndex = columnIndex(statement, "subsongIndex");
    while (statement.executeStep()) {
        const auto game = games.find(text(statement, gameId));
        if (game == games.end())
            continue;  // as a join leaves it out
        // Must come before the row itself is added: rows.size() is at this point the index the row
        // is about to get.
        keys.push_back(
            {int32(statement, position), int32(statement, subsongIndex), static_cast<uint32_t>(rows.size())});
        gameRanks.push_back(game->second.rank);
        rows.push_back(rowOf(statement, game->second));
    }
    // Counted into the games' places (the read order kept), then each game's few tracks sorted.
    std::vector<uint32_t> starts(games.size() + 1, 0);
    // Counted one slot to the right, so that summing gives where each game begins. Tracks with
    // ranks 1, 0, 1 over two games give 0, 1, 2 here and 0, 1, 3 after the sums: game 0 has place
    // 0, game 1 has places 1 and 2.
    for (const uint32_t rank : gameRanks)
        ++starts[rank + 1];
    for (std::size_t g = 1; g < starts.size(); ++g)
        starts[g] += starts[g - 1];
    std::vector<Key> ordered(keys.size());
    // The next free place of each game, a copy because starts is needed again for the sort. In the
    // example of ranks 1, 0, 1 the keys read as 0, 1, 2 go to places 1, 0 and 2.
    std::vector<uint32_t> next(starts.begin(), starts.end() - 1);
    for (std::size_t i = 0; i < keys.size(); ++i)
        ordered[next[gameRanks[i]]++] = keys[i];
    // Sorts within the bounds of one game, so no key can leave its game. A game without tracks has
    // equal bounds and nothing to sort.
    for (std::size_t g = 0; g + 1 < starts.size(); ++g)
        std::sort(ordered.begin() + starts[g], ordered.begin() + starts[g + 1]);
    // The rows go to their places in place, a cycle at a time (a second vector of 60,000 rows would double the
    // read's peak): place k takes the row read at ordered[k].read, and a place done is marked as its own.
    for (std::size_t start = 0; start < ordered.size(); ++start) {
        // Either the row was read in its right place or an earlier cycle has filled it and marked
        // it.
        if (ordered[start].read == start)
            continue;
        // Lifts the first row out so that its place is free to be filled. For reads 2, 0, 1: row 0
        // is held, row 2 goes to place 0, row 1 to place 2, and the held row ends the cycle in
        // place 1.
        Row held = std::move(rows[start]);
        std::size_t at = start;
        for (;;) {
            // Taken before the mark on the next line overwrites it; without this copy the way to
            // the next place of the cycle would be lost.
            const std::size_t source = ordered[at].read;
            ordered[at].read = static_cast<uint32_t>(at);
            // The cycle has come back to where it began. The row wanted here was moved out at the
            // start, so it comes from held and not from rows.
            if (source == start) {
                rows[at] = std::move(held);
                break;
            }
            rows[at] = std::move(rows[source]);
            at = source;
        }
    }
    // Moved into a shared, constant list: several holders can keep the same rows without copying
    // them, and none can change them for the others.
    return std::make_shared<const std::vector<Row>>(std::move(rows));
}

// Gives back a query that can be run many times. `where` is captured by value because the query
// outlives this call, and it is pasted into the SQL of both the count and the read, so it must be
// fixed text with a leading space or empty.
std::function<TrackListingRows(Connection&)> trackListingQuery(std::string where) {
    return [where = std::move(where)](Connection& connection) {
        // The statement is made inside tracksInOrder and first seen here with a row, so the reader
        // is built then and kept for the rest. It is local to one run, because the next run has a
        // new statement.
        std::optional<TrackReader> reader;
        return tracksInOrder(connection, "*", where, [&](RowCursor& statement, const GameInOrder& game) {
            if (!reader)
                reader.emplace(statement);
            return TrackListingRow{(*reader)(statement), game.title, game.artwork, game.system};
        });
    };
}

// Makes a query for observedQuery that reads a whole result into a list. The row type is whatever
// the reader's call operator returns, so the reader alone has to be named.
template <typename Reader>
std::function<std::vector<decltype(std::declval<Reader&>()(std::declval<Statement&>()))>(Connection&)> listQuery(
    std::string sql, std::optional<std::string> argument = std::nullopt) {
    // Both values are owned by the returned function, since it runs after the caller's strings may
    // be gone.
    return [sql = std::move(sql), argument = std::move(argument)](Connection& connection) {
        return selectAll<Reader>(connection, sql, [&](Statement& s) {
            // With no argument the statement must have no parameter: one left unbound counts as
            // NULL, and a comparison with it would match no row.
            if (argument)
                s.bind(1, *argument);
        });
    };
}

// As listQuery for a list of every row of `table` (or one row per row of it), shared: the rows are counted first,
// so the list is made at its size once.
// Every row of `sql` over `table`, read into a list made at the table's size first.
template <typename Reader>
auto wholeTable(Connection& connection, const std::string& table, const std::string& sql) {
    // A first pass for the size alone. Too high or too low an answer costs memory or time but not
    // rows. The table's name is pasted into the SQL, so pass fixed names.
    const auto rows = selectFirst<Int64Column0>(connection, "SELECT COUNT(*) FROM " + table, noBinding()).value_or(0);
    return selectAll<Reader>(connection, sql, noBinding(), static_cast<std::size_t>(std::max<int64_t>(rows, 0)));
}

template <typename Reader>
std::function<
    std::shared_ptr<const std::vector<decltype(std::declval<Reader&>()(std::declval<Statement&>()))>>(Connection&)>
wholeTableQuery(std::string table, std::string sql) {
    // Wraps the list in a shared pointer to a constant vector, so the large lists are not copied
    // for each holder.
    return [table = std::move(table), sql = std::move(sql)](Connection& connection) {
        return std::make_shared<const std::vector<decltype(std::declval<Reader&>()(std::declval<Statement&>()))>>(
            wholeTable<Reader>(connection, table, sql));
    };
}

// For statements with one text parameter. The lambda holds references to the caller's strings,
// which is sound because the rows are returned by this same call.
template <typename Reader>
auto readList(Database& database, const std::string& sql, const std::string& argument) {
    return database.read(
        [&](Connection& connection) { return selectAll<Reader>(connection, sql, bindingText(argument)); });
}

// As readList, but for the first row; the result is empty when nothing matches.
template <typename Reader>
auto readFirst(Database& database, const std::string& sql, const std::string& argument) {
    return database.read(
        [&](Connection& connection) { return selectFirst<Reader>(connection, sql, bindingText(argument)); });
}

// An id-list read: one statement for the whole list; an empty list matches nothing, so it runs no statement.
template <typename Reader>
auto readByIds(Database& database, std::string_view beginning, const IdList& ids, std::string_view end) {
    using Row = decltype(std::declval<Reader&>()(std::declval<Statement&>()));
    if (ids.empty())
        return std::vector<Row>{};
    // The text depends on how many ids there are, not on what they are; the values are bound when
    // the statement runs. Rows come back in no promised order, and an id that is not found has no
    // row.
    std::string sql = idListStatement(beginning, ids.size(), end);
    return database.read([&](Connection& connection) {
        return selectAll<Reader>(connection, sql, [&](Statement& s) { bindIds(s, ids); });
    });
}

// A title key as a blob (an empty key stays a blob, not NULL); none as NULL.
void bindKey(Statement& statement, int index, const std::optional<std::string>& key) {
    // data() of an empty string is not a null pointer, which is what makes SQLite store a blob of
    // length 0. A null pointer would have been stored as NULL.
    if (key)
        statement.bind(index, key->data(), static_cast<int>(key->size()));
    else
        statement.bind(index);
}

// The first tracks. The order of the tracks no localization moves is the stored keys' order with the listings' own
// order (game title ignoring case, game id, position, subsong index, as stored) among equal keys: each part of it
// (the tracks `where` keeps, by `key`) is read through its key's index, SQLite sorting only the tracks of one key, as
// far as the count reaches; a part that reaches the count ends the order. The tracks a localization may move are
// read whole, and the rows come in the listings' order.
// The tracks joined with their games; when the games' keys lead, the games are the outer loop (CROSS JOIN keeps
// SQLite's planner, which has no statistics here, from reading every track and sorting them).
constexpr const char* TRACKS_WITH_GAMES = " FROM track t JOIN game g ON g.id = t.gameId WHERE ";
constexpr const char* GAMES_WITH_TRACKS = " FROM game g CROSS JOIN track t ON t.gameId = g.id WHERE ";
// The pieces of SQL in which the first-tracks statements differ: the condition, the leading sort
// columns and the join. firstTracksOfPart puts the common text around them.
struct OrderPart {
    const char* where;
    const char* key;
    const char* from;
};
// Titled and untitled tracks are separate parts because each leads with a different column. Read
// one after the other, they put the tracks without a title key behind those that have one.
constexpr OrderPart TITLED{"t.titleKey IS NOT NULL", "t.titleKey, g.titleKey", TRACKS_WITH_GAMES};
constexpr OrderPart UNTITLED{"t.titleKey IS NULL", "g.titleKey", GAMES_WITH_TRACKS};
// The condition 1 is true for each row; it keeps the surrounding AND well formed when there is
// nothing to filter.
constexpr OrderPart BY_GAME{"1", "g.titleKey", GAMES_WITH_TRACKS};
// The outer parentheses matter: firstTracksOfPart writes NOT in front, which would otherwise apply
// to the first half of the OR alone.
constexpr const char* LOCALIZED =
    "(t.id IN (SELECT trackId FROM track_localization) OR t.gameId IN (SELECT gameId FROM game_localization))";
// The row id gets a name because the ORDER BY of a UNION can refer only to result columns.
constexpr const char* LISTING_COLUMNS =
    "SELECT t.*, g.title AS gameTitle, g.artwork AS gameArtwork, g.system AS gameSystem, t.rowid AS readOrder";
constexpr const char* IN_LISTING_ORDER =
    " ORDER BY gameTitle COLLATE NOCASE, gameId, position, subsongIndex, readOrder";

// No systems means no restriction, so the text is empty rather than a condition that nothing
// meets. Otherwise it begins with a space and AND, so it can go only after an existing condition.
std::string systemsIn(std::size_t systems) {
    if (systems == 0)
        return "";
    return idListStatement(" AND g.system IN (", systems, ")");
}

// Moves `next` past the parameters it binds, so the caller can go on with the one that follows. It
// binds nothing for an empty list, in step with systemsIn.
void bindSystems(Statement& statement, int& next, const std::vector<std::string>& systems) {
    for (const std::string& system : systems)
        statement.bind(next++, system);
}

}  // namespace

namespace detail {

std::string firstTracksOfPart(bool untitled, bool byTitle, std::size_t systems) {
    // By game there is one part, so `untitled` counts only when ordering by title.
    const OrderPart part = !byTitle ? BY_GAME : untitled ? UNTITLED : TITLED;
    // The parameters come in the order systems, then limit, and readFirstTracks binds them so.
    // After the part's key the sort columns repeat the listing order, ending in the row id, so
    // ties have one fixed outcome and the limit cuts at the same track each time.
    return std::string("SELECT t.rowid") + part.from + "NOT " + LOCALIZED + " AND " + part.where + systemsIn(systems) +
           " ORDER BY " + part.key + ", g.title COLLATE NOCASE, g.id, t.position, t.subsongIndex, t.rowid LIMIT ?";
}

std::string firstTracksRows(std::size_t tracks, std::size_t systems) {
    // The two halves cannot share a track, because the row ids of the first were chosen with NOT
    // LOCALIZED and the second takes just the localized ones. That is why UNION ALL does without
    // removing duplicates. The systems are filtered in the second half alone; the first half's
    // tracks have already passed that test.
    return std::string(LISTING_COLUMNS) + TRACKS_WITH_GAMES + idListStatement("t.rowid IN (", tracks, ")") +
           " UNION ALL " + LISTING_COLUMNS + TRACKS_WITH_GAMES + LOCALIZED + systemsIn(systems) + IN_LISTING_ORDER;
}

}  // namespace detail

namespace {

// Works in two steps: row ids of the first tracks in key order, then the full rows for them
// together with the localized tracks. The result can therefore hold more than `count` rows and is
// not in key order; the caller has to order and cut it.
std::vector<TrackListingRow> readFirstTracks(Connection& connection, const FirstTracksAsked& asked) {
    if (asked.count == 0)
        return {};
    std::vector<int64_t> tracks;
    for (const bool untitled : {false, true}) {
        // Stops once enough tracks are found, or after one round when ordering by game. With a
        // count of 50 and 30 titled tracks found, the second round asks for the 20 still wanted.
        if (tracks.size() >= asked.count || (untitled && !asked.byTitle))
            break;
        Statement first(connection, detail::firstTracksOfPart(untitled, asked.byTitle, asked.systems.size()));
        int next = 1;
        bindSystems(first, next, asked.systems);
        // The limit is the last parameter, after the systems, so it takes whatever number
        // bindSystems has left in `next`.
        first.bind(next, static_cast<int64_t>(asked.count - tracks.size()));
        while (first.executeStep())
            tracks.push_back(int64(first, 0));
    }
    return selectAll<TrackListingReader>(connection, detail::firstTracksRows(tracks.size(), asked.systems.size()),
                                         [&](Statement& statement) {
                                             // The same order as in the text of firstTracksRows:
                                             // the row ids of the first half, then the systems of
                                             // the second.
                                             int next = 1;
                                             for (const int64_t track : tracks)
                                                 statement.bind(next++, track);
                                             bindSystems(statement, next, asked.systems);
                                         });
}

}  // namespace

// Shares ownership of the database, and the observe methods pass the same shared pointer on to
// their flows.
SqliteCatalogDao::SqliteCatalogDao(std::shared_ptr<Database> database) : database_(std::move(database)) {}

int32_t SqliteCatalogDao::countSources(const std::string& sha256) {
    auto count = readFirst<Int64Column0>(*database_, "SELECT COUNT(*) FROM soundtrack_source WHERE sha256 = ?", sha256);
    // Narrowed by keeping the low 32 bits, going through the unsigned type. Counts up to
    // 2,147,483,647 come out unchanged.
    return static_cast<int32_t>(static_cast<uint32_t>(count.value_or(0)));
}

// A game without tracks forms no group and is absent from the result, so callers must read a
// missing id as a count of 0.
std::vector<GameTrackCount> SqliteCatalogDao::countTracksOfGames(const IdList& gameIds) {
    return readByIds<GameTrackCountReader>(*database_, "SELECT gameId, COUNT(*) AS tracks FROM track WHERE gameId IN (",
                                           gameIds, ") GROUP BY gameId");
}

// Runs fixed SQL as one write. Each caller empties one table and leaves the tables that refer to
// it alone, so the order of the calls is the caller's concern.
void SqliteCatalogDao::deleteAll(const char* sql) {
    database_->write([&](Connection& connection) { connection.exec(sql); });
}

void SqliteCatalogDao::deleteComposerNames() {
    deleteAll("DELETE FROM composer_name");
}
void SqliteCatalogDao::deleteComposers() {
    deleteAll("DELETE FROM composer");
}
void SqliteCatalogDao::deleteDevelopers() {
    deleteAll("DELETE FROM developer");
}
void SqliteCatalogDao::deleteGameAliases() {
    deleteAll("DELETE FROM game_alias");
}
void SqliteCatalogDao::deleteGameComposers() {
    deleteAll("DELETE FROM game_composer");
}
void SqliteCatalogDao::deleteGameLocalizations() {
    deleteAll("DELETE FROM game_localization");
}
void SqliteCatalogDao::deleteGames() {
    deleteAll("DELETE FROM game");
}
void SqliteCatalogDao::deletePublishers() {
    deleteAll("DELETE FROM publisher");
}
void SqliteCatalogDao::deleteSources() {
    deleteAll("DELETE FROM soundtrack_source");
}
void SqliteCatalogDao::deleteTrackLocalizations() {
    deleteAll("DELETE FROM track_localization");
}
void SqliteCatalogDao::deleteTracks() {
    deleteAll("DELETE FROM track");
}

// A key that is not stored matches no row, and the call then changes nothing.
void SqliteCatalogDao::deleteMeta(const std::string& key) {
    database_->write([&](Connection& connection) {
        Statement statement(connection, "DELETE FROM catalog_meta WHERE `key` = ?");
        statement.bind(1, key);
        statement.exec();
    });
}

// Goes through game_composer, since the name rows know their composer but not the game. Returns
// the names in all stored languages, without a promised order.
std::vector<ComposerNameEntity> SqliteCatalogDao::getComposerNames(const std::string& gameId) {
    return readList<ComposerNameReader>(
        *database_,
        "SELECT cn.* FROM composer_name cn JOIN game_composer gc ON gc.composerId = cn.composerId WHERE gc.gameId = ?",
        gameId);
}

std::vector<ComposerEntity> SqliteCatalogDao::getComposers(const std::string& gameId) {
    return readList<ComposerReader>(*database_, COMPOSERS_OF_GAME, gameId);
}

std::vector<GameAliasEntity> SqliteCatalogDao::getGameAliases(const std::string& gameId) {
    return readList<GameAliasReader>(*database_, "SELECT * FROM game_alias WHERE gameId = ? ORDER BY alias", gameId);
}

IdList SqliteCatalogDao::getGameIdsOfTracks(const IdList& trackIds) {
    // One entry per track found, so a game appears once for each of its tracks in the list. The
    // entries cannot be paired with trackIds by place.
    return readByIds<TextColumn0>(*database_, "SELECT gameId FROM track WHERE id IN (", trackIds, ")");
}

std::vector<GameLocalizationEntity> SqliteCatalogDao::getGameLocalizations(const IdList& gameIds) {
    return readByIds<GameLocalizationReader>(*database_, "SELECT * FROM game_localization WHERE gameId IN (", gameIds,
                                             ")");
}

std::optional<GameRow> SqliteCatalogDao::getGameRow(const std::string& gameId) {
    return readFirst<GameRowReader>(*database_, GAME_ROW_SELECT + GAME_ROW_BY_ID, gameId);
}

std::optional<std::string> SqliteCatalogDao::getMeta(const std::string& key) {
    auto row = readFirst<MetaValueReader>(*database_, META_VALUE, key);
    // Folds a missing row and a stored NULL into the same empty answer; callers cannot tell the
    // two apart.
    return row ? *row : std::nullopt;
}

std::optional<SoundtrackSourceEntity> SqliteCatalogDao::getSource(const std::string& sourceId) {
    return readFirst<SourceReader>(*database_, "SELECT * FROM soundtrack_source WHERE id = ?", sourceId);
}

std::vector<SoundtrackSourceEntity> SqliteCatalogDao::getSourcesById(const IdList& sourceIds) {
    return readByIds<SourceReader>(*database_, "SELECT * FROM soundtrack_source WHERE id IN (", sourceIds, ")");
}

std::vector<SoundtrackSourceEntity> SqliteCatalogDao::getSourcesOfGames(const IdList& gameIds) {
    return readByIds<SourceReader>(*database_, "SELECT * FROM soundtrack_source WHERE gameId IN (", gameIds, ")");
}

std::optional<TrackEntity> SqliteCatalogDao::getTrack(const std::string& trackId) {
    return readFirst<TrackReader>(*database_, "SELECT * FROM track WHERE id = ?", trackId);
}

// The ids given are those of games, while a localization names its track; the join through track
// bridges the two.
std::vector<TrackLocalizationEntity> SqliteCatalogDao::getTrackLocalizations(const IdList& gameIds) {
    return readByIds<TrackLocalizationReader>(
        *database_, "SELECT tl.* FROM track_localization tl JOIN track t ON t.id = tl.trackId WHERE t.gameId IN (",
        gameIds, ")");
}

std::vector<TrackEntity> SqliteCatalogDao::getTracks(const std::string& gameId) {
    return readList<TrackReader>(*database_, TRACKS_OF_GAME, gameId);
}

SharedTrackListings SqliteCatalogDao::getTrackListings(const ListingOfRow& listingOf) {
    return database_->read([&](Connection& connection) {
        std::optional<TrackReader> reader;
        // listingOf is called while the rows are read, in stored order and not in listing order,
        // because the rows are put in place afterwards. It must not depend on which row came
        // before. Its return type is what the list holds, so a compact type there keeps the large
        // list small.
        return tracksInOrder(connection, "*", "", [&](RowCursor& statement, const GameInOrder& game) {
            if (!reader)
                reader.emplace(statement);
            return listingOf(TrackListingRow{(*reader)(statement), game.title, game.artwork, game.system});
        });
    });
}

std::vector<TrackListingRow> SqliteCatalogDao::getFirstTrackListings(const FirstTracksAsked& asked) {
    return database_->read([&](Connection& connection) { return readFirstTracks(connection, asked); });
}

// The systems, then for each the search for one of its games with tracks, which most often ends at its first
// game: a look into the tracks' index per system instead of one per game.
std::vector<std::string> SqliteCatalogDao::getSystemsWithTracks() {
    // The system is not tied to a game id here, so a system whose games all lack tracks is left
    // out, and each system appears once thanks to DISTINCT.
    return database_->read([](Connection& connection) {
        return selectAll<TextColumn0>(connection,
                                      "SELECT s.system FROM (SELECT DISTINCT system FROM game) s WHERE EXISTS "
                                      "(SELECT 1 FROM game g CROSS JOIN track t ON t.gameId = g.id "
                                      "WHERE g.system = s.system)",
                                      noBinding());
    });
}

std::vector<TrackEntity> SqliteCatalogDao::getTracksById(const IdList& trackIds) {
    return readByIds<TrackReader>(*database_, "SELECT * FROM track WHERE id IN (", trackIds, ")");
}

void SqliteCatalogDao::insertComposerNames(const std::vector<ComposerNameEntity>& rows) {
    // As in the other insert methods below, OR ABORT makes a row that breaks a uniqueness rule
    // fail with an error instead of being skipped or overwritten. Callers that write again must
    // delete first. The numbers in the binder follow the order of the column list in the SQL, so
    // change them together.
    insertRows(*database_, "INSERT OR ABORT INTO `composer_name` (`composerId`,`language`,`name`) VALUES (?,?,?)", rows,
               [](Statement& s, const ComposerNameEntity& r) {
                   s.bind(1, r.composerId);
                   s.bind(2, r.language);
                   s.bind(3, r.name);
               });
}

namespace {
// Shared by composers, developers and publishers, whose statements list id before name. rename
// binds the two the other way round, so this function does not fit there.
template <typename T>
void bindIdName(Statement& s, const T& row) {
    s.bind(1, row.id);
    s.bind(2, row.name);
}
}  // namespace

void SqliteCatalogDao::insertComposers(const std::vector<ComposerEntity>& rows) {
    insertRows(*database_, "INSERT OR ABORT INTO `composer` (`id`,`name`) VALUES (?,?)", rows,
               bindIdName<ComposerEntity>);
}

void SqliteCatalogDao::insertDevelopers(const std::vector<DeveloperEntity>& rows) {
    insertRows(*database_, "INSERT OR ABORT INTO `developer` (`id`,`name`) VALUES (?,?)", rows,
               bindIdName<DeveloperEntity>);
}

void SqliteCatalogDao::insertPublishers(const std::vector<PublisherEntity>& rows) {
    insertRows(*database_, "INSERT OR ABORT INTO `publisher` (`id`,`name`) VALUES (?,?)", rows,
               bindIdName<PublisherEntity>);
}

void SqliteCatalogDao::insertGameAliases(const std::vector<GameAliasEntity>& rows) {
    insertRows(*database_, "INSERT OR ABORT INTO `game_alias` (`gameId`,`alias`) VALUES (?,?)", rows,
               [](Statement& s, const GameAliasEntity& r) {
                   s.bind(1, r.gameId);
                   s.bind(2, r.alias);
               });
}

// The position is what COMPOSERS_OF_GAME and observeGameComposers sort by, so it decides the order
// in which a game's composers are shown.
void SqliteCatalogDao::insertGameComposers(const std::vector<GameComposerEntity>& rows) {
    insertRows(*database_, "INSERT OR ABORT INTO `game_composer` (`gameId`,`composerId`,`position`) VALUES (?,?,?)",
               rows, [](Statement& s, const GameComposerEntity& r) {
                   s.bind(1, r.gameId);
                   s.bind(2, r.composerId);
                   bindInt(s, 3, r.position);
               });
}

void SqliteCatalogDao::insertGameLocalizations(const std::vector<GameLocalizationEntity>& rows) {
    insertRows(*database_, "INSERT OR ABORT INTO `game_localization` (`gameId`,`language`,`title`) VALUES (?,?,?)",
               rows, [](Statement& s, const GameLocalizationEntity& r) {
                   s.bind(1, r.gameId);
                   s.bind(2, r.language);
                   s.bind(3, r.title);
               });
}

void SqliteCatalogDao::insertGames(const std::vector<GameEntity>& rows) {
    insertRows(*database_,
               "INSERT OR ABORT INTO `game` "
               "(`id`,`title`,`system`,`releaseYear`,`publisherId`,`developerId`,`artwork`,`titleKey`) "
               "VALUES (?,?,?,?,?,?,?,?)",
               rows, [](Statement& s, const GameEntity& r) {
                   s.bind(1, r.id);
                   s.bind(2, r.title);
                   s.bind(3, r.system);
                   bindOptional(s, 4, r.releaseYear);
                   bindOptional(s, 5, r.publisherId);
                   bindOptional(s, 6, r.developerId);
                   bindOptional(s, 7, r.artwork);
                   // The key is worked out from the title here and is not a field of GameEntity.
                   // SQL that changes a game's title must write titleKey as well, or the
                   // first-tracks order would follow the old title.
                   bindKey(s, 8, titleKeyOf(std::string_view(r.title)));
               });
}

void SqliteCatalogDao::insertSources(const std::vector<SoundtrackSourceEntity>& rows) {
    insertRows(*database_,
               "INSERT OR ABORT INTO `soundtrack_source` "
               "(`id`,`gameId`,`fileName`,`sha256`,`format`,`location`,`sourceUrl`,`region`,`verified`) VALUES "
               "(?,?,?,?,?,?,?,?,?)",
               rows, [](Statement& s, const SoundtrackSourceEntity& r) {
                   s.bind(1, r.id);
                   s.bind(2, r.gameId);
                   s.bind(3, r.fileName);
                   s.bind(4, r.sha256);
                   s.bind(5, r.format);
                   s.bind(6, r.location);
                   bindOptional(s, 7, r.sourceUrl);
                   bindOptional(s, 8, r.region);
                   // Written as 1 or 0, which SourceReader turns back into a flag.
                   bindInt(s, 9, r.verified ? 1 : 0);
               });
}

void SqliteCatalogDao::insertTrackLocalizations(const std::vector<TrackLocalizationEntity>& rows) {
    insertRows(*database_, "INSERT OR ABORT INTO `track_localization` (`trackId`,`language`,`title`) VALUES (?,?,?)",
               rows, [](Statement& s, const TrackLocalizationEntity& r) {
                   s.bind(1, r.trackId);
                   s.bind(2, r.language);
                   s.bind(3, r.title);
               });
}

void SqliteCatalogDao::insertTracks(const std::vector<TrackEntity>& rows) {
    insertRows(*database_,
               "INSERT OR ABORT INTO `track` "
               "(`id`,`gameId`,`sourceId`,`subsongIndex`,`position`,`title`,`lengthMs`,`fadeMs`,`exclusiveRegion`,"
               "`titleKey`) VALUES (?,?,?,?,?,?,?,?,?,?)",
               rows, [](Statement& s, const TrackEntity& r) {
                   s.bind(1, r.id);
                   s.bind(2, r.gameId);
                   s.bind(3, r.sourceId);
                   bindInt(s, 4, r.subsongIndex);
                   bindInt(s, 5, r.position);
                   bindOptional(s, 6, r.title);
                   bindOptional(s, 7, r.lengthMs);
                   bindOptional(s, 8, r.fadeMs);
                   bindOptional(s, 9, r.exclusiveRegion);
                   // A track for which there is no key is stored with NULL, and that is how the
                   // titled and untitled parts of the first-tracks read tell the tracks apart. As
                   // with games, the key has to change together with the title.
                   bindKey(s, 10, titleKeyOf(r.title));
               });
}

Flow<std::vector<ComposerNameEntity>> SqliteCatalogDao::observeComposerNames() {
    // The set names the tables whose changes make the query run again. It has to cover what the
    // SQL reads; a table left out would let the flow keep showing old rows.
    return observedQuery<std::vector<ComposerNameEntity>>(database_, {"composer_name"},
                                                          listQuery<ComposerNameReader>("SELECT * FROM composer_name"));
}

Flow<std::vector<ComposerEntity>> SqliteCatalogDao::observeComposers(const std::string& gameId) {
    // Both tables count: game_composer decides who belongs to the game and in what order, composer
    // holds the names.
    return observedQuery<std::vector<ComposerEntity>>(database_, {"composer", "game_composer"},
                                                      listQuery<ComposerReader>(COMPOSERS_OF_GAME, gameId));
}

Flow<std::vector<GameAliasEntity>> SqliteCatalogDao::observeGameAliases() {
    return observedQuery<std::vector<GameAliasEntity>>(
        database_, {"game_alias"}, listQuery<GameAliasReader>("SELECT * FROM game_alias ORDER BY gameId, alias"));
}

Flow<GameComposerRows> SqliteCatalogDao::observeGameComposers() {
    // Sized by game_composer, since the join gives at most one row for each of its rows: a
    // composer is found by id or the row drops out.
    return observedQuery<GameComposerRows>(
        database_, {"game_composer", "composer"},
        wholeTableQuery<GameComposerRowReader>(
            "game_composer",
            "SELECT gc.gameId AS gameId, c.id AS id, c.name AS name FROM game_composer gc JOIN "
            "composer c ON c.id = gc.composerId ORDER BY gc.gameId, gc.position"));
}

Flow<std::vector<GameLocalizationEntity>> SqliteCatalogDao::observeGameLocalizations() {
    return observedQuery<std::vector<GameLocalizationEntity>>(
        database_, {"game_localization"}, listQuery<GameLocalizationReader>("SELECT * FROM game_localization"));
}

Flow<std::optional<GameRow>> SqliteCatalogDao::observeGameRow(const std::string& gameId) {
    std::string sql = GAME_ROW_SELECT + GAME_ROW_BY_ID;
    // Four tables feed one row: the names come from publisher and developer, and the count changes
    // with track even when the game itself does not. The lambda copies the SQL and the id because
    // it outlives this call.
    return observedQuery<std::optional<GameRow>>(
        database_, {"track", "game", "publisher", "developer"}, [sql, gameId](Connection& connection) {
            return selectFirst<GameRowReader>(connection, sql, bindingText(gameId));
        });
}

Flow<GameRows> SqliteCatalogDao::observeGameRows() {
    return observedQuery<GameRows>(
        database_, {"track", "game", "publisher", "developer"},
        [sql = GAME_ROWS_UNCOUNTED + GAME_ROWS_ORDER](Connection& connection) {
            // Two passes joined in memory: the games sorted by title with a count of 0, then the
            // counts sorted by game id. The number of games serves as the size for the second
            // list.
            std::vector<GameRow> games = wholeTable<UncountedGameRowReader>(connection, "game", sql);
            // By game id in byte order, as std::string compares. A write between the two reads runs the query again.
            const auto counts = selectAll<TrackCountReader>(connection, TRACK_COUNTS, noBinding(), games.size());
            for (GameRow& row : games) {
                // Finds the first count whose id is not less than the game's. That entry may
                // belong to a later game, so the test below checks for equality; a game without an
                // entry has no tracks and keeps 0.
                const auto found = std::lower_bound(counts.begin(), counts.end(), row.game.id,
                                                    [](const std::pair<std::string, int32_t>& count,
                                                       const std::string& id) { return count.first < id; });
                if (found != counts.end() && found->first == row.game.id)
                    row.trackCount = found->second;
            }
            return GameRows(std::make_shared<const std::vector<GameRow>>(std::move(games)));
        });
}

Flow<std::optional<std::string>> SqliteCatalogDao::observeMeta(const std::string& key) {
    // Copies the key into the query. A change to any key of catalog_meta is a change of the table,
    // so the query may run again and give the same value as before.
    return observedQuery<std::optional<std::string>>(database_, {"catalog_meta"}, [key](Connection& connection) {
        auto row = selectFirst<MetaValueReader>(connection, META_VALUE, bindingText(key));
        return row ? *row : std::nullopt;
    });
}

Flow<std::vector<SoundtrackSourceEntity>> SqliteCatalogDao::observeSources(const std::string& gameId) {
    return observedQuery<std::vector<SoundtrackSourceEntity>>(database_, {"soundtrack_source"},
                                                              listQuery<SourceReader>(SOURCES_OF_GAME, gameId));
}

Flow<TrackListingRows> SqliteCatalogDao::observeTitledTrackListings() {
    // Takes tracks that have a title of their own or at least one localized one, which is why
    // track_localization is watched too. The column names carry no prefix, because the condition
    // is put behind a plain FROM track.
    return observedQuery<TrackListingRows>(
        database_, {"track", "game", "track_localization"},
        trackListingQuery(" WHERE title IS NOT NULL OR id IN (SELECT trackId FROM track_localization)"));
}

Flow<std::uint64_t> SqliteCatalogDao::observeTrackListingChanges() {
    // Static, so the lambda can use it without a capture and it outlives any flow made here.
    static const TableSet TABLES{"track", "game"};
    // Runs no SQL: the value is the database's change number for the two tables. Observers learn
    // that listings changed without the cost of reading them, and fetch the rows when they need
    // them.
    return observedQuery<std::uint64_t>(
        database_, TABLES, [database = database_.get()](Connection&) { return database->changesOf(TABLES); });
}

Flow<std::vector<TrackLocalizationEntity>> SqliteCatalogDao::observeTrackLocalizations() {
    return observedQuery<std::vector<TrackLocalizationEntity>>(
        database_, {"track_localization"}, listQuery<TrackLocalizationReader>("SELECT * FROM track_localization"));
}

Flow<std::vector<TrackEntity>> SqliteCatalogDao::observeTracks(const std::string& gameId) {
    return observedQuery<std::vector<TrackEntity>>(database_, {"track"},
                                                   listQuery<TrackReader>(TRACKS_OF_GAME, gameId));
}

void SqliteCatalogDao::putMeta(const CatalogMetaEntity& entry) {
    database_->write([&](Connection& connection) {
        // Tries the insert first and turns to an update when the key is already there. Unlike
        // INSERT OR REPLACE, this keeps the existing row and changes its value in place.
        try {
            Statement insert(connection, "INSERT INTO `catalog_meta` (`key`,`value`) VALUES (?,?)");
            insert.bind(1, entry.key);
            insert.bind(2, entry.value);
            insert.exec();
        } catch (const SQLite::Exception& error) {
            // Other failures, such as a full disk, must go on to the caller. The failed insert
            // statement has already been destroyed when this handler runs.
            if (!isKeyCollision(error))
                throw;
            Statement update(connection, "UPDATE `catalog_meta` SET `key` = ?,`value` = ? WHERE `key` = ?");
            update.bind(1, entry.key);
            update.bind(2, entry.value);
            update.bind(3, entry.key);
            update.exec();
        }
    });
}

namespace {

struct PublisherReader {
    NamePairColumns c;
    explicit PublisherReader(Statement& s) : c(s, "id", "name") {}
    PublisherEntity operator()(Statement& s) const { return {text(s, c.id), text(s, c.name)}; }
};

struct DeveloperReader {
    NamePairColumns c;
    explicit DeveloperReader(Statement& s) : c(s, "id", "name") {}
    DeveloperEntity operator()(Statement& s) const { return {text(s, c.id), text(s, c.name)}; }
};

// Reads by place: the game id first, the digest blob second, as the query in updateCatalog selects
// them.
struct GameDigestReader {
    explicit GameDigestReader(Statement&) {}
    std::pair<std::string, GameDigest> operator()(Statement& s) const {
        GameDigest digest{};
        const auto column = s.getColumn(1);
        // Copies only when the stored blob has exactly the digest's size, so memcpy cannot read
        // past its end. With another length the digest keeps its initial value.
        if (column.getBytes() == static_cast<int>(digest.size()))
            std::memcpy(digest.data(), column.getBlob(), digest.size());
        return {text(s, 0), digest};
    }
};

// The text stops before FROM so that both reads can add their own ending. ScannedFileReader takes
// the columns by number, so the two must change together.
constexpr std::string_view SCANNED_FILE_COLUMNS =
    "SELECT fileName, sizeBytes, modifiedMs, playlistSha256, sha256, inspected, system, songs";

// Reads the columns SCANNED_FILE_COLUMNS names.
struct ScannedFileReader {
    explicit ScannedFileReader(Statement&) {}
    ScannedFileEntity operator()(Statement& s) const {
        return {text(s, 0), int64(s, 1),        int64(s, 2),        text(s, 3),
                text(s, 4), optionalText(s, 5), optionalText(s, 6), optionalText(s, 7)};
    }
};

// No value is stored as NULL, an empty one as a blob of length 0. The difference counts for
// inspected, since getScannedFilesWithoutSource picks files by whether it is NULL.
void bindBlob(Statement& statement, int index, const std::optional<std::string>& value) {
    if (value)
        statement.bind(index, value->data(), static_cast<int>(value->size()));
    else
        statement.bind(index);
}

void insertDigests(Connection& connection, const std::vector<std::pair<std::string, GameDigest>>& digests) {
    // OR REPLACE, unlike the catalog's own inserts: the digest of a game already listed is
    // overwritten instead of failing.
    Statement insert(connection, "INSERT OR REPLACE INTO `game_digest` (`gameId`,`digest`) VALUES (?,?)");
    for (const auto& [id, digest] : digests) {
        insert.bind(1, id);
        insert.bind(2, digest.data(), static_cast<int>(digest.size()));
        insert.exec();
        // A statement that has run must be reset before its parameters can be bound again; without
        // this the second round would fail.
        insert.reset();
    }
}

// Runs `sql` once for each key, bound to its first parameter.
void forEachKey(Connection& connection, const char* sql, const std::vector<std::string>& keys) {
    // Spares preparing a statement that would not run, which matters because callers pass several
    // lists that are often empty together.
    if (keys.empty())
        return;
    Statement statement(connection, sql);
    for (const std::string& key : keys) {
        // Bind, run, reset: preparing once and running many times avoids parsing the SQL for each
        // key.
        statement.bind(1, key);
        statement.exec();
        statement.reset();
    }
}

// Deletes the games `ids`, each with all its rows and its digest.
void deleteGamesWholly(Connection& connection, const std::vector<std::string>& ids) {
    // The order matters at the start: track localizations are found through the track table, so
    // they must go while the tracks still exist. Each statement runs for the whole list before the
    // next begins. Publishers, developers and composers stay, as other games may name them.
    for (const char* sql : {
             "DELETE FROM track_localization WHERE trackId IN (SELECT id FROM track WHERE gameId = ?)",
             "DELETE FROM track WHERE gameId = ?",
             "DELETE FROM soundtrack_source WHERE gameId = ?",
             "DELETE FROM game_composer WHERE gameId = ?",
             "DELETE FROM game_localization WHERE gameId = ?",
             "DELETE FROM game_alias WHERE gameId = ?",
             "DELETE FROM game WHERE id = ?",
             "DELETE FROM game_digest WHERE gameId = ?",
         })
        forEachKey(connection, sql, ids);
}

// Takes rows that have a name and an id. The statement must have the name as its first parameter
// and the id as its second, as an UPDATE reads. Updating keeps the row's id, so the games that
// refer to it need no change.
template <typename Row>
void rename(Connection& connection, const char* sql, const std::vector<Row>& rows) {
    if (rows.empty())
        return;
    Statement statement(connection, sql);
    for (const Row& row : rows) {
        statement.bind(1, row.name);
        statement.bind(2, row.id);
        statement.exec();
        statement.reset();
    }
}

}  // namespace

void SqliteCatalogDao::replaceCatalog(const CatalogContents& contents) {
    database_->write([&](Connection& connection) {
        // Named with its class to reach the base version; a plain call would come back to this
        // method and not end. It runs inside this write, so the rows and their digests change
        // together.
        CatalogDao::replaceCatalog(contents);
        // The old digests are cleared first, as those of games no longer in the catalog would not
        // be overwritten by the inserts and would make updateCatalog's check fail.
        connection.exec("DELETE FROM game_digest");
        insertDigests(connection, gameDigestsOf(contents));
    });
}

// Brings the stored catalog to `contents` by writing the differences, found by comparing digests
// instead of reading each game's rows. Where the digests cannot be relied on, or too much changes,
// it falls back to replaceCatalog within the same write.
void SqliteCatalogDao::updateCatalog(const CatalogContents& contents) {
    database_->write([&](Connection& connection) {
        CatalogBefore before;
        for (auto& [id, digest] :
             selectAll<GameDigestReader>(connection, "SELECT gameId, digest FROM game_digest", noBinding()))
            before.digests.emplace(std::move(id), digest);
        // The digests tell the rows only when they name the games there, each once: a catalog written before they
        // were kept has none, and one whose games were written otherwise names others.
        const auto count = [&connection](const char* sql) {
            return static_cast<std::size_t>(selectFirst<Int64Column0>(connection, sql, noBinding()).value_or(0));
        };
        // Equal totals are not enough. Three games and three digests of which one names a game
        // that is gone give a join of 2, not 3, and lead to the full replacement.
        const std::size_t games = count("SELECT COUNT(*) FROM game");
        if (games != before.digests.size() ||
            count("SELECT COUNT(*) FROM game_digest d JOIN game g ON g.id = d.gameId") != games) {
            replaceCatalog(contents);
            return;
        }
        // These tables have no digests, so they are read whole and compared row by row; for the
        // games the digests read above stand in.
        before.publishers = selectAll<PublisherReader>(connection, "SELECT * FROM publisher", noBinding());
        before.developers = selectAll<DeveloperReader>(connection, "SELECT * FROM developer", noBinding());
        before.composers = selectAll<ComposerReader>(connection, "SELECT * FROM composer", noBinding());
        before.composerNames = selectAll<ComposerNameReader>(connection, "SELECT * FROM composer_name", noBinding());
        CatalogChanges changes = changesOf(before, contents);
        // Deleting most games one by one costs more than writing them all.
        if (changes.gamesGone.size() * 2 > before.digests.size() && changes.gamesGone.size() > 64) {
            // Both limits must be passed. With 100 games and 60 gone, 120 exceeds 100 but 60 is
            // not over 64, so the changes are made one by one; with 120 games and 70 gone, the
            // catalog is written anew.
            replaceCatalog(contents);
            return;
        }
        // Deletions come before the inserts below, because those fail on a key that is still
        // there. A game that stands in both lists is thus removed and written again.
        deleteGamesWholly(connection, changes.gamesGone);
        if (!changes.composerNamesGone.empty()) {
            // A name row is identified by composer and language together, which forEachKey with
            // its single parameter cannot express.
            Statement remove(connection, "DELETE FROM composer_name WHERE composerId = ? AND language = ?");
            for (const auto& [composer, language] : changes.composerNamesGone) {
                remove.bind(1, composer);
                remove.bind(2, language);
                remove.exec();
                remove.reset();
            }
        }
        forEachKey(connection, "DELETE FROM composer WHERE id = ?", changes.composersGone);
        forEachKey(connection, "DELETE FROM publisher WHERE id = ?", changes.publishersGone);
        forEachKey(connection, "DELETE FROM developer WHERE id = ?", changes.developersGone);
        // Renames touch rows that stay, so they are independent of the deletions above and of the
        // additions below.
        rename(connection, "UPDATE publisher SET name = ? WHERE id = ?", changes.publishersRenamed);
        rename(connection, "UPDATE developer SET name = ? WHERE id = ?", changes.developersRenamed);
        rename(connection, "UPDATE composer SET name = ? WHERE id = ?", changes.composersRenamed);
        const CatalogContents& added = changes.added;
        // Rows that others refer to go in first: publishers, developers and composers before the
        // games, and games before the tracks, sources and localizations that name them.
        insertPublishers(added.publishers);
        insertDevelopers(added.developers);
        insertComposers(added.composers);
        insertGames(added.games);
        insertGameComposers(added.gameComposers);
        insertSources(added.sources);
        insertTracks(added.tracks);
        insertGameLocalizations(added.gameLocalizations);
        insertGameAliases(added.gameAliases);
        insertTrackLocalizations(added.trackLocalizations);
        insertComposerNames(added.composerNames);
        // Written in the same transaction as the games, so the next update finds a digest for each
        // game stored here.
        insertDigests(connection, changes.addedDigests);
    });
}

// Swaps some games for others without looking at the rest of the catalog, and returns the new
// totals. Composers are added when missing and removed when no game names them any longer.
// Publishers and developers are left as they are.
CatalogSize SqliteCatalogDao::replaceGames(const IdList& gamesGone, const CatalogContents& games) {
    return database_->write([&](Connection& connection) {
        // The composers the games gone name, which may be named by none once they are gone.
        std::unordered_set<std::string> named;
        {
            // Must run before the deletion, which removes the game_composer rows this reads. A
            // set, because several of the games may share a composer.
            Statement composers(connection, "SELECT composerId FROM game_composer WHERE gameId = ?");
            for (const std::string& game : gamesGone) {
                composers.bind(1, game);
                while (composers.executeStep())
                    named.insert(composers.getColumn(0).getString());
                composers.reset();
            }
        }
        // Comes before the inserts so that a game given again under the same id does not collide
        // with its old rows.
        deleteGamesWholly(connection, gamesGone);
        std::unordered_set<std::string> added;
        std::vector<ComposerEntity> composers;
        {
            // Sorts out the composers already stored: they keep their row and name, and inserting
            // them again would fail. The inserts come later, so games.composers must name a
            // composer just once.
            Statement present(connection, "SELECT 1 FROM composer WHERE id = ?");
            for (const ComposerEntity& composer : games.composers) {
                present.bind(1, composer.id);
                if (!present.executeStep()) {
                    composers.push_back(composer);
                    added.insert(composer.id);
                }
                // Ends the lookup, whether or not it found a row, so that the next id can be
                // bound.
                present.reset();
            }
        }
        std::vector<ComposerNameEntity> composerNames;
        // Names are taken just for composers new to the catalog. A composer already there keeps
        // the names it has, even if `games` brings others.
        for (const ComposerNameEntity& row : games.composerNames) {
            if (added.contains(row.composerId))
                composerNames.push_back(row);
        }
        insertComposers(composers);
        insertGames(games.games);
        insertGameComposers(games.gameComposers);
        insertSources(games.sources);
        insertTracks(games.tracks);
        insertGameLocalizations(games.gameLocalizations);
        insertGameAliases(games.gameAliases);
        insertTrackLocalizations(games.trackLocalizations);
        insertComposerNames(composerNames);
        insertDigests(connection, gameDigestsOf(games));
        // Asked after the inserts on purpose. If a game gone and a game added both name composer
        // A, the new game's row is found and A stays; looked up before the inserts, A would seem
        // unused and be deleted.
        Statement stillNamed(connection, "SELECT 1 FROM game_composer WHERE composerId = ? LIMIT 1");
        std::vector<std::string> unnamed;
        for (const std::string& composer : named) {
            stillNamed.bind(1, composer);
            if (!stillNamed.executeStep())
                unnamed.push_back(composer);
            stillNamed.reset();
        }
        // The names go first, then the composers they belong to, so no name row is left without
        // its composer.
        forEachKey(connection, "DELETE FROM composer_name WHERE composerId = ?", unnamed);
        forEachKey(connection, "DELETE FROM composer WHERE id = ?", unnamed);
        const auto count = [&connection](const char* sql) {
            return selectFirst<Int64Column0>(connection, sql, noBinding()).value_or(0);
        };
        // Counted inside the write, so the totals include the changes just made and nothing from a
        // later write.
        return CatalogSize{count("SELECT COUNT(*) FROM game"), count("SELECT COUNT(*) FROM track")};
    });
}

// Hands over the files one at a time instead of making a list, so memory holds a single row. The
// callback runs while the statement is still open, and gets the record to move from; an exception
// thrown by it ends the read.
void SqliteCatalogDao::forEachScannedFile(const std::function<void(ScannedFileEntity&&)>& row) {
    database_->read([&row](Connection& connection) {
        Statement statement(connection, std::string(SCANNED_FILE_COLUMNS) + " FROM scanned_file");
        const ScannedFileReader reader(statement);
        while (statement.executeStep())
            row(reader(statement));
    });
}

std::vector<ScannedFileEntity> SqliteCatalogDao::getScannedFiles(const IdList& fileNames) {
    // Names without a stored row are missing from the result, and the order need not follow
    // fileNames, so match the rows by their fileName.
    return readByIds<ScannedFileReader>(
        *database_, std::string(SCANNED_FILE_COLUMNS) + " FROM scanned_file WHERE fileName IN (", fileNames, ")");
}

// Finds files that have inspection data but whose hash no source in the catalog carries. The match
// is by content hash and not by name, so a renamed copy of a known file is not reported.
IdList SqliteCatalogDao::getScannedFilesWithoutSource() {
    return database_->read([](Connection& connection) {
        return selectAll<TextColumn0>(
            connection,
            "SELECT fileName FROM scanned_file f WHERE f.inspected IS NOT NULL AND NOT EXISTS "
            "(SELECT 1 FROM soundtrack_source s WHERE s.sha256 = f.sha256)",
            noBinding());
    });
}

void SqliteCatalogDao::putScannedFiles(const std::vector<ScannedFileEntity>& rows, const IdList& gone) {
    // With nothing to do, no write is started at all.
    if (rows.empty() && gone.empty())
        return;
    database_->write([&](Connection& connection) {
        // Deletes before it stores, so a name that stands in both lists ends up stored. Both steps
        // lie in one write.
        forEachKey(connection, "DELETE FROM scanned_file WHERE fileName = ?", gone);
        insertRows(*database_,
                   "INSERT OR REPLACE INTO `scanned_file` (`fileName`,`sizeBytes`,`modifiedMs`,`playlistSha256`,"
                   "`sha256`,`inspected`,`system`,`songs`) VALUES (?,?,?,?,?,?,?,?)",
                   rows, [](Statement& s, const ScannedFileEntity& row) {
                       s.bind(1, row.fileName);
                       s.bind(2, row.sizeBytes);
                       s.bind(3, row.modifiedMs);
                       s.bind(4, row.playlistSha256);
                       s.bind(5, row.sha256);
                       bindBlob(s, 6, row.inspected);
                       bindOptional(s, 7, row.system);
                       bindBlob(s, 8, row.songs);
                   });
    });
}

}  // namespace orv::core::database
