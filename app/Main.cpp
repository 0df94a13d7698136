#include "app/Main.h"

#include <QAction>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>

#include "app/AccessibleNames.h"
#include "app/Helpers.h"
#include "app/UrlDrops.h"
#include "dialogs/frmAbout.h"
#include "dialogs/frmSave.h"
#include "platform/gui/CommandButton.h"
#include "platform/gui/Frame.h"
#include "platform/gui/Messages.h"
#include "platform/gui/PaintPacer.h"
#include "platform/gui/Twips.h"
#include "progress/DrawProgress.h"
#include "progress/PictureBox.h"
#include "transfer/Request.h"

namespace {

// The window manager draws the title bar and borders (435 twips as laid out); the menu bar
// took 300 twips of the outer height.
constexpr int FrameTwips = 435;
constexpr int MenuTwips = 300;
constexpr int ClientWidth = 5100;

QLabel *label(QWidget *parent, const QString &text, int left, int top, int width, int height,
              bool autoSize)
{
    auto *l = new QLabel(text, parent);
    Twips::place(l, left, top, width, height);
    if (autoSize)
        l->adjustSize();
    return l;
}

QPushButton *button(QWidget *parent, const QString &text, int left, int top, int width, int height)
{
    auto *b = new CommandButton(text, parent);
    Twips::place(b, left, top, width, height);
    return b;
}

}

Main::Main(QWidget *parent)
    : QMainWindow(parent)
    , m_transfer(m_files, m_clock)
{
    setWindowTitle(QStringLiteral("Quorvel Software Fetchmere"));
    setFont(Twips::tahoma());
    buildControls();
    buildMenus();
    new PaintPacer(this);
    AccessibleNames::apply(*this);
    new UrlDrops(this, Text1);

    ProgressDisplay display;
    display.lblSize = lblSize;
    display.lblRecieve = lblRecieve;
    display.lblSpeed = lblSpeed;
    display.lblRemaining = lblRemaining;
    display.lblElapsed = lblElapsed;
    display.lblStatus = lblStatus;
    display.Picture1 = Picture1;
    display.Command1 = Command1;
    display.cmdRun = cmdRun;
    m_timers = new ProgressTimers(m_transfer, display, [this] { Reset(); }, this);

    connect(Command1, &QPushButton::clicked, this, &Main::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Main::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &Main::Command3_Click);
    connect(cmdRun, &QPushButton::clicked, this, &Main::cmdRun_Click);

    connect(&m_transfer, &Transfer::headerReceived, this, [this](const QByteArray &header) {
        txtHead->setPlainText(QString::fromLatin1(header));
        m_timers->wake();
    });
    // Connected after the transfer's own handler, so the chunk is stored when this runs.
    connect(&m_transfer.socket(), &Winsock::DataArrival, m_timers, &ProgressTimers::wake);
    connect(&m_transfer, &Transfer::alreadyComplete, m_timers, &ProgressTimers::wake);
    connect(&m_transfer, &Transfer::peerClosed, this, &Main::Winsock_Close);
    connect(&m_transfer, &Transfer::resumeRefused, this, [this] {
        Messages::show(this, QStringLiteral("Server did not accept resuming."),
                       QStringLiteral("No Resuming Support"), QMessageBox::Critical);
        Reset();
    });
    connect(&m_transfer, &Transfer::serverError, this, [this](const QString &message) {
        reportFailure(message, tr("Download Failed"));
    });
    connect(&m_transfer, &Transfer::writeFailed, this, [this](const QString &path, const QString &reason) {
        reportFailure(tr("The file \"%1\" could not be written: %2").arg(path, reason),
                      tr("Cannot Save File"));
    });
    connect(&m_transfer, &Transfer::connectionFailed, this, [this](const QString &reason) {
        reportFailure(tr("Could not connect to %1: %2").arg(m_transfer.Target.HostName, reason),
                      tr("Connection Failed"));
    });

    resize(Twips::toPixels(ClientWidth), height());
    Load();
}

Main::~Main()
{
    // The dialogs hold references to the transfer; they must not outlive it.
    delete m_save;
    delete m_about;
}

frmSave *Main::saveDialog() const
{
    return m_save;
}

frmAbout *Main::aboutBox() const
{
    return m_about;
}

