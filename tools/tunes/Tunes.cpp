// The note data of the built-in tunes. Patterns are 16 steps (12 in the three-four tune); every voice of a
// pattern sums to the same steps. Melodic voices name notes as "f#5:2" (note, octave, steps).
#include "tools/tunes/Tunes.hpp"

namespace orv::tools::tunes {

namespace {

// A minor, NES: a plucked lead over a held second pulse, triangle bass and noise drums.
TuneScore tidewake() {
    TuneScore t{.title = "Tidewake", .fileName = "tidewake.nsf", .chip = Chip::NES_APU, .framesPerStep = 10};
    const std::string beat = "k:2 h:2 s:2 h:2 k:2 h:2 s:2 h h";
    t.patterns['A'] = {"a4:2 c5 e5 d5:2 c5 b4 a4:2 c5:2 f5:3 e5", "e4:8 f4:8",
                       "a2:2 a3:2 a2:2 e3:2 f2:2 f3:2 f2:2 c3:2", beat};
    t.patterns['B'] = {"g4:2 c5 e5 g5:3 e5 d5:2 b4 d5 g5:4", "e4:8 d4:8", "c3:2 c4:2 c3:2 g2:2 g2:2 g3:2 g2:2 d3:2",
                       beat};
    t.patterns['C'] = {"f5:2 e5 d5 a4:2 d5:2 e5:3 g#4 b4:2 e5:2", "a4:8 g#4:8",
                       "d3:2 d4:2 d3:2 a2:2 e2:2 e3:2 e2:2 b2:2", "k:2 h:2 s:2 h:2 k:2 s:2 s s s:2"};
    t.patterns['D'] = {"a4:3 b4 c5:2 e5:2 e5 d5 c5 b4 a4:4", "c4:8 b3:4 g#3:4",
                       "a2:2 e3:2 a3:2 e3:2 e2:2 b2:2 e3:2 g#2:2", "k:2 h:2 s:2 h:2 k:2 h:2 s:2 -:2"};
    t.patterns['E'] = {"-:8 e5:2 d5:2 c5:2 b4:2", "a3:4 c4:4 e4:4 g#4:4", "a2:4 a2:4 e2:4 e2:4", "k:4 h:4 k:4 s:4"};
    t.order = "AABACDAABACDEEAD";
    return t;
}

// F major in three-four, NES: patterns of two bars of six eighths.
TuneScore lanternSteps() {
    TuneScore t{.title = "Lantern Steps", .fileName = "lantern-steps.nsf", .chip = Chip::NES_APU, .framesPerStep = 12};
    const std::string waltz = "k:2 h:2 h:2 s:2 h:2 h:2";
    t.patterns['A'] = {"c5:2 f5 g5 a5:2 d5:4 f5:2", "a4:6 f4:6", "f2:2 c3:2 a3:2 d2:2 a2:2 f3:2", waltz};
    t.patterns['B'] = {"d5:2 f5 a#5 a5:2 g5:3 e5 c5:2", "f4:6 e4:6", "a#2:2 f3:2 d3:2 c3:2 g3:2 e3:2", waltz};
    t.patterns['C'] = {"a#4:2 d5 g5 f5:2 e5 d5 c5:2 e5:2", "d4:6 c4:6", "g2:2 d3:2 a#2:2 c3:2 g2:2 e3:2",
                       "k:2 h:2 s:2 k:2 h:2 s:2"};
    t.patterns['D'] = {"f5:6 c5:2 a4:2 c5:2", "a4:6 c5:6", "f2:2 c3:2 f3:2 c3:2 a2:2 c3:2", "k:2 h:2 h:2 s:2 h:2 s:2"};
    t.order = "AABCABCDAABCBCAD";
    return t;
}

// D major, Game Boy: arpeggios on the second square, the wave channel as bass.
TuneScore glassMeadow() {
    TuneScore t{.title = "Glass Meadow", .fileName = "glass-meadow.gbs", .chip = Chip::GAME_BOY, .framesPerStep = 10};
    const std::string beat = "k h s h k h s h k h s h k k s h";
    t.patterns['A'] = {"f#5 a5 d6:2 c#6 a5 b5:2 a5:2 f#5:2 d5:2 e5:2",
                       "d4 f#4 a4 f#4 d4 f#4 a4 f#4 b3 d4 f#4 d4 b3 d4 f#4 d4", "d3:4 d3:2 a2:2 b2:4 b2:2 f#2:2", beat};
    t.patterns['B'] = {"g5:2 f#5 e5 d5:2 b4:2 c#5:2 e5:2 a5:4", "g3 b3 d4 b3 g3 b3 d4 b3 a3 c#4 e4 c#4 a3 c#4 e4 c#4",
                       "g2:4 g2:2 d3:2 a2:4 a2:2 e2:2", beat};
    t.patterns['C'] = {"e5:2 g5:2 b5:3 a5 g5 f#5 e5:2 c#5:2 d5:2", "e4:4 g4:4 c#4:4 a3:4",
                       "e2:2 e3:2 g2:2 b2:2 a2:2 c#3:2 d3:4", "k h s h k h s h k h s s k:2 s:2"};
    t.patterns['D'] = {"a5:4 -:4 f#5:4 -:4", "d4:8 e4:8", "d3:8 a2:8", "h:2 h:2 h:2 h:2 h:2 h:2 h:2 h:2"};
    t.order = "AABCAABCDDABCA";
    return t;
}

// E minor, Master System: three square tones and the noise channel, volumes stepped by the driver.
TuneScore copperOrchard() {
    TuneScore t{.title = "Copper Orchard", .fileName = "copper-orchard.vgm", .chip = Chip::SN76489, .framesPerStep = 8};
    const std::string beat = "k - h - s - h - k k h - s - h h";
    t.patterns['A'] = {"e5 g5 b5:2 a5 g5 f#5 g5 e5:2 c5:2 e5 g5 c6:2", "g4:8 e4:8",
                       "e3 e3 b3 e3 e3 e3 b3 e3 c3 c3 g3 c3 c3 c3 g3 c3", beat};
    t.patterns['B'] = {"d6:2 c6 b5 a5:2 f#5:2 d#5:3 f#5 a5:2 b5:2", "f#4:8 d#4:8",
                       "d3 d3 a3 d3 d3 d3 a3 d3 b2 b2 f#3 b2 b2 b2 f#3 b2", beat};
    t.patterns['C'] = {"a5:3 g5 e5:2 c5:2 b4:2 e5:2 d#5:2 f#5:2", "c5:4 c5:4 b4:4 a4:4",
                       "a3 a3 e3 a3 g3 g3 e3 g3 b2 b2 d#3 f#3 b2 b2 b3 b2", "k - h - s - h - k - h - s s s s"};
    t.patterns['D'] = {"e5:4 b4:2 e5:2 g5:4 f#5 e5 d#5 e5", "g4:8 b4:8", "e3:2 b2:2 e3:2 g3:2 e3:2 b2:2 e3:4",
                       "k:2 h:2 s:2 h:2 k:2 h:2 s:4"};
    t.order = "AABCAABDCCABCDAABCAD";
    return t;
}

}  // namespace

std::vector<TuneScore> builtInTunes() {
    return {tidewake(), lanternSteps(), glassMeadow(), copperOrchard()};
}

}  // namespace orv::tools::tunes
