/*
 * Checks the Z80 from outside: programs are written as bytes into a fake bus's memory, registers
 * are set through registers(), and step(), run() or interrupt() is called. Registers, memory,
 * T-states and, in the paged tests, the log of bus accesses are then compared with expected
 * values. The first tests run on a flat 64 KiB bus, and set up memory and registers before the
 * first step. The last ones turn on the direct read and write pages and run the same program
 * twice, under run() and through step(), so that stepping serves as the reference for the faster
 * path. Tables of cases carry most of the expectations, and a fresh CPU and bus per case keep one
 * case's state out of the next.
 */
#include "machines/z80/Z80.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace orv::machines::z80 {
namespace {

using F = Z80Flags;

// 64 KiB of RAM; every port reads `portValue` and every OUT is logged.
class FlatBus final : public Z80Bus {
  public:
    // The 16-bit address covers exactly the 0x10000 bytes of `memory`, so no index can fall
    // outside it. Z80Test's flat-bus tests set no pages, so the CPU's reads arrive here.
    std::uint8_t read(std::uint16_t address) override { return memory[address]; }
    void write(std::uint16_t address, std::uint8_t value) override { memory[address] = value; }
    std::uint8_t in(std::uint16_t port) override {
        lastInPort = port;
        return portValue;
    }
    void out(std::uint16_t port, std::uint8_t value) override { outs.emplace_back(port, value); }

