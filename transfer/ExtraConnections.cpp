#include "transfer/ExtraConnections.h"

#include "platform/TokenBucket.h"
#include "transfer/RangeAnswer.h"
#include "transfer/Request.h"
#include "transfer/Response.h"
#include "transfer/RetryPolicy.h"
#include "transfer/TypedUrl.h"

namespace {

// How often growth is weighed and the ranges kept: the attribute at least once a second.
constexpr double TickSeconds = 0.25;
constexpr double KeepRangesSeconds = 1;
// Added connections lost one after the other without a byte: the server wants no more.
constexpr int MostLostInARow = 3;

}

ExtraConnections::ExtraConnections(Clock &clock, OutputFile &output, Factory factory, TokenBucket *bucket,
                                   Hooks hooks, const Setup &setup)
    : m_clock(clock)
    , m_output(output)
    , m_factory(std::move(factory))
    , m_bucket(bucket)
    , m_hooks(std::move(hooks))
    , m_path(setup.path)
    , m_url(setup.url)
    , m_kept(setup.kept)
    , m_plan(setup.length, setup.stored, 1024 * 1024,
             // A few dozen pieces: the run from the start keeps growing, and no request is tiny.
             std::clamp<qint64>(setup.length / 64, 4 * 1024 * 1024, 32 * 1024 * 1024))
    , m_growth([&] {
        ConnectionGrowth::Limits limits;
        limits.maximum = std::max(1, setup.most);
        return limits;
    }())
    , m_most(std::max(1, setup.most))
    , m_mayAdd(setup.mayAdd && m_factory && setup.most > 1)
    , m_startWith(setup.startWith)
    , m_tick(clock, [this] { m_hooks.input([this] { tick(); }); })
{
    if (setup.firstRange)
        m_plan.claim(First, *setup.firstRange);
    // A file with gaps already has its ranges kept.
    m_rangesKeptOnce = setup.stored.ranges().size() > 1
                       || (!setup.stored.ranges().isEmpty() && setup.stored.ranges().front().begin > 0);
    m_growth.measured(m_clock.seconds(), m_plan.stored().stored());
    m_tick.start(TickSeconds);
}

ExtraConnections::~ExtraConnections()
{
    m_tick.stop();
    m_connections.clear();
}

qint64 ExtraConnections::firstStored(qint64 bytes)
{
    const qint64 kept = m_plan.store(First, bytes);
    m_rangesDirty = m_rangesDirty || kept > 0;
    return kept;
}

void ExtraConnections::firstEnded()
{
    m_plan.release(First);
    replaceEnded();
}

int ExtraConnections::carrying() const
{
    int n = 0;
    // One between two of its ranges still carries the download.
    for (const auto &[id, rc] : m_connections)
        n += rc->reused || rc->phase() == RangeConnection::Phase::Receiving;
    return n;
}

void ExtraConnections::drop(int id)
{
    m_plan.release(id);
    m_connections.erase(id);
}

RangeConnection *ExtraConnections::find(int id)
{
    const auto it = m_connections.find(id);
    return it == m_connections.end() ? nullptr : it->second.get();
}

void ExtraConnections::setMost(int most)
{
    m_most = std::max(1, most);
    // The ones added last go first; their ranges go back to the others.
    while (!m_connections.empty() && openConnections() > m_most)
        drop(m_connections.rbegin()->first);
    noteCount();
}

void ExtraConnections::keepRanges()
{
    if (!m_rangesKeptOnce)
        return;
    QString error;
    // Nothing stored past a gap needs no list: the file's length says what it holds.
    m_output.keepRanges(m_path, m_plan.stored(), &error);
    m_rangesDirty = false;
    m_rangesKeptAt = m_clock.seconds();
}

void ExtraConnections::closeAll()
{
    keepRanges();
    for (auto &[id, rc] : m_connections)
        m_plan.release(id);
    m_connections.clear();
    m_tick.stop();
    noteCount();
}

void ExtraConnections::noteCount()
{
    const int count = carrying();
    if (count == m_lastCount)
        return;
    m_lastCount = count;
    if (m_hooks.countChanged)
        m_hooks.countChanged();
}

void ExtraConnections::tick()
{
    const double now = m_clock.seconds();
    m_growth.measured(now, m_plan.stored().stored());
    if (m_rangesDirty && now - m_rangesKeptAt >= KeepRangesSeconds)
        keepRanges();
    onStallCheck();
    const int fetching = openConnections();
    if (m_growth.takeSuperfluous() && !m_connections.empty() && fetching > 1) {
        // The last one added did not raise the rate: it goes, its rest left to the others. The
        // only one still fetching stays, or its rest would wait for nobody.
        drop(m_connections.rbegin()->first);
        noteCount();
    }
    const qint64 rest = m_plan.length() - m_plan.stored().stored();
    // A continuation opens as many as helped before, and goes on growing from there.
    for (int open = openConnections();
         m_mayAdd && open < std::min(m_startWith, m_most) && rest >= ConnectionGrowth::Limits().smallestRest
         && addConnection();
         ++open)
        m_growth.added(now);
    m_startWith = 0;
    // One a tick, a batch of shaped streams too: a server that takes no more refuses the first of
    // them before the next is asked.
    const int open = openConnections();
    if (m_mayAdd && open < m_most && m_growth.worthAnother(now, open, rest) && addConnection())
        m_growth.added(now);
    m_tick.start(TickSeconds);
}

