#include "app/Main.h"

#include <QAction>
#include <QTimer>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QUrl>

#include <utility>

#include "app/AccessibleNames.h"
#include "app/DesktopReport.h"
#include "app/FileManager.h"
#include "app/Helpers.h"
#include "app/ConnectionsSetting.h"
#include "app/SpeedLimitSetting.h"
#include "app/UrlDrops.h"
#include "dialogs/SignInDialog.h"
#include "dialogs/SaveProposal.h"
#include "dialogs/frmAbout.h"
#include "dialogs/frmLimitSpeed.h"
#include "dialogs/frmSave.h"
#include "platform/gui/CommandButton.h"
#include "platform/gui/FittedLayout.h"
#include "platform/gui/Frame.h"
#include "platform/gui/Desktop.h"
#include "platform/gui/Messages.h"
#include "platform/gui/Twips.h"
#include "progress/DrawProgress.h"
#include "progress/PictureBox.h"
#include "progress/SizeTexts.h"
#include "progress/WaitingText.h"
#include "transfer/ExpectedDigest.h"
#include "transfer/PartialFile.h"
#include "transfer/Request.h"
#include "transfer/TypedUrl.h"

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
        FittedLayout::setAutoSized(l);
    return l;
}

QPushButton *button(QWidget *parent, const QString &text, int left, int top, int width, int height)
{
    auto *b = new CommandButton(text, parent);
    Twips::place(b, left, top, width, height);
    return b;
}

}

Main::Main(const Services &services, QWidget *parent)
    : QMainWindow(parent)
    , m_services(services)
    , m_transfer(services.files, services.clock, services.connection)
    , m_timers(m_transfer)
{
    m_transfer.setReachability(services.reachability);
    m_transfer.setPasswordStore(services.passwords);
    if (services.moreConnections)
        m_transfer.setConnectionFactory(services.moreConnections);
    setWindowTitle(tr("Quorvel Software Fetchmere"));
    setFont(Twips::tahoma());
    buildControls();
    buildMenus();
    buildSavedLine();
    limitSpeed(SpeedLimitSetting::read(services.settings));
    m_transfer.setMostConnections(ConnectionsSetting::read(services.settings));
    AccessibleNames::apply(*this);
    auto *drops = new UrlDrops(this, Text1, services.files);
    // Queued: the drop ends before the download begins.
    connect(drops, &UrlDrops::partDropped, this, &Main::continuePart, Qt::QueuedConnection);
    // Before the window's own handlers: a box they open is no sign that the user is at the program.
    new DesktopReport(m_transfer, *this, services.desktop);

    connect(Command1, &QPushButton::clicked, this, &Main::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Main::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &Main::Command3_Click);
    connect(cmdRun, &QPushButton::clicked, this, &Main::cmdRun_Click);

    connect(&m_transfer, &Transfer::headerReceived, this, [this](const QByteArray &header) {
        m_headerShown = QString::fromLatin1(header);
        // Where the answer came from is part of reading it: a proxy may have spoken for the server.
        if (const QString proxy = m_services.connection.proxyName(); !proxy.isEmpty())
            m_headerShown += QLatin1Char('\n') + tr("(Through the proxy %1, from %2.)").arg(proxy, m_services.connection.proxySource());
        // The request's sign-in, its credentials hidden.
        if (const QString signIn = m_transfer.signInShown(); !signIn.isEmpty())
            m_headerShown += QStringLiteral("\n\n") + signIn;
        showHeader();
        if (std::exchange(m_connectingShown, false))
            showBar();
        // The figures are this answer's from now on, not the last download's.
        m_timers.showAnswer();
        m_timers.wake();
    });
    // Every hop's header shows, also when the download then fails at a later one.
    connect(&m_transfer, &Transfer::redirected, this, [this](const QString &url, const QByteArray &headers) {
        m_headerShown.clear();
        txtHead->setPlainText(QString::fromLatin1(headers));
        if (m_connectingShown)
            showConnecting(QUrl(url).host(), m_transfer.retry().attempt);
    });
    connect(&m_transfer, &Transfer::attemptBegun, this, [this](int attempt) {
        if (m_transfer.state() == Transfer::State::Connecting)
            showConnecting(QUrl(m_transfer.target().FullURL).host(), attempt);
    });
    connect(&m_transfer, &Transfer::progressed, &m_timers, &ProgressTimers::wake);
    connect(&m_transfer, &Transfer::peerClosed, this, &Main::Winsock_Close);
    connect(&m_transfer, &Transfer::stateChanged, this, &Main::onStateChanged);
    connect(&m_transfer, &Transfer::stateChanged, this, &Main::showConnections);
    connect(&m_transfer, &Transfer::connectionsChanged, this, &Main::showConnections);
    // Only a header that arrived rewrites the view: what the user selected or scrolled to stays.
    // None left is a new download's start, whose own header replaces the last one's as ever.
    connect(&m_transfer, &Transfer::connectionsChanged, this, [this] {
        const QByteArray &added = m_transfer.extraHeaders();
        if (!m_headerShown.isEmpty() && !added.isEmpty() && added != m_extraHeadersShown)
            showHeader();
    });
    connect(&m_transfer, &Transfer::failed, this, &Main::onFailed);
    connect(&m_transfer, &Transfer::failed, this, &Main::showRefusedAnswer);
    connect(&m_transfer, &Transfer::digestsChecked, this, &Main::showDigest);
    connect(&m_transfer, &Transfer::signInNeeded, this, &Main::askSignIn);
    // Queued: the new version's bytes go on arriving while the question is open.
    connect(&m_transfer, &Transfer::serverFileChanged, this, &Main::askAboutNewVersion,
            Qt::QueuedConnection);

    // The countdown to the next attempt, while the transfer waits.
    m_waitTick = new QTimer(this);
    m_waitTick->setInterval(250);
    connect(m_waitTick, &QTimer::timeout, this, &Main::showWaiting);

    connect(&m_timers, &ProgressTimers::textsChanged, this, &Main::showTexts);
    connect(&m_timers, &ProgressTimers::percentChanged, this, &Main::paintBar);
    connect(&m_timers, &ProgressTimers::running, this, [this] {
        Command1->setEnabled(true);
        cmdRun->setEnabled(false);
    });

    fitTexts();
    Load();
}

