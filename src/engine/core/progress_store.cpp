#include "engine/core/progress_store.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "engine/core/log.h"
#include "engine/core/progress_store_file.h"

namespace engine {

namespace {

namespace fs = std::filesystem;
using Entry = ProgressStore::Entry;
using progress_file::Attempt;
using progress_file::quoted;

std::string aValueOf(Entry::Type t) { return t == Entry::Type::Int ? "an integer" : "a float"; }
std::string countOf(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::vector<Entry>::const_iterator lowerBound(const std::vector<Entry>& cache, std::string_view key) {
  return std::lower_bound(cache.begin(), cache.end(), key,
                          [](const Entry& e, std::string_view k) { return std::string_view(e.key) < k; });
}

const Entry* lookup(const std::vector<Entry>& cache, std::string_view key) {
  auto it = lowerBound(cache, key);
  return it != cache.end() && it->key == key ? &*it : nullptr;
}

class MemoryProgressStore : public ProgressStore {
 public:
  MemoryProgressStore(Log& log, fs::path file, std::vector<Entry> seed) : ProgressStore(log, std::move(file)) {
    cache_ = std::move(seed);
  }

 protected:
  void persist(const Entry&) override {}
};

class SqliteProgressStore : public ProgressStore {
 public:
  SqliteProgressStore(Log& log, fs::path file, progress_file::Db db, progress_file::Stmt upsert,
                      std::vector<Entry> entries, int busyTimeoutMs)
      : ProgressStore(log, std::move(file)), db_(std::move(db)), upsert_(std::move(upsert)), busyMs_(busyTimeoutMs) {
    cache_ = std::move(entries);
  }

  ~SqliteProgressStore() override {
    const size_t n = pending_.size();
    // The last chance waits for a lock as long as the first try did.
    if (n > 0 && !flush({}, /*patient=*/true)) {
      log_.error("Progress store " + quoted(file_) + " lost " + countOf(n, "unsaved value", "unsaved values") +
                 " on closing: " + why_);
    }
  }

 protected:
  void persist(const Entry& e) override {
    auto it = std::lower_bound(pending_.begin(), pending_.end(), e.key);
    if (it == pending_.end() || *it != e.key) pending_.insert(it, e.key);
    flush(e.key);
  }

 private:
  // Writes every value that has not reached the file yet. A run of failures is reported once, when
  // it starts (by the write `key`), and once when a write gets through again.
  bool flush(std::string_view key, bool patient = false) {
    const size_t n = pending_.size();
    // While writes keep failing, a retry does not wait out the lock again: the best jump is written
    // every physics step while it grows, and each wait would stall a frame.
    const bool hurried = failing_ && !patient;
    if (hurried) sqlite3_busy_timeout(db_.get(), 0);
    const bool written = writePending();
    if (hurried) sqlite3_busy_timeout(db_.get(), busyMs_);
    if (written) {
      pending_.clear();
      if (failing_) {
        log_.info("Progress store " + quoted(file_) + " saves again; wrote " + countOf(n, "value", "values") +
                  " kept in memory");
      }
      failing_ = false;
      return true;
    }
    if (!failing_) {
      log_.error("Progress store " + quoted(file_) + " could not save \"" + std::string(key) + "\": " + why_ +
                 "; keeping unsaved progress in memory and trying again with each write");
    }
    failing_ = true;
    return false;
  }

  // One transaction for all of them, so that the file never holds half of a catch-up.
  bool writePending() {
    sqlite3* db = db_.get();
    const bool batch = pending_.size() > 1;
    bool ok = !batch || sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!ok) why_ = sqlite3_errmsg(db);
    for (auto key = pending_.begin(); ok && key != pending_.end(); ++key) {
      ok = progress_file::upsert(upsert_.get(), *lookup(cache_, *key), why_);
    }
    if (ok && batch && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
      ok = false;
      why_ = sqlite3_errmsg(db);
    }
    // Some failures end the transaction themselves, others leave it open for us to end.
    if (!ok && !sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return ok;
  }

  progress_file::Db db_;  // declared before the statement so that the statement is finalized first
  progress_file::Stmt upsert_;
  std::vector<std::string> pending_;  // keys whose cached value has not reached the file, sorted
  bool failing_ = false;
  std::string why_;  // the file's reason for the last failed write
  int busyMs_;
};

std::unique_ptr<ProgressStore> inMemoryFallback(Log& log, const fs::path& file, const std::string& reason,
                                                std::vector<Entry> seed = {}) {
  log.error("Progress store " + quoted(file) + " cannot be used (" + reason +
            "); progress of this run stays in memory and will not be kept");
  return std::make_unique<MemoryProgressStore>(log, fs::path(), std::move(seed));
}

void logLeftOut(Log& log, const fs::path& file, const Attempt& a) {
  for (const std::string& row : a.leftOut) log.error("Progress store " + quoted(file) + " left out " + row);
}

}  // namespace

std::unique_ptr<ProgressStore> ProgressStore::open(const fs::path& file, Log& log,
                                                   const ProgressStoreOptions& options) {
  if (file.has_parent_path()) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    if (ec) return inMemoryFallback(log, file, "cannot create its folder: " + ec.message());
  }
  Attempt a = progress_file::inspect(file, options);
  if (a.outcome == Attempt::Outcome::Damaged) {
    a.upsert.reset();
    a.db.reset();  // closed before it is renamed, so SQLite writes nothing more into the damaged set
    const fs::path target = progress_file::damagedName(file);
    std::string why;
    if (!progress_file::moveAside(file, target, why)) {
      return inMemoryFallback(log, file, "damaged: " + a.reason + "; " + why);
    }
    log.error("Progress store " + quoted(file) + " is damaged (" + a.reason + "); moved it to " + quoted(target) +
              " and started an empty store");
    a = progress_file::inspect(file, options);
  } else if (a.outcome == Attempt::Outcome::Partial) {
    a.upsert.reset();
    a.db.reset();  // closed before it is copied, so the copy is the file as found
    logLeftOut(log, file, a);
    const fs::path target = progress_file::damagedName(file);
    std::string why;
    if (!progress_file::copyAside(file, target, why) || !progress_file::rebuild(file, a.entries, why)) {
      return inMemoryFallback(log, file, "partly damaged: " + a.reason + "; " + why, std::move(a.entries));
    }
    log.error("Progress store " + quoted(file) + " is partly damaged (" + a.reason + "); copied it to " +
              quoted(target) + " and kept the " + countOf(a.entries.size(), "readable key", "readable keys"));
    std::vector<Entry> kept = std::move(a.entries);
    a = progress_file::inspect(file, options);
    if (a.outcome != Attempt::Outcome::Ok) a.entries = std::move(kept);
  }
  if (a.outcome != Attempt::Outcome::Ok) return inMemoryFallback(log, file, a.reason, std::move(a.entries));
  if (!a.readOnly.empty()) {
    logLeftOut(log, file, a);
    log.error("Progress store " + quoted(file) + " is read-only (" + a.readOnly + "); loaded " +
              countOf(a.entries.size(), "key", "keys") + ", and progress of this run will not be saved");
    return std::make_unique<MemoryProgressStore>(log, file, std::move(a.entries));
  }
  return std::make_unique<SqliteProgressStore>(log, file, std::move(a.db), std::move(a.upsert), std::move(a.entries),
                                               options.busyTimeoutMs);
}

std::unique_ptr<ProgressStore> ProgressStore::inMemory(Log& log) {
  return std::make_unique<MemoryProgressStore>(log, fs::path(), std::vector<Entry>{});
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
  persist(*it);
}

}  // namespace engine
