#include "transfer/SegmentPlan.h"

#include <algorithm>

SegmentPlan::SegmentPlan(qint64 length, const StoredRanges &stored, qint64 smallestPiece, qint64 largestPiece)
    : m_length(length)
    , m_smallestPiece(std::max<qint64>(1, smallestPiece))
    , m_largestPiece(largestPiece > 0 ? std::max(largestPiece, 2 * m_smallestPiece) : 0)
    , m_stored(stored)
{
}

QList<SegmentPlan::Range> SegmentPlan::unclaimed() const
{
    StoredRanges taken = m_stored;
    for (const Range &r : m_fetching)
        taken.add(r.begin, r.end);
    return taken.gaps(m_length);
}

std::optional<SegmentPlan::Range> SegmentPlan::assign(int connection)
{
    release(connection);
    if (m_largestPiece > 0)
        return assignPiece(connection);
    const QList<Range> free = unclaimed();
    const auto largestFree = std::max_element(free.begin(), free.end(),
                                              [](const Range &a, const Range &b) { return a.size() < b.size(); });
    if (largestFree != free.end()) {
        m_fetching.insert(connection, *largestFree);
        return *largestFree;
    }
    // Nothing unclaimed: the back half of the largest range still being fetched, if both halves
    // are worth a connection each.
    auto largest = m_fetching.end();
    for (auto it = m_fetching.begin(); it != m_fetching.end(); ++it) {
        if (largest == m_fetching.end() || it->size() > largest->size())
            largest = it;
    }
    if (largest == m_fetching.end() || largest->size() < 2 * m_smallestPiece)
        return std::nullopt;
    const qint64 middle = largest->begin + largest->size() / 2;
    const Range back{middle, largest->end};
    largest->end = middle;
    m_fetching.insert(connection, back);
    return back;
}

qint64 SegmentPlan::store(int connection, qint64 bytes)
{
    const auto it = m_fetching.find(connection);
    if (it == m_fetching.end() || bytes <= 0)
        return 0;
    const qint64 kept = std::min(bytes, it->size());
    m_stored.add(it->begin, it->begin + kept);
    it->begin += kept;
    if (it->begin >= it->end)
        m_fetching.erase(it);
    return kept;
}

void SegmentPlan::release(int connection)
{
    m_fetching.remove(connection);
}

std::optional<qint64> SegmentPlan::extend(int connection)
{
    const auto it = m_fetching.find(connection);
    if (it == m_fetching.end())
        return std::nullopt;
    for (const Range &gap : unclaimed()) {
        if (gap.begin == it->end) {
            it->end = gap.end;
            return it->end;
        }
    }
    return std::nullopt;
}

namespace {

// Pieces are cut at whole mebibytes: a server that paces whole pages (nginx's limit_rate with
// sendfile) sends a range that starts mid-page at half the speed.
constexpr qint64 Alignment = 1024 * 1024;

qint64 alignedUp(qint64 offset)
{
    return (offset + Alignment - 1) / Alignment * Alignment;
}

qint64 alignedDown(qint64 offset)
{
    return offset / Alignment * Alignment;
}

}

// The back half of the range, its owner keeping the front: cut at a whole mebibyte where both
// halves keep enough.
std::optional<SegmentPlan::Range> SegmentPlan::takeBackHalf(int connection, Range &range)
{
    qint64 middle = alignedDown(range.begin + range.size() / 2);
    if (middle - range.begin < m_smallestPiece || range.end - middle < m_smallestPiece)
        middle = range.begin + range.size() / 2;
    const Range back{middle, range.end};
    range.end = middle;
    m_fetching.insert(connection, back);
    return back;
}

std::optional<SegmentPlan::Range> SegmentPlan::assignPiece(int connection)
{
    QList<Range> free = unclaimed();
    // A slow connection holds the run from the start back: far ahead of it, the next piece would
    // leave the digest more to read at the end than it gains; the back half of the slow one's
    // rest is taken instead.
    const qint64 fromStart = m_stored.storedFromStart();
    if (!free.isEmpty() && free.front().begin - fromStart > 3 * m_largestPiece) {
        auto lowest = m_fetching.end();
        for (auto it = m_fetching.begin(); it != m_fetching.end(); ++it) {
            if (lowest == m_fetching.end() || it->begin < lowest->begin)
                lowest = it;
        }
        if (lowest != m_fetching.end() && lowest->begin <= fromStart + m_largestPiece
            && lowest->size() >= 2 * m_smallestPiece)
            return takeBackHalf(connection, *lowest);
    }
    if (free.isEmpty()) {
        auto largest = m_fetching.end();
        for (auto it = m_fetching.begin(); it != m_fetching.end(); ++it) {
            if (largest == m_fetching.end() || it->size() > largest->size())
                largest = it;
        }
        if (largest == m_fetching.end())
            return std::nullopt;
        if (largest->size() > 2 * m_largestPiece) {
            // Its owner keeps one piece; what follows is free, piece by piece.
            largest->end = std::min(largest->end, alignedUp(largest->begin + m_largestPiece));
            free = unclaimed();
        } else if (largest->size() >= 4 * m_smallestPiece) {
            // Near the end only a rest worth a request is shared: what the owner's connection
            // has on its way past the cut is fetched twice.
            return takeBackHalf(connection, *largest);
        } else {
            return std::nullopt;
        }
    }
    const Range &gap = free.front();
    qint64 end = std::min(gap.end, alignedDown(gap.begin + m_largestPiece));
    if (end <= gap.begin)
        end = std::min(gap.end, gap.begin + m_largestPiece);
    const Range piece{gap.begin, end};
    m_fetching.insert(connection, piece);
    return piece;
}
