// catalog: the title-screen name lists: parsing the bundle's NES list (5,315 names) and 1,000 picture finds over
// it, by exact key and by prefix (goals: a parse under 20 ms, an exact find under 0.1 ms, a prefix find under
// 2 ms).

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "services/pictures/TitleScreenFinder.hpp"
#include "services/pictures/TitleScreenNames.hpp"

namespace {

namespace Names = orv::services::pictures::TitleScreenNames;
using orv::core::model::GameSystem;
using orv::services::pictures::TitleScreenFinder;

constexpr int FINDS = 1'000;

const std::string& nesList() {
    static const std::string text = [] {
        std::ifstream in(
            std::string(ORV_SOURCE_DIR) + "/assets/files/libretro/Nintendo_-_Nintendo_Entertainment_System.txt",
            std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    return text;
}

// Titles of the list's releases without their tags, spread over the whole list; with a subtitle added, their keys
// only begin with a list key, so each find scans the list.
std::vector<std::string> titles(const std::string& subtitle) {
    const auto list = Names::NameList::parse(nesList());
    std::vector<std::string> out;
    const std::regex tag(R"(\([^)]*\))");
    for (int i = 0; i < FINDS; ++i) {
        const auto& release = list->releases[static_cast<std::size_t>(i) * list->releases.size() / FINDS];
        out.push_back(std::regex_replace(release.name, tag, "") + subtitle);
    }
    return out;
}

TitleScreenFinder& warmFinder() {
    static TitleScreenFinder* finder = [] {
        auto* made = new TitleScreenFinder([](const std::string&, std::stop_token) { return std::optional(nesList()); },
                                           "https://pictures.test/");
        made->list("Nintendo_-_Nintendo_Entertainment_System");
        return made;
    }();
    return *finder;
}

void BM_TitleListParse(benchmark::State& state) {
    const std::string& text = nesList();
    for (auto _ : state) {
        auto list = Names::NameList::parse(text);
        benchmark::DoNotOptimize(list);
    }
    state.counters["names"] = static_cast<double>(Names::NameList::parse(text)->releases.size());
}
BENCHMARK(BM_TitleListParse)->Unit(benchmark::kMillisecond);

void findAll(benchmark::State& state, const std::vector<std::string>& asked) {
    auto& finder = warmFinder();
    int found = 0;
    for (auto _ : state) {
        found = 0;
        for (const auto& title : asked)
            found += finder.find(title, GameSystem::NES, "en").has_value() ? 1 : 0;
    }
    state.counters["found"] = found;
    state.SetItemsProcessed(state.iterations() * FINDS);
}

void BM_TitleFindExact1000(benchmark::State& state) {
    static const auto asked = titles("");
    findAll(state, asked);
}
BENCHMARK(BM_TitleFindExact1000)->Unit(benchmark::kMillisecond);

void BM_TitleFindPrefix1000(benchmark::State& state) {
    static const auto asked = titles(" Special Edition Deluxe");
    findAll(state, asked);
}
BENCHMARK(BM_TitleFindPrefix1000)->Unit(benchmark::kMillisecond);

}  // namespace
