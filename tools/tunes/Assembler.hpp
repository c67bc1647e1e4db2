#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace orv::tools::tunes {

// Lays hand-encoded machine code out at an origin, with named labels for jumps and data addresses that are
// filled in by finish(). The opcodes are the caller's (one call per instruction, mnemonic in a comment);
// this only does the arithmetic of addresses. Little-endian 16-bit addresses, as on the 6502 and LR35902.
class Assembler {
  public:
    explicit Assembler(uint16_t origin) : origin_(origin) {}

    void bytes(std::initializer_list<uint8_t> values) { code_.insert(code_.end(), values); }
    void append(const std::vector<uint8_t>& values) { code_.insert(code_.end(), values.begin(), values.end()); }
    // The 16-bit address of the label.
    void address(const std::string& label);
    void lowByte(const std::string& label);
    void highByte(const std::string& label);
    // The signed 8-bit distance from the end of this byte to the label (relative branches).
    void relative(const std::string& label);
    void label(const std::string& name);
    uint16_t addressOf(const std::string& name) const;

    // The code with every reference resolved; an unknown label or a branch out of reach is
    // std::logic_error.
    std::vector<uint8_t> finish() const;

  private:
    enum class Kind { ABSOLUTE, LOW, HIGH, RELATIVE };
    struct Fixup {
        std::size_t at;
        std::string label;
        Kind kind;
    };
    void refer(const std::string& label, Kind kind, std::size_t width);

    uint16_t origin_;
    std::vector<uint8_t> code_;
    std::map<std::string, uint16_t> labels_;
    std::vector<Fixup> fixups_;
};

}  // namespace orv::tools::tunes
