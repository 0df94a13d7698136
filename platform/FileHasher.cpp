/*
 * Brings a file's bytes to several OpenSSL digests in file order, each byte once, through calls
 * queued to one worker thread. The worker keeps m_position, the length of the prefix hashed so
 * far; bytes handed over past it make it read the gap from the file first, and bytes before it are
 * skipped. The owner's generation counter ties the two threads together: begin() and cancel()
 * raise it, which turns calls already queued for an earlier file into no-ops. The digests come
 * back through deliver(), which queues them to the owner's thread and checks the generation once
 * more there.
 */
#include "platform/FileHasher.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <QCoreApplication>
#include <QFile>

#include "platform/ExistingFile.h"

namespace {

// The context this file's texts are translated in.
struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(FileHasher)
};

// Handed-over bytes waiting for the worker beyond this are read back from the file instead.
constexpr qint64 MaxPendingBytes = 64 * 1024 * 1024;
// Also the most that is read between two looks at the generation, so it bounds how long a
// cancelled read goes on.
constexpr qint64 ReadBlock = 1024 * 1024;
// Bytes left in the file are read back a batch at a time, the rest at finish(): a body spliced
// in a megabyte at a time otherwise woke the worker for each, several times a second at a modest
// rate, to hash what it could as well hash later from the same pages.
constexpr qint64 ReadBatch = 4 * 1024 * 1024;

const EVP_MD *evpOf(Digest::Algorithm algorithm)
{
    switch (algorithm) {
    case Digest::Algorithm::Md5: return EVP_md5();
    case Digest::Algorithm::Sha1: return EVP_sha1();
    case Digest::Algorithm::Sha256: return EVP_sha256();
    case Digest::Algorithm::Sha384: return EVP_sha384();
    case Digest::Algorithm::Sha512: return EVP_sha512();
    }
    return nullptr;
}

struct ContextFree
{
    void operator()(EVP_MD_CTX *context) const { EVP_MD_CTX_free(context); }
};

}

// Lives on the hasher's thread; every call comes queued from the FileHasher, in order.
class FileHasherWorker
{
public:
    explicit FileHasherWorker(FileHasher &owner)
        : m_owner(owner)
    {
    }

    void begin(unsigned generation, const QList<Digest::Algorithm> &algorithms)
    {
        m_generation = generation;
        m_position = 0;
        m_error.clear();
        // SHA-256 is put in before the others and repeats are dropped: {Md5, Sha256, Md5} becomes
        // {Sha256, Md5}.
        m_algorithms = {Digest::Algorithm::Sha256};
        for (Digest::Algorithm algorithm : algorithms) {
            if (!m_algorithms.contains(algorithm))
                m_algorithms.append(algorithm);
        }
        m_contexts.clear();
        for (Digest::Algorithm algorithm : m_algorithms) {
            std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
            if (!context || EVP_DigestInit_ex(context.get(), evpOf(algorithm), nullptr) != 1)
                m_error = Texts::tr("The digest cannot be computed.");
            m_contexts.push_back(std::move(context));
        }
    }

    void stored(unsigned generation, const QString &path, qint64 offset, const QByteArray &bytes)
    {
        // Taken off before the generation is checked, because chunks of a cancelled file were
        // counted too; left in, they would push later files to reading back from disk.
        m_owner.m_pending -= bytes.size();
        if (!current(generation) || !readUpTo(path, offset))
            return;
        // Not negative, since readUpTo() has brought the position to the offset at least. With
        // position 100 and 50 bytes at offset 80, skip is 20, the last 30 bytes are hashed and the
        // position becomes 130. A chunk hashed already as a whole is passed over.
        const qint64 skip = m_position - offset;
        if (skip < bytes.size())
            update(QByteArrayView(bytes).sliced(skip));
    }

    void readQueued(unsigned generation, const QString &path)
    {
        // Cleared before the target is loaded: storedUpTo() raises the target first and then looks
        // at the flag, so a target that this read misses finds the flag down and queues another
        // read. Cleared afterwards, such a target could go unnoticed.
        m_owner.m_readQueued = false;
        if (current(generation))
            readUpTo(path, m_owner.m_readTarget.load());
    }