bool ExtraConnections::addConnection()
{
    if (!m_factory || m_cannotKeepRanges)
        return false;
    if (!m_rangesKeptOnce) {
        // Before any byte lands past a gap, the file says which ranges it holds; a file system
        // that cannot say so keeps the download on one connection.
        QString error;
        if (!m_output.canKeepRanges(m_path) || !m_output.keepRanges(m_path, m_plan.stored(), &error)) {
            m_mayAdd = false;
            m_cannotKeepRanges = true;
            return false;
        }
        m_rangesKeptOnce = true;
        m_rangesKeptAt = m_clock.seconds();
        m_output.reserve(m_path, m_plan.length());
    }
    const int id = m_nextId++;
    const std::optional<SegmentPlan::Range> range = assignTo(id);
    if (!range)
        return false;
    std::unique_ptr<Connection> connection = m_factory();
    if (!connection) {
        m_plan.release(id);
        return false;
    }
    auto rc = std::make_unique<RangeConnection>(id, std::move(connection), range->begin, range->end - 1);
    Connection &c = rc->connection();
    c.setTokenBucket(m_bucket);
    QObject::connect(&c, &Connection::Connected, &c, [this, id] { m_hooks.input([this, id] { onConnected(id); }); });
    QObject::connect(&c, &Connection::DataArrival, &c, [this, id] { m_hooks.input([this, id] { onData(id); }); });
    const auto closed = [this, id] {
        m_hooks.input([this, id] {
            if (RangeConnection *rc = find(id); rc && rc->connection().bytesAvailable() > 0)
                onData(id);
            onEnd(id, false);
        });
    };
    QObject::connect(&c, &Connection::PeerClosed, &c, closed);
    QObject::connect(&c, &Connection::ConnectionCut, &c, closed);
    QObject::connect(&c, &Connection::Error, &c, [this, id] {
        m_hooks.input([this, id] {
            RangeConnection *rc = find(id);
            // Refused at once, before any answer: the server takes no more connections.
            onEnd(id, rc && rc->phase() != RangeConnection::Phase::Receiving);
        });
    });
    rc->askedAt = rc->lastArrivalAt = m_clock.seconds();
    m_connections.emplace(id, std::move(rc));
    const ummmmm::DownloadTarget hop = [&] {
        ummmmm::DownloadTarget t;
        t.StartUpdate(m_url);
        return t;
    }();
    QString host;
    quint16 port = 80;
    const bool secure = TypedUrl::IsSecure(m_url);
    if (!Request::SplitHostPort(hop.HostName, &host, &port, secure ? 443 : 80)) {
        endConnection(id, true);
        return false;
    }
    c.Connect(secure ? Connection::Scheme::Https : Connection::Scheme::Http, host, port);
    return true;
}

std::optional<SegmentPlan::Range> ExtraConnections::assignTo(int id)
{
    const bool firstWas = firstFetching();
    const qint64 firstEndWas = firstEnd();
    const std::optional<SegmentPlan::Range> range = m_plan.assign(id);
    if (firstWas && firstFetching() && firstEnd() != firstEndWas && m_hooks.firstEndMoved)
        m_hooks.firstEndMoved(firstEnd());
    return range;
}

void ExtraConnections::onConnected(int id)
{
    RangeConnection *rc = find(id);
    if (!rc || rc->phase() != RangeConnection::Phase::Connecting)
        return;
    rc->setPhase(RangeConnection::Phase::Asked);
    rc->askedAt = rc->lastArrivalAt = m_clock.seconds();
    rc->connection().SendData(m_hooks.request(rc->firstByte(), rc->lastByte(), rc->connection()));
}

