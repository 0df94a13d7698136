// Feeds arbitrary bytes, in arbitrary pieces, through a connection of its own to a new transfer
// or a continuation, and aborts as soon as the engine breaks one of its promises about the file.
//
// Input layout (missing bytes read as zero):
//   [0]       flags: 1 continuation, 2 TotalSize known from an earlier connection (of a
//             continuation, which that connection paused), 4 the connection stays open (the
//             server never closes it); what the continued file keeps from an earlier run:
//             8 a strong ETag, 16 a Last-Modified date, 32 a weak ETag; 64 the file system
//             reports its free space; 128 a new version on the server is downloaded again
//             (else the part is kept: stop). A new transfer with 8 overwrites an existing
//             file of ResumeOffset bytes (at most 4096).
//   [1..5]    ResumeOffset, 40-bit little-endian (also kept, unused, by a new transfer)
//   [6..9]    the earlier connection's TotalSize minus ResumeOffset, little-endian; without
//             flag 2, the complete length kept with the file less ResumeOffset; with flag 64,
//             also the free space
//   [10]      the write that fails (1-based; 0: none fails)
//   [11]      the piece after which the transfer is stopped (1-based; 0: never)
//   [12]      milliseconds the clock advances before each piece (bits 0-6); bit 7: the server
//             ends the connection with a reset instead of an orderly close; an odd number of
//             milliseconds pauses and continues a wait before the next attempt, an even one
//             lets the clock bring it
//   [13]      n, the number of pieces given by length
//   [14..]    n piece lengths, 16-bit little-endian, taken in turn by the answers as they are
//             sent; what is left of an answer once they run out is its last piece
//   then      the bytes of the responses, one per connection or hop the transfer asks on: the
//             first answers the first connection; each separator ends an answer and starts the
//             answer to the next request (a redirect's, or the next attempt's after a wait).
//             The separator says how the server ends the connection once the answer before it
//             is sent: "#NEXT#" as the flags say (open with 4, else a close, or the reset of
//             bit 7 of [12]), "#CLOSE#" an orderly close, "#RESET#" a reset, "#STALL#" silence
//             until the engine gives up on it. The last answer ends as the flags say. Answers
//             that no request asks for are never sent.
//
// Across the attempts the harness builds what the file must be from the answers alone (the
// bytes each one served, up to where its header or an earlier one proved the file to end) and
// checks each continuation's request: its Range from the bytes stored, its If-Range the
// validator the file kept or learnt.
//
// An input that starts with "#CHUNKS#" fuzzes the chunked decoder alone: then n, the number of
// cut positions, n positions (16-bit little-endian, taken modulo the wire text's length + 1),
// and the wire text of a chunked body.

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <utility>

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QString>

#include "platform/Clock.h"
#include "platform/FileService.h"
#include "tests/common/FakeConnection.h"
#include "transfer/ChunkedBody.h"
#include "tests/common/ManualClock.h"
#include "transfer/Response.h"
#include "transfer/Transfer.h"

namespace {

const QString savePath = QStringLiteral("/fuzz/out.bin");
const QString besidePath = QStringLiteral("/fuzz/.out.bin.part");
const QString downloadUrl = QStringLiteral("http://fuzz.invalid/out.bin");
const QByteArray keptStrongEtag = "\"fz-1\"";
const QByteArray keptWeakEtag = "W/\"fz-1\"";
const QByteArray keptDate = "Tue, 22 Dec 2026 06:00:00 GMT";
const QByteArray nextConnection = "#NEXT#";
const QByteArray chunksMode = "#CHUNKS#";

[[noreturn]] void violation(const char *what, qint64 a = 0, qint64 b = 0)
{
    std::fprintf(stderr, "VIOLATION: %s (%lld, %lld)\n", what, static_cast<long long>(a),
                 static_cast<long long>(b));
    std::abort();
}

void require(bool ok, const char *what, qint64 a = 0, qint64 b = 0)
{
    if (!ok)
        violation(what, a, b);
}

// Where a response's header ends, found here apart from the engine: at the first empty line,
// whose line ends may be CR LF or a bare LF. size -1: no end.
struct HeaderEnd
{
    qsizetype size = -1;  // the header without its last line end
    qsizetype body = -1;  // the first byte after the empty line
};

HeaderEnd headerEndOf(const QByteArray &s, qsizetype from = 0)
{
    for (qsizetype i = from; i + 1 < s.size(); ++i) {
        if (s[i] != '\n')
            continue;
        qsizetype after = -1;
        if (s[i + 1] == '\n')
            after = i + 2;
        else if (s[i + 1] == '\r' && i + 2 < s.size() && s[i + 2] == '\n')
            after = i + 3;
        if (after >= 0)
            return HeaderEnd{i > from && s[i - 1] == '\r' ? i - 1 : i, after};
    }
    return {};
}

// "HTTP/d.d 1dd" other than 101: an interim answer, which a client reads past to the final one.
bool isInterim(const QByteArray &header)
{
    QByteArray line = header.left(header.indexOf('\n') < 0 ? header.size() : header.indexOf('\n'));
    if (line.endsWith('\r'))
        line.chop(1);
    const auto digit = [&](int i) { return line[i] >= '0' && line[i] <= '9'; };
    if (line.size() < 12 || !line.startsWith("HTTP/") || line[6] != '.' || line[8] != ' ' || !digit(5)
        || !digit(7) || line[9] != '1' || !digit(10) || !digit(11) || (line.size() > 12 && line[12] != ' '))
        return false;
    return line.mid(9, 3) != "101";
}

// What an answer's header proves about the body, read here apart from the engine.
struct Proof
{
    int status = 0;
    std::optional<qint64> length;  // Content-Length: every value the same whole number
    bool hasRange = false;         // Content-Range: "bytes first-last/complete" ("*" as -1)
    qint64 first = -1, last = -1, complete = -1;
};

// Only blanks surround a field's value; any other byte is part of it.
QByteArray blanksTrimmed(QByteArray v)
{
    while (!v.isEmpty() && (v.front() == ' ' || v.front() == '\t'))
        v.remove(0, 1);
    while (!v.isEmpty() && (v.back() == ' ' || v.back() == '\t'))
        v.chop(1);
    return v;
}

std::optional<qint64> wholeNumber(QByteArray v)
{
    v = blanksTrimmed(v);
    if (v.isEmpty())
        return std::nullopt;
    for (char c : v)
        if (c < '0' || c > '9')
            return std::nullopt;
    while (v.size() > 1 && v.front() == '0')
        v.remove(0, 1);
    // Past the largest qint64, whose 19 digits compare as text.
    if (v.size() > 19 || (v.size() == 19 && v > QByteArray("9223372036854775807")))
        return std::nullopt;
    return v.toLongLong();
}

// An answer whose end other parties may read otherwise is no answer to act on: a field name with
// a blank before its colon, a Content-Length whose values (on every line, in every list) are not
// one whole number, or one beside a Transfer-Encoding.
bool usableFraming(const QByteArray &header)
{
    std::optional<qint64> length;
    bool lengthSeen = false, codingSeen = false;
    for (QByteArray line : header.split('\n').mid(1)) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty() || line.front() == ' ' || line.front() == '\t')
            continue;
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            continue;
        if (colon > 0 && (line[colon - 1] == ' ' || line[colon - 1] == '\t'))
            return false;
        const QByteArray name = line.left(colon).toLower();
        if (name == "transfer-encoding")
            codingSeen = true;
        if (name != "content-length")
            continue;
        lengthSeen = true;
        for (const QByteArray &element : line.mid(colon + 1).split(',')) {
            const auto n = wholeNumber(element);
            if (!n || (length && *length != *n))
                return false;
            length = n;
        }
    }
    return !(lengthSeen && codingSeen);
}

