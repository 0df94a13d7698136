#pragma once

#include <QList>
#include <QObject>
#include <QProcessEnvironment>
#include <QString>

#include "platform/ProxyFromEnvironment.h"

class QProcess;
class QTimer;

// The proxies the desktop's settings choose for a destination, asked when no variable names one.
// On KDE Plasma, kioslaverc is read here (Debian's libproxy has no KDE module); elsewhere, and for
// every PAC script and WPAD lookup, libproxy answers as it does for the desktop's own programs
// (GNOME's settings through its GSettings module, scripts through its PAC runner). libproxy is
// asked in a process of its own: a script or a WPAD search can take seconds, a lookup that takes
// too long can then be dropped, and the script engine's end cannot take this program with it.
class DesktopProxy : public QObject
{
    Q_OBJECT
public:
    explicit DesktopProxy(QObject *parent = nullptr);
    ~DesktopProxy() override;

    // Answered follows from the event loop, never from inside; a lookup still running is dropped.
    void lookUp(const QProcessEnvironment &environment, bool https, const QString &host, quint16 port);
    void cancel();

    // libproxy's own answer, "http://p:3128 socks://s:1080 direct://", as routes in its order.
    static QList<ProxyRoute> fromLibproxy(const QString &line);

    // A lookup that takes longer is given up, and the connection goes direct.
    static constexpr int LookupTimeoutMs = 20000;

signals:
    // In the order to try them; an entry with direct set means "straight to the server". Empty,
    // or only direct entries: no proxy. A route that refused() stops the connection.
    void answered(const QList<ProxyRoute> &routes);

private:
    // A tool that crashed before it answered is asked again, as often as this.
    static constexpr int LibproxyAttempts = 3;
    void askLibproxy(QProcessEnvironment environment, const QString &url, int attemptsLeft);
    void answerSoon(const QList<ProxyRoute> &routes);

    QProcess *m_process = nullptr;
    QTimer *m_timeout = nullptr;
    unsigned m_generation = 0;
};
