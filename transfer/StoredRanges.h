#pragma once

#include <optional>

#include <QByteArray>
#include <QList>
#include <QtGlobal>

// The parts of a file stored so far, when they need not be one run from its start (several
// connections each filling a range of it): half-open ranges [begin, end), in order, none
// touching another. Kept beside the file as text, so that a part a killed program left behind
// is continued gap by gap and never passes for a shorter complete part.
class StoredRanges
{
public:
    struct Range
    {
        qint64 begin = 0;
        qint64 end = 0;  // one past the last byte
        qint64 size() const { return end - begin; }
        bool operator==(const Range &other) const = default;
    };

    // A list this long is refused when read: the attribute it is kept in has little room, and a
    // download never cuts a file into so many pieces.
    static constexpr int MaximumRanges = 256;

    void add(qint64 begin, qint64 end);
    const QList<Range> &ranges() const { return m_ranges; }
    qint64 stored() const;
    // Where the run of stored bytes from offset 0 ends: what may be hashed in order.
    qint64 storedFromStart() const;
    bool covers(qint64 begin, qint64 end) const;
    // What is missing of a file of this length, in order.
    QList<Range> gaps(qint64 length) const;
    bool complete(qint64 length) const { return gaps(length).isEmpty(); }

    // "0-1048575,2097152-3145727": each range's first and last byte, as HTTP's Range names them.
    QByteArray toText() const;
    // Absent when the text is not such a list, its ranges are out of order, touch or overlap,
    // reach past length, or are too many: a list that cannot be trusted is no list.
    static std::optional<StoredRanges> fromText(const QByteArray &text, qint64 length);

private:
    QList<Range> m_ranges;
};
