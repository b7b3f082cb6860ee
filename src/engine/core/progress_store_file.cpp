#include "engine/core/progress_store_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <system_error>
#include <unordered_set>
#include <utility>

#include "engine/core/damaged_file.h"

namespace engine::progress_file {

namespace {

namespace fs = std::filesystem;
using Entry = ProgressStore::Entry;
using Outcome = Attempt::Outcome;

// Bumped whenever the table layout changes; a file from a newer build is not guessed at.
constexpr int kFormatVersion = 1;
// SQLite looks for these next to the database; a stale one beside a fresh file would be replayed into it.
constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};

constexpr int kTypeInt = 0;
constexpr int kTypeFloat = 1;

const std::string kCreateTable =
    "CREATE TABLE IF NOT EXISTS progress("
    "key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, int_value INTEGER, float_value REAL);"
    "PRAGMA user_version=" +
    std::to_string(kFormatVersion) + ";";

// REAL keeps every float exactly except NaN (SQLite stores it as NULL) and -0 (stored as integer 0);
// for those the float's bit pattern goes into int_value, which otherwise stays NULL on float rows.
bool realLosesFloat(float f) { return std::isnan(f) || (f == 0 && std::signbit(f)); }

void removeSet(const fs::path& file) {
  std::error_code ec;
  for (const char* c : kCompanions) fs::remove(withSuffix(file, c), ec);
  fs::remove(file, ec);
}

// Why this process could read the file but not write it; empty when it can write (or the file is
// absent, which creating it will report). Asked of the system, not of SQLite, because a WAL file in a
// folder without write access opens without complaint and then fails on the first read.
std::string whyReadOnly(const fs::path& file) {
  if (!isPresent(file)) return {};
  const fs::path dir = file.has_parent_path() ? file.parent_path() : fs::path(".");
  if (faccessat(AT_FDCWD, dir.c_str(), W_OK, AT_EACCESS) != 0) return "its folder is not writable";
  if (faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0) return "the file is not writable";
  return {};
}

// The file as an SQLite URI, so that read-only parameters can be given; every byte that could end
// the path or start a parameter is percent-encoded.
std::string uriOf(const fs::path& file, const char* parameters) {
  std::string out = "file:";
  std::error_code ec;
  fs::path path = fs::absolute(file, ec);
  if (ec) path = file;
  for (const unsigned char c : path.lexically_normal().string()) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '-' ||
        c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out + "?" + parameters;
}

std::string rowsText(size_t n) { return std::to_string(n) + (n == 1 ? " row" : " rows"); }

enum class Access {
  ReadWrite,
  ReadOnly,
  // Read-only without locks or the -shm file: the only way into a WAL file whose folder cannot be
  // written when no -shm file is there. The -wal file is not read that way.
  Immutable
};

class Opener {
 public:
  Opener(const fs::path& file, const ProgressStoreOptions& options, Access access)
      : file_(file), options_(options), access_(access) {}