    // Zeroed, so bytes a test does not set read as 0x00: a NOP as an opcode, and the low byte of
    // the return address in cases such as RET NZ, which pokes 0x50 at 0x8001 and expects PC at
    // 0x5000.
    std::array<std::uint8_t, 0x10000> memory{};
    // With bit 7 alone set, IN D,(C) must set S and leave PV clear, one set bit being odd parity;
    // with the carry kept, F comes out as 0x81.
    std::uint8_t portValue = 0x80;
    std::uint16_t lastInPort = 0;
    std::vector<std::pair<std::uint16_t, std::uint8_t>> outs;
};

// Register values of a case; -1 leaves a register as it is (before) or unchecked (after).
struct Regs {
    // Plain ints, so that -1 lies outside every 8-bit and 16-bit register value and 0 stays usable
    // as a real value. The cases name these fields with designated initializers, which must follow
    // the declaration order: `f` comes before `bc`, for example.
    int a = -1, f = -1, bc = -1, de = -1, hl = -1, ix = -1, iy = -1, sp = -1, pc = -1, wz = -1;
};

// Used in both directions: a byte to put into memory before the step, or a byte expected there
// after it.
struct Poke {
    std::uint16_t address;
    std::uint8_t value;
};

// Filled by position, so the order of the fields is part of the table's format. An empty `{}` for
// a Regs leaves all registers alone or unchecked, and an empty poke list does the same for memory.
struct Case {
    const char* name;
    std::vector<std::uint8_t> code;  // placed at 0x0000, where PC starts
    Regs before;
    std::vector<Poke> memoryBefore;
    Regs after;
    std::vector<Poke> memoryAfter;
    // T-states of the single step() call, any prefix bytes included.
    int cycles;
};

// Lays the named registers over whatever the record holds, so a caller resets the record first and
// applies the case last. BC, DE and HL are given as 16-bit values but stored as halves.
void apply(Z80Registers& r, const Regs& v) {
    // Splits a pair into its registers, or skips both halves on -1: 0x0210 for BC gives B = 0x02
    // and C = 0x10.
    auto set16 = [](int value, std::uint8_t& high, std::uint8_t& low) {
        if (value >= 0) {
            high = static_cast<std::uint8_t>(value >> 8);
            low = static_cast<std::uint8_t>(value);
        }
    };
    if (v.a >= 0)
        r.a = static_cast<std::uint8_t>(v.a);
    if (v.f >= 0)
        r.f = static_cast<std::uint8_t>(v.f);
    set16(v.bc, r.b, r.c);
    set16(v.de, r.d, r.e);
    set16(v.hl, r.h, r.l);
    if (v.ix >= 0)
        r.ix = static_cast<std::uint16_t>(v.ix);
    if (v.iy >= 0)
        r.iy = static_cast<std::uint16_t>(v.iy);
    if (v.sp >= 0)
        r.sp = static_cast<std::uint16_t>(v.sp);
    if (v.pc >= 0)
        r.pc = static_cast<std::uint16_t>(v.pc);
    if (v.wz >= 0)
        r.wz = static_cast<std::uint16_t>(v.wz);
}

// Compares only the registers a case names; the alternate set, I, R and the interrupt state are
// not looked at here. EXPECT rather than ASSERT lets one failing case report all its wrong
// registers at once.
void expectRegs(const Z80Registers& r, const Regs& v) {
    auto check = [](int expected, int actual, const char* name) {
        if (expected >= 0) {
            EXPECT_EQ(actual, expected) << name;
        }
    };
    check(v.a, r.a, "A");
    check(v.f, r.f, "F");
    // The halves are promoted to int before the shift, and << binds tighter than |, so B = 0x12
    // and C = 0x34 compare as 0x1234.
    check(v.bc, r.b << 8 | r.c, "BC");
    check(v.de, r.d << 8 | r.e, "DE");
    check(v.hl, r.h << 8 | r.l, "HL");
    check(v.ix, r.ix, "IX");
    check(v.iy, r.iy, "IY");
    check(v.sp, r.sp, "SP");
    check(v.pc, r.pc, "PC");
    check(v.wz, r.wz, "WZ");
}

// The CPU keeps a reference to the bus, so `bus` is declared first: it is built before `z80` and
// destroyed after it. A copy of this struct would leave the copied CPU tied to the old bus.
struct Cpu {
    FlatBus bus;
    Z80 z80{bus};
    Cpu() {
        Z80Registers& r = z80.registers();
        // Starts from the record's defaults, which hold 0xFF in A and F and 0xFFFF in IX, IY and
        // SP, then clears what the tables count on: with F = 0 the conditions NZ, NC, PO and P
        // hold. PC is 0 by default, where load() puts code unless told otherwise.
        r = Z80Registers{};
        r.a = 0;
        r.f = 0;
        r.sp = 0x8000;
        r.ix = 0;
        r.iy = 0;
    }
    // Writes straight into the bus's array, without the CPU taking part. Neither PC nor any other
    // register changes, so code loaded elsewhere has to be reached by a jump, a call or an
    // interrupt.
    void load(const std::vector<std::uint8_t>& code, std::uint16_t at = 0) {
        for (std::size_t i = 0; i < code.size(); ++i) {
            // The cast wraps an address past 0xFFFF round to 0, as the CPU's own 16-bit addresses
            // do, and keeps the index inside the array.
            bus.memory[static_cast<std::uint16_t>(at + i)] = code[i];
        }
    }
};

// Runs each table row as one step() on a fresh CPU. A prefixed instruction is one step however
// many prefixes it has, while a repeating block instruction does one round per step, which is why
// LDIR with BC = 2 is expected to end with BC = 1 and PC back at 0.
TEST(Z80Test, EveryOpcodeGroupGivesItsResultFlagsAndCycles) {
    // Example of an F value: 0x7F + 0x01 = 0x80 sets S (0x80), H (0x10, the carry out of bit 3)
    // and PV (0x04, overflow), together 0x94. For LDI and LDD, flag 3 is bit 3 of A + value but
    // flag 5 is its bit 1: in the LDD row 0x20 + 0x0A = 0x2A has both set, giving 0x28, with PV
    // clear because BC has reached 0.
    const std::vector<Case> cases{
        // 8-bit arithmetic and logic; F shows S Z Y H X PV N C, bits 5 and 3 included.
        {"ADD A,B overflow", {0x80}, {.a = 0x7F, .bc = 0x0100}, {}, {.a = 0x80, .f = 0x94}, {}, 4},
        {"ADC A,n carry in", {0xCE, 0x00}, {.a = 0xFF, .f = F::C}, {}, {.a = 0x00, .f = 0x51}, {}, 7},
        {"SUB (HL) borrow", {0x96}, {.a = 0x10, .hl = 0x8000}, {{0x8000, 0x20}}, {.a = 0xF0, .f = 0xA3}, {}, 7},
        {"SBC A,C overflow", {0x99}, {.a = 0x80, .f = F::C, .bc = 0x0001}, {}, {.a = 0x7E, .f = 0x3E}, {}, 4},
        {"AND n", {0xE6, 0x3C}, {.a = 0xF0}, {}, {.a = 0x30, .f = 0x34}, {}, 7},
        {"XOR A", {0xAF}, {.a = 0x5A, .f = 0xFF}, {}, {.a = 0x00, .f = 0x44}, {}, 4},
        {"OR (IX+d)", {0xDD, 0xB6, 0x05}, {.a = 0x80, .ix = 0x8000}, {{0x8005, 0x0F}}, {.a = 0x8F, .f = 0x88}, {}, 19},
        {"CP n: bits 3 and 5 from the operand", {0xFE, 0x28}, {.a = 0x40}, {}, {.a = 0x40, .f = 0x3A}, {}, 7},
        {"INC (HL) keeps C", {0x34}, {.f = F::C, .hl = 0x8000}, {{0x8000, 0x7F}}, {.f = 0x95}, {{0x8000, 0x80}}, 11},
        {"DEC B", {0x05}, {.bc = 0x0000}, {}, {.f = 0xBA, .bc = 0xFF00}, {}, 4},
        {"INC IXH (undocumented)", {0xDD, 0x24}, {.ix = 0x12FF}, {}, {.f = 0x00, .ix = 0x13FF}, {}, 8},
        {"LD IYL,n (undocumented)", {0xFD, 0x2E, 0x99}, {.iy = 0x1234}, {}, {.iy = 0x1299}, {}, 11},
        {"DEC (IY+d)", {0xFD, 0x35, 0xFE}, {.iy = 0x8002}, {{0x8000, 0x01}}, {.f = 0x42}, {{0x8000, 0x00}}, 23},
        {"DAA", {0x27}, {.a = 0x3C}, {}, {.a = 0x42, .f = 0x14}, {}, 4},
        {"CPL", {0x2F}, {.a = 0x5A}, {}, {.a = 0xA5, .f = 0x32}, {}, 4},
        {"SCF", {0x37}, {.a = 0x28, .f = 0xC4}, {}, {.f = 0xED}, {}, 4},
        {"CCF", {0x3F}, {.a = 0x00, .f = F::C}, {}, {.f = 0x10}, {}, 4},
        {"RLCA", {0x07}, {.a = 0x81, .f = 0xC4}, {}, {.a = 0x03, .f = 0xC5}, {}, 4},
        {"RRA", {0x1F}, {.a = 0x01}, {}, {.a = 0x00, .f = 0x01}, {}, 4},
        {"NEG", {0xED, 0x44}, {.a = 0x80}, {}, {.a = 0x80, .f = 0x87}, {}, 8},
        {"NEG mirror ED 4C", {0xED, 0x4C}, {.a = 0x01}, {}, {.a = 0xFF, .f = 0xBB}, {}, 8},
        // 16-bit arithmetic.
        {"ADD HL,DE half carry",
         {0x19},
         {.f = 0xC4, .de = 0x0001, .hl = 0x0FFF},
         {},
         {.f = 0xD4, .hl = 0x1000},
         {},
         11},
        {"ADD IX,IX", {0xDD, 0x29}, {.ix = 0x8800}, {}, {.f = 0x11, .ix = 0x1000}, {}, 15},
        {"ADC HL,BC overflow", {0xED, 0x4A}, {.f = F::C, .bc = 0, .hl = 0x7FFF}, {}, {.f = 0x94, .hl = 0x8000}, {}, 15},
        {"SBC HL,DE borrow", {0xED, 0x52}, {.de = 1, .hl = 0}, {}, {.f = 0xBB, .hl = 0xFFFF}, {}, 15},
        {"INC BC", {0x03}, {.f = 0x00, .bc = 0xFFFF}, {}, {.f = 0x00, .bc = 0x0000}, {}, 6},
        {"DEC IY", {0xFD, 0x2B}, {.iy = 0}, {}, {.iy = 0xFFFF}, {}, 10},
        // Rotations, shifts and bits.
        {"RLC (HL)", {0xCB, 0x06}, {.hl = 0x8000}, {{0x8000, 0x80}}, {.f = 0x01}, {{0x8000, 0x01}}, 15},
        {"SLL B (undocumented)", {0xCB, 0x30}, {.bc = 0x8000}, {}, {.f = 0x01, .bc = 0x0100}, {}, 8},
        {"SRA A", {0xCB, 0x2F}, {.a = 0x81}, {}, {.a = 0xC0, .f = 0x85}, {}, 8},
        {"BIT 7,H", {0xCB, 0x7C}, {.hl = 0x8000}, {}, {.f = 0x90}, {}, 8},
        {"BIT 0,(HL): bits 3 and 5 from WZ",
         {0xCB, 0x46},
         {.f = F::C, .hl = 0x8000, .wz = 0x2800},
         {{0x8000, 0xFE}},
         {.f = 0x7D},
         {},
         12},
        {"BIT 3,(IX+d): bits 3 and 5 from the address",
         {0xDD, 0xCB, 0x02, 0x5E},
         {.ix = 0x2FFE},
         {{0x3000, 0x08}},
         {.f = 0x30},
         {},
         20},
        {"SET 4,(IY-1)", {0xFD, 0xCB, 0xFF, 0xE6}, {.iy = 0x8001}, {}, {}, {{0x8000, 0x10}}, 23},
        {"RES 0,(IX+0),B (undocumented copy)",
         {0xDD, 0xCB, 0x00, 0x80},
         {.bc = 0, .ix = 0x8000},
         {{0x8000, 0xFF}},
         {.bc = 0xFE00},
         {{0x8000, 0xFE}},
         23},
        {"RL (IX+1),L (undocumented copy)",
         {0xDD, 0xCB, 0x01, 0x15},
         {.f = F::C, .hl = 0, .ix = 0x7FFF},
         {{0x8000, 0x40}},
         {.f = 0x84, .hl = 0x0081},
         {{0x8000, 0x81}},
         23},
        {"RLD",
         {0xED, 0x6F},
         {.a = 0x7A, .hl = 0x8000},
         {{0x8000, 0x31}},
         {.a = 0x73, .f = 0x20},
         {{0x8000, 0x1A}},
         18},
        {"RRD",
         {0xED, 0x67},
         {.a = 0x84, .hl = 0x8000},
         {{0x8000, 0x20}},
         {.a = 0x80, .f = 0x80},
         {{0x8000, 0x42}},
         18},
        // Loads and exchanges.
        {"LD B,C", {0x41}, {.bc = 0x0012}, {}, {.bc = 0x1212}, {}, 4},
        {"LD (HL),n", {0x36, 0x5A}, {.hl = 0x8000}, {}, {}, {{0x8000, 0x5A}}, 10},
        {"LD H,(IX+d) loads H itself",
         {0xDD, 0x66, 0x01},
         {.hl = 0, .ix = 0x7FFF},
         {{0x8000, 0x77}},
         {.hl = 0x7700, .ix = 0x7FFF},
         {},
         19},
        {"LD (IX+d),L stores L itself", {0xDD, 0x75, 0x00}, {.hl = 0x0042, .ix = 0x8000}, {}, {}, {{0x8000, 0x42}}, 19},
        {"LD (IX+d),n", {0xDD, 0x36, 0x01, 0x99}, {.ix = 0x7FFF}, {}, {}, {{0x8000, 0x99}}, 19},
        {"LD IXH,IXL (undocumented)", {0xDD, 0x65}, {.ix = 0x1234}, {}, {.ix = 0x3434}, {}, 8},
        {"LD A,(nn)", {0x3A, 0x00, 0x80}, {}, {{0x8000, 0x66}}, {.a = 0x66, .wz = 0x8001}, {}, 13},
        {"LD (nn),A", {0x32, 0x00, 0x80}, {.a = 0x12}, {}, {.wz = 0x1201}, {{0x8000, 0x12}}, 13},
        {"LD A,(BC)", {0x0A}, {.bc = 0x8000}, {{0x8000, 0x3C}}, {.a = 0x3C}, {}, 7},
        {"LD (DE),A", {0x12}, {.a = 0x3C, .de = 0x8000}, {}, {}, {{0x8000, 0x3C}}, 7},
        {"LD HL,(nn)", {0x2A, 0x00, 0x80}, {}, {{0x8000, 0x34}, {0x8001, 0x12}}, {.hl = 0x1234}, {}, 16},
        {"LD (nn),IY", {0xFD, 0x22, 0x00, 0x80}, {.iy = 0xBEEF}, {}, {}, {{0x8000, 0xEF}, {0x8001, 0xBE}}, 20},
        {"LD (nn),SP (ED)", {0xED, 0x73, 0x00, 0x90}, {.sp = 0x1234}, {}, {}, {{0x9000, 0x34}, {0x9001, 0x12}}, 20},
        {"LD DE,(nn) (ED)", {0xED, 0x5B, 0x00, 0x80}, {}, {{0x8000, 0x78}, {0x8001, 0x56}}, {.de = 0x5678}, {}, 20},
        {"LD IX,nn", {0xDD, 0x21, 0x34, 0x12}, {}, {}, {.ix = 0x1234}, {}, 14},
        {"LD SP,IX", {0xDD, 0xF9}, {.ix = 0x4000}, {}, {.sp = 0x4000}, {}, 10},
        {"LD SP,HL", {0xF9}, {.hl = 0x4000}, {}, {.sp = 0x4000}, {}, 6},
        {"PUSH BC", {0xC5}, {.bc = 0x1234, .sp = 0x8002}, {}, {.sp = 0x8000}, {{0x8000, 0x34}, {0x8001, 0x12}}, 11},
        {"POP AF",
         {0xF1},
         {.sp = 0x8000},
         {{0x8000, 0xD7}, {0x8001, 0x42}},
         {.a = 0x42, .f = 0xD7, .sp = 0x8002},
         {},
         10},
        {"PUSH IX",
         {0xDD, 0xE5},
         {.ix = 0xABCD, .sp = 0x8002},
         {},
         {.sp = 0x8000},
         {{0x8000, 0xCD}, {0x8001, 0xAB}},
         15},
        {"EX (SP),HL",
         {0xE3},
         {.hl = 0x5678, .sp = 0x8000},
         {{0x8000, 0x34}, {0x8001, 0x12}},
         {.hl = 0x1234},
         {{0x8000, 0x78}, {0x8001, 0x56}},
         19},
        {"EX (SP),IX",
         {0xDD, 0xE3},
         {.ix = 0x5678, .sp = 0x8000},
         {{0x8000, 0x34}, {0x8001, 0x12}},
         {.ix = 0x1234},
         {{0x8000, 0x78}, {0x8001, 0x56}},
         23},
        {"EX DE,HL ignores a prefix",
         {0xDD, 0xEB},
         {.de = 1, .hl = 2, .ix = 3},
         {},
         {.de = 2, .hl = 1, .ix = 3},
         {},
         8},
        // Jumps, calls and returns; F is 0, so NZ, NC, PO and P hold and Z, C, PE and M do not.
        {"JR forward", {0x18, 0x10}, {}, {}, {.pc = 0x12, .wz = 0x12}, {}, 12},
        {"JR Z not taken", {0x28, 0x10}, {}, {}, {.pc = 0x02}, {}, 7},
        {"JR NZ back", {0x20, 0xFE}, {}, {}, {.pc = 0x00}, {}, 12},
        {"DJNZ taken", {0x10, 0x05}, {.bc = 0x0200}, {}, {.bc = 0x0100, .pc = 0x07}, {}, 13},
        {"DJNZ falls through", {0x10, 0x05}, {.bc = 0x0100}, {}, {.bc = 0x0000, .pc = 0x02}, {}, 8},
        {"JP nn", {0xC3, 0x34, 0x12}, {}, {}, {.pc = 0x1234}, {}, 10},
        {"JP PE not taken", {0xEA, 0x34, 0x12}, {}, {}, {.pc = 0x0003, .wz = 0x1234}, {}, 10},
        {"JP (IY)", {0xFD, 0xE9}, {.iy = 0x4321}, {}, {.pc = 0x4321}, {}, 8},
        {"CALL nn",
         {0xCD, 0x00, 0x40},
         {.sp = 0x8002},
         {},
         {.sp = 0x8000, .pc = 0x4000},
         {{0x8000, 0x03}, {0x8001, 0x00}},
         17},
        {"CALL C not taken", {0xDC, 0x00, 0x40}, {.sp = 0x8002}, {}, {.sp = 0x8002, .pc = 0x0003}, {}, 10},
        {"RET", {0xC9}, {.sp = 0x8000}, {{0x8000, 0x00}, {0x8001, 0x50}}, {.sp = 0x8002, .pc = 0x5000}, {}, 10},
        {"RET NZ taken", {0xC0}, {.sp = 0x8000}, {{0x8001, 0x50}}, {.pc = 0x5000}, {}, 11},
        {"RET M not taken", {0xF8}, {.sp = 0x8000}, {}, {.sp = 0x8000, .pc = 0x0001}, {}, 5},
        {"RETI", {0xED, 0x4D}, {.sp = 0x8000}, {{0x8001, 0x50}}, {.pc = 0x5000}, {}, 14},
        {"RST 28h", {0xEF}, {.sp = 0x8002}, {}, {.pc = 0x0028}, {{0x8000, 0x01}}, 11},
        // Input and output.
        {"IN A,(n)", {0xDB, 0xA2}, {.a = 0x12}, {}, {.a = 0x80, .wz = 0x12A3}, {}, 11},
        {"IN D,(C) flags", {0xED, 0x50}, {.f = F::C, .bc = 0x00A2}, {}, {.f = 0x81, .de = 0x8000}, {}, 12},
        {"IN F,(C) (undocumented)", {0xED, 0x70}, {.bc = 0x00A2}, {}, {.f = 0x80}, {}, 12},
        {"ED no-op", {0xED, 0x00}, {.a = 0x12, .f = 0x34}, {}, {.a = 0x12, .f = 0x34, .pc = 2}, {}, 8},
        {"DD before an opcode without HL", {0xDD, 0x04}, {.bc = 0x0100}, {}, {.bc = 0x0200, .pc = 2}, {}, 8},
        {"DD DD: the last prefix counts", {0xDD, 0xFD, 0x21, 0x34, 0x12}, {}, {}, {.ix = 0, .iy = 0x1234}, {}, 18},
        // Block instructions, one pass.
        {"LDI",
         {0xED, 0xA0},
         {.a = 0, .f = 0xC1, .bc = 2, .de = 0x9000, .hl = 0x8000},
         {{0x8000, 0x11}},
         {.f = 0xC5, .bc = 1, .de = 0x9001, .hl = 0x8001},
         {{0x9000, 0x11}},
         16},
        {"LDD: bits 3 and 5 from A + value",
         {0xED, 0xA8},
         {.a = 0x20, .bc = 1, .de = 0x9000, .hl = 0x8000},
         {{0x8000, 0x0A}},
         {.f = 0x28, .bc = 0, .de = 0x8FFF, .hl = 0x7FFF},
         {{0x9000, 0x0A}},
         16},
        {"LDIR repeats", {0xED, 0xB0}, {.bc = 2, .de = 0x9000, .hl = 0x8000}, {}, {.bc = 1, .pc = 0}, {}, 21},
        {"CPI match", {0xED, 0xA1}, {.a = 0x10, .bc = 1, .hl = 0x8000}, {{0x8000, 0x10}}, {.f = 0x42, .bc = 0}, {}, 16},
        {"CPIR stops on a match",
         {0xED, 0xB1},
         {.a = 0x10, .bc = 5, .hl = 0x8000},
         {{0x8000, 0x10}},
         {.bc = 4, .hl = 0x8001, .pc = 2},
         {},
         16},
        {"INI",
         {0xED, 0xA2},
         {.bc = 0x0210, .hl = 0x8000},
         {},
         {.f = 0x06, .bc = 0x0110, .hl = 0x8001},
         {{0x8000, 0x80}},
         16},
        {"OUTI",
         {0xED, 0xA3},
         {.bc = 0x0110, .hl = 0x8000},
         {{0x8000, 0xF0}},
         {.f = 0x42, .bc = 0x0010, .hl = 0x8001},
         {},
         16},
        {"OTIR repeats", {0xED, 0xB3}, {.bc = 0x0210, .hl = 0x8000}, {}, {.bc = 0x0110, .pc = 0}, {}, 21},
    };
    // The code goes in first and the pokes last, so a poke at the address of a code byte would
    // replace it; the rows keep their data at 0x2FFE and above, clear of the code at 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Cpu cpu;
        cpu.load(c.code);
        apply(cpu.z80.registers(), c.before);
        for (const Poke& poke : c.memoryBefore) {
            cpu.bus.memory[poke.address] = poke.value;
        }
        EXPECT_EQ(cpu.z80.step(), c.cycles);
        // Registers missing from `after` go unchecked, so a row that must prove a register
        // unchanged has to name it, as the CP row does with A.
        expectRegs(cpu.z80.registers(), c.after);
        for (const Poke& poke : c.memoryAfter) {
            // The address is printed in decimal, so a failure at 0x8000 reads as 32768.
            EXPECT_EQ(cpu.bus.memory[poke.address], poke.value) << "at " << poke.address;
        }
    }
}