Proof proofOf(const QByteArray &header)
{
    Proof p;
    if (header.startsWith("HTTP/1.") && header.size() >= 12)
        p.status = header.mid(9, 3).toInt();
    bool lengthBad = false;
    bool rangeSeen = false;
    for (QByteArray line : header.split('\n').mid(1)) {
        if (line.endsWith('\r'))
            line.chop(1);
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray name = line.left(colon).toLower();
        const QByteArray value = blanksTrimmed(line.mid(colon + 1));
        if (name == "content-length") {
            for (const QByteArray &element : value.split(',')) {
                const auto n = wholeNumber(element);
                if (!n || (p.length && *p.length != *n))
                    lengthBad = true;
                else
                    p.length = n;
            }
        } else if (name == "content-range" && !rangeSeen) {
            rangeSeen = true;
            const QByteArray lower = value.toLower();
            const qsizetype dash = lower.indexOf('-'), slash = lower.indexOf('/');
            if (lower.startsWith("bytes ") && dash > 6 && slash > dash) {
                const auto f = wholeNumber(lower.mid(6, dash - 6));
                const auto l = wholeNumber(lower.mid(dash + 1, slash - dash - 1));
                const QByteArray c = blanksTrimmed(lower.mid(slash + 1));
                const auto n = wholeNumber(c);
                if (f && l && (n || c == "*")) {
                    p.hasRange = true;
                    p.first = *f;
                    p.last = *l;
                    p.complete = n ? *n : -1;
                }
            }
        }
    }
    if (lengthBad)
        p.length.reset();
    return p;
}

// A chunked body read here apart from the engine, at once and only where its framing is plain:
// sizes of up to 15 hex digits with short extensions, data followed by CR LF, short trailer lines.
// Whatever else the wire holds leaves the rest unknown, and the engine's reading of it unchecked.
struct Chunks
{
    enum Status { Incomplete, End, Refused, Unknown };
    Status status = Incomplete;
    QByteArray data;  // the file's bytes, as far as known
    qsizetype end = -1;  // End: the first byte after the body
};

Chunks readChunks(QByteArrayView wire)
{
    Chunks c;
    const auto plainLine = [](QByteArrayView line) {
        return line.size() <= 1000 && !line.contains('\r') && !line.contains('\n') && !line.contains('\0');
    };
    qsizetype pos = 0;
    for (;;) {
        const qsizetype lineEnd = wire.indexOf(QByteArrayView("\r\n"), pos);
        const QByteArrayView line = wire.sliced(pos, (lineEnd < 0 ? wire.size() : lineEnd) - pos);
        qsizetype digits = 0;
        qint64 size = 0;
        // A 16th digit makes the size unknown here, and is not added to it.
        for (; digits < line.size() && digits < 16 && std::isxdigit(uchar(line[digits])); ++digits)
            if (digits < 15)
                size = size * 16 + QByteArray(1, line[digits]).toInt(nullptr, 16);
        if (digits == 0 && (!line.isEmpty() || lineEnd >= 0)) {
            // Anything but a hex digit where a size starts is refused at once.
            c.status = Chunks::Refused;
            return c;
        }
        if (digits > 15 || !plainLine(line) || (digits < line.size() && line[digits] != ';')) {
            c.status = Chunks::Unknown;
            return c;
        }
        if (lineEnd < 0) {
            c.status = Chunks::Incomplete;
            return c;
        }
        pos = lineEnd + 2;
        if (size == 0)
            break;
        if (wire.size() - pos < size + 2) {
            c.data += wire.sliced(pos, std::min<qint64>(size, wire.size() - pos));
            if (wire.size() - pos > size && wire[pos + size] != '\r')
                c.status = Chunks::Refused;
            return c;
        }
        c.data += wire.sliced(pos, size);
        pos += size;
        if (wire.sliced(pos, 2) != QByteArrayView("\r\n")) {
            c.status = Chunks::Refused;
            return c;
        }
        pos += 2;
    }
    const qsizetype trailerStart = pos;
    for (;;) {
        const qsizetype lineEnd = wire.indexOf(QByteArrayView("\r\n"), pos);
        if (lineEnd < 0) {
            c.status = plainLine(wire.sliced(pos)) ? Chunks::Incomplete : Chunks::Unknown;
            return c;
        }
        if (!plainLine(wire.sliced(pos, lineEnd - pos)) || lineEnd - trailerStart > 60000) {
            c.status = Chunks::Unknown;
            return c;
        }
        if (lineEnd == pos) {
            c.status = Chunks::End;
            c.end = lineEnd + 2;
            return c;
        }
        pos = lineEnd + 2;
    }
}

// Transfer-Encoding of an accepted header: none, "chunked", or a value the engine should never
// have accepted.
enum class Coding { None, Chunked, Other };
Coding codingOf(const QByteArray &header, bool *withLength)
{
    Coding coding = Coding::None;
    *withLength = false;
    for (const QByteArray &line : header.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray name = line.first(colon).toLower();
        const QByteArray value = line.sliced(colon + 1).trimmed().toLower();
        if (name == "content-length")
            *withLength = true;
        if (name == "transfer-encoding" && value == "chunked" && coding == Coding::None)
            coding = Coding::Chunked;
        else if (name == "transfer-encoding" && value != "identity")
            coding = Coding::Other;
    }
    return coding;
}

// The request of a hop: the download's lines for some http or https URL and nothing else; a
// URL that a server chose never adds or breaks a line.
void requireRequest(const QByteArray &request, bool continuation, qint64 resumeOffset,
                    const QByteArray &ifRange)
{
    QList<QByteArray> lines = request.split('\n');
    for (QByteArray &line : lines) {
        if (&line != &lines.last()) {
            require(line.endsWith('\r'), "request line without CR LF");
            line.chop(1);
        }
    }
    QList<QByteArray> expected{"GET /", "Host: ", "Accept: *.*, */*"};
    if (continuation)
        expected.append("Range: bytes=" + QByteArray::number(resumeOffset) + "-");
    if (continuation && !ifRange.isEmpty())
        expected.append("If-Range: " + ifRange);
    expected += {"User-Agent: Quorvel Software Downloader", "Referer:", "Connection: keep-alive", "", ""};
    require(lines.size() == expected.size(), "request with other lines", lines.size(), expected.size());
    for (qsizetype i = 0; i < lines.size(); ++i)
        require(lines[i].startsWith(expected[i]), "request line out of place", i);
    if (continuation && !ifRange.isEmpty())
        require(lines[4] == expected[4], "If-Range is not the kept validator");
    const QByteArray &get = lines.first();
    require(get.endsWith(" HTTP/1.1") && get.count(' ') == 2, "request line with blanks in the URL");
    for (const QByteArray &line : lines)
        for (char c : line)
            // A date sent back as the server wrote it may hold tabs, which a field value can.
            require((uchar(c) >= 0x20 || (c == '\t' && line.startsWith("If-Range: "))) && c != 0x7f,
                    "control character in the request");
}

// The existing file's byte at a position: different for neighbouring positions, so that a
// shifted or repeated byte shows.
char existingByte(qint64 pos)
{
    return char((quint64(pos) * 2654435761u) >> 13);
}