Main::~Main() = default;

frmSave *Main::saveDialog() const
{
    return m_save;
}

frmAbout *Main::aboutBox() const
{
    return m_about;
}

SignInDialog *Main::signInDialog() const
{
    return m_signIn;
}

void Main::askSignIn(const Transfer::SignInRequest &request)
{
    // A dialog still open belongs to a sign-in no longer asked for: closing it cancels nothing.
    if (m_signIn) {
        m_signIn->disconnect(this);
        m_signIn->close();
    }
    m_signIn = new SignInDialog(request, this);
    connect(m_signIn, &SignInDialog::signedIn, this, [this](const Credentials &credentials, bool remember) {
        m_transfer.signIn(credentials, remember);
    });
    connect(m_signIn, &QDialog::rejected, this, [this] { m_transfer.cancelSignIn(); });
    m_signIn->open();
}

void Main::buildControls()
{
    auto *client = new QWidget(this);
    setCentralWidget(client);

    Label1 = label(client, tr("Enter the url in which the file is located:"), 0, 0, 2835, 195, true);
    Text1 = new QLineEdit(QString(DefaultUrl), client);
    Twips::place(Text1, 0, 240, 5055, 285);

    Frame1 = new Frame(tr("&File Download Progress"), client);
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

    Label2 = label(Frame1, tr("Total Size:"), 120, 600, 750, 195, true);
    lblSize = label(Frame1, QString(), 960, 600, 735, 255, false);
    Label3 = label(Frame1, tr("Recieved Size:"), 1800, 600, 1050, 195, true);
    lblRecieve = label(Frame1, QString(), 2880, 600, 735, 255, false);
    Label4 = label(Frame1, tr("Speed:"), 3720, 600, 510, 195, true);
    lblSpeed = label(Frame1, QString(), 4320, 600, 615, 255, false);
    Label5 = label(Frame1, tr("Time Remaining:"), 120, 960, 1170, 195, true);
    lblRemaining = label(Frame1, QString(), 1320, 960, 1215, 255, false);
    Label6 = label(Frame1, tr("Elapsed Time:"), 2640, 960, 990, 195, true);
    lblElapsed = label(Frame1, QString(), 3720, 960, 1215, 255, false);
    for (QLabel *value : {lblSize, lblRecieve, lblSpeed, lblRemaining, lblElapsed})
        value->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    Command1 = button(client, tr("&Download"), 0, 2040, 1215, 375);
    cmdRun = button(client, tr("&Run"), 1200, 2040, 1215, 375);
    cmdRun->setEnabled(false);
    Command2 = button(client, tr("&Pause"), 2880, 2040, 1095, 375);
    Command3 = button(client, tr("&Stop"), 3960, 2040, 1095, 375);

    Frame2 = new QGroupBox(client);
    Twips::place(Frame2, 0, 2520, 5055, 2655);
    txtHead = new QPlainTextEdit(Frame2);
    Twips::place(txtHead, 120, 240, 4815, 2295);
    // What the server said, to read, select and copy: a scroll bar where it is longer than the
    // view, and Tab goes on to the next control.
    txtHead->setReadOnly(true);
    txtHead->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    txtHead->setTabChangesFocus(true);
    txtHead->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    txtHead->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    setTabOrder(Command3, Command1);
    setTabOrder(Command1, Text1);
    setTabOrder(Text1, txtHead);
    setTabOrder(txtHead, Command2);
    setTabOrder(Command2, cmdRun);
    Command3->setFocus();
}

