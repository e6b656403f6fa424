// Opening, migrations, and the record: on SQLite and on PostgreSQL.
#include "store/client_library.h"
#include "store/migrations.h"
#include "store/postgres_database.h"
#include "store/sqlite_database.h"
#include "store_fixture.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <set>
#include <thread>
#include <unistd.h>

namespace ccp::store {
namespace {

std::unique_ptr<Database> rawDatabase(Dialect dialect, const std::string& where) {
    if (dialect == Dialect::Sqlite)
        return std::make_unique<SqliteDatabase>(where);
    return std::make_unique<PostgresDatabase>(where);
}

// Opening twice applies the migrations once; a store whose schema is newer
// than this program's is refused and left as it was.
TEST_P(StoreTest, MigratesOnceAndRefusesANewerSchema) {
    ASSERT_NE(open(), nullptr);
    ASSERT_NE(open(), nullptr);
    std::unique_ptr<Database> db = rawDatabase(GetParam(), where_);
    const std::string newest = std::to_string(newestMigration());
    EXPECT_EQ(db->query("SELECT COUNT(*), MAX(version) FROM schema_version")[0],
              (Row{newest, newest}));
    const std::int64_t later = newestMigration() + 1;
    db->exec("INSERT INTO schema_version (version) VALUES (?)", {later});

    const Result<std::unique_ptr<Store>> newer = Store::open(where_);
    ASSERT_FALSE(newer.ok());
    EXPECT_NE(newer.failure.message.find("made by a newer version of the program (schema " +
                                         std::to_string(later)),
              std::string::npos)
        << newer.failure.message;
    EXPECT_EQ(db->query("SELECT COUNT(*) FROM schema_version")[0], (Row{std::to_string(later)}));
}

TEST_P(StoreTest, RecordsAreQueriedBySeriesCapcodeSerialAndTime) {
    std::unique_ptr<Store> store = open();
    ASSERT_NE(store, nullptr);
    const Record records[] = {
        {"2026-01-01T10:00:00Z", "north", "S1", {"2004000", "0000008"}, "Verify OK !", "{\"a\":1}"},
        {"2026-01-02T10:00:00Z", "north", "S2", {"2004001"}, "Verify fail !", "{\"a\":2}"},
        {"2026-01-03T10:00:00Z", "", "S1", {"2004000"}, "Verify OK !", "{\"a\":3}"},
    };
    for (const Record& r : records)
        ASSERT_TRUE(store->append(r).ok());
    struct Case {
        RecordQuery query;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {{}, {"{\"a\":1}", "{\"a\":2}", "{\"a\":3}"}},
        {{.series = "north"}, {"{\"a\":1}", "{\"a\":2}"}},
        {{.capcode = 2004000}, {"{\"a\":1}", "{\"a\":3}"}},
        {{.capcode = 8}, {"{\"a\":1}"}},
        {{.capcode = 200400}, {}},
        {{.serial = "S1"}, {"{\"a\":1}", "{\"a\":3}"}},
        {{.since = "2026-01-02"}, {"{\"a\":2}", "{\"a\":3}"}},
        {{.series = "north", .serial = "S1"}, {"{\"a\":1}"}},
    };
    for (const Case& c : cases) {
        const Result<std::vector<Record>> found = store->records(c.query);
        ASSERT_TRUE(found.ok()) << found.failure.message;
        std::vector<std::string> lines;
        for (const Record& r : *found.value)
            lines.push_back(r.line);
        EXPECT_EQ(lines, c.lines);
    }
}

// JSON lines are taken once, a line still being written waits, and what is
// appended later is taken the next time.
TEST_P(StoreTest, ImportsJsonLinesOnce) {
    std::unique_ptr<Store> store = open();
    ASSERT_NE(store, nullptr);
    const std::string file = dir_.file("production.jsonl");
    const std::string first = R"({"time":"2026-01-01T00:00:00Z","serial":"A","capcodes":)"
                              R"([{"capcode":"2004000","enabled":true}],"result":"Verify OK !"})";
    std::ofstream(file) << first << "\nnot json\n{\"time\":\"2026-01-0";
    EXPECT_EQ(store->importJsonLines(file).value, 1);
    EXPECT_EQ(store->importJsonLines(file).value, 0);
    std::ofstream(file, std::ios::app) << "2T00:00:00Z\",\"series\":\"s\"}\n";
    EXPECT_EQ(store->importJsonLines(file).value, 1);
    // The line that is no record is no row.
    const std::vector<Record> all = *store->records({}).value;
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].line, first);
    EXPECT_EQ(all[0].capcodes, std::vector<std::string>{"2004000"});
    EXPECT_EQ(all[1].series, "s");
    EXPECT_EQ(store->records({.capcode = 2004000}).value->size(), 1u);
}

