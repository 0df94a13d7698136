#include "transfer/SegmentPlan.h"

#include <algorithm>

SegmentPlan::SegmentPlan(qint64 length, const StoredRanges &stored, qint64 smallestPiece)
    : m_length(length)
    , m_smallestPiece(std::max<qint64>(1, smallestPiece))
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
