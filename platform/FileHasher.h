#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QThread>

#include "platform/Digest.h"

class FileHasherWorker;

// Computes the digests of a file as it is stored, on a thread of its own, so that the window
// never waits for a hash: the bytes that pass through the program are handed over as they are
// written, and those that reach the file past it (a continuation's existing part, a body spliced
// from the socket) are read back from the file, from the page cache where they were just put.
// One file at a time; begin() starts anew, and nothing of an earlier file is said after it.
class FileHasher : public QObject
{
    Q_OBJECT
public:
    explicit FileHasher(QObject *parent = nullptr);
    ~FileHasher() override;

    // Starts on a file from its first byte: SHA-256 and the other algorithms given.
    void begin(const QList<Digest::Algorithm> &algorithms);
    // The bytes were stored at the 0-based offset of the file at path. Bytes of the file before
    // the offset that are not hashed yet are read from the file first. The hasher shares the
    // array's block until it has hashed it, instead of copying every byte on the caller's thread.
    void stored(const QString &path, qint64 offset, const QByteArray &bytes);
    // The file at path holds its bytes up to end; those not hashed yet are read from it, a few
    // megabytes at a time, and what is left of them by finish().
    void storedUpTo(const QString &path, qint64 end);
    // The file at from takes the name to, told just before it does: reads still to come of it,
    // or under way, find it there once it is gone from the old name.
    void moved(const QString &from, const QString &to);
    // The file is whole at end bytes: finished() or failed() follows.
    void finish(const QString &path, qint64 end);
    // Forgets the file: nothing more is said of it.
    void cancel();
    // Between begin() and the end of the file's hashing.
    bool active() const { return m_active; }

signals:
    // The file's digests: SHA-256 first, then the other algorithms in the order begin() had them.
    void finished(const QList<Digest> &digests);
    // The file could not be read back; the reason in words.
    void failed(const QString &reason);

private:
    friend class FileHasherWorker;
    void deliver(unsigned generation, const QList<Digest> &digests, const QString &error);
    // Runs the call on the hasher's thread, after every call posted before it.
    template<typename Call>
    void post(Call &&call);

    QThread m_thread;
    FileHasherWorker *m_worker = nullptr;
    QObject *m_context = nullptr;  // lives on the thread: where the posted calls run
    std::atomic<unsigned> m_generation{0};
    // Bytes handed over and not hashed yet; past a bound they are read back from the file
    // instead, so that a slow disk or CPU never piles a download up in memory.
    std::atomic<qint64> m_pending{0};
    std::atomic<qint64> m_readTarget{0};
    std::atomic<bool> m_readQueued{false};
    qint64 m_readAsked = 0;  // the read target when the worker was last asked to read
    // The file's name before it was moved, and after; read by the worker where the first is gone.
    std::mutex m_moveLock;
    QString m_movedFrom;
    QString m_movedTo;
    bool m_active = false;
};
