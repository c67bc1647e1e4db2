#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "machines/nes/ColdCall.hpp"
#include "machines/nes/DelayCalls.hpp"
#include "machines/nes/Mos6502Opcodes.hpp"

namespace orv::machines::nes {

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

// The sixteen 4 KiB pages of memory whose reads have no side effects, which the CPU reads straight from instead of
// through the bus (a null page: the bus). The bus holds them, so that the CPU reaches them through the bus's own
// pointer, and sets a page whenever its memory there changes.
class Mos6502ReadPages {
  public:
    void set(std::size_t page, const std::uint8_t* memory) {
        pages_[page] = memory;
        bases_[page] = memory == nullptr ? 0 : reinterpret_cast<std::uintptr_t>(memory) - (page << 12);
    }
    const std::uint8_t* const* pages() const { return pages_.data(); }
    // The page of `address` as the address of its memory less that of the page's first byte, so that a read adds
    // the whole address (0: the bus).
    std::uintptr_t base(std::uint16_t address) const { return bases_[address >> 12]; }

  private:
    std::array<const std::uint8_t*, 16> pages_{};
    std::array<std::uintptr_t, 16> bases_{};
};

// The 6502 core of the Ricoh 2A03: every documented opcode, the stable undocumented ones that music drivers use
// (LAX, SAX, DCP, ISC, SLO, RLA, SRE, RRA, ANC, ALR, ARR, AXS, SBC $EB and the multi-byte NOPs), and the jams,
// which stop the CPU. The decimal flag is kept but ADC and SBC stay binary, as on the 2A03. Times are CPU cycles
// with the page-crossing and branch extras; the bus sees each access without sub-instruction timing. `Bus` is the
// machine's own class, called directly: its read pages (cpuReadPages(), above), the console's RAM at $0000-$1FFF
// (cpuRam() for reads of the zero page and the stack, writeRam(address, value)), writeMemory(address, value) for
// the memory it writes without side effects (false: not there), and read(address) and writeOutsideRam(address,
// value) for the rest; the cycle it counts, cpuCycle(), which it sees at such an access as the cycle the instruction
// started at; the cycle run() stops at, cpuRunEnd(), which such an access may move sooner and which the CPU keeps
// (moved sooner when it stops early; the current cycle after interrupt()); and the summaries of delay
// routines that run() may take a JSR's whole call from, cpuDelayCalls() (null: every call runs). Each opcode is
// compiled on its own, its mode and operation fixed.
// Thread affinity: one thread at a time; takes no lock.
template <typename Bus>
class Mos6502 {
  public:
    explicit Mos6502(Bus& bus) : bus_(bus) {}

    Mos6502Registers& registers() { return regs_; }
    const Mos6502Registers& registers() const { return regs_; }