// The T-states of every unprefixed opcode from the instruction set's timing table, with F = 0 (so NZ, NC, PO
// and P hold) and B = 0 (so DJNZ jumps); 0 marks the prefixes.
constexpr std::array<int, 256> MAIN_CYCLES{
    4,  10, 7,  6,  4,  4,  7,  4,  4,  11, 7,  6,  4,  4,  7, 4,   // 0x00
    13, 10, 7,  6,  4,  4,  7,  4,  12, 11, 7,  6,  4,  4,  7, 4,   // 0x10
    12, 10, 16, 6,  4,  4,  7,  4,  7,  11, 16, 6,  4,  4,  7, 4,   // 0x20
    12, 10, 13, 6,  11, 11, 10, 4,  7,  11, 13, 6,  4,  4,  7, 4,   // 0x30
    4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7, 4,   // 0x40
    4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7, 4,   // 0x50
    4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7, 4,   // 0x60
    7,  7,  7,  7,  7,  7,  4,  7,  4,  4,  4,  4,  4,  4,  7, 4,   // 0x70
    4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7, 4,   // 0x80
    4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7, 4,   // 0x90
    4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7, 4,   // 0xA0
    4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7, 4,   // 0xB0
    11, 10, 10, 10, 17, 11, 7,  11, 5,  10, 10, 0,  10, 17, 7, 11,  // 0xC0
    11, 10, 10, 11, 17, 11, 7,  11, 5,  4,  10, 11, 10, 0,  7, 11,  // 0xD0
    11, 10, 10, 19, 17, 11, 7,  11, 5,  4,  10, 4,  10, 0,  7, 11,  // 0xE0
    11, 10, 10, 4,  17, 11, 7,  11, 5,  6,  10, 4,  10, 0,  7, 11,  // 0xF0
};

