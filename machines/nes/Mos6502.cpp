// Design note. The opcode table is built from the 6502's regular layout: an opcode aaabbbcc names its operation by
// aaa and cc and its addressing mode by bbb and cc, and the column cc = 11 of undocumented opcodes combines the
// read-modify-write operation of column 10 with the arithmetic of column 01. An instruction's cycles follow from its
// mode and from whether it reads, writes or reads, modifies and writes its operand; the handful of opcodes outside
// the layout are set one by one.
#include "machines/nes/Mos6502.hpp"

namespace orv::machines::nes {

namespace {

enum class Mode : std::uint8_t { IMP, ACC, IMM, ZP, ZPX, ZPY, ABS, ABX, ABY, IND, IZX, IZY, REL };
enum class Kind : std::uint8_t { READ, WRITE, RMW, OTHER };
enum class Op : std::uint8_t {
    // clang-format off
    ORA, AND, EOR, ADC, STA, LDA, CMP, SBC,
    ASL, ROL, LSR, ROR, STX, LDX, DEC, INC,
    SLO, RLA, SRE, RRA, SAX, LAX, DCP, ISC,
    BIT, STY, LDY, CPY, CPX, JMP, JMPI, JSR, RTS, RTI, BRK, PHP, PLP, PHA, PLA,
    BPL, BMI, BVC, BVS, BCC, BCS, BNE, BEQ,
    CLC, SEC, CLI, SEI, CLV, CLD, SED,
    TAX, TXA, TAY, TYA, TSX, TXS, INX, DEX, INY, DEY,
    NOP, JAM, ANC, ALR, ARR, AXS, XAA, SHY, SHX, AHX, TAS, LAS,
    // clang-format on
};

struct Entry {
    Op op = Op::JAM;
    Mode mode = Mode::IMP;
    Kind kind = Kind::OTHER;
    std::uint8_t cycles = 2;
};

constexpr std::uint8_t cyclesOf(Mode mode, Kind kind) {
    switch (kind) {
        case Kind::READ:
            switch (mode) {
                case Mode::IMM:
                    return 2;
                case Mode::ZP:
                    return 3;
                case Mode::ZPX:
                case Mode::ZPY:
                case Mode::ABS:
                case Mode::ABX:
                case Mode::ABY:
                    return 4;
                case Mode::IZX:
                    return 6;
                case Mode::IZY:
                    return 5;
                default:
                    return 2;
            }
        case Kind::WRITE:
            switch (mode) {
                case Mode::ZP:
                    return 3;
                case Mode::ZPX:
                case Mode::ZPY:
                case Mode::ABS:
                    return 4;
                case Mode::ABX:
                case Mode::ABY:
                    return 5;
                default:
                    return 6;
            }
        case Kind::RMW:
            switch (mode) {
                case Mode::ACC:
                    return 2;
                case Mode::ZP:
                    return 5;
                case Mode::ZPX:
                case Mode::ABS:
                    return 6;
                case Mode::ABX:
                case Mode::ABY:
                    return 7;
                default:
                    return 8;
            }
        case Kind::OTHER:
            break;
    }
    return 2;
}

constexpr Kind kindOf(Op op) {
    switch (op) {
        case Op::STA:
        case Op::STX:
        case Op::STY:
        case Op::SAX:
        case Op::SHY:
        case Op::SHX:
        case Op::AHX:
        case Op::TAS:
            return Kind::WRITE;
        case Op::ASL:
        case Op::ROL:
        case Op::LSR:
        case Op::ROR:
        case Op::DEC:
        case Op::INC:
        case Op::SLO:
        case Op::RLA:
        case Op::SRE:
        case Op::RRA:
        case Op::DCP:
        case Op::ISC:
            return Kind::RMW;
        default:
            return Kind::READ;
    }
}

using Table = std::array<Entry, 256>;

constexpr void set(Table& t, int opcode, Op op, Mode mode, int cycles = 0) {
    Entry& e = t[static_cast<std::size_t>(opcode)];
    e.op = op;
    e.mode = mode;
    e.kind = kindOf(op);
    e.cycles = static_cast<std::uint8_t>(cycles != 0 ? cycles : cyclesOf(mode, e.kind));
}

constexpr Table makeTable() {
    Table t{};
    constexpr std::array<Mode, 8> ALU_MODES{Mode::IZX, Mode::ZP,  Mode::IMM, Mode::ABS,
                                            Mode::IZY, Mode::ZPX, Mode::ABY, Mode::ABX};
    constexpr std::array<Op, 8> ALU{Op::ORA, Op::AND, Op::EOR, Op::ADC, Op::STA, Op::LDA, Op::CMP, Op::SBC};
    constexpr std::array<Op, 8> RMW{Op::ASL, Op::ROL, Op::LSR, Op::ROR, Op::STX, Op::LDX, Op::DEC, Op::INC};
    constexpr std::array<Op, 8> COMBO{Op::SLO, Op::RLA, Op::SRE, Op::RRA, Op::SAX, Op::LAX, Op::DCP, Op::ISC};
    for (int a = 0; a < 8; ++a) {
        const auto ai = static_cast<std::size_t>(a);
        for (int b = 0; b < 8; ++b) {
            const int opcode = a << 5 | b << 2;
            const Mode aluMode = ALU_MODES[static_cast<std::size_t>(b)];
            set(t, opcode | 1, ALU[ai], aluMode);
            // Column 10: ASL..INC on zp, accumulator, abs, zp,X and abs,X; STX and LDX index by Y.
            const bool byY = a == 4 || a == 5;
            switch (b) {
                case 1:
                    set(t, opcode | 2, RMW[ai], Mode::ZP);
                    break;
                case 2:
                    if (a < 4) {
                        set(t, opcode | 2, RMW[ai], Mode::ACC);
                    }
                    break;
                case 3:
                    set(t, opcode | 2, RMW[ai], Mode::ABS);
                    break;
                case 5:
                    set(t, opcode | 2, RMW[ai], byY ? Mode::ZPY : Mode::ZPX);
                    break;
                case 7:
                    if (a != 4) {
                        set(t, opcode | 2, RMW[ai], byY ? Mode::ABY : Mode::ABX);
                    }
                    break;
                default:
                    break;
            }
            // Column 11: the combinations, in the ALU column's modes less the immediate and with Y for SAX and LAX.
            if (b != 2) {
                Mode mode = aluMode;
                if (byY && mode == Mode::ZPX) {
                    mode = Mode::ZPY;
                } else if (byY && mode == Mode::ABX) {
                    mode = Mode::ABY;
                }
                set(t, opcode | 3, COMBO[ai], mode);
            }
        }
    }
    // The jams, and the undocumented opcodes that no pattern gives.
    for (const int opcode : {0x02, 0x12, 0x22, 0x32, 0x42, 0x52, 0x62, 0x72, 0x92, 0xB2, 0xD2, 0xF2}) {
        set(t, opcode, Op::JAM, Mode::IMP, 2);
    }
    set(t, 0x89, Op::NOP, Mode::IMM);
    set(t, 0xA2, Op::LDX, Mode::IMM);
    for (int opcode : {0x80, 0x82, 0xC2, 0xE2}) {
        set(t, opcode, Op::NOP, Mode::IMM);
    }
    for (int opcode : {0x1A, 0x3A, 0x5A, 0x7A, 0xDA, 0xFA, 0xEA}) {
        set(t, opcode, Op::NOP, Mode::IMP, 2);
    }
    for (int opcode : {0x04, 0x44, 0x64}) {
        set(t, opcode, Op::NOP, Mode::ZP);
    }
    for (int opcode : {0x14, 0x34, 0x54, 0x74, 0xD4, 0xF4}) {
        set(t, opcode, Op::NOP, Mode::ZPX);
    }
    set(t, 0x0C, Op::NOP, Mode::ABS);
    for (int opcode : {0x1C, 0x3C, 0x5C, 0x7C, 0xDC, 0xFC}) {
        set(t, opcode, Op::NOP, Mode::ABX);
    }
    set(t, 0x0B, Op::ANC, Mode::IMM);
    set(t, 0x2B, Op::ANC, Mode::IMM);
    set(t, 0x4B, Op::ALR, Mode::IMM);
    set(t, 0x6B, Op::ARR, Mode::IMM);
    set(t, 0x8B, Op::XAA, Mode::IMM);
    set(t, 0xAB, Op::LAX, Mode::IMM);
    set(t, 0xCB, Op::AXS, Mode::IMM);
    set(t, 0xEB, Op::SBC, Mode::IMM);
    set(t, 0x93, Op::AHX, Mode::IZY);
    set(t, 0x9F, Op::AHX, Mode::ABY);
    set(t, 0x9B, Op::TAS, Mode::ABY);
    set(t, 0x9C, Op::SHY, Mode::ABX);
    set(t, 0x9E, Op::SHX, Mode::ABY);
    set(t, 0xBB, Op::LAS, Mode::ABY);
    // Column 00: control, BIT and the Y and X loads, stores and compares.
    set(t, 0x00, Op::BRK, Mode::IMP, 7);
    set(t, 0x20, Op::JSR, Mode::ABS, 6);
    set(t, 0x40, Op::RTI, Mode::IMP, 6);
    set(t, 0x60, Op::RTS, Mode::IMP, 6);
    set(t, 0x4C, Op::JMP, Mode::ABS, 3);
    set(t, 0x6C, Op::JMPI, Mode::IND, 5);
    set(t, 0x24, Op::BIT, Mode::ZP);
    set(t, 0x2C, Op::BIT, Mode::ABS);
    set(t, 0x84, Op::STY, Mode::ZP);
    set(t, 0x8C, Op::STY, Mode::ABS);
    set(t, 0x94, Op::STY, Mode::ZPX);
    set(t, 0xA0, Op::LDY, Mode::IMM);
    set(t, 0xA4, Op::LDY, Mode::ZP);
    set(t, 0xAC, Op::LDY, Mode::ABS);
    set(t, 0xB4, Op::LDY, Mode::ZPX);
    set(t, 0xBC, Op::LDY, Mode::ABX);
    set(t, 0xC0, Op::CPY, Mode::IMM);
    set(t, 0xC4, Op::CPY, Mode::ZP);
    set(t, 0xCC, Op::CPY, Mode::ABS);
    set(t, 0xE0, Op::CPX, Mode::IMM);
    set(t, 0xE4, Op::CPX, Mode::ZP);
    set(t, 0xEC, Op::CPX, Mode::ABS);
    constexpr std::array<Op, 8> BRANCHES{Op::BPL, Op::BMI, Op::BVC, Op::BVS, Op::BCC, Op::BCS, Op::BNE, Op::BEQ};
    for (std::size_t i = 0; i < BRANCHES.size(); ++i) {
        set(t, static_cast<int>(0x10 + 0x20 * i), BRANCHES[i], Mode::REL, 2);
    }
    const std::array<std::pair<int, Op>, 22> implied{{
        {0x08, Op::PHP}, {0x28, Op::PLP}, {0x48, Op::PHA}, {0x68, Op::PLA}, {0x18, Op::CLC}, {0x38, Op::SEC},
        {0x58, Op::CLI}, {0x78, Op::SEI}, {0xB8, Op::CLV}, {0xD8, Op::CLD}, {0xF8, Op::SED}, {0xAA, Op::TAX},
        {0x8A, Op::TXA}, {0xA8, Op::TAY}, {0x98, Op::TYA}, {0xBA, Op::TSX}, {0x9A, Op::TXS}, {0xE8, Op::INX},
        {0xCA, Op::DEX}, {0xC8, Op::INY}, {0x88, Op::DEY}, {0xEA, Op::NOP},
    }};
    for (const auto& [opcode, op] : implied) {
        const bool stack = op == Op::PHP || op == Op::PHA;
        const bool pull = op == Op::PLP || op == Op::PLA;
        set(t, opcode, op, Mode::IMP, stack ? 3 : pull ? 4 : 2);
    }
    return t;
}

constexpr Table TABLE = makeTable();

}  // namespace

void Mos6502::push(std::uint8_t value) {
    bus_.write(static_cast<std::uint16_t>(0x100 | regs_.s), value);
    --regs_.s;
}

std::uint8_t Mos6502::pull() {
    ++regs_.s;
    return read(static_cast<std::uint16_t>(0x100 | regs_.s));
}

void Mos6502::adc(std::uint8_t value) {
    const unsigned sum = unsigned{regs_.a} + value + (regs_.p & Mos6502Flags::C);
    const auto result = static_cast<std::uint8_t>(sum);
    setFlag(Mos6502Flags::C, sum > 0xFF);
    setFlag(Mos6502Flags::V, ((regs_.a ^ result) & (value ^ result) & 0x80) != 0);
    regs_.a = result;
    setZn(result);
}

void Mos6502::compare(std::uint8_t reg, std::uint8_t value) {
    setFlag(Mos6502Flags::C, reg >= value);
    setZn(static_cast<std::uint8_t>(reg - value));
}

std::uint8_t Mos6502::asl(std::uint8_t value) {
    setFlag(Mos6502Flags::C, (value & 0x80) != 0);
    const auto result = static_cast<std::uint8_t>(value << 1);
    setZn(result);
    return result;
}

std::uint8_t Mos6502::lsr(std::uint8_t value) {
    setFlag(Mos6502Flags::C, (value & 1) != 0);
    const auto result = static_cast<std::uint8_t>(value >> 1);
    setZn(result);
    return result;
}

std::uint8_t Mos6502::rol(std::uint8_t value) {
    const auto result = static_cast<std::uint8_t>(value << 1 | (regs_.p & Mos6502Flags::C));
    setFlag(Mos6502Flags::C, (value & 0x80) != 0);
    setZn(result);
    return result;
}

std::uint8_t Mos6502::ror(std::uint8_t value) {
    const auto result = static_cast<std::uint8_t>(value >> 1 | (regs_.p & Mos6502Flags::C) << 7);
    setFlag(Mos6502Flags::C, (value & 1) != 0);
    setZn(result);
    return result;
}

int Mos6502::branch(bool taken) {
    const auto offset = static_cast<std::int8_t>(fetch());
    if (!taken) {
        return 2;
    }
    const auto target = static_cast<std::uint16_t>(regs_.pc + offset);
    const int cycles = (target & 0xFF00) != (regs_.pc & 0xFF00) ? 4 : 3;
    regs_.pc = target;
    return cycles;
}

int Mos6502::interrupt() {
    if ((regs_.p & Mos6502Flags::I) != 0 || regs_.jammed != 0) {
        return 0;
    }
    push(static_cast<std::uint8_t>(regs_.pc >> 8));
    push(static_cast<std::uint8_t>(regs_.pc));
    push(static_cast<std::uint8_t>((regs_.p | Mos6502Flags::U) & ~Mos6502Flags::B));
    regs_.p |= Mos6502Flags::I;
    regs_.pc = read16(0xFFFE);
    return 7;
}

int Mos6502::step() {
    if (regs_.jammed != 0) {
        return 2;
    }
    const Entry& e = TABLE[fetch()];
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
            address = read16Wrapped(static_cast<std::uint8_t>(fetch() + regs_.x));
            break;
        case Mode::IZY:
            address = indexed(read16Wrapped(fetch()), regs_.y);
            break;
    }
    const auto load = [&] { return read(address); };
    const auto store = [&](std::uint8_t value) { bus_.write(address, value); };
    // A read-modify-write: the operand (the accumulator, or memory, written back twice as the 6502 does).
    const auto modify = [&](auto&& change) {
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
            adc(static_cast<std::uint8_t>(~modify([](std::uint8_t v) { return static_cast<std::uint8_t>(v + 1); })));
            break;
        case Op::BIT: {
            const std::uint8_t value = load();
            setFlag(F::Z, (regs_.a & value) == 0);
            regs_.p = static_cast<std::uint8_t>((regs_.p & ~(F::N | F::V)) | (value & (F::N | F::V)));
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
            regs_.p = static_cast<std::uint8_t>((pull() | F::U) & ~F::B);
            const std::uint8_t low = pull();
            regs_.pc = static_cast<std::uint16_t>(low | pull() << 8);
            break;
        }
        case Op::BRK: {
            const auto back = static_cast<std::uint16_t>(regs_.pc + 1);
            push(static_cast<std::uint8_t>(back >> 8));
            push(static_cast<std::uint8_t>(back));
            push(regs_.p | F::B | F::U);
            regs_.p |= F::I;
            regs_.pc = read16(0xFFFE);
            break;
        }
        case Op::PHP:
            push(regs_.p | F::B | F::U);
            break;
        case Op::PLP:
            regs_.p = static_cast<std::uint8_t>((pull() | F::U) & ~F::B);
            break;
        case Op::PHA:
            push(regs_.a);
            break;
        case Op::PLA:
            regs_.a = pull();
            setZn(regs_.a);
            break;
        case Op::BPL:
            cycles = branch((regs_.p & F::N) == 0);
            break;
        case Op::BMI:
            cycles = branch((regs_.p & F::N) != 0);
            break;
        case Op::BVC:
            cycles = branch((regs_.p & F::V) == 0);
            break;
        case Op::BVS:
            cycles = branch((regs_.p & F::V) != 0);
            break;
        case Op::BCC:
            cycles = branch((regs_.p & F::C) == 0);
            break;
        case Op::BCS:
            cycles = branch((regs_.p & F::C) != 0);
            break;
        case Op::BNE:
            cycles = branch((regs_.p & F::Z) == 0);
            break;
        case Op::BEQ:
            cycles = branch((regs_.p & F::Z) != 0);
            break;
        case Op::CLC:
            setFlag(F::C, false);
            break;
        case Op::SEC:
            setFlag(F::C, true);
            break;
        case Op::CLI:
            setFlag(F::I, false);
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
            break;
        case Op::ANC:
            regs_.a &= load();
            setZn(regs_.a);
            setFlag(F::C, (regs_.a & 0x80) != 0);
            break;
        case Op::ALR:
            regs_.a = lsr(regs_.a & load());
            break;
        case Op::ARR: {
            regs_.a &= load();
            regs_.a = static_cast<std::uint8_t>(regs_.a >> 1 | (regs_.p & F::C) << 7);
            setZn(regs_.a);
            setFlag(F::C, (regs_.a & 0x40) != 0);
            setFlag(F::V, (((regs_.a >> 6) ^ (regs_.a >> 5)) & 1) != 0);
            break;
        }
        case Op::AXS: {
            const std::uint8_t value = load();
            const std::uint8_t both = regs_.a & regs_.x;
            setFlag(F::C, both >= value);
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

}  // namespace orv::machines::nes
