// Design: the code grows by appending; a label records the address of the next byte; a reference to a
// label leaves placeholder bytes and a fixup. finish() copies the code and fills every fixup, so labels may be
// defined after they are used (forward jumps) and finish() can run any number of times.
#include "tools/tunes/Assembler.hpp"

#include <stdexcept>

namespace orv::tools::tunes {

void Assembler::refer(const std::string& label, Kind kind, std::size_t width) {
    fixups_.push_back({code_.size(), label, kind});
    code_.insert(code_.end(), width, 0);
}

void Assembler::address(const std::string& label) {
    refer(label, Kind::ABSOLUTE, 2);
}
void Assembler::lowByte(const std::string& label) {
    refer(label, Kind::LOW, 1);
}
void Assembler::highByte(const std::string& label) {
    refer(label, Kind::HIGH, 1);
}
void Assembler::relative(const std::string& label) {
    refer(label, Kind::RELATIVE, 1);
}

void Assembler::label(const std::string& name) {
    if (!labels_.emplace(name, static_cast<uint16_t>(origin_ + code_.size())).second)
        throw std::logic_error("Label defined twice: " + name);
}

uint16_t Assembler::addressOf(const std::string& name) const {
    const auto found = labels_.find(name);
    if (found == labels_.end())
        throw std::logic_error("Unknown label: " + name);
    return found->second;
}

std::vector<uint8_t> Assembler::finish() const {
    std::vector<uint8_t> code = code_;
    for (const Fixup& f : fixups_) {
        const uint16_t target = addressOf(f.label);
        switch (f.kind) {
            case Kind::ABSOLUTE:
                code[f.at] = static_cast<uint8_t>(target);
                code[f.at + 1] = static_cast<uint8_t>(target >> 8);
                break;
            case Kind::LOW:
                code[f.at] = static_cast<uint8_t>(target);
                break;
            case Kind::HIGH:
                code[f.at] = static_cast<uint8_t>(target >> 8);
                break;
            case Kind::RELATIVE: {
                const long distance = static_cast<long>(target) - static_cast<long>(origin_ + f.at + 1);
                if (distance < -128 || distance > 127)
                    throw std::logic_error("Branch out of reach: " + f.label);
                code[f.at] = static_cast<uint8_t>(static_cast<int8_t>(distance));
                break;
            }
        }
    }
    return code;
}

}  // namespace orv::tools::tunes
