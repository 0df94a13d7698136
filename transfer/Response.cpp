#include "transfer/Response.h"

#include <limits>

#include <QCoreApplication>

namespace {

// The context this file's texts are translated in.
struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(Response)
};

}

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

QByteArray trimmedBlanks(QByteArrayView v)
{
    qsizetype b = 0, e = v.size();
    while (b < e && isBlank(v[b]))
        ++b;
    while (e > b && isBlank(v[e - 1]))
        --e;
    return v.sliced(b, e - b).toByteArray();
}

// A plain run of decimal digits that fits a qint64.
std::optional<qint64> parseDigits(QByteArrayView v)
{
    if (v.isEmpty())
        return std::nullopt;
    qint64 n = 0;
    for (char c : v) {
        if (c < '0' || c > '9')
            return std::nullopt;
        const int d = c - '0';
        if (n > (std::numeric_limits<qint64>::max() - d) / 10)
            return std::nullopt;
        n = n * 10 + d;
    }
    return n;
}

// The line of the header that starts at `start`, without its CR LF or LF; `next` is where the
// line after it starts.
QByteArrayView lineAt(const QByteArray &header, qsizetype start, qsizetype *next)
{
    qsizetype end = header.indexOf('\n', start);
    if (end < 0)
        end = header.size();
    *next = end + 1;
    QByteArrayView line = QByteArrayView(header).sliced(start, end - start);
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

// Calls f(value) for each line of the header that starts with the name, case ignored. With
// `unfold`, lines that start with a blank continue the value, joined by one space (the obsolete
// line folding of RFC 9112 §5.2).
template<typename F>
void forEachField(const QByteArray &header, QByteArrayView name, F f, bool unfold = false)
{
    qsizetype start = 0;
    while (start < header.size()) {
        qsizetype next = 0;
        const QByteArrayView line = lineAt(header, start, &next);
        start = next;
        if (line.size() < name.size() || line.first(name.size()).compare(name, Qt::CaseInsensitive) != 0)
            continue;
        QByteArray value = trimmedBlanks(line.sliced(name.size()));
        while (unfold && start < header.size() && isBlank(header[start])) {
            value += ' ' + trimmedBlanks(lineAt(header, start, &next));
            start = next;
        }
        if (!f(std::move(value)))
            return;
    }
}

// A field name followed by a blank before its colon ("Content-Length : 5") is no field to this
// reader, while another party on the way may read it as one: the header then means two things.
bool hasBlankBeforeColon(const QByteArray &header)
{
    qsizetype start = header.indexOf('\n');
    while (start >= 0 && start + 1 < header.size()) {
        qsizetype next = 0;
        const QByteArrayView line = lineAt(header, start + 1, &next);
        start = next - 1;
        // A line that starts with a blank continues the value before it.
        if (line.isEmpty() || isBlank(line.front()))
            continue;
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && isBlank(line[colon - 1]))
            return true;
    }
    return false;
}

// Every Content-Length value, on every line and in every list, is the same whole number: absent
// when there is none. *unusable when one is not digits, does not fit or differs from another.
std::optional<qint64> contentLength(const QByteArray &header, bool *unusable)
{
    std::optional<qint64> result;
    *unusable = false;
    forEachField(header, "Content-Length:", [&](const QByteArray &value) {
        // "5, 5" is one length said twice (RFC 9110 §8.6); "5, 7" is none.
        for (const QByteArray &element : value.split(',')) {
            const auto n = parseDigits(trimmedBlanks(element));
            if (!n || (result && *result != *n)) {
                *unusable = true;
                return false;
            }
            result = n;
        }
        return true;
    });
    if (*unusable)
        return std::nullopt;
    return result;
}

}

namespace ummmmm {

std::optional<QByteArray> GetHeaderField(const QByteArray &header, const QByteArray &name)
{
    std::optional<QByteArray> found;
    if (name.isEmpty())
        return found;
    forEachField(header, name, [&](QByteArray value) {
        found = std::move(value);
        return false;
    });
    return found;
}

}

