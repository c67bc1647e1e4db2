#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

// KSS files the machine's tests assemble: drivers written as Z80 machine code, with the header around them.
namespace orv::platform::kss::programs {

// A few Z80 instructions with 16-bit labels patched at the end.
class Z80Asm {
  public:
    explicit Z80Asm(std::uint16_t origin) : origin_(origin) {}
    std::uint16_t here() const { return static_cast<std::uint16_t>(origin_ + code_.size()); }
    void bytes(std::initializer_list<std::uint8_t> values) { code_.insert(code_.end(), values); }
    void label(const std::string& name) { labels_[name] = here(); }
    // An instruction whose last two bytes are the address of `name`.
    void withAddress(std::initializer_list<std::uint8_t> opcode, const std::string& name);
    void word(std::uint16_t value) { bytes({static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)}); }
    // LD A,value / OUT (port),A.
    void out(std::uint8_t port, std::uint8_t value) { bytes({0x3E, value, 0xD3, port}); }
    void psg(std::uint8_t reg, std::uint8_t value) {
        out(0xA0, reg);
        out(0xA1, value);
    }
    // LD A,value / LD (address),A.
    void store(std::uint16_t address, std::uint8_t value);
    std::uint16_t address(const std::string& name) const { return labels_.at(name); }
    std::vector<std::uint8_t> finish() const;

  private:
    std::uint16_t origin_;
    std::vector<std::uint8_t> code_;
    std::map<std::string, std::uint16_t> labels_;
    std::vector<std::pair<std::size_t, std::string>> fixups_;
};

struct KssFileLayout {
    bool kssx = false;
    std::uint16_t loadAddress = 0x4000;
    std::vector<std::uint8_t> code;  // the initial data
    std::uint16_t initAddress = 0x4000;
    std::uint16_t playAddress = 0x4000;
    std::uint8_t firstBank = 0;
    std::uint8_t bankCount = 0;
    bool eightKiBBanks = false;
    std::uint8_t deviceFlags = 0;
    std::vector<std::uint8_t> banks;       // bankCount banks of 8 or 16 KiB
    std::array<std::int8_t, 4> volumes{};  // KSSX: the PSG's, the SCC's, MSX-MUSIC's and MSX-AUDIO's
};

std::vector<std::uint8_t> kssFile(const KssFileLayout& layout);

// The voice a melody plays on.
enum class Voice {
    PSG,          // tone channel A
    SCC,          // channel 1 through the SCC window, a sine wave
    SCC_PLUS,     // channel 5 through the SCC-I window, its own sine wave
    PSG_AND_SCC,  // both tone channel A and SCC channel 1, in unison
    MSX_MUSIC,    // channel 0 of the YM2413 on ports $7C/$7D, the organ; the file flagged for MSX-MUSIC
};

// The period that plays `hz` on `voice`; for MSX_MUSIC the frequency number (low 8 bits) and, in the high
// byte, register $20's key bit, block and top frequency bit.
std::uint16_t periodFor(Voice voice, double hz);

// A driver that plays `notesHz` in a loop, each for `framesPerNote` play calls, starting with the first at init.
KssFileLayout melody(Voice voice, const std::vector<double>& notesHz, int framesPerNote);

// 16 banks of 8 KiB (the 8 KiB mapper) or of 16 KiB (port $FE), numbered from `firstBank`; bank k holds the PSG
// period of the tone `bankHz(k)` in its first two bytes. Song n selects bank firstBank + n at $8000 and plays
// the period it finds there.
KssFileLayout bankTones(bool eightKiBBanks, std::uint8_t firstBank);
double bankHz(int bank);

// A driver that keeps the CPU and every generator busy, for the benchmarks: each frame it computes and writes the
// SCC's 128 wave bytes, copies 256 bytes with LDIR, and moves the PSG's tone, noise and envelope registers and
// the SCC's periods and a volume; the PSG sounds three tones, noise on A and the envelope on C (at 384).
KssFileLayout busyDriver();

// A driver whose init sounds every channel of the FM chip at full level (the user instrument as a pure sine with
// the modulator off; in rhythm mode six melody channels and the five rhythm sounds), the PSG's three tones at
// volume 15 and, with `scc`, the SCC's five channels at volume 15 on a full-scale square wave, all on one pitch;
// its play returns at once. The file asks for MSX-MUSIC.
KssFileLayout everyChannelAtFullLevel(bool rhythm, bool scc);

// A driver that steps its volume as music drivers do: the PSG's tone A at 440 Hz or SCC channel 1 at 660 Hz (a
// sine), each frame one volume step lower, from 15 down to 0 and up to 15 again every 16 frames. Song n starts
// the tone n times 169 clocks later (a step of the SCC's wave), so that songs 0 to 31 meet the volume steps at every
// phase of the wave.
KssFileLayout steppedVolume(Voice voice);

// Drivers that misbehave: an init that loops forever, one that halts with interrupts off.
KssFileLayout neverReturns();
KssFileLayout haltsWithInterruptsOff();

}  // namespace orv::platform::kss::programs
