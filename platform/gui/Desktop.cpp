#include "platform/gui/Desktop.h"

#include <QDesktopServices>
#include <QProcess>
#include <QWidget>

namespace {

// xdg-open's exit codes when it found no program for the file, or the program it chose
// refused it (gio open's "no application is registered").
constexpr int NoMethod = 3;
constexpr int OpenerFailed = 4;

}

void Desktop::open(const QUrl &url, const std::function<void()> &unopened)
{
    if (!url.isLocalFile()) {
        if (!QDesktopServices::openUrl(url) && unopened)
            unopened();
        return;
    }
    // QDesktopServices only says whether xdg-open could be started; xdg-open itself says,
    // when it ends, whether a program took the file. The process has no parent on purpose: one
    // still running when the program ends (xdg-open waits for some viewers) is left running
    // instead of being killed with the viewer it started.
    auto *opener = new QProcess;
    opener->setProgram(QStringLiteral("xdg-open"));
    opener->setArguments({url.toLocalFile()});
    opener->setStandardInputFile(QProcess::nullDevice());
    opener->setStandardOutputFile(QProcess::nullDevice());
    opener->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QObject::connect(opener, &QProcess::errorOccurred, opener, [opener, url, unopened](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        opener->deleteLater();
        // No xdg-open: the desktop's own launcher, if Qt knows one.
        if (!QDesktopServices::openUrl(url) && unopened)
            unopened();
    });
    QObject::connect(opener, &QProcess::finished, opener, [opener, unopened](int code, QProcess::ExitStatus status) {
        opener->deleteLater();
        if (status == QProcess::NormalExit && (code == NoMethod || code == OpenerFailed) && unopened)
            unopened();
    });
    opener->start();
}

void Desktop::raise(QWidget *window, bool onTop)
{
    if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) != onTop) {
        // Changing the flag re-creates the native window; keep its place and size.
        const QRect geometry = window->geometry();
        const bool visible = window->isVisible();
        window->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
        window->setGeometry(geometry);
        if (visible)
            window->show();
    }
    window->raise();
    window->activateWindow();
}
