#pragma once
// The exit-status byte of a vexlo run: the stage begun last in bits 0-2,
// "no command has succeeded yet" in bit 3, and one bit per kind of trouble.
// Trouble bits are only ever OR-ed in; the stage field only ever grows by 1.

#include <cstdint>

namespace vexlo {

using RunStatus = std::uint8_t;

inline constexpr RunStatus k_initial_run_status = 0x08;
inline constexpr RunStatus RS_STAGE = 0x07;
inline constexpr RunStatus RS_NO_SUCCESS = 0x08;
inline constexpr RunStatus RS_TOOL_FAILED = 0x10;
inline constexpr RunStatus RS_BAD_OPTION = 0x20;
inline constexpr RunStatus RS_OPEN_FAILED = 0x40;
inline constexpr RunStatus RS_NO_MEMORY = 0x80;

inline void set_status_bit(RunStatus& status, RunStatus bit) { status |= bit; }

}  // namespace vexlo
