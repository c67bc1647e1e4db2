#pragma once

// Shared by the sound-machine fuzz targets: open the bytes as the machine's file, start `song`, render two
// seconds (both channels), and put a saved state back (whole, and cut at a point the input picks). Nothing may
// crash, hang or read outside the file; a refusal is fine.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace orv::fuzz {

template <typename Machine>
int playMachine(const uint8_t* data, size_t size, int song) {
    constexpr std::int32_t RATE = 8000;
    constexpr std::size_t CHUNK = 1000;
    std::string why;
    std::unique_ptr<Machine> machine = Machine::open(std::span(data, size), RATE, why);
    if (machine == nullptr) {
        return 0;
    }
    machine->reset(song);
    std::vector<int16_t> mono(CHUNK);
    std::vector<int16_t> right(CHUNK);
    std::vector<uint8_t> state(static_cast<std::size_t>(machine->stateSize()));
    for (int i = 0; i < 2 * RATE / static_cast<int>(CHUNK); ++i) {
        machine->calculate(mono, right);
        if (i == 3) {
            machine->saveState(state);
        }
    }
    machine->loadState(state);
    machine->calculate(mono);
    machine->loadState(std::span(state).first(size % state.size()));
    machine->calculate(mono);
    return 0;
}

}  // namespace orv::fuzz
