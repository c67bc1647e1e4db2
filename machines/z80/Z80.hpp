#pragma once

#include <cstdint>
#include <type_traits>

namespace orv::machines::z80 {

// What the Z80 sees around it: memory and the I/O ports. Port numbers carry the full 16-bit address the CPU
// puts on the bus (B or A in the upper byte); MSX devices decode only the lower byte.
class Z80Bus {
  public:
    virtual ~Z80Bus() = default;
    virtual std::uint8_t read(std::uint16_t address) = 0;
    virtual void write(std::uint16_t address, std::uint8_t value) = 0;
    virtual std::uint8_t in(std::uint16_t port) = 0;
    virtual void out(std::uint16_t port, std::uint8_t value) = 0;
};

// Flag bits of F.
struct Z80Flags {
    static constexpr std::uint8_t C = 0x01;
    static constexpr std::uint8_t N = 0x02;
    static constexpr std::uint8_t PV = 0x04;
    static constexpr std::uint8_t X = 0x08;  // undocumented: bit 3 of a result
    static constexpr std::uint8_t H = 0x10;
    static constexpr std::uint8_t Y = 0x20;  // undocumented: bit 5 of a result
    static constexpr std::uint8_t Z = 0x40;
    static constexpr std::uint8_t S = 0x80;
};

// Every register and the interrupt state of the CPU: a plain record, saved and restored whole.
struct Z80Registers {
    std::uint8_t a = 0xFF, f = 0xFF, b = 0, c = 0, d = 0, e = 0, h = 0, l = 0;
    // The alternate set (EX AF,AF' and EXX).
    std::uint8_t a2 = 0, f2 = 0, b2 = 0, c2 = 0, d2 = 0, e2 = 0, h2 = 0, l2 = 0;
    std::uint16_t ix = 0xFFFF, iy = 0xFFFF, sp = 0xFFFF, pc = 0;
    std::uint16_t wz = 0;  // the internal address latch (MEMPTR) that BIT n,(HL) shows in flags 3 and 5
    std::uint8_t i = 0, r = 0;
    std::uint8_t iff1 = 0, iff2 = 0;
    std::uint8_t im = 0;        // interrupt mode 0..2
    std::uint8_t halted = 0;    // 1 after HALT until an interrupt
    std::uint8_t eiDelay = 0;   // 1 for the instruction after EI: no interrupt is accepted before it ends
    std::uint8_t reserved = 0;  // keeps the record free of padding
    bool operator==(const Z80Registers&) const = default;
};
static_assert(std::is_trivially_copyable_v<Z80Registers>);

// The Z80 CPU: every opcode of every prefix (CB, ED, DD, FD, DDCB, FDCB), the undocumented ones included
// (IXH/IXL/IYH/IYL, SLL, the DDCB copies into a register, ED's unused codes as 8-cycle no-ops, OUT (C),0), the
// undocumented flag bits 3 and 5, interrupt modes 0 to 2 and HALT. Times are T-states of an unextended Z80.
// Thread affinity: one thread at a time; takes no lock.
class Z80 {
  public:
    explicit Z80(Z80Bus& bus) : bus_(bus) {}

    // The registers, R brought up to date.
    Z80Registers& registers() {
        syncR();
        return regs_;
    }

    // Memory reads straight from eight 8 KiB pages (each a pointer to its 8192 bytes) instead of through the
    // bus, for a machine whose reads have no side effects; null goes back to the bus. The pages are the
    // machine's to keep current; the table itself is set between runs, not from the bus during one.
    void setReadPages(const std::uint8_t* const* pages) { pages_ = pages; }
    // Memory writes straight into the pages that are not null (plain RAM, whose writes have no side effects); the
    // others, and every page while `pages` is null, go to the bus. The machine's to keep current, too.
    void setWritePages(std::uint8_t* const* pages) { writePages_ = pages; }

    // Runs one instruction (a halted CPU runs one 4-cycle no-op) and gives its T-states.
    int step();
    // Runs instruction after instruction, adding each one's T-states to `clock` once it has ended (so that the bus
    // sees the clock of the instruction's start), until `clock` reaches `limit`, the CPU halts, or an instruction
    // leaves PC at `stopPc` with SP at `stopSp`; true for the last. At least one instruction runs.
    bool run(std::int64_t& clock, std::int64_t limit, std::uint16_t stopPc, std::uint16_t stopSp);
    // Raises the maskable interrupt with `busByte` on the data bus. Accepted only when IFF1 is set and no EI
    // has just run; then gives the T-states of the acceptance (the jump included), else 0. In mode 0 the CPU
    // executes `busByte`, which must be an RST instruction (the MSX puts 0xFF, RST 38h, there).
    int interrupt(std::uint8_t busByte);

