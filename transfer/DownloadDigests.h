#pragma once

#include <optional>

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include "platform/FileHasher.h"
#include "transfer/ExpectedDigest.h"

class FileService;

// The digests of one download: the ones expected of it (given before it starts, and the
// server's), and the ones its stored bytes hash to, computed off the GUI thread. Once the file
// is hashed its SHA-256 is kept with it, and whether it matched what the user gave. A server's
// digest travels with the body: anyone who can change the one can change the other, so a match
// proves only that nothing broke on the way, and the file is not called verified for it; a
// mismatch fails the download all the same.
class DownloadDigests : public QObject
{
    Q_OBJECT
public:
    explicit DownloadDigests(FileService &files, QObject *parent = nullptr);

    // A new download: what is expected of it, checked against each other already.
    void expect(const QList<Digest> &expected);
    // The answer's own digest of the whole file joins the expected ones; false, with *error
    // naming both, when it disagrees with one of them.
    bool answered(const QByteArray &header, QString *error);
    // The same for the trailer fields after a chunked body, while the file is still to be
    // checked; a digest in an algorithm the hash has not been computing since the body began
    // cannot be checked and is passed over.
    bool trailed(const QByteArray &trailer, QString *error);
    bool expectsAny() const { return !m_expected.isEmpty(); }

    // The file's body begins at the path; its first existing bytes are there already.
    void begin(const QString &path, qint64 existing);
    void stored(const QString &path, qint64 offset, const QByteArray &bytes) { m_hasher.stored(path, offset, bytes); }
    void storedUpTo(const QString &path, qint64 end) { m_hasher.storedUpTo(path, end); }
    // The file being hashed is about to take another name.
    void moved(const QString &from, const QString &to) { m_hasher.moved(from, to); }
    // The file is whole at the path with its length: checked() or uncheckable() follows. A file
    // whose body never began is hashed from the file alone.
    void finish(const QString &path, qint64 length);
    void cancel();
    bool hashing() const { return m_hasher.active(); }

    // After checked(): the file's SHA-256, the algorithms of the digests the user gave (the link,
    // --checksum) that it matched, those of the server's alone that it matched, and for a mismatch
    // what it is in words (the algorithm, the expected and the actual digest).
    std::optional<Digest> sha256() const { return m_sha256; }
    QStringList verified() const { return m_verified; }
    QStringList matchesServer() const { return m_matchesServer; }
    QString mismatch() const { return m_mismatch; }

signals:
    void checked();
    // The file could not be read back to be hashed.
    void uncheckable(const QString &reason);

private:
    void onFinished(const QList<Digest> &digests);
    bool joinExpected(const Digest &digest, ExpectedDigest::Source source, QString *error);

    FileService &m_files;
    FileHasher m_hasher;
    QList<Digest> m_expected;
    QList<ExpectedDigest::Source> m_givenBy;
    QList<Digest::Algorithm> m_hashing;  // what the hash computes since begin(), SHA-256 always
    QString m_path;
    std::optional<Digest> m_sha256;
    QStringList m_verified;
    QStringList m_matchesServer;
    QString m_mismatch;
};
