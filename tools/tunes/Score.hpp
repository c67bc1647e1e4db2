#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

namespace orv::tools::tunes {

// The sound chip a tune is written for; it also fixes the file format (NSF, GBS, VGM).
enum class Chip { NES_APU, GAME_BOY, SN76489 };

// The four voices every tune has, whatever the chip.
enum class Voice { LEAD, HARMONY, BASS, DRUMS };
inline constexpr int VOICE_COUNT = 4;

// One pattern: the text of each voice, all of the same number of steps.
//   Melodic voices: tokens "c4", "f#5", "a3:3" (note, octave, optional length in steps, default 1) and
//   "-" / "-:4" for a rest (the voice falls silent).
//   Drums: "k" (kick), "s" (snare), "h" (hi-hat), "-", each with an optional ":length".
struct Pattern {
    std::string lead{}, harmony{}, bass{}, drums{};
};

// A tune as written: patterns named by one character and the order they are played in. The tune loops
// from its end back to its start.
struct TuneScore {
    std::string title{};
    std::string fileName{};
    Chip chip = Chip::NES_APU;
    int framesPerStep = 8;  // frames of 1/60 s per step, 1..60
    std::map<char, Pattern> patterns{};
    std::string order{};
};

inline constexpr int REST = -1;

// The frequency of a MIDI note in equal temperament (A4 = 69 = 440 Hz).
double noteHz(int note);
enum class Drum { KICK = 0, SNARE = 1, HAT = 2 };

// A voice starting a note (a MIDI note number, 60 = middle C), a drum (its Drum value) or falling silent
// (REST) on a frame.
struct VoiceEvent {
    int frame = 0;
    int value = REST;
    bool operator==(const VoiceEvent&) const = default;
};

// The tune laid out in frames: each voice's events in time order, and the frames of one pass.
struct Arrangement {
    int totalFrames = 0;
    std::array<std::vector<VoiceEvent>, VOICE_COUNT> voices{};
};

// Lays the score out; a malformed token, an unknown pattern or voices of unequal length in a pattern is
// std::invalid_argument naming the tune.
Arrangement arrange(const TuneScore& score);

}  // namespace orv::tools::tunes
