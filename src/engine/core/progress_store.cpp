#include "engine/core/progress_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <limits>
#include <system_error>
#include <utility>

#include "engine/core/log.h"

namespace engine {

namespace {

namespace fs = std::filesystem;
using Entry = ProgressStore::Entry;

// Bumped whenever the table layout changes; a file from a newer build is not guessed at.
constexpr int kFormatVersion = 1;
// Another copy of the game may hold the write lock for a moment; waiting longer would stall a frame.
constexpr int kBusyTimeoutMs = 200;
// SQLite looks for these next to the database; a stale one beside a fresh file would be replayed into it.
constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};

constexpr int kTypeInt = 0;
constexpr int kTypeFloat = 1;

std::string aValueOf(Entry::Type t) { return t == Entry::Type::Int ? "an integer" : "a float"; }
std::string quoted(const fs::path& p) { return "\"" + p.string() + "\""; }

std::vector<Entry>::const_iterator lowerBound(const std::vector<Entry>& cache, std::string_view key) {
  return std::lower_bound(cache.begin(), cache.end(), key,
                          [](const Entry& e, std::string_view k) { return std::string_view(e.key) < k; });
}

const Entry* lookup(const std::vector<Entry>& cache, std::string_view key) {
  auto it = lowerBound(cache, key);
  return it != cache.end() && it->key == key ? &*it : nullptr;
}

// REAL keeps every float exactly except NaN (SQLite stores it as NULL) and -0 (stored as integer 0);
// for those the float's bit pattern goes into int_value, which otherwise stays NULL on float rows.
bool realLosesFloat(float f) { return std::isnan(f) || (f == 0 && std::signbit(f)); }

struct DbCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StmtFinalizer {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Db = std::unique_ptr<sqlite3, DbCloser>;
using Stmt = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

class MemoryProgressStore : public ProgressStore {
 public:
  MemoryProgressStore(Log& log, std::vector<Entry> seed) : ProgressStore(log, {}) { cache_ = std::move(seed); }

 protected:
  bool persist(const Entry&) override { return true; }
};

class SqliteProgressStore : public ProgressStore {
 public:
  SqliteProgressStore(Log& log, fs::path file, Db db, Stmt upsert, std::vector<Entry> entries)
      : ProgressStore(log, std::move(file)), db_(std::move(db)), upsert_(std::move(upsert)) {
    cache_ = std::move(entries);
  }

 protected:
  bool persist(const Entry& e) override {
    sqlite3_stmt* s = upsert_.get();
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
    const int rc = sqlite3_step(s);
    const bool ok = rc == SQLITE_DONE;
    if (!ok) {
      log_.error("Progress store " + quoted(file_) + " could not save \"" + e.key + "\": " + sqlite3_errmsg(db_.get()));
    }
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    return ok;
  }

 private:
  Db db_;  // declared before the statement so that the statement is finalized first
  Stmt upsert_;
};

// The outcome of one attempt to open the file. A damaged file gets moved aside and the attempt
// repeated; an unusable one (locked, unwritable, I/O errors) is left alone, as moving it would
// throw away a good store over a passing fault.
struct Attempt {
  enum class Outcome { Ok, Damaged, Unusable };
  Outcome outcome = Outcome::Ok;
  std::string reason;
  Db db;
  Stmt upsert;
  std::vector<Entry> entries;  // what could be read, also when writing turned out to be impossible
};

class Opener {
 public:
  explicit Opener(const fs::path& file) : file_(file) {}

