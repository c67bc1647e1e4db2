#pragma once

#include <cstdint>

#include "shared/music/ByteWriter.hpp"

namespace orv::shared::music::detail {

// Hand-encoded Z80 instructions shared by the KSS and SGC makers.
inline void z80OutImmediate(ByteWriter& code, uint8_t port, uint8_t value) {
    code.u8(0x3E);  // LD A,value
    code.u8(value);
    code.u8(0xD3);  // OUT (port),A
    code.u8(port);
}

inline void z80Ret(ByteWriter& code) {
    code.u8(0xC9);
}  // RET

}  // namespace orv::shared::music::detail