void ExtraConnections::onData(int id)
{
    RangeConnection *rc = find(id);
    if (!rc)
        return;
    QByteArray bytes;
    rc->connection().GetData(bytes);
    rc->lastArrivalAt = m_clock.seconds();
    if (rc->phase() == RangeConnection::Phase::Receiving) {
        writeBody(*rc, bytes);
        return;
    }
    if (rc->phase() != RangeConnection::Phase::Asked)
        return;
    QByteArray header;
    QByteArray body;
    bool tooLong = false;
    if (!rc->gatherHeader(bytes, &header, &body, &tooLong)) {
        if (tooLong)
            endConnection(id, true);
        return;
    }
    const RangeAnswer::Verdict verdict = RangeAnswer::Judge(header, rc->firstByte(), rc->lastByte(), m_plan.length(), m_kept);
    switch (verdict.kind) {
    case RangeAnswer::Verdict::Accept:
        break;
    case RangeAnswer::Verdict::Busy:
        endConnection(id, true, verdict.retryAfter < 0 ? 0 : verdict.retryAfter);
        return;
    case RangeAnswer::Verdict::Changed:
        // Another version on the server: nothing more is added; the first connection's
        // continuation finds the change and asks, as a continuation does.
        m_mayAdd = false;
        m_changed = true;
        endConnection(id, true);
        return;
    case RangeAnswer::Verdict::Refused:
        endConnection(id, true);
        return;
    }
    rc->setPhase(RangeConnection::Phase::Receiving);
    rc->bodyLeft = rc->lastByte() - rc->firstByte() + 1;
    rc->closeAfter = false;
    for (const QByteArray &value : Response::FieldValues(header, "Connection:"))
        rc->closeAfter = rc->closeAfter || value.toLower().contains("close");
    m_headers += header + "\r\n\r\n";
    if (m_hooks.headerAccepted)
        m_hooks.headerAccepted(header);
    noteCount();
    if (!body.isEmpty())
        writeBody(*rc, body);
}

void ExtraConnections::writeBody(RangeConnection &rc, const QByteArray &bytes)
{
    const int id = rc.id();
    if (!m_plan.fetching(id)) {
        endConnection(id, false);
        return;
    }
    const qint64 front = m_plan.frontOf(id);
    const qint64 room = m_plan.endOf(id) - front;
    const qint64 n = std::min<qint64>(room, bytes.size());
    rc.bodyLeft -= bytes.size();
    if (n > 0) {
        QString error;
        if (!m_output.write(m_path, front, QByteArrayView(bytes).first(n), &error)) {
            m_hooks.writeFailed(error);
            return;
        }
        m_plan.store(id, n);
        m_rangesDirty = true;
        m_lostInARow = 0;
        m_hooks.stored(n);
    }
    // The download may have completed, or ended, meanwhile.
    RangeConnection *self = find(id);
    if (!self || m_plan.fetching(id))
        return;
    // Its answer whole and nothing after it: the connection asks for the next range itself.
    Connection &c = self->connection();
    if (self->bodyLeft == 0 && n == bytes.size() && !self->closeAfter && c.State() == Connection::sckConnected
        && c.bytesAvailable() == 0 && !m_changed) {
        if (const std::optional<SegmentPlan::Range> next = assignTo(id)) {
            self->askAgain(next->begin, next->end - 1);
            self->askedAt = self->lastArrivalAt = m_clock.seconds();
            c.SendData(m_hooks.request(self->firstByte(), self->lastByte(), c));
            return;
        }
    }
    // What comes next is another's, or nothing is left: the connection goes, another range
    // takes its place.
    endConnection(id, false);
}

void ExtraConnections::onEnd(int id, bool refusal, double retryAfter)
{
    RangeConnection *rc = find(id);
    if (!rc)
        return;
    // A server may close a kept connection as the next request goes out: that is no refusal, and
    // the range goes to a new connection.
    if (rc->reused && rc->phase() == RangeConnection::Phase::Asked) {
        drop(id);
        noteCount();
        replaceEnded();
        return;
    }
    endConnection(id, refusal, retryAfter);
}

void ExtraConnections::endConnection(int id, bool refusal, double retryAfter)
{
    const auto it = m_connections.find(id);
    if (it == m_connections.end())
        return;
    const bool storedAll = !m_plan.fetching(id);
    m_plan.release(id);
    m_connections.erase(it);
    const double now = m_clock.seconds();
    if (refusal) {
        // Its range goes back to the first connection, which fetched it before.
        if (const std::optional<qint64> end = m_plan.extend(First); end && m_hooks.firstEndMoved)
            m_hooks.firstEndMoved(*end);
        const int open = openConnections();
        m_growth.refused(now, std::max(open, 1), retryAfter);
        ++m_lostInARow;
        noteCount();
        if (m_lostInARow >= MostLostInARow)
            m_mayAdd = false;
        // A range no one fetches now waits for the next connection to be free.
        if (nobodyFetches() && !m_plan.complete() && m_hooks.nothingFetches)
            m_hooks.nothingFetches();
        return;
    }
    if (!storedAll)
        ++m_lostInARow;
    noteCount();
    replaceEnded();
}

// A connection done, or lost, leaves its place to another range: the lowest piece nobody fetches,
// else a share of the largest range still fetched (SegmentPlan).
void ExtraConnections::replaceEnded()
{
    if (m_plan.complete())
        return;
    const int open = openConnections();
    if (!m_changed && m_lostInARow < MostLostInARow && open < m_growth.ceiling() && open < m_most
        && addConnection())
        return;
    if (nobodyFetches() && m_hooks.nothingFetches)
        m_hooks.nothingFetches();
}

void ExtraConnections::onStallCheck()
{
    const double now = m_clock.seconds();
    std::vector<int> stalled;
    for (const auto &[id, rc] : m_connections)
        if (now - rc->lastArrivalAt >= RetryPolicy::StallSeconds)
            stalled.push_back(id);
    for (int id : stalled)
        endConnection(id, false);
}
