// Design note. Opcodes are decoded by their fields (x = bits 7-6, y = bits 5-3, z = bits 2-0, p = y >> 1,
// q = y & 1), the way the instruction set is laid out, so each group is written once. A DD or FD prefix selects
// IX or IY in place of HL for the next opcode: H and L become the index register's halves, (HL) becomes
// (IX+d), and an opcode that does not use HL runs as if unprefixed (the prefix costs its 4 T-states). Each
// executor gives the T-states of its instruction; prefixes add theirs in step(). The unprefixed (and DD/FD), CB and
// ED opcodes each dispatch through a table of 256 executors, the field-decoding code instantiated for one opcode
// at a time, so that its decoding folds away when compiling. Under run() a repeating block instruction (LDIR and
// kin) runs its rounds one after another without going back through the dispatch, doing between them what run()
// would: the clock, the limit, the stop and the opcode's fetch.
#include "machines/z80/Z80.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <utility>

namespace orv::machines::z80 {

namespace {

using F = Z80Flags;

constexpr std::array<std::uint8_t, 256> makeSzpTable() {
    std::array<std::uint8_t, 256> table{};
    for (int v = 0; v < 256; ++v) {
        int bits = 0;
        for (int b = 0; b < 8; ++b) {
            bits += (v >> b) & 1;
        }
        std::uint8_t flags = static_cast<std::uint8_t>(v & (F::S | F::X | F::Y));
        if (v == 0) {
            flags |= F::Z;
        }
        if (bits % 2 == 0) {
            flags |= F::PV;
        }
        table[static_cast<std::size_t>(v)] = flags;
    }
    return table;
}

// S, Z, X and Y of a byte, and PV as its even parity.
constexpr std::array<std::uint8_t, 256> SZP = makeSzpTable();

std::uint8_t szxy(std::uint8_t v) {
    return static_cast<std::uint8_t>(SZP[v] & ~F::PV);
}

// Reads a register as the one byte it is. Where only a value's low bits count the compiler would otherwise read the
// four bytes around it at once, and right after the register was written such a read waits for the write to reach
// the cache, where a read of the byte alone takes it on at once.
std::uint8_t byteOf(const std::uint8_t& r) {
    return *static_cast<const volatile std::uint8_t*>(&r);
}

constexpr int HL_OPERAND = 6;                // r = 6 is the memory operand (HL), or (IX+d) under a prefix
constexpr int REPEATED_ROUND = 21;           // T-states of a block instruction's round after which it runs again
constexpr std::uint32_t PAGE_SIZE = 0x2000;  // bytes of a read or write page

// F after LDI, LDD and their repeats copied `value` with A at `a`: flags 3 and 5 from value + A, PV while BC is not 0.
std::uint8_t copyFlags(std::uint8_t f, std::uint8_t a, std::uint8_t value, bool more) {
    const auto n = static_cast<std::uint8_t>(value + a);
    return static_cast<std::uint8_t>((f & (F::S | F::Z | F::C)) | (n & F::X) | ((n << 4) & F::Y) | (more ? F::PV : 0));
}

}  // namespace

std::uint8_t Z80::fetch() {
    return read(regs_.pc++);
}

std::uint16_t Z80::fetch16() {
    const std::uint8_t low = fetch();
    return static_cast<std::uint16_t>(fetch() << 8 | low);
}

std::uint16_t Z80::read16(std::uint16_t address) {
    const std::uint8_t low = read(address);
    return static_cast<std::uint16_t>(read(static_cast<std::uint16_t>(address + 1)) << 8 | low);
}

void Z80::write16(std::uint16_t address, std::uint16_t value) {
    write(address, static_cast<std::uint8_t>(value));
    write(static_cast<std::uint16_t>(address + 1), static_cast<std::uint8_t>(value >> 8));
}

void Z80::push(std::uint16_t value) {
    regs_.sp = static_cast<std::uint16_t>(regs_.sp - 2);
    write16(regs_.sp, value);
}

std::uint16_t Z80::pop() {
    const std::uint16_t value = read16(regs_.sp);
    regs_.sp = static_cast<std::uint16_t>(regs_.sp + 2);
    return value;
}

void Z80::syncR() {
    // R counts in its low 7 bits; bit 7 is only ever set by LD R,A.
    regs_.r = static_cast<std::uint8_t>((regs_.r & 0x80) | ((regs_.r + pendingR_) & 0x7F));
    pendingR_ = 0;
}

void Z80::setBc(std::uint16_t v) {
    regs_.b = static_cast<std::uint8_t>(v >> 8);
    regs_.c = static_cast<std::uint8_t>(v);
}

void Z80::setDe(std::uint16_t v) {
    regs_.d = static_cast<std::uint8_t>(v >> 8);
    regs_.e = static_cast<std::uint8_t>(v);
}

void Z80::setHl(std::uint16_t v) {
    regs_.h = static_cast<std::uint8_t>(v >> 8);
    regs_.l = static_cast<std::uint8_t>(v);
}

std::uint16_t Z80::indexRegister(int index) const {
    return index == 0 ? hl() : index == 1 ? regs_.ix : regs_.iy;
}

void Z80::setIndexRegister(int index, std::uint16_t value) {
    if (index == 0) {
        setHl(value);
    } else if (index == 1) {
        regs_.ix = value;
    } else {
        regs_.iy = value;
    }
}

std::uint8_t Z80::reg8(int r, int index) const {
    switch (r) {
        case 0:
            return regs_.b;
        case 1:
            return regs_.c;
        case 2:
            return regs_.d;
        case 3:
            return regs_.e;
        case 4:
            return static_cast<std::uint8_t>(indexRegister(index) >> 8);
        case 5:
            return static_cast<std::uint8_t>(indexRegister(index));
        default:
            return regs_.a;
    }
}

void Z80::setReg8(int r, int index, std::uint8_t value) {
    switch (r) {
        case 0:
            regs_.b = value;
            break;
        case 1:
            regs_.c = value;
            break;
        case 2:
            regs_.d = value;
            break;
        case 3:
            regs_.e = value;
            break;
        case 4:
            setIndexRegister(index, static_cast<std::uint16_t>((indexRegister(index) & 0x00FF) | value << 8));
            break;
        case 5:
            setIndexRegister(index, static_cast<std::uint16_t>((indexRegister(index) & 0xFF00) | value));
            break;
        default:
            regs_.a = value;
            break;
    }
}

std::uint16_t Z80::pair(int p, int index, bool af) const {
    switch (p) {
        case 0:
            return bc();
        case 1:
            return de();
        case 2:
            return indexRegister(index);
        default:
            return af ? static_cast<std::uint16_t>(regs_.a << 8 | regs_.f) : regs_.sp;
    }
}

void Z80::setPair(int p, int index, std::uint16_t value, bool af) {
    switch (p) {
        case 0:
            setBc(value);
            break;
        case 1:
            setDe(value);
            break;
        case 2:
            setIndexRegister(index, value);
            break;
        default:
            if (af) {
                regs_.a = static_cast<std::uint8_t>(value >> 8);
                regs_.f = static_cast<std::uint8_t>(value);
            } else {
                regs_.sp = value;
            }
            break;
    }
}

bool Z80::condition(int cc) const {
    switch (cc) {
        case 0:
            return (regs_.f & F::Z) == 0;
        case 1:
            return (regs_.f & F::Z) != 0;
        case 2:
            return (regs_.f & F::C) == 0;
        case 3:
            return (regs_.f & F::C) != 0;
        case 4:
            return (regs_.f & F::PV) == 0;
        case 5:
            return (regs_.f & F::PV) != 0;
        case 6:
            return (regs_.f & F::S) == 0;
        default:
            return (regs_.f & F::S) != 0;
    }
}

// ADD ADC SUB SBC AND XOR OR CP of A with `value`.
void Z80::alu(int operation, std::uint8_t value) {
    const int a = byteOf(regs_.a);
    const int carry = regs_.f & F::C;
    switch (operation) {
        case 0:
        case 1: {
            const int result = a + value + (operation == 1 ? carry : 0);
            const auto r = static_cast<std::uint8_t>(result);
            regs_.a = r;
            regs_.f = static_cast<std::uint8_t>(szxy(r) | ((a ^ value ^ result) & F::H) |
                                                (((a ^ ~value) & (a ^ result) & 0x80) ? F::PV : 0) |
                                                (result > 0xFF ? F::C : 0));
            return;
        }
        case 2:
        case 3:
        case 7: {
            const int result = a - value - (operation == 3 ? carry : 0);
            const auto r = static_cast<std::uint8_t>(result);
            // CP takes flags 3 and 5 from the operand, not from the discarded result.
            const std::uint8_t xy = operation == 7 ? static_cast<std::uint8_t>(value & (F::X | F::Y))
                                                   : static_cast<std::uint8_t>(r & (F::X | F::Y));
            regs_.f = static_cast<std::uint8_t>((r & F::S) | (r == 0 ? F::Z : 0) | xy | ((a ^ value ^ result) & F::H) |
                                                (((a ^ value) & (a ^ result) & 0x80) ? F::PV : 0) | F::N |
                                                (result < 0 ? F::C : 0));
            if (operation != 7) {
                regs_.a = r;
            }
            return;
        }
        case 4:
            regs_.a = static_cast<std::uint8_t>(a & value);
            regs_.f = static_cast<std::uint8_t>(SZP[regs_.a] | F::H);
            return;
        case 5:
            regs_.a = static_cast<std::uint8_t>(a ^ value);
            regs_.f = SZP[regs_.a];
            return;
        default:
            regs_.a = static_cast<std::uint8_t>(a | value);
            regs_.f = SZP[regs_.a];
            return;
    }
}

std::uint8_t Z80::inc8(std::uint8_t value) {
    const auto r = static_cast<std::uint8_t>(value + 1);
    regs_.f = static_cast<std::uint8_t>((regs_.f & F::C) | szxy(r) | ((value & 0x0F) == 0x0F ? F::H : 0) |
                                        (value == 0x7F ? F::PV : 0));
    return r;
}

std::uint8_t Z80::dec8(std::uint8_t value) {
    const auto r = static_cast<std::uint8_t>(value - 1);
    regs_.f = static_cast<std::uint8_t>((regs_.f & F::C) | szxy(r) | ((value & 0x0F) == 0 ? F::H : 0) |
                                        (value == 0x80 ? F::PV : 0) | F::N);
    return r;
}

// RLC RRC RL RR SLA SRA SLL SRL.
std::uint8_t Z80::rotate(int operation, std::uint8_t value) {
    const int carryIn = regs_.f & F::C;
    int result = 0;
    int carryOut = 0;
    switch (operation) {
        case 0:
            carryOut = value >> 7;
            result = value << 1 | carryOut;
            break;
        case 1:
            carryOut = value & 1;
            result = value >> 1 | carryOut << 7;
            break;
        case 2:
            carryOut = value >> 7;
            result = value << 1 | carryIn;
            break;
        case 3:
            carryOut = value & 1;
            result = value >> 1 | carryIn << 7;
            break;
        case 4:
            carryOut = value >> 7;
            result = value << 1;
            break;
        case 5:
            carryOut = value & 1;
            result = (value >> 1) | (value & 0x80);
            break;
        case 6:  // SLL: shifts a 1 in
            carryOut = value >> 7;
            result = value << 1 | 1;
            break;
        default:
            carryOut = value & 1;
            result = value >> 1;
            break;
    }
    const auto r = static_cast<std::uint8_t>(result);
    regs_.f = static_cast<std::uint8_t>(SZP[r] | (carryOut ? F::C : 0));
    return r;
}

std::uint16_t Z80::add16(std::uint16_t a, std::uint16_t b) {
    const int result = a + b;
    regs_.wz = static_cast<std::uint16_t>(a + 1);
    regs_.f = static_cast<std::uint8_t>((regs_.f & (F::S | F::Z | F::PV)) | ((result >> 8) & (F::X | F::Y)) |
                                        (((a ^ b ^ result) >> 8) & F::H) | (result > 0xFFFF ? F::C : 0));
    return static_cast<std::uint16_t>(result);
}

// ADC HL,rr and SBC HL,rr: the 16-bit forms with carry, which unlike ADD set every flag.
void Z80::addWithCarry16(std::uint16_t value, bool subtract) {
    const int a = hl();
    const int carry = regs_.f & F::C;
    const int result = subtract ? a - value - carry : a + value + carry;
    const auto r = static_cast<std::uint16_t>(result);
    const int overflow = subtract ? (a ^ value) & (a ^ result) : (a ^ ~value) & (a ^ result);
    regs_.wz = static_cast<std::uint16_t>(a + 1);
    regs_.f = static_cast<std::uint8_t>(((r >> 8) & (F::S | F::X | F::Y)) | (r == 0 ? F::Z : 0) |
                                        (((a ^ value ^ result) >> 8) & F::H) | ((overflow & 0x8000) ? F::PV : 0) |
                                        (subtract ? F::N : 0) | ((result < 0 || result > 0xFFFF) ? F::C : 0));
    setHl(r);
}

void Z80::daa() {
    const std::uint8_t a = regs_.a;
    const bool n = (regs_.f & F::N) != 0;
    std::uint8_t correction = 0;
    bool carry = (regs_.f & F::C) != 0;
    if ((regs_.f & F::H) != 0 || (a & 0x0F) > 9) {
        correction |= 0x06;
    }
    if (carry || a > 0x99) {
        correction |= 0x60;
        carry = true;
    }
    const auto result = static_cast<std::uint8_t>(n ? a - correction : a + correction);
    const bool half = n ? ((regs_.f & F::H) != 0 && (a & 0x0F) < 6) : (a & 0x0F) > 9;
    regs_.a = result;
    regs_.f = static_cast<std::uint8_t>(SZP[result] | (n ? F::N : 0) | (half ? F::H : 0) | (carry ? F::C : 0));
}

void Z80::bitTest(int bit, std::uint8_t value, std::uint8_t xy) {
    const bool set = ((value >> bit) & 1) != 0;
    regs_.f = static_cast<std::uint8_t>((regs_.f & F::C) | F::H | (xy & (F::X | F::Y)) | (set ? 0 : (F::Z | F::PV)) |
                                        (set && bit == 7 ? F::S : 0));
}

std::uint8_t Z80::cbOperation(int x, int y, std::uint8_t value) {
    if (x == 0) {
        return rotate(y, value);
    }
    return x == 2 ? static_cast<std::uint8_t>(value & ~(1 << y)) : static_cast<std::uint8_t>(value | (1 << y));
}

int Z80::interrupt(std::uint8_t busByte) {
    if (regs_.iff1 == 0 || regs_.eiDelay != 0) {
        return 0;
    }
    regs_.halted = 0;
    regs_.iff1 = 0;
    regs_.iff2 = 0;
    bumpR();
    push(regs_.pc);
    if (regs_.im == 2) {
        regs_.pc = read16(static_cast<std::uint16_t>(regs_.i << 8 | busByte));
        regs_.wz = regs_.pc;
        return 19;
    }
    // Mode 0 runs the RST on the bus (two wait states on top of its 11); mode 1 is RST 38h at 13.
    regs_.pc = regs_.im == 0 ? static_cast<std::uint16_t>(busByte & 0x38) : std::uint16_t{0x38};
    regs_.wz = regs_.pc;
    return 13;
}

int Z80::step() {
    regs_.eiDelay = 0;
    if (regs_.halted != 0) {
        bumpR();
        return 4;
    }
    return next();
}

bool Z80::run(std::int64_t& clock, std::int64_t limit, std::uint16_t stopPc, std::uint16_t stopSp) {
    if (regs_.halted != 0) {
        clock += step();
        return regs_.pc == stopPc && regs_.sp == stopSp;
    }
    runClock_ = &clock;
    runLimit_ = limit;
    stopPc_ = stopPc;
    stopSp_ = stopSp;
    // The machine sets the read pages before it runs the CPU, so that the opcode fetches take them as they stand
    // (the loop is compiled once for pages and once for the bus) instead of looking at pages_ each time. The opcode
    // is read from the page the last one came from while the page's pointer is looked up, and read again only when
    // the pointer differs (another page, or a bank switched): the read then waits on PC alone, not on PC and the
    // pointer. The barriers keep the compiler from seeing that both reads give the same byte, which would fold them
    // into the one read through the looked-up pointer.
    const std::uint8_t* const* const pages = pages_;
    const std::uint8_t* code = pages != nullptr ? pages[regs_.pc >> 13] : nullptr;
    for (;;) {
        regs_.eiDelay = 0;
        const std::uint16_t pc = regs_.pc++;
        std::uint8_t opcode = 0;
        if (pages != nullptr) {
            const std::uint8_t* const page = pages[pc >> 13];
            const std::uint8_t* guess = code;
            asm("" : "+r"(guess));
            opcode = guess[pc & 0x1FFF];
            if (page != code) {
                asm volatile("");  // a branch, not a selection that would wait on the pointer again
                code = page;
                opcode = page[pc & 0x1FFF];
            }
        } else {
            opcode = bus_.read(pc);
        }
        bumpR();
        clock += dispatch(opcode, 0);
        if (regs_.pc == stopPc && regs_.sp == stopSp) {
            runClock_ = nullptr;
            return true;
        }
        if (clock >= limit || regs_.halted != 0) {
            runClock_ = nullptr;
            return false;
        }
    }
}

int Z80::next() {
    const std::uint8_t opcode = fetch();
    bumpR();
    return dispatch(opcode, 0);
}

int Z80::dispatch(std::uint8_t opcode, int index) {
    using Executor = int (*)(Z80&, int);
    static constexpr std::array<Executor, 256> MAIN = []<std::size_t... OPCODES>(std::index_sequence<OPCODES...>) {
        return std::array<Executor, 256>{&Z80::executeOpcode<static_cast<std::uint8_t>(OPCODES)>...};
    }
    (std::make_index_sequence<256>{});
    return MAIN[opcode](*this, index);
}

int Z80::prefixed(int index) {
    // A prefix repeated or followed by another acts as a 4-cycle no-op: the last one counts.
    int cycles = 4;
    for (;;) {
        const std::uint8_t opcode = fetch();
        bumpR();
        if (opcode == 0xDD || opcode == 0xFD) {
            index = opcode == 0xDD ? 1 : 2;
            cycles += 4;
            continue;
        }
        // The prefix's T-states come before the instruction's first round, so a block instruction after it runs one
        // round only.
        std::int64_t* const clock = std::exchange(runClock_, nullptr);
        cycles += dispatch(opcode, index);
        runClock_ = clock;
        return cycles;
    }
}

template <std::uint8_t OPCODE>
int Z80::executeOpcode(Z80& cpu, int index) {
    if constexpr (OPCODE == 0xDD || OPCODE == 0xFD) {
        return cpu.prefixed(OPCODE == 0xDD ? 1 : 2);
    } else if constexpr (OPCODE == 0xCB) {
        return cpu.executeCb(index);
    } else if constexpr (OPCODE == 0xED) {
        return cpu.executeEd();
    } else {
        return cpu.executeMain(OPCODE, index);
    }
}

int Z80::executeMain(std::uint8_t opcode, int index) {
    const int x = opcode >> 6;
    const int y = (opcode >> 3) & 7;
    const int z = opcode & 7;
    const int p = y >> 1;
    const int q = y & 1;
    // The address of (HL) or (IX+d), for the opcodes with a memory operand; the displacement is read here.
    auto operandAddress = [this, index]() -> std::uint16_t {
        if (index == 0) {
            return hl();
        }
        const auto d = static_cast<std::int8_t>(fetch());
        const auto address = static_cast<std::uint16_t>(indexRegister(index) + d);
        regs_.wz = address;
        return address;
    };
    const int displaced = index == 0 ? 0 : 8;  // extra T-states of (IX+d) over (HL)

    switch (x) {
        case 0:
            switch (z) {
                case 0:
                    switch (y) {
                        case 0:
                            return 4;
                        case 1:
                            std::swap(regs_.a, regs_.a2);
                            std::swap(regs_.f, regs_.f2);
                            return 4;
                        case 2: {
                            const auto d = static_cast<std::int8_t>(fetch());
                            if (--regs_.b != 0) {
                                regs_.pc = static_cast<std::uint16_t>(regs_.pc + d);
                                regs_.wz = regs_.pc;
                                return 13;
                            }
                            return 8;
                        }
                        default: {
                            const auto d = static_cast<std::int8_t>(fetch());
                            if (y == 3 || condition(y - 4)) {
                                regs_.pc = static_cast<std::uint16_t>(regs_.pc + d);
                                regs_.wz = regs_.pc;
                                return 12;
                            }
                            return 7;
                        }
                    }
                case 1:
                    if (q == 0) {
                        setPair(p, index, fetch16());
                        return 10;
                    }
                    setIndexRegister(index, add16(indexRegister(index), pair(p, index)));
                    return 11;
                case 2: {
                    if (p == 2) {
                        const std::uint16_t address = fetch16();
                        regs_.wz = static_cast<std::uint16_t>(address + 1);
                        if (q == 0) {
                            write16(address, indexRegister(index));
                        } else {
                            setIndexRegister(index, read16(address));
                        }
                        return 16;
                    }
                    const std::uint16_t address = p == 0 ? bc() : p == 1 ? de() : fetch16();
                    if (q == 0) {
                        const std::uint8_t a = byteOf(regs_.a);
                        write(address, a);
                        regs_.wz = static_cast<std::uint16_t>(a << 8 | ((address + 1) & 0xFF));
                    } else {
                        regs_.a = read(address);
                        regs_.wz = static_cast<std::uint16_t>(address + 1);
                    }
                    return p == 3 ? 13 : 7;
                }
                case 3:
                    setPair(p, index, static_cast<std::uint16_t>(pair(p, index) + (q == 0 ? 1 : -1)));
                    return 6;
                case 4:
                case 5:
                    if (y == HL_OPERAND) {
                        const std::uint16_t address = operandAddress();
                        const std::uint8_t value = read(address);
                        write(address, z == 4 ? inc8(value) : dec8(value));
                        return 11 + displaced;
                    }
                    setReg8(y, index, z == 4 ? inc8(reg8(y, index)) : dec8(reg8(y, index)));
                    return 4;
                case 6:
                    if (y == HL_OPERAND) {
                        const std::uint16_t address = operandAddress();
                        write(address, fetch());
                        return index == 0 ? 10 : 15;
                    }
                    setReg8(y, index, fetch());
                    return 7;
                default: {
                    const std::uint8_t a = regs_.a;
                    const std::uint8_t keep = regs_.f & (F::S | F::Z | F::PV);
                    switch (y) {
                        case 0:    // RLCA
                        case 1:    // RRCA
                        case 2:    // RLA
                        case 3: {  // RRA
                            const std::uint8_t saved = regs_.f;
                            const std::uint8_t r = rotate(y, a);
                            regs_.a = r;
                            regs_.f = static_cast<std::uint8_t>((saved & (F::S | F::Z | F::PV)) | (r & (F::X | F::Y)) |
                                                                (regs_.f & F::C));
                            return 4;
                        }
                        case 4:
                            daa();
                            return 4;
                        case 5:
                            regs_.a = static_cast<std::uint8_t>(~a);
                            regs_.f = static_cast<std::uint8_t>((regs_.f & (F::S | F::Z | F::PV | F::C)) | F::H | F::N |
                                                                (regs_.a & (F::X | F::Y)));
                            return 4;
                        case 6:
                            regs_.f = static_cast<std::uint8_t>(keep | F::C | (a & (F::X | F::Y)));
                            return 4;
                        default:
                            regs_.f = static_cast<std::uint8_t>(keep | (a & (F::X | F::Y)) |
                                                                ((regs_.f & F::C) ? F::H : F::C));
                            return 4;
                    }
                }
            }
        case 1:
            if (y == HL_OPERAND && z == HL_OPERAND) {
                regs_.halted = 1;
                return 4;
            }
            if (y == HL_OPERAND) {
                // LD (HL),r: under a prefix the register stays H or L itself.
                const std::uint16_t address = operandAddress();
                write(address, reg8(z, 0));
                return 7 + displaced;
            }
            if (z == HL_OPERAND) {
                const std::uint16_t address = operandAddress();
                setReg8(y, 0, read(address));
                return 7 + displaced;
            }
            setReg8(y, index, reg8(z, index));
            return 4;
        case 2:
            if (z == HL_OPERAND) {
                alu(y, read(operandAddress()));
                return 7 + displaced;
            }
            alu(y, reg8(z, index));
            return 4;
        default:
            break;
    }

    switch (z) {
        case 0:
            if (condition(y)) {
                regs_.pc = pop();
                regs_.wz = regs_.pc;
                return 11;
            }
            return 5;
        case 1:
            if (q == 0) {
                setPair(p, index, pop(), true);
                return 10;
            }
            switch (p) {
                case 0:
                    regs_.pc = pop();
                    regs_.wz = regs_.pc;
                    return 10;
                case 1:
                    std::swap(regs_.b, regs_.b2);
                    std::swap(regs_.c, regs_.c2);
                    std::swap(regs_.d, regs_.d2);
                    std::swap(regs_.e, regs_.e2);
                    std::swap(regs_.h, regs_.h2);
                    std::swap(regs_.l, regs_.l2);
                    return 4;
                case 2:
                    regs_.pc = indexRegister(index);
                    return 4;
                default:
                    regs_.sp = indexRegister(index);
                    return 6;
            }
        case 2: {
            const std::uint16_t address = fetch16();
            regs_.wz = address;
            if (condition(y)) {
                regs_.pc = address;
            }
            return 10;
        }
        case 3:
            switch (y) {
                case 0:
                    regs_.pc = fetch16();
                    regs_.wz = regs_.pc;
                    return 10;
                case 2: {
                    const std::uint8_t port = fetch();
                    const std::uint8_t a = byteOf(regs_.a);
                    bus_.out(static_cast<std::uint16_t>(a << 8 | port), a);
                    regs_.wz = static_cast<std::uint16_t>(a << 8 | ((port + 1) & 0xFF));
                    return 11;
                }
                case 3: {
                    const auto port = static_cast<std::uint16_t>(regs_.a << 8 | fetch());
                    regs_.a = bus_.in(port);
                    regs_.wz = static_cast<std::uint16_t>(port + 1);
                    return 11;
                }
                case 4: {
                    const std::uint16_t value = read16(regs_.sp);
                    write16(regs_.sp, indexRegister(index));
                    setIndexRegister(index, value);
                    regs_.wz = value;
                    return 19;
                }
                case 5: {
                    // EX DE,HL ignores a prefix.
                    const std::uint16_t saved = de();
                    setDe(hl());
                    setHl(saved);
                    return 4;
                }
                case 6:
                    regs_.iff1 = 0;
                    regs_.iff2 = 0;
                    return 4;
                default:
                    regs_.iff1 = 1;
                    regs_.iff2 = 1;
                    regs_.eiDelay = 1;
                    return 4;
            }
        case 4: {
            const std::uint16_t address = fetch16();
            regs_.wz = address;
            if (condition(y)) {
                push(regs_.pc);
                regs_.pc = address;
                return 17;
            }
            return 10;
        }
        case 5:
            if (q == 0) {
                push(pair(p, index, true));
                return 11;
            }
            {
                // Only CALL nn is left here: the prefixes were taken in step().
                const std::uint16_t address = fetch16();
                regs_.wz = address;
                push(regs_.pc);
                regs_.pc = address;
                return 17;
            }
        case 6:
            alu(y, fetch());
            return 7;
        default:
            push(regs_.pc);
            regs_.pc = static_cast<std::uint16_t>(y * 8);
            regs_.wz = regs_.pc;
            return 11;
    }
}

int Z80::executeCb(int index) {
    if (index != 0) {
        return executeIndexedCb(index);
    }
    const std::uint8_t opcode = fetch();
    bumpR();
    using Executor = int (*)(Z80&);
    static constexpr std::array<Executor, 256> CB = []<std::size_t... OPCODES>(std::index_sequence<OPCODES...>) {
        return std::array<Executor, 256>{&Z80::executeCbOpcode<static_cast<std::uint8_t>(OPCODES)>...};
    }
    (std::make_index_sequence<256>{});
    return CB[opcode](*this);
}

int Z80::executeIndexedCb(int index) {
    // DDCB d op: the displacement comes before the opcode, and the opcode fetch is not an M1 cycle.
    const auto d = static_cast<std::int8_t>(fetch());
    const std::uint8_t opcode = fetch();
    const auto address = static_cast<std::uint16_t>(indexRegister(index) + d);
    regs_.wz = address;
    const int x = opcode >> 6;
    const int y = (opcode >> 3) & 7;
    const int z = opcode & 7;
    const std::uint8_t value = read(address);
    if (x == 1) {
        bitTest(y, value, static_cast<std::uint8_t>(address >> 8));
        return 16;
    }
    const std::uint8_t result = cbOperation(x, y, value);
    write(address, result);
    // The undocumented forms also copy the result into a register (H and L themselves).
    if (z != HL_OPERAND) {
        setReg8(z, 0, result);
    }
    return 19;
}

template <std::uint8_t OPCODE>
int Z80::executeCbOpcode(Z80& cpu) {
    return cpu.executeCbWith(OPCODE);
}

int Z80::executeCbWith(std::uint8_t opcode) {
    const int x = opcode >> 6;
    const int y = (opcode >> 3) & 7;
    const int z = opcode & 7;
    const bool memory = z == HL_OPERAND;
    const std::uint8_t value = memory ? read(hl()) : reg8(z, 0);
    if (x == 1) {
        bitTest(y, value, memory ? static_cast<std::uint8_t>(regs_.wz >> 8) : value);
        return memory ? 12 : 8;
    }
    const std::uint8_t result = cbOperation(x, y, value);
    if (memory) {
        write(hl(), result);
        return 15;
    }
    setReg8(z, 0, result);
    return 8;
}

// Between two rounds of a repeating instruction run() would add the round's T-states to the clock, stop at the limit
// or the stop address, and fetch the instruction again. Under run() the rounds go on here doing the same: the clock
// moves on before each round, so the bus sees every round at the clock it would; the run ends where run() would end
// it; and the two opcode bytes are read again (with read pages, which have no side effects, so that reading them
// twice changes nothing), since a round may have written over them or switched the pages they lie in.
int Z80::blockInstruction(std::uint8_t opcode) {
    for (;;) {
        int cycles = blockRound(opcode);
        if (cycles != REPEATED_ROUND || runClock_ == nullptr || pages_ == nullptr) {
            return cycles;
        }
        if ((opcode & 7) == 0) {
            cycles = copyWithinRam(opcode);
            if (cycles != REPEATED_ROUND) {
                return cycles;
            }
        }
        const std::int64_t clock = *runClock_ + REPEATED_ROUND;
        if (clock >= runLimit_ || (regs_.pc == stopPc_ && regs_.sp == stopSp_) || read(regs_.pc) != 0xED ||
            read(static_cast<std::uint16_t>(regs_.pc + 1)) != opcode) {
            return cycles;
        }
        *runClock_ = clock;
        regs_.pc = static_cast<std::uint16_t>(regs_.pc + 2);
        bumpR(2);
    }
}

// The rounds of LDIR or LDDR after one that repeated, as blockInstruction() would run them, while each round's
// write lands in a write page: such a write has no side effect, so nothing but the copy's registers and the byte
// written changes between rounds, and they are kept in locals until the end. The flags of the rounds between are
// never seen.
int Z80::copyWithinRam(std::uint8_t opcode) {
    const std::uint16_t pc = regs_.pc;
    if (writePages_ == nullptr || (pc == stopPc_ && regs_.sp == stopSp_)) {
        return REPEATED_ROUND;
    }
    // The pages stay put (no write to RAM switches them), and so do the instruction's bytes unless a round writes
    // over them.
    const std::uint8_t* const* const pages = pages_;
    std::uint8_t* const* const writePages = writePages_;
    const std::uint8_t* const first = &pages[pc >> 13][pc & 0x1FFF];
    const auto next = static_cast<std::uint16_t>(pc + 1);
    const std::uint8_t* const second = &pages[next >> 13][next & 0x1FFF];
    if (*first != 0xED || *second != opcode) {
        return REPEATED_ROUND;
    }
    const bool up = (opcode & 0x08) == 0;
    const std::uint16_t count = bc();
    // A round starts while the clock before it is below the limit; the last one is the one that counts BC to 0.
    const std::int64_t start = *runClock_;  // the clock of the round just run
    const std::int64_t allowed =
        start + REPEATED_ROUND < runLimit_ ? (runLimit_ - start - 1) / REPEATED_ROUND : std::int64_t{0};
    const auto most = static_cast<std::uint32_t>(std::min<std::int64_t>(allowed, count));
    std::uint16_t from = hl();
    std::uint16_t to = de();
    std::uint8_t value = 0;
    std::uint32_t rounds = 0;
    const auto holds = [](const std::uint8_t* page, const std::uint8_t* byte) {
        return !std::less<>{}(byte, page) && std::less<>{}(byte, page + PAGE_SIZE);
    };
    // Stretches of rounds that stay inside one page to read and one to write; where the instruction lies in the page
    // written, one round at a time, looking at its bytes after each.
    while (rounds < most) {
        std::uint8_t* const page = writePages[to >> 13];
        if (page == nullptr) {
            break;
        }
        const std::uint8_t* const source = pages[from >> 13];
        const std::uint32_t fromAt = from & (PAGE_SIZE - 1);
        const std::uint32_t toAt = to & (PAGE_SIZE - 1);
        const bool watched = holds(page, first) || holds(page, second);
        const std::uint32_t stretch =
            watched ? 1
                    : std::min({most - rounds, up ? PAGE_SIZE - fromAt : fromAt + 1, up ? PAGE_SIZE - toAt : toAt + 1});
        if (up) {
            for (std::uint32_t i = 0; i < stretch; ++i) {
                page[toAt + i] = source[fromAt + i];
            }
            value = page[toAt + stretch - 1];
            from = static_cast<std::uint16_t>(from + stretch);
            to = static_cast<std::uint16_t>(to + stretch);
        } else {
            for (std::uint32_t i = 0; i < stretch; ++i) {
                page[toAt - i] = source[fromAt - i];
            }
            value = page[toAt - (stretch - 1)];
            from = static_cast<std::uint16_t>(from - stretch);
            to = static_cast<std::uint16_t>(to - stretch);
        }
        rounds += stretch;
        if (watched && (*first != 0xED || *second != opcode)) {
            break;  // written over: the next round would fetch another instruction
        }
    }
    if (rounds == 0) {
        return REPEATED_ROUND;
    }
    const auto left = static_cast<std::uint16_t>(count - rounds);
    *runClock_ = start + std::int64_t{REPEATED_ROUND} * rounds;
    setHl(from);
    setDe(to);
    setBc(left);
    bumpR(static_cast<int>(2 * rounds));
    regs_.f = copyFlags(regs_.f, regs_.a, value, left != 0);
    if (left == 0) {
        regs_.pc = static_cast<std::uint16_t>(pc + 2);  // done: on to the next instruction
        return 16;
    }
    return REPEATED_ROUND;
}

int Z80::blockRound(std::uint8_t opcode) {
    const int y = (opcode >> 3) & 7;  // 4: increment, 5: decrement, 6 and 7: repeat
    const int z = opcode & 7;         // 0: LD, 1: CP, 2: IN, 3: OUT
    const int step = (y & 1) == 0 ? 1 : -1;
    const bool repeat = y >= 6;
    bool again = false;
    switch (z) {
        case 0: {
            const std::uint8_t value = read(hl());
            write(de(), value);
            setHl(static_cast<std::uint16_t>(hl() + step));
            setDe(static_cast<std::uint16_t>(de() + step));
            setBc(static_cast<std::uint16_t>(bc() - 1));
            regs_.f = copyFlags(regs_.f, regs_.a, value, bc() != 0);
            again = bc() != 0;
            break;
        }
        case 1: {
            const std::uint8_t value = read(hl());
            const auto r = static_cast<std::uint8_t>(regs_.a - value);
            const bool half = ((regs_.a ^ value ^ r) & F::H) != 0;
            const auto n = static_cast<std::uint8_t>(r - (half ? 1 : 0));
            setHl(static_cast<std::uint16_t>(hl() + step));
            setBc(static_cast<std::uint16_t>(bc() - 1));
            regs_.wz = static_cast<std::uint16_t>(regs_.wz + step);
            regs_.f =
                static_cast<std::uint8_t>((regs_.f & F::C) | (r & F::S) | (r == 0 ? F::Z : 0) | (half ? F::H : 0) |
                                          (n & F::X) | ((n << 4) & F::Y) | (bc() != 0 ? F::PV : 0) | F::N);
            again = bc() != 0 && r != 0;
            break;
        }
        default: {
            std::uint8_t value = 0;
            int k = 0;
            if (z == 2) {
                value = bus_.in(bc());
                regs_.wz = static_cast<std::uint16_t>(bc() + step);
                write(hl(), value);
                --regs_.b;
                k = value + ((regs_.c + step) & 0xFF);
                setHl(static_cast<std::uint16_t>(hl() + step));
            } else {
                value = read(hl());
                --regs_.b;
                bus_.out(bc(), value);
                regs_.wz = static_cast<std::uint16_t>(bc() + step);
                setHl(static_cast<std::uint16_t>(hl() + step));
                k = value + regs_.l;
            }
            regs_.f =
                static_cast<std::uint8_t>(szxy(regs_.b) | ((value & 0x80) ? F::N : 0) | (k > 0xFF ? (F::H | F::C) : 0) |
                                          (SZP[static_cast<std::uint8_t>((k & 7) ^ regs_.b)] & F::PV));
            again = regs_.b != 0;
            break;
        }
    }
    if (repeat && again) {
        // The instruction runs again from its first byte, so an interrupt can come in between.
        regs_.pc = static_cast<std::uint16_t>(regs_.pc - 2);
        if (z <= 1) {
            regs_.wz = static_cast<std::uint16_t>(regs_.pc + 1);
        }
        return REPEATED_ROUND;
    }
    return 16;
}

int Z80::executeEd() {
    const std::uint8_t opcode = fetch();
    bumpR();
    using Executor = int (*)(Z80&);
    static constexpr std::array<Executor, 256> ED = []<std::size_t... OPCODES>(std::index_sequence<OPCODES...>) {
        return std::array<Executor, 256>{&Z80::executeEdOpcode<static_cast<std::uint8_t>(OPCODES)>...};
    }
    (std::make_index_sequence<256>{});
    return ED[opcode](*this);
}

template <std::uint8_t OPCODE>
int Z80::executeEdOpcode(Z80& cpu) {
    return cpu.executeEdWith(OPCODE);
}

int Z80::executeEdWith(std::uint8_t opcode) {
    const int x = opcode >> 6;
    const int y = (opcode >> 3) & 7;
    const int z = opcode & 7;
    const int p = y >> 1;
    const int q = y & 1;
    if (x == 2 && z <= 3 && y >= 4) {
        return blockInstruction(opcode);
    }
    if (x != 1) {
        return 8;  // an unused code: a no-op of two fetches
    }
    switch (z) {
        case 0: {
            const std::uint8_t value = bus_.in(bc());
            regs_.wz = static_cast<std::uint16_t>(bc() + 1);
            regs_.f = static_cast<std::uint8_t>((regs_.f & F::C) | SZP[value]);
            if (y != HL_OPERAND) {  // IN F,(C) sets the flags only
                setReg8(y, 0, value);
            }
            return 12;
        }
        case 1:
            bus_.out(bc(), y == HL_OPERAND ? std::uint8_t{0} : reg8(y, 0));
            regs_.wz = static_cast<std::uint16_t>(bc() + 1);
            return 12;
        case 2:
            addWithCarry16(pair(p, 0), q == 0);
            return 15;
        case 3: {
            const std::uint16_t address = fetch16();
            regs_.wz = static_cast<std::uint16_t>(address + 1);
            if (q == 0) {
                write16(address, pair(p, 0));
            } else {
                setPair(p, 0, read16(address));
            }
            return 20;
        }
        case 4: {
            const std::uint8_t value = regs_.a;
            regs_.a = 0;
            alu(2, value);
            return 8;
        }
        case 5:
            // RETN and RETI both restore IFF1 from IFF2.
            regs_.iff1 = regs_.iff2;
            regs_.pc = pop();
            regs_.wz = regs_.pc;
            return 14;
        case 6: {
            constexpr std::array<std::uint8_t, 8> MODES{0, 0, 1, 2, 0, 0, 1, 2};
            regs_.im = MODES[static_cast<std::size_t>(y)];
            return 8;
        }
        default:
            switch (y) {
                case 0:
                    regs_.i = regs_.a;
                    return 9;
                case 1:
                    regs_.r = regs_.a;
                    pendingR_ = 0;
                    return 9;
                case 2:
                case 3:
                    syncR();
                    regs_.a = y == 2 ? regs_.i : regs_.r;
                    regs_.f = static_cast<std::uint8_t>((regs_.f & F::C) | szxy(regs_.a) | (regs_.iff2 ? F::PV : 0));
                    return 9;
                case 4:
                case 5: {
                    // RRD and RLD turn the low nibble of A and the byte at (HL) as one 12-bit number.
                    const std::uint8_t value = read(hl());
                    const std::uint8_t a = regs_.a;
                    std::uint8_t memory = 0;
                    if (y == 4) {
                        regs_.a = static_cast<std::uint8_t>((a & 0xF0) | (value & 0x0F));
                        memory = static_cast<std::uint8_t>((a << 4) | (value >> 4));
                    } else {
                        regs_.a = static_cast<std::uint8_t>((a & 0xF0) | (value >> 4));
                        memory = static_cast<std::uint8_t>((value << 4) | (a & 0x0F));
                    }
                    write(hl(), memory);
                    regs_.wz = static_cast<std::uint16_t>(hl() + 1);
                    regs_.f = static_cast<std::uint8_t>((regs_.f & F::C) | SZP[regs_.a]);
                    return 18;
                }
                default:
                    return 8;
            }
    }
}

}  // namespace orv::machines::z80
