#pragma once

#include <array>
#include <cstdint>
#include <type_traits>

namespace orv::machines::nes {

// What the 6502 sees around it: one 64 KiB address space.
class Mos6502Bus {
  public:
    virtual ~Mos6502Bus() = default;
    virtual std::uint8_t read(std::uint16_t address) = 0;
    virtual void write(std::uint16_t address, std::uint8_t value) = 0;
};

// Flag bits of P.
struct Mos6502Flags {
    static constexpr std::uint8_t C = 0x01;
    static constexpr std::uint8_t Z = 0x02;
    static constexpr std::uint8_t I = 0x04;
    static constexpr std::uint8_t D = 0x08;  // kept, but the 2A03 has no decimal mode
    static constexpr std::uint8_t B = 0x10;
    static constexpr std::uint8_t U = 0x20;  // always reads as 1
    static constexpr std::uint8_t V = 0x40;
    static constexpr std::uint8_t N = 0x80;
};

// Every register of the CPU: a plain record, saved and restored whole.
struct Mos6502Registers {
    std::uint16_t pc = 0;
    std::uint8_t a = 0, x = 0, y = 0;
    std::uint8_t s = 0xFD;
    std::uint8_t p = Mos6502Flags::I | Mos6502Flags::U;
    std::uint8_t jammed = 0;  // 1 after an opcode that locks the real chip up: it runs no more
    bool operator==(const Mos6502Registers&) const = default;
};
static_assert(std::is_trivially_copyable_v<Mos6502Registers>);

// The 6502 core of the Ricoh 2A03: every documented opcode, the stable undocumented ones that music drivers use
// (LAX, SAX, DCP, ISC, SLO, RLA, SRE, RRA, ANC, ALR, ARR, AXS, SBC $EB and the multi-byte NOPs), and the jams,
// which stop the CPU. The decimal flag is kept but ADC and SBC stay binary, as on the 2A03. Times are CPU cycles
// with the page-crossing and branch extras; the bus sees each access without sub-instruction timing.
// Thread affinity: one thread at a time; takes no lock.
class Mos6502 {
  public:
    explicit Mos6502(Mos6502Bus& bus) : bus_(bus) {}

    Mos6502Registers& registers() { return regs_; }
    const Mos6502Registers& registers() const { return regs_; }

    // Reads straight from sixteen 4 KiB pages (each a pointer to its 4096 bytes) instead of through the bus, for
    // memory whose reads have no side effects; a null page goes to the bus. The machine keeps the table current.
    void setReadPages(const std::uint8_t* const* pages) { pages_ = pages; }

    // Runs one instruction and gives its cycles (2 for a jammed CPU, which does not move).
    int step();
    // Takes the maskable interrupt when the I flag is clear: pushes PC and P, jumps through $FFFE and gives 7;
    // else gives 0.
    int interrupt();

    // Pushes a byte as JSR and the interrupts do (for a machine that calls a routine of the program).
    void push(std::uint8_t value);

  private:
    std::uint8_t read(std::uint16_t address) {
        const std::uint8_t* page = pages_ == nullptr ? nullptr : pages_[address >> 12];
        return page != nullptr ? page[address & 0xFFF] : bus_.read(address);
    }
    std::uint16_t read16(std::uint16_t address) {
        return static_cast<std::uint16_t>(read(address) | read(static_cast<std::uint16_t>(address + 1)) << 8);
    }
    // The 6502's indirect fetch: the high byte comes from the same page.
    std::uint16_t read16Wrapped(std::uint16_t address) {
        const auto high = static_cast<std::uint16_t>((address & 0xFF00) | ((address + 1) & 0x00FF));
        return static_cast<std::uint16_t>(read(address) | read(high) << 8);
    }
    std::uint8_t fetch() { return read(regs_.pc++); }
    std::uint16_t fetch16() {
        const std::uint16_t value = read16(regs_.pc);
        regs_.pc = static_cast<std::uint16_t>(regs_.pc + 2);
        return value;
    }
    std::uint8_t pull();
    void setZn(std::uint8_t value) {
        regs_.p = static_cast<std::uint8_t>((regs_.p & ~(Mos6502Flags::Z | Mos6502Flags::N)) |
                                            (value == 0 ? Mos6502Flags::Z : 0) | (value & Mos6502Flags::N));
    }
    void setFlag(std::uint8_t flag, bool on) {
        regs_.p = static_cast<std::uint8_t>(on ? regs_.p | flag : regs_.p & ~flag);
    }
    void adc(std::uint8_t value);
    void compare(std::uint8_t reg, std::uint8_t value);
    std::uint8_t asl(std::uint8_t value);
    std::uint8_t lsr(std::uint8_t value);
    std::uint8_t rol(std::uint8_t value);
    std::uint8_t ror(std::uint8_t value);
    int branch(bool taken);

    Mos6502Bus& bus_;
    const std::uint8_t* const* pages_ = nullptr;
    Mos6502Registers regs_{};
};

}  // namespace orv::machines::nes
