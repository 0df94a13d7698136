#include <csignal>

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "app/BrowserHost.h"
#include "app/Translations.h"
#include "platform/DetachedProgram.h"

namespace {

// The program beside the host when there is one (a build tree), else where the install put it.
QString windowProgram()
{
    const QDir folder(QCoreApplication::applicationDirPath());
    const QString beside = folder.filePath(QStringLiteral("fetchmere"));
    if (QFileInfo(beside).isExecutable())
        return beside;
    return QDir::cleanPath(folder.filePath(QStringLiteral(FETCHMERE_PROGRAM_FROM_HOST)));
}

}

// The browsers start it with the extension's origin (and a manifest's path) as arguments, which
// say nothing it needs.
int main(int argc, char *argv[])
{
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);
    Translations::install(app);
    QFile in;
    QFile out;
    if (!in.open(STDIN_FILENO, QIODevice::ReadOnly | QIODevice::Unbuffered)
        || !out.open(STDOUT_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered))
        return 1;
    const QString program = windowProgram();
    // The browser starts the host in the host's folder; the window starts where one started from
    // the desktop does, in the home folder, so that the save dialog proposes the download folder.
    BrowserHost host([&program](const BrowserHandover &handover, QString *error) {
        return DetachedProgram::start(program, {QStringLiteral("--from-browser")}, QDir::homePath(),
                                      handover.toJson(), error);
    });
    return host.serve(in, out);
}