// Notes when each request went out: the wait for its answer's header counts from there.
class TimedConnection : public FakeConnection
{
public:
    explicit TimedConnection(const Clock &clock) : m_clock(clock) {}
    void SendData(const QByteArray &data) override
    {
        FakeConnection::SendData(data);
        lastSentAt = m_clock.seconds();
    }
    double lastSentAt = 0;

private:
    const Clock &m_clock;
};

// Its timers (the engine's stall and retry timers) fire as the pieces move it on.
class FakeClock : public ManualClock
{
public:
    FakeClock() { now = 1; }
    void advance(int ms) { ManualClock::advance(ms / 1000.0); }
};

// The output file in memory. Of an existing file only its last bytes are held (from `origin`):
// a continuation must never write below ResumeOffset, so the rest cannot matter unless the
// engine is already wrong, and a file past 4 GiB costs no memory.
class MemoryFile : public FileService
{
public:
    std::function<void(qint64 offset, QByteArrayView bytes)> beforeWrite;
    std::function<void()> beforeReplace = [] {};
    int failingWrite = 0;
    int writes = 0;
    bool exists = false;
    qint64 origin = 0;
    QByteArray data;
    KeptAttributes attributes;  // what the file keeps from an earlier run
    std::optional<qint64> free;
    // A new version of the file, gathered beside it until it takes the file's place.
    bool besideExists = false;
    QByteArray beside;
    bool replaced = false;

    qint64 size() const { return exists ? origin + data.size() : 0; }

    bool writeAt(const QString &path, qint64 offset, QByteArrayView bytes, QString *error) override
    {
        require(path == savePath || (path == besidePath && besideExists), "write to another path");
        require(exists || path == besidePath, "write to a file that was never created");
        ++writes;
        beforeWrite(offset, bytes);
        if (writes == failingWrite) {
            *error = QStringLiteral("No space left on device");
            return false;
        }
        if (path == besidePath) {
            require(offset == beside.size(), "write beside leaves a hole or overlaps", offset, beside.size());
            beside += bytes.toByteArray();
            return true;
        }
        require(offset >= origin, "write below the held part of the file", offset, origin);
        require(offset <= size(), "write past the end leaves a hole", offset, size());
        const qsizetype at = qsizetype(offset - origin);
        if (at + bytes.size() > data.size())
            data.resize(at + bytes.size());
        std::memcpy(data.data() + at, bytes.data(), size_t(bytes.size()));
        exists = true;
        return true;
    }

    Creation create(const QString &path, QString *) override
    {
        require(path == savePath, "file created at another path");
        require(!exists, "a new file asked for where one exists");
        exists = true;
        return Creation::Made;
    }

    qint64 length(const QString &path) override
    {
        return path == savePath && exists ? size() : -1;
    }

    bool canReplace(const QString &path, QString *error) override
    {
        if (path == savePath && exists)
            return true;
        *error = QStringLiteral("No such file or directory");
        return false;
    }

    bool remove(const QString &path, QString *error) override
    {
        if (path == besidePath && besideExists) {
            besideExists = false;
            beside.clear();
            return true;
        }
        if (path != savePath || !exists) {
            *error = QStringLiteral("No such file or directory");
            return false;
        }
        exists = false;
        origin = 0;
        data.clear();
        return true;
    }

    FileAttributes::Outcome keep(const QString &path, const KeptAttributes &) override
    {
        require(path == savePath || path == besidePath, "attributes kept with another path");
        return FileAttributes::Outcome::Stored;
    }
    KeptAttributes kept(const QString &path) override
    {
        return path == savePath ? attributes : KeptAttributes();
    }
    std::optional<qint64> freeSpace(const QString &) override { return free; }
    QString createBeside(const QString &path, QString *) override
    {
        require(path == savePath && !besideExists, "a second file beside the file");
        besideExists = true;
        return besidePath;
    }
    bool replace(const QString &from, const QString &to, QString *) override
    {
        require(from == besidePath && besideExists && to == savePath, "another file replaced");
        beforeReplace();
        exists = true;
        origin = 0;
        data = std::exchange(beside, QByteArray());
        besideExists = false;
        replaced = true;
        return true;
    }
};

class Reader
{
public:
    Reader(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}
    quint64 take(int bytes)
    {
        quint64 v = 0;
        for (int i = 0; i < bytes; ++i, ++m_pos)
            if (m_pos < m_size)
                v |= quint64(m_data[m_pos]) << (8 * i);
        return v;
    }
    QByteArray rest() const
    {
        return m_pos < m_size ? QByteArray(reinterpret_cast<const char *>(m_data + m_pos),
                                           qsizetype(m_size - m_pos))
                              : QByteArray();
    }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// What tells the server's file apart from another version, read here apart from the engine:
// the first ETag and Last-Modified lines of a header, each absent where its value is not well
// formed (a tag not [W/]"..." of visible characters, a date with control characters).
struct Validators
{
    QByteArray etag;
    QByteArray date;