  // Reads the file. In read-write mode a file that SQLite can only read comes back as Unusable with
  // readOnly set and nothing read, for a read-only look.
  Attempt run() {
    if (!connect()) return std::move(a_);
    if (access_ == Access::ReadWrite && sqlite3_db_readonly(db(), "main") == 1) {
      a_.readOnly = "SQLite opens it read-only";
      failAs(Outcome::Unusable, a_.readOnly);
      return std::move(a_);
    }
    if (!checkIntegrity() || !readFormat() || !loadRows()) return std::move(a_);
    if (!damage_.empty() && a_.entries.empty()) {
      damaged(damage_);
      return std::move(a_);
    }
    if (!damage_.empty() || !a_.leftOut.empty()) {
      a_.outcome = Outcome::Partial;
      a_.reason = damage_.empty() ? rowsText(a_.leftOut.size()) + " could not be read" : damage_;
      return std::move(a_);
    }
    if (access_ == Access::ReadWrite && setUpWriting()) {
      sqlite3_db_config(db(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    }
    return std::move(a_);
  }

 private:
  sqlite3* db() { return a_.db.get(); }

  bool connect() {
    sqlite3* raw = nullptr;
    int rc;
    if (access_ == Access::ReadWrite) {
      rc = sqlite3_open_v2(file_.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    } else {
      const std::string uri = uriOf(file_, access_ == Access::Immutable ? "mode=ro&immutable=1" : "mode=ro");
      rc = sqlite3_open_v2(uri.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    }
    a_.db.reset(raw);
    if (rc != SQLITE_OK) return fail(rc, raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));
    sqlite3_extended_result_codes(db(), 1);
    sqlite3_busy_timeout(db(), options_.busyTimeoutMs);
    // Closing checkpoints the log into the file and deletes it; a damaged set must reach its new
    // name as it was found, so that stays off until the file has passed every check.
    sqlite3_db_config(db(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    return true;
  }

  bool fail(int rc, const std::string& reason) {
    const int primary = rc & 0xff;
    const bool damaged = primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
    return failAs(damaged ? Outcome::Damaged : Outcome::Unusable, reason);
  }
  bool failAs(Outcome outcome, std::string reason) {
    a_.outcome = outcome;
    a_.reason = std::move(reason);
    return false;
  }
  bool damaged(std::string reason) { return failAs(Outcome::Damaged, std::move(reason)); }
  bool sqlFailed() { return fail(sqlite3_extended_errcode(db()), sqlite3_errmsg(db())); }
  // A statement of ours that does not compile against the file's tables means a layout we cannot use;
  // any other code (busy, I/O) is a passing fault and says nothing about the file.
  bool layoutFailed(const std::string& what) {
    if ((sqlite3_extended_errcode(db()) & 0xff) != SQLITE_ERROR) return sqlFailed();
    return damaged(what + ": " + sqlite3_errmsg(db()));
  }

  Stmt prepare(const char* sql) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db(), sql, -1, &s, nullptr);
    return Stmt(s);
  }
  bool exec(const char* sql) { return sqlite3_exec(db(), sql, nullptr, nullptr, nullptr) == SQLITE_OK || sqlFailed(); }

  // A failed check is noted, not final: the rows that can still be read are worth keeping.
  bool checkIntegrity() {
    Stmt s = prepare("PRAGMA quick_check");
    if (!s) return sqlFailed();
    const int rc = sqlite3_step(s.get());
    if (rc != SQLITE_ROW) return sqlFailed();
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0));
    const std::string result = text ? text : "";
    if (result == "ok") return true;
    // SQLite starts its report on a line of its own; a log line has to stay one line.
    std::string oneLine = result;
    for (size_t at; (at = oneLine.find('\n')) != std::string::npos;) oneLine.replace(at, 1, "; ");
    damage_ = "integrity check failed: " + escaped(oneLine);
    return true;
  }

  bool readFormat() {
    Stmt s = prepare("PRAGMA user_version");
    if (!s || sqlite3_step(s.get()) != SQLITE_ROW) return sqlFailed();
    version_ = sqlite3_column_int(s.get(), 0);
    if (version_ > kFormatVersion) {
      return damaged("format version " + std::to_string(version_) + " is newer than this build's " +
                     std::to_string(kFormatVersion));
    }
    Stmt count = prepare("SELECT count(*) FROM sqlite_schema");
    if (!count || sqlite3_step(count.get()) != SQLITE_ROW) return sqlFailed();
    fresh_ = sqlite3_column_int(count.get(), 0) == 0;
    return true;
  }

  bool loadRows() {
    if (fresh_) return true;
    Stmt scan = prepare("SELECT rowid, key, type, int_value, float_value FROM progress");
    if (!scan) return layoutFailed("not a progress store");
    // Collected apart so that a read cut short leaves nothing half-loaded behind.
    std::vector<Entry> rows;
    std::unordered_set<sqlite3_int64> seen;
    int rc;
    while ((rc = sqlite3_step(scan.get())) == SQLITE_ROW) {
      const sqlite3_int64 rowid = sqlite3_column_int64(scan.get(), 0);
      seen.insert(rowid);
      takeRow(scan.get(), 1, rowid, rows);
    }
    if (rc != SQLITE_DONE) {
      if ((sqlite3_extended_errcode(db()) & 0xff) != SQLITE_CORRUPT) return sqlFailed();
      const std::string why = sqlite3_errmsg(db());
      if (damage_.empty()) damage_ = why;
      scan.reset();
      findPastDamage(seen, rows, why);
    }
    // Checked here, before anything is written, because writing would alter a file that is about to be set aside.
    if (!prepareUpsert()) return false;
    std::sort(rows.begin(), rows.end(), [](const Entry& x, const Entry& y) { return x.key < y.key; });
    a_.entries = std::move(rows);
    return true;
  }

  // A damaged page ends the walk through the table, but the key index lists every row with its
  // rowid, and each row can still be looked up on its own: only the rows on damaged pages are lost,
  // and the index names them.
  void findPastDamage(std::unordered_set<sqlite3_int64>& seen, std::vector<Entry>& rows, const std::string& why) {
    Stmt listed = prepare("SELECT rowid, key FROM progress INDEXED BY sqlite_autoindex_progress_1");
    Stmt one = prepare("SELECT key, type, int_value, float_value FROM progress WHERE rowid = ?1");
    bool complete = false;
    if (listed && one) {
      int rc;
      while ((rc = sqlite3_step(listed.get())) == SQLITE_ROW) {
        const sqlite3_int64 rowid = sqlite3_column_int64(listed.get(), 0);
        if (!seen.insert(rowid).second) continue;
        sqlite3_bind_int64(one.get(), 1, rowid);
        const int found = sqlite3_step(one.get());
        if (found == SQLITE_ROW) {
          takeRow(one.get(), 0, rowid, rows);
        } else {
          const std::string problem = found == SQLITE_DONE ? "it is missing from the table" : sqlite3_errmsg(db());
          a_.leftOut.push_back(rowName(listed.get(), 1, rowid) + ": " + problem);
        }
        sqlite3_reset(one.get());
      }
      complete = rc == SQLITE_DONE;
    }
    if (!complete) a_.leftOut.push_back("rows it could not find: " + why);
  }

  static std::string rowName(sqlite3_stmt* s, int keyColumn, sqlite3_int64 rowid) {
    if (sqlite3_column_type(s, keyColumn) != SQLITE_TEXT) return "the row with rowid " + std::to_string(rowid);
    const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(s, keyColumn));
    return "row \"" + escaped(std::string_view(key ? key : "", sqlite3_column_bytes(s, keyColumn))) + "\"";
  }