// Every caption and the widest figures fit in the font in use: the window grows to hold them.
void Main::fitTexts()
{
    const QList<ProgressTexts> widest = ProgressTimers::widestTexts();
    auto longest = [&widest](QString ProgressTexts::*field) {
        QStringList texts;
        for (const ProgressTexts &sample : widest)
            texts.append(sample.*field);
        return texts;
    };
    FittedLayout::setLongestTexts(lblSize, longest(&ProgressTexts::size));
    FittedLayout::setLongestTexts(lblRecieve, longest(&ProgressTexts::received));
    FittedLayout::setLongestTexts(lblSpeed, longest(&ProgressTexts::speed));
    FittedLayout::setLongestTexts(lblRemaining, longest(&ProgressTexts::remaining));
    FittedLayout::setLongestTexts(lblElapsed, longest(&ProgressTexts::elapsed));
    FittedLayout::setLongestTexts(lblStatus,
                                  QStringList{tr("Download Paused"), tr("Download Completed"), partGoneText(),
                                              connectingText(QUrl(QString(DefaultUrl)).host(), 99),
                                              tr("Download Completed, %1 verified").arg(QStringLiteral("SHA-512")),
                                              tr("Download Completed, matches the server's %1").arg(QStringLiteral("SHA-512"))}
                                      + WidestWaitingTexts());

    const int buttonsBottom = Twips::toPixels(2040 + 375);
    const QSize laidOut(Twips::toPixels(ClientWidth), Twips::toPixels(HeaderHeight - FrameTwips - MenuTwips));
    const QSize need = FittedLayout::fit(centralWidget(), laidOut);
    m_compactGrowth = Command1->geometry().bottom() + 1 - buttonsBottom;
    m_headerGrowth = need.height() - laidOut.height();
    m_fittedWidth = need.width();
    // The fitted size is the least: the window may grow, never shrink below what shows everything.
    setMinimumSize(need.width(), clientHeightFor(CompactHeight) + menuBar()->sizeHint().height()
                                     + statusBar()->sizeHint().height());
    resize(need.width(), height());
}

// A wider window widens the URL box, the progress frame with its bar and the header view; a
// taller one than the header height gives the header view the rest. The buttons keep their
// places from the left, Pause and Stop at the right edge as laid out.
void Main::stretchControls()
{
    QWidget *client = centralWidget();
    if (!client || m_fittedWidth == 0)
        return;
    const QSize given(std::max(client->width(), m_fittedWidth), 0);
    FittedLayout::fit(client, QSize(Twips::toPixels(ClientWidth), Twips::toPixels(HeaderHeight - FrameTwips - MenuTwips)),
                      given);
    const int wider = std::max(0, client->width() - m_fittedWidth);
    for (QPushButton *right : {Command2, Command3})
        right->move(right->x() + wider, right->y());
    const int headerBottom = clientHeightFor(HeaderHeight);
    const int taller = std::max(0, client->height() - headerBottom);
    if (taller > 0) {
        Frame2->resize(Frame2->width(), Frame2->height() + taller);
        txtHead->resize(txtHead->width(), txtHead->height() + taller);
    }
    // Below the compact window the header view is out of sight: the keys do not go there.
    const bool headerShown = client->height() > Frame2->y() + txtHead->y();
    txtHead->setFocusPolicy(headerShown ? Qt::StrongFocus : Qt::NoFocus);
    if (!headerShown && txtHead->hasFocus())
        focusNextChild();
}

void Main::buildMenus()
{
    mnuFile = menuBar()->addMenu(tr("&File"));
    showheader = mnuFile->addAction(tr("&Show Header"));
    opencontainingfolder = mnuFile->addAction(tr("Open &Containing Folder"));
    opencontainingfolder->setEnabled(false);
    limitspeed = mnuFile->addAction(tr("&Limit Speed…"));
    mnuFile->addSeparator();
    exit = mnuFile->addAction(tr("E&xit"));
    mnuAbout = menuBar()->addMenu(tr("&About"));
    aboutdownloader = mnuAbout->addAction(tr("&About Downloader"));
    QuorvelOnWeb = mnuAbout->addAction(tr("&Quorvel Software Webpage"));
    connect(showheader, &QAction::triggered, this, &Main::showheader_Click);
    connect(opencontainingfolder, &QAction::triggered, this, &Main::opencontainingfolder_Click);
    connect(limitspeed, &QAction::triggered, this, &Main::limitspeed_Click);
    connect(exit, &QAction::triggered, this, &Main::exit_Click);
    connect(aboutdownloader, &QAction::triggered, this, &Main::aboutdownloader_Click);
    connect(QuorvelOnWeb, &QAction::triggered, this, &Main::QuorvelOnWeb_Click);
}

