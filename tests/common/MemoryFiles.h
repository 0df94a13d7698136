/*
 * Answers the file calls from tables keyed by path, so that a test can bring about a full disk or
 * a file system without attributes by setting public fields. Unless keepBytes is off, writeAt()
 * stores bytes only in a file already in files, put there by create(), createBeside() or the test
 * itself. Contents, attributes and reservations sit in separate tables, which remove() and
 * replace() keep in step. Where a failing call gives a text, it writes through error, which must
 * then point to a string.
 */
#pragma once

#include <QHash>
#include <QList>

#include "platform/FileService.h"

// Output files held in memory; a capacity stands for a disk that fills up.
class MemoryFiles : public FileService
{
public:
    bool allowsDirectWrites() const override { return false; }
    bool writeAt(const QString &path, qint64 offset, QByteArrayView bytes, QString *error) override
    {
        // Noted before any check, so writes that fail are listed too.
        offsets.append(offset);
        if (!keepBytes)
            return true;
        const auto found = files.find(path);
        if (found == files.end()) {
            *error = QStringLiteral("No such file or directory");
            return false;
        }
        QByteArray &file = *found;
        qint64 fits = bytes.size();
        // The capacity bounds each file by itself, not their sum. With capacity 10, 5 bytes at
        // offset 8 leave room for 2: those are stored, then the write fails.
        if (capacity >= 0)
            fits = qBound<qint64>(0, capacity - offset, bytes.size());
        // A write past the end fills the gap with zeros; an earlier offset never shortens the
        // file.
        if (file.size() < offset + fits)
            file.resize(offset + fits, '\0');
        std::copy_n(bytes.data(), fits, file.data() + offset);
        if (fits < bytes.size()) {
            *error = QStringLiteral("No space left on device");
            return false;
        }
        return true;
    }
    Creation create(const QString &path, QString *error) override
    {
        if (files.contains(path)) {
            *error = QStringLiteral("File exists");
            return Creation::AlreadyThere;
        }
        files[path];
        return Creation::Made;
    }
    qint64 length(const QString &path) override
    {
        // A length set in sizes wins over the bytes held, so a file can pass for one too large for
        // memory.
        if (const auto size = sizes.constFind(path); size != sizes.constEnd())
            return *size;
        const auto it = files.constFind(path);
        return it == files.constEnd() ? -1 : it->size();
    }
    bool remove(const QString &path, QString *error) override
    {
        attributes.remove(path);
        reserved.remove(path);
        if (files.remove(path))
            return true;
        *error = QStringLiteral("No such file or directory");
        return false;
    }
    bool canReplace(const QString &path, QString *error) override
    {
        if (files.contains(path) || sizes.contains(path))
            return true;
        *error = QStringLiteral("No such file or directory");
        return false;
    }
    FileAttributes::Outcome keep(const QString &path, const KeptAttributes &kept) override
    {
        if (!attributesSupported)
            return FileAttributes::Outcome::Unsupported;
        // Replaces the whole record, ranges included: those from an earlier keepRanges() give way
        // to what kept carries.
        attributes[path] = kept;
        attributes[path].originUrl = FileAttributes::originOf(kept.originUrl);
        return FileAttributes::Outcome::Stored;
    }
    KeptAttributes kept(const QString &path) override { return attributes.value(path); }
    FileAttributes::Outcome keepRanges(const QString &path, const QByteArray &text) override
    {
        if (!attributesSupported)
            return FileAttributes::Outcome::Unsupported;
        if (!exists(path))
            return FileAttributes::Outcome::Failed;
        // Changes the ranges alone; a file without a record gets one here.
        attributes[path].ranges = text;
        return FileAttributes::Outcome::Stored;
    }
    QByteArray keptRanges(const QString &path) override { return attributes.value(path).ranges; }
    bool keepsAttributes(const QString &path) override { return attributesSupported && exists(path); }
    bool reserve(const QString &path, qint64 length) override
    {
        if (!reservationSupported || !exists(path) || length <= 0)
            return false;
        // Only the figure is noted: neither the file's length nor the capacity changes.
        reserved[path] = length;
        return true;
    }
    std::optional<qint64> freeSpace(const QString &) override { return freeBytes; }
    QString createBeside(const QString &path, QString *) override
    {
        QString beside = path + QStringLiteral(".new");
        // With "a.new" taken, "a" gets "a.new.new". The empty entry made below claims the name, so
        // a second call finds another.
        while (files.contains(beside))
            beside += QStringLiteral(".new");
        files[beside];
        return beside;
    }
    bool replace(const QString &from, const QString &to, QString *error) override
    {
        if (!files.contains(from)) {
            *error = QStringLiteral("No such file or directory");
            return false;
        }
        files[to] = files.take(from);
        // Dropped first, so that the replaced file's attributes don't outlive it when the new one
        // has none.
        attributes.remove(to);
        if (attributes.contains(from))
            attributes[to] = attributes.take(from);
        reserved.remove(to);
        if (reserved.contains(from))
            reserved[to] = reserved.take(from);
        return true;
    }

    bool exists(const QString &path) const { return files.contains(path) || sizes.contains(path); }

    QHash<QString, QByteArray> files;
    qint64 capacity = -1;  // bytes the disk holds; -1 for no limit
    QList<qint64> offsets;  // where each write began
    bool keepBytes = true;  // false: only note the offsets, for positions no memory could hold
    QHash<QString, qint64> sizes;  // lengths of files whose bytes are not held
    QHash<QString, KeptAttributes> attributes;
    bool attributesSupported = true;  // false: a file system without extended attributes
    bool reservationSupported = true;  // false: one that cannot set space aside (reserve)
    QHash<QString, qint64> reserved;  // the length each reserve() set aside
    // Set apart from capacity: neither writes nor reservations lower it.
    std::optional<qint64> freeBytes;  // what the file system says it can take; none: it cannot say
};
