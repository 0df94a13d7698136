/*
 * Keeps a download's record as one extended attribute per field and reads it back. write() walks a
 * table of names and values in which an empty value means removal, so one pass sets the new fields
 * and drops the old. The first real failure ends the pass and clears the record, while a file
 * system without attributes is told apart and reported as such. read() turns what is missing or
 * unreadable into an empty field.
 */
#include "platform/FileAttributes.h"

#include <cerrno>
#include <cstring>

#include <sys/xattr.h>

#include <QFile>
#include <QUrl>

namespace {

// Attributes are small; one holding more than this was not written by us and is not read.
constexpr qsizetype MaxValueSize = 8 * 1024;

bool unsupported(int error)
{
    return error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS;
}

QByteArray readValue(const QByteArray &path, const char *name)
{
    // The first try has room for 256 bytes. ERANGE means the value is longer, and the retry has
    // 8192; a second ERANGE finds the size at the limit and gives an empty value.
    QByteArray value(256, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::getxattr(path.constData(), name, value.data(), size_t(value.size()));
        if (n >= 0) {
            value.truncate(n);
            return value;
        }
        if (errno != ERANGE || value.size() >= MaxValueSize)
            return {};
        value.resize(MaxValueSize);
    }
}

}

namespace FileAttributes {

QString originOf(const QString &url)
{
    const bool typedWithScheme = url.contains(QLatin1String("://"));
    const QUrl parsed(typedWithScheme ? url : QStringLiteral("http://") + url, QUrl::TolerantMode);
    if (!parsed.isValid() || parsed.host().isEmpty())
        return {};
    return parsed.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment)
        .toString(QUrl::FullyEncoded);
}

Outcome write(const QString &path, const KeptAttributes &kept, QString *error)
{
    const QByteArray file = QFile::encodeName(path);
    // A length of 0 is known and stored as "0"; -1 gives an empty value, which removes the
    // attribute.
    const QByteArray length = kept.completeLength >= 0 ? QByteArray::number(kept.completeLength)
                                                       : QByteArray();
    const struct
    {
        const char *name;
        QByteArray value;
    } fields[] = {
        {OriginUrlName, originOf(kept.originUrl).toUtf8()},
        {EtagName, kept.etag},
        {WeakEtagName, kept.weakEtag},
        {LastModifiedName, kept.lastModified},
        {CompleteLengthName, length},
        {Sha256Name, kept.sha256},
        {VerifiedName, kept.verified},
    };
    for (const auto &field : fields) {
        const int result = field.value.isEmpty()
            ? ::removexattr(file.constData(), field.name)
            : ::setxattr(file.constData(), field.name, field.value.constData(),
                         size_t(field.value.size()), 0);
        // Removing an attribute that is not there fails with ENODATA, but leaves just what was
        // wanted.
        if (result == 0 || (field.value.isEmpty() && errno == ENODATA))
            continue;
        // Saved at once, since the system calls in clear() may change errno before the text is
        // made from it.
        const int reason = errno;
        if (unsupported(reason))
            return Outcome::Unsupported;
        // Half a record could pair an old validator with a new file: keep none of it.
        clear(path);
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(reason));
        return Outcome::Failed;
    }
    return Outcome::Stored;
}

KeptAttributes read(const QString &path)
{
    const QByteArray file = QFile::encodeName(path);
    KeptAttributes kept;
    kept.originUrl = QString::fromUtf8(readValue(file, OriginUrlName));
    kept.etag = readValue(file, EtagName);
    kept.weakEtag = readValue(file, WeakEtagName);
    kept.lastModified = readValue(file, LastModifiedName);
    bool ok = false;
    const qint64 length = readValue(file, CompleteLengthName).toLongLong(&ok);
    // A missing or unreadable number leaves ok false, and a stored "-5" is turned down by the
    // second test; both read as unknown.
    kept.completeLength = ok && length >= 0 ? length : -1;
    kept.sha256 = readValue(file, Sha256Name);
    kept.verified = readValue(file, VerifiedName);
    return kept;
}

void clear(const QString &path)
{
    const QByteArray file = QFile::encodeName(path);
    for (const char *name : {OriginUrlName, EtagName, WeakEtagName, LastModifiedName, CompleteLengthName,
                             Sha256Name, VerifiedName})
        ::removexattr(file.constData(), name);
}

}
