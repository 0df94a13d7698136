#pragma once

#include <QByteArray>
#include <QString>

// What is kept with a downloaded file in its extended attributes, so that a later run can tell
// whether the server still has the same file. Empty fields are not stored.
struct KeptAttributes
{
    // Initialised, so that designated initialisers may leave any of them out.
    QString originUrl = {};        // stored without user name, password, query and fragment
    QByteArray etag = {};          // a strong entity tag
    QByteArray weakEtag = {};      // a weak one ("W/..."): it cannot validate a range, only show a change
    QByteArray lastModified = {};  // the date as the server wrote it
    qint64 completeLength = -1;    // -1: unknown
    QByteArray sha256 = {};        // of the whole file, in hex, once it is complete
    QByteArray verified = {};      // "yes" or "no": whether it matched an expected digest
    QByteArray ranges = {};        // the parts stored so far, as StoredRanges writes them

    bool operator==(const KeptAttributes &) const = default;
};

// The file's extended attributes in the user namespace. A file system without them (vfat, some
// network mounts) keeps nothing and reads back nothing; that is not an error.
namespace FileAttributes {

inline constexpr char OriginUrlName[] = "user.xdg.origin.url";  // the freedesktop.org common one
inline constexpr char EtagName[] = "user.fetchmere.etag";
inline constexpr char WeakEtagName[] = "user.fetchmere.weak-etag";
inline constexpr char LastModifiedName[] = "user.fetchmere.last-modified";
inline constexpr char CompleteLengthName[] = "user.fetchmere.complete-length";
inline constexpr char Sha256Name[] = "user.fetchmere.sha256";
inline constexpr char VerifiedName[] = "user.fetchmere.verified";
inline constexpr char RangesName[] = "user.fetchmere.ranges";

enum class Outcome { Stored, Unsupported, Failed };

// Replaces what is kept with the file: fields left empty are removed, so that nothing of an
// earlier download stays beside the new one. On Failed, *error says why.
Outcome write(const QString &path, const KeptAttributes &kept, QString *error = nullptr);
// What is kept with the file; empty where nothing is (or cannot be) read.
KeptAttributes read(const QString &path);
// Removes everything write() stores.
void clear(const QString &path);
// Replaces the stored ranges alone, as often as a download stores more; empty text removes them.
// Written into the file itself, never through a link or anything else in its place
// (ExistingFile). On Failed, *error says why.
Outcome writeRanges(const QString &path, const QByteArray &text, QString *error = nullptr);
// Whether the file's file system keeps user attributes for it: tried on the file itself, which
// must be there, and left as it was.
bool supported(const QString &path);

// The URL as an origin may be shown: without user name, password, query and fragment, which can
// hold credentials or a signed URL's token. A URL typed without scheme counts as http. Empty for
// a URL that cannot be read.
QString originOf(const QString &url);

}