namespace Response {

QList<QByteArray> FieldValues(const QByteArray &header, QByteArrayView name)
{
    QList<QByteArray> values;
    forEachField(header, name, [&](QByteArray value) {
        values.append(std::move(value));
        return true;
    }, true);
    return values;
}

std::optional<ContentRange> ParseContentRange(const QByteArray &value)
{
    QByteArrayView v(value);
    if (v.size() < 6 || v.first(6).compare("bytes ", Qt::CaseInsensitive) != 0)
        return std::nullopt;
    v = v.sliced(6);
    const qsizetype slash = v.indexOf('/');
    if (slash < 0)
        return std::nullopt;
    ContentRange r;
    const QByteArrayView range = v.first(slash), complete = v.sliced(slash + 1);
    if (complete != "*") {
        const auto n = parseDigits(complete);
        if (!n)
            return std::nullopt;
        r.complete = *n;
    }
    if (range != "*") {
        const qsizetype dash = range.indexOf('-');
        if (dash < 0)
            return std::nullopt;
        const auto first = parseDigits(range.first(dash));
        const auto last = parseDigits(range.sliced(dash + 1));
        // A range that ends at or past the complete length contradicts itself.
        if (!first || !last || *last < *first || (r.complete >= 0 && *last >= r.complete))
            return std::nullopt;
        r.first = *first;
        r.last = *last;
    }
    return r;
}

static bool hasEncoding(const QByteArray &header, const QByteArray &name)
{
    const auto v = ummmmm::GetHeaderField(header, name);
    return v && v->compare("identity", Qt::CaseInsensitive) != 0;
}

bool IsInterim(const QByteArray &header)
{
    const auto status = ParseStatus(header);
    return status && status->code >= 100 && status->code <= 199 && status->code != 101;
}

// The transfer codings named by every Transfer-Encoding line, in order, in lower case (an empty
// field or element as an empty name); none for "identity" alone, which says there is none.
static QList<QByteArray> transferCodings(const QByteArray &header)
{
    QList<QByteArray> codings;
    const QList<QByteArray> values = FieldValues(header, "Transfer-Encoding:");
    // Kept as written, empty elements too: "chunked," is a framing not every reader takes for chunks.
    for (const QByteArray &value : values) {
        for (const QByteArray &coding : value.split(','))
            codings.append(trimmedBlanks(coding).toLower());
    }
    if (codings == QList<QByteArray>{"identity"})
        codings.clear();
    return codings;
}

std::optional<Framing> BodyFraming(const QByteArray &header, QString *why)
{
    const auto status = ParseStatus(header);
    const QString statusLine = QString::fromLatin1(status ? status->line : header.left(header.indexOf('\n')));
    const auto refuse = [&](const QString &reason) -> std::optional<Framing> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    if (hasBlankBeforeColon(header))
        return refuse(Texts::tr("The server's answer is not usable: a field name in it is followed by a blank "
                                "before its colon, which other programs read differently: %1").arg(statusLine));
    bool lengthUnusable = false;
    const std::optional<qint64> length = contentLength(header, &lengthUnusable);
    if (lengthUnusable)
        return refuse(Texts::tr("The server's answer is not usable: its Content-Length is not one whole "
                                "number: %1").arg(statusLine));
    Framing f;
    const QList<QByteArray> codings = transferCodings(header);
    if (!codings.isEmpty()) {
        // Two framings in one answer are read differently by different parties: that is how
        // answers are smuggled past the one that checks them.
        if (ummmmm::GetHeaderField(header, "Content-Length:"))
            return refuse(Texts::tr("The server's answer gives both a length and chunks, which "
                                    "contradict each other: %1").arg(statusLine));
        if (codings != QList<QByteArray>{"chunked"}) {
            f.otherCodings = codings;
            return f;
        }
        f.chunked = true;
        return f;
    }
    f.length = length;
    return f;
}

Verdict Evaluate(const QByteArray &header, bool resuming, qint64 resumeOffset, qint64 knownTotal)
{
    Verdict v;
    const auto status = ParseStatus(header);
    if (!status || status->major != 1) {
        v.message = Texts::tr("The server's answer is not an HTTP response.");
        return v;
    }
    const QString statusLine = QString::fromLatin1(status->line);
    const auto rangeField = ummmmm::GetHeaderField(header, "Content-Range:");
    ContentRange range;
    bool rangeValid = false;
    if (rangeField) {
        if (const auto parsed = ParseContentRange(*rangeField)) {
            range = *parsed;
            rangeValid = true;
        }
    }

    if (resuming) {
        // Its framing is read as any answer's is, though no body of it is stored: a coding that
        // cannot be undone makes it as unusable as it makes any other answer.
        const std::optional<Framing> framed = status->code == 416 ? BodyFraming(header) : std::nullopt;
        if (status->code == 416 && rangeValid && range.first < 0 && range.complete == resumeOffset && framed
            && framed->otherCodings.isEmpty()) {
            v.kind = Verdict::AlreadyComplete;
            v.totalSize = resumeOffset;
            return v;
        }
        // Only a server that sent a whole answer for the range ignored it; an error status is
        // the server's own answer, and says more than a refusal would.
        if (status->code < 200 || status->code > 299) {
            v.message = Texts::tr("The server answered: %1").arg(statusLine);
            return v;
        }
        if (status->code != 206) {
            v.kind = Verdict::ResumeRefused;
            return v;
        }
    } else if (status->code == 206) {
        // A part nobody asked for is no file.
        v.message = Texts::tr("The server answered with a part of the file that was not asked for: %1")
                        .arg(statusLine);
        return v;
    } else if (status->code < 200 || status->code > 299) {
        v.message = Texts::tr("The server answered: %1").arg(statusLine);
        return v;
    }
    const std::optional<Framing> framing = BodyFraming(header, &v.message);
    if (!framing)
        return v;
    // Chunks alone are read here; another coding would have to be undone to store the file.
    if (!framing->otherCodings.isEmpty()) {
        v.message = Texts::tr("The server sent the file in a transfer coding that cannot be read (%1): %2")
                        .arg(QString::fromLatin1(framing->otherCodings.join(", ")), statusLine);
        return v;
    }
    const std::optional<qint64> length = framing->length;
    // Only a range that starts at the first missing byte, says where it ends, agrees with its own
    // length and belongs to a file of the kept length can continue the file: anything else would
    // be appended to bytes it does not follow, or taken for a rest it is not.
    if (resuming
        && (!rangeValid || range.first != resumeOffset || range.last < 0
            || (length && *length != range.last - range.first + 1)
            || (knownTotal > 0 && range.complete >= 0 && range.complete != knownTotal)
            || (knownTotal > 0 && range.last >= knownTotal))) {
        v.kind = Verdict::ResumeRefused;
        return v;
    }
    v.chunked = framing->chunked;
    if (hasEncoding(header, "Content-Encoding:")) {
        v.message = Texts::tr("The server sent the file in an encoding that cannot be stored: %1")
                        .arg(statusLine);
        return v;
    }
    v.kind = Verdict::Accept;
    if (resuming) {
        // The range's own end is where this answer stops; the complete length, where the file
        // does. A range that ends before it leaves the rest to a later continuation.
        v.bodyEnd = range.last + 1;
        v.totalSize = range.complete >= 0 ? range.complete
                      : knownTotal > 0    ? knownTotal
                                          : range.last + 1;
    } else {
        // A 204 has no body whatever its fields say; on a connection kept open, nothing ends it.
        v.totalSize = status->code == 204 ? 0 : length;
        v.bodyEnd = v.totalSize;
    }
    return v;
}

bool OffersRanges(const QByteArray &header)
{
    if (const auto status = ParseStatus(header); status && status->code == 206)
        return true;
    for (const QByteArray &value : FieldValues(header, "Accept-Ranges:")) {
        for (const QByteArray &unit : value.split(',')) {
            if (trimmedBlanks(unit).compare("bytes", Qt::CaseInsensitive) == 0)
                return true;
        }
    }
    return false;
}

}
