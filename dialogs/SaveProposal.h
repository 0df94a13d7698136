#pragma once

#include <QString>

// What the save dialog proposes before the user chooses: the folder and the file's name.
namespace SaveProposal {

// The working folder, as the program always proposed; but a program started from the desktop
// runs in the home folder, which the user did not choose, so there the desktop's download
// folder (XDG_DOWNLOAD_DIR of user-dirs.dirs) is proposed when it exists.
QString folder();

// The name of the file a URL (without its fragment) names: its last path segment without the
// query, percent-decoded, and shortened to 255 bytes keeping its extension. A segment that
// decodes to no usable name (".", "..", a "/", NUL or another control character, or text that
// is not UTF-8) is proposed undecoded, or as "download" when that is no name either. A URL
// that ends in "/" names no file: the name is empty.
QString fileName(const QString &url);

// A name proposed from elsewhere (a browser's, from the server's Content-Disposition) cleaned as
// a URL's name is: its last path segment, without control or bidi-override characters, leading
// dots and surrounding blanks, shortened to 255 bytes keeping its extension. Empty when nothing
// usable is left.
QString suggestedName(const QString &name);

}
