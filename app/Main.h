#pragma once

#include <functional>

#include <QMainWindow>
#include <QPointer>

#include "app/BrowserHandover.h"
#include "app/Services.h"
#include "progress/ProgressTimers.h"
#include "transfer/Transfer.h"

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class PictureBox;
class frmAbout;
class frmLimitSpeed;
class frmSave;
class SignInDialog;

// The startup window: the URL box, the progress frame, the commands and the header view. Its
// commands call the transfer's verbs; what the transfer and the progress timers say, it shows.
class Main : public QMainWindow
{
    Q_OBJECT
public:
    // The heights Show Header switches between, in twips of the outer window.
    static constexpr int CompactHeight = 3150;
    static constexpr int HeaderHeight = 5940;
    static constexpr QLatin1StringView DefaultUrl{"http://www.quorvel.example/downloads/setup.exe"};
    static constexpr QLatin1StringView WebPage{"http://www.quorvel.example/"};

    explicit Main(const Services &services, QWidget *parent = nullptr);
    ~Main() override;

    const Transfer &transfer() const { return m_transfer; }
    ProgressTimers &timers() { return m_timers; }
    frmSave *saveDialog() const;
    frmAbout *aboutBox() const;
    // The sign-in dialog while a server or proxy asks for a password.
    SignInDialog *signInDialog() const;
    // The Limit Speed dialog while it is open.
    frmLimitSpeed *limitSpeedDialog() const;

    // The outer height in twips, and setting it; the window manager draws the title bar.
    int heightTwips() const;
    void setHeightTwips(int twips);

    QLabel *Label1;
    QLineEdit *Text1;
    QGroupBox *Frame1;
    PictureBox *Picture1;
    QLabel *lblStatus;
    QLabel *Label2;
    QLabel *lblSize;
    QLabel *Label3;
    QLabel *lblRecieve;
    QLabel *Label4;
    QLabel *lblSpeed;
    QLabel *Label5;
    QLabel *lblRemaining;
    QLabel *Label6;
    QLabel *lblElapsed;
    QPushButton *Command1;
    QPushButton *cmdRun;
    QPushButton *Command2;
    QPushButton *Command3;
    QGroupBox *Frame2;
    QPlainTextEdit *txtHead;
    QLabel *lblSavedTo;  // where the completed file is, below the window's controls
    QLabel *lblSpeedLimit;  // the speed limit in force, beside it
    QLabel *lblConnections;  // how many connections carry the download, while more than one do
    QMenu *mnuFile;
    QAction *showheader;
    QAction *opencontainingfolder;  // the completed file, shown in its folder
    QAction *limitspeed;
    QAction *exit;
    QMenu *mnuAbout;
    QAction *aboutdownloader;
    QAction *QuorvelOnWeb;

    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void cmdRun_Click();
    void showheader_Click();
    void opencontainingfolder_Click();
    // Asks for the speed limit; the one chosen holds at once and is kept for the next windows.
    void limitspeed_Click();
    void exit_Click();
    void aboutdownloader_Click();
    void QuorvelOnWeb_Click();

    // The window's part of ending a transfer: the bar at 0 and Download enabled.
    void Reset();
    // A digest the file at the URL must hash to (from --checksum): checked while the URL box
    // holds that URL.
    void expectDigest(const QString &url, const Digest &digest);
    // The most bytes a second this window's downloads read, 0 for no limit: at once, also for
    // the download running. Not kept for the next windows (limitspeed_Click keeps it).
    void limitSpeed(qint64 bytesPerSecond);
    // The most connections this window's downloads use (from --connections): at once, and kept
    // as the number the next windows start with. False, with why in *error, when it could not be
    // kept; it holds in this window all the same.
    bool useConnections(int count, QString *error);
    // Continues the partial file at the path from the address it keeps, as Resume does, without
    // the save dialog; refused with a message (false) when it keeps none or is complete.
    bool continuePart(const QString &path);
    // A link handed over by the browser: put in the URL box and downloaded as Download does,
    // with the browser's name for the file proposed, and its referrer and cookies sent to the
    // link's origin while the box holds that URL.
    void takeBrowserLink(const BrowserHandover &handover);

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildControls();
    void buildMenus();
    void buildSavedLine();
    // The completed file's place on the saved line; an empty path clears it.
    void showSavedPlace(const QString &path);
    void fitSavedLine();
    void showSpeedLimit();
    void showConnections();
    // The accepted answer's header, with the proxy it came through and the sign-in it carried,
    // and after it the header of each connection added beside the first.
    void showHeader();
    void fitTexts();
    void stretchControls();
    int clientHeightFor(int twips) const;
    void Load();
    void Winsock_Close();
    void onSaveChosen(const QString &path, Transfer::Mode mode);
    void onStateChanged(Transfer::State state);
    void onFailed(const Transfer::Failure &failure);
    void askSignIn(const Transfer::SignInRequest &request);
    void askAboutNewVersion();
    void showTexts();
    void showWaiting();
    void showStatus(const QString &text, const QString &more = QString());
    void showBar();
    static QString connectingText(const QString &host, int attempt);
    void showConnecting(const QString &host, int attempt);
    void showRefusedAnswer();
    static QString partGoneText();
    void paintBar(int percent);
    void reportFailure(const QString &text, const QString &title);
    std::function<void()> resetUnlessRestarted();
    void showDigest();

    Services m_services;
    Transfer m_transfer;
    ProgressTimers m_timers;
    QString m_url;  // the URL that Download took, started once a path is chosen
    BrowserHandover m_handover;  // the browser's last link, in memory only
    bool m_urlHandedOver = false;  // m_url is the handover's: its name, referrer and cookies go with it
    QList<Digest> m_expectedDigests;  // what the file at m_url must hash to
    QString m_givenDigestUrl;
    std::optional<Digest> m_givenDigest;
    QString m_savedPath;  // the completed file, until another download starts
    QPointer<frmSave> m_save;
    QPointer<frmAbout> m_about;
    QPointer<SignInDialog> m_signIn;
    QPointer<frmLimitSpeed> m_limitSpeed;
    int m_compactGrowth = 0;  // pixels the buttons moved down to make room for taller texts
    int m_headerGrowth = 0;   // and the header view's bottom
    int m_fittedWidth = 0;    // the client width that shows every text: the least it may have
    QString m_headerShown;  // what showHeader() puts before the added connections' headers
    QByteArray m_extraHeadersShown;
    bool m_connectingShown = false;  // the status line says that a wait's attempt connects
    QTimer *m_waitTick = nullptr;
    unsigned m_downloadsStarted = 0;  // tells a box's answer whether its download is still the one shown
};