    void finish(unsigned generation, const QString &path, qint64 end)
    {
        if (!current(generation))
            return;
        readUpTo(path, end);
        QList<Digest> digests;
        if (m_error.isEmpty()) {
            for (qsizetype i = 0; i < m_algorithms.size(); ++i) {
                unsigned char value[EVP_MAX_MD_SIZE];
                unsigned size = 0;
                if (EVP_DigestFinal_ex(m_contexts[i].get(), value, &size) != 1) {
                    m_error = Texts::tr("The digest cannot be computed.");
                    break;
                }
                digests.append(Digest{m_algorithms.at(i),
                                      QByteArray(reinterpret_cast<const char *>(value), int(size))});
            }
        }
        m_owner.deliver(generation, m_error.isEmpty() ? digests : QList<Digest>(), m_error);
        // A finalised context takes no more bytes until it is initialised again; begin() makes new
        // ones for the next file.
        m_contexts.clear();
    }

private:
    bool current(unsigned generation) const
    {
        // The first comparison ties the call to the file the worker has begun, the second to the
        // owner's latest. After begin() made 1 and cancel() 2, queued calls carrying 1 pass the
        // first and fail the second.
        return generation == m_generation && generation == m_owner.m_generation.load()
            && m_error.isEmpty();
    }

    void update(QByteArrayView bytes)
    {
        // Every context gets the same bytes before the position moves, so one position holds for
        // all of them.
        for (const auto &context : m_contexts)
            EVP_DigestUpdate(context.get(), bytes.data(), size_t(bytes.size()));
        m_position += bytes.size();
    }

    // Hashes the file's bytes from the position up to end, read from the file.
    bool readUpTo(const QString &path, qint64 end)
    {
        if (m_position >= end)
            return true;
        int fd = ExistingFile::open(QFile::encodeName(path), O_RDONLY);
        if (fd < 0 && errno == ENOENT) {
            // Reads asked for before the file took its new name come after it did.
            QString movedTo;
            {
                // The name is copied under the lock and opened after it is released, so that
                // moved() never waits for the disk.
                const std::lock_guard lock(m_owner.m_moveLock);
                if (m_owner.m_movedFrom == path)
                    movedTo = m_owner.m_movedTo;
            }
            if (!movedTo.isEmpty())
                fd = ExistingFile::open(QFile::encodeName(movedTo), O_RDONLY);
        }
        if (fd < 0) {
            m_error = ExistingFile::reason(errno);
            return false;
        }
        if (m_buffer.isEmpty())
            m_buffer.resize(ReadBlock);
        while (m_position < end) {
            // A cancelled file is left at once, however much of it is still to read.
            if (m_owner.m_generation.load() != m_generation) {
                ::close(fd);
                return false;
            }
            // Reads at an explicit position, so a short read simply continues from where it
            // stopped. With 2.5 MiB left, full reads take 1, 1 and 0.5 MiB, and bytes past end are
            // left alone.
            const ssize_t n = ::pread(fd, m_buffer.data(), size_t(std::min(ReadBlock, end - m_position)),
                                      off_t(m_position));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                // The reason is taken before close(), which may change errno. Zero bytes means the
                // file ended before end.
                m_error = n < 0 ? QString::fromLocal8Bit(std::strerror(errno))
                                : Texts::tr("The file is shorter than the bytes stored in it.");
                ::close(fd);
                return false;
            }
            update(QByteArrayView(m_buffer.constData(), n));
        }
        ::close(fd);
        return true;
    }

    FileHasher &m_owner;
    unsigned m_generation = 0;
    // Bytes hashed so far, and so the offset of the next one to hash.
    qint64 m_position = 0;
    QString m_error;
    QList<Digest::Algorithm> m_algorithms;
    // In step with m_algorithms: finish() pairs the two by index.
    std::vector<std::unique_ptr<EVP_MD_CTX, ContextFree>> m_contexts;
    QByteArray m_buffer;
};