// A line of its own below the described controls, so that they keep their places: the window
// is taller by its height.
void Main::buildSavedLine()
{
    lblSavedTo = new QLabel(this);
    lblSavedTo->setTextFormat(Qt::PlainText);
    lblSavedTo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblSavedTo->setMinimumHeight(lblSavedTo->fontMetrics().height());
    lblSavedTo->setMinimumWidth(0);
    lblSavedTo->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    statusBar()->setSizeGripEnabled(false);
    statusBar()->addWidget(lblSavedTo, 1);
    lblSpeedLimit = new QLabel(this);
    lblSpeedLimit->setTextFormat(Qt::PlainText);
    lblSpeedLimit->hide();
    lblConnections = new QLabel(this);
    lblConnections->setTextFormat(Qt::PlainText);
    // Set apart from the speed limit beside it, or from the window's edge.
    lblConnections->setContentsMargins(0, 0, lblConnections->fontMetrics().averageCharWidth(), 0);
    lblConnections->hide();
    statusBar()->addPermanentWidget(lblConnections);
    statusBar()->addPermanentWidget(lblSpeedLimit);
}

void Main::showSavedPlace(const QString &path)
{
    m_savedPath = path;
    opencontainingfolder->setEnabled(!path.isEmpty());
    const QString text = path.isEmpty() ? QString() : tr("Saved to %1").arg(QDir::toNativeSeparators(path));
    // The whole path stays in the tip and in what a screen reader reads.
    lblSavedTo->setToolTip(text);
    lblSavedTo->setAccessibleName(text);
    fitSavedLine();
}

// Shortened in the middle, where a path says least, to the window's width.
void Main::fitSavedLine()
{
    const QFontMetrics metrics = lblSavedTo->fontMetrics();
    int limit = 0;
    for (const QLabel *beside : {lblConnections, lblSpeedLimit})
        limit += beside->isHidden() ? 0 : beside->sizeHint().width() + 2 * metrics.averageCharWidth();
    const int room = qMax(0, width() - 3 * metrics.averageCharWidth() - limit);
    lblSavedTo->setText(metrics.elidedText(lblSavedTo->toolTip(), Qt::ElideMiddle, room));
}

void Main::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    stretchControls();
    fitSavedLine();
}

void Main::Load()
{
    setHeightTwips(CompactHeight);
}

int Main::heightTwips() const
{
    return Twips::fromPixels(height() - menuBar()->sizeHint().height() - statusBar()->sizeHint().height())
           + FrameTwips + MenuTwips;
}

int Main::clientHeightFor(int twips) const
{
    // Taller texts push the buttons and the header view down by as much as they grew.
    return Twips::toPixels(twips - FrameTwips - MenuTwips) + (twips > CompactHeight ? m_headerGrowth : m_compactGrowth);
}

void Main::setHeightTwips(int twips)
{
    resize(width(), clientHeightFor(twips) + menuBar()->sizeHint().height() + statusBar()->sizeHint().height());
}

void Main::Reset()
{
    m_timers.reset();
    Command1->setEnabled(true);
}

void Main::reportFailure(const QString &text, const QString &title)
{
    m_services.messages.show(this, text, title, QMessageBox::Critical, resetUnlessRestarted());
}

// Reset waits for the box to be closed, by which time another download may have started: its
// counters and its Download button are not this one's to reset.
std::function<void()> Main::resetUnlessRestarted()
{
    return [this, download = m_downloadsStarted] {
        if (download == m_downloadsStarted)
            Reset();
    };
}

void Main::showTexts()
{
    const ProgressTexts &texts = m_timers.texts();
    lblSize->setText(texts.size);
    lblRecieve->setText(texts.received);
    lblSpeed->setText(texts.speed);
    lblRemaining->setText(texts.remaining);
    lblElapsed->setText(texts.elapsed);
}

// The one place that paints the bar.
void Main::paintBar(int percent)
{
    PROBas::DrawProgress(*Picture1, percent);
}