  // Columns from `first` on: key, type, int_value, float_value. A row that does not hold a value
  // this build wrote is left out and named in leftOut.
  void takeRow(sqlite3_stmt* s, int first, sqlite3_int64 rowid, std::vector<Entry>& rows) {
    if (sqlite3_column_type(s, first) != SQLITE_TEXT) {
      a_.leftOut.push_back(rowName(s, first, rowid) + ": its key is not text");
      return;
    }
    Entry e;
    if (const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(s, first))) {
      e.key.assign(key, sqlite3_column_bytes(s, first));
    }
    const std::string problem = readValue(s, first + 1, e);
    if (!problem.empty()) {
      a_.leftOut.push_back(rowName(s, first, rowid) + ": " + problem);
      return;
    }
    rows.push_back(std::move(e));
  }

  // Columns from `first` on: type, int_value, float_value. Empty when `e` holds the value.
  static std::string readValue(sqlite3_stmt* s, int first, Entry& e) {
    const bool hasInt = sqlite3_column_type(s, first + 1) == SQLITE_INTEGER;
    const sqlite3_int64 i = sqlite3_column_int64(s, first + 1);
    const int type = sqlite3_column_type(s, first) == SQLITE_INTEGER ? sqlite3_column_int(s, first) : -1;
    if (type == kTypeInt) {
      if (!hasInt || i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<int32_t>::max()) {
        return "it holds no 32-bit integer";
      }
      e.type = Entry::Type::Int;
      e.intValue = static_cast<int>(i);
      return {};
    }
    if (type != kTypeFloat) return "it is of unknown type";
    e.type = Entry::Type::Float;
    if (hasInt) {
      if (i < 0 || i > std::numeric_limits<uint32_t>::max()) return "it holds no float bit pattern";
      e.floatValue = std::bit_cast<float>(static_cast<uint32_t>(i));
      return {};
    }
    if (sqlite3_column_type(s, first + 2) != SQLITE_FLOAT) return "it holds no float";
    const double d = sqlite3_column_double(s, first + 2);
    if (std::isfinite(d) && std::fabs(d) > FLT_MAX) return "it holds a value beyond float range";
    e.floatValue = static_cast<float>(d);
    return {};
  }

