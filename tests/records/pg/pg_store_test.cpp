// The line's store against a real PostgreSQL server.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <thread>

#include "pg_test_support.h"
#include "records/line_store.h"
#include "records/pg/pg_connection.h"
#include "support/temp_dir.h"

namespace zt::test {
namespace {

using PgStoreTest = PgServerTest;

TEST_F(PgStoreTest, AppendThenFindGivesBackEveryField) {
  auto store = OpenRecords();
  ASSERT_NE(store, nullptr);
  UnitRecord record = MakeRecord(1, "线体1-工位'; DROP TABLE records; --", RecordResult::kFailed,
                                 "861234567890123", "P-100", "2026-12-07T08:00:00.123Z");
  record.identity_lines.push_back("Quote \" and backslash \\ and 'apostrophe'");
  record.duplicate_imei_override = true;
  UnitRecord no_signal = MakeRecord(2, "S2", RecordResult::kStopped, "", "", "2026-12-07T08:01:00.000Z");
  no_signal.signal.reset();
  no_signal.items.clear();
  no_signal.steps.clear();
  no_signal.finished_product = false;

  for (const UnitRecord& r : {record, no_signal}) {
    ASSERT_TRUE(store->Append(r)) << store->LastError();
    std::optional<UnitRecord> found = store->Find(r.uuid);
    ASSERT_TRUE(found.has_value()) << store->LastError();
    EXPECT_EQ(Describe(*found), Describe(r));
  }
  EXPECT_FALSE(store->Find(UuidFor(99)).has_value());
  EXPECT_EQ(store->LastError(), "");
}

TEST_F(PgStoreTest, AppendingAUuidAgainKeepsTheFirstCopy) {
  auto store = OpenRecords();
  ASSERT_NE(store, nullptr);
  const UnitRecord first = MakeRecord(1, "S1", RecordResult::kPassed, "861234567890123", "P-100",
                                      "2026-12-07T08:00:00.000Z");
  UnitRecord again = first;
  again.station = "S2";
  again.steps.push_back({"程序升级", RecordResult::kPassed, "", 1});
  ASSERT_TRUE(store->Append(first)) << store->LastError();
  ASSERT_TRUE(store->Append(again)) << store->LastError();

  auto all = store->List({});
  ASSERT_TRUE(all.has_value()) << store->LastError();
  ASSERT_EQ(all->size(), 1u);
  EXPECT_EQ(Describe(all->front()), Describe(first));
}

TEST_F(PgStoreTest, ListTakesTheFilterNewestFirst) {
  auto store = OpenRecords();
  ASSERT_NE(store, nullptr);
  const UnitRecord records[] = {
      MakeRecord(1, "S1", RecordResult::kPassed, "861111111111111", "P-100", "2026-12-07T08:00:00.000Z"),
      MakeRecord(2, "S2", RecordResult::kFailed, "862222222222222", "P-200", "2026-12-07T09:00:00.000Z"),
      MakeRecord(3, "S1", RecordResult::kStopped, "863333333333333", "P-100", "2026-12-07T10:00:00.000Z"),
      MakeRecord(4, "S2", RecordResult::kPassed, "864444444444444", "P-300", "2026-12-07T11:00:00.000Z"),
  };
  for (const UnitRecord& r : records) ASSERT_TRUE(store->Append(r)) << store->LastError();
  // The IMEI and the product match what was written or what was read back.
  UnitRecord read_back_only = MakeRecord(5, "S3", RecordResult::kFailed, "", "", "2026-12-07T12:00:00.000Z");
  read_back_only.imei_read = "865555555555555";
  read_back_only.product_read = "P-500";
  ASSERT_TRUE(store->Append(read_back_only)) << store->LastError();

  struct Case {
    const char* name;
    void (*set)(RecordFilter&);
    std::vector<int> expected;
  };
  const Case cases[] = {
      {"everything", [](RecordFilter&) {}, {5, 4, 3, 2, 1}},
      {"since", [](RecordFilter& f) { f.since = "2026-12-07T09:00:00.000Z"; }, {5, 4, 3, 2}},
      {"until excludes its own time", [](RecordFilter& f) { f.until = "2026-12-07T10:00:00.000Z"; }, {2, 1}},
      {"since and until",
       [](RecordFilter& f) {
         f.since = "2026-12-07T08:30:00.000Z";
         f.until = "2026-12-07T10:30:00.000Z";
       },
       {3, 2}},
      {"imei written", [](RecordFilter& f) { f.imei = "862222222222222"; }, {2}},
      {"imei read back", [](RecordFilter& f) { f.imei = "865555555555555"; }, {5}},
      {"product", [](RecordFilter& f) { f.product = "P-100"; }, {3, 1}},
      {"product read back", [](RecordFilter& f) { f.product = "P-500"; }, {5}},
      {"result", [](RecordFilter& f) { f.result = RecordResult::kPassed; }, {4, 1}},
      {"station and result",
       [](RecordFilter& f) {
         f.result = RecordResult::kFailed;
         f.station = "S2";
       },
       {2}},
      {"limit", [](RecordFilter& f) { f.limit = 2; }, {5, 4}},
      {"nothing matches", [](RecordFilter& f) { f.station = "S9"; }, {}},
      {"a value that is SQL", [](RecordFilter& f) { f.station = "S1' OR '1'='1"; }, {}},
  };
  for (const Case& c : cases) {
    RecordFilter filter;
    c.set(filter);
    std::optional<std::vector<UnitRecord>> listed = store->List(filter);
    ASSERT_TRUE(listed.has_value()) << c.name << ": " << store->LastError();
    std::vector<std::string> expected;
    for (int n : c.expected) expected.push_back(UuidFor(n));
    EXPECT_EQ(Uuids(*listed), expected) << c.name;
  }
}

TEST_F(PgStoreTest, ImeiLookupFindsTheLatestPassedUnitOfAnotherProduct) {
  auto store = OpenRecords();
  ASSERT_NE(store, nullptr);
  const std::string imei = "861234567890123";
  const UnitRecord records[] = {
      MakeRecord(1, "S1", RecordResult::kPassed, imei, "P-100", "2026-12-07T08:00:00.000Z"),
      MakeRecord(2, "S2", RecordResult::kPassed, imei, "P-200", "2026-12-07T09:00:00.000Z"),
      MakeRecord(3, "S3", RecordResult::kFailed, imei, "P-300", "2026-12-07T10:00:00.000Z"),
  };
  for (const UnitRecord& r : records) ASSERT_TRUE(store->Append(r)) << store->LastError();
  UnitRecord read_back = MakeRecord(4, "S4", RecordResult::kPassed, "", "", "2026-12-07T11:00:00.000Z");
  read_back.imei_read = "869999999999999";
  read_back.product_read = "P-400";
  ASSERT_TRUE(store->Append(read_back)) << store->LastError();

  struct Case {
    const char* name;
    std::string imei;
    std::string product;
    std::string expected_uuid;  // empty: none
  };
  const Case cases[] = {
      {"a new product: the latest passed use", imei, "P-900", UuidFor(2)},
      {"the latest product itself: the one before", imei, "P-200", UuidFor(1)},
      {"a failed unit does not count", imei, "P-100", UuidFor(2)},
      {"an IMEI only read back counts", "869999999999999", "P-900", UuidFor(4)},
      {"the same product again is no duplicate", "869999999999999", "P-400", ""},
      {"an unknown IMEI", "860000000000000", "P-100", ""},
      {"no IMEI at all", "", "P-100", ""},
  };
  for (const Case& c : cases) {
    bool error = true;
    std::optional<ImeiUse> use = store->PassedWithImeiOtherThan(c.imei, c.product, error);
    EXPECT_FALSE(error) << c.name << ": " << store->LastError();
    EXPECT_EQ(use ? use->uuid : "", c.expected_uuid) << c.name;
  }
  bool error = true;
  std::optional<ImeiUse> use = store->PassedWithImeiOtherThan(imei, "P-900", error);
  ASSERT_TRUE(use.has_value());
  EXPECT_EQ(use->station, "S2");
  EXPECT_EQ(use->product, "P-200");
  EXPECT_EQ(use->ended, "2026-12-07T09:00:59.999Z");
}

TEST_F(PgStoreTest, BytesPostgresCannotStoreAreKeptAsEscapes) {
  auto store = OpenRecords();
  ASSERT_NE(store, nullptr);
  UnitRecord record = MakeRecord(1, "S1", RecordResult::kFailed, "86123", "P-1", "2026-12-07T08:00:00.000Z");
  constexpr char kFailure[] = "bad \xFF byte, NUL \0 end";
  record.steps[1].failure = std::string(kFailure, sizeof kFailure - 1);
  record.identity_lines = {std::string("IMEI Number:\xC0\x80")};
  ASSERT_TRUE(store->Append(record)) << store->LastError();
  std::optional<UnitRecord> found = store->Find(record.uuid);
  ASSERT_TRUE(found.has_value()) << store->LastError();
  EXPECT_EQ(found->steps[1].failure, "bad \\xFF byte, NUL \\x00 end");
  EXPECT_EQ(found->identity_lines, std::vector<std::string>{"IMEI Number:\\xC0\\x80"});
}

TEST_F(PgStoreTest, StationsConnectingAtOnceCreateTheSchemaOnce) {
  Sql("CREATE DATABASE fresh", "postgres");
  const std::string url = server_.Url("fresh");
  std::vector<std::string> errors(4);
  std::vector<std::thread> stations;
  for (std::string& error : errors) {
    stations.emplace_back([&url, &error] {
      if (OpenLineStore(url, error) != nullptr) error.clear();
    });
  }
  for (std::thread& t : stations) t.join();
  for (const std::string& error : errors) EXPECT_EQ(error, "");
}

TEST_F(PgStoreTest, ADatabaseOfANewerProgramIsRefused) {
  ASSERT_NE(OpenRecords(), nullptr);
  Sql("INSERT INTO schema_version (version) VALUES (99)");
  std::string error;
  EXPECT_EQ(OpenLineStore(RecordsUrl(), error), nullptr);
  EXPECT_NE(error.find("newer program (schema version 99"), std::string::npos) << error;
}

// Sets or removes an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value.empty()) {
      unsetenv(name);
    } else {
      setenv(name, value.c_str(), 1);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST_F(PgStoreTest, CredentialsComeFromTheUrlOrWhereLibpqFindsThem) {
  const std::string password = "s3cret/:@x";
  Sql("CREATE ROLE station LOGIN PASSWORD '" + password + "'", "postgres");
  Sql("CREATE DATABASE line OWNER station", "postgres");
  const std::string pgpass = server_.Folder() + "/pgpass";
  // A colon in a password file's field is written "\:".
  ASSERT_TRUE(WriteFileBytes(pgpass, "*:*:line:station:s3cret/\\:@x\n"));
  ASSERT_EQ(chmod(pgpass.c_str(), 0600), 0);

  struct Case {
    const char* name;
    std::string password_in_url;  // percent-encoded
    std::string pgpassword;
    std::string pgpassfile;
    bool opens;
  };
  const Case cases[] = {
      {"password in the URL", "s3cret%2F%3A%40x", "", "", true},
      {"PGPASSWORD", "", password, "", true},
      {"a password file", "", "", pgpass, true},
      {"no password", "", "", "", false},
      {"a wrong password in the URL", "wrong-one", "", "", false},
  };
  for (const Case& c : cases) {
    ScopedEnv env_password("PGPASSWORD", c.pgpassword);
    ScopedEnv env_file("PGPASSFILE", c.pgpassfile.empty() ? server_.Folder() + "/none" : c.pgpassfile);
    std::string error;
    std::unique_ptr<IRecordStore> store = OpenLineStore(server_.Url("line", "station", c.password_in_url), error);
    EXPECT_EQ(store != nullptr, c.opens) << c.name << ": " << error;
    if (store) {
      EXPECT_TRUE(store->Append(MakeRecord(1, "S1", RecordResult::kPassed, "8612", "P", "2026-12-07T08:00:00.000Z")))
          << c.name << ": " << store->LastError();
    } else {
      EXPECT_NE(error.find("password"), std::string::npos) << c.name << ": " << error;
      if (!c.password_in_url.empty()) {
        EXPECT_EQ(error.find(c.password_in_url), std::string::npos) << error;
      }
    }
  }
}

TEST(PgUrlTest, OnlyPostgresUrlsAreTaken) {
  for (const char* url : {"sqlite:///tmp/records.sqlite3", "/tmp/records.sqlite3", "host=db dbname=line", ""}) {
    std::string error;
    EXPECT_EQ(OpenLineStore(url, error), nullptr) << url;
    EXPECT_NE(error.find("not a PostgreSQL URL"), std::string::npos) << error;
  }
}

TEST(PgUrlTest, MessagesShowUrlsWithoutTheirPassword) {
  const std::pair<const char*, const char*> cases[] = {
      {"postgresql://line:pw@db.example:5432/records", "postgresql://line:***@db.example:5432/records"},
      {"postgres://line:p%40ss@db/records?sslmode=require", "postgres://line:***@db/records?sslmode=require"},
      {"postgresql://line@db/records", "postgresql://line@db/records"},
      {"postgresql://db/records?user=line&password=pw&sslmode=require",
       "postgresql://db/records?user=line&password=***&sslmode=require"},
      {"postgresql:///records?host=/run/pg&password=pw", "postgresql:///records?host=/run/pg&password=***"},
  };
  for (const auto& [url, shown] : cases) EXPECT_EQ(pg::RedactUrl(url), shown) << url;
}

TEST(PgUrlTest, AnUnreachableServerIsNamedWithoutThePassword) {
  std::string error;
  EXPECT_EQ(OpenLineStore("postgresql://line:pw@/records?host=/nonexistent-zt&port=1", error), nullptr);
  EXPECT_NE(error.find("cannot connect to the line's database postgresql://line:***@/records"), std::string::npos)
      << error;
  EXPECT_EQ(error.find(":pw@"), std::string::npos) << error;
}

}  // namespace
}  // namespace zt::test