    bool empty() const { return etag.isEmpty() && date.isEmpty(); }
    // What a continuation sends in If-Range: a strong tag, or the date where there is no tag at
    // all; nothing for a weak tag, which cannot validate a range.
    QByteArray ifRange() const
    {
        if (!etag.isEmpty() && !etag.startsWith("W/"))
            return etag;
        return etag.isEmpty() ? date : QByteArray();
    }
};

// Whether an answer names the very version kept: the same strong tag, or where either has no
// tag, the same date.
bool confirms(const Validators &kept, const Validators &answer)
{
    if (!kept.etag.isEmpty() && !answer.etag.isEmpty())
        return !kept.etag.startsWith("W/") && answer.etag == kept.etag;
    return !kept.date.isEmpty() && answer.date == kept.date;
}

Validators validatorsOf(const QByteArray &header)
{
    std::optional<QByteArray> etag, date;
    for (QByteArray line : header.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        const QByteArray lower = line.toLower();
        if (!etag && lower.startsWith("etag:"))
            etag = blanksTrimmed(line.mid(5));
        else if (!date && lower.startsWith("last-modified:"))
            date = blanksTrimmed(line.mid(14));
    }
    Validators v;
    if (etag) {
        const QByteArray tag = etag->startsWith("W/") ? etag->mid(2) : *etag;
        bool ok = tag.size() >= 2 && tag.startsWith('"') && tag.endsWith('"');
        for (qsizetype i = 1; ok && i + 1 < tag.size(); ++i)
            ok = uchar(tag[i]) >= 0x21 && tag[i] != '"' && tag[i] != 0x7f;
        if (ok)
            v.etag = *etag;
    }
    if (date && std::none_of(date->begin(), date->end(),
                             [](char c) { return (uchar(c) < 0x20 && c != '\t') || c == 0x7f; }))
        v.date = *date;
    return v;
}

// How the server ends a connection once it has sent all of its answer.
enum class Ending {
    Close,  // an orderly close
    Reset,  // a reset, or a TLS end without close_notify
    Stall,  // it holds the connection open and silent until the engine gives up on it
    Open,   // it holds the connection open for good; the input ends there
};

// Each answer ends with the separator that starts the next: "#NEXT#" ends it as byte [0] and
// byte [12] say, the others as they are named.
struct Separator
{
    QByteArray text;
    std::optional<Ending> ending;
};
const Separator separators[] = {
    {"#NEXT#", std::nullopt},
    {"#CLOSE#", Ending::Close},
    {"#RESET#", Ending::Reset},
    {"#STALL#", Ending::Stall},
};

struct Answer
{
    QByteArray bytes;
    std::optional<Ending> ending;  // none: as the flags say
};

QList<Answer> answersOf(const QByteArray &all)
{
    QList<Answer> answers;
    qsizetype from = 0;
    for (;;) {
        qsizetype next = -1;
        const Separator *found = nullptr;
        for (const Separator &s : separators) {
            const qsizetype at = all.indexOf(s.text, from);
            if (at >= 0 && (next < 0 || at < next)) {
                next = at;
                found = &s;
            }
        }
        answers.append(Answer{all.mid(from, next < 0 ? -1 : next - from), std::nullopt});
        if (!found)
            return answers;
        answers.last().ending = found->ending;
        from = next + found->text.size();
    }
}

// What the whole download has shown so far, over all its attempts.
struct Download
{
    QList<Answer> answers;  // the responses of successive connections, redirects and attempts alike
    int connection = 0;     // the answer being sent
    int attempts = 1;       // attempts made, the current one included
    bool closed = false;    // the harness stopped the transfer
    bool failed = false;    // a write failed
    bool everAccepted = false;  // a header of this download was accepted: a lost connection is retried
    // What the held part of the file must be once the attempts so far ended: the existing bytes,
    // then the bytes each answer served up to where its header proved the file to end. Built
    // from the answers alone, never from the engine's counters.
    QByteArray reference;
    Validators kept;               // what a continuation must send back in If-Range
    std::optional<qint64> total;   // the file's complete length, as the answers proved it
};

// One attempt: its connection's answer (past the redirects it followed) and what it did to
// the file.
struct Run
{
    bool continuation = false;
    bool overwrite = false;  // a new transfer in the place of an existing file
    qint64 resumeOffset = 0;
    QByteArray ifRange;     // the validator its requests must carry
    int hops = 0;           // redirects followed in this attempt
    QByteArray stream;      // every byte the current connection's response brings, in order
    qint64 headerEnd = -1;  // offset of the first body byte in the stream; -1: the header never ends
    qint64 headerSize = -1; // the final header without its last line end
    QByteArray header;      // the final header, past any interim answers
    qint64 fed = 0;         // bytes of the stream handed to the engine so far
    QByteArray hopHeaders;  // the headers of the redirects followed, each and an empty line
    qint64 written = 0;     // body bytes stored by this response
    qint64 nextOffset = 0;  // where the next write must go
    int writesBefore = 0;   // the file's writes before the attempt
    QByteArray existing;    // the held part of the file before the attempt
    bool accepted = false;  // headerReceived was emitted
    bool refused = false;   // the continuation was refused or the server answered an error
    bool newVersion = false;  // serverFileChanged: the answer is the whole new version
    bool ownAttempt = false;  // the transfer's own after a wait, not a Continue
    // The whole file of the kept version to the transfer's own attempt: it starts the file over
    // beside the part (newVersion too), and takes its place once longer.
    bool startOver = false;
    Validators keptBefore;  // the part's validators, which a start over cut short leaves the part
    bool ended = false;     // any signal that ends the response
    bool chunked = false;   // the accepted answer's body comes in chunks
    Chunks chunks;          // what they hold, read apart from the engine once the stream is known
    bool waits = false;     // the response ended before its proven end: the transfer waits to try again
    double requestAt = 0;   // the clock's time when the current connection's request went out
    double lastDeliveryAt = 0;  // the clock's time when bytes last reached the current connection
    std::optional<Ending> endedBy;  // how the server ended the last connection, where the harness did
    bool replacedHere = false;  // the file was replaced in this attempt
    int peerClosed = 0;
    bool endedInOrder = false;  // the server closed the connection as connections close
    bool broken = false;    // failed for chunks whose framing broke

    bool headerSeen() const { return headerEnd >= 0 && fed >= headerEnd; }
    // The body starts a file of its own: a new download's, one overwriting the file, or a new
    // version that took the file's place.
    bool freshFile() const { return accepted && (!continuation || replacedHere); }
    bool overBeside() const { return startOver && !replacedHere; }
};

}

namespace {

// The chunked decoder alone: the wire text fed whole and fed in pieces must decode alike, and
// alike to the harness's own reading wherever that knows the answer.
void fuzzChunks(Reader &in)
{
    QList<qsizetype> cuts(qsizetype(in.take(1)));
    for (qsizetype &at : cuts)
        at = qsizetype(in.take(2));
    const QByteArray wire = in.rest();
    for (qsizetype &at : cuts)
        at = wire.isEmpty() ? 0 : at % (wire.size() + 1);
    std::sort(cuts.begin(), cuts.end());
    cuts.append(wire.size());

    struct Outcome
    {
        ChunkedBody::Result result = ChunkedBody::Result::More;
        QByteArray data;
        qsizetype taken = 0;
    };
    auto decode = [&](const QList<qsizetype> &ends) {
        ChunkedBody body;
        Outcome o;
        qsizetype from = 0;
        for (qsizetype end : ends) {
            qsizetype taken = -1;
            const qsizetype before = o.data.size();
            o.result = body.feed(QByteArrayView(wire).sliced(from, end - from), &o.data, &taken);
            require(taken >= 0 && taken <= end - from, "the decoder took bytes it was not given", taken);
            require(o.data.size() - before <= taken, "the decoder made bytes up", o.data.size() - before, taken);
            o.taken += taken;
            if (o.result != ChunkedBody::Result::More) {
                // Ended or refused: nothing more is taken or decoded.
                QByteArray more;
                require(body.feed(QByteArrayView(wire).sliced(from + taken), &more) == o.result && more.isEmpty(),
                        "the decoder went on after its end or refusal");
                require(body.ended() == (o.result == ChunkedBody::Result::End)
                            && body.refused() == (o.result == ChunkedBody::Result::Refused)
                            && body.refused() == !body.error().isEmpty(),
                        "the decoder's state does not say how it ended");
                break;
            }
            require(taken == end - from, "the decoder left bytes before its end", taken, end - from);
            from = end;
        }
        return o;
    };
    const Outcome whole = decode({wire.size()});
    const Outcome pieces = decode(cuts);
    require(whole.result == pieces.result, "pieces decode to another end than the whole", int(whole.result),
            int(pieces.result));
    require(whole.data == pieces.data, "pieces decode to other bytes than the whole");
    require(whole.result == ChunkedBody::Result::Refused || whole.taken == pieces.taken,
            "pieces end the body elsewhere", whole.taken, pieces.taken);
    const Chunks known = readChunks(wire);
    if (known.status == Chunks::Unknown)
        return;
    const ChunkedBody::Result expected = known.status == Chunks::End       ? ChunkedBody::Result::End
                                         : known.status == Chunks::Refused ? ChunkedBody::Result::Refused
                                                                           : ChunkedBody::Result::More;
    require(whole.result == expected, "the decoder ends otherwise than the harness reads", int(whole.result),
            int(expected));
    require(whole.data == known.data, "the decoder's bytes differ from the harness's");
    require(known.status != Chunks::End || whole.taken == known.end, "the body ends elsewhere", whole.taken,
            known.end);
}

}