void Main::buildControls()
{
    auto *client = new QWidget(this);
    setCentralWidget(client);

    Label1 = label(client, QStringLiteral("Enter the url in which the file is located:"), 0, 0, 2835, 195, true);
    Text1 = new QLineEdit(QString(DefaultUrl), client);
    Twips::place(Text1, 0, 240, 5055, 285);

    Frame1 = new Frame(QStringLiteral("&File Download Progress"), client);
    Twips::place(Frame1, 0, 600, 5055, 1335);
    Picture1 = new PictureBox(Frame1);
    Twips::place(Picture1, 120, 240, 4815, 255);
    lblStatus = new QLabel(Frame1);
    Twips::place(lblStatus, 120, 240, 4815, 255);
    lblStatus->setAlignment(Qt::AlignCenter);
    lblStatus->setFrameStyle(QFrame::Box | QFrame::Plain);
    lblStatus->setAutoFillBackground(true);
    lblStatus->setBackgroundRole(QPalette::Base);
    lblStatus->setForegroundRole(QPalette::Text);
    lblStatus->setTextFormat(Qt::PlainText);
    lblStatus->hide();

    Label2 = label(Frame1, QStringLiteral("Total Size:"), 120, 600, 750, 195, true);
    lblSize = label(Frame1, QString(), 960, 600, 735, 255, false);
    Label3 = label(Frame1, QStringLiteral("Recieved Size:"), 1800, 600, 1050, 195, true);
    lblRecieve = label(Frame1, QString(), 2880, 600, 735, 255, false);
    Label4 = label(Frame1, QStringLiteral("Speed:"), 3720, 600, 510, 195, true);
    lblSpeed = label(Frame1, QString(), 4320, 600, 615, 255, false);
    Label5 = label(Frame1, QStringLiteral("Time Remaining:"), 120, 960, 1170, 195, true);
    lblRemaining = label(Frame1, QString(), 1320, 960, 1215, 255, false);
    Label6 = label(Frame1, QStringLiteral("Elapsed Time:"), 2640, 960, 990, 195, true);
    lblElapsed = label(Frame1, QString(), 3720, 960, 1215, 255, false);
    for (QLabel *value : {lblSize, lblRecieve, lblSpeed, lblRemaining, lblElapsed})
        value->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    Command1 = button(client, QStringLiteral("&Download"), 0, 2040, 1215, 375);
    cmdRun = button(client, QStringLiteral("&Run"), 1200, 2040, 1215, 375);
    cmdRun->setEnabled(false);
    Command2 = button(client, QStringLiteral("&Pause"), 2880, 2040, 1095, 375);
    Command3 = button(client, QStringLiteral("&Stop"), 3960, 2040, 1095, 375);

    Frame2 = new QGroupBox(client);
    Twips::place(Frame2, 0, 2520, 5055, 2655);
    txtHead = new QPlainTextEdit(Frame2);
    Twips::place(txtHead, 120, 240, 4815, 2295);
    txtHead->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    txtHead->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    setTabOrder(Command3, Command1);
    setTabOrder(Command1, Text1);
    setTabOrder(Text1, txtHead);
    setTabOrder(txtHead, Command2);
    setTabOrder(Command2, cmdRun);
    Command3->setFocus();
}

void Main::buildMenus()
{
    mnuFile = menuBar()->addMenu(QStringLiteral("&File"));
    showheader = mnuFile->addAction(QStringLiteral("&Show Header"));
    mnuFile->addSeparator();
    exit = mnuFile->addAction(QStringLiteral("E&xit"));
    mnuAbout = menuBar()->addMenu(QStringLiteral("&About"));
    aboutdownloader = mnuAbout->addAction(QStringLiteral("&About Downloader"));
    QuorvelOnWeb = mnuAbout->addAction(QStringLiteral("&Quorvel Software Webpage"));
    connect(showheader, &QAction::triggered, this, &Main::showheader_Click);
    connect(exit, &QAction::triggered, this, &Main::exit_Click);
    connect(aboutdownloader, &QAction::triggered, this, &Main::aboutdownloader_Click);
    connect(QuorvelOnWeb, &QAction::triggered, this, &Main::QuorvelOnWeb_Click);
}