  Attempt run() {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(file_.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    a_.db.reset(raw);
    if (rc != SQLITE_OK) {
      fail(rc, raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));
      return std::move(a_);
    }
    sqlite3_extended_result_codes(db(), 1);
    sqlite3_busy_timeout(db(), kBusyTimeoutMs);
    // Closing checkpoints the log into the file and deletes it; a damaged set must reach its new
    // name as it was found, so that stays off until the file has passed every check.
    sqlite3_db_config(db(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    if (checkIntegrity() && readFormat() && loadRows() && setUpWriting()) {
      sqlite3_db_config(db(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    }
    return std::move(a_);
  }

 private:
  sqlite3* db() { return a_.db.get(); }

  bool fail(int rc, const std::string& reason) {
    const int primary = rc & 0xff;
    const bool damaged = primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
    return failAs(damaged ? Attempt::Outcome::Damaged : Attempt::Outcome::Unusable, reason);
  }
  bool failAs(Attempt::Outcome outcome, std::string reason) {
    a_.outcome = outcome;
    a_.reason = std::move(reason);
    return false;
  }
  bool damaged(std::string reason) { return failAs(Attempt::Outcome::Damaged, std::move(reason)); }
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

  bool checkIntegrity() {
    Stmt s = prepare("PRAGMA quick_check");
    if (!s) return sqlFailed();
    const int rc = sqlite3_step(s.get());
    if (rc != SQLITE_ROW) return sqlFailed();
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0));
    const std::string result = text ? text : "";
    if (result != "ok") return damaged("integrity check failed: " + result);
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
    Stmt s = prepare("SELECT key, type, int_value, float_value FROM progress");
    if (!s) return layoutFailed("not a progress store");
    // Collected apart so that a read cut short leaves nothing half-loaded behind.
    std::vector<Entry> rows;
    int rc;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
      if (!loadRow(s.get(), rows)) return false;
    }
    if (rc != SQLITE_DONE) return sqlFailed();
    // Checked here, before anything is written, because writing would alter a file that is about to be moved aside.
    if (!prepareUpsert()) return false;
    std::sort(rows.begin(), rows.end(), [](const Entry& x, const Entry& y) { return x.key < y.key; });
    a_.entries = std::move(rows);
    return true;
  }

  bool loadRow(sqlite3_stmt* s, std::vector<Entry>& rows) {
    if (sqlite3_column_type(s, 0) != SQLITE_TEXT) return damaged("a row has no text key");
    Entry e;
    if (const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(s, 0))) {
      e.key.assign(key, sqlite3_column_bytes(s, 0));
    }
    const std::string row = "row \"" + e.key + "\"";
    const bool hasInt = sqlite3_column_type(s, 2) == SQLITE_INTEGER;
    const sqlite3_int64 i = sqlite3_column_int64(s, 2);
    const int type = sqlite3_column_type(s, 1) == SQLITE_INTEGER ? sqlite3_column_int(s, 1) : -1;
    if (type == kTypeInt) {
      if (!hasInt || i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<int32_t>::max()) {
        return damaged(row + " holds no 32-bit integer");
      }
      e.type = Entry::Type::Int;
      e.intValue = static_cast<int>(i);
    } else if (type == kTypeFloat) {
      e.type = Entry::Type::Float;
      if (hasInt) {
        if (i < 0 || i > std::numeric_limits<uint32_t>::max()) return damaged(row + " holds no float bit pattern");
        e.floatValue = std::bit_cast<float>(static_cast<uint32_t>(i));
      } else if (sqlite3_column_type(s, 3) == SQLITE_FLOAT) {
        const double d = sqlite3_column_double(s, 3);
        if (std::isfinite(d) && std::fabs(d) > FLT_MAX) return damaged(row + " holds a value beyond float range");
        e.floatValue = static_cast<float>(d);
      } else {
        return damaged(row + " holds no float");
      }
    } else {
      return damaged(row + " is of unknown type");
    }
    rows.push_back(std::move(e));
    return true;
  }

  bool setUpWriting() {
    Stmt mode = prepare("PRAGMA journal_mode=WAL");
    if (!mode || sqlite3_step(mode.get()) != SQLITE_ROW) return sqlFailed();
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(mode.get(), 0));
    if (std::string(text ? text : "") != "wal") return failAs(Attempt::Outcome::Unusable, "cannot switch to WAL mode");
    mode.reset();
    // NORMAL in WAL mode fsyncs only at checkpoints: a commit is in the OS's hands once written, so
    // it survives the process being killed (not a power cut). FULL would fsync every commit, and the
    // best jump is written every physics step while it grows, which would stall frames.
    if (!exec("PRAGMA synchronous=NORMAL")) return false;
    if (fresh_ || version_ != kFormatVersion) {
      const std::string create =
          "BEGIN;"
          "CREATE TABLE IF NOT EXISTS progress("
          "key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, int_value INTEGER, float_value REAL);"
          "PRAGMA user_version=" +
          std::to_string(kFormatVersion) + ";COMMIT;";
      if (!exec(create.c_str())) {
        sqlite3_exec(db(), "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
      }
    }
    return a_.upsert || prepareUpsert();
  }

  bool prepareUpsert() {
    a_.upsert = prepare(
        "INSERT INTO progress(key, type, int_value, float_value) VALUES(?1, ?2, ?3, ?4) "
        "ON CONFLICT(key) DO UPDATE SET type = excluded.type, int_value = excluded.int_value, "
        "float_value = excluded.float_value");
    if (!a_.upsert) return layoutFailed("unusable progress table");
    return true;
  }

