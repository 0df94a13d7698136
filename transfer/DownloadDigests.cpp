/*
 * Gathers the digests expected of a download, has its bytes hashed and compares the two once the
 * hash is done. expect() starts the list, answered() and trailed() add the server's, and begin()
 * fixes the algorithms to compute, so a trailer's digest joins a running hash only if its
 * algorithm is among them. finish() asks for the result, which onFinished() sorts by who gave each
 * digest and keeps with the file before checked() goes out. m_givenBy runs parallel to m_expected
 * and must change with it.
 */
#include "transfer/DownloadDigests.h"

#include "platform/FileService.h"

DownloadDigests::DownloadDigests(FileService &files, QObject *parent)
    : QObject(parent)
    , m_files(files)
{
    connect(&m_hasher, &FileHasher::finished, this, &DownloadDigests::onFinished);
    connect(&m_hasher, &FileHasher::failed, this, &DownloadDigests::uncheckable);
}

void DownloadDigests::expect(const QList<Digest> &expected)
{
    cancel();
    m_expected = expected;
    m_givenBy = QList<ExpectedDigest::Source>(expected.size(), ExpectedDigest::Source::LinkOrCommandLine);
}

bool DownloadDigests::answered(const QByteArray &header, QString *error)
{
    const std::optional<Digest> answer = ExpectedDigest::fromHeader(header);
    return !answer || joinExpected(*answer, ExpectedDigest::Source::Server, error);
}

bool DownloadDigests::trailed(const QByteArray &trailer, QString *error)
{
    const std::optional<Digest> answer = ExpectedDigest::fromTrailer(trailer);
    // With no hash running the algorithm does not matter: finish() then calls begin(), which takes
    // it in.
    if (!answer || (m_hasher.active() && !m_hashing.contains(answer->algorithm)))
        return true;
    return joinExpected(*answer, ExpectedDigest::Source::ServerAfterBody, error);
}

bool DownloadDigests::joinExpected(const Digest &digest, ExpectedDigest::Source source, QString *error)
{
    // Combined on copies, so a refusal leaves the expected digests and their givers as they were.
    const ExpectedDigest::Combined combined
        = ExpectedDigest::combine(m_expected + QList<Digest>{digest}, m_givenBy + QList<ExpectedDigest::Source>{source});
    if (!combined.error.isEmpty()) {
        *error = combined.error;
        return false;
    }
    m_expected = combined.digests;
    // A digest that repeats a known one adds no entry, so its first giver stays: with one SHA-256
    // from the link, the same value from the server leaves one entry, still the user's.
    m_givenBy.resize(m_expected.size(), source);
    return true;
}

void DownloadDigests::begin(const QString &path, qint64 existing)
{
    QList<Digest::Algorithm> algorithms;
    for (const Digest &digest : std::as_const(m_expected))
        algorithms.append(digest.algorithm);
    m_hashing = QList<Digest::Algorithm>{Digest::Algorithm::Sha256} + algorithms;
    m_sha256.reset();
    m_verified.clear();
    m_matchesServer.clear();
    m_mismatch.clear();
    m_path = path;
    m_hasher.begin(algorithms);
    if (existing > 0)
        m_hasher.storedUpTo(path, existing);
}

void DownloadDigests::finish(const QString &path, qint64 length)
{
    if (!m_hasher.active())
        begin(path, 0);
    // The file may have been renamed since begin(), and onFinished() keeps the attributes under
    // this path.
    m_path = path;
    m_hasher.finish(path, length);
}

void DownloadDigests::cancel()
{
    m_hasher.cancel();
}

void DownloadDigests::onFinished(const QList<Digest> &digests)
{
    m_sha256 = digests.value(0);
    bool userGave = false;
    bool userMatched = true;
    for (qsizetype i = 0; i < m_expected.size(); ++i) {
        const Digest &expected = m_expected.at(i);
        const ExpectedDigest::Source source = m_givenBy.value(i, ExpectedDigest::Source::LinkOrCommandLine);
        const bool fromServer = source == ExpectedDigest::Source::Server
            || source == ExpectedDigest::Source::ServerAfterBody;
        userGave = userGave || !fromServer;
        for (const Digest &actual : digests) {
            if (actual.algorithm != expected.algorithm)
                continue;
            if (actual.value == expected.value) {
                (fromServer ? m_matchesServer : m_verified).append(expected.name());
                continue;
            }
            userMatched = userMatched && fromServer;
            // Only the first mismatch is put into words. The user's digests precede the server's
            // in the list, so theirs is told first.
            if (!m_mismatch.isEmpty())
                continue;
            m_mismatch = fromServer
                ? tr("The file's %1 digest is not the one the server gave.\nThe server: %2\nActual: %3")
                      .arg(expected.name(), QString::fromLatin1(expected.hex()), QString::fromLatin1(actual.hex()))
                : tr("The file's %1 digest is not the one expected.\nExpected: %2\nActual: %3")
                      .arg(expected.name(), QString::fromLatin1(expected.hex()), QString::fromLatin1(actual.hex()));
        }
    }
    // Read, changed and written back, so that the file's other kept attributes survive.
    KeptAttributes kept = m_files.kept(m_path);
    kept.sha256 = m_sha256->hex();
    // Verified only against a digest the user gave; a server's says nothing of who made the file.
    kept.verified = userGave ? QByteArray(userMatched ? "yes" : "no") : QByteArray();
    m_files.keep(m_path, kept);
    emit checked();
}
