#include "store/postgres_database.h"

#include "store/client_library.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <future>
#include <libpq-fe.h>
#include <memory>
#include <poll.h>
#include <thread>

namespace ccp::store {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Longer than the server's lock_timeout (30 s), so that a lock another bench
// keeps ends the statement with the server's own error first; a backend that
// stops answering while its connection stays up (the kernel still
// acknowledges, so neither keepalives nor tcp_user_timeout fire, and a
// stopped backend's statement_timeout cannot fire either) ends it here.
constexpr milliseconds kAnswerBound{45000};
// A cancel is a second connection to the server, whose connect libpq does
// not bound: a server that cannot take it is not waited for longer.
constexpr milliseconds kCancelWait{2000};

milliseconds answerBound() {
    if (const char* text = std::getenv("CCP_DB_ANSWER_TIMEOUT_MS"); text != nullptr) {
        char* end = nullptr;
        const long long ms = std::strtoll(text, &end, 10);
        if (end != text && *end == '\0' && ms > 0)
            return milliseconds(ms);
    }
    return kAnswerBound;
}

std::string spoken(milliseconds bound) {
    const auto ms = bound.count();
    return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

// "?" placeholders become "$1", "$2", ...; the store's statements hold no
// question mark of their own.
std::string numberedPlaceholders(const std::string& sql) {
    std::string out;
    int n = 0;
    for (const char c : sql) {
        if (c == '?') {
            out += '$';
            out += std::to_string(++n);
        } else {
            out += c;
        }
    }
    return out;
}

std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool isWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

constexpr const char* kHidden = "********";

// scheme://user:password@host: libpq takes what comes before the first "@"
// ahead of any "/" as user:password, and a URL it accepts has no white space.
std::string scrubUrlPasswords(const std::string& text) {
    std::string out;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find("://", from)) != std::string::npos;) {
        std::size_t p = at + 3;
        std::size_t colon = std::string::npos;
        for (; p < text.size() && text[p] != '@' && text[p] != '/' && !isSpace(text[p]); ++p) {
            if (text[p] == ':' && colon == std::string::npos)
                colon = p;
        }
        if (p < text.size() && text[p] == '@' && colon != std::string::npos) {
            out.append(text, from, colon + 1 - from).append(kHidden);
        } else {
            out.append(text, from, p - from);
        }
        from = p;
    }
    return out.append(text, from);
}

// password=VALUE, with white space around "=" as libpq allows: a quoted value
// runs to its closing quote (\' and \\ inside), a bare one to white space, or
// in a URL's query to the next "&".
std::string scrubKeywordPasswords(const std::string& text) {
    static constexpr std::string_view keyword = "password";
    std::string out;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find(keyword, from)) != std::string::npos;) {
        std::size_t p = at + keyword.size();
        const char before = at == 0 ? ' ' : text[at - 1];
        while (p < text.size() && isSpace(text[p]))
            ++p;
        if (isWordChar(before) || p >= text.size() || text[p] != '=') {
            out.append(text, from, at + keyword.size() - from);
            from = at + keyword.size();
            continue;
        }
        ++p;
        while (p < text.size() && isSpace(text[p]))
            ++p;
        const std::size_t value = p;
        if (p < text.size() && text[p] == '\'') {
            for (++p; p < text.size() && text[p] != '\''; ++p) {
                if (text[p] == '\\' && p + 1 < text.size())
                    ++p;
            }
            if (p < text.size())
                ++p;
        } else {
            const bool inQuery = before == '?' || before == '&';
            while (p < text.size() && !isSpace(text[p]) && !(inQuery && text[p] == '&'))
                ++p;
        }
        out.append(text, from, value - from).append(kHidden);
        from = p;
    }
    return out.append(text, from);
}