void Main::Command1_Click()
{
    const QString url = Text1->text().trimmed();
    if (url.isEmpty()) {
        m_services.messages.show(this, tr("Enter the URL of the file to download."), QString(),
                                 QMessageBox::Information);
        return;
    }
    // Spaces are sent as %20; other blanks and control characters are refused.
    if (!Request::IsValidUrl(TypedUrl::SpacesEncoded(url))) {
        m_services.messages.show(
            this, tr("The URL \"%1\" holds blanks or control characters and cannot be requested.").arg(url),
            tr("Invalid URL"), QMessageBox::Warning);
        return;
    }
    const TypedUrl::Reading reading = TypedUrl::Read(url);
    if (!reading.refusal.isEmpty()) {
        m_services.messages.show(this, reading.refusal, tr("Invalid URL"), QMessageBox::Warning);
        return;
    }
    const ExpectedDigest::Combined expected = ExpectedDigest::beforeConnecting(
        url, url == m_givenDigestUrl ? m_givenDigest : std::nullopt);
    if (!expected.error.isEmpty()) {
        m_services.messages.show(this, expected.error, tr("Invalid Digest"), QMessageBox::Warning);
        return;
    }
    // A transfer under way goes on until a new one actually starts (onSaveChosen): Cancel in
    // the dialog leaves it as it was.
    // The box keeps what was typed; the transfer gets the URL it stands for.
    m_url = reading.requestUrl;
    m_expectedDigests = expected.digests;
    m_urlHandedOver = !m_handover.url.isEmpty() && url == m_handover.url;
    // The fragment is not part of the file's name: it is never asked for.
    const QString fileName = m_urlHandedOver && !m_handover.fileName.isEmpty()
                                 ? m_handover.fileName
                                 : SaveProposal::fileName(url.left(url.indexOf(QLatin1Char('#'))));
    if (!m_save) {
        m_save = new frmSave(fileName, m_services.files, m_services.messages, this);
        connect(m_save, &frmSave::chosen, this, &Main::onSaveChosen);
        // The keys go to it at once, under any window manager.
        m_save->show();
        m_save->activateWindow();
    } else {
        // Open already: its proposed path stays as it is.
        m_save->setFileName(fileName);
        m_save->show();
        m_save->raise();
        m_save->activateWindow();
    }
}

void Main::onSaveChosen(const QString &path, Transfer::Mode mode)
{
    const Transfer::State before = m_transfer.state();
    // The engine ends a transfer still connected or paused first: none of its bytes reach the new file.
    // Counted before: a failure that start() already reports belongs to the new download.
    ++m_downloadsStarted;
    m_transfer.setBrowserLink(m_urlHandedOver ? BrowserLink(m_handover.url, m_handover.referrer, m_handover.cookie)
                                              : BrowserLink());
    if (!m_transfer.start(m_url, path, mode, m_expectedDigests)) {
        --m_downloadsStarted;
        return;
    }
    if (before == Transfer::State::Connecting || before == Transfer::State::Receiving
        || before == Transfer::State::Waiting || before == Transfer::State::Paused)
        Reset();
    m_timers.restartClock();
    showBar();
    showSavedPlace(QString());
    if (m_save)
        m_save->close();
}

void Main::Command2_Click()
{
    if (m_transfer.state() == Transfer::State::Paused) {
        // A file that is gone leaves the transfer paused; failed() has said so.
        if (m_transfer.continueDownload() && m_transfer.state() != Transfer::State::Completed) {
            Picture1->show();
            lblStatus->hide();
        }
        return;
    }
    if (!m_transfer.pause()) {
        if (m_transfer.cannotBeContinued())
            m_services.messages.show(this,
                                     tr("This download cannot be paused: the server sends the file without "
                                        "its length and gave no way to ask for the rest of this same file later."),
                                     tr("Cannot Pause"), QMessageBox::Information);
        return;
    }
    Picture1->hide();
    lblStatus->show();
    lblStatus->setText(tr("Download Paused"));
}

void Main::Command3_Click()
{
    const Transfer::State state = m_transfer.state();
    // Paused counts too: otherwise a paused download could never be ended.
    if (state != Transfer::State::Connecting && state != Transfer::State::Receiving
        && state != Transfer::State::Waiting && state != Transfer::State::Paused)
        return;
    m_transfer.stop();
    lblStatus->hide();
    Picture1->show();
    m_services.messages.show(this, tr("Transfer Aborted!"), tr("Aborted"), QMessageBox::Warning,
                             resetUnlessRestarted());
}

void Main::cmdRun_Click()
{
    // Only the file of a download that completed, and matched its digest where one was expected.
    if (m_transfer.state() != Transfer::State::Completed)
        return;
    const QString path = m_transfer.target().SavePath;
    // The desktop may answer after the window is gone.
    ummmmm::ShellOpen(m_services.desktop, this, path, [window = QPointer<Main>(this), path] {
        if (window)
            window->m_services.messages.show(
                window, tr("\"%1\" cannot be opened: no program is set up to open it.").arg(path),
                tr("Cannot Open File"), QMessageBox::Warning);
    });
}

