#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "machines/nes/ColdCall.hpp"

namespace orv::machines::nes {

// What a delay subroutine does, found once by walking its code: a routine that only calls (JSR), returns (RTS),
// jumps (JMP) and waits (NOP), as drivers that keep their own time nest them to wait. Such a routine touches no
// register but the PC and the stack pointer, which it leaves as it found them, and no memory but the stack below
// the caller's, where its calls' return addresses stay behind; its cycles and those bytes follow from its code alone.
struct DelayCall {
    std::uint16_t target = 0;
    bool pure = false;        // false: the routine does something else (`code` holds only its first opcode)
    std::int64_t cycles = 0;  // from the JSR's first cycle to the end of the routine's last RTS
    // Every code byte the walk read: the summary holds while they read the same.
    std::vector<std::pair<std::uint16_t, std::uint8_t>> code;
    // The stack bytes the inner calls leave, each at its depth below the stack pointer at the JSR (the JSR's own
    // return address takes depths 0 and 1).
    std::vector<std::pair<std::uint8_t, std::uint8_t>> stack;
};

// The delay routines met so far, by target address. The summaries are found again from the code, so they are no
// part of a saved state.
class DelayCalls {
  public:
    // The summary of the routine at `target` as the 4 KiB read pages `pages` show it now (null pages go to the bus),
    // or null when it is no delay routine. A JSR of the routine may take it at once.
    const DelayCall* find(std::uint16_t target, const std::uint8_t* const* pages) {
        const std::uint8_t* page = pages[target >> 12];
        if (page == nullptr || !delayOpcode(page[target & 0xFFF])) {
            return nullptr;
        }
        DelayCall& entry = entries_[(target ^ (target >> 8)) & (ENTRIES - 1)];
        if (entry.target != target || entry.code.empty() || !holds(entry, pages)) {
            walk(entry, target, pages);
        }
        return entry.pure ? &entry : nullptr;
    }

  private:
    static constexpr std::size_t ENTRIES = 256;
    static constexpr std::int64_t MOST_INSTRUCTIONS = 1 << 20;
    static constexpr std::size_t MOST_CODE_BYTES = 256;
    static constexpr std::uint8_t JSR = 0x20;
    static constexpr std::uint8_t RTS = 0x60;
    static constexpr std::uint8_t JMP = 0x4C;
    static constexpr std::uint8_t NOP = 0xEA;

    static bool delayOpcode(std::uint8_t opcode) {
        return opcode == JSR || opcode == RTS || opcode == JMP || opcode == NOP;
    }

    // Whether the code the walk read still reads the same.
    static bool holds(const DelayCall& entry, const std::uint8_t* const* pages) {
        for (const auto& [address, value] : entry.code) {
            const std::uint8_t* page = pages[address >> 12];
            if (page == nullptr || page[address & 0xFFF] != value) {
                return false;
            }
        }
        return true;
    }

    // Walks the routine at `target` as a JSR to it would run it, with the stack pointer's depth below the caller's,
    // until its own RTS, and fills `entry`; impure when an instruction is not of the four, when code lies in the
    // stack page or behind the bus, when the calls nest deeper than the stack page, or when the walk runs too long
    // or over too much code.
    ORV_COLD_CALL static void walk(DelayCall& entry, std::uint16_t target, const std::uint8_t* const* pages) {
        entry = DelayCall{.target = target};
        std::array<std::int16_t, 256> written{};  // the value left at each depth, +1 (0: none)
        std::vector<std::uint16_t> returns;       // the call stack of the walk
        std::uint16_t pc = target;
        int depth = 2;  // the JSR's return address
        std::int64_t cycles = 6;
        bool readable = true;
        const auto byteAt = [&](std::uint16_t address) -> std::uint8_t {
            const std::uint8_t* page = pages[address >> 12];
            if (page == nullptr || (address < 0x2000 && (address & 0x700) == 0x100)) {
                readable = false;
                return 0;
            }
            const std::uint8_t value = page[address & 0xFFF];
            const auto known = std::find_if(entry.code.begin(), entry.code.end(),
                                            [address](const auto& byte) { return byte.first == address; });
            if (known == entry.code.end()) {
                readable = entry.code.size() < MOST_CODE_BYTES;
                entry.code.emplace_back(address, value);
            }
            return value;
        };
        for (std::int64_t n = 0; n < MOST_INSTRUCTIONS; ++n) {
            const std::uint8_t opcode = byteAt(pc);
            if (!readable) {
                break;
            }
            if (!delayOpcode(opcode)) {
                break;
            }
            if (opcode == NOP) {
                pc = static_cast<std::uint16_t>(pc + 1);
                cycles += 2;
            } else if (opcode == JMP || opcode == JSR) {
                const auto to = static_cast<std::uint16_t>(byteAt(static_cast<std::uint16_t>(pc + 1)) |
                                                           byteAt(static_cast<std::uint16_t>(pc + 2)) << 8);
                if (!readable) {
                    break;
                }
                if (opcode == JSR) {
                    if (depth + 2 > 256) {
                        break;
                    }
                    const auto back = static_cast<std::uint16_t>(pc + 2);
                    written[static_cast<std::size_t>(depth)] = static_cast<std::int16_t>((back >> 8) + 1);
                    written[static_cast<std::size_t>(depth + 1)] = static_cast<std::int16_t>((back & 0xFF) + 1);
                    depth += 2;
                    returns.push_back(static_cast<std::uint16_t>(pc + 3));
                    cycles += 6;
                } else {
                    cycles += 3;
                }
                pc = to;
            } else {
                cycles += 6;
                if (returns.empty()) {
                    entry.pure = true;
                    entry.cycles = cycles;
                    for (std::size_t d = 2; d < written.size(); ++d) {
                        if (written[d] != 0) {
                            entry.stack.emplace_back(static_cast<std::uint8_t>(d),
                                                     static_cast<std::uint8_t>(written[d] - 1));
                        }
                    }
                    return;
                }
                pc = returns.back();
                returns.pop_back();
                depth -= 2;
            }
        }
        // Impure: only its first opcode is kept, to tell when the code there changes (none when it could not be
        // read, so that the next JSR walks again).
        entry.pure = false;
        entry.code.resize(std::min<std::size_t>(entry.code.size(), 1));
    }

    std::array<DelayCall, ENTRIES> entries_{};
};

}  // namespace orv::machines::nes
