#include "dialogs/frmAbout.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "dialogs/AccessibleDialog.h"
#include "platform/ProgramStarter.h"
#include "platform/SettingsStore.h"
#include "platform/gui/FittedLayout.h"
#include "platform/gui/Messages.h"
#include "platform/gui/Twips.h"

namespace {

// The system-information program's full path.
const QString SysInfoKey = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO");
const QString SysInfoValue = QStringLiteral("PATH");
// The folder that holds it.
const QString SysInfoFolderKey = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location");
const QString SysInfoFolderValue = QStringLiteral("MSINFO");
const QString SysInfoProgram = QStringLiteral("/MSINFO32.EXE");

}

frmAbout::frmAbout(SettingsStore &store, ProgramStarter &starter, Messages &messages, QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_store(store),
      m_starter(starter),
      m_messages(messages)
{
    AccessibleDialog::install();
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("About"));
    // The client area opens at its designed place, not centred.
    Twips::place(this, 2340, 1935, 5730, 2820);

    lblTitle = new QLabel(tr("Quorvel Software Inc."), this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->setFont(Twips::tahoma(20.25));
    QPalette titlePalette = lblTitle->palette();
    titlePalette.setColor(QPalette::WindowText, QColor(0, 0, 0));
    lblTitle->setPalette(titlePalette);
    Twips::place(lblTitle, 360, 240, 3540, 495);
    FittedLayout::setAutoSized(lblTitle);
    // Where Tahoma is missing its stand-in may run wider; a title that would reach the buttons
    // is set smaller rather than cut, overlapped or pushing them aside.
    const int room = Twips::toPixels(4440 - 120) - lblTitle->x();
    QFont titleFont = lblTitle->font();
    while (FittedLayout::textRoom(lblTitle).width() > room && titleFont.pixelSize() > 8) {
        titleFont.setPixelSize(titleFont.pixelSize() - 1);
        lblTitle->setFont(titleFont);
    }

    Command1 = new QPushButton(tr("Ok"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setFont(Twips::tahoma(8.25));
    Twips::place(Command1, 4440, 120, 1215, 375);

    cmdSysInfo = new QPushButton(tr("&System Info..."), this);
    cmdSysInfo->setObjectName(QStringLiteral("cmdSysInfo"));
    cmdSysInfo->setFont(Twips::tahoma(8.25));
    Twips::place(cmdSysInfo, 4440, 600, 1245, 345);

    // Neither button is the default: Enter presses the one that has the focus.
    for (QPushButton *button : {Command1, cmdSysInfo}) {
        button->setAutoDefault(true);
        button->setDefault(false);
    }

    Text1 = new QPlainTextEdit(description(), this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setFont(Twips::tahoma(8.25));
    QPalette textPalette = Text1->palette();
    textPalette.setColor(QPalette::Text, QColor(0, 0, 128));
    Text1->setPalette(textPalette);
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Text1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Text1->setTabChangesFocus(true);
    Twips::place(Text1, 0, 1080, 5655, 1695);
    // Its scroll bars are off: the whole note shows, however long it is in the language in use.
    FittedLayout::setAutoSized(Text1);

    setFixedSize(FittedLayout::fit(this, size()));

    setTabOrder(cmdSysInfo, Command1);
    setTabOrder(Command1, Text1);
    cmdSysInfo->setFocus();

    connect(Command1, &QPushButton::clicked, this, &frmAbout::Command1_Click);
    connect(cmdSysInfo, &QPushButton::clicked, this, &frmAbout::cmdSysInfo_Click);
}

frmAbout::~frmAbout() = default;

QString frmAbout::description()
{
    return tr(
        "This is a simple demonstration of how to download binary files and display information "
        "pertaining to the download such as download speed, size, progress, estimated time left "
        "and etc. Fetchmere is a small example, and its source code is documented so that other "
        "programmers can learn from it. Thank you for downloading Fetchmere and reading its "
        "source. You may use and change the source code in your own programs and pass it on "
        "freely, as long as this note stays with it.\n");
}

void frmAbout::Command1_Click()
{
    close();
}

void frmAbout::cmdSysInfo_Click()
{
    StartSysInfo();
}

void frmAbout::StartSysInfo()
{
    QString SysInfoPath;
    bool noData = false;
    bool started = false;
    if (GetKeyValue(Registry::HKEY_LOCAL_MACHINE, SysInfoKey, SysInfoValue, SysInfoPath, &noData)) {
        started = m_starter.start(SysInfoPath);
    } else if (!noData
               && GetKeyValue(Registry::HKEY_LOCAL_MACHINE, SysInfoFolderKey, SysInfoFolderValue,
                              SysInfoPath, &noData)) {
        // Joined as they are: a folder ending in a slash gives two in a row, which still names it.
        const QString name = SysInfoPath + SysInfoProgram;
        started = m_starter.isFile(name) && m_starter.start(name);
    }
    if (!started)
        m_messages.show(this, tr("System Information Is Unavailable At This Time"));
}

bool frmAbout::GetKeyValue(quint32 KeyRoot, const QString &KeyName, const QString &SubKeyRef,
                           QString &KeyVal, bool *noData)
{
    if (noData)
        *noData = false;
    std::optional<SettingsStore::Value> value;
    if (m_store.openKey(KeyRoot, KeyName))
        value = m_store.queryValue(KeyRoot, KeyName, SubKeyRef);
    if (!value || value->data.size() > MaxValueBytes) {
        KeyVal.clear();
        return false;
    }
    if (value->data.isEmpty()) {
        if (noData)
            *noData = true;
        return false;
    }

    // A text stored with its terminating zero loses it; one stored without keeps its last byte.
    QByteArray kept = value->data;
    if (kept.endsWith('\0'))
        kept.chop(1);

    switch (value->type) {
    case Registry::REG_SZ:
        KeyVal = QString::fromLocal8Bit(kept);
        break;
    case Registry::REG_DWORD: {
        // Most significant byte first. The text stays as it is: nothing here reads it as a number.
        QString digits;
        for (qsizetype i = kept.size() - 1; i >= 0; --i)
            digits += QStringLiteral("%1").arg(uchar(kept.at(i)), 2, 16, QLatin1Char('0')).toUpper();
        KeyVal = QStringLiteral("&h") + digits;
        break;
    }
    default:
        break;
    }
    return true;
}
