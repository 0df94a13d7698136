#include "ui/support_mainwindow.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/Main.h"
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

}