    // Runs an instruction whatever the bus's `end` (cpuRunEnd()), then on while the bus's `cycle` (cpuCycle()) is
    // before `end`, the PC is not at `trap`, the CPU has not jammed and, when `untilUnmasked`, the I flag is set;
    // adds their cycles to `cycle` (2 and nothing more for a jammed CPU, which does not move). `end` may change at an
    // access through the bus. `trap` must lie where reads go through the bus: the PC is compared with it only at an
    // opcode read from there. The I flag is looked at only at the start, and the run ends after a CLI, PLP or RTI
    // that leaves it clear, whether or not `untilUnmasked` (the caller then looks at the interrupt and runs on as it
    // would have). Meanwhile the registers live in a copy of the CPU, and the cycle
    // in the cycles left to `end`, so that the compiler keeps them in the processor's own: what the bus sees through
    // registers() during the run are those at its start. A delay loop of DEX or DEY and a BNE back to it takes its
    // rounds at once, as many as start before `end`; so does a JSR of a delay routine (DelayCalls) whose instructions
    // all start before `end` (they read from the pages and leave the I flag alone). Its code starts on a 64-byte line:
    // placed at another offset from one (by a change to code linked before it), the same loop ran half as fast.
    [[gnu::aligned(64)]] void run(std::uint16_t trap, bool untilUnmasked) {
        if (regs_.jammed != 0) {
            bus_.cpuCycle() += 2;
            return;
        }
        const std::int64_t start = bus_.cpuCycle();
        // The first instruction runs whatever the end (the loop looks at the cycles left after it).
        std::int64_t& end = bus_.cpuRunEnd();
        end = untilUnmasked && (regs_.p & Mos6502Flags::I) == 0 ? start : std::max(end, start);
        Mos6502 cpu = *this;
        cpu.unpackFlags();
        cpu.left_ = end - start;
        do {
            const std::uint16_t pc = cpu.regs_.pc;
            const std::uintptr_t base = cpu.bus_.cpuReadPages().base(pc);
            std::uint8_t opcode = 0;
            if (base != 0) [[likely]] {
                opcode = *reinterpret_cast<const std::uint8_t*>(base + pc);
            } else if (pc != trap) {
                opcode = cpu.readBus(pc);
            } else {
                break;
            }
            cpu.regs_.pc = static_cast<std::uint16_t>(pc + 1);
            // Each case counts its own cycles down.
            cpu.dispatch(opcode, [&](int cycles) { cpu.left_ -= cycles; });
        } while (cpu.left_ > 0);
        cpu.packFlags();
        regs_ = cpu.regs_;
        bus_.cpuCycle() = bus_.cpuRunEnd() - cpu.left_;
    }
    // Takes the maskable interrupt when the I flag is clear: pushes PC and P, jumps through $FFFE and gives 7;
    // else gives 0.
    int interrupt() {
        if ((regs_.p & Mos6502Flags::I) != 0 || regs_.jammed != 0) {
            return 0;
        }
        startHere();
        push(static_cast<std::uint8_t>(regs_.pc >> 8));
        push(static_cast<std::uint8_t>(regs_.pc));
        push(static_cast<std::uint8_t>((regs_.p | Mos6502Flags::U) & ~Mos6502Flags::B));
        regs_.p |= Mos6502Flags::I;
        regs_.pc = read16(0xFFFE);
        return 7;
    }

    // Pushes a byte as JSR and the interrupts do (for a machine that calls a routine of the program).
    [[gnu::always_inline]] void push(std::uint8_t value) {
        bus_.writeRam(static_cast<std::uint16_t>(0x100 | regs_.s), value);
        --regs_.s;
    }

