// Stands in for the program beside a copy of the browser host in the end-to-end test: opens the
// main window with the handed link exactly as the program does, records what the save dialog
// proposes, saves there and waits for the download. Its report (no cookies) goes to
// FETCHMERE_PROBE_REPORTS/<pid>.json.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QTimer>

#include "app/BrowserHandover.h"
#include "app/Main.h"
#include "app/SystemServices.h"
#include "dialogs/frmSave.h"

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QDir reports(qEnvironmentVariable("FETCHMERE_PROBE_REPORTS"));
    QJsonObject report{{QStringLiteral("arguments"), QJsonValue::fromVariant(app.arguments().mid(1))}};
    auto finish = [&](int code) {
        QFile out(reports.filePath(QString::number(QCoreApplication::applicationPid()) + QStringLiteral(".json")));
        if (out.open(QIODevice::WriteOnly))
            out.write(QJsonDocument(report).toJson());
        return code;
    };
    const BrowserHandover::Parsed parsed = BrowserHandover::readStandardInput();
    if (!parsed.handover) {
        report.insert(QStringLiteral("refusal"), parsed.refusal);
        return finish(2);
    }
    SystemServices system;
    Main window(system.services());
    window.show();
    window.takeBrowserLink(*parsed.handover);
    report.insert(QStringLiteral("urlBox"), window.Text1->text());
    frmSave *save = window.saveDialog();
    if (!save)
        return finish(3);
    const QString proposed = QFileInfo(save->FilePath->text()).fileName();
    report.insert(QStringLiteral("proposedName"), proposed);
    const QString path = reports.filePath(QStringLiteral("saved-") + QString::number(QCoreApplication::applicationPid()));
    save->FilePath->setText(path);
    save->Command1_Click();
    QTimer poll;
    QTimer::singleShot(30000, &app, [&] { app.exit(4); });
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        const Transfer::State state = window.transfer().state();
        if (state == Transfer::State::Completed || state == Transfer::State::Failed)
            app.exit(state == Transfer::State::Completed ? 0 : 5);
    });
    poll.start(50);
    const int code = app.exec();
    report.insert(QStringLiteral("completed"), window.transfer().state() == Transfer::State::Completed);
    QFile saved(path);
    report.insert(QStringLiteral("savedBytes"), saved.open(QIODevice::ReadOnly) ? QString::fromUtf8(saved.readAll()) : QString());
    return finish(code);
}