#define CCP_LIBPQ_FUNCTIONS(X)                                                                     \
    X(PQcancel)                                                                                    \
    X(PQclear)                                                                                     \
    X(PQconnectdbParams)                                                                           \
    X(PQconninfoFree)                                                                              \
    X(PQconninfoParse)                                                                             \
    X(PQconsumeInput)                                                                              \
    X(PQerrorMessage)                                                                              \
    X(PQfinish)                                                                                    \
    X(PQflush)                                                                                     \
    X(PQfreeCancel)                                                                                \
    X(PQfreemem)                                                                                   \
    X(PQgetCancel)                                                                                 \
    X(PQgetisnull)                                                                                 \
    X(PQgetlength)                                                                                 \
    X(PQgetResult)                                                                                 \
    X(PQgetvalue)                                                                                  \
    X(PQisBusy)                                                                                    \
    X(PQnfields)                                                                                   \
    X(PQntuples)                                                                                   \
    X(PQresultErrorMessage)                                                                        \
    X(PQresultStatus)                                                                              \
    X(PQsendQueryParams)                                                                           \
    X(PQsetNoticeProcessor)                                                                        \
    X(PQsetSingleRowMode)                                                                          \
    X(PQsetnonblocking)                                                                            \
    X(PQsocket)                                                                                    \
    X(PQstatus)                                                                                    \
    X(PQtransactionStatus)

struct LibPq {
    CCP_LIBPQ_FUNCTIONS(CCP_CLIENT_POINTER)
    LibPq(void* library, const char* soname) { CCP_LIBPQ_FUNCTIONS(CCP_CLIENT_LOAD) }
};

// libpq's functions, loaded when the first PostgreSQL store opens.
const LibPq& libpq() {
    static constexpr const char* soname = "libpq.so.5";
    static const LibPq functions(loadClientLibrary(soname, "the PostgreSQL client library"),
                                 soname);
    return functions;
}

bool failed(const PGresult* result) {
    const ExecStatusType status = libpq().PQresultStatus(result);
    return status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK;
}

} // namespace

std::string scrubPasswords(const std::string& text) {
    return scrubKeywordPasswords(scrubUrlPasswords(text));
}

PostgresDatabase::PostgresDatabase(const std::string& conninfo) : answerBound_(answerBound()) {
    const LibPq& pq = libpq();
    char* parseError = nullptr;
    PQconninfoOption* options = pq.PQconninfoParse(conninfo.c_str(), &parseError);
    if (options == nullptr) {
        // The parser's message may quote a part of the string that it could
        // not take apart, password and all.
        pq.PQfreemem(parseError);
        throw DatabaseError("the --db connection string is not one libpq understands");
    }
    std::string host, port, dbname, user;
    for (PQconninfoOption* o = options; o->keyword != nullptr; ++o) {
        if (o->val == nullptr)
            continue;
        const std::string key = o->keyword;
        if (key == "host")
            host = o->val;
        else if (key == "port")
            port = o->val;
        else if (key == "dbname")
            dbname = o->val;
        else if (key == "user")
            user = o->val;
    }
    pq.PQconninfoFree(options);
    where_ = "postgresql://" + (user.empty() ? "" : user + "@") + host +
             (port.empty() ? "" : ":" + port) + "/" + dbname;
    // Bounds on every wait, each of which the connection string may set
    // otherwise: a server that does not answer the connection, one that
    // went away without closing it (keepalives, and unacknowledged data
    // for 30 s), and a row or lock that another bench holds in a
    // transaction it does not end (30 s, as SQLite's busy time-out).
    const char* const keywords[] = {"connect_timeout",
                                    "keepalives",
                                    "keepalives_idle",
                                    "keepalives_interval",
                                    "keepalives_count",
                                    "tcp_user_timeout",
                                    "options",
                                    "dbname",
                                    nullptr};
    const char* const values[] = {
        "10", "1", "10", "5", "3", "30000", "-c lock_timeout=30s", conninfo.c_str(), nullptr};
    conn_ = pq.PQconnectdbParams(keywords, values, 1);
    // Without blocking, a statement's bytes that the server does not take
    // wait in libpq rather than in send(), and the wait for them is bounded.
    if (pq.PQstatus(conn_) != CONNECTION_OK || pq.PQsetnonblocking(conn_, 1) != 0) {
        const std::string why = scrubPasswords(trimmed(pq.PQerrorMessage(conn_)));
        pq.PQfinish(conn_);
        conn_ = nullptr;
        throw DatabaseError(where_ + ": " + why, true);
    }
    // Notices (such as "relation already exists") are not the user's concern.
    pq.PQsetNoticeProcessor(
        conn_, [](void*, const char*) {}, nullptr);
}