std::string recordLine(int n) {
    return R"({"id":"r)" + std::to_string(n) + R"(","time":"2026-01-01T00:00:0)" +
           std::to_string(n % 10) + R"(Z","serial":"S)" + std::to_string(n) + R"("})";
}

void writeLines(const std::string& file, int from, int to) {
    std::ofstream out(file, std::ios::app);
    for (int n = from; n < to; ++n)
        out << recordLine(n) << '\n';
}

std::vector<std::string> serials(Store& store) {
    std::vector<std::string> all;
    const Result<std::vector<Record>> records = store.records({});
    for (const Record& r : records.value.value_or(std::vector<Record>{}))
        all.push_back(r.serial);
    std::sort(all.begin(), all.end());
    return all;
}

// Every record reaches the store once, however its line comes: eight benches
// taking one file in at once, a file rotated or cut and written anew, the
// same file by a symlink, a line the store already took from the run.
TEST_P(StoreTest, EachRecordIsTakenOnceHoweverItsLineComes) {
    const std::string file = dir_.file("production.jsonl");
    writeLines(file, 0, 40);
    std::vector<std::unique_ptr<Store>> benches;
    for (int b = 0; b < 8; ++b)
        benches.push_back(open());
    std::vector<std::thread> importing;
    std::atomic<std::int64_t> taken{0};
    for (auto& bench : benches)
        importing.emplace_back([&] { taken += bench->importJsonLines(file).value.value_or(-100); });
    for (std::thread& t : importing)
        t.join();
    EXPECT_EQ(taken, 40);
    Store& store = *benches[0];
    ASSERT_EQ(serials(store).size(), 40u);

    ::symlink(file.c_str(), dir_.file("link.jsonl").c_str());
    EXPECT_EQ(store.importJsonLines(dir_.file("link.jsonl")).value, 0);
    // Rotated: the old file moved away, a new one longer than the offset kept.
    std::rename(file.c_str(), dir_.file("production.jsonl.1").c_str());
    writeLines(file, 100, 150);
    EXPECT_EQ(store.importJsonLines(file).value, 50);
    // Cut and written anew in place, shorter than the offset kept.
    std::ofstream(file, std::ios::trunc) << recordLine(200) << '\n';
    EXPECT_EQ(store.importJsonLines(file).value, 1);
    // The run's own line, already stored, in the pending file too.
    ASSERT_TRUE(store.append(recordFromJsonLine(recordLine(300))).ok());
    writeLines(file, 300, 301);
    EXPECT_EQ(store.importJsonLines(file).value, 0);
    const std::vector<std::string> all = serials(store);
    EXPECT_EQ(all.size(), 40u + 50u + 1u + 1u);
    EXPECT_EQ(std::set<std::string>(all.begin(), all.end()).size(), all.size());
    EXPECT_EQ(std::count(all.begin(), all.end(), ""), 0) << "a row from half a line";
}

// A store as the first schema left it (a series with a pager written, one
// being written and one given back, a record, a pending file half taken in)
// opens under this program with all of it as it was, and every query finds
// what it found.
TEST_P(StoreTest, AStoreOfTheFirstSchemaOpensWithNothingLost) {
    const std::string pending = dir_.file("production.jsonl");
    writeLines(pending, 0, 2);
    const std::string taken = std::to_string(testing::TempDir::read(pending).size());
    writeLines(pending, 2, 3);
    {
        std::unique_ptr<Database> db = rawDatabase(GetParam(), where_);
        migrate(*db, 1);
        char host[256] = {};
        ::gethostname(host, sizeof host - 1);
        for (const std::string& sql : std::vector<std::string>{
                 "INSERT INTO series (id, name, profile, platform, image, entries, "
                 "first_capcodes, steps, created) VALUES (1, 'north', 1, 6, '0102', 8, "
                 "'2004000 2004008 0 0 0 0 0 0', '1 0 0 0 0 0 0 0', '2026-01-01T00:00:00Z')",
                 "INSERT INTO pagers (series_id, slot, capcodes, state, owner) VALUES "
                 "(1, 0, '2004000 2004008 0 0 0 0 0 0', 'written', NULL), "
                 "(1, 1, '2004001 2004008 0 0 0 0 0 0', 'free', NULL), "
                 "(1, 2, '2004002 2004008 0 0 0 0 0 0', 'reserved', 'pid 1 start 1 boot x')",
                 "INSERT INTO issued (series_id, capcode, slot) VALUES (1, 2004008, -1), "
                 "(1, 2004000, 0), (1, 2004001, 1), (1, 2004002, 2)",
                 "INSERT INTO records (time, series, serial, capcodes, result, line) VALUES "
                 "('2026-01-01T10:00:00Z', 'north', 'S1', ' 2004000 2004008 ', 'Verify OK !', "
                 "'{\"a\":1}'), ('2026-01-02T10:00:00Z', 'north', 'S2', ' 2004001 2004008 ', "
                 "'Verify fail !', '{\"a\":2}')",
                 "INSERT INTO imports (source, bytes) VALUES ('" + std::string(host) + ":" +
                     pending + "', " + taken + ")"})
            db->exec(sql);
    }
    std::unique_ptr<Store> store = open();
    ASSERT_NE(store, nullptr);
    const SeriesStatus s = **store->series("north").value;
    EXPECT_EQ(s.written, 1);
    EXPECT_EQ(s.failed, 1);
    EXPECT_EQ(s.next[0], 2004001) << "the slot given back comes first";
    EXPECT_EQ(store->records({.capcode = 2004001}).value->size(), 1u);
    EXPECT_EQ(store->records({.capcode = 2004008}).value->size(), 2u);
    EXPECT_EQ(store->records({.serial = "S2"}).value->size(), 1u);
    EXPECT_EQ(store->records({.since = "2026-01-01T10:00:01Z"}).value->size(), 1u);
    EXPECT_EQ(store->importJsonLines(pending).value, 1) << "only the line not taken before";
    EXPECT_EQ(store->records({}).value->size(), 3u);
    EXPECT_EQ(store->reserve("north").value->capcodes[0], 2004001);
    EXPECT_EQ(store->reserve("north").value->capcodes[0], 2004002) << "its holder is gone";
    EXPECT_EQ(store->reserve("north").value->capcodes[0], 2004003);
}

