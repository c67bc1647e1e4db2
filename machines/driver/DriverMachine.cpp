// Design note. Time is counted in machine clocks from the reset. calculate() opens a block of the synthesis,
// runs the CPU to the block's last clock (one instruction at a time, a new VSYNC period starting a play call
// whenever the driver is idle), then runs the chips to the same clock and reads the block out. A chip is run
// up to the current clock before each write to it, so every change lands at its own time. The CPU's state
// between calls: in a call (running), idle (our loop waits for the next VSYNC), or halted with interrupts on
// (a driver waiting for its own interrupt: each VSYNC raises it, in the driver's interrupt mode).
#include "machines/driver/DriverMachine.hpp"

#include <algorithm>

namespace orv::machines::driver {

namespace {

constexpr std::uint16_t TRAP = 0x0000;

}  // namespace

std::uint64_t fingerprintOf(std::span<const std::uint8_t> file) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (std::uint8_t byte : file) {
        hash = (hash ^ byte) * 1099511628211ULL;
    }
    return hash;
}

bool stateMatches(std::span<const std::uint8_t> source, std::uint32_t magic, std::size_t size,
                  std::uint64_t fingerprint) {
    StateHeader header{};
    if (source.size() < sizeof(StateHeader)) {
        return false;
    }
    std::memcpy(&header, source.data(), sizeof(StateHeader));
    return header.magic == magic && header.size == size && header.fingerprint == fingerprint;
}

DriverMachine::DriverMachine(const DriverCalls& calls, std::int32_t sampleRate, int bassHz, std::int32_t level)
    : cpu_(*this), synth_(sampleRate, bassHz, level), sides_(sampleRate, bassHz, level), calls_(calls) {}

std::int64_t DriverMachine::frameClock(std::int64_t frame) const {
    return frame * CPU_HZ / calls_.vsyncHz;
}

void DriverMachine::startCall(std::uint16_t address, std::uint8_t a) {
    z80::Z80Registers& r = cpu_.registers();
    r.sp = static_cast<std::uint16_t>(calls_.stackTop - 2);
    pokeStack(r.sp, static_cast<std::uint8_t>(TRAP & 0xFF));
    pokeStack(static_cast<std::uint16_t>(r.sp + 1), static_cast<std::uint8_t>(TRAP >> 8));
    r.pc = address;
    r.a = a;
    r.halted = 0;
    state_.inCall = 1;
    state_.callCycles = 0;
}

void DriverMachine::startSong(std::int32_t song) {
    synth_.state() = chips::SynthState{};
    sides_.reset();
    state_ = MachineState{};
    state_.song = static_cast<std::uint8_t>(song);
    state_.started = 1;
    z80::Z80Registers& r = cpu_.registers();
    r = z80::Z80Registers{};
    r.im = 1;
    startCall(calls_.initAddress, state_.song);
}

void DriverMachine::beginFrame() {
    ++state_.frame;
    if (state_.stopped != 0) {
        return;
    }
    z80::Z80Registers& r = cpu_.registers();
    if (r.halted != 0 && r.iff1 != 0) {
        state_.clock += cpu_.interrupt(calls_.interruptByte);
        state_.callCycles = 0;
    } else if (state_.inCall == 0 && state_.initDone != 0) {
        startCall(calls_.playAddress, r.a);
    }
}

void DriverMachine::runUntil(std::int64_t clock) {
    while (state_.clock < clock) {
        const std::int64_t frameEnd = frameClock(state_.frame + 1);
        const std::int64_t limit = std::min(clock, frameEnd);
        const z80::Z80Registers& r = cpu_.registers();
        while (state_.clock < limit) {
            if (state_.inCall != 0 && r.halted == 0 && state_.stopped == 0) {
                // In a call: instruction after instruction until it returns, halts or runs away (past
                // CALL_LIMIT_CLOCKS in all), or the limit.
                const std::int64_t start = state_.clock;
                const std::int64_t runaway = start + (CALL_LIMIT_CLOCKS - state_.callCycles) + 1;
                const bool returned = cpu_.run(state_.clock, std::min(limit, runaway), TRAP, calls_.stackTop);
                state_.callCycles += state_.clock - start;
                if (returned) {
                    state_.inCall = 0;
                    state_.initDone = 1;
                } else if (state_.callCycles > CALL_LIMIT_CLOCKS) {
                    state_.stopped = 1;  // a runaway driver
                }
                continue;
            }
            if (state_.stopped != 0 || (state_.inCall == 0 && r.halted == 0)) {
                state_.clock = limit;  // idle until the next VSYNC
                break;
            }
            // Halted.
            if (r.iff1 == 0) {
                state_.stopped = 1;  // halted for good
            }
            state_.clock = limit;
            break;
        }
        if (state_.clock >= frameEnd) {
            beginFrame();
        }
    }
}

void DriverMachine::calculate(std::span<std::int16_t> left, std::span<std::int16_t> right) {
    calculateBlock(state_.started != 0, synth_, sides_, left, right, [this](std::int64_t end) {
        runUntil(end);
        runChips(end);
    });
}

}  // namespace orv::machines::driver
