// Drives the real main window the way a user does, for bench/run:
//
//   bench_driver download URL PATH [--probe]   type the URL, click Download, type PATH into the
//                                              save dialog, click OK, exit once the transfer says
//                                              it is complete and the window has shown it
//   bench_driver idle SECONDS [URL PATH]       show the window (after a download to PATH when a URL
//                                              is given), print "ready" and the class of the focus
//                                              widget, and stay SECONDS more
//
// The driver acts once the window has painted for the first time, as a user would on seeing it.
// It prints transfer_s (from the first key to the completion), ok_s, ok_cpu_s and ok_wakes (the
// wall and CPU time of the process from the OK press on, and how often its threads slept and
// woke meanwhile), and digest_after_s (from the completion to
// the file's SHA-256 being shown; the driver exits then).
//
// --limit-rate RATE sets the window's speed limit (curl's RATE, as the program's own option takes
// it) before the download; --for SECONDS ends the run that long after the OK press, the download
// still going, with the same figures printed (and download_bytes, what had arrived).
//
// --connections N sets the most connections the window's download uses, as the program's own
// option does; connections_most is printed with the figures, the most that carried it at once.
//
// --probe fires a 10 ms single-shot timer on the GUI thread again and again while the download
// runs (from the OK press on) and prints how late it fired. On a message box the driver prints it
// and exits with 3; on giving up after --timeout seconds (default 600) with 2; when PATH exists
// already with 5.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

#include "app/Main.h"
#include "app/SystemServices.h"
#include "dialogs/frmSave.h"
#include "platform/gui/CommandButton.h"
#include "platform/gui/Messages.h"
#include "platform/gui/SocketImages.h"
#include "transfer/RateText.h"

namespace {

constexpr int ProbeMs = 10;

[[noreturn]] void usage()
{
    std::fprintf(stderr, "usage: bench_driver download URL PATH [--probe] [--timeout S] [--limit-rate RATE] [--for S]\n"
                         "                                        [--connections N]\n"
                         "       bench_driver idle SECONDS [URL PATH] [--timeout S]\n");
    std::exit(64);
}

// Replaces the box's text key by key, as a user typing over it. The events are made here rather
// than with QtTest, whose library alone would add a good part of the program's start-up time.
void type(QLineEdit *box, const QString &text)
{
    box->setFocus();
    box->selectAll();
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(box, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(box, &release);
    }
}

// Presses and releases the left mouse button over the middle of the button.
void click(QAbstractButton *button)
{
    const QPointF at = QRectF(button->rect()).center();
    const QPointF global = button->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(button, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(button, &release);
}

double cpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Voluntary context switches of all the process's threads: each is a sleep and a wake-up.
long wakeUps()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_nvcsw;
}

// Runs the action once, after the widget's first paint.
class FirstPaint : public QObject
{
public:
    FirstPaint(QWidget *widget, std::function<void()> action)
        : m_action(std::move(action))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && m_action) {
            watched->removeEventFilter(this);
            // After the paint has reached the screen.
            QTimer::singleShot(0, this, std::exchange(m_action, {}));
        }
        return false;
    }

private:
    std::function<void()> m_action;
};

// Fires a 10 ms single-shot timer, measures how late it came, and fires it again.
class LatenessProbe : public QObject
{
public:
    void start()
    {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(ProbeMs);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            m_lateUs.push_back(m_clock.nsecsElapsed() / 1000 - ProbeMs * 1000);
            arm();
        });
        arm();
    }
    void stop() { m_timer.stop(); }

    void print() const
    {
        std::vector<qint64> v = m_lateUs;
        if (v.empty()) {
            std::printf("probe: n=0\n");
            return;
        }
        std::sort(v.begin(), v.end());
        const auto at = [&v](double q) {
            return double(v[std::min(v.size() - 1, size_t(q * double(v.size())))]) / 1000.0;
        };
        std::printf("probe: n=%zu p50_ms=%.3f p99_ms=%.3f max_ms=%.3f\n", v.size(), at(0.50),
                    at(0.99), double(v.back()) / 1000.0);
    }

private:
    void arm()
    {
        m_clock.start();
        m_timer.start();
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    std::vector<qint64> m_lateUs;
};

// A message box ends the run: a benchmark has nobody to answer it.
class ExitingMessages : public Messages
{
protected:
    void present(QWidget *, const Message &m, std::function<void()>) override
    {
        std::fprintf(stderr, "bench_driver: message box \"%s\": %s\n", qPrintable(m.title),
                     qPrintable(m.text));
        std::fflush(stderr);
        std::_Exit(3);
    }
};

}

