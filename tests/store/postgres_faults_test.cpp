// The PostgreSQL store where the server or the benches misbehave: a backend
// that stops answering, benches that set up one new database at the same
// moment, and passwords in messages.
#include "store/migrations.h"
#include "store/postgres_database.h"
#include "store_fixture.h"

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <pthread.h>
#include <thread>

namespace ccp::store {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

std::string freshDatabase() {
    testing::PostgresServer& server = testing::PostgresServer::instance();
    EXPECT_TRUE(server.running()) << server.failure();
    return server.running() ? server.freshDatabase() : std::string();
}

// Statements of the databases opened meanwhile wait one second at most.
struct ShortAnswerBound {
    ShortAnswerBound() { ::setenv("CCP_DB_ANSWER_TIMEOUT_MS", "1000", 1); }
    ~ShortAnswerBound() { ::unsetenv("CCP_DB_ANSWER_TIMEOUT_MS"); }
};

// The server backend of the only other session on the database `watcher` is on.
int otherBackend(PostgresDatabase& watcher) {
    const std::vector<Row> rows =
        watcher.query("SELECT pid FROM pg_stat_activity WHERE datname = current_database() "
                      "AND pid <> pg_backend_pid() AND backend_type = 'client backend'",
                      {});
    return rows.size() == 1 ? std::stoi(*rows[0][0]) : 0;
}

// SIGSTOP on a backend (the server runs as another user, the tests as root):
// its connection stays up and the kernel acknowledges what is sent to it.
// It runs again when this ends, or after ten seconds, so that a client that
// waits without a bound is measured rather than hanging the run.
class StoppedBackend {
public:
    explicit StoppedBackend(int pid)
        : stopped_(pid > 0 && ::kill(pid, SIGSTOP) == 0), resume_([this, pid] {
              std::unique_lock lock(mutex_);
              ended_.wait_for(lock, 10s, [this] { return done_; });
              ::kill(pid, SIGCONT);
          }) {}
    ~StoppedBackend() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        ended_.notify_one();
        resume_.join();
    }
    bool stopped() const { return stopped_; }

private:
    bool stopped_;
    std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false;
    std::thread resume_;
};

// Interrupts the thread that makes it with a signal every 100 ms, as a
// timer or a child's end would.
class Interruptions {
public:
    Interruptions() {
        struct sigaction ignored {};
        ignored.sa_handler = [](int) {};
        ::sigaction(SIGUSR1, &ignored, nullptr);
        signal_ = std::jthread([target = ::pthread_self()](std::stop_token stop) {
            while (!stop.stop_requested()) {
                std::this_thread::sleep_for(100ms);
                ::pthread_kill(target, SIGUSR1);
            }
        });
    }

private:
    std::jthread signal_;
};

// A statement, and the rollback after a failure, give up a backend that
// stopped answering after the bound (not before, and not later for signals
// meanwhile), as a lost connection that stays lost.
TEST(PostgresAnswer, AStoppedBackendIsGivenUpAfterTheBound) {
    const ShortAnswerBound bound;
    const std::string url = freshDatabase();
    Result<std::unique_ptr<Store>> opened = Store::open(url);
    ASSERT_TRUE(opened.ok()) << opened.failure.message;
    Store& store = **opened.value;
    PostgresDatabase watcher(url);
    {
        const StoppedBackend stopped(otherBackend(watcher));
        ASSERT_TRUE(stopped.stopped());
        const Clock::time_point start = Clock::now();
        const Result<std::vector<SeriesStatus>> listed = [&] {
            const Interruptions interruptions;
            return store.listSeries();
        }();
        const Clock::duration waited = Clock::now() - start;
        ASSERT_FALSE(listed.ok());
        EXPECT_TRUE(listed.failure.lost);
        EXPECT_NE(listed.failure.message.find(": the server did not answer within 1 s"),
                  std::string::npos)
            << listed.failure.message;
        EXPECT_GE(waited, 1s);
        EXPECT_LT(waited, 4s);
    }
    EXPECT_TRUE(store.listSeries().failure.lost);

    PostgresDatabase db(url);
    db.beginWrite();
    const StoppedBackend stopped(std::stoi(*db.query("SELECT pg_backend_pid()", {})[0][0]));
    ASSERT_TRUE(stopped.stopped());
    const Clock::time_point start = Clock::now();
    db.rollback();
    EXPECT_LT(Clock::now() - start, 4s);
    EXPECT_THROW(db.exec("SELECT 1"), DatabaseError);
}

