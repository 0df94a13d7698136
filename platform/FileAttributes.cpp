/*
 * Keeps a download's record in the file's extended attributes, one attribute for each field.
 * write() replaces the record by path, and a field that fails for any reason but missing support
 * makes it drop the rest; read() turns what is absent or unreadable into empty fields and a length
 * of -1. writeRanges() and supported() work through a descriptor from ExistingFile::open()
 * instead, so that the file found to be regular is the one they touch, even if its path is
 * replaced meanwhile.
 */
#include "platform/FileAttributes.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QFile>
#include <QUrl>

#include "platform/ExistingFile.h"

namespace {

// Attributes are small; one holding more than this was not written by us and is not read.
constexpr qsizetype MaxValueSize = 8 * 1024;
// The most ranges StoredRanges reads back, with the longest numbers it reads, fit in this.
constexpr qsizetype MaxRangesSize = 16 * 1024;

// These errors mean that the file system or kernel has no such attributes, which callers get as
// Unsupported, without an error text.
bool unsupported(int error)
{
    return error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS;
}

// Tries 256 bytes first and grows once, to the limit: a value of 300 bytes gives ERANGE, is read
// again into 8192 and cut to 300. One above the limit gives ERANGE twice and reads as empty, like
// a missing one.
QByteArray readValue(const QByteArray &path, const char *name, qsizetype limit = MaxValueSize)
{
    QByteArray value(256, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::getxattr(path.constData(), name, value.data(), size_t(value.size()));
        if (n >= 0) {
            value.truncate(n);
            return value;
        }
        if (errno != ERANGE || value.size() >= limit)
            return {};
        value.resize(limit);
    }
}

// The file's descriptor for its attributes alone; -1 with errno set.
class AttributeHandle
{
public:
    explicit AttributeHandle(const QString &path)
        : m_fd(ExistingFile::open(QFile::encodeName(path), O_RDONLY))
    {
    }
    ~AttributeHandle()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // A copy would close the same descriptor a second time, perhaps after its number had been
    // given to another file.
    AttributeHandle(const AttributeHandle &) = delete;
    AttributeHandle &operator=(const AttributeHandle &) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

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
    // An unknown length becomes empty and so removes the attribute, while a length of 0 is stored
    // as "0".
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
        {RangesName, kept.ranges},
    };
    for (const auto &field : fields) {
        const int result = field.value.isEmpty()
            ? ::removexattr(file.constData(), field.name)
            : ::setxattr(file.constData(), field.name, field.value.constData(),
                         size_t(field.value.size()), 0);
        // ENODATA on a removal means that the attribute was not there, which is the wanted result.
        if (result == 0 || (field.value.isEmpty() && errno == ENODATA))
            continue;
        // Saved first, because the calls in clear() may change errno.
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
    // A missing attribute fails the conversion as text such as "12x" does; both, and a negative
    // number, read as unknown.
    kept.completeLength = ok && length >= 0 ? length : -1;
    kept.sha256 = readValue(file, Sha256Name);
    kept.verified = readValue(file, VerifiedName);
    kept.ranges = readValue(file, RangesName, MaxRangesSize);
    return kept;
}

void clear(const QString &path)
{
    // Results are ignored: attributes that are absent or cannot be removed do not stop the others
    // from being tried.
    const QByteArray file = QFile::encodeName(path);
    for (const char *name : {OriginUrlName, EtagName, WeakEtagName, LastModifiedName, CompleteLengthName,
                             Sha256Name, VerifiedName, RangesName})
        ::removexattr(file.constData(), name);
}

Outcome writeRanges(const QString &path, const QByteArray &text, QString *error)
{
    // Takes errno as an argument, so it must be called before another system call can change it.
    const auto failed = [error](int reason) {
        if (unsupported(reason))
            return Outcome::Unsupported;
        if (error)
            *error = ExistingFile::reason(reason);
        return Outcome::Failed;
    };
    // What read() would not read back is not stored as if it were kept.
    if (text.size() > MaxRangesSize)
        return failed(E2BIG);
    const AttributeHandle file(path);
    if (file.fd() < 0)
        return failed(errno);
    const int result = text.isEmpty()
        ? ::fremovexattr(file.fd(), RangesName)
        : ::fsetxattr(file.fd(), RangesName, text.constData(), size_t(text.size()), 0);
    if (result == 0 || (text.isEmpty() && errno == ENODATA))
        return Outcome::Stored;
    return failed(errno);
}

bool supported(const QString &path)
{
    const AttributeHandle file(path);
    if (file.fd() < 0)
        return false;
    // With size 0 the call only reports the value's length. A list already stored proves support
    // and is not touched.
    if (::fgetxattr(file.fd(), RangesName, nullptr, 0) >= 0)
        return true;
    // ENODATA alone leaves the question open; another error, such as ENOTSUP, settles it as no.
    if (errno != ENODATA)
        return false;
    // Some file systems read back "none" for every name and refuse to store one; only storing
    // tells. An empty list reads as no list, should the program end before it is removed.
    if (::fsetxattr(file.fd(), RangesName, "", 0, XATTR_CREATE) == 0) {
        ::fremovexattr(file.fd(), RangesName);
        return true;
    }
    // XATTR_CREATE refuses to replace a value. EEXIST therefore means that a list was stored since
    // the look above: attributes do work here, and that list stays.
    return errno == EEXIST;
}

}
