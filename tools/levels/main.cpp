// orveltide-levels: plays songs through the program's decoder chain and prints how loud each is and how much the
// machines' limiter bends it (see LevelFigures).
//
//   orveltide-levels [--rate HZ] [--longest SECONDS] FILE[#TRACK]...
// Each song plays from its start for the length its file gives (KSS and others without one: the longest), with no
// fade. One line a song: the seconds played, the peak before the limiter, the height
// that 0.01 % of the samples pass before it, the samples bent, the 100 ms windows the
// limiter changed by more than -40 dB against the signal (and the worst one), the median level per second.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "playback/api/AudioDecoder.hpp"
#include "playback/decoders/DecoderChain.hpp"
#include "tools/levels/LevelFigures.hpp"

namespace {

constexpr std::int32_t CHUNK_FRAMES = 960;

std::vector<std::int16_t> render(const std::string& path, std::int32_t track, std::int32_t rate, double longest) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    const auto chain = orv::playback::decoders::makeDecoderChain();
    const orv::playback::api::SourceInfo info = chain->probe(bytes);
    std::unique_ptr<orv::playback::api::AudioDecoder> decoder = chain->open(bytes, rate);
    decoder->startTrack(track);
    double seconds = longest;
    if (static_cast<std::size_t>(track) < info.tracks.size() && info.tracks[static_cast<std::size_t>(track)].lengthMs) {
        seconds = std::min(longest, static_cast<double>(*info.tracks[static_cast<std::size_t>(track)].lengthMs) / 1000);
    }
    const auto frames = static_cast<std::size_t>(seconds * rate);
    std::vector<std::int16_t> out(2 * frames);
    std::size_t done = 0;
    while (done < out.size() && !decoder->trackEnded()) {
        const auto count = static_cast<std::int32_t>(std::min<std::size_t>(out.size() - done, 2 * CHUNK_FRAMES));
        const std::int32_t n = decoder->render(std::span(out).subspan(done), count);
        if (n <= 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    out.resize(done);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    std::int32_t rate = 48000;
    double longest = 150;
    std::vector<std::string> songs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--rate" || arg == "--longest") && i + 1 < argc) {
            (arg == "--rate" ? rate = std::stoi(argv[++i]) : longest = std::stod(argv[++i]));
        } else {
            songs.push_back(arg);
        }
    }
    if (songs.empty()) {
        std::cerr << "usage: orveltide-levels [--rate HZ] [--longest SECONDS] FILE[#TRACK]...\n";
        return 2;
    }
    std::printf("%-32s %7s %9s %11s %9s %15s %9s %9s\n", "song", "seconds", "peak dB", "0.01 % dB", "bent %",
                "changed windows", "worst dB", "median dB");
    int failures = 0;
    for (const std::string& song : songs) {
        const std::size_t mark = song.rfind('#');
        const std::string path = mark == std::string::npos ? song : song.substr(0, mark);
        const std::int32_t track = mark == std::string::npos ? 0 : std::stoi(song.substr(mark + 1));
        std::string name = path.substr(path.rfind('/') + 1);
        if (mark != std::string::npos) {
            name += "#" + std::to_string(track);
        }
        try {
            const std::vector<std::int16_t> out = render(path, track, rate, longest);
            const orv::tools::levels::LevelFigures f = orv::tools::levels::measureLevels(out, rate);
            const std::string changed = std::to_string(f.changedWindows) + "/" + std::to_string(f.windows);
            std::printf("%-32s %7.1f %+9.1f %+11.1f %9.4f %15s %+9.1f %+9.1f\n", name.c_str(),
                        static_cast<double>(out.size()) / 2 / rate, f.peakDb, f.ceilingDb, f.bentPercent(),
                        changed.c_str(), f.worstWindowDb, f.medianSecondDb);
        } catch (const std::exception& error) {
            std::printf("%-32s %s\n", name.c_str(), error.what());
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
