#include "platform/kss/tests/KssPrograms.hpp"

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace orv::platform::kss::programs {

namespace {

constexpr double CPU_HZ = 3579545.0;
constexpr std::uint16_t COUNTER = 0xC000;
constexpr std::uint16_t NOTE = 0xC001;

void le16(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

}  // namespace

void Z80Asm::withAddress(std::initializer_list<std::uint8_t> opcode, const std::string& name) {
    bytes(opcode);
    fixups_.emplace_back(code_.size(), name);
    word(0);
}

void Z80Asm::store(std::uint16_t address, std::uint8_t value) {
    bytes({0x3E, value, 0x32});
    word(address);
}

std::vector<std::uint8_t> Z80Asm::finish() const {
    std::vector<std::uint8_t> code = code_;
    for (const auto& [at, name] : fixups_) {
        const std::uint16_t target = labels_.at(name);
        code[at] = static_cast<std::uint8_t>(target);
        code[at + 1] = static_cast<std::uint8_t>(target >> 8);
    }
    return code;
}

std::vector<std::uint8_t> kssFile(const KssFileLayout& layout) {
    std::vector<std::uint8_t> out{'K', 'S', layout.kssx ? std::uint8_t{'S'} : std::uint8_t{'C'},
                                  layout.kssx ? std::uint8_t{'X'} : std::uint8_t{'C'}};
    le16(out, layout.loadAddress);
    le16(out, static_cast<std::uint16_t>(layout.code.size()));
    le16(out, layout.initAddress);
    le16(out, layout.playAddress);
    out.push_back(layout.firstBank);
    out.push_back(static_cast<std::uint8_t>(layout.bankCount | (layout.eightKiBBanks ? 0x80 : 0)));
    out.push_back(layout.kssx ? 0x10 : 0x00);
    out.push_back(layout.deviceFlags);
    if (layout.kssx) {
        out.insert(out.end(), 8, 0);
        le16(out, 0);    // first song
        le16(out, 255);  // last song
        for (std::int8_t volume : layout.volumes) {
            out.push_back(static_cast<std::uint8_t>(volume));
        }
    }
    out.insert(out.end(), layout.code.begin(), layout.code.end());
    out.insert(out.end(), layout.banks.begin(), layout.banks.end());
    return out;
}

std::uint16_t periodFor(Voice voice, double hz) {
    if (voice == Voice::MSX_MUSIC) {
        for (int block = 0; block < 8; ++block) {
            const long fnumber = std::lround(hz * (1 << 19) / (CPU_HZ / 72) / (1 << block));
            if (fnumber < 512) {
                return static_cast<std::uint16_t>((0x10 | block << 1 | fnumber >> 8) << 8 | (fnumber & 0xFF));
            }
        }
        throw std::invalid_argument("no frequency number for this frequency");
    }
    const double period =
        voice == Voice::PSG || voice == Voice::PSG_AND_SCC ? CPU_HZ / 2 / (16 * hz) : CPU_HZ / (32 * hz) - 1;
    const long rounded = std::lround(period);
    if (rounded < 1 || rounded > 4095) {
        throw std::invalid_argument("no period for this frequency");
    }
    return static_cast<std::uint16_t>(rounded);
}

KssFileLayout melody(Voice voice, const std::vector<double>& notesHz, int framesPerNote) {
    Z80Asm a(0x4000);
    // init
    const bool psg = voice == Voice::PSG || voice == Voice::PSG_AND_SCC;
    const bool fm = voice == Voice::MSX_MUSIC;
    const bool scc = voice != Voice::PSG && !fm;
    if (fm) {
        a.out(0x7C, 0x30);
        a.out(0x7D, 0x80);  // the organ at full volume
    }
    if (psg) {
        a.psg(7, 0xBE);
        a.psg(8, 15);
    }
    if (scc) {
        const bool plus = voice == Voice::SCC_PLUS;
        a.withAddress({0x21}, "wave");                        // LD HL,wave
        a.bytes({0x11});                                      // LD DE,window
        a.word(plus ? 0xB880 : 0x9800);                       //
        a.bytes({0x01, 0x20, 0x00, 0xED, 0xB0});              // LD BC,32 / LDIR
        a.store(plus ? 0xB8AE : 0x988A, 15);                  // volume
        a.store(plus ? 0xB8AF : 0x988F, plus ? 0x10 : 0x01);  // enable
    }
    a.bytes({0xAF, 0x32});  // XOR A / LD (COUNTER),A
    a.word(COUNTER);
    a.bytes({0x32});  // LD (NOTE),A
    a.word(NOTE);
    a.withAddress({0xC3}, "setNote");  // JP setNote
    // play
    a.label("play");
    a.bytes({0x21});  // LD HL,COUNTER
    a.word(COUNTER);
    a.bytes({0x34, 0x7E, 0xFE, static_cast<std::uint8_t>(framesPerNote), 0xD8});  // INC (HL) / LD A,(HL) / CP n / RET C
    a.bytes({0x36, 0x00, 0x3A});                                                  // LD (HL),0 / LD A,(NOTE)
    a.word(NOTE);
    a.bytes({0x3C, 0xFE, static_cast<std::uint8_t>(notesHz.size()), 0x38, 0x01, 0xAF,
             0x32});  // INC A / CP n / JR C,+1 / XOR A
    a.word(NOTE);
    a.label("setNote");
    a.bytes({0x3A});  // LD A,(NOTE)
    a.word(NOTE);
    a.bytes({0x87, 0x5F, 0x16, 0x00});  // ADD A,A / LD E,A / LD D,0
    a.withAddress({0x21}, "table");     // LD HL,table
    a.bytes({0x19, 0x5E, 0x23, 0x56});  // ADD HL,DE / LD E,(HL) / INC HL / LD D,(HL)
    if (psg) {
        a.bytes({0x3E, 0x00, 0xD3, 0xA0, 0x7B, 0xD3, 0xA1, 0x3E, 0x01, 0xD3, 0xA0, 0x7A, 0xD3, 0xA1});
    }
    if (fm) {
        // LD A,10h / OUT (7Ch),A / LD A,E / OUT (7Dh),A / LD A,20h / OUT (7Ch),A / LD A,D / OUT (7Dh),A
        a.bytes({0x3E, 0x10, 0xD3, 0x7C, 0x7B, 0xD3, 0x7D, 0x3E, 0x20, 0xD3, 0x7C, 0x7A, 0xD3, 0x7D});
    }
    if (voice == Voice::PSG_AND_SCC) {
        // The SCC's periods follow the PSG's: LD BC,2 * count - 1 / ADD HL,BC / LD E,(HL) / INC HL / LD D,(HL).
        const auto skip = static_cast<std::uint16_t>(2 * notesHz.size() - 1);
        a.bytes({0x01});
        a.word(skip);
        a.bytes({0x09, 0x5E, 0x23, 0x56});
    }
    if (scc) {
        const std::uint16_t frequency = voice == Voice::SCC_PLUS ? 0xB8A8 : 0x9880;
        a.bytes({0x7B, 0x32});  // LD A,E / LD (low),A
        a.word(frequency);
        a.bytes({0x7A, 0x32});  // LD A,D / LD (high),A
        a.word(static_cast<std::uint16_t>(frequency + 1));
    }
    a.bytes({0xC9});
    a.label("table");
    for (double hz : notesHz) {
        a.word(periodFor(psg ? Voice::PSG : voice, hz));
    }
    if (voice == Voice::PSG_AND_SCC) {
        for (double hz : notesHz) {
            a.word(periodFor(Voice::SCC, hz));
        }
    }
    a.label("wave");
    for (int i = 0; i < 32; ++i) {
        a.bytes({static_cast<std::uint8_t>(std::lround(100 * std::sin(2 * std::numbers::pi * i / 32)))});
    }
    return KssFileLayout{.code = a.finish(),
                         .initAddress = 0x4000,
                         .playAddress = a.address("play"),
                         .deviceFlags = static_cast<std::uint8_t>(fm ? 0x01 : 0x00)};
}

KssFileLayout busyDriver() {
    Z80Asm a(0x4000);
    a.store(0x988F, 0x1F);
    for (std::uint16_t volume = 0x988A; volume <= 0x988E; ++volume) {
        a.store(volume, 12);
    }
    for (const auto& [reg, value] : std::vector<std::pair<std::uint8_t, std::uint8_t>>{
             {4, 0x80}, {5, 1}, {7, 0x30}, {8, 12}, {9, 10}, {10, 0x10}, {11, 40}, {12, 0}, {13, 0x0E}}) {
        a.psg(reg, value);
    }
    a.bytes({0xC9});
    a.label("play");
    a.bytes({0xDD, 0x21, 0x00, 0xC0});  // LD IX,C000h
    a.bytes({0xDD, 0x34, 0x10});        // INC (IX+10h)
    a.bytes({0xDD, 0x7E, 0x10, 0x4F});  // LD A,(IX+10h) / LD C,A: the frame count
    // 128 wave bytes from the code: LD HL,4000h / LD DE,9800h / LD B,128, then
    // LD A,(HL) / ADD A,B / RLCA / XOR C / SRL A / NEG / LD (DE),A / INC HL / INC DE / DJNZ.
    a.bytes({0x21, 0x00, 0x40, 0x11, 0x00, 0x98, 0x06, 0x80});
    a.bytes({0x7E, 0x80, 0x07, 0xA9, 0xCB, 0x3F, 0xED, 0x44, 0x12, 0x23, 0x13, 0x10, 0xF3});
    a.bytes({0x3E, 0, 0xD3, 0xA0, 0x79, 0xD3, 0xA1});        // tone A: 256 + C
    a.bytes({0x3E, 1, 0xD3, 0xA0, 0x3E, 1, 0xD3, 0xA1});     //
    a.bytes({0x3E, 2, 0xD3, 0xA0, 0x79, 0x2F, 0xD3, 0xA1});  // tone B: 512 + 255 - C
    a.bytes({0x3E, 3, 0xD3, 0xA0, 0x3E, 2, 0xD3, 0xA1});     //
    a.bytes({0x3E, 6, 0xD3, 0xA0, 0x79, 0xD3, 0xA1});        // noise: C (5 bits)
    // SCC periods: channels 1 and 3 at 256 + C + 40h, 4 and 5 at 512 + C, channel 2 at 512 + (C & 0Fh) * 256.
    a.bytes({0x79, 0xC6, 0x40, 0x32, 0x80, 0x98, 0x32, 0x84, 0x98, 0x3E, 1, 0x32, 0x81, 0x98, 0x32, 0x85, 0x98});
    a.bytes({0x79, 0x32, 0x86, 0x98, 0x32, 0x88, 0x98, 0x3E, 2, 0x32, 0x87, 0x98, 0x32, 0x89, 0x98, 0x32, 0x82, 0x98});
    a.bytes({0x21, 0x00, 0x40, 0x11, 0x00, 0xD0, 0x01, 0x00, 0x01, 0xED, 0xB0});            // LDIR 256 bytes to D000h
    a.bytes({0x79, 0x0F, 0xE6, 0x0F, 0x32, 0x8B, 0x98});                                    // channel 2's volume
    a.bytes({0x79, 0xE6, 0x0F, 0xC0});                                                      // every 16th frame:
    a.bytes({0x3E, 13, 0xD3, 0xA0, 0x79, 0x0F, 0x0F, 0x0F, 0x0F, 0xE6, 0x0F, 0xD3, 0xA1});  // a new envelope
    a.bytes({0xC9});
    return KssFileLayout{.code = a.finish(), .initAddress = 0x4000, .playAddress = a.address("play")};
}

double bankHz(int bank) {
    return 220.0 * std::pow(2.0, bank / 12.0);
}

KssFileLayout bankTones(bool eightKiBBanks, std::uint8_t firstBank) {
    Z80Asm a(0x4000);
    a.bytes({0xC6, firstBank});  // ADD A,firstBank
    if (eightKiBBanks) {
        a.bytes({0x32, 0x00, 0x90});  // LD (9000h),A
    } else {
        a.bytes({0xD3, 0xFE});  // OUT (FEh),A
    }
    a.bytes({0x2A, 0x00, 0x80});  // LD HL,(8000h)
    a.bytes({0x3E, 0x00, 0xD3, 0xA0, 0x7D, 0xD3, 0xA1, 0x3E, 0x01, 0xD3, 0xA0, 0x7C, 0xD3, 0xA1});
    a.psg(7, 0xBE);
    a.psg(8, 15);
    a.bytes({0xC9});
    a.label("play");
    a.bytes({0xC9});
    const std::size_t bankSize = eightKiBBanks ? 0x2000 : 0x4000;
    std::vector<std::uint8_t> banks(16 * bankSize, 0);
    for (int k = 0; k < 16; ++k) {
        const std::uint16_t period = periodFor(Voice::PSG, bankHz(k));
        banks[k * bankSize] = static_cast<std::uint8_t>(period);
        banks[k * bankSize + 1] = static_cast<std::uint8_t>(period >> 8);
    }
    return KssFileLayout{.code = a.finish(),
                         .initAddress = 0x4000,
                         .playAddress = a.address("play"),
                         .firstBank = firstBank,
                         .bankCount = 16,
                         .eightKiBBanks = eightKiBBanks,
                         .banks = banks};
}

KssFileLayout everyChannelAtFullLevel(bool rhythm, bool scc) {
    Z80Asm a(0x4000);
    const auto fm = [&a](std::uint8_t reg, std::uint8_t value) {
        a.out(0x7C, reg);
        a.out(0x7D, value);
    };
    // The user instrument: both operators multiplier 1 and sustained, the modulator at total level 63 (silent),
    // attack 15, no decay, sustain level 0.
    const std::array<std::uint8_t, 8> instrument{0x21, 0x21, 0x3F, 0x00, 0xF0, 0xF0, 0x00, 0x00};
    for (std::size_t reg = 0; reg < instrument.size(); ++reg) {
        fm(static_cast<std::uint8_t>(reg), instrument[reg]);
    }
    const std::uint16_t fnumber = periodFor(Voice::MSX_MUSIC, 220.0);
    const int melodic = rhythm ? 6 : 9;
    for (int ch = 0; ch < 9; ++ch) {
        const auto c = static_cast<std::uint8_t>(ch);
        fm(static_cast<std::uint8_t>(0x30 + c), 0x00);  // the user instrument, volume 0 (the loudest)
        fm(static_cast<std::uint8_t>(0x10 + c), static_cast<std::uint8_t>(fnumber));
        fm(static_cast<std::uint8_t>(0x20 + c),
           ch < melodic ? static_cast<std::uint8_t>(fnumber >> 8) : static_cast<std::uint8_t>((fnumber >> 8) & 0x0F));
    }
    if (rhythm) {
        fm(0x0E, 0x3F);  // rhythm mode, the five rhythm sounds keyed
    }
    const std::uint16_t period = periodFor(Voice::PSG, 220.0);
    for (std::uint8_t ch = 0; ch < 3; ++ch) {
        a.psg(static_cast<std::uint8_t>(2 * ch), static_cast<std::uint8_t>(period));
        a.psg(static_cast<std::uint8_t>(2 * ch + 1), static_cast<std::uint8_t>(period >> 8));
        a.psg(static_cast<std::uint8_t>(8 + ch), 15);
    }
    a.psg(7, 0xB8);  // three tones, no noise
    if (scc) {
        const std::uint16_t sccPeriod = periodFor(Voice::SCC, 220.0);
        for (std::uint16_t i = 0; i < 128; ++i) {
            a.store(static_cast<std::uint16_t>(0x9800 + i), i % 32 < 16 ? 0x80 : 0x7F);
        }
        for (std::uint16_t ch = 0; ch < 5; ++ch) {
            a.store(static_cast<std::uint16_t>(0x9880 + 2 * ch), static_cast<std::uint8_t>(sccPeriod));
            a.store(static_cast<std::uint16_t>(0x9881 + 2 * ch), static_cast<std::uint8_t>(sccPeriod >> 8));
            a.store(static_cast<std::uint16_t>(0x988A + ch), 15);
        }
        a.store(0x988F, 0x1F);
    }
    a.bytes({0xC9});
    a.label("play");
    a.bytes({0xC9});
    return KssFileLayout{
        .code = a.finish(), .initAddress = 0x4000, .playAddress = a.address("play"), .deviceFlags = 0x01};
}

KssFileLayout steppedVolume(Voice voice) {
    Z80Asm a(0x4000);
    const bool psg = voice == Voice::PSG;
    // Song n first waits n times 169 clocks, a step of the SCC's wave at its period here:
    // OR A / JR Z,go / wait: LD B,11 / DJNZ $ / NOP / NOP / DEC A / JR NZ,wait / go:
    a.bytes({0xB7, 0x28, 0x09, 0x06, 11, 0x10, 0xFE, 0x00, 0x00, 0x3D, 0x20, 0xF7});
    if (psg) {
        const std::uint16_t period = periodFor(Voice::PSG, 440.0);
        a.psg(0, static_cast<std::uint8_t>(period));
        a.psg(1, static_cast<std::uint8_t>(period >> 8));
        a.psg(7, 0xBE);
        a.psg(8, 15);
    } else {
        a.withAddress({0x21}, "wave");            // LD HL,wave
        a.bytes({0x11, 0x00, 0x98});              // LD DE,9800h
        a.bytes({0x01, 0x20, 0x00, 0xED, 0xB0});  // LD BC,32 / LDIR
        const std::uint16_t sccPeriod = periodFor(Voice::SCC, 660.0);
        a.store(0x9880, static_cast<std::uint8_t>(sccPeriod));
        a.store(0x9881, static_cast<std::uint8_t>(sccPeriod >> 8));
        a.store(0x988A, 15);
        a.store(0x988F, 0x01);
    }
    a.bytes({0xAF, 0x32});  // XOR A / LD (COUNTER),A
    a.word(COUNTER);
    a.bytes({0xC9});
    a.label("play");
    // LD HL,COUNTER / LD A,(HL) / INC A / AND 0Fh / LD (HL),A / CPL / AND 0Fh: the volume 15 - count.
    a.bytes({0x21});
    a.word(COUNTER);
    a.bytes({0x7E, 0x3C, 0xE6, 0x0F, 0x77, 0x2F, 0xE6, 0x0F});
    if (psg) {
        a.bytes({0x47, 0x3E, 8, 0xD3, 0xA0, 0x78, 0xD3, 0xA1});  // LD B,A / PSG register 8 = B
    } else {
        a.bytes({0x32, 0x8A, 0x98});  // LD (988Ah),A
    }
    a.bytes({0xC9});
    a.label("wave");
    for (int i = 0; i < 32; ++i) {
        a.bytes({static_cast<std::uint8_t>(std::lround(100 * std::sin(2 * std::numbers::pi * i / 32)))});
    }
    return KssFileLayout{.code = a.finish(), .initAddress = 0x4000, .playAddress = a.address("play")};
}

KssFileLayout neverReturns() {
    // init: a tone, then JR $ forever.
    Z80Asm a(0x4000);
    a.psg(7, 0xBE);
    a.psg(0, 0xFE);
    a.psg(8, 15);
    a.bytes({0x18, 0xFE});
    return KssFileLayout{.code = a.finish(), .initAddress = 0x4000, .playAddress = 0x4000};
}

KssFileLayout haltsWithInterruptsOff() {
    Z80Asm a(0x4000);
    a.bytes({0xC9});        // init: RET
    a.bytes({0xF3, 0x76});  // play: DI / HALT
    return KssFileLayout{.code = a.finish(), .initAddress = 0x4000, .playAddress = 0x4001};
}

}  // namespace orv::platform::kss::programs
