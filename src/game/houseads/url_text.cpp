/*
 * Resolves URL references, reads schemes and builds file URLs, purely as text. split cuts a URL
 * into parts, resolveUrl takes each part from the reference or the base, and join puts them back
 * together. Each part but the path is optional, because an empty part differs from an absent one:
 * "a?" keeps its "?" through split and join, while "a" gains none.
 */
#include "game/houseads/url_text.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "engine/core/text.h"

namespace game {

namespace {

struct UrlParts {
  std::optional<std::string> scheme, authority, query, fragment;
  std::string path;
};

// Splits a URL reference the way RFC 3986 appendix B does.
UrlParts split(std::string_view s) {
  UrlParts p;
  const size_t colon = s.find(':');
  // A colon ends a scheme only when it comes before any "/", "?" or "#", so "b.png?t=1:2" has
  // none.
  if (colon != std::string_view::npos && colon > 0 && s.find_first_of("/?#") > colon) {
    p.scheme = std::string(s.substr(0, colon));
    s.remove_prefix(colon + 1);
  }
  if (s.substr(0, 2) == "//") {
    s.remove_prefix(2);
    const size_t end = std::min(s.find_first_of("/?#"), s.size());
    p.authority = std::string(s.substr(0, end));
    s.remove_prefix(end);
  }
  const size_t pathEnd = std::min(s.find_first_of("?#"), s.size());
  p.path = std::string(s.substr(0, pathEnd));
  s.remove_prefix(pathEnd);
  if (!s.empty() && s.front() == '?') {
    const size_t end = std::min(s.find('#'), s.size());
    p.query = std::string(s.substr(1, end - 1));
    s.remove_prefix(end);
  }
  if (!s.empty() && s.front() == '#') p.fragment = std::string(s.substr(1));
  return p;
}

// Moves `in` to `out` one segment at a time. For "/a/b/../c", "/a" and "/b" move over, "/../c"
// shrinks to "/c" and drops "/b", and the result is "/a/c".
std::string removeDotSegments(std::string in) {
  std::string out;
  while (!in.empty()) {
    if (in.rfind("../", 0) == 0) {
      in.erase(0, 3);
    } else if (in.rfind("./", 0) == 0) {  // NOLINT(bugprone-branch-clone): one branch per rule of RFC 3986, 5.2.4
      in.erase(0, 2);
    } else if (in.rfind("/./", 0) == 0) {
      // Erases only "/.", leaving the second slash to start the next segment.
      in.erase(0, 2);
    } else if (in == "/.") {
      in = "/";
    } else if (in.rfind("/../", 0) == 0 || in == "/..") {
      in = in.size() == 3 ? "/" : in.substr(3);
      // Drops the last segment together with its slash. An empty `out` stays empty, so ".." cannot
      // climb above the root.
      const size_t last = out.rfind('/');
      out.erase(last == std::string::npos ? 0 : last);
    } else if (in == "." || in == "..") {
      in.clear();
    } else {
      // Searching from 1 skips the segment's own leading slash; from 0, "/a" would move nothing
      // and the loop would never end.
      const size_t next = in.find('/', 1);
      const size_t n = next == std::string::npos ? in.size() : next;
      out += in.substr(0, n);
      in.erase(0, n);
    }
  }
  return out;
}

// Puts the reference in place of whatever follows the base's last slash: "/feeds/Main.json" with
// "b.png" gives "/feeds/b.png".
std::string merge(const UrlParts& base, const std::string& refPath) {
  if (base.authority && base.path.empty()) return "/" + refPath;
  const size_t last = base.path.rfind('/');
  return last == std::string::npos ? refPath : base.path.substr(0, last + 1) + refPath;
}

std::string join(const UrlParts& p) {
  std::string out;
  if (p.scheme) out += *p.scheme + ":";
  if (p.authority) out += "//" + *p.authority;
  out += p.path;
  if (p.query) out += "?" + *p.query;
  if (p.fragment) out += "#" + *p.fragment;
  return out;
}

}  // namespace

std::string resolveUrl(std::string_view base, std::string_view reference) {
  const UrlParts b = split(base);
  const UrlParts r = split(reference);
  UrlParts t;
  if (r.scheme) {
    t = r;
    t.path = removeDotSegments(r.path);
  } else {
    t.scheme = b.scheme;
    if (r.authority) {
      t.authority = r.authority;
      t.path = removeDotSegments(r.path);
      t.query = r.query;
    } else {
      t.authority = b.authority;
      if (r.path.empty()) {
        t.path = b.path;
        // With no path in the reference, "?2" replaces the base's query, while "" or "#x" keeps
        // it.
        t.query = r.query ? r.query : b.query;
      } else {
        t.path = removeDotSegments(r.path.front() == '/' ? r.path : merge(b, r.path));
        t.query = r.query;
      }
    }
    // The base's fragment is not inherited, even for an empty reference.
    t.fragment = r.fragment;
  }
  return join(t);
}

std::string urlScheme(std::string_view url) {
  const UrlParts p = split(url);
  std::string scheme = p.scheme.value_or("");
  // std::tolower is undefined for negative values other than EOF, hence the cast to unsigned char.
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return scheme;
}

std::string fileUrl(const std::filesystem::path& path) {
  return "file://" + engine::percentEncode(std::filesystem::absolute(path).lexically_normal().string(), "/");
}

}  // namespace game