  private:
    std::uint8_t read(std::uint16_t address) {
        return pages_ != nullptr ? pages_[address >> 13][address & 0x1FFF] : bus_.read(address);
    }
    void write(std::uint16_t address, std::uint8_t value) {
        std::uint8_t* const page = writePages_ != nullptr ? writePages_[address >> 13] : nullptr;
        if (page != nullptr) {
            page[address & 0x1FFF] = value;
        } else {
            bus_.write(address, value);
        }
    }
    std::uint8_t fetch();
    std::uint16_t fetch16();
    std::uint16_t read16(std::uint16_t address);
    void write16(std::uint16_t address, std::uint16_t value);
    void push(std::uint16_t value);
    std::uint16_t pop();
    // Counts opcode fetches for R, which is brought up to date only where it is read or written (registers(),
    // LD A,R, LD R,A): one addition per fetch instead of a masked update.
    void bumpR(int count = 1) { pendingR_ += static_cast<std::uint32_t>(count); }
    void syncR();

    std::uint16_t bc() const { return static_cast<std::uint16_t>(regs_.b << 8 | regs_.c); }
    std::uint16_t de() const { return static_cast<std::uint16_t>(regs_.d << 8 | regs_.e); }
    std::uint16_t hl() const { return static_cast<std::uint16_t>(regs_.h << 8 | regs_.l); }
    void setBc(std::uint16_t v);
    void setDe(std::uint16_t v);
    void setHl(std::uint16_t v);

    // Register operand r (0..7: B C D E H L (HL) A) outside the (HL) case; `index` 0 for HL, 1 for IX, 2 for IY
    // replaces H and L with the index register's halves.
    std::uint8_t reg8(int r, int index) const;
    void setReg8(int r, int index, std::uint8_t value);
    // Register pair p (0..3: BC DE HL SP, or AF for PUSH/POP when `af`), HL replaced by the index register.
    std::uint16_t pair(int p, int index, bool af = false) const;
    void setPair(int p, int index, std::uint16_t value, bool af = false);
    std::uint16_t indexRegister(int index) const;
    void setIndexRegister(int index, std::uint16_t value);
    bool condition(int cc) const;

    void alu(int operation, std::uint8_t value);
    std::uint8_t inc8(std::uint8_t value);
    std::uint8_t dec8(std::uint8_t value);
    std::uint8_t rotate(int operation, std::uint8_t value);  // the CB rotations and shifts, flags set
    std::uint16_t add16(std::uint16_t a, std::uint16_t b);
    void addWithCarry16(std::uint16_t value, bool subtract);
    void daa();
    void bitTest(int bit, std::uint8_t value, std::uint8_t xy);
    // CB group `x` other than BIT on `value`: 0 the rotation or shift `y` (flags set), 2 RES y, 3 SET y.
    [[gnu::always_inline]] std::uint8_t cbOperation(int x, int y, std::uint8_t value);

    // Fetches and runs the instruction at PC (not halted).
    [[gnu::always_inline]] int next();
    // Runs `opcode` (fetched) with `index` 0 for HL, 1 for IX, 2 for IY; the prefixes dispatch too.
    int dispatch(std::uint8_t opcode, int index);
    // After a DD or FD prefix: the prefixed instruction.
    int prefixed(int index);
    [[gnu::always_inline]] int executeMain(std::uint8_t opcode, int index);
    // executeMain for one opcode known when compiling, so that its field decoding folds away; step() dispatches
    // through a table of these.
    template <std::uint8_t OPCODE>
    static int executeOpcode(Z80& cpu, int index);
    // A CB opcode: inline, since the unprefixed ones dispatch at once; after DD or FD, executeIndexedCb.
    [[gnu::always_inline]] int executeCb(int index);
    [[gnu::noinline]] int executeIndexedCb(int index);
    int executeEd();
    // The CB and ED opcodes (after their fetch), dispatched the same way as executeOpcode.
    [[gnu::always_inline]] int executeCbWith(std::uint8_t opcode);
    [[gnu::always_inline]] int executeEdWith(std::uint8_t opcode);
    template <std::uint8_t OPCODE>
    static int executeCbOpcode(Z80& cpu);
    template <std::uint8_t OPCODE>
    static int executeEdOpcode(Z80& cpu);
    // A block instruction (LDI, CPI, INI, OUTI and their decrementing and repeating forms); under run(), a repeating
    // one runs its further rounds itself (see runClock_).
    [[gnu::always_inline]] int blockInstruction(std::uint8_t opcode);
    // One round of a block instruction: 21 T-states when it repeats (PC back on its first byte), else 16.
    [[gnu::always_inline]] int blockRound(std::uint8_t opcode);
    int copyWithinRam(std::uint8_t opcode);

    Z80Bus& bus_;
    const std::uint8_t* const* pages_ = nullptr;
    std::uint8_t* const* writePages_ = nullptr;
    Z80Registers regs_{};
    std::uint32_t pendingR_ = 0;  // fetches not yet counted in regs_.r
    // While run() runs an unprefixed instruction: its clock, limit and stop, so that a repeating block instruction
    // can go on round after round without going back through run() and the dispatch. Null otherwise.
    std::int64_t* runClock_ = nullptr;
    std::int64_t runLimit_ = 0;
    std::uint16_t stopPc_ = 0;
    std::uint16_t stopSp_ = 0;
};

}  // namespace orv::machines::z80
