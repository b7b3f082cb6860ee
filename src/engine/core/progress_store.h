#pragma once
// The progress store: 32-bit integers and floats under string keys, kept in one SQLite file
// (WAL mode). Every write is its own committed transaction, so nothing written is lost when the
// process is killed; reads are served from memory. Each key keeps the type of its first write.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Log;

class ProgressStore {
 public:
  struct Entry {
    enum class Type { Int, Float };
    std::string key;
    Type type = Type::Int;
    int intValue = 0;
    float floatValue = 0;
  };

  // Opens or creates the store file (and its directory). A damaged or unreadable file is moved
  // aside (renamed, never deleted), an error line says so, and the game goes on with a fresh
  // store. When no file can be written at all the store lives in memory only, with an error line.
  static std::unique_ptr<ProgressStore> open(const std::filesystem::path& file, Log& log);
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
  // Makes one write durable; false (with an error line) when the file refused it.
  virtual bool persist(const Entry& e) = 0;

  Log& log_;
  std::filesystem::path file_;
  std::vector<Entry> cache_;  // sorted by key

 private:
  void write(Entry e);
};

}  // namespace engine