// Measures one instruction from the Cpu defaults, with zero bytes after the given code. Operands
// are therefore 0, and a relative jump with displacement 0 still counts as taken: JR gives 12, not
// 7. DJNZ starts from B = 0, wraps to 0xFF and jumps, giving 13.
int cyclesOf(const std::vector<std::uint8_t>& code) {
    Cpu cpu;
    cpu.load(code);
    return cpu.z80.step();
}

// Times all 256 second bytes after CB, ED, DD CB and FD CB, and the unprefixed opcodes, against
// values worked out from the opcode's bit fields or read from MAIN_CYCLES. Results are left to the
// other tests.
TEST(Z80Test, EveryOpcodeOfEveryPrefixTakesItsTStates) {
    // An int counter, because a std::uint8_t would wrap from 255 to 0 and the loop would not end.
    for (int op = 0; op < 256; ++op) {
        const auto opcode = static_cast<std::uint8_t>(op);
        // CB, DD, ED and FD have no time of their own, as it depends on the byte that follows;
        // their entries of 0 are skipped here.
        if (MAIN_CYCLES[op] != 0) {
            EXPECT_EQ(cyclesOf({opcode}), MAIN_CYCLES[op]) << "opcode " << op;
        }
        // CB: 8 on a register; on (HL) 12 for BIT, 15 for the rest. DDCB and FDCB: 20 for BIT, 23 for the rest.
        const bool memory = (op & 7) == 6;
        // The top two bits choose the group and the low three the operand: 0x46 gives 1 and 6, BIT
        // 0,(HL), so 12; 0x86 gives 2 and 6, RES 0,(HL), so 15.
        const bool bit = (op >> 6) == 1;
        EXPECT_EQ(cyclesOf({0xCB, opcode}), memory ? (bit ? 12 : 15) : 8) << "CB " << op;
        // The displacement comes before the opcode here. `memory` plays no part, since these forms
        // work on (IX+d) or (IY+d) whatever the low three bits say: they only name a register for
        // the copy.
        EXPECT_EQ(cyclesOf({0xDD, 0xCB, 0x00, opcode}), bit ? 20 : 23) << "DDCB " << op;
        EXPECT_EQ(cyclesOf({0xFD, 0xCB, 0x00, opcode}), bit ? 20 : 23) << "FDCB " << op;
        // ED: the documented groups, and 8 for every unused code; the repeating block forms are in the table above.
        const int x = op >> 6;
        // The middle three bits: within ED they pick the register, the condition of a block
        // instruction (direction and repetition) or the member of a mixed column.
        const int y = (op >> 3) & 7;
        const int z = op & 7;
        // Holds for whatever the branches below leave alone, which is how the unused codes get
        // their 8 T-states.
        int ed = 8;
        if (x == 1) {
            // By column: IN and OUT through (C) take 12, SBC and ADC HL 15, the 16-bit loads
            // through (nn) 20, NEG 8, RETN and RETI 14, IM 8. The last entry is a filler, since z
            // = 7 takes the other arm below.
            constexpr std::array<int, 8> BY_Z{12, 12, 15, 20, 8, 14, 8, 0};
            ed = z == 7 ? (y < 4 ? 9 : y < 6 ? 18 : 8) : BY_Z[static_cast<std::size_t>(z)];
        } else if (x == 2 && z <= 3 && y >= 4) {
            if (y >= 6) {
                // The time of a repeating form depends on whether another round follows, 21 or 16.
                // `continue` also leaves out anything placed after the ED check for these opcodes,
                // so new checks belong above this branch.
                continue;
            }
            ed = 16;
        }
        EXPECT_EQ(cyclesOf({0xED, opcode}), ed) << "ED " << op;
    }
}

// The published DAA table: the correction by C, the high nibble, H and the low nibble, then C and H after.
struct DaaRow {
    int carry;  // -1: either
    // Both ends of a nibble range belong to it.
    int highFrom, highTo;
    // A negative value matches H set and H clear alike.
    int half;
    int lowFrom, lowTo;
    int correction;
};

