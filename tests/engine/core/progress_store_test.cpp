#include "engine/core/progress_store.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/prctl.h>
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
#include <map>
#include <memory>
#include <ostream>
#include <regex>
#include <set>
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

  // Every captured line, errors marked, in order.
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    for (const auto& l : log_.lines()) out.push_back((l.level == LogLevel::Error ? "error: " : "info: ") + l.text);
    return out;
  }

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
        // The roots of both the table and its key index: nothing is left to find the rows by.
        DamageCase{"RootPagesOverwritten",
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

// A store of `n` integer keys, "key 0" … holding 0 …, written in one go and closed, so that it all
// sits in the main file.
void makeManyKeys(const fs::path& file, int n) {
  {
    Log log;
    ProgressStore::open(file, log);  // creates the table
  }
  runSql(file, "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(n - 1) +
                   ") INSERT INTO progress(key, type, int_value) SELECT 'key ' || i, 0, i FROM n");
}

// Rows of the file as "key=int_value", sorted, through a connection of the test's own.
std::vector<std::string> rowsInFile(const fs::path& file) {
  std::vector<std::string> out;
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* s = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT key, int_value FROM progress ORDER BY key", -1, &s, nullptr), SQLITE_OK);
  while (sqlite3_step(s) == SQLITE_ROW) {
    out.push_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))) + "=" +
                  std::to_string(sqlite3_column_int64(s, 1)));
  }
  sqlite3_finalize(s);
  sqlite3_close(db);
  return out;
}

// How a fresh store lays out its file (schema and format version), to compare rebuilt files with.
std::string layoutOf(const fs::path& file) {
  std::string out;
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  for (const char* sql :
       {"SELECT group_concat(sql, ';') FROM sqlite_schema", "PRAGMA user_version", "PRAGMA journal_mode"}) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    if (sqlite3_step(s) == SQLITE_ROW) out += std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
    out += "\n";
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  return out;
}

struct BadRowCase {
  const char* name;
  const char* sql;   // adds one row that the store cannot read to a store of three good keys
  const char* line;  // what the store says about that row, after "left out "
};

void PrintTo(const BadRowCase& c, std::ostream* os) { *os << c.name; }

class UnreadableRowTest : public ProgressStoreTest, public ::testing::WithParamInterface<BadRowCase> {};