  private:
    // An access the pages and RAM do not take: the bus sees the cycle the instruction started at, and the end of
    // run() follows the bus's, which the access may have moved.
    // Always inline: a call would take the address of run()'s copy, which then could not live in registers.
    [[gnu::always_inline]] std::uint8_t readBus(std::uint16_t address) {
        const std::int64_t cycle = bus_.cpuRunEnd() - left_;
        bus_.cpuCycle() = cycle;
        const std::uint8_t value = readOutside(bus_, address);
        endBy(cycle);
        return value;
    }
    [[gnu::always_inline]] void write(std::uint16_t address, std::uint8_t value) {
        if (!bus_.writeMemory(address, value)) [[unlikely]] {
            const std::int64_t cycle = bus_.cpuRunEnd() - left_;
            bus_.cpuCycle() = cycle;
            writeOutside(bus_, address, value);
            endBy(cycle);
        }
    }
    // The calls out to the bus: cold calls, so that run() keeps the CPU's registers in the processor's.
    ORV_COLD_CALL static std::uint8_t readOutside(Bus& bus, std::uint16_t address) { return bus.read(address); }
    ORV_COLD_CALL static void writeOutside(Bus& bus, std::uint16_t address, std::uint8_t value) {
        bus.writeOutsideRam(address, value);
    }
    // interrupt(): it starts at the bus's cycle, where run() would end.
    void startHere() {
        bus_.cpuRunEnd() = bus_.cpuCycle();
        left_ = 0;
    }
    // After an access at `cycle` (the instruction's start): the end as the bus left it, when that is sooner, or this
    // instruction's when that is sooner still.
    [[gnu::always_inline]] void endBy(std::int64_t cycle) {
        std::int64_t& end = bus_.cpuRunEnd();
        end = std::min(std::max(end, cycle), cycle + left_);
        left_ = end - cycle;
    }
    // Ends run() after this instruction.
    void stop() {
        bus_.cpuRunEnd() -= left_;
        left_ = 0;
    }
    [[gnu::always_inline]] std::uint8_t read(std::uint16_t address) {
        const std::uintptr_t base = bus_.cpuReadPages().base(address);
        if (base == 0) [[unlikely]] {
            return readBus(address);
        }
        return *reinterpret_cast<const std::uint8_t*>(base + address);
    }
    // The zero page and the stack: the console's RAM, always.
    [[gnu::always_inline]] std::uint8_t readRam(std::uint8_t page, std::uint8_t offset) {
        return bus_.cpuRam()[page << 8 | offset];
    }
    // The 6502's indirect fetch from the zero page: the high byte from the same page.
    [[gnu::always_inline]] std::uint16_t readZeroPage16(std::uint8_t address) {
        return static_cast<std::uint16_t>(readRam(0, address) | readRam(0, static_cast<std::uint8_t>(address + 1))
                                                                    << 8);
    }
    [[gnu::always_inline]] std::uint16_t read16(std::uint16_t address) {
        return static_cast<std::uint16_t>(read(address) | read(static_cast<std::uint16_t>(address + 1)) << 8);
    }
    // The 6502's indirect fetch: the high byte comes from the same page.
    [[gnu::always_inline]] std::uint16_t read16Wrapped(std::uint16_t address) {
        const auto high = static_cast<std::uint16_t>((address & 0xFF00) | ((address + 1) & 0x00FF));
        return static_cast<std::uint16_t>(read(address) | read(high) << 8);
    }
    [[gnu::always_inline]] std::uint8_t fetch() { return read(regs_.pc++); }
    [[gnu::always_inline]] std::uint16_t fetch16() {
        const std::uint16_t value = read16(regs_.pc);
        regs_.pc = static_cast<std::uint16_t>(regs_.pc + 2);
        return value;
    }
    [[gnu::always_inline]] std::uint8_t pull() {
        ++regs_.s;
        return readRam(1, regs_.s);
    }
    // While an instruction runs, N and Z live in `nz_` and C in `carry_` (see there), and P's own three bits are
    // stale; P is whole again when run() returns.
    void unpackFlags() {
        const bool zero = (regs_.p & Mos6502Flags::Z) != 0;
        const bool negative = (regs_.p & Mos6502Flags::N) != 0;
        nz_ = static_cast<std::uint16_t>(zero ? (negative ? 0x100 : 0) : (negative ? 0x80 : 1));
        carry_ = regs_.p & Mos6502Flags::C;
    }
    void packFlags() { regs_.p = status(); }
    // P with N, Z and C from `nz_` and `carry_`.
    std::uint8_t status() const {
        return static_cast<std::uint8_t>((regs_.p & ~(Mos6502Flags::Z | Mos6502Flags::N | Mos6502Flags::C)) |
                                         (zero() ? Mos6502Flags::Z : 0) | (negative() ? Mos6502Flags::N : 0) | carry_);
    }
    // P as PLP and RTI pull it.
    void setStatus(std::uint8_t value) {
        regs_.p = static_cast<std::uint8_t>((value | Mos6502Flags::U) & ~Mos6502Flags::B);
        unpackFlags();
    }
    // Ends run() after this instruction when it leaves the I flag clear.
    void stopIfUnmasked() {
        if ((regs_.p & Mos6502Flags::I) == 0) {
            stop();
        }
    }
    bool zero() const { return (nz_ & 0xFF) == 0; }
    bool negative() const { return (nz_ & 0x180) != 0; }
    void setZn(std::uint8_t value) { nz_ = value; }
    void setCarry(bool on) { carry_ = on ? 1 : 0; }
    void setFlag(std::uint8_t flag, bool on) {
        regs_.p = static_cast<std::uint8_t>(on ? regs_.p | flag : regs_.p & ~flag);
    }
    void adc(std::uint8_t value) {
        const unsigned sum = unsigned{regs_.a} + value + carry_;
        const auto result = static_cast<std::uint8_t>(sum);
        setCarry(sum > 0xFF);
        setFlag(Mos6502Flags::V, ((regs_.a ^ result) & (value ^ result) & 0x80) != 0);
        regs_.a = result;
        setZn(result);
    }
    void compare(std::uint8_t reg, std::uint8_t value) {
        setCarry(reg >= value);
        setZn(static_cast<std::uint8_t>(reg - value));
    }
    std::uint8_t asl(std::uint8_t value) {
        setCarry((value & 0x80) != 0);
        const auto result = static_cast<std::uint8_t>(value << 1);
        setZn(result);
        return result;
    }
    std::uint8_t lsr(std::uint8_t value) {
        setCarry((value & 1) != 0);
        const auto result = static_cast<std::uint8_t>(value >> 1);
        setZn(result);
        return result;
    }
    std::uint8_t rol(std::uint8_t value) {
        const auto result = static_cast<std::uint8_t>(value << 1 | carry_);
        setCarry((value & 0x80) != 0);
        setZn(result);
        return result;
    }
    std::uint8_t ror(std::uint8_t value) {
        const auto result = static_cast<std::uint8_t>(value >> 1 | carry_ << 7);
        setCarry((value & 1) != 0);
        setZn(result);
        return result;
    }
    int branch(bool taken) {
        const auto offset = static_cast<std::int8_t>(fetch());
        if (!taken) {
            return 2;
        }
        const auto target = static_cast<std::uint16_t>(regs_.pc + offset);
        const int cycles = (target & 0xFF00) != (regs_.pc & 0xFF00) ? 4 : 3;
        regs_.pc = target;
        return cycles;
    }