// Gives the amount DAA adds, or subtracts after a subtraction. The rows do not overlap and between
// them cover every combination, so their order does not matter. For A = 0x3C with C and H clear,
// the third row matches (high 3, low 0xC) and gives 0x06; for 0x9A the row with high 9 to F and
// low A to F gives 0x66.
int daaCorrection(int carry, int high, int half, int low) {
    const std::vector<DaaRow> rows{
        {0, 0x0, 0x9, 0, 0x0, 0x9, 0x00},  {0, 0x0, 0x9, 1, 0x0, 0x9, 0x06},  {0, 0x0, 0x8, -1, 0xA, 0xF, 0x06},
        {0, 0xA, 0xF, 0, 0x0, 0x9, 0x60},  {1, 0x0, 0xF, 0, 0x0, 0x9, 0x60},  {1, 0x0, 0xF, 1, 0x0, 0x9, 0x66},
        {1, 0x0, 0xF, -1, 0xA, 0xF, 0x66}, {0, 0x9, 0xF, -1, 0xA, 0xF, 0x66}, {0, 0xA, 0xF, 1, 0x0, 0x9, 0x66},
    };
    for (const DaaRow& row : rows) {
        if (row.carry == carry && high >= row.highFrom && high <= row.highTo && (row.half < 0 || row.half == half) &&
            low >= row.lowFrom && low <= row.lowTo) {
            return row.correction;
        }
    }
    // Reports a gap in the table as a failure without ending the test; the 0 after it merely lets
    // the caller go on.
    ADD_FAILURE() << "no row";
    return 0;
}

// Covers all 2048 inputs, 256 values of A by the eight settings of C, N and H, and works out the
// expected A and F without using the CPU's code.
TEST(Z80Test, DaaFollowsThePublishedTableForEveryInput) {
    for (int a = 0; a < 256; ++a) {
        // Bit 0 is C, bit 1 is N and bit 2 is H; this packing is the test's own and is turned into
        // real F bits further down.
        for (int flags = 0; flags < 8; ++flags) {
            const int carry = flags & 1;
            const int n = (flags >> 1) & 1;
            const int half = (flags >> 2) & 1;
            const int high = a >> 4;
            const int low = a & 0x0F;
            // N is left out on purpose of the lookup: the same correction applies both ways, and N
            // decides only between adding and subtracting it.
            const int correction = daaCorrection(carry, high, half, low);
            // A carry that was set stays set. Otherwise it appears once A is above 0x99: 0x9A and
            // 0xA0 give 1, 0x99 gives 0. The ?: binds more loosely than ||, so it covers the whole
            // condition.
            const int carryAfter = carry == 1 || (high >= 0x9 && low >= 0xA) || (high >= 0xA && low <= 0x9) ? 1 : 0;
            // After an addition, H tells that adding 6 carried out of the low nibble, which takes
            // a digit of 0xA or more. After a subtraction, it tells that taking 6 away borrowed,
            // which needs H set before and a digit of at most 5.
            const int halfAfter = n == 0 ? (low >= 0xA ? 1 : 0) : (half == 1 && low <= 0x5 ? 1 : 0);
            // The cast drops the carry out of bit 7: 0x9A + 0x66 = 0x100 becomes 0x00. A negative
            // difference wraps in the same way.
            const auto result = static_cast<std::uint8_t>(n == 0 ? a + correction : a - correction);
            int parity = 0;
            for (int b = 0; b < 8; ++b) {
                // Ends as 1 for an odd number of set bits; PV is the reverse, set on even parity.
                parity ^= (result >> b) & 1;
            }
            // S and the two undocumented bits are copied from the result, and N passes through
            // unchanged. For 0x3C the result 0x42 has none of the copied bits, even parity (0x04)
            // and a half carry (0x10), so F is 0x14.
            const int expectedF = (result & (F::S | F::Y | F::X)) | (result == 0 ? F::Z : 0) | (parity ? 0 : F::PV) |
                                  (halfAfter ? F::H : 0) | (n ? F::N : 0) | (carryAfter ? F::C : 0);

            Cpu cpu;
            cpu.load({0x27});
            cpu.z80.registers().a = static_cast<std::uint8_t>(a);
            cpu.z80.registers().f = static_cast<std::uint8_t>((carry ? F::C : 0) | (n ? F::N : 0) | (half ? F::H : 0));
            cpu.z80.step();
            // ASSERT ends the test at the first wrong input, so that one mistake in DAA does not
            // print hundreds of failures.
            ASSERT_EQ(cpu.z80.registers().a, result) << "A=" << a << " flags=" << flags;
            ASSERT_EQ(cpu.z80.registers().f, expectedF) << "A=" << a << " flags=" << flags;
        }
    }
}

// Walks one sequence in each interrupt mode: EI, a refused interrupt, HALT, idling, an accepted
// interrupt and a second refusal in the handler. The order matters, as each check builds on the
// state the previous step left.
TEST(Z80Test, InterruptModesHaltAndTheEiDelay) {
    struct Mode {
        std::uint8_t im;
        // What the interrupting device puts on the data bus: in mode 0 the instruction to run
        // (0xEF is RST 28h), in mode 2 the low byte of the vector's address. Mode 1 goes to 0x0038
        // whatever it is.
        std::uint8_t busByte;
        std::uint16_t target;
        int cycles;
    };
    for (const Mode& m : {Mode{0, 0xEF, 0x0028, 13}, Mode{1, 0xFF, 0x0038, 13}, Mode{2, 0x10, 0x4567, 19}}) {
        SCOPED_TRACE(static_cast<int>(m.im));
        Cpu cpu;
        cpu.load({0xFB, 0x76, 0x00});  // EI; HALT
        // The mode 2 vector: I = 0x80 and bus byte 0x10 form the address 0x8010, whose two bytes,
        // low first, give the target 0x4567. The other modes do not read it.
        cpu.bus.memory[0x8010] = 0x67;
        cpu.bus.memory[0x8011] = 0x45;
        // The reference stays good across steps, so halted, pc and iff1 can be read through it
        // directly. Only R can lag behind, until registers() is called again; nothing here looks
        // at it.
        Z80Registers& r = cpu.z80.registers();
        r.im = m.im;
        r.i = 0x80;
        r.sp = 0x9000;
        cpu.z80.step();
        // IFF1 is already set at this point, so the refusal comes from the EI delay alone. The
        // HALT that follows ends the delay.
        EXPECT_EQ(cpu.z80.interrupt(m.busByte), 0) << "accepted right after EI";
        cpu.z80.step();
        EXPECT_EQ(r.halted, 1);
        EXPECT_EQ(cpu.z80.step(), 4) << "a halted CPU idles";
        // PC stands after the HALT at address 1 and stays there while the CPU idles; this is the
        // address the interrupt must push, so that the handler returns past the HALT.
        EXPECT_EQ(r.pc, 2);
        EXPECT_EQ(cpu.z80.interrupt(m.busByte), m.cycles);
        EXPECT_EQ(r.halted, 0);
        EXPECT_EQ(r.pc, m.target);
        EXPECT_EQ(r.iff1, 0);
        // The push takes SP from 0x9000 to 0x8FFE and stores the low byte there; the high byte at
        // 0x8FFF is not checked.
        EXPECT_EQ(cpu.bus.memory[0x8FFE], 0x02) << "the address after HALT is pushed";
        EXPECT_EQ(cpu.z80.interrupt(m.busByte), 0) << "interrupts are off in the handler";
    }
}

