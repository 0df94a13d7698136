#pragma once

#include <optional>

#include <QMap>

#include "transfer/StoredRanges.h"

// Who fetches which part of one file over several connections. Each connection fetches one range
// at a time from its front; a connection given work takes the largest gap nobody fetches, else the
// back half of the largest range another still fetches (whose end then moves back): a download
// never ends waiting on one slow connection, and no byte is fetched by two.
class SegmentPlan
{
public:
    using Range = StoredRanges::Range;

    // smallestPiece: a range is split only where each half keeps at least this much.
    // largestPiece: where not 0, a connection is given at most this much at a time, the lowest
    // unclaimed first, so that the run stored from the start (what the SHA-256 takes in order)
    // trails the furthest byte by a few pieces only; a range longer than two pieces that another
    // needs a share of keeps one piece, and the rest is free.
    SegmentPlan(qint64 length, const StoredRanges &stored, qint64 smallestPiece = 1024 * 1024,
                qint64 largestPiece = 0);

    // The range the connection fetches next, or absent when nothing is left worth taking.
    // A connection that fetched before gives up what it had left.
    std::optional<Range> assign(int connection);
    // The connection fetches this range, which nobody else does (a continuation's first
    // connection, asked for the rest from where the file's stored start ends).
    void claim(int connection, const Range &range) { m_fetching.insert(connection, range); }
    // The connection stored bytes at its front; what reaches past its end (moved back by another's
    // assignment meanwhile) is not its own: the bytes it may keep are returned.
    qint64 store(int connection, qint64 bytes);
    // The connection ends (failed, paused, stopped): what it had left is free for others.
    void release(int connection);
    // The connection's range reaches on over the gap nobody fetches right after it (one whose
    // connection was refused before storing a byte); its new end, or absent when there is none.
    std::optional<qint64> extend(int connection);

    bool fetching(int connection) const { return m_fetching.contains(connection); }
    // Where the connection's next byte belongs, and where it must stop.
    qint64 frontOf(int connection) const { return m_fetching.value(connection).begin; }
    qint64 endOf(int connection) const { return m_fetching.value(connection).end; }
    int connections() const { return int(m_fetching.size()); }

    const StoredRanges &stored() const { return m_stored; }
    qint64 length() const { return m_length; }
    bool complete() const { return m_stored.complete(m_length); }

private:
    std::optional<Range> assignPiece(int connection);
    std::optional<Range> takeBackHalf(int connection, Range &range);
    // The gaps of the file that no connection fetches.
    QList<Range> unclaimed() const;

    qint64 m_length;
    qint64 m_smallestPiece;
    qint64 m_largestPiece;
    StoredRanges m_stored;
    QMap<int, Range> m_fetching;  // each connection's rest: [front, end)
};