// The engine's file hasher runs a thread of its own, whose event loop needs an application
// object: without one the thread spins without an event dispatcher, and its end could miss
// the quit and hang the run. The harness never runs the main event loop, so what the hasher
// says back is never delivered and every run stays the same.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    static int argc = 1;
    static char name[] = "fuzz_response";
    static char *argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Reader in(data, size);
    if (qsizetype(size) >= chunksMode.size() && QByteArrayView(reinterpret_cast<const char *>(data), chunksMode.size()) == chunksMode) {
        in.take(int(chunksMode.size()));
        fuzzChunks(in);
        return 0;
    }
    const int flags = int(in.take(1));
    Run run;
    run.continuation = flags & 1;
    run.overwrite = !run.continuation && (flags & 8);
    const bool priorTotalKnown = flags & 2;
    const bool staysOpen = flags & 4;
    const bool downloadAgain = flags & 128;
    run.resumeOffset = qint64(in.take(5));
    const qint64 priorTotal = run.resumeOffset + qint64(in.take(4));
    const int failingWrite = int(in.take(1));
    const int closeAfter = int(in.take(1));
    const int endByte = int(in.take(1));
    const int stepMs = endByte & 0x7f;
    const bool endsWithReset = endByte & 0x80;
    QList<qint64> lengths(qsizetype(in.take(1)));
    for (qint64 &n : lengths)
        n = qint64(in.take(2));
    Download dl;
    dl.answers = answersOf(in.rest());
    const auto endingOf = [&](int connection) {
        return dl.answers.value(connection).ending.value_or(staysOpen       ? Ending::Open
                                                            : endsWithReset ? Ending::Reset
                                                                            : Ending::Close);
    };
    FakeClock clock;
    TimedConnection connection(clock);
    auto answer = [&](int answered) {
        dl.connection = answered;
        run.stream = dl.answers.value(answered).bytes;
        qsizetype start = 0;
        HeaderEnd end = headerEndOf(run.stream);
        while (end.size >= 0 && end.size - start <= Response::MaxHeaderSize
               && isInterim(run.stream.mid(start, end.size - start))) {
            start = end.body;
            end = headerEndOf(run.stream, start);
        }
        run.headerEnd = end.body;
        run.headerSize = end.size < 0 ? -1 : end.size - start;
        run.header = end.size < 0 ? QByteArray() : run.stream.mid(start, end.size - start);
        run.fed = 0;
        run.requestAt = run.lastDeliveryAt = connection.lastSentAt;
    };
    answer(0);

    MemoryFile file;
    file.failingWrite = failingWrite;
    if (run.continuation) {
        file.exists = true;
        file.origin = run.resumeOffset > 65536 ? run.resumeOffset - 4096 : 0;
        file.data.resize(qsizetype(run.resumeOffset - file.origin));
        for (qsizetype i = 0; i < file.data.size(); ++i)
            file.data[i] = existingByte(file.origin + i);
    } else if (run.overwrite) {
        file.exists = true;
        file.data.resize(qsizetype(std::min<qint64>(run.resumeOffset, 4096)));
        for (qsizetype i = 0; i < file.data.size(); ++i)
            file.data[i] = existingByte(i);
    }
    run.existing = dl.reference = file.data;
    run.nextOffset = run.continuation ? run.resumeOffset : 0;
    if (run.continuation && (flags & (8 | 16 | 32))) {
        file.attributes.originUrl = downloadUrl;
        if (flags & 8)
            file.attributes.etag = keptStrongEtag;
        if (flags & 32)
            file.attributes.weakEtag = keptWeakEtag;
        if (flags & 16)
            file.attributes.lastModified = keptDate;
        if (!priorTotalKnown) {
            file.attributes.completeLength = priorTotal;
            if (priorTotal > 0)
                dl.total = priorTotal;
        }
        // A strong tag is kept in place of a weak one.
        dl.kept.etag = (flags & 8) ? keptStrongEtag : (flags & 32) ? keptWeakEtag : QByteArray();
        dl.kept.date = (flags & 16) ? keptDate : QByteArray();
        run.ifRange = dl.kept.ifRange();
    }
    if (flags & 64)
        file.free = priorTotal - run.resumeOffset;

    Transfer transfer(file, clock, connection);
    file.beforeWrite = [](qint64, QByteArrayView) { violation("write before the response"); };
    file.beforeReplace = [] { violation("file replaced before the response"); };
    if (!transfer.start(downloadUrl, savePath,
                        run.continuation ? Transfer::Mode::Resume
                        : run.overwrite  ? Transfer::Mode::Overwrite
                                         : Transfer::Mode::New))
        violation("start refused");
    require(transfer.target().ResumeOffset == (run.continuation ? run.resumeOffset : 0),
            "ResumeOffset is not the file's length", transfer.target().ResumeOffset, run.resumeOffset);
    // A known total comes from an earlier connection of the continuation, paused before its end.
    if (run.continuation && priorTotalKnown && priorTotal > run.resumeOffset) {
        connection.deliver("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes "
                           + QByteArray::number(run.resumeOffset) + "-" + QByteArray::number(priorTotal - 1)
                           + "/" + QByteArray::number(priorTotal) + "\r\nContent-Length: "
                           + QByteArray::number(priorTotal - run.resumeOffset) + "\r\n\r\n");
        require(transfer.counters().TotalSize == priorTotal, "earlier connection's total not taken");
        require(transfer.pause(), "a transfer with bytes to come cannot be paused");
        require(transfer.continueDownload(), "a paused transfer cannot be continued");
        dl.total = priorTotal;
        dl.everAccepted = true;
    }
    const TransferCounters &counters = transfer.counters();
    qsizetype requestsSeen = connection.sent.size();
    requireRequest(connection.sent.last(), run.continuation, run.resumeOffset, run.ifRange);
    run.requestAt = run.lastDeliveryAt = connection.lastSentAt;

    // The answer's body bytes as the harness proves them: those served so far, up to where the
    // header (or an earlier answer's) says the file ends. Absent for chunks too odd to read here.
    auto provedBody = [&]() -> std::optional<QByteArray> {
        const QByteArray wire = run.headerSeen() ? run.stream.mid(run.headerEnd, run.fed - run.headerEnd)
                                                 : QByteArray();
        QByteArray body = wire;
        if (run.chunked) {
            const Chunks served = readChunks(wire);
            if (served.status == Chunks::Unknown)
                return std::nullopt;
            body = served.data;
        }
        const Proof proof = proofOf(run.header);
        const qint64 base = run.continuation && !run.newVersion ? run.resumeOffset : 0;
        qint64 room = std::numeric_limits<qint64>::max();
        if (proof.status == 204 || proof.status == 416)
            room = 0;
        else if (run.continuation && !run.newVersion && proof.hasRange)
            room = proof.last + 1 - proof.first;
        else if (!run.chunked && proof.length)
            room = *proof.length;
        if (dl.total)
            room = std::min(room, *dl.total - base);
        return body.first(qsizetype(std::clamp<qint64>(room, 0, body.size())));
    };

    file.beforeWrite = [&](qint64 offset, QByteArrayView bytes) {
        require(run.headerSeen(), "write before the end of the header was received", run.fed, run.headerEnd);
        require(run.headerSize <= Response::MaxHeaderSize, "body of an overlong header written",
                run.headerSize);
        require(run.accepted, "write before the header was accepted");
        require(!run.ended && !dl.closed, "write after the response ended");
        require(!bytes.isEmpty(), "empty write");
        require(offset == run.nextOffset, "write at the wrong position", offset, run.nextOffset);
        if (counters.SizeKnown)
            require(offset + bytes.size() <= counters.TotalSize, "write past TotalSize",
                    offset + bytes.size(), counters.TotalSize);
        const QByteArrayView received = QByteArrayView(run.stream).sliced(run.headerEnd, run.fed - run.headerEnd);
        require(run.written + bytes.size() <= received.size(), "more bytes written than received");
        const QByteArrayView body = run.chunked ? QByteArrayView(run.chunks.data) : received;
        // Past what the harness could read of odd chunks, the engine's reading stands unchecked.
        const qsizetype checked = std::clamp<qsizetype>(body.size() - run.written, 0, bytes.size());
        require(checked == bytes.size() || (run.chunked && run.chunks.status == Chunks::Unknown),
                "more bytes written than the chunks hold", run.written, body.size());
        require(bytes.first(checked) == body.sliced(run.written, checked),
                "written bytes differ from the body received", run.written);
        run.written += bytes.size();
        run.nextOffset += bytes.size();
    };
    // An overwritten file stays whole until the final answer's header is accepted.
    file.beforeReplace = [&] {
        require(run.accepted && !run.ended && !dl.closed, "file replaced before its header was accepted");
        run.replacedHere = true;
        if (run.overwrite)
            require(file.writes == run.writesBefore && file.data == run.existing,
                    "the overwritten file changed before it was replaced");
    };

    auto unchanged = [&] {
        require(file.writes == run.writesBefore, "a refused response wrote", file.writes);
        require(file.exists == (run.continuation || run.overwrite),
                "a refused response created or removed the file");
        require(file.data == run.existing, "a refused response changed the file");
    };
    auto ending = [&](const char *what) {
        require(!run.ended, what);
        run.ended = true;
    };
    // Only the attempts' limit turns a lost connection of a download that had a header accepted
    // into a failure.
    const auto outOfAttempts = [&] { return dl.attempts >= RetryPolicy::MaxAttempts; };
    QObject::connect(&transfer, &Transfer::headerReceived, [&](const QByteArray &header) {
        require(!run.ended && !run.accepted, "header reported twice or after the end");
        require(run.headerSeen(), "header reported before its end");
        require(header == run.hopHeaders + run.header,
                "HeaderText is not the headers of this connection's redirects and its answer");
        require(usableFraming(run.header), "accepted an answer whose framing is not usable");
        bool withLength = false;
        const Coding coding = codingOf(run.header, &withLength);
        require(coding != Coding::Other, "accepted a transfer coding that cannot be read");
        require(coding == Coding::None || !withLength, "accepted chunks beside a length");
        run.chunked = coding == Coding::Chunked;
        if (run.chunked)
            run.chunks = readChunks(QByteArrayView(run.stream).sliced(run.headerEnd));
        if (file.free && counters.SizeKnown) {
            // What is there already, or the room the overwritten file gives back.
            const qint64 base = run.continuation && !transfer.newVersionWaiting() ? run.resumeOffset
                                : run.overwrite                                  ? run.existing.size()
                                                                                 : 0;
            require(counters.TotalSize - base <= *file.free, "accepted more than the free space",
                    counters.TotalSize - base, *file.free);
        }
        // What the answer proves of the file's length, for this attempt and the ones after it.
        const Proof proof = proofOf(run.header);
        if (!run.continuation || proof.status == 200)
            dl.total = proof.status == 204 ? std::optional<qint64>(0) : proof.length;
        else if (proof.status == 206 && proof.hasRange && proof.complete >= 0)
            dl.total = proof.complete;
        else if (proof.status == 416)
            dl.total = run.resumeOffset;
        if (run.continuation && run.ownAttempt && proof.status == 200 && confirms(dl.kept, validatorsOf(run.header))
            && (!proof.length || *proof.length > run.resumeOffset)) {
            require(file.besideExists && file.data == run.existing, "the file changed as it started over");
            run.startOver = run.newVersion = true;
            run.nextOffset = 0;
            run.keptBefore = dl.kept;
            dl.kept = validatorsOf(run.header);
        }
        // A file that kept no validators learns them from the answer that began it or continues it.
        if (!run.continuation || dl.kept.empty())
            dl.kept = validatorsOf(run.header);
        run.accepted = dl.everAccepted = true;
    });
    QObject::connect(&transfer, &Transfer::serverFileChanged, [&] {
        require(run.continuation && !run.ifRange.isEmpty(), "a new version without If-Range asked");
        require(run.accepted && !run.ended && !run.newVersion, "a new version outside its header");
        require(run.header.startsWith("HTTP/1.") && run.header.mid(8, 4) == " 200",
                "a new version that is not a 200");
        require(file.besideExists && file.data == run.existing, "the file changed for the new version");
        run.newVersion = true;
        run.nextOffset = 0;
        dl.kept = validatorsOf(run.header);
    });
    QObject::connect(&transfer, &Transfer::failed, [&](const Transfer::Failure &f) {
        switch (f.kind) {
        case Transfer::Failure::ResumeRefused:
            require(run.continuation, "a new transfer reported a refused continuation");
            ending("refusal after the end");
            run.refused = true;
            unchanged();
            break;
        case Transfer::Failure::ServerError:
            if (run.accepted) {
                // Chunks whose framing breaks: what came before stays.
                require(run.chunked && (run.chunks.status == Chunks::Refused || run.chunks.status == Chunks::Unknown),
                        "server error after the header was accepted");
                ending("broken chunks after the end");
                run.broken = true;
                break;
            }
            ending("server error after the end");
            run.refused = true;
            unchanged();
            break;
        case Transfer::Failure::Connection: {
            // A redirect to a place that cannot be connected to ("http://h:0/"), or a stall that
            // cannot be retried: on the download's first connection before any header, or once
            // the attempts are used up.
            const double since = run.headerSeen() ? run.lastDeliveryAt : run.requestAt;
            const bool stalled = clock.seconds() - since >= RetryPolicy::StallSeconds - 1e-6;
            require((!run.accepted && run.headerSeen()) || (stalled && (!dl.everAccepted || outOfAttempts())),
                    "connection failure without a redirect or a stall that cannot be retried");
            ending("connection failure after the end");
            if (!run.accepted) {
                run.refused = true;
                unchanged();
            }
            break;
        }
        case Transfer::Failure::ChangedOnServer:
            require(run.continuation && !dl.kept.empty(), "a change seen without kept validators");
            ending("change refused after the end");
            run.refused = true;
            unchanged();
            break;
        case Transfer::Failure::NotEnoughSpace:
            require(file.free && f.available == *file.free && f.needed > f.available,
                    "not enough space without too little of it", f.needed, f.available);
            ending("not enough space after the end");
            run.refused = true;
            unchanged();
            break;
        case Transfer::Failure::Cut:
            require(run.accepted, "a cut before the header was accepted");
            // Chunks that end before the range they came in does; any other cut is retried.
            if (!outOfAttempts())
                require(run.chunked && (run.chunks.status == Chunks::End || run.chunks.status == Chunks::Unknown)
                            && counters.SizeKnown,
                        "a cut that is not retried");
            ending("cut after the end");
            break;
        case Transfer::Failure::WriteFailed:
            require(f.path == savePath, "write failure names another path");
            require(file.writes == failingWrite, "write failure reported without a failing write");
            ending("write failure after the end");
            dl.failed = true;
            break;
        default:
            violation("a failure the harness cannot cause", f.kind);
        }
        require(transfer.state() == Transfer::State::Failed, "a failure left the transfer running");
        require(!file.besideExists, "a failure left the new version beside the file");
    });
    QObject::connect(&transfer, &Transfer::stateChanged, [&](Transfer::State state) {
        if (state != Transfer::State::Completed)
            return;
        require(run.accepted, "complete without an accepted header");
        require(!dl.closed, "complete after the transfer was stopped");
        ending("complete after the end");
        require(counters.SizeKnown && file.size() == counters.TotalSize,
                "complete without all announced bytes stored", file.size(), counters.TotalSize);
        require(connection.State() == Connection::sckClosed, "complete with the connection open");
        // Complete means the answers proved this length and served these bytes (each write was
        // checked against the body served): Content-Length, the range's complete length, or for
        // a body without length the server's orderly close.
        const Proof proof = proofOf(run.header);
        const qint64 served = std::max<qint64>(0, run.fed - run.headerEnd);
        const qint64 base = run.continuation && !run.newVersion ? run.resumeOffset : 0;
        require(file.size() == base + run.written, "complete with bytes that were not served");
        require(!dl.total || file.size() == *dl.total, "complete at another length than the answers proved",
                file.size(), dl.total.value_or(-1));
        if (const std::optional<QByteArray> body = provedBody())
            require(file.data == (run.freshFile() ? QByteArray() : dl.reference) + *body,
                    "the complete file is not the bytes the answers served, in order");
        if (proof.status == 416) {
            require(run.continuation && proof.hasRange == false && run.written == 0
                        && file.size() == run.resumeOffset,
                    "a refused range taken as complete for another length");
        } else if (proof.status == 206) {
            require(run.continuation && !run.newVersion && proof.hasRange && proof.first == base
                        && proof.last + 1 == file.size()
                        && (proof.complete < 0 || proof.complete == file.size()),
                    "complete from a range that does not end the file", file.size(), proof.last);
            require(!proof.length || *proof.length == proof.last - proof.first + 1,
                    "complete from a range whose length disagrees");
        } else if (proof.status == 204) {
            // No body, whatever the fields say.
            require(run.written == 0, "a 204 stored a body");
        } else if (proof.length) {
            require(file.size() == *proof.length && served >= *proof.length,
                    "complete at another length than announced", file.size(), *proof.length);
        } else if (run.chunked) {
            // The last chunk is the proof, whether or not the connection closed after it.
            require(run.chunks.status == Chunks::End || run.chunks.status == Chunks::Unknown,
                    "chunks complete before their last one");
            require(run.chunks.status == Chunks::Unknown || run.written == run.chunks.data.size(),
                    "complete with fewer bytes than the chunks hold", run.written, run.chunks.data.size());
        } else {
            require(run.endedInOrder, "a body without length complete without an orderly close");
        }
    });
    // A wait ends the attempt: nothing more is written until the next one.
    QObject::connect(&transfer, &Transfer::waiting, [&](const Transfer::Retry &retry) {
        require(!dl.closed, "a wait after the transfer was stopped");
        ending("a wait after the end");
        run.waits = true;
        require(transfer.state() == Transfer::State::Waiting, "a wait in another state");
        require(connection.State() == Connection::sckClosed, "a wait with the connection open");
        // Before any header, only a busy server that says when to come back is waited for.
        const std::optional<QByteArray> retryAfter = ummmmm::GetHeaderField(run.header, "Retry-After:");
        const int answered = proofOf(run.header).status;
        require(dl.everAccepted
                    || (run.headerSeen() && (answered == 429 || answered == 503) && retryAfter
                        && RetryPolicy::parseRetryAfter(*retryAfter, ummmmm::GetHeaderField(run.header, "Date:").value_or(QByteArray()),
                                                        QDateTime::currentDateTimeUtc())),
                "a wait in a download that never had a header accepted");
        require(retry.attempt >= 2 && retry.attempt <= dl.attempts + 1, "a wait for an attempt out of turn",
                retry.attempt, dl.attempts);
        require(retry.due > clock.seconds() && retry.due <= clock.seconds() + RetryPolicy::MaxRetryAfter,
                "a wait for no time or past the longest", qint64(retry.due - clock.seconds()));
        require(!transfer.newVersionWaiting(), "a wait while the new version waits");
        using Reason = RetryPolicy::Reason;
        const int status = proofOf(run.header).status;
        if (retry.reason == Reason::Cut || retry.reason == Reason::Stalled) {
            // Lost before its header ended, while its body came, or while a redirect's body was
            // read past.
            require(retry.status == 0 && (!run.headerSeen() || run.accepted || (status >= 300 && status < 400)),
                    "a wait for a lost connection after an answer that is final", retry.status, status);
        } else {
            // The server's answer asks to come back, or says it failed this time.
            require(run.headerSeen() && !run.accepted && retry.status == status
                        && retry.reason == (status == 429 || status == 503 ? Reason::ServerBusy : Reason::ServerTrouble)
                        && (status == 408 || status == 429 || (status >= 500 && status <= 504 && status != 501)),
                    "a wait after an answer that is final", retry.status, status);
        }
    });
    QObject::connect(&transfer, &Transfer::peerClosed, [&] {
        require(!run.ended && !dl.closed, "close reported after the end");
        require(run.accepted, "close reported as success without an accepted header");
        ++run.peerClosed;
    });

    auto check = [&] {
        // While the new version waits, or starts the file over, it is the file being filled.
        const bool waiting = transfer.newVersionWaiting();
        const bool beside = waiting || (run.overBeside() && !run.ended && !dl.closed);
        require(!(waiting && run.startOver), "a start over asks about a new version");
        require(beside == file.besideExists, "a new version waits without its file, or the other way");
        if (beside)
            require(file.data == run.existing, "the file changed while the new version waits");
        const qint64 filled = beside ? file.beside.size() : file.size();
        // A stopped transfer's counters are cleared; a failed new version's counted a file now gone.
        const bool dropped = run.newVersion && !beside && !run.replacedHere;
        if (!dl.closed && !dropped) {
            require(counters.ReceivedPos >= 1, "ReceivedPos below 1", counters.ReceivedPos);
            if (run.accepted)
                require(counters.ReceivedPos - 1 == filled, "ReceivedPos - 1 is not the file length",
                        counters.ReceivedPos - 1, filled);
            if (run.accepted && counters.SizeKnown)
                require(filled <= counters.TotalSize, "more than TotalSize bytes stored",
                        filled, counters.TotalSize);
            if (run.accepted && !dl.failed && !run.broken && !beside && counters.SizeKnown
                && filled == counters.TotalSize)
                require(transfer.state() == Transfer::State::Completed, "all bytes stored and not complete");
        }
        if (run.refused)
            unchanged();
        require(counters.Speed >= 0 && counters.Speed < 1e300, "Speed out of range");
    };

    qsizetype pos = 0;
    int pieces = 0;
    // A new request after a piece or a close: a redirect was followed, over the same connection
    // or a new one, or a kept connection closed before its answer came and the request went again.
    auto followed = [&] {
        if (connection.sent.size() == requestsSeen)
            return false;
        require(connection.sent.size() == requestsSeen + 1, "more than one new request");
        requestsSeen = connection.sent.size();
        if (run.hops > 0 && run.fed == 0) {
            require(connection.sent.last() == connection.sent[connection.sent.size() - 2],
                    "asked again for something else");
            run.requestAt = run.lastDeliveryAt = connection.lastSentAt;
            return true;
        }
        require(run.hops < 20, "more than 20 redirects followed");
        require(!run.accepted && !run.ended && !dl.closed, "redirect followed after the end");
        require(run.headerSeen(), "redirect followed before its header ended");
        require(usableFraming(run.header), "followed a redirect whose framing is not usable");
        require(file.writes == run.writesBefore && file.exists == (run.continuation || run.overwrite)
                    && file.data == run.existing,
                "the file changed before the final answer");
        requireRequest(connection.sent.last(), run.continuation, run.resumeOffset, run.ifRange);
        run.hopHeaders += run.header + "\r\n\r\n";
        ++run.hops;
        answer(dl.connection + 1);
        pos = 0;
        return true;
    };
    auto feed = [&](qsizetype n) {
        // The next attempt is a connection of its own, made once the wait is over.
        if (run.waits)
            return;
        const QByteArray piece = run.stream.sliced(pos, n);
        pos += n;
        run.fed = pos;
        clock.advance(stepMs);
        if (connection.State() == Connection::sckConnected)
            run.lastDeliveryAt = clock.seconds();
        connection.deliver(piece);
        followed();
        check();
        // The user answers the question about a new version after the piece that brought it.
        if (transfer.newVersionWaiting()) {
            if (downloadAgain) {
                require(transfer.downloadNewVersion(), "the new version cannot be taken");
                require(file.replaced && !file.besideExists, "the new version did not take the file's place");
            } else {
                transfer.stop();
                dl.closed = true;
                require(!file.besideExists && file.exists && file.data == run.existing,
                        "keeping the part changed the file");
            }
            check();
        }
        if (++pieces == closeAfter) {
            transfer.stop();
            dl.closed = true;
            require(transfer.state() == Transfer::State::Idle, "stop left the transfer running");
        }
    };
    // Each connection gets the rest of its answer, the next one only once it is made.
    auto feedRest = [&] {
        while (pos < run.stream.size() && !run.waits) {
            const int before = dl.connection;
            const qsizetype requests = requestsSeen;
            feed(run.stream.size() - pos);
            if (dl.connection == before && requestsSeen == requests)
                break;
        }
    };
    // A connection held open and silent: nothing ends it before the stall limit, which does.
    auto stall = [&] {
        if (connection.State() != Connection::sckConnected || run.ended || dl.closed)
            return;
        const double limit = (run.headerSeen() ? run.lastDeliveryAt : run.requestAt) + RetryPolicy::StallSeconds;
        const Transfer::State before = transfer.state();
        if (limit - 0.5 > clock.seconds()) {
            clock.advance(int((limit - 0.5 - clock.seconds()) * 1000));
            require(!run.ended && transfer.state() == before && connection.State() == Connection::sckConnected,
                    "a connection given up before it stalled");
        }
        clock.advance(int((limit + 0.5 - clock.seconds()) * 1000) + 1);
        require(run.ended, "a stalled connection kept");
    };

    std::size_t nextLength = 0;
    for (;;) {
        // The pieces by length, over the connections of this attempt, until they run out.
        while (nextLength < std::size_t(lengths.size()) && pos < run.stream.size() && !run.waits)
            feed(qsizetype(std::min<qint64>(lengths[qsizetype(nextLength++)], run.stream.size() - pos)));
        // Then each connection's answer ends as its server ends it.
        for (;;) {
            feedRest();
            if (run.waits)
                break;
            const Ending end = endingOf(dl.connection);
            run.endedBy = end;
            if (end == Ending::Open)
                break;
            if (end == Ending::Stall) {
                stall();
                break;
            }
            clock.advance(stepMs);
            if (end == Ending::Reset) {
                connection.cutByPeer(QStringLiteral("Connection reset by peer"));
            } else {
                run.endedInOrder = true;
                connection.closeByPeer();
            }
            check();
            // A redirect cut off before its body ended asks for the next hop on a new connection,
            // as does a request that went out on a kept connection as it closed: it gets its answer too.
            if (!followed())
                break;
            run.endedInOrder = false;
        }

        // Nothing the engine accepted may be lost or stored twice: the file is what the answers
        // before proved, and every body byte this one served up to where the file ends.
        const bool fresh = run.freshFile();
        const QByteArray before = fresh ? QByteArray() : dl.reference;
        // A start over cut short of the part leaves the part.
        if (run.accepted && !dl.closed && !dl.failed && !run.broken && !run.overBeside()) {
            if (const std::optional<QByteArray> body = provedBody()) {
                require(run.written == body->size(), "body bytes lost", run.written, body->size());
                require(file.data == before + *body, "the file is not the bytes the answers served, in order");
            }
        }
        require(file.data.startsWith(before) && (!fresh || file.origin == 0),
                "bytes stored before the answer changed");
        dl.reference = file.data;
        // A cut-off body is asked for again after a wait; only a new version's is left to its question.
        if ((run.endedBy == Ending::Close || run.endedBy == Ending::Reset) && !dl.closed && !run.ended) {
            require(run.peerClosed == 1, "the end of the response went unreported");
            require(transfer.newVersionWaiting(), "a cut-off body is not continued");
        }
        if (!run.waits || dl.closed)
            break;

        require(transfer.state() == Transfer::State::Waiting, "the wait did not last until its attempt");
        if (dl.everAccepted) {
            require(!counters.SizeKnown || file.size() < counters.TotalSize, "a wait with the file complete",
                    file.size(), counters.TotalSize);
            require(!dl.total || file.size() < *dl.total, "a wait with the file as long as the answers proved",
                    file.size(), dl.total.value_or(-1));
        }
        // A start over cut short of the part leaves the part the file, with the part's validators.
        if (run.overBeside())
            dl.kept = run.keptBefore;
        // Before any header the first request is asked again as it was.
        const bool again = !dl.everAccepted;
        const bool continues = !again || run.continuation;
        // The next attempt, by the clock or (odd steps) by Pause and Continue: one connection,
        // a continuation from the file's length, and nothing written until its answer.
        const int connectsBefore = connection.connects;
        const qint64 length = file.size();
        const int writesBefore = file.writes;
        if (stepMs % 2) {
            require(transfer.pause(), "a wait that cannot be paused");
            clock.advance(int(RetryPolicy::MaxRetryAfter * 1000) + 1);
            require(connection.connects == connectsBefore, "an attempt while paused");
            require(transfer.continueDownload(), "a paused wait that cannot be continued");
        } else {
            require(transfer.retry().due > clock.seconds(), "a wait already over");
            clock.advance(int(std::ceil((transfer.retry().due - clock.seconds()) * 1000)));
        }
        require(connection.connects == connectsBefore + 1, "the wait brought no new attempt",
                connection.connects, connectsBefore);
        require(transfer.state() == Transfer::State::Connecting, "the new attempt is not connecting");
        require(transfer.target().Resuming == continues && transfer.target().ResumeOffset == (continues ? length : 0),
                "the new attempt does not continue from the file's length", transfer.target().ResumeOffset, length);
        require(file.writes == writesBefore, "the new attempt wrote before its answer");
        require(connection.sent.size() == requestsSeen + 1, "the new attempt sent no request or more than one");
        requestsSeen = connection.sent.size();
        const QByteArray ifRange = continues ? dl.kept.ifRange() : QByteArray();
        requireRequest(connection.sent.last(), continues, length, ifRange);
        // Without an answer left for it, the input ends with the attempt's request.
        if (dl.connection + 1 >= dl.answers.size()) {
            transfer.stop();
            break;
        }
        const bool overwrite = run.overwrite;
        run = Run();
        run.continuation = continues;
        run.overwrite = again && overwrite;
        run.ownAttempt = !(stepMs % 2);
        run.resumeOffset = continues ? length : 0;
        run.ifRange = ifRange;
        run.nextOffset = continues ? length : 0;
        run.writesBefore = writesBefore;
        run.existing = file.data;
        ++dl.attempts;
        answer(dl.connection + 1);
        pos = 0;
    }
    // A start over still short of the part, its connection left open, is the file to come.
    require(!file.besideExists || (run.overBeside() && !run.ended && !dl.closed),
            "a new version left beside the file");
    return 0;
}