INSTANTIATE_TEST_SUITE_P(Backends, StoreTest, ::testing::Values(Dialect::Sqlite, Dialect::Postgres),
                         dialectName);

// What cannot be opened says where and why; a password given in the URL is
// in no message.
TEST(StoreOpen, SaysWhyAndNeverThePassword) {
    testing::TempDir dir;
    std::ofstream(dir.file("file")) << "x";
    const Result<std::unique_ptr<Store>> underFile = Store::open(dir.file("file/production.db"));
    ASSERT_FALSE(underFile.ok());
    EXPECT_NE(underFile.failure.message.find(dir.file("file/production.db")), std::string::npos);

    std::ofstream(dir.file("garbage.db")) << std::string(4096, 'g');
    EXPECT_FALSE(Store::open(dir.file("garbage.db")).ok());

    testing::PostgresServer& server = testing::PostgresServer::instance();
    ASSERT_TRUE(server.running()) << server.failure();
    const std::string url = server.freshDatabase();
    const std::string wrong = "postgresql://ccp:Secret-42@" + url.substr(url.find("127.0.0.1"));
    const Result<std::unique_ptr<Store>> refused = Store::open(wrong);
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.failure.message.find("password authentication failed"), std::string::npos)
        << refused.failure.message;
    EXPECT_EQ(refused.failure.message.find("Secret-42"), std::string::npos);

    const std::string right =
        "postgresql://ccp:" + server.password() + "@" + url.substr(url.find("127.0.0.1"));
    const Result<std::unique_ptr<Store>> opened = Store::open(right);
    ASSERT_TRUE(opened.ok()) << opened.failure.message;
    EXPECT_EQ((*opened.value)->where().find(server.password()), std::string::npos);
    EXPECT_EQ(Store::open("postgresql://ccp:Secret-42@127.0.0.1:1/x?sslmode=bogus")
                  .failure.message.find("Secret-42"),
              std::string::npos);
}

// A bench that keeps a row or lock in a transaction it does not end holds
// the others up for 30 s at most, not for good.
TEST(StoreOpen, APostgresLockIsWaitedForAtMost30Seconds) {
    testing::PostgresServer& server = testing::PostgresServer::instance();
    ASSERT_TRUE(server.running()) << server.failure();
    PostgresDatabase db(server.freshDatabase());
    EXPECT_EQ(db.query("SHOW lock_timeout", {})[0], (Row{"30s"}));
}

// The client libraries are loaded when a store first opens: one that is not
// installed, or lacks a function, is a store that does not open, said so.
TEST(StoreOpen, AClientLibraryThatIsNotThereIsSaidSo) {
    try {
        loadClientLibrary("libccp-no-such-client.so.9", "the test's client library");
        FAIL() << "loaded";
    } catch (const DatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find("the test's client library could not be loaded: "
                                             "libccp-no-such-client.so.9"),
                  std::string::npos)
            << e.what();
    }
    void* sqlite = loadClientLibrary("libsqlite3.so.0", "the SQLite library");
    EXPECT_NE(clientFunction(sqlite, "libsqlite3.so.0", "sqlite3_open_v2"), nullptr);
    EXPECT_THROW(clientFunction(sqlite, "libsqlite3.so.0", "sqlite3_no_such_call"), DatabaseError);
}

} // namespace
} // namespace ccp::store
