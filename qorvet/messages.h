#pragma once
// The console texts of qorvet, byte for byte. The Shift-JIS texts are
// written as byte escapes with their reading beside them. Each line is
// written with CR LF after it.

#include <string_view>

namespace qorvet::msg {

inline constexpr std::string_view k_crlf = "\r\n";

inline constexpr std::string_view k_banner =
    "qorvet 1.0 - lists the F: commands of a ray file (c) the vexlo project\r\n";

// "( ･･)/使い方 qorvet.exe <rayファイル名>"
inline constexpr std::string_view k_usage =
    "( \xA5\xA5)/\x8E\x67\x82\xA2\x95\xFB qorvet.exe <ray\x83\x74\x83\x40\x83\x43\x83\x8B\x96\xBC>";

// " が開けない (;_;)" written directly after the completed file name.
inline constexpr std::string_view k_cannot_open = " \x82\xAA\x8A\x4A\x82\xAF\x82\xC8\x82\xA2 (;_;)";

// "メモリ確保失敗 (;_;)"
inline constexpr std::string_view k_no_memory =
    "\x83\x81\x83\x82\x83\x8A\x8A\x6D\x95\xDB\x8E\xB8\x94\x73 (;_;)";

// The check line: double quote, F:, double quote, " check ", then the name
// exactly as it was typed.
inline constexpr std::string_view k_check = "\"F:\" check ";

// Our own reactions to a ray file that is cut short (plain ASCII).
inline constexpr std::string_view k_file_ends_early = "file ends before its command block does";
inline constexpr std::string_view k_record_cut = "command block ends inside the record at offset ";

}  // namespace qorvet::msg
