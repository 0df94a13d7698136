#include "transfer/FileValidators.h"

#include "transfer/Response.h"

namespace {

// Visible ASCII and blanks, as a date is written; nothing that could end a header line.
bool isPlainText(const QByteArray &value)
{
    for (char c : value) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && u != '\t') || u == 0x7f)
            return false;
    }
    return true;
}

// The quoted part of a tag, which is what a weak comparison looks at.
QByteArrayView opaque(const QByteArray &etag)
{
    return FileValidators::isWeak(etag) ? QByteArrayView(etag).sliced(2) : QByteArrayView(etag);
}

}

bool FileValidators::isEntityTag(const QByteArray &value)
{
    // [W/] DQUOTE *( %x21 / %x23-7E / obs-text ) DQUOTE
    const QByteArrayView tag = opaque(value);
    if (tag.size() < 2 || !tag.startsWith('"') || !tag.endsWith('"'))
        return false;
    for (char c : tag.sliced(1, tag.size() - 2)) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x21 || u == '"' || u == 0x7f)
            return false;
    }
    return true;
}

FileValidators FileValidators::checked(const QByteArray &etag, const QByteArray &lastModified,
                                       qint64 completeLength)
{
    FileValidators v;
    if (isEntityTag(etag))
        v.etag = etag;
    if (isPlainText(lastModified))
        v.lastModified = lastModified;
    v.completeLength = completeLength >= 0 ? completeLength : -1;
    return v;
}

FileValidators FileValidators::fromHeader(const QByteArray &header)
{
    return checked(ummmmm::GetHeaderField(header, "ETag:").value_or(QByteArray()),
                   ummmmm::GetHeaderField(header, "Last-Modified:").value_or(QByteArray()), -1);
}

QByteArray FileValidators::ifRange() const
{
    // A client that has an entity tag must not validate by date (RFC 9110, 13.1.5): a server
    // weakens its tag when the file changed within the second (Apache does), and then the date
    // is no strong validator either, and answers it with the whole file.
    if (hasStrongEtag())
        return etag;
    return etag.isEmpty() ? lastModified : QByteArray();
}

bool FileValidators::confirmedBy(const FileValidators &answer) const
{
    if (!etag.isEmpty() && !answer.etag.isEmpty())
        return hasStrongEtag() && answer.etag == etag;
    return !lastModified.isEmpty() && answer.lastModified == lastModified;
}

bool FileValidators::contradictedBy(const FileValidators &answer) const
{
    if (!etag.isEmpty() && !answer.etag.isEmpty()) {
        // A strong tag kept is matched strongly: a weakened one proves no byte-for-byte sameness.
        if (hasStrongEtag())
            return answer.etag != etag;
        return opaque(answer.etag) != opaque(etag);
    }
    return !lastModified.isEmpty() && !answer.lastModified.isEmpty()
        && answer.lastModified != lastModified;
}
