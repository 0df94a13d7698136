#include <cstdio>
#include <optional>

#include <QApplication>
#include <QLineEdit>

#include "app/AppIdentity.h"
#include "app/BrowserHandover.h"
#include "app/CommandLine.h"
#include "app/Main.h"
#include "app/SystemServices.h"
#include "app/ToolkitOptions.h"
#include "app/Translations.h"
#include "platform/gui/DesktopTextSize.h"
#include "platform/gui/SocketImages.h"
#include "transfer/PartialFile.h"

namespace {

QStringList argumentsOf(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

}

int main(int argc, char *argv[])
{
    QCoreApplication::setApplicationName(QStringLiteral("Fetchmere"));
    QCoreApplication::setApplicationVersion(QStringLiteral(FETCHMERE_VERSION));

    // --help, --version and a refused command line answer without a display: they are read
    // before the application object, which needs one, is made.
    const auto early = CommandLine::parse(ToolkitOptions::without(argumentsOf(argc, argv))).action();
    if (early != CommandLine::Action::Start) {
        QCoreApplication app(argc, argv);
        Translations::install(app);
        const CommandLine line = CommandLine::parse(ToolkitOptions::without(QCoreApplication::arguments()));
        line.answer();
        return line.exitCode();
    }

    SocketImages::choose();
    QApplication app(argc, argv);
    SocketImages::forget();
    Translations::install(app);
    DesktopTextSize::follow();
    // Read after Qt has taken its own options (-platform, -style...) out of the list.
    const CommandLine line = CommandLine::parse(QCoreApplication::arguments());
    if (line.action() != CommandLine::Action::Start) {
        line.answer();
        return line.exitCode();
    }
    std::optional<BrowserHandover> handed;
    if (line.fromBrowser()) {
        // Read before any window shows: a refused handover opens none.
        const BrowserHandover::Parsed parsed = BrowserHandover::readStandardInput();
        if (!parsed.handover) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::arguments().constFirst()),
                         qPrintable(parsed.refusal));
            return 2;
        }
        handed = parsed.handover;
    }
    QGuiApplication::setDesktopFileName(AppIdentity::desktopId());
    SystemServices system;
    Main window(system.services());
    if (const std::optional<qint64> rate = line.limitRate())
        window.limitSpeed(*rate);
    if (const std::optional<int> count = line.connections()) {
        QString why;
        // The number holds in this window all the same: only the next windows miss it.
        if (!window.useConnections(*count, &why))
            std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::arguments().constFirst()),
                         qPrintable(QCoreApplication::translate("CommandLine", "--connections %1 is not kept for the next windows: %2")
                                        .arg(*count)
                                        .arg(why)));
    }
    window.show();
    if (handed) {
        window.takeBrowserLink(*handed);
    } else if (!line.url().isEmpty()) {
        if (const std::optional<Digest> checksum = line.checksum())
            window.expectDigest(line.url(), *checksum);
        // A part that a download left behind continues from where it came from.
        if (const QString part = PartialFile::localPath(line.url()); !part.isEmpty()) {
            window.continuePart(part);
        } else {
            window.Text1->setText(line.url());
            window.Command1_Click();
        }
    }
    return app.exec();
}