// Ten benches opening one new database at the same moment all open it, and
// its migrations are applied once each. The test holds the migrations' lock
// until all ten found no schema and wait for it, so that every one but the
// first gets it after another made the tables.
TEST(PostgresSetUp, TenBenchesOpeningANewDatabaseAtOnceAllOpenIt) {
    const std::string url = freshDatabase();
    PostgresDatabase holder(url);
    holder.beginWrite();
    holder.exec("SELECT pg_advisory_xact_lock(4356127)", {});
    constexpr int kBenches = 10;
    std::vector<Failure> failures(kBenches);
    std::vector<std::thread> benches;
    for (std::size_t i = 0; i < kBenches; ++i)
        benches.emplace_back([&, i] { failures[i] = Store::open(url).failure; });
    PostgresDatabase watcher(url);
    const std::string waiting = "SELECT COUNT(*) FROM pg_stat_activity WHERE datname = "
                                "current_database() AND wait_event = 'advisory'";
    const Clock::time_point giveUp = Clock::now() + 30s;
    bool allWait = false;
    while (!(allWait = watcher.query(waiting, {})[0][0] == std::to_string(kBenches)) &&
           Clock::now() < giveUp)
        std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(allWait);
    holder.commit();
    for (std::thread& bench : benches)
        bench.join();
    for (const Failure& failure : failures)
        EXPECT_EQ(failure.message, "");
    std::vector<Row> versions;
    for (int n = 1; n <= newestMigration(); ++n)
        versions.push_back({std::to_string(n)});
    EXPECT_EQ(
        PostgresDatabase(url).query("SELECT version FROM schema_version ORDER BY version", {}),
        versions);
}

// A connection string's password is hidden wherever a message quotes one;
// the same characters in ordinary text are left alone.
TEST(PostgresPasswords, OnlyAConnectionStringsPasswordIsHidden) {
    const std::pair<std::string, std::string> cases[] = {
        {R"(FATAL:  password authentication failed for user "a")",
         R"(FATAL:  password authentication failed for user "a")"},
        {"host=db password=a dbname=p", "host=db password=******** dbname=p"},
        {R"(host=db password = 'se cr\'et' user=u)", "host=db password = ******** user=u"},
        {"user=u password=", "user=u password=********"},
        {"postgresql://ccp:5@127.0.0.1:5432/db", "postgresql://ccp:********@127.0.0.1:5432/db"},
        {"postgres://ccp:p:w?x@h", "postgres://ccp:********@h"},
        {"postgresql://ccp@h/db?sslmode=require&password=5&user=x",
         "postgresql://ccp@h/db?sslmode=require&password=********&user=x"},
        {"postgresql://h:5432 for user@example", "postgresql://h:5432 for user@example"},
        {"postgresql://[::1]:5432/db", "postgresql://[::1]:5432/db"},
        {"\"host=a password=b\" or \"postgresql://u:c@d/e\"",
         "\"host=a password=******** or \"postgresql://u:********@d/e\""},
        {"passwords=1 oldpassword=2", "passwords=1 oldpassword=2"},
    };
    for (const auto& [text, scrubbed] : cases)
        EXPECT_EQ(scrubPasswords(text), scrubbed) << text;

    // A one-letter password refused by the server: its message is whole.
    const std::string url = freshDatabase();
    const std::string wrong = "postgresql://ccp:a@" + url.substr(url.find("127.0.0.1"));
    const Result<std::unique_ptr<Store>> refused = Store::open(wrong);
    EXPECT_NE(refused.failure.message.find(R"(password authentication failed for user "ccp")"),
              std::string::npos)
        << refused.failure.message;
}

} // namespace
} // namespace ccp::store