    static constexpr std::uint8_t DEX = 0xCA;
    static constexpr std::uint8_t DEY = 0x88;
    static constexpr std::uint8_t BNE = 0xD0;
    static constexpr std::uint8_t JSR = 0x20;

    // At the JSR to `target` whose operand was just fetched, when it calls a delay routine whose instructions all
    // start within `budget` cycles: the call as a whole (the return addresses it pushes, the PC after the JSR);
    // gives its cycles, or 0 (nothing done).
    [[gnu::always_inline]] std::int64_t delayCall(std::uint16_t target, std::int64_t budget) {
        DelayCalls* calls = bus_.cpuDelayCalls();
        if (calls == nullptr) {
            return 0;
        }
        const DelayCall* call = calls->find(target, bus_.cpuReadPages().pages());
        // Its last instruction, the RTS, takes 6 cycles.
        if (call == nullptr || call->cycles - 6 >= budget) {
            return 0;
        }
        const std::uint8_t stack = regs_.s;
        const auto back = static_cast<std::uint16_t>(regs_.pc - 1);
        push(static_cast<std::uint8_t>(back >> 8));
        push(static_cast<std::uint8_t>(back));
        for (const auto& [depth, value] : call->stack) {
            bus_.writeRam(static_cast<std::uint16_t>(0x100 | static_cast<std::uint8_t>(stack - depth)), value);
        }
        regs_.s = stack;
        return call->cycles;
    }

    // At the DEX or DEY `opcode` just fetched, when a BNE back to it follows in memory that reads without side
    // effects: the loop's whole rounds (the decrement, then the branch taken) whose instructions start within
    // `budget` cycles, at once, leaving the CPU at the decrement again with the counter not yet at 0; gives their
    // cycles, or 0 (nothing done) when there is no such loop or no round fits.
    [[gnu::always_inline]] int countDown(std::uint8_t opcode, std::int64_t budget) {
        const std::uint16_t branchAt = regs_.pc;
        const auto offsetAt = static_cast<std::uint16_t>(branchAt + 1);
        const std::uint8_t* const* pages = bus_.cpuReadPages().pages();
        const std::uint8_t* branchPage = pages[branchAt >> 12];
        const std::uint8_t* offsetPage = pages[offsetAt >> 12];
        constexpr std::uint8_t BACK = 0xFD;  // -3: the decrement
        if (branchPage == nullptr || offsetPage == nullptr || branchPage[branchAt & 0xFFF] != BNE ||
            offsetPage[offsetAt & 0xFFF] != BACK) {
            return 0;
        }
        const auto loop = static_cast<std::uint16_t>(branchAt - 1);
        const auto next = static_cast<std::uint16_t>(branchAt + 2);
        const std::int64_t round = 2 + ((loop & 0xFF00) != (next & 0xFF00) ? 4 : 3);
        // The counter by value: a reference to one of the two would keep both out of the processor's registers.
        const std::uint8_t counter = opcode == DEX ? regs_.x : regs_.y;
        // A round branches back while the counter stays above 0 (from 0 it wraps to 255 first), and fits when its
        // branch starts before the budget ends.
        const std::int64_t rounds =
            budget < 3 ? 0 : std::min<std::int64_t>(counter == 0 ? 255 : counter - 1, (budget - 3) / round + 1);
        if (rounds == 0) {
            return 0;
        }
        const auto left = static_cast<std::uint8_t>(counter - rounds);
        if (opcode == DEX) {
            regs_.x = left;
        } else {
            regs_.y = left;
        }
        setZn(left);
        regs_.pc = loop;
        return static_cast<int>(rounds * round);
    }

