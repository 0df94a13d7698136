#pragma once

#include <QString>

// The one id that the desktop matches the running program by: the installed desktop file's name,
// the window's application id, the launcher entry's URI and the notifications' desktop entry.
namespace AppIdentity {

// Reverse DNS of the program's web address. CMake reads it from this line to name the
// installed desktop file, so it stays a plain string literal.
inline constexpr char DesktopId[] = "example.quorvel.Fetchmere";

inline QString desktopId()
{
    return QString::fromLatin1(DesktopId);
}

// "application://ID.desktop", as launchers and task managers name the program.
inline QString applicationUri()
{
    return QStringLiteral("application://") + desktopId() + QStringLiteral(".desktop");
}

}
