#include "engine/core/progress_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "engine/core/log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using Type = ProgressStore::Entry::Type;

std::string readBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// Runs SQL on the file through a connection of its own, as another tool would.
void runSql(const fs::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* err = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
  EXPECT_EQ(rc, SQLITE_OK) << (err ? err : "");
  sqlite3_free(err);
  sqlite3_close(db);
}

class ProgressStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "progress_store_test-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    file_ = dir_ / "progress.db";
    log_.setCapture(true);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  std::unique_ptr<ProgressStore> open() { return ProgressStore::open(file_, log_); }

  std::vector<std::string> errors() const {
    std::vector<std::string> out;
    for (const auto& l : log_.lines())
      if (l.level == LogLevel::Error) out.push_back(l.text);
    return out;
  }

  // The moved-aside files in the folder (without their companions), sorted by name.
  std::vector<fs::path> damagedFiles() const {
    static const std::regex kName(R"(progress\.db\.damaged-\d{8}-\d{6}(-\d+)?)");
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir_))
      if (std::regex_match(e.path().filename().string(), kName)) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
  }

  fs::path dir_;
  fs::path file_;
  Log log_;
};

TEST_F(ProgressStoreTest, ValuesSurviveReopenBitExact) {
  const std::vector<std::pair<std::string, int>> ints = {
      {"zero", 0}, {"one", 1}, {"minus", -1}, {"max", INT_MAX}, {"min", INT_MIN}, {"KeysCollected", 1234567}};
  const std::vector<std::pair<std::string, float>> floats = {{"f.zero", 0.0f},
                                                             {"f.negzero", -0.0f},
                                                             {"f.third", 1.0f / 3.0f},
                                                             {"f.tenth", 0.1f},
                                                             {"f.negative", -2.25f},
                                                             {"f.denorm", std::numeric_limits<float>::denorm_min()},
                                                             {"f.tinynormal", FLT_MIN},
                                                             {"f.max", FLT_MAX},
                                                             {"f.inf", std::numeric_limits<float>::infinity()},
                                                             {"f.neginf", -std::numeric_limits<float>::infinity()},
                                                             {"f.nan", std::bit_cast<float>(0x7fc01234u)},
                                                             {"f.negnan", std::bit_cast<float>(0xffc00001u)},
                                                             {"DistanceCovered", 3.75f}};
  {
    auto store = open();
    for (const auto& [k, v] : ints) store->setInt(k, v ^ 1);  // replaced below: the last write must win
    for (const auto& [k, v] : ints) store->setInt(k, v);
    for (const auto& [k, v] : floats) store->setFloat(k, v);
    for (const auto& [k, v] : ints) EXPECT_EQ(store->getInt(k), v) << k;
  }
  auto store = open();
  EXPECT_EQ(store->file(), file_);
  for (const auto& [k, v] : ints) EXPECT_EQ(store->getInt(k, 99), v) << k;
  for (const auto& [k, v] : floats)
    EXPECT_EQ(std::bit_cast<uint32_t>(store->getFloat(k)), std::bit_cast<uint32_t>(v)) << k;

  const auto all = store->entries();
  ASSERT_EQ(all.size(), ints.size() + floats.size());
  EXPECT_TRUE(std::is_sorted(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.key < b.key; }));
  EXPECT_EQ(store->find("f.third")->type, Type::Float);
  EXPECT_EQ(store->find("min")->type, Type::Int);
  EXPECT_TRUE(errors().empty());
}

TEST_F(ProgressStoreTest, AbsentKeysReadTheDefault) {
  auto store = open();
  store->setInt("CarNo", 3);
  EXPECT_EQ(store->getInt("CarUnlock1", 1), 1);
  EXPECT_EQ(store->getInt("CharacterNo"), 0);
  EXPECT_EQ(store->getFloat("height"), 0.0f);
  EXPECT_EQ(store->getInt("CarN"), 0);  // a prefix of a stored key is another key
  EXPECT_FALSE(store->find("CarNo ").has_value());
  EXPECT_EQ(store->entries().size(), 1u);
}