  const fs::path& file_;
  Attempt a_;
  int version_ = 0;
  bool fresh_ = false;
};

bool isPresent(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

fs::path withSuffix(const fs::path& p, const std::string& suffix) {
  fs::path out = p;
  out += suffix;
  return out;
}

// A name beside `file` that is free for the file and for each of its companions.
fs::path damagedName(const fs::path& file) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  fs::path base = withSuffix(file, std::string(".damaged-") + stamp);
  auto isFree = [](const fs::path& p) {
    if (isPresent(p)) return false;
    for (const char* c : kCompanions)
      if (isPresent(withSuffix(p, c))) return false;
    return true;
  };
  if (isFree(base)) return base;
  for (int n = 2;; ++n) {
    fs::path candidate = withSuffix(base, "-" + std::to_string(n));
    if (isFree(candidate)) return candidate;
  }
}

// Renames the file and its companions to `target` (keeping SQLite's companion naming, so the moved
// set can still be opened together). Companions go first: a main file left behind is simply found
// damaged again next time, whereas a companion left behind would be replayed into the fresh store.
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

std::unique_ptr<ProgressStore> inMemoryFallback(Log& log, const fs::path& file, const std::string& reason,
                                                std::vector<Entry> seed = {}) {
  log.error("Progress store " + quoted(file) + " cannot be used (" + reason +
            "); progress of this run stays in memory and will not be kept");
  return std::make_unique<MemoryProgressStore>(log, std::move(seed));
}

}  // namespace

std::unique_ptr<ProgressStore> ProgressStore::open(const fs::path& file, Log& log) {
  if (file.has_parent_path()) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    if (ec) return inMemoryFallback(log, file, "cannot create its folder: " + ec.message());
  }
  Attempt a = Opener(file).run();
  if (a.outcome == Attempt::Outcome::Damaged) {
    a.upsert.reset();
    a.db.reset();  // closed before it is renamed, so SQLite writes nothing more into the damaged set
    const fs::path target = damagedName(file);
    std::string why;
    if (!moveAside(file, target, why)) return inMemoryFallback(log, file, "damaged: " + a.reason + "; " + why);
    log.error("Progress store " + quoted(file) + " is damaged (" + a.reason + "); moved it to " + quoted(target) +
              " and started an empty store");
    a = Opener(file).run();
  }
  if (a.outcome != Attempt::Outcome::Ok) return inMemoryFallback(log, file, a.reason, std::move(a.entries));
  return std::make_unique<SqliteProgressStore>(log, file, std::move(a.db), std::move(a.upsert), std::move(a.entries));
}

std::unique_ptr<ProgressStore> ProgressStore::inMemory(Log& log) {
  return std::make_unique<MemoryProgressStore>(log, std::vector<Entry>{});
}

int ProgressStore::getInt(std::string_view key, int defaultValue) const {
  const Entry* e = lookup(cache_, key);
  return e && e->type == Entry::Type::Int ? e->intValue : defaultValue;
}

float ProgressStore::getFloat(std::string_view key) const {
  const Entry* e = lookup(cache_, key);
  return e && e->type == Entry::Type::Float ? e->floatValue : 0.0f;
}

void ProgressStore::setInt(std::string_view key, int value) {
  Entry e;
  e.key = std::string(key);
  e.type = Entry::Type::Int;
  e.intValue = value;
  write(std::move(e));
}

void ProgressStore::setFloat(std::string_view key, float value) {
  Entry e;
  e.key = std::string(key);
  e.type = Entry::Type::Float;
  e.floatValue = value;
  write(std::move(e));
}

std::optional<ProgressStore::Entry> ProgressStore::find(std::string_view key) const {
  const Entry* e = lookup(cache_, key);
  return e ? std::optional<Entry>(*e) : std::nullopt;
}

std::vector<ProgressStore::Entry> ProgressStore::entries() const { return cache_; }

void ProgressStore::write(Entry e) {
  auto it = cache_.begin() + (lowerBound(cache_, e.key) - cache_.cbegin());
  if (it != cache_.end() && it->key == e.key) {
    if (it->type != e.type) {
      log_.error("Progress store: refused to write " + aValueOf(e.type) + " to \"" + e.key + "\", which holds " +
                 aValueOf(it->type));
      return;
    }
    *it = std::move(e);
  } else {
    it = cache_.insert(it, std::move(e));
  }
  // A failed persist has logged its reason; the value still counts for the rest of this run.
  persist(*it);
}

}  // namespace engine
