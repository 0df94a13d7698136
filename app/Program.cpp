#include <QApplication>
#include <QLineEdit>

#include "app/AppIdentity.h"
#include "app/CommandLine.h"
#include "app/Main.h"
#include "app/SystemServices.h"
#include "app/Translations.h"
#include "platform/gui/SocketImages.h"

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

    // --help and --version answer without a display.
    const CommandLine::Action early = CommandLine::parse(argumentsOf(argc, argv)).action();
    if (early == CommandLine::Action::Help || early == CommandLine::Action::Version) {
        QCoreApplication app(argc, argv);
        Translations::install(app);
        const CommandLine line = CommandLine::parse(QCoreApplication::arguments());
        line.answer();
        return line.exitCode();
    }

    SocketImages::choose();
    QApplication app(argc, argv);
    SocketImages::forget();
    Translations::install(app);
    // Read after Qt has taken its own options (-platform, -style...) out of the list.
    const CommandLine line = CommandLine::parse(QCoreApplication::arguments());
    if (line.action() != CommandLine::Action::Start) {
        line.answer();
        return line.exitCode();
    }
    QGuiApplication::setDesktopFileName(AppIdentity::desktopId());
    SystemServices system;
    Main window(system.services());
    window.show();
    if (!line.url().isEmpty()) {
        window.Text1->setText(line.url());
        if (const std::optional<Digest> checksum = line.checksum())
            window.expectDigest(line.url(), *checksum);
        window.Command1_Click();
    }
    return app.exec();
}
