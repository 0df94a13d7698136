#include "transfer/RangeAnswer.h"

#include <QDateTime>

#include "transfer/Response.h"
#include "transfer/RetryPolicy.h"

namespace RangeAnswer {

namespace {

Verdict refused(const QString &why)
{
    return Verdict{Verdict::Refused, -1, why};
}

}

Verdict Judge(const QByteArray &header, qint64 first, qint64 last, qint64 completeLength,
              const FileValidators &kept)
{
    const auto status = Response::ParseStatus(header);
    if (!status || status->major != 1)
        return refused(QStringLiteral("not an HTTP/1 answer"));
    const QString statusLine = QString::fromLatin1(header.left(header.indexOf('\r')));
    const FileValidators answered = FileValidators::fromHeader(header);
    // Another strong tag is another version, whatever the status: the download's question.
    if (kept.hasStrongEtag() && answered.hasStrongEtag() && answered.etag != kept.etag)
        return Verdict{Verdict::Changed, -1, statusLine};
    if (status->code == 429 || status->code == 503) {
        double wait = -1;
        if (const auto value = ummmmm::GetHeaderField(header, "Retry-After:"))
            if (const auto seconds = RetryPolicy::parseRetryAfter(
                    *value, ummmmm::GetHeaderField(header, "Date:").value_or(QByteArray()),
                    QDateTime::currentDateTimeUtc()))
                wait = *seconds;
        return Verdict{Verdict::Busy, wait, statusLine};
    }
    if (status->code != 206)
        return refused(statusLine);
    const std::optional<Response::Framing> framing = Response::BodyFraming(header);
    // Only a body of the range's own length, as it is on the server: no chunks, no coding.
    if (!framing || framing->chunked || !framing->otherCodings.isEmpty()
        || (framing->length && *framing->length != last - first + 1))
        return refused(statusLine);
    if (const auto coding = ummmmm::GetHeaderField(header, "Content-Encoding:");
        coding && !coding->trimmed().isEmpty() && coding->trimmed().toLower() != "identity")
        return refused(statusLine);
    // Several ranges in one answer ("multipart/byteranges") carry no Content-Range of their own.
    const auto rangeField = ummmmm::GetHeaderField(header, "Content-Range:");
    const auto range = rangeField ? Response::ParseContentRange(*rangeField) : std::nullopt;
    if (!range || range->first != first || range->last != last)
        return refused(statusLine);
    if (range->complete != completeLength)
        return range->complete >= 0 ? Verdict{Verdict::Changed, -1, statusLine} : refused(statusLine);
    // The date tells a version only where neither side has a tag.
    if (kept.contradictedBy(answered))
        return Verdict{Verdict::Changed, -1, statusLine};
    return Verdict{Verdict::Accept, -1, statusLine};
}

}
