#pragma once
// The progress store's SQLite file: opening it (read-write, or read-only when it cannot be
// written), reading every row that can be read, and setting a damaged file aside. Used by the
// store alone.

#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/progress_store.h"

namespace engine::progress_file {

struct DbCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StmtFinalizer {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Db = std::unique_ptr<sqlite3, DbCloser>;
using Stmt = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

// Compiles the statement that writes one entry; null when the file's table does not take it.
Stmt prepareUpsert(sqlite3* db);
// Writes `e` through that statement and leaves it ready for the next entry; false with `why` when
// the file refused it.
bool upsert(sqlite3_stmt* s, const ProgressStore::Entry& e, std::string& why);

// The outcome of one look at the file.
struct Attempt {
  enum class Outcome {
    Ok,       // every row read (or the file is read-only): db and upsert are set when it can be written
    Partial,  // some rows could not be read; nothing was written, so the file is still as found
    Damaged,  // nothing in it can be used; it should be moved aside
    Unusable  // locked, unwritable, I/O errors: a passing fault that says nothing about the file
  };
  Outcome outcome = Outcome::Ok;
  std::string reason;  // why it is damaged or unusable, or what is damaged when only partly
  Db db;
  Stmt upsert;
  std::vector<ProgressStore::Entry> entries;  // the readable rows, sorted by key
  std::vector<std::string> leftOut;           // one description for each row that could not be read
  std::string readOnly;                       // why the file can only be read; empty when it can be written
};

// Opens the file (creating it when absent) and reads every row that can be read.
Attempt inspect(const std::filesystem::path& file, const ProgressStoreOptions& options);

// A free name beside `file` for a damaged copy of it and its companions.
std::filesystem::path damagedName(const std::filesystem::path& file);
// Renames the file and its companions to `target`; false with `why` when that failed.
bool moveAside(const std::filesystem::path& file, const std::filesystem::path& target, std::string& why);
// Copies the file and its companions to `target`, leaving them in place.
bool copyAside(const std::filesystem::path& file, const std::filesystem::path& target, std::string& why);
// Replaces the file (and its companions) by a fresh store holding `entries`.
bool rebuild(const std::filesystem::path& file, const std::vector<ProgressStore::Entry>& entries, std::string& why);

std::string quoted(const std::filesystem::path& p);
// A text from the file, made safe for a log line: quotes, backslashes and bytes outside printable
// ASCII are written as escapes.
std::string escaped(std::string_view text);

}  // namespace engine::progress_file
