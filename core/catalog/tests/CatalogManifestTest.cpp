#include "core/catalog/CatalogManifest.hpp"

#include <gtest/gtest.h>

#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/json/JsonException.hpp"

namespace orv::core::catalog {
namespace {

constexpr const char* PREFIX = "Invalid catalog manifest: ";

// The message of the parse failure, checking that the reader's own failure is nested inside.
std::string failureOf(const std::string& text) {
    try {
        CatalogManifest::parse(text);
    } catch (const std::invalid_argument& e) {
        const auto* nested = dynamic_cast<const std::nested_exception*>(&e);
        EXPECT_NE(nested, nullptr) << e.what();
        if (nested) {
            try {
                nested->rethrow_nested();
            } catch (const platform::json::JsonException&) {
            } catch (const std::exception& cause) {
                ADD_FAILURE() << "unexpected cause " << cause.what();
            }
        }
        return e.what();
    }
    return "no failure";
}

TEST(CatalogManifestTest, EmptyObjectIsVersionOneWithNothingInIt) {
    EXPECT_EQ(CatalogManifest::parse("{}"), CatalogManifest{});
    EXPECT_EQ(CatalogManifest::parse(" { \"version\" : 3 } ").version, 3);
}

TEST(CatalogManifestTest, AbsentKeysTakeTheirDefaults) {
    const CatalogManifest manifest = CatalogManifest::parse(R"({
      "games": [{
        "id": "tetris", "title": "Tetris", "system": "GB",
        "sources": [{"fileName": "tetris.gbs", "sha256": "ABCDEF", "tracks": [{"subsong": 0}, {"subsong": 1}]}]
      }, {"id": "smb", "title": "Super Mario Bros."}]
    })");
    ManifestSource source;
    source.fileName = "tetris.gbs";
    source.sha256 = "ABCDEF";  // kept as written
    source.tracks = {ManifestTrack{0, {}, {}, {}, {}}, ManifestTrack{1, {}, {}, {}, {}}};
    ManifestGame tetris;
    tetris.id = "tetris";
    tetris.title = "Tetris";
    tetris.system = "GB";
    tetris.sources = {source};
    ManifestGame smb;
    smb.id = "smb";
    smb.title = "Super Mario Bros.";
    EXPECT_EQ(manifest, (CatalogManifest{1, {tetris, smb}, {}}));
    EXPECT_EQ(smb.system, "NES");
}

TEST(CatalogManifestTest, ReadsEveryFieldAndKeepsDocumentOrder) {
    const CatalogManifest manifest = CatalogManifest::parse(R"({
      "version": 2,
      "unknownRoot": {"deep": [1, 2, {"x": null}]},
      "games": [{
        "id": "ff", "title": "Final Fantasy", "titles": {"ja": "ファイナルファンタジー", "JA": "FF", "de": "X"},
        "aliases": ["FF1"], "system": "nes", "releaseYear": 1987, "publisher": "Square", "developer": null,
        "composers": ["Nobuo Uematsu"], "references": {"wiki": "https://example.org/ff"},
        "unknownGameKey": true,
        "sources": [{
          "fileName": "ff.nsf", "sha256": "00ff", "region": "pal", "verified": true,
          "pageUrl": "https://example.org/page", "downloadUrl": null, "archiveEntry": "ff/ff.nsf",
          "libraries": [{"fileName": "ff.gsflib", "sha256": "11", "archiveEntry": null, "size": 4}],
          "tracks": [{"subsong": 3, "title": "Prelude", "titles": {"ja": "プレリュード"},
                      "lengthMs": 150000, "fadeMs": 0, "loop": 1}]
        }]
      }],
      "composerNames": {"Nobuo Uematsu": {"ja": "植松伸夫", "en": "Nobuo Uematsu"}}
    })");
    ASSERT_EQ(manifest.games.size(), 1u);
    const ManifestGame& game = manifest.games[0];
    EXPECT_EQ(manifest.version, 2);
    EXPECT_EQ(game.titles, (ManifestTexts{{"ja", "ファイナルファンタジー"}, {"JA", "FF"}, {"de", "X"}}));
    EXPECT_EQ(game.aliases, (std::vector<std::string>{"FF1"}));
    EXPECT_EQ(game.system, "nes");
    EXPECT_EQ(game.releaseYear, 1987);
    EXPECT_EQ(game.publisher, "Square");
    EXPECT_EQ(game.developer, std::nullopt);
    EXPECT_EQ(game.references, (ManifestTexts{{"wiki", "https://example.org/ff"}}));
    ASSERT_EQ(game.sources.size(), 1u);
    const ManifestSource& source = game.sources[0];
    EXPECT_EQ(source.region, "pal");
    EXPECT_TRUE(source.verified);
    EXPECT_EQ(source.pageUrl, "https://example.org/page");
    EXPECT_EQ(source.downloadUrl, std::nullopt);
    EXPECT_EQ(source.archiveEntry, "ff/ff.nsf");
    EXPECT_EQ(source.libraries, (std::vector<ManifestLibrary>{{"ff.gsflib", "11", std::nullopt}}));
    EXPECT_EQ(source.tracks, (std::vector<ManifestTrack>{{3, "Prelude", {{"ja", "プレリュード"}}, 150000, 0}}));
    EXPECT_EQ(manifest.composerNames, (std::vector<std::pair<std::string, ManifestTexts>>{
                                          {"Nobuo Uematsu", {{"ja", "植松伸夫"}, {"en", "Nobuo Uematsu"}}}}));
}

