/*
 * Measures JSON throughput on one generated document, first for parsing alone and then for parsing
 * followed by reading values through the record views; the gap between the two is the cost of the
 * reading. Both benchmarks fetch the same text before their timed loop, so building it is not in
 * the figures.
 */
#include "platform/json/JsonReader.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace {

namespace json = orv::platform::json;

// A catalog-manifest-like document of about 1 MB: games with localized titles, composers, and sources
// with tracks, mixing quoted and unquoted values the way hand-written manifests do.
const std::string& manifestText() {
    // Built by the first call and kept until the process ends, so the returned reference stays
    // valid.
    static const std::string text = [] {
        std::string out = "{\"version\": 1, \"games\": [\n";
        // The size is checked only between games, so the last game is written whole and the text
        // ends somewhat past 1,000,000 bytes.
        for (int game = 0; out.size() < 1'000'000; ++game) {
            const std::string n = std::to_string(game);
            if (game > 0) {
                out += ",\n";
            }
            out += "{\"id\": \"game-" + n + "\", \"title\": \"Game number " + n +
                   "\", \"titles\": {\"ja\": \"\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0 " + n + "\", \"de\": \"Spiel " + n +
                   "\"}, system: GB, releaseYear: " + std::to_string(1985 + game % 20) +
                   ", publisher: \"Maker\", composers: [\"Composer A\", \"Composer \\u00e9\"], sources: [{fileName: "
                   "\"game-" +
                   n + ".gbs\", sha256: \"" + std::string(64, 'a') + "\", region: NTSC_J, verified: true, tracks: [";
            for (int track = 0; track < 8; ++track) {
                if (track > 0) {
                    out += ", ";
                }
                out += "{subsong: " + std::to_string(track) + ", title: \"Track " + std::to_string(track) +
                       "\", lengthMs: 150000, fadeMs: 8000}";
            }
            out += "]}]}";
        }
        out += "\n]}";
        return out;
    }();
    return text;
}

void BM_JsonParseManifest(benchmark::State& state) {
    const std::string& text = manifestText();
    for (auto _ : state) {
        json::JsonValue document = json::parseJson(text);
        // The document is destroyed at the end of each iteration, so freeing it is timed along
        // with the parse.
        benchmark::DoNotOptimize(document);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_JsonParseManifest)->Unit(benchmark::kMillisecond);

// Parsing plus reading every field through the record views, as a manifest reader does.
void BM_JsonParseAndReadManifest(benchmark::State& state) {
    const std::string& text = manifestText();
    for (auto _ : state) {
        const json::JsonValue document = json::parseJson(text);
        const json::JsonObjectView root(document);
        // Takes in something from each value read below, so that the reads have a result the
        // compiler must keep.
        std::int64_t sum = root.int32Or("version", 1);
        for (const json::JsonObjectView& game : root.arrayOrEmpty("games").objects()) {
            sum += static_cast<std::int64_t>(game.requireString("id").size() + game.requireString("title").size());
            sum += static_cast<std::int64_t>(game.objectOrEmpty("titles").stringEntries().size());
            sum += game.optionalInt32("releaseYear").value_or(0);
            sum += static_cast<std::int64_t>(game.arrayOrEmpty("composers").strings().size());
            for (const json::JsonObjectView& source : game.arrayOrEmpty("sources").objects()) {
                // A verified source adds 1 to its hash length: 64 + 1 = 65.
                sum +=
                    static_cast<std::int64_t>(source.requireString("sha256").size()) + source.boolOr("verified", false);
                for (const json::JsonObjectView& track : source.arrayOrEmpty("tracks").objects()) {
                    // The eight tracks of one game add 0 + 1 + ... + 7 = 28 for the subsongs and 8
                    // * 150000 for the lengths, 1200028 together.
                    sum += track.requireInt32("subsong") + track.optionalInt64("lengthMs").value_or(0);
                }
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    // Counts the text's bytes once per iteration, as the parse-only benchmark does, so the two
    // rates compare directly.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_JsonParseAndReadManifest)->Unit(benchmark::kMillisecond);

}  // namespace
