#pragma once

#include <functional>
#include <map>
#include <memory>

#include <QByteArray>
#include <QString>

#include "platform/Clock.h"
#include "platform/Connection.h"
#include "transfer/ConnectionGrowth.h"
#include "transfer/FileValidators.h"
#include "transfer/OutputFile.h"
#include "transfer/RangeConnection.h"
#include "transfer/SegmentPlan.h"

class TokenBucket;

// The connections one download adds beside its first, and who fetches which part of the file.
// The first connection (number 0) is the transfer's own; it reports what it stored, and its end
// moves back when another takes the back of its range. Each added one asks for one range of the
// version begun and writes it at its offset, only once its answer proved it; the ranges stored
// are kept with the file before any byte lands past a gap, so that a killed run continues the
// gaps and never takes a file with holes for a shorter part. It adds a connection only while
// ConnectionGrowth finds it worth it, and where a connection is done or lost, another takes over
// what is left.
class ExtraConnections
{
public:
    using Factory = std::function<std::unique_ptr<Connection>()>;

    struct Hooks
    {
        // Runs an event as one of the download's steps.
        std::function<void(std::function<void()>)> input;
        // The request for bytes first to last, over this connection.
        std::function<QByteArray(qint64 first, qint64 last, Connection &connection)> request;
        // An added connection stored bytes.
        std::function<void(qint64 bytes)> stored;
        // The first connection's range now ends here (another took its back, or gave it back).
        std::function<void(qint64 end)> firstEndMoved;
        // An added connection's answer was accepted: its header.
        std::function<void(const QByteArray &header)> headerAccepted;
        // The number of connections carrying the download changed.
        std::function<void()> countChanged;
        // A range could not be written: the download fails.
        std::function<void(const QString &reason)> writeFailed;
        // Nothing fetches any more and part of the file is missing: the first connection goes on.
        std::function<void()> nothingFetches;
    };

    struct Setup
    {
        QString path;
        QString url;          // the final URL the first connection was answered from
        qint64 length = 0;    // the complete length of the version begun
        FileValidators kept;  // that version's validators
        StoredRanges stored;  // what the file holds already
        std::optional<SegmentPlan::Range> firstRange;  // what the first connection fetches
        int most = 4;         // connections at most, the first among them
        bool mayAdd = true;   // false: only the gaps a run left are filled, one connection at a time
        int startWith = 1;    // connections opened at once (as many as helped before a pause)
    };

    ExtraConnections(Clock &clock, OutputFile &output, Factory factory, TokenBucket *bucket,
                     Hooks hooks, const Setup &setup);
    ~ExtraConnections();

    // The first connection stored bytes at its front; the ones it may keep (never past its end).
    qint64 firstStored(qint64 bytes);
    // The first connection ended (its range done, cut or closed): what it had left is free.
    void firstEnded();
    bool firstFetching() const { return m_plan.fetching(First); }
    qint64 firstEnd() const { return m_plan.endOf(First); }

    // Connections added and carrying (their answer accepted).
    int carrying() const;
    // The connections fetching now, the first among them.
    int fetching() const { return carrying() + (firstFetching() ? 1 : 0); }
    // Added connections not ended, whatever their phase.
    int active() const { return int(m_connections.size()); }
    const StoredRanges &stored() const { return m_plan.stored(); }
    bool complete() const { return m_plan.complete(); }
    qint64 length() const { return m_plan.length(); }
    // The headers accepted on added connections, each ended by an empty line.
    const QByteArray &headers() const { return m_headers; }
    // An answer proved another version of the file on the server.
    bool changed() const { return m_changed; }

    void setMost(int most);
    // Keeps the ranges stored with the file now (a pause, a stop, a failure, the end).
    void keepRanges();
    // Closes every added connection, the ranges kept.
    void closeAll();

private:
    static constexpr int First = 0;
    void tick();
    bool addConnection();
    // Lets the connection go, its rest free for others.
    void drop(int id);
    // The connections fetching, the first among them, whatever their phase.
    int openConnections() const { return int(m_connections.size()) + (firstFetching() ? 1 : 0); }
    bool nobodyFetches() const { return m_connections.empty() && !firstFetching(); }
    void onConnected(int id);
    void onData(int id);
    void onEnd(int id, bool refusal, double retryAfter = -1);
    void writeBody(RangeConnection &rc, const QByteArray &bytes);
    // The connection's range is done or it is let go: another range for its place, if any.
    void endConnection(int id, bool refusal, double retryAfter = -1);
    void replaceEnded();
    void onStallCheck();
    void noteCount();
    RangeConnection *find(int id);
    // The next range for the connection, the first connection's end moved where it was cut.
    std::optional<SegmentPlan::Range> assignTo(int id);

    Clock &m_clock;
    OutputFile &m_output;
    Factory m_factory;
    TokenBucket *m_bucket;
    Hooks m_hooks;
    QString m_path;
    QString m_url;
    FileValidators m_kept;
    SegmentPlan m_plan;
    ConnectionGrowth m_growth;
    int m_most;
    bool m_mayAdd;
    int m_startWith;
    std::map<int, std::unique_ptr<RangeConnection>> m_connections;
    int m_nextId = 1;
    int m_lostInARow = 0;  // added connections ended without a byte stored, one after the other
    QByteArray m_headers;
    bool m_rangesKeptOnce = false;
    bool m_cannotKeepRanges = false;
    bool m_changed = false;  // an answer proved another version: no connection is added again
    bool m_rangesDirty = false;
    double m_rangesKeptAt = -1;
    int m_lastCount = -1;
    ClockTimer m_tick;
};