void Main::opencontainingfolder_Click()
{
    if (m_savedPath.isEmpty())
        return;
    const QString folder = QFileInfo(m_savedPath).absolutePath();
    FileManager::showItem(m_savedPath, m_services.desktop, this, [window = QPointer<Main>(this), folder] {
        if (window)
            window->m_services.messages.show(
                window, tr("The folder \"%1\" cannot be opened: no program is set up to open it.").arg(folder),
                tr("Cannot Open Folder"), QMessageBox::Warning);
    });
}

void Main::showheader_Click()
{
    // A window made taller than the header height, or maximised, shows the header already: the
    // command makes it compact again.
    const bool header = height() - menuBar()->sizeHint().height() - statusBar()->sizeHint().height()
                        >= clientHeightFor(HeaderHeight);
    if (isMaximized() || isFullScreen())
        showNormal();
    setHeightTwips(header ? CompactHeight : HeaderHeight);
}

void Main::exit_Click()
{
    close();
}

void Main::aboutdownloader_Click()
{
    if (!m_about)
        m_about = new frmAbout(m_services.settings, m_services.programs, m_services.messages, this);
    m_about->show();
    m_about->raise();
    m_about->activateWindow();
}

void Main::QuorvelOnWeb_Click()
{
    ummmmm::ShellOpen(m_services.desktop, this, QString(WebPage));
}

void Main::Winsock_Close()
{
    PROBas::SetTopMost(this, false);
    m_timers.wake();
}

// While the transfer waits to try again, the status line says why and when, in place of the
// bar: words that a screen reader reads as they change, and nothing opened that asks for a click.
void Main::showWaiting()
{
    if (m_transfer.state() != Transfer::State::Waiting)
        return;
    const QString text = WaitingText(m_transfer.retry(), m_services.clock.seconds());
    if (lblStatus->text() != text)
        lblStatus->setText(text);
}

// Words in place of the bar, with more in the tip and for screen readers where given; a wait's
// countdown and its reason end.
void Main::showStatus(const QString &text, const QString &more)
{
    m_waitTick->stop();
    m_connectingShown = false;
    lblStatus->setToolTip(more);
    lblStatus->setAccessibleDescription(more);
    Picture1->hide();
    lblStatus->show();
    lblStatus->setText(text);
}

QString Main::connectingText(const QString &host, int attempt)
{
    return tr("Connecting to %1\u2026 (attempt %2)").arg(host).arg(attempt);
}

// A wait's attempt, until its header arrives: the connection and the request may take up to the
// stall limit, and the bar alone at 0 kB/s said nothing meanwhile.
void Main::showConnecting(const QString &host, int attempt)
{
    showStatus(connectingText(host, attempt), m_transfer.retry().why);
    m_connectingShown = true;
}

// An answer that ended the download shows in the header view, in place of the last download's.
void Main::showRefusedAnswer()
{
    const QByteArray &answer = m_transfer.answerHeader();
    if (m_transfer.state() != Transfer::State::Failed || answer.isEmpty() || answer == m_transfer.counters().HeaderText)
        return;
    txtHead->setPlainText(QString::fromLatin1(answer));
}

void Main::showBar()
{
    lblStatus->hide();
    lblStatus->setToolTip(QString());
    lblStatus->setAccessibleDescription(QString());
    Picture1->show();
}

QString Main::partGoneText()
{
    return tr("The file was removed or moved, so the download cannot continue.");
}

// The transfer decides that it is complete; the window shows it in these steps, in this order.
void Main::onStateChanged(Transfer::State state)
{
    // A failure, a stop or a new start leaves nothing for Run to open.
    cmdRun->setEnabled(state == Transfer::State::Completed);
    if (state != Transfer::State::Connecting && std::exchange(m_connectingShown, false) && state != Transfer::State::Waiting)
        showBar();
    if (state == Transfer::State::Failed)
        m_timers.showFailed();
    if (state == Transfer::State::Waiting) {
        Picture1->hide();
        lblStatus->show();
        lblStatus->setToolTip(m_transfer.retry().why);
        lblStatus->setAccessibleDescription(m_transfer.retry().why);
        showWaiting();
        m_waitTick->start();
        return;
    }
    if (m_waitTick->isActive()) {
        m_waitTick->stop();
        lblStatus->setToolTip(QString());
        lblStatus->setAccessibleDescription(QString());
        if (state == Transfer::State::Paused) {
            lblStatus->setText(tr("Download Paused"));
        } else {
            // The next attempt, or the end of the download: the bar again.
            lblStatus->hide();
            Picture1->show();
        }
    }
    if (state != Transfer::State::Completed)
        return;
    m_timers.finish();
    Command1->setEnabled(false);
    cmdRun->setEnabled(true);
    Picture1->hide();
    lblStatus->show();
    // Verified only against what the user gave; the server's own digest is said as the server's.
    const QStringList verified = m_transfer.digests().verified();
    const QStringList matchesServer = m_transfer.digests().matchesServer();
    if (!verified.isEmpty())
        lblStatus->setText(tr("Download Completed, %1 verified").arg(verified.join(QStringLiteral(", "))));
    else if (!matchesServer.isEmpty())
        lblStatus->setText(tr("Download Completed, matches the server's %1").arg(matchesServer.join(QStringLiteral(", "))));
    else
        lblStatus->setText(tr("Download Completed"));
    showSavedPlace(m_transfer.target().SavePath);
    Reset();
}