// An interrupt taken between two rounds of LDIR must push the address of the LDIR itself, so that
// RETI goes back to it and the copy carries on from the BC, DE and HL it had reached.
TEST(Z80Test, BlockCopyResumesAfterAnInterruptBetweenItsSteps) {
    Cpu cpu;
    // 0x0000: LDIR of 4 bytes, then HALT. 0x0038: INC IY; EI; RETI.
    cpu.load({0xED, 0xB0, 0x76});
    // EI stands directly before RETI, so its delay covers the return, and IY serves as a counter
    // of handler runs that the copy does not touch.
    cpu.load({0xFD, 0x23, 0xFB, 0xED, 0x4D}, 0x0038);
    cpu.load({1, 2, 3, 4}, 0x8000);
    Z80Registers& r = cpu.z80.registers();
    r.im = 1;
    // Set directly rather than by EI, so no delay is pending and the first interrupt can be taken
    // after the first round.
    r.iff1 = r.iff2 = 1;
    r.b = 0;
    r.c = 4;
    r.h = 0x80;
    r.l = 0x00;
    r.d = 0x90;
    r.e = 0x00;
    r.sp = 0xA000;
    int interrupts = 0;
    // The bound keeps a CPU that does not reach the HALT from hanging the test. The expected path
    // is short: four rounds, three handler runs of three instructions and the HALT.
    for (int i = 0; i < 100 && r.halted == 0; ++i) {
        const std::uint16_t before = r.pc;
        cpu.z80.step();
        // PC at 0 both before and after the step means that LDIR ran a round and will repeat. The
        // last round leaves PC at 2, so four bytes give three interrupts. A RETI also arrives at 0
        // but starts elsewhere, so no new interrupt is raised before the next round has run.
        if (before == 0 && r.pc == 0 && cpu.z80.interrupt(0xFF) != 0) {
            ++interrupts;
        }
    }
    EXPECT_EQ(interrupts, 3) << "one between each pair of the four copies";
    EXPECT_EQ(r.iy, 3);
    EXPECT_EQ(r.b << 8 | r.c, 0);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(cpu.bus.memory[0x9000 + i], i + 1);
    }
    // Three pushes by the interrupts matched by three pops by RETI.
    EXPECT_EQ(r.sp, 0xA000);
}

// Two programs in one run, where flags, stack and index addressing have to work together over many
// instructions; the answers are left in memory at 0x9000 and 0x9002.
TEST(Z80Test, RunsSmallProgramsToTheirResults) {
    // Sums the bytes 1..10 at 0x8000 into HL through a subroutine, then multiplies 13 by 11 by shifts and adds.
    Cpu cpu;
    for (int i = 0; i < 10; ++i) {
        cpu.bus.memory[0x8000 + i] = static_cast<std::uint8_t>(i + 1);
    }
    // RLA moves A's bits into the carry from the top down, and HL is doubled before each. Over the
    // bits 00001011 of 11, HL stays 0 for four rounds and then goes 13, 26, 65, 143. This program
    // takes 30 bytes, up to 0x1D, so adding more than two would run into the subroutine at 0x0020.
    cpu.load({
        0x31, 0x00, 0xF0,  // LD SP,0F000h
        0xCD, 0x20, 0x00,  // CALL sum
        0x22, 0x00, 0x90,  // LD (9000h),HL
        0x21, 0x00, 0x00,  // LD HL,0
        0x11, 0x0D, 0x00,  // LD DE,13
        0x06, 0x08,        // LD B,8
        0x3E, 0x0B,        // LD A,11
        // loop: ADD HL,HL; RLA; JR NC,skip; ADD HL,DE; skip: DJNZ loop  -- classic shift-and-add from the top bit
        0x29, 0x17, 0x30, 0x01, 0x19, 0x10, 0xF9,  //
        0x22, 0x02, 0x90,                          // LD (9002h),HL
        0x76,                                      // HALT
    });
    // B is needed twice, as the loop counter and as the zero high byte of the addend in BC, which
    // is why the counter is pushed and popped around the addition. DJNZ's 0xF4 is -12, the length
    // of the loop from PUSH BC on.
    cpu.load(
        {
            0xDD, 0x21, 0x00, 0x80,  // sum: LD IX,8000h
            0x21, 0x00, 0x00,        // LD HL,0
            0x06, 0x0A,              // LD B,10
            0xC5,                    // next: PUSH BC
            0xDD, 0x4E, 0x00,        // LD C,(IX+0)
            0x06, 0x00,              // LD B,0
            0x09,                    // ADD HL,BC
            0xDD, 0x23,              // INC IX
            0xC1,                    // POP BC
            0x10, 0xF4,              // DJNZ next
            0xC9,                    // RET
        },
        0x0020);
    long cycles = 0;
    // The step limit turns a runaway program into failed checks below instead of an endless loop.
    for (int i = 0; i < 1000 && cpu.z80.registers().halted == 0; ++i) {
        cycles += cpu.z80.step();
    }
    // LD (nn),HL stores the low byte first, and the shift binds tighter than |, so this reads the
    // word back.
    EXPECT_EQ(cpu.bus.memory[0x9000] | cpu.bus.memory[0x9001] << 8, 55);
    EXPECT_EQ(cpu.bus.memory[0x9002] | cpu.bus.memory[0x9003] << 8, 143);
    // Equal to the value LD SP loaded only if the CALL and RET and the ten PUSH and POP pairs
    // balance.
    EXPECT_EQ(cpu.z80.registers().sp, 0xF000);
    EXPECT_GT(cycles, 0);
}

// R counts opcode fetches in its low 7 bits (a prefix is a fetch of its own, a CB or ED opcode byte too, the
// displacement and the opcode after DD CB are not); bit 7 is what LD R,A put there. Read back by LD A,R, and in the
// registers between instructions.
TEST(Z80Test, RefreshCountsEveryOpcodeFetchAndKeepsBitSeven) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> between;  // run after LD R,A and before LD A,R
        // The sequences may use A and the flags freely, since LD R,A has already taken the value
        // from A and LD A,R overwrites it.
        std::uint8_t given;                 // the value LD R,A puts in R
        // Includes the two fetches of LD A,R itself, ED and 5F, counted before R is read.
        std::uint8_t read;                  // what LD A,R reads
    };
    // The first row shows the base count: 0x10 + 2 = 0x12. Two NOPs make it 4, so 0x7E wraps
    // within seven bits to 0x02 while 0xFE, with bit 7 set, gives 0x82. In the last row, LD IX,nn
    // and the DD CB instruction count two each, and with LD A,R's two that makes 6.
    const std::vector<Case> cases{
        {"nothing between", {}, 0x10, 0x12},
        {"two NOPs wrap the low bits", {0x00, 0x00}, 0x7E, 0x02},
        {"bit 7 stays through the wrap", {0x00, 0x00}, 0xFE, 0x82},
        {"a DD prefix counts", {0xDD, 0x21, 0x00, 0x80}, 0x00, 0x04},
        {"a repeated prefix counts twice", {0xDD, 0xFD, 0x21, 0x00, 0x80}, 0x00, 0x05},
        {"CB and ED count their opcode byte", {0xCB, 0x07, 0xED, 0x44}, 0x00, 0x06},
        {"DD CB counts two", {0xDD, 0x21, 0x00, 0x80, 0xDD, 0xCB, 0x00, 0x06}, 0x00, 0x06},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Cpu cpu;
        std::vector<std::uint8_t> code{0x3E, c.given, 0xED, 0x4F};  // LD A,given; LD R,A
        code.insert(code.end(), c.between.begin(), c.between.end());
        code.insert(code.end(), {0xED, 0x5F, 0x76});  // LD A,R; HALT
        cpu.load(code);
        std::int64_t clock = 0;
        // The stop address is not reached and 1000 T-states are ample for these few instructions,
        // so the run ends at the HALT.
        cpu.z80.run(clock, 1000, 0xFFFF, 0xFFFF);
        EXPECT_EQ(cpu.z80.registers().a, c.read);
        // HALT fetched once more.
        EXPECT_EQ(cpu.z80.registers().r, (c.read & 0x80) | ((c.read + 1) & 0x7F));
    }
}