FileHasher::FileHasher(QObject *parent)
    : QObject(parent)
    , m_worker(new FileHasherWorker(*this))
    , m_context(new QObject)
{
    m_thread.setObjectName(QStringLiteral("FileHasher"));
    // Possible only because the context has no parent; Qt does not move an object that has one.
    // Hence the delete in the destructor.
    m_context->moveToThread(&m_thread);
}

FileHasher::~FileHasher()
{
    // The order matters: cancel() makes a read under way stop at its next block, quit() and wait()
    // end the thread, and only then can the worker go, since the posted calls use it.
    cancel();
    m_thread.quit();
    m_thread.wait();
    delete m_context;
    delete m_worker;
}

template<typename Call>
void FileHasher::post(Call &&call)
{
    QMetaObject::invokeMethod(m_context, std::forward<Call>(call), Qt::QueuedConnection);
}

void FileHasher::begin(const QList<Digest::Algorithm> &algorithms)
{
    if (!m_thread.isRunning())
        m_thread.start();
    // From here on whatever is still queued for an earlier file is stale. m_pending is not reset
    // with the rest, as those queued chunks still take off their own share.
    const unsigned generation = ++m_generation;
    m_readTarget = 0;
    m_readAsked = 0;
    m_readQueued = false;
    m_active = true;
    post([this, generation, algorithms] { m_worker->begin(generation, algorithms); });
}

void FileHasher::stored(const QString &path, qint64 offset, const QByteArray &bytes)
{
    if (!m_active || bytes.isEmpty())
        return;
    // Checked before the chunk is added, so the bound can be passed by one chunk: at exactly 64
    // MiB a further 1 MiB is still queued, and the one after it is left to the file.
    if (m_pending.load() > MaxPendingBytes) {
        storedUpTo(path, offset + bytes.size());
        return;
    }
    m_pending += bytes.size();
    const unsigned generation = m_generation;
    post([this, generation, path, offset, bytes] { m_worker->stored(generation, path, offset, bytes); });
}

void FileHasher::storedUpTo(const QString &path, qint64 end)
{
    if (!m_active)
        return;
    if (end > m_readTarget.load())
        m_readTarget = end;
    // For a file growing from nothing, ends of 1, 2 and 3 MiB only raise the target, and 4 MiB
    // asks for a read. What stays below a batch is read by a later stored() or by finish().
    if (end - m_readAsked < ReadBatch)
        return;
    m_readAsked = end;
    // A read already queued loads the target when it runs, and so covers the raised one too.
    if (m_readQueued.exchange(true))
        return;
    const unsigned generation = m_generation;
    post([this, generation, path] { m_worker->readQueued(generation, path); });
}

void FileHasher::moved(const QString &from, const QString &to)
{
    // Both names change under one lock, so the worker never pairs an old name with a newer target.
    const std::lock_guard lock(m_moveLock);
    m_movedFrom = from;
    m_movedTo = to;
}

void FileHasher::finish(const QString &path, qint64 end)
{
    if (!m_active)
        return;
    // m_active stays set until the outcome arrives in deliver(), so a cancel() in between still
    // silences it.
    const unsigned generation = m_generation;
    post([this, generation, path, end] { m_worker->finish(generation, path, end); });
}

void FileHasher::cancel()
{
    ++m_generation;
    m_active = false;
}

void FileHasher::deliver(unsigned generation, const QList<Digest> &digests, const QString &error)
{
    // From the worker's thread: said on the owner's, and only while the file is still current.
    QMetaObject::invokeMethod(
        this,
        [this, generation, digests, error] {
            // Looked at again here, because begin() or cancel() may have run after the worker
            // queued this call.
            if (generation != m_generation.load() || !m_active)
                return;
            // Cleared before the signal, so that a slot may call begin() for the next file without
            // having its m_active undone.
            m_active = false;
            if (error.isEmpty())
                emit finished(digests);
            else
                emit failed(error);
        },
        Qt::QueuedConnection);
}