TEST_P(UnreadableRowTest, IsLeftOutAndTheFileCopiedAsideWhileTheRestIsKept) {
  {
    auto store = open();
    store->setInt("KeysCollected", 7);
    store->setFloat("height", 2.5f);
    store->setInt("CarNo", 3);
  }
  const std::string freshLayout = layoutOf(file_);
  runSql(file_, GetParam().sql);
  const std::string original = readBytes(file_);
  ASSERT_FALSE(fs::exists(dir_ / "progress.db-wal"));

  auto store = open();
  const auto copies = damagedFiles();
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(lines(),
            (std::vector<std::string>{"error: Progress store \"" + file_.string() + "\" left out " + GetParam().line,
                                      "error: Progress store \"" + file_.string() +
                                          "\" is partly damaged (1 row could not be read); copied it to \"" +
                                          copies[0].string() + "\" and kept the 3 readable keys"}));
  EXPECT_TRUE(readBytes(copies[0]) == original);
  ASSERT_EQ(store->entries().size(), 3u);
  EXPECT_EQ(store->getInt("KeysCollected"), 7);
  EXPECT_EQ(store->getFloat("height"), 2.5f);
  EXPECT_EQ(store->getInt("CarNo"), 3);
  store->setInt("KeysCollected", 8);
  store.reset();

  // The file was rebuilt in the store's own layout from the readable rows, so the next launch finds nothing wrong.
  EXPECT_EQ(layoutOf(file_), freshLayout);
  EXPECT_EQ(rowsInFile(file_), (std::vector<std::string>{"CarNo=3", "KeysCollected=8", "height=0"}));
  log_.clearCaptured();
  store = open();
  EXPECT_EQ(store->getInt("KeysCollected"), 8);
  EXPECT_EQ(store->getFloat("height"), 2.5f);
  EXPECT_TRUE(lines().empty());
  EXPECT_EQ(damagedFiles().size(), 1u);
  EXPECT_FALSE(fs::exists(dir_ / "progress.db.rebuild"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnreadableRowTest,
    ::testing::Values(
        BadRowCase{"NullInteger", "INSERT INTO progress VALUES('CarUnlock1', 0, NULL, NULL)",
                   "row \"CarUnlock1\": it holds no 32-bit integer"},
        BadRowCase{"TextInteger", "INSERT INTO progress VALUES('CarUnlock1', 0, 'zero', NULL)",
                   "row \"CarUnlock1\": it holds no 32-bit integer"},
        BadRowCase{"BlobInteger", "INSERT INTO progress VALUES('CarUnlock1', 0, x'00', NULL)",
                   "row \"CarUnlock1\": it holds no 32-bit integer"},
        BadRowCase{"RealInteger", "INSERT INTO progress VALUES('CarUnlock1', 0, 1.5, NULL)",
                   "row \"CarUnlock1\": it holds no 32-bit integer"},
        BadRowCase{"IntegerBeyond32Bits", "INSERT INTO progress VALUES('CarUnlock1', 0, 4294967296, NULL)",
                   "row \"CarUnlock1\": it holds no 32-bit integer"},
        BadRowCase{"TextFloat", "INSERT INTO progress VALUES('DistanceCovered', 1, NULL, 'far')",
                   "row \"DistanceCovered\": it holds no float"},
        BadRowCase{"FloatBeyondRange", "INSERT INTO progress VALUES('DistanceCovered', 1, NULL, 1e300)",
                   "row \"DistanceCovered\": it holds a value beyond float range"},
        BadRowCase{"NegativeFloatBits", "INSERT INTO progress VALUES('DistanceCovered', 1, -1, NULL)",
                   "row \"DistanceCovered\": it holds no float bit pattern"},
        BadRowCase{"UnknownType", "INSERT INTO progress VALUES('CarUnlock1', 7, 0, NULL)",
                   "row \"CarUnlock1\": it is of unknown type"},
        BadRowCase{"TextType", "INSERT INTO progress VALUES('CarUnlock1', 'int', 0, NULL)",
                   "row \"CarUnlock1\": it is of unknown type"},
        BadRowCase{"BlobKey", "INSERT INTO progress(rowid, key, type, int_value) VALUES(99, x'436172', 0, 1)",
                   "the row with rowid 99: its key is not text"},
        BadRowCase{"KeyNeedsEscaping", "INSERT INTO progress VALUES('Car\"No\\' || char(10) || char(200), 7, 0, NULL)",
                   "row \"Car\\\"No\\\\\\x0a\\xc3\\x88\": it is of unknown type"}),
    [](const auto& info) { return std::string(info.param.name); });

// A page of the given b-tree type (13: table leaf, 10: index leaf) from the second half of the
// file, with the rowids of its cells when it is a table leaf.
struct Page {
  size_t number = 0;
  size_t size = 0;
  std::vector<int64_t> rowids;
};

Page findPage(const std::string& file, uint8_t type) {
  const auto byte = [&](size_t at) { return static_cast<uint8_t>(file[at]); };
  const size_t pageSize = byte(16) << 8 | byte(17);
  auto varint = [&](size_t& at) {
    int64_t v = 0;
    for (int i = 0; i < 9; ++i) {
      const uint8_t b = byte(at++);
      if (i == 8) return v << 8 | b;
      v = v << 7 | (b & 0x7f);
      if (!(b & 0x80)) break;
    }
    return v;
  };
  const size_t pages = file.size() / pageSize;
  for (size_t n = pages / 2 + 1; n <= pages; ++n) {
    const size_t start = (n - 1) * pageSize;
    if (byte(start) != type) continue;
    Page page{n, pageSize, {}};
    const size_t cells = byte(start + 3) << 8 | byte(start + 4);
    for (size_t c = 0; type == 13 && c < cells; ++c) {
      size_t at = start + (byte(start + 8 + 2 * c) << 8 | byte(start + 9 + 2 * c));
      varint(at);  // the payload's size
      page.rowids.push_back(varint(at));
    }
    return page;
  }
  return {};
}

class DamagedPageTest : public ProgressStoreTest, public ::testing::WithParamInterface<uint8_t> {};

TEST_P(DamagedPageTest, KeepsEveryRowThatCanStillBeRead) {
  constexpr int kKeys = 3003;
  makeManyKeys(file_, kKeys);
  std::string bytes = readBytes(file_);
  const Page page = findPage(bytes, GetParam());
  ASSERT_NE(page.number, 0u);
  std::fill_n(bytes.begin() + (page.number - 1) * page.size, page.size, '\xab');
  writeBytes(file_, bytes);

  std::vector<std::string> lost;  // lines for the rows on the damaged page, in key order
  std::set<int> lostKeys;
  for (const int64_t rowid : page.rowids) lostKeys.insert(static_cast<int>(rowid - 1));  // "key i" is row i + 1
  for (const int i : lostKeys) lost.push_back("key " + std::to_string(i));
  std::sort(lost.begin(), lost.end());
  for (auto& key : lost)
    key = "error: Progress store \"" + file_.string() + "\" left out row \"" + key +
          "\": database disk image is malformed";
  if (GetParam() == 13) {
    ASSERT_GT(lost.size(), 1u);
  }

  auto store = open();
  const auto copies = damagedFiles();
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_TRUE(readBytes(copies[0]) == bytes);
  auto logged = lines();
  ASSERT_EQ(logged.size(), lost.size() + 1);
  const std::string summary = logged.back();
  logged.pop_back();
  EXPECT_EQ(logged, lost);
  const size_t kept = kKeys - lost.size();
  EXPECT_EQ(
      summary.rfind("error: Progress store \"" + file_.string() + "\" is partly damaged (integrity check failed: ", 0),
      0u)
      << summary;
  EXPECT_NE(summary.find("); copied it to \"" + copies[0].string() + "\" and kept the " + std::to_string(kept) +
                         " readable keys"),
            std::string::npos)
      << summary;

  auto check = [&](const ProgressStore& s) {
    ASSERT_EQ(s.entries().size(), kept);
    for (int i = 0; i < kKeys; ++i) {
      const auto e = s.find("key " + std::to_string(i));
      EXPECT_EQ(e.has_value(), !lostKeys.count(i)) << i;
      if (e) {
        EXPECT_EQ(e->intValue, i);
      }
    }
  };
  check(*store);
  store.reset();
  log_.clearCaptured();
  store = open();
  check(*store);
  EXPECT_TRUE(lines().empty());
}

INSTANTIATE_TEST_SUITE_P(Pages, DamagedPageTest, ::testing::Values(uint8_t{13}, uint8_t{10}),
                         [](const auto& info) { return info.param == 13 ? "TableLeaf" : "IndexLeaf"; });

// Runs `body` in a child process that cannot write `target` (the data folder or the store file),
// and returns what it wrote to `out` followed by the log lines of its store. File modes do not
// stop root, so as root the child first becomes an unprivileged user; either way it checks that a
// write to `target` really fails before it goes on, so a pass cannot come from a writable target.
std::string asReader(const fs::path& target, const std::function<void(Log&, std::string& out)>& body) {
  int fds[2];
  if (pipe(fds) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == -1) return "no fork";
  if (child == 0) {
    close(fds[0]);
    std::string out;
    if (geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0 || prctl(PR_SET_DUMPABLE, 1) != 0)) {
      out = "cannot drop root's rights";
    } else if (fs::is_directory(target) ? (faccessat(AT_FDCWD, target.c_str(), R_OK | X_OK, AT_EACCESS) != 0 ||
                                           ::open((target / "probe").c_str(), O_CREAT | O_WRONLY, 0644) != -1)
                                        : (faccessat(AT_FDCWD, target.c_str(), R_OK, AT_EACCESS) != 0 ||
                                           ::open(target.c_str(), O_WRONLY) != -1)) {
      out = "the test cannot run: " + target.string() + " is not readable, or writable";
    } else {
      Log log;
      log.setCapture(true);
      body(log, out);
      for (const auto& l : log.lines()) out += (l.level == LogLevel::Error ? "error: " : "info: ") + l.text + "\n";
    }
    [[maybe_unused]] const auto written = write(fds[1], out.data(), out.size());
    _exit(0);
  }
  close(fds[1]);
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) out += "the child failed: " + std::to_string(status);
  return out;
}