void Main::Load()
{
    setHeightTwips(CompactHeight);
    m_transfer.Target.Resuming = false;
}

int Main::heightTwips() const
{
    return Twips::fromPixels(height() - menuBar()->sizeHint().height()) + FrameTwips + MenuTwips;
}

void Main::setHeightTwips(int twips)
{
    const int client = Twips::toPixels(twips - FrameTwips - MenuTwips);
    resize(width(), client + menuBar()->sizeHint().height());
}

void Main::Reset()
{
    m_transfer.Reset();
    PROBas::DrawProgress(*Picture1, 0);
    m_timers->barRepainted(0);
    Command1->setEnabled(true);
}

void Main::reportFailure(const QString &text, const QString &title)
{
    Messages::show(this, text, title, QMessageBox::Critical);
    Reset();
}

void Main::Command1_Click()
{
    const QString url = Text1->text().trimmed();
    if (url.isEmpty()) {
        Messages::show(this, tr("Enter the URL of the file to download."), QString(),
                       QMessageBox::Information);
        return;
    }
    if (!Request::IsValidUrl(url)) {
        Messages::show(this, tr("The URL \"%1\" holds blanks or control characters and cannot be requested.")
                                 .arg(url),
                       tr("Invalid URL"), QMessageBox::Warning);
        return;
    }
    // A transfer still connected or paused ends first: none of its bytes may reach the new file.
    if (m_transfer.socket().State() != Winsock::sckClosed || m_transfer.Counters.TotalSize > 0)
        Reset();
    ummmmm::DownloadTarget &t = m_transfer.Target;
    t.ElapsedHours = t.ElapsedMinutes = t.ElapsedSeconds = 0;
    m_transfer.StartUpdate(url);
    if (!m_save) {
        m_save = new frmSave(m_transfer);
        m_save->show();
    } else {
        m_save->show();
        m_save->raise();
        m_save->activateWindow();
    }
    lblStatus->hide();
    Picture1->show();
}

void Main::Command2_Click()
{
    TransferCounters &c = m_transfer.Counters;
    if (!(c.TotalSize > c.ReceivedPos))
        return;
    if (m_transfer.socket().State() > 0) {
        c.ChunkData.clear();
        c.StartTime = 0;
        c.HeaderText.clear();
        m_transfer.CloseSocket();
        Picture1->hide();
        lblStatus->show();
        lblStatus->setText(QStringLiteral("Download Paused"));
        return;
    }
    ummmmm::DownloadTarget &t = m_transfer.Target;
    const qint64 length = m_files.length(t.SavePath);
    if (length < 0) {
        // Nothing is created behind the user's back: the transfer stays paused.
        Messages::show(this, tr("The file \"%1\" is gone or cannot be read, so the download cannot continue.")
                                 .arg(t.SavePath),
                       tr("Cannot Continue"), QMessageBox::Warning);
        return;
    }
    Picture1->show();
    lblStatus->hide();
    t.Resuming = true;
    t.ResumeOffset = length;
    m_transfer.ConnectToHost();
}

void Main::Command3_Click()
{
    if (!(m_transfer.socket().State() > 0))
        return;
    m_transfer.CloseSocket();
    Messages::show(this, QStringLiteral("Transfer Aborted!"), QStringLiteral("Aborted"),
                   QMessageBox::Warning);
    Reset();
}

void Main::cmdRun_Click()
{
    ummmmm::ShellOpen(this, m_transfer.Target.SavePath);
}

void Main::showheader_Click()
{
    setHeightTwips(heightTwips() == HeaderHeight ? CompactHeight : HeaderHeight);
}

void Main::exit_Click()
{
    close();
}

void Main::aboutdownloader_Click()
{
    if (!m_about)
        m_about = new frmAbout();
    m_about->show();
    m_about->raise();
    m_about->activateWindow();
}

void Main::QuorvelOnWeb_Click()
{
    ummmmm::ShellOpen(this, QString(WebPage));
}

void Main::Winsock_Close()
{
    PROBas::SetTopMost(this, false);
    m_timers->wake();
}

void Main::closeEvent(QCloseEvent *event)
{
    m_transfer.CloseSocket();
    if (m_save)
        m_save->close();
    if (m_about)
        m_about->close();
    m_transfer.CloseSocket();
    event->accept();
}
