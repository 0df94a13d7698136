/*
 * Keeps a sorted list of disjoint half-open ranges and answers from it what is stored or missing.
 * add() merges neighbours on the way in and fromText() refuses lists that break that shape, so the
 * queries can walk the list once without sorting or merging. The text form has inclusive ends,
 * converted in both directions.
 */
#include "transfer/StoredRanges.h"

#include <algorithm>

void StoredRanges::add(qint64 begin, qint64 end)
{
    if (begin >= end)
        return;
    // The first range that ends at or after begin: everything before it stays as it is.
    auto first = std::lower_bound(m_ranges.begin(), m_ranges.end(), begin,
                                  [](const Range &r, qint64 at) { return r.end < at; });
    auto last = first;
    Range merged{begin, end};
    // Touching counts as overlap: with [0,10) and [20,30) stored, add(10, 20) takes in both and
    // leaves [0,30).
    while (last != m_ranges.end() && last->begin <= end) {
        merged.begin = std::min(merged.begin, last->begin);
        merged.end = std::max(merged.end, last->end);
        ++last;
    }
    const auto at = m_ranges.erase(first, last);
    m_ranges.insert(at, merged);
}

qint64 StoredRanges::stored() const
{
    qint64 total = 0;
    for (const Range &r : m_ranges)
        total += r.size();
    return total;
}

qint64 StoredRanges::storedFromStart() const
{
    return !m_ranges.isEmpty() && m_ranges.first().begin == 0 ? m_ranges.first().end : 0;
}

bool StoredRanges::covers(qint64 begin, qint64 end) const
{
    if (begin >= end)
        return true;
    // One range must hold the whole span: touching ranges are merged, so a span reaching into two
    // has a gap between them.
    return std::any_of(m_ranges.begin(), m_ranges.end(),
                       [&](const Range &r) { return r.begin <= begin && end <= r.end; });
}

QList<StoredRanges::Range> StoredRanges::gaps(qint64 length) const
{
    QList<Range> missing;
    qint64 at = 0;
    for (const Range &r : m_ranges) {
        if (r.begin >= length)
            break;
        // Stored [0,10) and [20,30) with length 40 give [10,20) here and [30,40) after the loop.
        if (r.begin > at)
            missing.append({at, r.begin});
        at = std::max(at, r.end);
    }
    if (at < length)
        missing.append({at, length});
    return missing;
}

QByteArray StoredRanges::toText() const
{
    QByteArray text;
    for (const Range &r : m_ranges) {
        if (!text.isEmpty())
            text += ',';
        text += QByteArray::number(r.begin) + '-' + QByteArray::number(r.end - 1);
    }
    return text;
}

std::optional<StoredRanges> StoredRanges::fromText(const QByteArray &text, qint64 length)
{
    StoredRanges read;
    if (text.isEmpty())
        return read;
    const QList<QByteArray> parts = text.split(',');
    if (parts.size() > MaximumRanges)
        return std::nullopt;
    auto number = [](const QByteArray &digits, qint64 *value) {
        // Eighteen digits fit a qint64, so neither the conversion nor the later last + 1 can
        // overflow.
        if (digits.isEmpty() || digits.size() > 18)
            return false;
        for (const char c : digits) {
            if (c < '0' || c > '9')
                return false;
        }
        *value = digits.toLongLong();
        return true;
    };
    qint64 after = -1;  // one past the last range read: the next must begin beyond it, not touching
    for (const QByteArray &part : parts) {
        const qsizetype dash = part.indexOf('-');
        qint64 first = 0;
        qint64 last = 0;
        if (dash < 0 || !number(part.left(dash), &first) || !number(part.mid(dash + 1), &last))
            return std::nullopt;
        // The initial -1 lets the first range begin at 0; once 0-9 is read, after is 10, so 10-19
        // is refused and 11-19 can pass.
        if (last < first || first <= after || last >= length)
            return std::nullopt;
        read.m_ranges.append({first, last + 1});
        after = last + 1;
    }
    return read;
}