PostgresDatabase::~PostgresDatabase() {
    if (conn_ != nullptr)
        libpq().PQfinish(conn_);
}

void PostgresDatabase::fail(const std::string& what) const {
    const bool lost = libpq().PQstatus(conn_) != CONNECTION_OK;
    throw DatabaseError(where_ + ": " + scrubPasswords(trimmed(what)), lost);
}

void PostgresDatabase::await(short events, Deadline deadline) {
    const LibPq& pq = libpq();
    for (;;) {
        const auto left = std::chrono::ceil<milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            giveUp();
        pollfd watched{pq.PQsocket(conn_), events, 0};
        if (watched.fd < 0)
            fail(pq.PQerrorMessage(conn_));
        // A signal cuts the wait short; the deadline stays where it was.
        const int ready =
            ::poll(&watched, 1, static_cast<int>(std::min<long long>(left.count(), INT_MAX)));
        if (ready > 0)
            return;
        if (ready < 0 && errno != EINTR)
            fail(std::string("waiting for the server: ") + std::strerror(errno));
    }
}

PGresult* PostgresDatabase::nextResult(Deadline deadline) {
    const LibPq& pq = libpq();
    for (;;) {
        const int unsent = pq.PQflush(conn_);
        if (unsent < 0)
            fail(pq.PQerrorMessage(conn_));
        if (unsent == 0 && !pq.PQisBusy(conn_))
            break;
        // While the server does not take the rest of the statement it may be
        // sending something that must be read first.
        await(unsent == 1 ? POLLIN | POLLOUT : POLLIN, deadline);
        if (!pq.PQconsumeInput(conn_))
            fail(pq.PQerrorMessage(conn_));
    }
    return pq.PQgetResult(conn_);
}

PGresult* PostgresDatabase::answer(Deadline deadline) {
    const LibPq& pq = libpq();
    std::unique_ptr<PGresult, decltype(&::PQclear)> kept(nullptr, pq.PQclear);
    for (;;) {
        PGresult* next = nextResult(deadline);
        if (next == nullptr)
            return kept.release();
        if (kept && failed(kept.get()))
            pq.PQclear(next);
        else
            kept.reset(next);
    }
}

// Asked from a thread of its own, so that a server that does not take the
// cancel either (its connect is one libpq does not bound) holds nobody up.
void PostgresDatabase::cancel() {
    if (PGcancel* cancel = libpq().PQgetCancel(conn_); cancel != nullptr) {
        auto sent = std::make_shared<std::promise<void>>();
        std::future<void> done = sent->get_future();
        std::thread([cancel, sent] {
            char why[256];
            libpq().PQcancel(cancel, why, sizeof why);
            libpq().PQfreeCancel(cancel);
            sent->set_value();
        }).detach();
        done.wait_for(kCancelWait);
    }
}

void PostgresDatabase::giveUp() {
    const LibPq& pq = libpq();
    // A cancel frees the backend's locks at once if it is only slow; a
    // stopped backend takes it when it runs again.
    cancel();
    pq.PQfinish(conn_);
    conn_ = nullptr;
    givenUp_ = "the server did not answer within " + spoken(answerBound_);
    throw DatabaseError(where_ + ": " + givenUp_, true);
}