  bool setUpWriting() {
    Stmt mode = prepare("PRAGMA journal_mode=WAL");
    if (!mode || sqlite3_step(mode.get()) != SQLITE_ROW) return sqlFailed();
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(mode.get(), 0));
    if (std::string(text ? text : "") != "wal") return failAs(Outcome::Unusable, "cannot switch to WAL mode");
    mode.reset();
    // NORMAL in WAL mode fsyncs only at checkpoints: a commit is in the OS's hands once written, so
    // it survives the process being killed (not a power cut). FULL would fsync every commit, and the
    // best jump is written every physics step while it grows, which would stall frames.
    if (!exec("PRAGMA synchronous=NORMAL")) return false;
    if (fresh_ || version_ != kFormatVersion) {
      const std::string create = "BEGIN;" + kCreateTable + "COMMIT;";
      if (!exec(create.c_str())) {
        sqlite3_exec(db(), "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
      }
    }
    return a_.upsert || prepareUpsert();
  }

  bool prepareUpsert() {
    a_.upsert = progress_file::prepareUpsert(db());
    if (!a_.upsert) return layoutFailed("unusable progress table");
    return true;
  }

  const fs::path& file_;
  const ProgressStoreOptions& options_;
  const Access access_;
  Attempt a_;
  int version_ = 0;
  bool fresh_ = false;
  std::string damage_;  // what is wrong with the file's pages, when something is
};

bool writeFresh(const fs::path& file, const std::vector<Entry>& entries, std::string& why) {
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  Db db(raw);
  if (rc != SQLITE_OK) {
    why = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
    return false;
  }
  const std::string begin = "BEGIN;" + kCreateTable;
  if (sqlite3_exec(db.get(), begin.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
    why = sqlite3_errmsg(db.get());
    return false;
  }
  Stmt up = prepareUpsert(db.get());
  if (!up) {
    why = sqlite3_errmsg(db.get());
    return false;
  }
  for (const Entry& e : entries)
    if (!upsert(up.get(), e, why)) return false;
  if (sqlite3_exec(db.get(), "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    why = sqlite3_errmsg(db.get());
    return false;
  }
  return true;
}

}  // namespace

Stmt prepareUpsert(sqlite3* db) {
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO progress(key, type, int_value, float_value) VALUES(?1, ?2, ?3, ?4) "
                     "ON CONFLICT(key) DO UPDATE SET type = excluded.type, int_value = excluded.int_value, "
                     "float_value = excluded.float_value",
                     -1, &s, nullptr);
  return Stmt(s);
}

bool upsert(sqlite3_stmt* s, const Entry& e, std::string& why) {
  sqlite3_bind_text(s, 1, e.key.data(), static_cast<int>(e.key.size()), SQLITE_TRANSIENT);
  if (e.type == Entry::Type::Int) {
    sqlite3_bind_int(s, 2, kTypeInt);
    sqlite3_bind_int(s, 3, e.intValue);
    sqlite3_bind_null(s, 4);
  } else {
    sqlite3_bind_int(s, 2, kTypeFloat);
    if (realLosesFloat(e.floatValue)) {
      sqlite3_bind_int64(s, 3, std::bit_cast<uint32_t>(e.floatValue));
    } else {
      sqlite3_bind_null(s, 3);
    }
    sqlite3_bind_double(s, 4, e.floatValue);
  }
  const bool ok = sqlite3_step(s) == SQLITE_DONE;
  if (!ok) why = sqlite3_errmsg(sqlite3_db_handle(s));
  sqlite3_reset(s);
  sqlite3_clear_bindings(s);
  return ok;
}