bool Main::continuePart(const QString &path)
{
    const PartialFile::Reading part = PartialFile::read(m_services.files, path);
    if (!part.refusal.isEmpty()) {
        m_services.messages.show(this, part.refusal, tr("Cannot Continue"), QMessageBox::Warning);
        return false;
    }
    const TypedUrl::Reading reading = TypedUrl::Read(part.originUrl);
    const Transfer::State state = m_transfer.state();
    if (state == Transfer::State::Connecting || state == Transfer::State::Receiving
        || state == Transfer::State::Paused) {
        m_transfer.stop();
        Reset();
    }
    if (m_save)
        m_save->close();
    Text1->setText(part.originUrl);
    m_timers.restartClock();
    m_url = reading.requestUrl;
    // A digest given for the file on the command line is given for this address.
    m_expectedDigests.clear();
    if (m_givenDigest && (m_givenDigestUrl == path || PartialFile::localPath(m_givenDigestUrl) == path))
        m_expectedDigests.append(*m_givenDigest);
    showBar();
    ++m_downloadsStarted;
    // A part from an earlier run has its address, not the browser's cookies.
    m_transfer.setBrowserLink(BrowserLink());
    return m_transfer.start(m_url, path, Transfer::Mode::Resume, m_expectedDigests);
}

void Main::limitSpeed(qint64 bytesPerSecond)
{
    m_transfer.setSpeedLimit(bytesPerSecond);
    showSpeedLimit();
}

bool Main::useConnections(int count, QString *error)
{
    m_transfer.setMostConnections(count);
    return ConnectionsSetting::write(m_services.settings, count, error);
}

// The status line says how many connections carry the download while it receives over several,
// also to a screen reader; over one it says nothing, as ever.
void Main::showConnections()
{
    const int count = m_transfer.state() == Transfer::State::Receiving ? m_transfer.connectionsOpen() : 0;
    const QString text = count > 1 ? tr("%n connections", nullptr, count) : QString();
    if (text == lblConnections->text())
        return;
    lblConnections->setText(text);
    lblConnections->setAccessibleName(text);
    lblConnections->setVisible(count > 1);
    fitSavedLine();
}

void Main::showHeader()
{
    QString text = m_headerShown;
    m_extraHeadersShown = m_transfer.extraHeaders();
    if (!m_extraHeadersShown.isEmpty())
        text += QStringLiteral("\n\n") + QString::fromLatin1(m_extraHeadersShown);
    txtHead->setPlainText(text);
}

// The status line says the limit while one is set, also to a screen reader.
void Main::showSpeedLimit()
{
    const qint64 rate = m_transfer.speedLimit();
    const QString text = rate > 0 ? tr("Limited to %1").arg(frmLimitSpeed::rateText(rate)) : QString();
    lblSpeedLimit->setText(text);
    lblSpeedLimit->setAccessibleName(text);
    lblSpeedLimit->setVisible(rate > 0);
    fitSavedLine();
}

void Main::limitspeed_Click()
{
    // One closing is deleted soon: a new one takes its place.
    if (!m_limitSpeed || !m_limitSpeed->isVisible()) {
        m_limitSpeed = new frmLimitSpeed(m_transfer.speedLimit(), this);
        m_limitSpeed->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_limitSpeed, &QDialog::accepted, this, [this, dialog = m_limitSpeed] {
            limitSpeed(dialog->bytesPerSecond());
            QString why;
            if (!SpeedLimitSetting::write(m_services.settings, m_transfer.speedLimit(), &why))
                m_services.messages.show(this, tr("The speed limit holds in this window, but it could not be kept for the next ones: %1").arg(why),
                                         tr("Cannot Keep the Speed Limit"), QMessageBox::Warning);
        });
    }
    m_limitSpeed->open();
    m_limitSpeed->raise();
    m_limitSpeed->activateWindow();
}

frmLimitSpeed *Main::limitSpeedDialog() const
{
    return m_limitSpeed;
}

