// Relative image addresses in feeds and file URLs for the cache.

#include "game/houseads/url_text.h"

#include <gtest/gtest.h>

namespace {

// Resolves references against a base address, reads schemes and turns file paths into URLs. A
// relative reference replaces what follows the base path's last slash, then the dot segments are
// folded away; one with its own scheme is taken as it is. The query stays out of the folding and
// is carried over behind the path.
TEST(UrlTextTest, ReferencesResolveAgainstTheFeedsAddress) {
  // The examples of RFC 3986, section 5.4, and the cases feeds meet.
  const std::string base = "http://a/b/c/d;p?q";
  // "../g" drops "d;p", then "c", and gives /b/g. With "../../../g" the third step up has nothing
  // left to remove and is ignored, so the host is never eaten. "?y" keeps "d;p" and replaces only
  // the query.
  const std::pair<const char*, const char*> cases[] = {
      {"g:h", "g:h"},
      {"g", "http://a/b/c/g"},
      {"./g", "http://a/b/c/g"},
      {"g/", "http://a/b/c/g/"},
      {"/g", "http://a/g"},
      {"//g", "http://g"},
      {"?y", "http://a/b/c/d;p?y"},
      {"g?y", "http://a/b/c/g?y"},
      {"#s", "http://a/b/c/d;p?q#s"},
      {"g#s", "http://a/b/c/g#s"},
      {";x", "http://a/b/c/;x"},
      {"", "http://a/b/c/d;p?q"},
      {".", "http://a/b/c/"},
      {"./", "http://a/b/c/"},
      {"..", "http://a/b/"},
      {"../", "http://a/b/"},
      {"../g", "http://a/b/g"},
      {"../..", "http://a/"},
      {"../../g", "http://a/g"},
      {"../../../g", "http://a/g"},
      {"/./g", "http://a/g"},
      {"/../g", "http://a/g"},
      {"g.", "http://a/b/c/g."},
      {"g..", "http://a/b/c/g.."},
      {"./g/.", "http://a/b/c/g/"},
      {"g/../h", "http://a/b/c/h"},
      {"g;x=1/../y", "http://a/b/c/y"},
  };
  for (const auto& [ref, want] : cases) EXPECT_EQ(game::resolveUrl(base, ref), want) << ref;

  EXPECT_EQ(game::resolveUrl("file:///opt/game/assets/feeds/Main.json", "harbor_hopper_main.png?1"),
            "file:///opt/game/assets/feeds/harbor_hopper_main.png?1");
  EXPECT_EQ(game::resolveUrl("https://host/share/Main.json?raw=1", "https://cdn.example/b.png?12"),
            "https://cdn.example/b.png?12");
  // "img" and ".." cancel out, which leaves a directory with a query and no file name.
  EXPECT_EQ(game::resolveUrl("https://host/feeds/Main.json", "img/..?3"), "https://host/feeds/?3");
}

TEST(UrlTextTest, Schemes) {
  // The scheme comes back in lower case, so it can be compared directly; a relative address has
  // none.
  EXPECT_EQ(game::urlScheme("FILE:///etc/hosts"), "file");
  EXPECT_EQ(game::urlScheme("img/a.png"), "");
}

TEST(UrlTextTest, FileUrlsEscapeWhatAUrlCannotHold) {
  // The percent sign is escaped too, or "%d" would look like the start of an escape. Slashes stay,
  // as they part the segments.
  EXPECT_EQ(game::fileUrl("/tmp/a b/c%d/Main.json"), "file:///tmp/a%20b/c%25d/Main.json");
  EXPECT_EQ(game::fileUrl("/tmp/x/../y.png"), "file:///tmp/y.png");
}

}  // namespace