TEST(CatalogManifestTest, NullsReadAsAbsentOnlyWhereTheFieldTakesThem) {
    const CatalogManifest manifest = CatalogManifest::parse(
        R"({"games": [{"id": "a", "title": "A", "releaseYear": null, "publisher": null,
            "sources": [{"fileName": "a.nsf", "sha256": "00", "region": null,
                         "tracks": [{"subsong": 0, "title": null, "lengthMs": null, "fadeMs": null}]}]}]})");
    EXPECT_EQ(manifest.games[0].releaseYear, std::nullopt);
    EXPECT_EQ(manifest.games[0].publisher, std::nullopt);
    EXPECT_EQ(manifest.games[0].sources[0].region, std::nullopt);
    EXPECT_EQ(manifest.games[0].sources[0].tracks[0], (ManifestTrack{0, {}, {}, {}, {}}));
}

TEST(CatalogManifestTest, LenientSyntaxTakesUnquotedValues) {
    const CatalogManifest manifest =
        CatalogManifest::parse(R"({games: [{id: smb, title: Mario, system: gbc, releaseYear: 1985,
                                   sources: [{fileName: smb.nsf, sha256: 0a1b, verified: true,
                                              tracks: [{subsong: 2, title: 1985}]}]}]})");
    const ManifestGame& game = manifest.games.at(0);
    EXPECT_EQ(game.id, "smb");
    EXPECT_EQ(game.title, "Mario");
    EXPECT_EQ(game.system, "gbc");
    EXPECT_EQ(game.releaseYear, 1985);
    EXPECT_TRUE(game.sources.at(0).verified);
    EXPECT_EQ(game.sources.at(0).sha256, "0a1b");
    EXPECT_EQ(game.sources.at(0).tracks.at(0).title, "1985");
}

TEST(CatalogManifestTest, AnyBadPartFailsTheWholeDocument) {
    const std::vector<std::string> bad{
        R"({"games": [{"id": "a"}]})",                                              // no title
        R"({"games": [{"id": "a", "title": "A", "sources": [{"fileName": "a.nsf", "sha256": "0",
             "tracks": [{"title": "T"}]}]}]})",                                     // no subsong
        R"({"games": [{"id": "a", "title": "A", "sources": [{"sha256": "0"}]}]})",  // no fileName
        R"({"games": [{"id": "a", "title": "A", "sources": [{"fileName": "a", "sha256": "0",
             "libraries": [{"fileName": "l"}]}]}]})",                               // library without sha256
        R"({"games": [{"id": "a", "title": "A", "system": null}]})",
        R"({"games": [{"id": "a", "title": "A", "titles": null}]})",
        R"({"games": [{"id": "a", "title": null}]})",
        R"({"games": [{"id": null, "title": "A"}]})",
        R"({"games": [{id: null, title: A}]})",  // bare null is no text
        R"({"games": [{"id": "a", "title": "A", "sources": [{"fileName": "a", "sha256": "0",
             "verified": null}]}]})",
        R"({"games": [{"id": "a", "title": "A", "sources": [{"fileName": "a", "sha256": "0",
             "tracks": [{"subsong": 0, "lengthMs": 1.5}]}]}]})",
        R"({"games": [{"id": "a", "title": "A", "sources": [{"fileName": "a", "sha256": "0",
             "tracks": [{"subsong": 4294967296}]}]}]})",
        R"({"games": [{"id": "a", "title": "A", "releaseYear": 1.5}]})",
        R"({"games": [{"id": "a", "title": "A", "releaseYear": "soon"}]})",
        R"({"games": [{"id": "a", "title": "A", "aliases": "one"}]})",
        R"({"games": [{"id": "a", "title": "A", "titles": {"ja": ["x"]}}]})",
        R"({"games": {"id": "a", "title": "A"}})",
        R"({"games": [{"id": "a", "title": "A"}], "composerNames": {"X": "Y"}})",
        R"({"version": null})",
        R"({"version": 2147483648})",
        R"({"games": [{"id": "a", "title": "A"},]})",  // trailing comma
        R"([{"id": "a", "title": "A"}])",
        "",
        "   ",
        "{",
        "{} {}",
        "null",
        std::string(200, '[') + std::string(200, ']'),
        "{\"games\": " + std::string(100, '[') + std::string(100, ']') + "}",
    };
    for (const std::string& text : bad) {
        const std::string message = failureOf(text);
        EXPECT_TRUE(message.starts_with(PREFIX)) << text << "\n -> " << message;
        EXPECT_GT(message.size(), std::string(PREFIX).size()) << text;
    }
    EXPECT_EQ(failureOf(R"({"games": [{"id": "a"}]})"),
              std::string(PREFIX) + "Missing required key 'title' at $.games[0]");
}

TEST(CatalogManifestTest, WideIntegersFitTheirFields) {
    const CatalogManifest manifest = CatalogManifest::parse(
        R"({"games": [{"id": "a", "title": "A", "sources": [{"fileName": "a", "sha256": "0",
            "tracks": [{"subsong": -2147483648, "lengthMs": 9223372036854775807, "fadeMs": -1}]}]}]})");
    const ManifestTrack& track = manifest.games[0].sources[0].tracks[0];
    EXPECT_EQ(track.subsong, -2147483648);
    EXPECT_EQ(track.lengthMs, 9223372036854775807);
    EXPECT_EQ(track.fadeMs, -1);
}

TEST(CatalogManifestTest, TextFormNamesTheFields) {
    const CatalogManifest manifest =
        CatalogManifest::parse(R"({"games": [{"id": "a", "title": "A", "titles": {"ja": "J"}}]})");
    EXPECT_EQ(model::textOf(manifest),
              "CatalogManifest(version=1, games=[ManifestGame(id=a, title=A, titles={ja=J}, aliases=[], system=NES, "
              "releaseYear=null, publisher=null, developer=null, composers=[], references={}, sources=[])], "
              "composerNames={})");
}

}  // namespace
}  // namespace orv::core::catalog
