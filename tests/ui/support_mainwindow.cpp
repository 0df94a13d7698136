/*
 * Operates the main window through its own widgets, each function building on the one above it:
 * start a download, answer the file-exists prompt, or answer it with Resume.
 */
#include "ui/support_mainwindow.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/Main.h"
#include "dialogs/frmExist.h"
#include "dialogs/frmSave.h"
#include "platform/gui/CommandButton.h"

namespace MainWindowDriver {

void startDownload(Main &main, const QString &url, const QString &path)
{
    main.Text1->setText(url);
    QTest::mouseClick(main.Command1, Qt::LeftButton);
    QVERIFY(main.saveDialog());
    main.saveDialog()->FilePath->setText(path);
    QTest::mouseClick(main.saveDialog()->Command1, Qt::LeftButton);
}

void downloadOver(Main &main, const QString &url, const QString &path, const QString &button)
{
    QVERIFY(QFile::exists(path));
    startDownload(main, url, path);
    // A failed QVERIFY in startDownload returns from that function alone, so the failure has to be
    // looked up here before the dialog is used.
    if (QTest::currentTestFailed())
        return;
    QVERIFY(main.saveDialog() && main.saveDialog()->prompt());
    QTest::mouseClick(main.saveDialog()->prompt()->findChild<CommandButton *>(button), Qt::LeftButton);
}

void resumeDownload(Main &main, const QString &url, const QString &path)
{
    downloadOver(main, url, path, QStringLiteral("Command2"));
}

}