void PostgresDatabase::send(const std::string& sql, const std::vector<Value>& params) {
    if (conn_ == nullptr)
        throw DatabaseError(where_ + ": the connection was given up earlier: " + givenUp_, true);
    const LibPq& pq = libpq(); // loaded before the connection was made
    std::vector<std::string> texts(params.size());
    std::vector<const char*> values(params.size(), nullptr);
    for (std::size_t i = 0; i < params.size(); ++i) {
        if (const auto* number = std::get_if<std::int64_t>(&params[i]))
            texts[i] = std::to_string(*number);
        else if (const auto* text = std::get_if<std::string>(&params[i]))
            texts[i] = *text;
        else
            continue;
        values[i] = texts[i].c_str();
    }
    if (!pq.PQsendQueryParams(conn_, numberedPlaceholders(sql).c_str(),
                              static_cast<int>(params.size()), nullptr, values.data(), nullptr,
                              nullptr, 0))
        fail(pq.PQerrorMessage(conn_));
}

namespace {

Row rowOf(const PGresult* result, int r) {
    const LibPq& pq = libpq();
    Row row;
    const int columns = pq.PQnfields(result);
    for (int c = 0; c < columns; ++c) {
        if (pq.PQgetisnull(result, r, c))
            row.emplace_back();
        else
            row.emplace_back(std::string(pq.PQgetvalue(result, r, c),
                                         static_cast<std::size_t>(pq.PQgetlength(result, r, c))));
    }
    return row;
}

} // namespace

std::vector<Row> PostgresDatabase::query(const std::string& sql, const std::vector<Value>& params) {
    const LibPq& pq = libpq(); // loaded before the connection was made
    const Deadline deadline = Clock::now() + answerBound_;
    send(sql, params);
    std::unique_ptr<PGresult, decltype(&::PQclear)> result(answer(deadline), pq.PQclear);
    if (!result || failed(result.get()))
        fail(result ? pq.PQresultErrorMessage(result.get()) : pq.PQerrorMessage(conn_));
    std::vector<Row> rows;
    for (int r = 0; r < pq.PQntuples(result.get()); ++r)
        rows.push_back(rowOf(result.get(), r));
    return rows;
}

// Row by row (libpq's single-row mode); each row is awaited within the bound.
// A caller that has seen enough cancels the rest, which the server then
// stops sending; what it had sent already is read and dropped.
void PostgresDatabase::each(const std::string& sql, const std::vector<Value>& params,
                            const std::function<bool(const Row&)>& take) {
    const LibPq& pq = libpq(); // loaded before the connection was made
    send(sql, params);
    if (!pq.PQsetSingleRowMode(conn_))
        fail(pq.PQerrorMessage(conn_));
    bool wanted = true;
    std::string error;
    for (;;) {
        std::unique_ptr<PGresult, decltype(&::PQclear)> result(
            nextResult(Clock::now() + answerBound_), pq.PQclear);
        if (!result)
            break;
        const ExecStatusType status = pq.PQresultStatus(result.get());
        if (status == PGRES_SINGLE_TUPLE) {
            if (wanted && !take(rowOf(result.get(), 0))) {
                wanted = false;
                cancel();
            }
        } else if (failed(result.get()) && wanted && error.empty()) {
            error = pq.PQresultErrorMessage(result.get());
        }
    }
    if (!error.empty())
        fail(error);
}

void PostgresDatabase::beginWrite() {
    exec("BEGIN");
}

void PostgresDatabase::commit() {
    exec("COMMIT");
}

void PostgresDatabase::rollback() noexcept {
    const LibPq& pq = libpq(); // loaded before the connection was made
    if (conn_ == nullptr || pq.PQstatus(conn_) != CONNECTION_OK ||
        pq.PQtransactionStatus(conn_) == PQTRANS_IDLE)
        return;
    // Bounded as any statement: a connection given up takes its transaction
    // with it when the server ends the session.
    try {
        exec("ROLLBACK");
    } catch (...) {
    }
}

bool PostgresDatabase::hasTable(const std::string& name) {
    const std::vector<Row> rows = query("SELECT to_regclass(?) IS NOT NULL", {name});
    return !rows.empty() && rows[0][0] && *rows[0][0] == "t";
}

} // namespace ccp::store