// Every file in `dir` with its bytes.
std::map<std::string, std::string> filesIn(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out[e.path().filename().string()] = readBytes(e.path());
  return out;
}

TEST_F(ProgressStoreTest, ReadOnlyStoreShowsItsKeysAndKeepsWritesForTheRun) {
  struct Case {
    const char* name;
    bool crashed;       // the last writer was killed, so its latest values sit in the -wal file only
    bool shmLost;       // and the -shm file that indexes the -wal file is gone
    bool folderLocked;  // the folder is read-only (otherwise only the file)
  };
  const Case cases[] = {{"read-only folder", false, false, true},
                        {"read-only folder after a crash", true, false, true},
                        {"read-only folder after a crash, without its -shm file", true, true, true},
                        {"read-only file", false, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = dir_ / c.name;
    const fs::path file = dir / "progress.db";
    fs::create_directory(dir);
    makeManyKeys(file, 3003);
    if (c.crashed) {
      const pid_t child = fork();
      ASSERT_NE(child, -1);
      if (child == 0) {
        Log log;
        auto store = ProgressStore::open(file, log);
        store->setInt("key 5", -5);
        store->setFloat("height", 4.5f);
        raise(SIGKILL);
      }
      waitpid(child, nullptr, 0);
      ASSERT_TRUE(fs::exists(dir / "progress.db-wal"));
      if (c.shmLost) fs::remove(dir / "progress.db-shm");
    }
    // Readable by everyone, writable by no one but the test (and, for the read-only file, the
    // folder by the child's user).
    fs::permissions(dir_, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    for (const auto& e : fs::directory_iterator(dir))
      fs::permissions(e.path(), fs::perms::owner_read | fs::perms::others_read);
    if (c.folderLocked) {
      fs::permissions(dir,
                      fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read | fs::perms::others_exec);
    } else if (geteuid() == 0) {
      ASSERT_EQ(chown(dir.c_str(), 65534, 65534), 0);
    }
    const auto before = filesIn(dir);

    const std::string report = asReader(c.folderLocked ? dir : file, [&](Log& log, std::string& out) {
      auto store = ProgressStore::open(file, log);
      out += std::to_string(store->entries().size()) + " keys, key 17=" + std::to_string(store->getInt("key 17")) +
             ", key 5=" + std::to_string(store->getInt("key 5")) +
             ", height=" + std::to_string(store->getFloat("height"));
      store->setInt("key 17", 170);
      store->setInt("CarNo", 2);
      store->setFloat("height", 5.25f);
      out += "; then key 17=" + std::to_string(store->getInt("key 17")) +
             ", CarNo=" + std::to_string(store->getInt("CarNo")) +
             ", height=" + std::to_string(store->getFloat("height")) + "\n";
    });
    // Without the -shm file SQLite can only read the main file: the crashed writer's values are not seen.
    const bool walRead = c.crashed && !c.shmLost;
    std::string why = c.folderLocked ? "its folder is not writable" : "the file is not writable";
    if (c.shmLost) why += ", and its write-ahead log cannot be read";
    EXPECT_EQ(report, (walRead ? "3004 keys, key 17=17, key 5=-5, height=4.500000"
                               : "3003 keys, key 17=17, key 5=5, height=0.000000") +
                          std::string("; then key 17=170, CarNo=2, height=5.250000\n") + "error: Progress store \"" +
                          file.string() + "\" is read-only (" + why + "); loaded " + (walRead ? "3004" : "3003") +
                          " keys, and progress of this run will not be saved\n");
    if (c.folderLocked) {
      EXPECT_TRUE(filesIn(dir) == before);
    } else {
      EXPECT_TRUE(readBytes(file) == before.at("progress.db"));
    }
    fs::permissions(dir, fs::perms::owner_all);
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
  }
}

// Another connection holding the write lock on the store's file, as another copy of the game could.
class WriteLock {
 public:
  explicit WriteLock(const fs::path& file) {
    EXPECT_EQ(sqlite3_open(file.c_str(), &db_), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  }
  ~WriteLock() {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
  }
  WriteLock(const WriteLock&) = delete;
  WriteLock& operator=(const WriteLock&) = delete;

 private:
  sqlite3* db_ = nullptr;
};

TEST_F(ProgressStoreTest, LockedFileGetsTheKeptValuesWithTheNextWriteOrOnClosing) {
  const std::string name = "Progress store \"" + file_.string() + "\"";
  const std::string failed = "; keeping unsaved progress in memory and trying again with each write";
  ProgressStoreOptions quick;
  quick.busyTimeoutMs = 1;
  auto store = ProgressStore::open(file_, log_, quick);
  store->setInt("KeysCollected", 1);

  auto lock = std::make_unique<WriteLock>(file_);
  store->setInt("KeysCollected", 2);
  store->setFloat("height", 1.5f);
  store->setInt("CarNo", 3);
  EXPECT_EQ(lines(), std::vector<std::string>{"error: " + name +
                                              " could not save \"KeysCollected\": database is locked" + failed});
  EXPECT_EQ(store->getInt("KeysCollected"), 2);
  EXPECT_EQ(store->getFloat("height"), 1.5f);
  EXPECT_EQ(rowsInFile(file_), std::vector<std::string>{"KeysCollected=1"});

  lock.reset();
  store->setInt("CharacterNo", 2);
  EXPECT_EQ(rowsInFile(file_), (std::vector<std::string>{"CarNo=3", "CharacterNo=2", "KeysCollected=2", "height=0"}));

  lock = std::make_unique<WriteLock>(file_);
  store->setInt("KeysCollected", 9);
  lock.reset();
  store.reset();
  EXPECT_EQ(lines(), (std::vector<std::string>{
                         "error: " + name + " could not save \"KeysCollected\": database is locked" + failed,
                         "info: " + name + " saves again; wrote 4 values kept in memory",
                         "error: " + name + " could not save \"KeysCollected\": database is locked" + failed,
                         "info: " + name + " saves again; wrote 1 value kept in memory"}));
  store = open();
  EXPECT_EQ(store->getInt("KeysCollected"), 9);
  EXPECT_EQ(store->getFloat("height"), 1.5f);
  EXPECT_EQ(store->getInt("CarNo"), 3);
  EXPECT_EQ(store->getInt("CharacterNo"), 2);
}

// Stands in for the default file system of SQLite, failing every write with a chosen code while
// told to; registered as the default while it lives.
class FailingWrites {
 public:
  FailingWrites() : real_(sqlite3_vfs_find(nullptr)), vfs_(*real_) {
    vfs_.zName = "failing-writes";
    vfs_.szOsFile = static_cast<int>(sizeof(File)) + real_->szOsFile;
    vfs_.pAppData = this;
    vfs_.xOpen = &openFile;
    sqlite3_vfs_register(&vfs_, 1);
  }
  ~FailingWrites() {
    sqlite3_vfs_unregister(&vfs_);
    sqlite3_vfs_register(real_, 1);
  }
  FailingWrites(const FailingWrites&) = delete;
  FailingWrites& operator=(const FailingWrites&) = delete;

  void failWith(int code) { code_ = code; }

 private:
  struct File {
    sqlite3_file base;
    sqlite3_file* real;
    FailingWrites* owner;
  };
  static sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }
  static const sqlite3_io_methods* methods(sqlite3_file* f) { return real(f)->pMethods; }

  static int openFile(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    auto* self = static_cast<FailingWrites*>(vfs->pAppData);
    auto* file = reinterpret_cast<File*>(f);
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    file->owner = self;
    const int rc = self->real_->xOpen(self->real_, name, file->real, flags, outFlags);
    file->base.pMethods = file->real->pMethods ? forwarding() : nullptr;
    return rc;
  }

  // Each call goes on to the real file; only writes can be made to fail.
  static const sqlite3_io_methods* forwarding() {
    static constexpr sqlite3_io_methods kMethods = {
        3,
        [](sqlite3_file* f) { return methods(f)->xClose(real(f)); },
        [](sqlite3_file* f, void* p, int n, sqlite3_int64 at) { return methods(f)->xRead(real(f), p, n, at); },
        [](sqlite3_file* f, const void* p, int n, sqlite3_int64 at) {
          const int code = reinterpret_cast<File*>(f)->owner->code_;
          return code != SQLITE_OK ? code : methods(f)->xWrite(real(f), p, n, at);
        },
        [](sqlite3_file* f, sqlite3_int64 size) { return methods(f)->xTruncate(real(f), size); },
        [](sqlite3_file* f, int flags) { return methods(f)->xSync(real(f), flags); },
        [](sqlite3_file* f, sqlite3_int64* size) { return methods(f)->xFileSize(real(f), size); },
        [](sqlite3_file* f, int level) { return methods(f)->xLock(real(f), level); },
        [](sqlite3_file* f, int level) { return methods(f)->xUnlock(real(f), level); },
        [](sqlite3_file* f, int* out) { return methods(f)->xCheckReservedLock(real(f), out); },
        [](sqlite3_file* f, int op, void* arg) { return methods(f)->xFileControl(real(f), op, arg); },
        [](sqlite3_file* f) { return methods(f)->xSectorSize(real(f)); },
        [](sqlite3_file* f) { return methods(f)->xDeviceCharacteristics(real(f)); },
        [](sqlite3_file* f, int page, int size, int extend, void volatile** out) {
          return methods(f)->xShmMap(real(f), page, size, extend, out);
        },
        [](sqlite3_file* f, int offset, int n, int flags) { return methods(f)->xShmLock(real(f), offset, n, flags); },
        [](sqlite3_file* f) { methods(f)->xShmBarrier(real(f)); },
        [](sqlite3_file* f, int deleteFlag) { return methods(f)->xShmUnmap(real(f), deleteFlag); },
        [](sqlite3_file* f, sqlite3_int64 at, int n, void** out) { return methods(f)->xFetch(real(f), at, n, out); },
        [](sqlite3_file* f, sqlite3_int64 at, void* p) { return methods(f)->xUnfetch(real(f), at, p); },
    };
    return &kMethods;
  }

  sqlite3_vfs* real_;
  sqlite3_vfs vfs_;
  int code_ = SQLITE_OK;
};

TEST_F(ProgressStoreTest, RefusedWritesStayInMemoryAndReachTheFileWhenItTakesThemAgain) {
  struct Case {
    int code;
    const char* message;
  };
  const std::string name = "Progress store \"" + file_.string() + "\"";
  for (const Case c : {Case{SQLITE_FULL, "database or disk is full"}, Case{SQLITE_IOERR_WRITE, "disk I/O error"}}) {
    SCOPED_TRACE(c.message);
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(fs::path(file_) += suffix, ec);
    log_.clearCaptured();
    FailingWrites disk;
    auto store = open();
    store->setInt("KeysCollected", 1);

    disk.failWith(c.code);
    store->setInt("KeysCollected", 2);
    store->setFloat("DistanceCovered", 0.5f);
    EXPECT_EQ(store->getInt("KeysCollected"), 2);
    EXPECT_EQ(store->getFloat("DistanceCovered"), 0.5f);

    disk.failWith(SQLITE_OK);
    store->setInt("CarNo", 4);
    disk.failWith(c.code);
    store->setInt("CarNo", 5);
    store.reset();  // still refused while closing: that value is lost, the file stays whole
    disk.failWith(SQLITE_OK);

    const std::string refused = "error: " + name + " could not save \"";
    const std::string rest =
        std::string("\": ") + c.message + "; keeping unsaved progress in memory and trying again with each write";
    EXPECT_EQ(lines(),
              (std::vector<std::string>{
                  refused + "KeysCollected" + rest, "info: " + name + " saves again; wrote 3 values kept in memory",
                  refused + "CarNo" + rest, "error: " + name + " lost 1 unsaved value on closing: " + c.message}));
    store = open();
    EXPECT_EQ(store->getInt("KeysCollected"), 2);
    EXPECT_EQ(store->getFloat("DistanceCovered"), 0.5f);
    EXPECT_EQ(store->getInt("CarNo"), 4);
  }
}

}  // namespace
}  // namespace engine
