#include "feature/settings/FrameOrder.hpp"

#include <algorithm>

namespace orv::feature::settings {
namespace {

using core::preferences::FontPreference;
using core::preferences::FramePreference;
using design::theme::OrvelFontStyle;
using design::theme::OrvelFrameStyle;

template <typename E, std::size_t N>
void sortByName(std::vector<E>& entries, const std::array<std::string, N>& names, const TextComparator& order) {
    std::stable_sort(entries.begin(), entries.end(), [&](E a, E b) {
        return order(names[static_cast<std::size_t>(a)], names[static_cast<std::size_t>(b)]) < 0;
    });
}

}  // namespace

const OrvelFrameStyle& toFrameStyle(std::optional<FramePreference> frame) {
    // The built-in styles stand in the order of the preference's entries.
    return OrvelFrameStyle::builtIn()[static_cast<std::size_t>(frame.value_or(FramePreference::CLASSIC))];
}

const OrvelFontStyle& toFontStyle(std::optional<FontPreference> font) {
    switch (font.value_or(FontPreference::CLASSIC)) {
        case FontPreference::CLASSIC:
            return OrvelFontStyle::Classic();
        case FontPreference::CHRONO:
            return OrvelFontStyle::Chrono();
        case FontPreference::FANTASY_VI:
            return OrvelFontStyle::FantasyVI();
        case FontPreference::TO_THE_PAST:
            return OrvelFontStyle::ToThePast();
        case FontPreference::ROBOT_MASTER:
            return OrvelFontStyle::RobotMaster();
        case FontPreference::MANA:
            return OrvelFontStyle::Mana();
        case FontPreference::BROS_1:
            return OrvelFontStyle::Bros1();
    }
    return OrvelFontStyle::Classic();
}

std::vector<FontPreference> fontsInOrder(const FontNames& names, const TextComparator& order) {
    std::vector<FontPreference> fonts;
    for (std::size_t i = 0; i < names.size(); ++i)
        fonts.push_back(static_cast<FontPreference>(i));
    sortByName(fonts, names, order);
    return fonts;
}

std::vector<FramePreference> framesInOrder(const FrameNames& names, const TextComparator& order) {
    std::vector<FramePreference> others;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto frame = static_cast<FramePreference>(i);
        if (std::find(LEADING_FRAMES.begin(), LEADING_FRAMES.end(), frame) == LEADING_FRAMES.end())
            others.push_back(frame);
    }
    sortByName(others, names, order);
    std::vector<FramePreference> frames(LEADING_FRAMES.begin(), LEADING_FRAMES.end());
    frames.insert(frames.end(), others.begin(), others.end());
    return frames;
}

bool drawsOwnName(FontPreference font, const std::string& name) {
    return toFontStyle(font).drawsAll(name);
}

bool fontSamplesShown(const FontNames& names, const DrawsAll& drawsAll) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (!drawsAll(static_cast<FontPreference>(i), names[i]))
            return true;
    }
    return false;
}

}  // namespace orv::feature::settings
