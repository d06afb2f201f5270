#pragma once
// Random logs for the line reader's differential tests: chat, ISH-like
// lines, headers and data lines, damaged in every way the reader undoes and
// in some it cannot, with every kind of line end.

#include <optional>
#include <random>
#include <string>

#include "ishformat/codec/jis7.h"
#include "ishformat/lines/testing/records.h"
#include "tests/damage/kanji_codes.h"

namespace ish::lines::testing {

// Logs of chat, ISH-like lines and headers, damaged in every way the
// reader undoes and some it cannot.
class LogMaker {
 public:
  // `ish_share` in 10 lines are ISH-like (a "!" on most of them); with
  // `data`, data lines of that mode come too.
  LogMaker(unsigned seed, std::size_t ish_share, std::optional<Mode> data = std::nullopt)
      : m_gen(seed), m_ish_share(ish_share), m_data(data) {}

  std::string make(std::size_t lines) {
    std::string log;
    const std::string end = pick(3) == 0 ? "\n" : "\r\n";
    const bool cr_only = pick(8) == 0;
    for (std::size_t i = 0; i < lines; ++i) {
      std::string line = make_line();
      log += line;
      // Now and then a CR alone: lines of a file saved with CR line ends,
      // pasted into this log.
      log += cr_only ? "\r" : (pick(20) == 0 ? "\n" : pick(10) == 0 ? "\r" : end);
    }
    return log;
  }

 private:
  std::size_t pick(std::size_t n) { return m_gen() % n; }

  std::string header() {
    const std::string base = "F" + std::to_string(pick(1000));
    return header_line(base, "TXT", Mode::jis7, static_cast<std::uint32_t>(pick(9999)));
  }

  std::string ish_like() {
    std::string line;
    for (int i = 0; i < 78; ++i) line += k_jis7_alphabet[pick(k_jis7_alphabet.size())];
    if (pick(4) == 0) line[0] = 'a';
    return line;
  }

  std::string chat() {
    static const char* const k_words[] = {"upload", "the", "OK!",  "!",     "(^_^)", "\x82\xa0",
                                          "sysop",  "Re:", "!!!0", "board", ">"};
    std::string line;
    const std::size_t words = pick(14);
    for (std::size_t i = 0; i < words; ++i) {
      line += k_words[pick(sizeof k_words / sizeof k_words[0])];
      if (pick(5)) line += ' ';
    }
    return line;
  }

  std::string damaged(const std::string& h) {
    switch (pick(m_data ? 15 : 12)) {
      case 0:
        return "> " + h;
      case 1:
        return "    " + h;
      case 2:
        return "\x1B[0;33m" + h + "\x1B[0m\x1B[K";
      case 3:
        return "-- More --(42%)\r               \r" + h;
      case 4:
        return h.substr(0, 72) + "\n" + h.substr(72);
      case 5:
        return "guest> " + h.substr(0, 40) + "\r\n" + h.substr(40);
      case 6:
        return std::string(255 + pick(3), 'x') + h;
      case 7:
        return h.substr(0, 30) + "\r" + h.substr(30);
      case 8: {
        std::string bold;
        for (const char c : h) bold += std::string{c, '\b', c};
        return bold;
      }
      case 9:
        return h + " " + header();
      case 10:
        return "guest>" + h;
      case 12:
        return damage::to_euc_jp(h);
      case 13:
        return damage::to_iso_2022_jp(h, static_cast<damage::KanaForm>(pick(3)));
      case 14:
        return h.substr(0, 1 + pick(60));
      default:
        return h;
    }
  }

  std::string make_line() {
    if (pick(10) < m_ish_share) return ish_like();
    if (m_data && pick(2) == 0) {
      const std::string line =
          data_line(*m_data, 1 + static_cast<unsigned>(pick(mode_info(*m_data).record)),
                    static_cast<std::uint32_t>(pick(1000)));
      return pick(3) == 0 ? damaged(line) : line;
    }
    switch (pick(7)) {
      case 0:
        return damaged(header());
      case 1:
        return "";
      case 2: {
        std::string noise = chat();
        for (std::size_t i = pick(3); i > 0; --i)
          noise.insert(pick(noise.size() + 1), 1, static_cast<char>(pick(32)));
        return noise;
      }
      default:
        return chat();
    }
  }

  std::mt19937 m_gen;
  std::size_t m_ish_share;
  std::optional<Mode> m_data;
};

}  // namespace ish::lines::testing