TEST_F(ProgressStoreTest, KeyKeepsTheTypeOfItsFirstWrite) {
  {
    auto store = open();
    store->setInt("CarNo", 3);
    store->setFloat("height", 2.5f);
    store->setFloat("CarNo", 1.5f);
    store->setInt("height", 5);

    EXPECT_EQ(errors(), (std::vector<std::string>{
                            "Progress store: refused to write a float to \"CarNo\", which holds an integer",
                            "Progress store: refused to write an integer to \"height\", which holds a float"}));
    EXPECT_EQ(store->getInt("CarNo"), 3);
    EXPECT_EQ(store->getFloat("height"), 2.5f);
    // Read with the other type, a key looks absent.
    EXPECT_EQ(store->getFloat("CarNo"), 0.0f);
    EXPECT_EQ(store->getInt("height", 7), 7);
  }
  auto store = open();  // the refused writes never reached the file
  EXPECT_EQ(store->find("CarNo")->type, Type::Int);
  EXPECT_EQ(store->getInt("CarNo"), 3);
  EXPECT_EQ(store->getFloat("height"), 2.5f);
}

struct DamageCase {
  const char* name;
  std::function<void(const fs::path& file)> damage;
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class DamagedStoreTest : public ProgressStoreTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedStoreTest, IsMovedAsideAndReplacedByAnEmptyStore) {
  GetParam().damage(file_);
  const std::string original = readBytes(file_);
  ASSERT_FALSE(original.empty());

  auto store = open();
  const auto moved = damagedFiles();
  ASSERT_EQ(moved.size(), 1u);
  ASSERT_EQ(errors().size(), 1u);
  const std::string line = errors()[0];
  EXPECT_EQ(line.rfind("Progress store \"" + file_.string() + "\" is damaged (", 0), 0u) << line;
  EXPECT_NE(line.find("; moved it to \"" + moved[0].string() + "\" and started an empty store"), std::string::npos)
      << line;
  EXPECT_TRUE(readBytes(moved[0]) == original);

  EXPECT_EQ(store->file(), file_);
  EXPECT_TRUE(store->entries().empty());
  store->setInt("KeysCollected", 4);
  store.reset();
  EXPECT_EQ(open()->getInt("KeysCollected"), 4);
  EXPECT_EQ(errors().size(), 1u);
}

