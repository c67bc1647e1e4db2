#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace orv::core::model {

// The music-file formats the catalog knows. Frozen: stored by name in catalog.db.
enum class SoundtrackFormat { NSF, NSFE, SPC, GBS, VGM, HES, GSF, SGC, KSS };

inline constexpr std::array<SoundtrackFormat, 9> SOUNDTRACK_FORMATS{
    SoundtrackFormat::NSF, SoundtrackFormat::NSFE, SoundtrackFormat::SPC, SoundtrackFormat::GBS, SoundtrackFormat::VGM,
    SoundtrackFormat::HES, SoundtrackFormat::GSF,  SoundtrackFormat::SGC, SoundtrackFormat::KSS,
};

inline constexpr std::array<std::string_view, 9> SOUNDTRACK_FORMAT_NAMES{
    "NSF", "NSFE", "SPC", "GBS", "VGM", "HES", "GSF", "SGC", "KSS",
};

constexpr int ordinal(SoundtrackFormat format) {
    return static_cast<int>(format);
}
constexpr std::string_view nameOf(SoundtrackFormat format) {
    return SOUNDTRACK_FORMAT_NAMES[static_cast<std::size_t>(format)];
}

// The entry whose name is exactly `name` (case matters); nothing for any other text.
constexpr std::optional<SoundtrackFormat> soundtrackFormatNamed(std::string_view name) {
    for (std::size_t i = 0; i < SOUNDTRACK_FORMAT_NAMES.size(); ++i) {
        if (SOUNDTRACK_FORMAT_NAMES[i] == name)
            return SOUNDTRACK_FORMATS[i];
    }
    return std::nullopt;
}

}  // namespace orv::core::model
