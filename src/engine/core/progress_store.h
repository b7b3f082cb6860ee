#pragma once
// The progress store: 32-bit integers and floats under string keys, kept in one SQLite file
// (WAL mode). Every write is committed as it is made, so nothing written is lost when the process
// is killed; reads are served from memory. Each key keeps the type of its first write.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Log;

struct ProgressStoreOptions {
  // How long a write waits for another process's lock before it counts as failed; another copy of
  // the game holds it only for a moment, and waiting longer would stall a frame.
  int busyTimeoutMs = 200;
};

class ProgressStore {
 public:
  struct Entry {
    enum class Type { Int, Float };
    std::string key;
    Type type = Type::Int;
    int intValue = 0;
    float floatValue = 0;
  };

  // Opens or creates the store file (and its directory), with an error line for each of these:
  // - A file that can be read but not written (its folder or itself read-only) is read as it is;
  //   the run's writes stay in memory.
  // - Rows that cannot be read are left out, each with a line; the file is copied aside as found
  //   and rebuilt from the readable rows.
  // - A file of which nothing can be used is moved aside (renamed, never deleted) and replaced by an
  //   empty store.
  // - When no file can be written at all the store lives in memory only.
  // A write the file refuses (locked, disk full, I/O error) stays in memory and is written with the
  // next write or when the store closes; one line says when writes start failing, one when they
  // succeed again.
  static std::unique_ptr<ProgressStore> open(const std::filesystem::path& file, Log& log,
                                             const ProgressStoreOptions& options = {});
  // A store that lives in memory only (tests).
  static std::unique_ptr<ProgressStore> inMemory(Log& log);

  virtual ~ProgressStore() = default;

  // The four operations the game uses.
  int getInt(std::string_view key, int defaultValue = 0) const;
  void setInt(std::string_view key, int value);
  float getFloat(std::string_view key) const;
  void setFloat(std::string_view key, float value);

  // For the script driver, tools and tests.
  std::optional<Entry> find(std::string_view key) const;
  std::vector<Entry> entries() const;  // sorted by key
  const std::filesystem::path& file() const { return file_; }

 protected:
  ProgressStore(Log& log, std::filesystem::path file) : log_(log), file_(std::move(file)) {}
  // Hands one write, already in the cache, on to the file.
  virtual void persist(const Entry& e) = 0;

  Log& log_;
  std::filesystem::path file_;
  std::vector<Entry> cache_;  // sorted by key

 private:
  void write(Entry e);
};

}  // namespace engine