Attempt inspect(const fs::path& file, const ProgressStoreOptions& options) {
  std::string readOnly = whyReadOnly(file);
  if (readOnly.empty()) {
    Attempt a = Opener(file, options, Access::ReadWrite).run();
    if (a.readOnly.empty()) return a;
    readOnly = a.readOnly;
  }
  Attempt a = Opener(file, options, Access::ReadOnly).run();
  if (a.outcome == Outcome::Unusable) {
    Attempt b = Opener(file, options, Access::Immutable).run();
    if (b.outcome != Outcome::Unusable) {
      a = std::move(b);
      std::error_code ec;
      const fs::path wal = withSuffix(file, "-wal");
      if (isPresent(wal) && fs::file_size(wal, ec) > 0 && !ec) readOnly += ", and its write-ahead log cannot be read";
    }
  }
  // Nothing can be set aside or rebuilt in a file that cannot be written: the readable rows are all there is.
  if (a.outcome == Outcome::Partial) a.outcome = Outcome::Ok;
  a.readOnly = std::move(readOnly);
  return a;
}

fs::path damagedName(const fs::path& file) { return damagedFileName(file, kCompanions); }

// Companions go first (keeping SQLite's companion naming, so the moved set can still be opened
// together): a main file left behind is simply found damaged again next time, whereas a companion
// left behind would be replayed into the fresh store.
bool moveAside(const fs::path& file, const fs::path& target, std::string& why) {
  std::error_code ec;
  for (const char* c : kCompanions) {
    const fs::path from = withSuffix(file, c);
    if (!isPresent(from)) continue;
    fs::rename(from, withSuffix(target, c), ec);
    if (ec) {
      why = "cannot rename " + quoted(from) + ": " + ec.message();
      return false;
    }
  }
  fs::rename(file, target, ec);
  if (ec) {
    why = "cannot rename it: " + ec.message();
    return false;
  }
  return true;
}

bool copyAside(const fs::path& file, const fs::path& target, std::string& why) {
  std::error_code ec;
  fs::copy_file(file, target, ec);
  for (const char* c : kCompanions) {
    if (ec) break;
    const fs::path from = withSuffix(file, c);
    if (isPresent(from)) fs::copy_file(from, withSuffix(target, c), ec);
  }
  if (!ec) return true;
  why = "cannot copy it: " + ec.message();
  removeSet(target);  // half a copy would pass for the whole file
  return false;
}

// The new file is written under a name of its own and renamed into place, so an interrupted rebuild
// leaves the old file (or the new one) whole. The old companions are removed first: beside the new
// file they would be replayed into it.
bool rebuild(const fs::path& file, const std::vector<Entry>& entries, std::string& why) {
  const fs::path fresh = withSuffix(file, ".rebuild");
  removeSet(fresh);  // left by an interrupted rebuild
  if (!writeFresh(fresh, entries, why)) {
    why = "cannot write a new store: " + why;
    removeSet(fresh);
    return false;
  }
  std::error_code ec;
  for (const char* c : kCompanions) {
    const fs::path companion = withSuffix(file, c);
    if (isPresent(companion) && !fs::remove(companion, ec)) {
      why = "cannot remove " + quoted(companion) + ": " + ec.message();
      removeSet(fresh);
      return false;
    }
  }
  fs::rename(fresh, file, ec);
  if (ec) {
    why = "cannot rename the new store: " + ec.message();
    removeSet(fresh);
    return false;
  }
  return true;
}

std::string quoted(const fs::path& p) { return "\"" + p.string() + "\""; }

std::string escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  return out;
}

}  // namespace engine::progress_file
