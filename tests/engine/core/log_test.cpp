// The engine log: one call is one line whatever text it quotes, and no URL shows its password.

#include "engine/core/log.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

TEST(LogTest, ControlCharactersAreEscapedAndOrdinaryTextStaysExact) {
  engine::Log log;
  log.setCapture(true);
  std::vector<std::string> sunk;
  log.addSink([&](const engine::LogLine& l) { sunk.push_back(l.text); });
  const std::pair<std::string, std::string> cases[] = {
      {"Opening URL https://host/a\nerror: forged", "Opening URL https://host/a\\nerror: forged"},
      {"a\r\nb\tc", "a\\r\\nb\\tc"},
      {std::string("nul\0bell\a", 9), "nul\\x00bell\\x07"},
      {"\x1B[2Jwiped\x7F", "\\x1B[2Jwiped\\x7F"},
      {"next\xC2\x85line \xC2\x9B", "next\\u0085line \\u009B"},
      // Kept as they are: the exact texts of the game, back-slashes, and UTF-8 letters and signs.
      {"Ad Showwwwwwwwwwwwwwww Restartttttt", "Ad Showwwwwwwwwwwwwwww Restartttttt"},
      {"Privacy Button On >>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>> ",
       "Privacy Button On >>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>> "},
      {"C:\\x\\n", "C:\\x\\n"},
      {"Fahrt über die Straße, 5 € \xC2\xA0©", "Fahrt über die Straße, 5 € \xC2\xA0©"},
  };
  for (const auto& [text, shown] : cases) {
    log.info(text);
    ASSERT_FALSE(sunk.empty());
    EXPECT_EQ(sunk.back(), shown);
    EXPECT_EQ(log.lines().back().text, shown);
  }
  log.error("bad\nline");
  EXPECT_EQ(log.lines().back().level, engine::LogLevel::Error);
  EXPECT_EQ(log.count("bad\\nline"), 1u);
}

TEST(LogTest, UrlsInAnyLineShowNoUserOrPassword) {
  engine::Log log;
  log.setCapture(true);
  const std::pair<std::string, std::string> cases[] = {
      {"Opening URL https://me:secret@apps.example/details?id=a", "Opening URL https://***@apps.example/details?id=a"},
      {"malformed JSON: last read: '\"http://u:p@h/x'", "malformed JSON: last read: '\"http://***@h/x'"},
      {"two: ftp://a:b@one and https://c@two/", "two: ftp://***@one and https://***@two/"},
      {"already https://***@host/a", "already https://***@host/a"},
      {"https://host/a@b?c=d@e #x@y", "https://host/a@b?c=d@e #x@y"},
      {"mail me@host, see https://host", "mail me@host, see https://host"},
  };
  for (const auto& [text, shown] : cases) {
    log.info(text);
    EXPECT_EQ(log.lines().back().text, shown) << text;
  }
}

}  // namespace
