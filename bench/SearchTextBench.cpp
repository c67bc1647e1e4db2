// core/catalog: folding and matching over a library of 100,000 synthetic titles, the size of a large
// collection (built-in music, packs and imports together).

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/catalog/SearchQuery.hpp"
#include "core/catalog/SearchText.hpp"

namespace {

using orv::core::catalog::SearchEntry;
using orv::core::catalog::SearchText;

constexpr std::size_t TITLE_COUNT = 100'000;

// Titles mixing plain ASCII, accented Latin, initials, katakana (full- and half-width) and full-width letters.
const std::vector<std::string>& titles() {
    static const std::vector<std::string> all = [] {
        const std::vector<std::string_view> words{"Mega",
                                                  "Man",
                                                  "Pok\u00e9mon",
                                                  "Stra\u00dfe",
                                                  "R.B.I.",
                                                  "Baseball",
                                                  "Don't",
                                                  "Zelda",
                                                  "Quest",
                                                  "\u30c9\u30e9\u30b4\u30f3",
                                                  "\uff8a\uff9f\uff6f\uff78",
                                                  "\uff2d\uff45\uff47\uff41",
                                                  "Adventure",
                                                  "II",
                                                  "-=Turbo=-",
                                                  "\u00c6on"};
        std::vector<std::string> list;
        list.reserve(TITLE_COUNT);
        for (std::size_t i = 0; i < TITLE_COUNT; ++i) {
            std::string title;
            const std::size_t wordCount = 2 + i % 4;
            for (std::size_t w = 0; w < wordCount; ++w) {
                if (w > 0)
                    title += ' ';
                title += words[(i * 7 + w * 13 + i / 16) % words.size()];
            }
            title += ' ' + std::to_string(i % 997);
            list.push_back(std::move(title));
        }
        return list;
    }();
    return all;
}

const std::vector<SearchEntry<std::size_t>>& entries() {
    static const std::vector<SearchEntry<std::size_t>> all = [] {
        std::vector<SearchEntry<std::size_t>> list;
        list.reserve(TITLE_COUNT);
        for (std::size_t i = 0; i < TITLE_COUNT; ++i)
            list.emplace_back(i, std::vector<std::string_view>{titles()[i]});
        return list;
    }();
    return all;
}

void BM_SearchTextFold(benchmark::State& state) {
    const std::vector<std::string>& list = titles();
    std::size_t bytes = 0;
    for (const std::string& title : list)
        bytes += title.size();
    for (auto _ : state) {
        for (const std::string& title : list)
            benchmark::DoNotOptimize(SearchText::fold(title));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * list.size()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_SearchTextFold)->Unit(benchmark::kMillisecond);

void BM_SearchEntryKeys(benchmark::State& state) {
    const std::vector<std::string>& list = titles();
    for (auto _ : state) {
        std::vector<SearchEntry<std::size_t>> built;
        built.reserve(list.size());
        for (std::size_t i = 0; i < list.size(); ++i)
            built.emplace_back(i, std::vector<std::string_view>{list[i]});
        benchmark::DoNotOptimize(built.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * list.size()));
}
BENCHMARK(BM_SearchEntryKeys)->Unit(benchmark::kMillisecond);

// Query 0: one common word; 1: two words; 2: joined initials; 3: nothing matches.
void BM_SearchMatching(benchmark::State& state) {
    static const std::vector<std::string> queries{"mega", "pokemon quest", "rbi", "xyzzy"};
    const std::string& query = queries[static_cast<std::size_t>(state.range(0))];
    const bool ranked = state.range(1) != 0;
    const auto& list = entries();
    std::size_t hits = 0;
    for (auto _ : state) {
        const std::vector<std::size_t> found = orv::core::catalog::matching(list, query, ranked);
        hits = found.size();
        benchmark::DoNotOptimize(found.data());
    }
    state.counters["hits"] = static_cast<double>(hits);
    state.SetLabel(query + (ranked ? " ranked" : ""));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * list.size()));
}
BENCHMARK(BM_SearchMatching)->ArgsProduct({{0, 1, 2, 3}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace
