#pragma once

#include <QByteArray>

// What tells one version of the server's file from another: the entity tag and the
// Last-Modified date of the answer that began the file, and its complete length.
struct FileValidators
{
    QByteArray etag;          // as the server sent it, strong or weak ("W/")
    QByteArray lastModified;  // as the server sent it
    qint64 completeLength = -1;  // -1: unknown

    // The ETag and Last-Modified fields of a header; a value that is not a well-formed entity
    // tag, or a date holding control characters, counts as absent.
    static FileValidators fromHeader(const QByteArray &header);
    // Checks values read back from elsewhere (a file's attributes) as fromHeader does.
    static FileValidators checked(const QByteArray &etag, const QByteArray &lastModified,
                                  qint64 completeLength);
    static bool isEntityTag(const QByteArray &value);
    static bool isWeak(const QByteArray &etag) { return etag.startsWith("W/"); }

    bool hasStrongEtag() const { return !etag.isEmpty() && !isWeak(etag); }
    bool isEmpty() const { return etag.isEmpty() && lastModified.isEmpty(); }
    // The value of a continuation's If-Range line: the strong ETag, else the Last-Modified
    // date where there is no ETag at all, else empty for no line (a weak tag cannot validate a
    // range, nor a date beside it).
    QByteArray ifRange() const;
    // Whether an answer (a 206) shows a file other than the one these validators were kept
    // for: its ETag differs from the kept one, or where either has no ETag, its Last-Modified
    // date differs. An answer that says nothing either way does not contradict.
    bool contradictedBy(const FileValidators &answer) const;
    // Whether an answer shows this very version: the same strong ETag, or where either has no
    // ETag, the same date. A whole answer that does is from a server that grants no ranges,
    // not a new version.
    bool confirmedBy(const FileValidators &answer) const;
};