int main(int argc, char *argv[])
{
    // As the program itself does.
    SocketImages::choose();
    QApplication app(argc, argv);
    SocketImages::forget();
    QApplication::setApplicationName(QStringLiteral("Fetchmere"));

    QStringList args = app.arguments().mid(1);
    bool probe = false;
    int timeoutS = 600;
    if (const qsizetype i = args.indexOf(QStringLiteral("--probe")); i >= 0) {
        probe = true;
        args.removeAt(i);
    }
    if (const qsizetype i = args.indexOf(QStringLiteral("--timeout")); i >= 0) {
        if (i + 1 >= args.size())
            usage();
        timeoutS = args.at(i + 1).toInt();
        args.remove(i, 2);
    }
    qint64 limitRate = -1;
    if (const qsizetype i = args.indexOf(QStringLiteral("--limit-rate")); i >= 0) {
        const RateText::Parsed rate = RateText::parse(args.value(i + 1));
        if (!rate.bytesPerSecond)
            usage();
        limitRate = *rate.bytesPerSecond;
        args.remove(i, 2);
    }
    double forS = 0;
    if (const qsizetype i = args.indexOf(QStringLiteral("--for")); i >= 0) {
        forS = args.value(i + 1).toDouble();
        if (forS <= 0)
            usage();
        args.remove(i, 2);
    }
    int connections = 0;
    if (const qsizetype i = args.indexOf(QStringLiteral("--connections")); i >= 0) {
        connections = args.value(i + 1).toInt();
        if (connections < 1)
            usage();
        args.remove(i, 2);
    }
    if (args.isEmpty())
        usage();
    const QString mode = args.takeFirst();
    QString url, path;
    int idleS = 0;
    if (mode == QLatin1String("download") && args.size() == 2) {
        url = args.at(0);
        path = args.at(1);
    } else if (mode == QLatin1String("idle") && (args.size() == 1 || args.size() == 3)) {
        idleS = args.at(0).toInt();
        if (args.size() == 3) {
            url = args.at(1);
            path = args.at(2);
        }
    } else {
        usage();
    }

    QTimer::singleShot(timeoutS * 1000, [timeoutS] {
        std::fprintf(stderr, "bench_driver: gave up after %d s\n", timeoutS);
        std::_Exit(2);
    });

    SystemServices system;
    ExitingMessages messages;
    const Services services = system.services();
    Main w(Services{services.files, services.clock, services.connection, messages, services.desktop,
                    services.settings, services.programs, services.reachability, nullptr,
                    services.moreConnections});

    if (limitRate >= 0)
        w.limitSpeed(limitRate);
    if (connections > 0) {
        QString error;
        if (!w.useConnections(connections, &error))
            std::fprintf(stderr, "bench_driver: --connections not kept: %s\n", qPrintable(error));
    }
    int connectionsMost = 0;
    QObject::connect(&w.transfer(), &Transfer::connectionsChanged, qApp,
                     [&connectionsMost](int open) { connectionsMost = std::max(connectionsMost, open); });

    LatenessProbe lateness;
    QElapsedTimer transferClock;
    QElapsedTimer okClock;
    double okCpu = 0;
    long okWakes = 0;

    const auto goIdle = [&] {
        // A short settle, so that the first paints and the completion's aftermath are over.
        QTimer::singleShot(500, [idleS] {
            // A text box that holds the focus blinks its cursor, which wakes the program.
            const QWidget *focus = QApplication::focusWidget();
            std::printf("ready focus=%s\n", focus ? focus->metaObject()->className() : "none");
            std::fflush(stdout);
            QTimer::singleShot(idleS * 1000, qApp, &QCoreApplication::quit);
        });
    };
    const auto done = [&] {
        const double seconds = double(transferClock.nsecsElapsed()) / 1e9;
        const double okSeconds = double(okClock.nsecsElapsed()) / 1e9;
        const double cpuSinceOk = cpuSeconds() - okCpu;
        const long wakesSinceOk = wakeUps() - okWakes;
        if (probe) {
            lateness.stop();
            lateness.print();
        }
        std::printf("transfer_s=%.3f ok_s=%.3f ok_cpu_s=%.3f ok_wakes=%ld connections_most=%d\n", seconds,
                    okSeconds, cpuSinceOk, wakesSinceOk, std::max(connectionsMost, 1));
        std::fflush(stdout);
        // The SHA-256 is computed beside the download and shown once the last byte is hashed:
        // the run ends there, so that the process's wall and CPU time hold the hash.
        const auto hashed = [&, completed = transferClock.nsecsElapsed()] {
            std::printf("digest_after_s=%.3f\n", double(transferClock.nsecsElapsed() - completed) / 1e9);
            std::fflush(stdout);
            if (idleS > 0)
                goIdle();
            else
                QCoreApplication::quit();
        };
        if (w.transfer().digests().sha256())
            hashed();
        else
            QObject::connect(&w.transfer(), &Transfer::digestsChecked, qApp, hashed);
    };

    std::unique_ptr<FirstPaint> painted;
    if (url.isEmpty()) {
        painted = std::make_unique<FirstPaint>(&w, goIdle);
    } else {
        painted = std::make_unique<FirstPaint>(&w, [&] {
            transferClock.start();
            // Connected after the window's own handler, so the completion is shown when this runs.
            QObject::connect(&w.transfer(), &Transfer::stateChanged, qApp, [done](Transfer::State state) {
                if (state == Transfer::State::Completed)
                    done();
            });
            type(w.Text1, url);
            click(w.Command1);
            frmSave *save = w.saveDialog();
            if (!save) {
                std::fprintf(stderr, "bench_driver: Download showed no save dialog\n");
                std::_Exit(4);
            }
            type(save->FilePath, path);
            okCpu = cpuSeconds();
            okWakes = wakeUps();
            okClock.start();
            click(save->Command1);
            if (save->prompt()) {
                std::fprintf(stderr, "bench_driver: %s exists already\n", qPrintable(path));
                std::_Exit(5);
            }
            // From here on the download runs. Armed earlier, the first firing waited for the
            // driver's own typing and clicks and the save dialog being made, and measured those.
            if (probe)
                lateness.start();
            if (forS > 0)
                QTimer::singleShot(int(forS * 1000), qApp, [&] {
                    std::printf("ok_s=%.3f ok_cpu_s=%.3f ok_wakes=%ld download_bytes=%lld\n",
                                double(okClock.nsecsElapsed()) / 1e9, cpuSeconds() - okCpu,
                                wakeUps() - okWakes, w.transfer().stored());
                    std::fflush(stdout);
                    std::_Exit(0);
                });
        });
    }
    w.show();
    return app.exec();
}