// Builds a good store with `keys` keys and closes it, so everything is checkpointed into the file.
void makeStore(const fs::path& file, int keys) {
  Log log;
  auto store = ProgressStore::open(file, log);
  for (int i = 0; i < keys; ++i) store->setInt("a fairly long key so that rows span pages " + std::to_string(i), i);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedStoreTest,
    ::testing::Values(
        DamageCase{"NotADatabase", [](const fs::path& f) { writeBytes(f, std::string(3000, '\x5a') + "garbage"); }},
        DamageCase{"DamagedPages",
                   [](const fs::path& f) {
                     makeStore(f, 300);
                     std::string bytes = readBytes(f);
                     ASSERT_GT(bytes.size(), 3u * 4096);
                     std::fill(bytes.begin() + 4096, bytes.begin() + 3 * 4096, '\xab');
                     writeBytes(f, bytes);
                   }},
        DamageCase{"ForeignSchema", [](const fs::path& f) { runSql(f, "CREATE TABLE scores(name TEXT, points INT)"); }},
        DamageCase{"TableWithoutUniqueKey",
                   [](const fs::path& f) {
                     runSql(f, "CREATE TABLE progress(key TEXT, type INTEGER, int_value INTEGER, float_value REAL)");
                   }},
        DamageCase{"RowOfUnknownType",
                   [](const fs::path& f) {
                     makeStore(f, 2);
                     runSql(f, "UPDATE progress SET type = 7 WHERE int_value = 1");
                   }},
        DamageCase{"IntegerBeyond32Bits",
                   [](const fs::path& f) {
                     makeStore(f, 1);
                     runSql(f, "UPDATE progress SET int_value = 4294967296");
                   }},
        DamageCase{"NewerFormat",
                   [](const fs::path& f) {
                     makeStore(f, 1);
                     runSql(f, "PRAGMA user_version = 99");
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProgressStoreTest, EachDamagedFileKeepsItsOwnName) {
  writeBytes(file_, std::string(2048, '1'));
  writeBytes(dir_ / "progress.db-wal", "stale log");
  open()->setInt("a", 1);
  writeBytes(file_, std::string(2048, '2'));
  open();

  const auto moved = damagedFiles();
  ASSERT_EQ(moved.size(), 2u);
  EXPECT_NE(moved[0], moved[1]);
  EXPECT_TRUE(readBytes(moved[0]) == std::string(2048, '1'));
  EXPECT_TRUE(readBytes(moved[1]) == std::string(2048, '2'));
  // The companion travels with its file; left behind, it would be replayed into the fresh store.
  EXPECT_EQ(readBytes(fs::path(moved[0]) += "-wal"), "stale log");
  EXPECT_EQ(errors().size(), 2u);
  EXPECT_EQ(open()->entries().size(), 0u);
}

TEST_F(ProgressStoreTest, UnwritableLocationFallsBackToMemory) {
  struct Case {
    const char* name;
    fs::path file;
  };
  writeBytes(dir_ / "plain-file", "x");
  fs::create_directory(dir_ / "progress-dir.db");
  const Case cases[] = {{"folder is a file", dir_ / "plain-file" / "progress.db"},
                        {"store is a folder", dir_ / "progress-dir.db"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log_.clearCaptured();
    auto store = ProgressStore::open(c.file, log_);
    ASSERT_NE(store, nullptr);
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0].rfind("Progress store \"" + c.file.string() + "\" cannot be used (", 0), 0u) << errors()[0];
    EXPECT_TRUE(store->file().empty());
    store->setFloat("height", 1.25f);
    EXPECT_EQ(store->getFloat("height"), 1.25f);
    EXPECT_EQ(errors().size(), 1u);
  }
  EXPECT_TRUE(damagedFiles().empty());
}

TEST_F(ProgressStoreTest, RefusedWriteKeepsTheValueForThisRun) {
  auto store = open();
  store->setInt("KeysCollected", 1);

  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(file_.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  store->setInt("KeysCollected", 2);
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);

  EXPECT_EQ(errors(), std::vector<std::string>{"Progress store \"" + file_.string() +
                                               "\" could not save \"KeysCollected\": database is locked"});
  EXPECT_EQ(store->getInt("KeysCollected"), 2);
  store.reset();
  EXPECT_EQ(open()->getInt("KeysCollected"), 1);
}

TEST_F(ProgressStoreTest, WritesSurviveTheProcessBeingKilled) {
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    Log log;
    auto store = ProgressStore::open(file_, log);
    store->setInt("KeysCollected", 5);
    store->setInt("CarNo", 2);
    store->setFloat("DistanceCovered", 1.5f);
    store->setFloat("height", 0.1f);
    store->setInt("KeysCollected", 17);
    raise(SIGKILL);
    _exit(0);  // not reached
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  // Nothing closed the store, so the commits are still only in the write-ahead log.
  EXPECT_TRUE(fs::exists(dir_ / "progress.db-wal"));

  auto store = open();
  EXPECT_EQ(store->getInt("KeysCollected"), 17);
  EXPECT_EQ(store->getInt("CarNo"), 2);
  EXPECT_EQ(store->getFloat("DistanceCovered"), 1.5f);
  EXPECT_EQ(store->getFloat("height"), 0.1f);
  EXPECT_TRUE(errors().empty());
}

TEST(ProgressStoreInMemory, KeepsValuesAndTheTypeRule) {
  Log log;
  log.setCapture(true);
  auto store = ProgressStore::inMemory(log);
  store->setInt("b", 2);
  store->setFloat("a", 0.5f);
  store->setInt("a", 1);
  EXPECT_EQ(store->getInt("b"), 2);
  EXPECT_EQ(store->getFloat("a"), 0.5f);
  EXPECT_EQ(log.lines().size(), 1u);
  ASSERT_EQ(store->entries().size(), 2u);
  EXPECT_EQ(store->entries()[0].key, "a");
  EXPECT_TRUE(store->file().empty());
}

}  // namespace
}  // namespace engine