    template <std::uint8_t OPCODE>
    [[gnu::always_inline]] int execute() {
        using namespace mos6502;
        // The shortcuts, which need the cycles left to the end of run(); the JSR's below.
        if constexpr (OPCODE == DEX || OPCODE == DEY) {
            if (const int cycles = countDown(OPCODE, left_); cycles != 0) {
                return cycles;
            }
        }
        constexpr Entry e = OPCODES[OPCODE];
        int cycles = e.cycles;
        std::uint16_t address = 0;
        std::uint8_t high = 0;  // the base address's high byte, for the unstable stores
        const auto indexed = [&](std::uint16_t base, std::uint8_t index) {
            const auto at = static_cast<std::uint16_t>(base + index);
            if (e.kind == Kind::READ && (at & 0xFF00) != (base & 0xFF00)) {
                ++cycles;
            }
            high = static_cast<std::uint8_t>(base >> 8);
            return at;
        };
        switch (e.mode) {
            case Mode::IMP:
            case Mode::ACC:
            case Mode::REL:
                break;
            case Mode::IMM:
                address = regs_.pc++;
                break;
            case Mode::ZP:
                address = fetch();
                break;
            case Mode::ZPX:
                address = static_cast<std::uint8_t>(fetch() + regs_.x);
                break;
            case Mode::ZPY:
                address = static_cast<std::uint8_t>(fetch() + regs_.y);
                break;
            case Mode::ABS:
            case Mode::IND:
                address = fetch16();
                break;
            case Mode::ABX:
                address = indexed(fetch16(), regs_.x);
                break;
            case Mode::ABY:
                address = indexed(fetch16(), regs_.y);
                break;
            case Mode::IZX:
                address = readZeroPage16(static_cast<std::uint8_t>(fetch() + regs_.x));
                break;
            case Mode::IZY:
                address = indexed(readZeroPage16(fetch()), regs_.y);
                break;
        }
        constexpr bool zeroPage = e.mode == Mode::ZP || e.mode == Mode::ZPX || e.mode == Mode::ZPY;
        const auto load = [&] { return zeroPage ? readRam(0, static_cast<std::uint8_t>(address)) : read(address); };
        const auto store = [&](std::uint8_t value) { write(address, value); };
        // A read-modify-write: the operand (the accumulator, or memory, written back twice as the 6502 does).
        const auto modify = [&](auto&& change) __attribute__((always_inline)) {
            if (e.mode == Mode::ACC) {
                regs_.a = change(regs_.a);
                return regs_.a;
            }
            const std::uint8_t value = load();
            store(value);
            const std::uint8_t result = change(value);
            store(result);
            return result;
        };
        using F = Mos6502Flags;
        switch (e.op) {
            case Op::ORA:
                regs_.a |= load();
                setZn(regs_.a);
                break;
            case Op::AND:
                regs_.a &= load();
                setZn(regs_.a);
                break;
            case Op::EOR:
                regs_.a ^= load();
                setZn(regs_.a);
                break;
            case Op::ADC:
                adc(load());
                break;
            case Op::SBC:
                adc(static_cast<std::uint8_t>(~load()));
                break;
            case Op::STA:
                store(regs_.a);
                break;
            case Op::LDA:
                regs_.a = load();
                setZn(regs_.a);
                break;
            case Op::CMP:
                compare(regs_.a, load());
                break;
            case Op::ASL:
                modify([this](std::uint8_t v) { return asl(v); });
                break;
            case Op::ROL:
                modify([this](std::uint8_t v) { return rol(v); });
                break;
            case Op::LSR:
                modify([this](std::uint8_t v) { return lsr(v); });
                break;
            case Op::ROR:
                modify([this](std::uint8_t v) { return ror(v); });
                break;
            case Op::STX:
                store(regs_.x);
                break;
            case Op::LDX:
                regs_.x = load();
                setZn(regs_.x);
                break;
            case Op::DEC:
                modify([this](std::uint8_t v) {
                    const auto r = static_cast<std::uint8_t>(v - 1);
                    setZn(r);
                    return r;
                });
                break;
            case Op::INC:
                modify([this](std::uint8_t v) {
                    const auto r = static_cast<std::uint8_t>(v + 1);
                    setZn(r);
                    return r;
                });
                break;
            case Op::SLO:
                regs_.a |= modify([this](std::uint8_t v) { return asl(v); });
                setZn(regs_.a);
                break;
            case Op::RLA:
                regs_.a &= modify([this](std::uint8_t v) { return rol(v); });
                setZn(regs_.a);
                break;
            case Op::SRE:
                regs_.a ^= modify([this](std::uint8_t v) { return lsr(v); });
                setZn(regs_.a);
                break;
            case Op::RRA:
                adc(modify([this](std::uint8_t v) { return ror(v); }));
                break;
            case Op::SAX:
                store(regs_.a & regs_.x);
                break;
            case Op::LAX:
                regs_.a = regs_.x = load();
                setZn(regs_.a);
                break;
            case Op::DCP:
                compare(regs_.a, modify([](std::uint8_t v) { return static_cast<std::uint8_t>(v - 1); }));
                break;
            case Op::ISC:
                adc(static_cast<std::uint8_t>(
                    ~modify([](std::uint8_t v) { return static_cast<std::uint8_t>(v + 1); })));
                break;
            case Op::BIT: {
                const std::uint8_t value = load();
                const auto both = static_cast<std::uint8_t>(regs_.a & value);
                // Z from both, N from the operand alone.
                nz_ = static_cast<std::uint16_t>(both != 0 ? both | (value & F::N) : (value & F::N) << 1);
                setFlag(F::V, (value & F::V) != 0);
                break;
            }
            case Op::STY:
                store(regs_.y);
                break;
            case Op::LDY:
                regs_.y = load();
                setZn(regs_.y);
                break;
            case Op::CPY:
                compare(regs_.y, load());
                break;
            case Op::CPX:
                compare(regs_.x, load());
                break;
            case Op::JMP:
                regs_.pc = address;
                break;
            case Op::JMPI:
                regs_.pc = read16Wrapped(address);
                break;
            case Op::JSR: {
                if (const std::int64_t delay = delayCall(address, left_); delay != 0) {
                    cycles = static_cast<int>(delay);
                    break;
                }
                const auto back = static_cast<std::uint16_t>(regs_.pc - 1);
                push(static_cast<std::uint8_t>(back >> 8));
                push(static_cast<std::uint8_t>(back));
                regs_.pc = address;
                break;
            }
            case Op::RTS: {
                const std::uint8_t low = pull();
                regs_.pc = static_cast<std::uint16_t>((low | pull() << 8) + 1);
                break;
            }
            case Op::RTI: {
                setStatus(pull());
                const std::uint8_t low = pull();
                regs_.pc = static_cast<std::uint16_t>(low | pull() << 8);
                stopIfUnmasked();
                break;
            }
            case Op::BRK: {
                const auto back = static_cast<std::uint16_t>(regs_.pc + 1);
                push(static_cast<std::uint8_t>(back >> 8));
                push(static_cast<std::uint8_t>(back));
                push(status() | F::B | F::U);
                regs_.p |= F::I;
                regs_.pc = read16(0xFFFE);
                break;
            }
            case Op::PHP:
                push(status() | F::B | F::U);
                break;
            case Op::PLP:
                setStatus(pull());
                stopIfUnmasked();
                break;
            case Op::PHA:
                push(regs_.a);
                break;
            case Op::PLA:
                regs_.a = pull();
                setZn(regs_.a);
                break;
            case Op::BPL:
                cycles = branch(!negative());
                break;
            case Op::BMI:
                cycles = branch(negative());
                break;
            case Op::BVC:
                cycles = branch((regs_.p & F::V) == 0);
                break;
            case Op::BVS:
                cycles = branch((regs_.p & F::V) != 0);
                break;
            case Op::BCC:
                cycles = branch(carry_ == 0);
                break;
            case Op::BCS:
                cycles = branch(carry_ != 0);
                break;
            case Op::BNE:
                cycles = branch(!zero());
                break;
            case Op::BEQ:
                cycles = branch(zero());
                break;
            case Op::CLC:
                setCarry(false);
                break;
            case Op::SEC:
                setCarry(true);
                break;
            case Op::CLI:
                setFlag(F::I, false);
                stopIfUnmasked();
                break;
            case Op::SEI:
                setFlag(F::I, true);
                break;
            case Op::CLV:
                setFlag(F::V, false);
                break;
            case Op::CLD:
                setFlag(F::D, false);
                break;
            case Op::SED:
                setFlag(F::D, true);
                break;
            case Op::TAX:
                regs_.x = regs_.a;
                setZn(regs_.x);
                break;
            case Op::TXA:
                regs_.a = regs_.x;
                setZn(regs_.a);
                break;
            case Op::TAY:
                regs_.y = regs_.a;
                setZn(regs_.y);
                break;
            case Op::TYA:
                regs_.a = regs_.y;
                setZn(regs_.a);
                break;
            case Op::TSX:
                regs_.x = regs_.s;
                setZn(regs_.x);
                break;
            case Op::TXS:
                regs_.s = regs_.x;
                break;
            case Op::INX:
                setZn(++regs_.x);
                break;
            case Op::DEX:
                setZn(--regs_.x);
                break;
            case Op::INY:
                setZn(++regs_.y);
                break;
            case Op::DEY:
                setZn(--regs_.y);
                break;
            case Op::NOP:
                if (e.mode != Mode::IMP && e.mode != Mode::IMM) {
                    (void)load();
                }
                break;
            case Op::JAM:
                regs_.jammed = 1;
                regs_.pc = static_cast<std::uint16_t>(regs_.pc - 1);
                stop();
                break;
            case Op::ANC:
                regs_.a &= load();
                setZn(regs_.a);
                setCarry((regs_.a & 0x80) != 0);
                break;
            case Op::ALR:
                regs_.a = lsr(regs_.a & load());
                break;
            case Op::ARR: {
                regs_.a &= load();
                regs_.a = static_cast<std::uint8_t>(regs_.a >> 1 | carry_ << 7);
                setZn(regs_.a);
                setCarry((regs_.a & 0x40) != 0);
                setFlag(F::V, (((regs_.a >> 6) ^ (regs_.a >> 5)) & 1) != 0);
                break;
            }
            case Op::AXS: {
                const std::uint8_t value = load();
                const std::uint8_t both = regs_.a & regs_.x;
                setCarry(both >= value);
                regs_.x = static_cast<std::uint8_t>(both - value);
                setZn(regs_.x);
                break;
            }
            case Op::XAA:
                regs_.a = regs_.x & load();
                setZn(regs_.a);
                break;
            case Op::SHY:
                store(static_cast<std::uint8_t>(regs_.y & (high + 1)));
                break;
            case Op::SHX:
                store(static_cast<std::uint8_t>(regs_.x & (high + 1)));
                break;
            case Op::AHX:
                store(static_cast<std::uint8_t>(regs_.a & regs_.x & (high + 1)));
                break;
            case Op::TAS:
                regs_.s = regs_.a & regs_.x;
                store(static_cast<std::uint8_t>(regs_.s & (high + 1)));
                break;
            case Op::LAS:
                regs_.a = regs_.x = regs_.s = load() & regs_.s;
                setZn(regs_.a);
                break;
        }
        return cycles;
    }