// Running stops after the instruction that reaches the limit, halts, or leaves PC and SP at the stop; the clock
// moves on by each instruction's T-states, and a bus write sees the clock of its instruction's start.
TEST(Z80Test, RunStopsAtTheLimitAHaltOrTheStopAddress) {
    struct ClockedBus final : Z80Bus {
        std::array<std::uint8_t, 0x10000> memory{};
        // Must point at the clock before the first write, which reads through it; it is set below,
        // ahead of the first run().
        std::int64_t* clock = nullptr;
        std::vector<std::int64_t> writes;
        std::uint8_t read(std::uint16_t address) override { return memory[address]; }
        void write(std::uint16_t address, std::uint8_t value) override {
            // Records the time the bus sees, which must be the start of the writing instruction
            // and not its end.
            writes.push_back(*clock);
            memory[address] = value;
        }
        std::uint8_t in(std::uint16_t) override { return 0xFF; }
        void out(std::uint16_t, std::uint8_t) override {}
    };
    ClockedBus bus;
    Z80 z80{bus};
    Z80Registers& r = z80.registers();
    r = Z80Registers{};
    r.sp = 0x8000;
    // 0x0000: NOP; LD (9000h),A; CALL 0010h; HALT. 0x0010: NOP; RET.
    const std::vector<std::uint8_t> code{0x00, 0x32, 0x00, 0x90, 0xCD, 0x10, 0x00, 0x76};
    std::copy(code.begin(), code.end(), bus.memory.begin());
    bus.memory[0x10] = 0x00;
    bus.memory[0x11] = 0xC9;
    // Starts away from 0 to show that run() adds to the caller's clock and that its limit is a
    // point on that clock, not a duration.
    std::int64_t clock = 100;
    bus.clock = &clock;

    // After the NOP the clock is 104, still below 105, so LD (nn),A starts as well and runs to its
    // end at 117. A limit can thus be overshot by up to one instruction, less a T-state.
    EXPECT_FALSE(z80.run(clock, 105, 0x0007, 0x8000)) << "the limit: NOP (4), then LD (nn),A (13)";
    EXPECT_EQ(clock, 117);
    EXPECT_EQ(bus.writes, (std::vector<std::int64_t>{104}));
    // From 117 the CALL's 17 T-states lead to 134, past 118. The stop does not apply: PC is 0x0010
    // and SP is 0x7FFE.
    EXPECT_FALSE(z80.run(clock, 118, 0x0007, 0x8000)) << "CALL pushes: past the limit after it";
    EXPECT_EQ(z80.registers().pc, 0x0010);
    // Both halves of the stop must match: RET puts PC at 0x0007 and brings SP back to 0x8000, so
    // the result is true well before the limit.
    EXPECT_TRUE(z80.run(clock, 10'000, 0x0007, 0x8000)) << "NOP; RET lands on the stop";
    EXPECT_EQ(clock, 117 + 17 + 4 + 10);
    // PC and SP already match the stop on entry, but they are compared after an instruction, so
    // the HALT runs and the result is false.
    EXPECT_FALSE(z80.run(clock, 10'000, 0x0007, 0x8000)) << "HALT";
    EXPECT_EQ(z80.registers().halted, 1);
    EXPECT_EQ(clock, 117 + 17 + 4 + 10 + 4);
    // A halted CPU hands control back after one no-op instead of idling up to the limit, so a
    // caller that wants to pass the time has to do so itself.
    EXPECT_FALSE(z80.run(clock, 10'000, 0x0007, 0x8000)) << "halted: one 4-cycle no-op";
    EXPECT_EQ(clock, 117 + 17 + 4 + 10 + 8);
}

// 64 KiB the CPU reads through its read pages and writes through its write pages, but for $8000-$9FFF, whose
// writes go through the bus. Every bus write, IN and OUT is logged with the clock it sees; a write to $9FFF maps the
// first page ($0000-$1FFF) to a second bank, all HALT.
class PagedBus final : public Z80Bus {
  public:
    // The last byte of the page whose writes go through the bus, so a store here reaches write()
    // even when the other pages are written directly.
    static constexpr std::uint16_t SWITCH = 0x9FFF;
    using Event = std::tuple<char, std::uint16_t, std::uint8_t, std::int64_t>;

    // Keeps a reference, so the clock must outlive the bus and each log entry carries the time at
    // the moment of the access.
    explicit PagedBus(const std::int64_t& clock) : clock_(clock) {
        otherBank.fill(0x76);
        for (std::size_t page = 0; page < 8; ++page) {
            readPages[page] = memory.data() + page * 0x2000;
            // Page 4 covers 0x8000 to 0x9FFF; its null entry sends writes to the bus, while reads
            // of it still come straight from memory.
            writePages[page] = page == 4 ? nullptr : memory.data() + page * 0x2000;
        }
    }
    // Goes through the same table the CPU uses, so both ways of reading agree after the bank
    // switch.
    std::uint8_t read(std::uint16_t address) override { return readPages[address >> 13][address & 0x1FFF]; }
    void write(std::uint16_t address, std::uint8_t value) override {
        log.emplace_back('w', address, value, clock_);
        // Right for page 4, the one page whose writes come this way while the tables are in use.
        // The other pages may be mapped elsewhere.
        memory[address] = value;
        if (address == SWITCH) {
            // Takes effect in the middle of an instruction, so the next opcode fetch from page 0
            // must already find a HALT. Changing the write table too sends later writes below
            // 0x2000 to the second bank.
            readPages[0] = otherBank.data();
            writePages[0] = otherBank.data();
        }
    }
    std::uint8_t in(std::uint16_t port) override {
        log.emplace_back('i', port, 0, clock_);
        // The byte depends on the port and on how many accesses were logged before, this one
        // included: port 1 on an empty log gives 7 + 1 = 8. A missing, extra or reordered access
        // therefore changes the bytes read later as well as the log.
        return static_cast<std::uint8_t>(port * 7 + log.size());
    }
    void out(std::uint16_t port, std::uint8_t value) override { log.emplace_back('o', port, value, clock_); }

    std::array<std::uint8_t, 0x10000> memory{};
    std::array<std::uint8_t, 0x2000> otherBank{};
    std::array<const std::uint8_t*, 8> readPages{};
    std::array<std::uint8_t*, 8> writePages{};
    std::vector<Event> log;

  private:
    const std::int64_t& clock_;
};

// A repeating block instruction under run() gives what running it round by round through step() gives: the same
// registers (R, flags and WZ too), memory, bus accesses at the same clocks, and runs ending at the same clocks with
// the same results, wherever the limit falls; also when a round writes over the instruction, switches the page it
// lies in, reaches the stop address, or follows a prefix.
TEST(Z80Test, RepeatedBlockInstructionsUnderRunMatchTheirRoundsStepByStep) {
    // Lies in page 0, the one the switch replaces, so that a case can pull the memory from under
    // its own instruction.
    constexpr std::uint16_t AT = 0x0100;  // where the instruction lies, a HALT after it
    struct Case {
        const char* name;
        std::vector<std::uint8_t> code;
        Regs before;
        std::uint16_t stopPc = 0xFFFF;
    };
    // The source bytes run 1, 2, 3 and so on. In the case over its own opcode, the third round
    // writes 3 over the ED at 0x0100, so the next fetch must see another instruction; in the
    // switching case the fifth round hits SWITCH and page 0 turns into HALTs. CPIR finds 150 in
    // its 150th round, CPDR looks for a 0 that is not there, and BC = 0 stands for 65,536 rounds.
    const std::vector<Case> cases{
        {"LDIR within RAM", {0xED, 0xB0}, {.a = 0x35, .bc = 300, .de = 0x6000, .hl = 0x4000}},
        {"LDDR within RAM", {0xED, 0xB8}, {.bc = 300, .de = 0x7000, .hl = 0x5000}},
        {"LDIR across pages of RAM", {0xED, 0xB0}, {.bc = 300, .de = 0x3F00, .hl = 0x5F80}},
        {"LDDR across pages of RAM", {0xED, 0xB8}, {.bc = 300, .de = 0x6080, .hl = 0x4100}},
        {"LDIR on from RAM into the bus's page", {0xED, 0xB0}, {.bc = 40, .de = 0x7FF0, .hl = 0x4000}},
        {"LDDR on from the bus's page into RAM", {0xED, 0xB8}, {.bc = 40, .de = 0x8008, .hl = 0x4100}},
        {"LDIR over its own opcode", {0xED, 0xB0}, {.bc = 10, .de = 0x00FE, .hl = 0x4000}},
        {"LDIR switching its own page", {0xED, 0xB0}, {.bc = 10, .de = PagedBus::SWITCH - 4, .hl = 0x4000}},
        {"LDIR of 65,536 bytes over everything", {0xED, 0xB0}, {.bc = 0, .de = 0x4001, .hl = 0x4000}},
        {"CPIR finding its byte", {0xED, 0xB1}, {.a = 150, .f = 0x01, .bc = 500, .hl = 0x4000}},
        {"CPDR running out", {0xED, 0xB9}, {.a = 0, .bc = 300, .hl = 0x4200}},
        {"INIR", {0xED, 0xB2}, {.bc = 200 << 8 | 0x10, .hl = 0x6000}},
        {"INDR into the bus's page", {0xED, 0xBA}, {.bc = 50 << 8 | 0x20, .hl = 0x8100}},
        {"OTIR of 256", {0xED, 0xB3}, {.bc = 0x0098, .hl = 0x4000}},
        {"OTDR", {0xED, 0xBB}, {.bc = 100 << 8 | 0xA1, .hl = 0x4100}},
        {"LDIR at the stop address", {0xED, 0xB0}, {.bc = 30, .de = 0x6000, .hl = 0x4000}, AT},
        {"LDIR after a DD prefix", {0xDD, 0xED, 0xB0}, {.bc = 20, .de = 0x8000, .hl = 0x4000}},
    };
    // The order of the members matters: the bus refers to the clock and the CPU to the bus. For
    // the same reason a Machine is passed by reference and not copied.
    struct Machine {
        std::int64_t clock = 0;
        PagedBus bus{clock};
        Z80 z80{bus};
        // The result and the end time of each slice, so that the two machines are compared at
        // every pause and not just at the end.
        std::vector<std::pair<bool, std::int64_t>> runs;
    };
    const auto prepare = [](Machine& m, const Case& c) {
        for (std::size_t i = 0; i < 0x1000; ++i) {
            // Values from 1 to 200, without a 0. Repeating after 200 bytes rather than 256 makes a
            // copy that is off by a whole 256 bytes show up.
            m.bus.memory[0x4000 + i] = static_cast<std::uint8_t>(i % 200 + 1);
        }
        std::copy(c.code.begin(), c.code.end(), m.bus.memory.begin() + AT);
        m.bus.memory[AT + c.code.size()] = 0x76;
        m.z80.setReadPages(m.bus.readPages.data());
        m.z80.setWritePages(m.bus.writePages.data());
        Z80Registers& r = m.z80.registers();
        // The reset comes before `apply`, so the case's values win over the defaults and over the
        // SP and PC set here.
        r = Z80Registers{};
        r.sp = 0xF000;
        r.pc = AT;
        apply(r, c.before);
    };
    // A limit of 1 lets a single instruction through, 21 is exactly one repeating round, and the
    // others end inside a round or cover many, so the limit falls at many different points of the
    // repetition.
    const std::vector<std::int64_t> slices{1000, 1, 21, 50, 333, 4096};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine run;
        Machine stepped;
        prepare(run, c);
        prepare(stepped, c);
        // Runs until the HALT after the instruction, or one met on the way; the bound ends the
        // loop if it is not reached.
        for (std::size_t n = 0; n < 10000 && run.z80.registers().halted == 0; ++n) {
            const std::int64_t limit = run.clock + slices[n % slices.size()];
            // emplace_back takes the clock by reference and reads it when it builds the pair,
            // after run() has returned, so the end time is stored whichever argument is evaluated
            // first.
            run.runs.emplace_back(run.z80.run(run.clock, limit, c.stopPc, 0xF000), run.clock);
            // What run() does, one instruction at a time through step().
            bool stop = false;
            // The test of the limit comes last because run() executes at least one instruction
            // even when the limit is close.
            do {
                // The T-states are added after step() returns, so the bus logs the instruction's
                // start time, as it must under run().
                stepped.clock += stepped.z80.step();
                const Z80Registers& r = stepped.z80.registers();
                // Looked at before the limit, so an instruction that reaches both the stop and the
                // limit counts as a stop.
                stop = r.pc == c.stopPc && r.sp == 0xF000;
                if (stop || r.halted != 0) {
                    break;
                }
            } while (stepped.clock < limit);
            stepped.runs.emplace_back(stop, stepped.clock);
        }
        EXPECT_EQ(run.z80.registers().halted, 1);
        EXPECT_EQ(run.runs, stepped.runs);
        // Compares the whole record, R included, so the rounds run() handles by itself must also
        // count their opcode fetches.
        EXPECT_EQ(run.z80.registers(), stepped.z80.registers());
        EXPECT_EQ(run.bus.log, stepped.bus.log);
        EXPECT_EQ(run.bus.memory, stepped.bus.memory);
        // After a switch, writes to page 0 land here and would not show up in `memory`.
        EXPECT_EQ(run.bus.otherBank, stepped.bus.otherBank);
    }
}

// Under run() every opcode comes from the page its address lies in as the pages stand at its fetch: after the code
// switches its own page's bank, across a page's end, and on jumps between pages, as when stepping.
TEST(Z80Test, RunFetchesEachOpcodeFromThePageItsAddressLiesInNow) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::uint16_t, std::vector<std::uint8_t>>> code;  // (address, bytes)
        std::uint16_t start;
        std::uint8_t a;  // A at the HALT
    };
    const std::vector<Case> cases{
        // LD A,1 / LD (9FFFh),A switches page 0 to the bank of HALTs / INC A (in the old bank) is never run.
        {"a switch of the code's own page", {{0x0000, {0x3E, 0x01, 0x32, 0xFF, 0x9F, 0x3C, 0x3C, 0x76}}}, 0x0000, 1},
        // LD A,5 / INC A / INC A, then INC A / HALT at the start of page 1.
        {"across a page's end", {{0x1FFC, {0x3E, 0x05, 0x3C, 0x3C, 0x3C, 0x76}}}, 0x1FFC, 8},
        // LD A,0 / JP 4000h; INC A / JP 0005h; INC A / HALT.
        {"jumps between pages",
         {{0x0000, {0x3E, 0x00, 0xC3, 0x00, 0x40, 0x3C, 0x76}}, {0x4000, {0x3C, 0xC3, 0x05, 0x00}}},
         0x0000,
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Index 0 holds the registers after run(), index 1 those after stepping.
        std::array<Z80Registers, 2> ends{};
        for (bool stepping : {false, true}) {
            std::int64_t clock = 0;
            // A new bus for each pass, since the switch case leaves page 0 mapped to the second
            // bank.
            PagedBus bus{clock};
            for (const auto& [address, bytes] : c.code) {
                std::copy(bytes.begin(), bytes.end(), bus.memory.begin() + address);
            }
            Z80 z80{bus};
            z80.setReadPages(bus.readPages.data());
            z80.setWritePages(bus.writePages.data());
            Z80Registers& r = z80.registers();
            r = Z80Registers{};
            r.sp = 0xF000;
            r.pc = c.start;
            // Tests for the HALT before each call, and the bound ends a pass that misses it.
            for (int n = 0; n < 100 && z80.registers().halted == 0; ++n) {
                if (stepping) {
                    clock += z80.step();
                } else {
                    // Both the stop PC and the limit are out of the way of these short programs,
                    // so one call carries them across the switch, page end or jump without going
                    // back to the loop, which is the situation under test.
                    z80.run(clock, clock + 1000, 0xFFFF, 0xF000);
                }
            }
            ends[stepping ? 1 : 0] = z80.registers();
        }
        EXPECT_EQ(ends[0].halted, 1);
        // A tells which instructions ran: a stale page in the switch case would run the old bank's
        // INC A instructions and end with 3 instead of 1.
        EXPECT_EQ(ends[0].a, c.a);
        EXPECT_EQ(ends[0], ends[1]);
    }
}

}  // namespace
}  // namespace orv::machines::z80
