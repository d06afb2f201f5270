#pragma once
// The console texts of vexlo, byte for byte in Shift-JIS. Each line is
// written with CR LF after it.

#include <string_view>

namespace vexlo::msg {

inline constexpr std::string_view k_crlf = "\r\n";

inline constexpr std::string_view k_banner =
    "vexlo 1.0 - opens the files carried in a communications log\r\n"
    "(c) the vexlo project\r\n";

// "( ･･)/使い方 vexlo.exe <ログファイル名> <作業ディレクトリ>"
inline constexpr std::string_view k_usage =
    "( \xA5\xA5)/\x8E\x67\x82\xA2\x95\xFB vexlo.exe <\x83\x8D\x83\x4F\x83\x74\x83\x40\x83\x43"
    "\x83\x8B\x96\xBC> <\x8D\xEC\x8B\xC6\x83\x66\x83\x42\x83\x8C\x83\x4E\x83\x67\x83\x8A>";

// "ファイルがありません(;_;)" written directly after a file name.
inline constexpr std::string_view k_no_file =
    "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1(;_;)";

// "オプション設定が違う"
inline constexpr std::string_view k_bad_option =
    "\x83\x49\x83\x76\x83\x56\x83\x87\x83\x93\x90\xDD\x92\xE8\x82\xAA\x88\xE1\x82\xA4";

// "ISHはありませんよ(･_･)/"
inline constexpr std::string_view k_no_ish =
    "ISH\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x82\xE6(\xA5_\xA5)/";

inline constexpr std::string_view k_hit_any_key = "Hit Any Key";

}  // namespace vexlo::msg