    // One case an opcode, each compiled with its mode and operation fixed: `run(cycles)` takes the opcode's
    // cycles.
    template <typename Run>
    [[gnu::always_inline]] void dispatch(std::size_t opcode, Run&& run) {
#define ORV_OPCODE(n)      \
    case n:                \
        run(execute<n>()); \
        return;
#define ORV_OPCODES_4(n) ORV_OPCODE(n) ORV_OPCODE(n + 1) ORV_OPCODE(n + 2) ORV_OPCODE(n + 3)
#define ORV_OPCODES_16(n) ORV_OPCODES_4(n) ORV_OPCODES_4(n + 4) ORV_OPCODES_4(n + 8) ORV_OPCODES_4(n + 12)
#define ORV_OPCODES_64(n) ORV_OPCODES_16(n) ORV_OPCODES_16(n + 16) ORV_OPCODES_16(n + 32) ORV_OPCODES_16(n + 48)
        switch (opcode) {
            ORV_OPCODES_64(0)
            ORV_OPCODES_64(64)
            ORV_OPCODES_64(128)
            ORV_OPCODES_64(192)
            default:
                __builtin_unreachable();
        }
#undef ORV_OPCODES_64
#undef ORV_OPCODES_16
#undef ORV_OPCODES_4
#undef ORV_OPCODE
    }

    Bus& bus_;
    Mos6502Registers regs_{};
    // N and Z as the last result that set them: Z when its low byte is 0, N when bit 7 or 8 is set (bit 8: BIT's
    // N with its Z; every other result is a byte).
    std::uint16_t nz_ = 0;
    std::uint8_t carry_ = 0;  // C: 0 or 1
    // The cycles from the start of the current instruction to the bus's cpuRunEnd(), counted down as run()'s
    // instructions run.
    std::int64_t left_ = 0;
};

}  // namespace orv::machines::nes