void Main::takeBrowserLink(const BrowserHandover &handover)
{
    m_handover = handover;
    Text1->setText(handover.url);
    Command1_Click();
}

void Main::expectDigest(const QString &url, const Digest &digest)
{
    m_givenDigestUrl = url;
    m_givenDigest = digest;
}

// Below the header, where it can be selected and copied.
void Main::showDigest()
{
    if (const std::optional<Digest> sha256 = m_transfer.digests().sha256())
        txtHead->appendPlainText(QStringLiteral("\n%1: %2").arg(sha256->name(), QString::fromLatin1(sha256->hex())));
}

void Main::onFailed(const Transfer::Failure &failure)
{
    switch (failure.kind) {
    case Transfer::Failure::ResumeRefused:
        reportFailure(tr("Server did not accept resuming."), tr("No Resuming Support"));
        break;
    case Transfer::Failure::ServerError:
        // A proxy's own refusal of plain http arrives as an answer: the message says who answered.
        if (const QString proxy = m_services.connection.proxyName(); !proxy.isEmpty())
            reportFailure(tr("%1 (The answer came through the proxy %2, from %3.)")
                              .arg(failure.reason, proxy, m_services.connection.proxySource()),
                          tr("Download Failed"));
        else
            reportFailure(failure.reason, tr("Download Failed"));
        break;
    case Transfer::Failure::Cut:
        reportFailure(failure.reason, tr("Download Failed"));
        break;
    case Transfer::Failure::WriteFailed:
        reportFailure(tr("The file \"%1\" could not be written: %2").arg(failure.path, failure.reason),
                      tr("Cannot Save File"));
        break;
    case Transfer::Failure::Connection:
        reportFailure(tr("Could not connect to %1: %2").arg(failure.host, failure.reason),
                      tr("Connection Failed"));
        break;
    case Transfer::Failure::CannotOverwrite:
    case Transfer::Failure::CannotResume:
        if (m_save)
            m_save->refuseChoice(failure);
        break;
    case Transfer::Failure::CannotContinue:
        if (m_transfer.state() == Transfer::State::Failed) {
            // The wait's own attempt met the part gone: nobody pressed anything, so nothing opens
            // that asks for a click.
            showStatus(partGoneText(),
                       tr("The partly downloaded file \"%1\" was removed or moved, so the download cannot continue.")
                           .arg(failure.path));
            Reset();
            break;
        }
        m_services.messages.show(
            this, tr("The file \"%1\" is gone or cannot be read, so the download cannot continue.").arg(failure.path),
            tr("Cannot Continue"), QMessageBox::Warning);
        break;
    case Transfer::Failure::ChangedOnServer:
        reportFailure(tr("The file on the server has changed since this download started, so the part "
                         "already downloaded cannot be continued. \"%1\" was left as it is.")
                          .arg(failure.path),
                      tr("File Changed on Server"));
        break;
    case Transfer::Failure::FileAppeared:
        reportFailure(tr("A file named \"%1\" was made by another program or window after this download "
                         "was started. It was left as it is, and nothing was downloaded into it.")
                          .arg(failure.path),
                      tr("File Already Exists"));
        break;
    case Transfer::Failure::DigestMismatch:
        showStatus(tr("Download Failed: digest mismatch"));
        reportFailure(tr("%1\n\n\"%2\" was kept as downloaded.").arg(failure.reason, failure.path),
                      tr("Digest Mismatch"));
        break;
    case Transfer::Failure::NotEnoughSpace:
        reportFailure(tr("There is not enough free space for \"%1\": it needs %2, and %3 is free. "
                         "Nothing was written.")
                          .arg(failure.path, PROBas::FormatSize(failure.needed),
                               PROBas::FormatSize(failure.available)),
                      tr("Not Enough Space"));
        break;
    }
}

void Main::askAboutNewVersion()
{
    if (!m_transfer.newVersionWaiting())
        return;
    const Messages::Question question{
        tr("The file on the server has changed since this download started.\n\n"
           "Download it again from the start? The part already downloaded is replaced by "
           "the new version. Keep the part to leave the file as it is."),
        tr("File Changed on Server"), tr("Download Again"), tr("Keep the Part")};
    m_services.messages.ask(this, question, [this, download = m_downloadsStarted](bool again) {
        // Stopped, failed or started anew while the question was open: nothing is left to answer.
        if (download != m_downloadsStarted || !m_transfer.newVersionWaiting())
            return;
        if (again) {
            m_transfer.downloadNewVersion();
            return;
        }
        m_transfer.stop();
        Reset();
    });
}

void Main::closeEvent(QCloseEvent *event)
{
    m_transfer.stop();
    if (m_save)
        m_save->close();
    if (m_about)
        m_about->close();
    event->accept();
}
