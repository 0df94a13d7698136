// The sign-in dialog a download opens when its server asks for a password: what it shows, that
// it shows the server's words as text, and what its buttons do to the download.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/Main.h"
#include "common/ScriptedServer.h"
#include "common/TestFiles.h"
#include "common/TestServices.h"
#include "dialogs/SignInDialog.h"
#include "transfer/Response.h"
#include "ui/support_mainwindow.h"

namespace {

// In milliseconds. The waits that use it poll and go on as soon as their condition holds, so the
// full time passes only when a check is about to fail.
constexpr int Timeout = 20000;
// Markup and an entity that must stay as they are written.
const QByteArray Realm = "<b>Staff</b> &amp; friends";

// A password store held in memory, so that a row can offer one and then count what was kept.
class MemoryPasswords : public PasswordStore
{
public:
    bool available() const override { return true; }
    void find(const QString &key, Found found) override
    {
        // The answer comes from the event loop after find() has returned, so key and found are
        // captured by value. Only the this pointer is held, so the store must still exist when the
        // timer fires. kept is read at that moment, not when find() was called.
        QTimer::singleShot(1, [this, key, found] {
            found(kept.contains(key) ? std::optional<Credentials>(kept.value(key)) : std::nullopt);
        });
    }
    // Takes effect at once; a second store under the same key replaces the first.
    void store(const QString &key, const Credentials &credentials) override { kept.insert(key, credentials); }
    QHash<QString, Credentials> kept;
};

}

class TestSignInWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void signIn_data();
    void signIn();

private:
    QTemporaryDir m_home;
};

void TestSignInWindow::initTestCase()
{
    // No ~/.netrc of whoever runs the test takes part.
    qputenv("HOME", m_home.path().toLocal8Bit());
}

// Each row's list drives the loop in signIn(). With {"guess", "s3cret"} the first dialog is
// refused and the second succeeds; with an empty list the very first dialog is cancelled.
void TestSignInWindow::signIn_data()
{
    QTest::addColumn<QStringList>("passwords");  // typed into each dialog; past them: Cancel
    QTest::addColumn<bool>("store");             // a password store is there
    QTest::addColumn<bool>("completes");
    QTest::newRow("signed in") << QStringList{"s3cret"} << false << true;
    QTest::newRow("refused, asked again saying so, then signed in and remembered")
        << QStringList{"guess", "s3cret"} << true << true;
    QTest::newRow("cancelled") << QStringList{} << false << false;
}

void TestSignInWindow::signIn()
{
    QFETCH(QStringList, passwords);
    QFETCH(bool, store);
    QFETCH(bool, completes);

    ScriptedServer server;
    QVERIFY(server.start());
    const QByteArray body = TestFiles::pattern(4000, 2);
    // The one header value the server accepts. "Basic " is six characters, which is why mid(6)
    // further down leaves just the encoded credentials.
    const QByteArray right = "Basic " + QByteArray("ann:s3cret").toBase64();
    // Every request is judged by itself: a missing Authorization field yields an empty value,
    // which differs from the right one and so gets the 401 as a wrong password does.
    server.setResponder([&](const QByteArray &request) {
        if (Response::FieldValues(request, "Authorization:").value(0) != right)
            return ScriptedServer::whole("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"" + Realm
                                         + "\"\r\nContent-Length: 0\r\n\r\n");
        return ScriptedServer::whole(ScriptedServer::response200(body));
    });
    TestServices services;
    // Declared before the window, so it is destroyed after it.
    MemoryPasswords memory;
    if (store)
        services.passwords = &memory;
    Main main(services.services());
    main.show();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.bin"));
    MainWindowDriver::startDownload(main, server.url(QStringLiteral("/f.bin")), path);

    // One pass more than there are passwords: the extra one is for Cancel. A row that completes
    // leaves the loop after its last password and never reaches it.
    for (int i = 0; i <= passwords.size(); ++i) {
        QTRY_VERIFY_WITH_TIMEOUT(main.signInDialog() && main.signInDialog()->isVisible(), Timeout);
        SignInDialog *dialog = main.signInDialog();
        QCOMPARE(dialog->parentWidget(), &main);
        QCOMPARE(dialog->windowModality(), Qt::WindowModal);
        QCOMPARE(dialog->lblAsks->text(), QStringLiteral("The server %1 asks for a password.").arg(server.hostName()));
        QCOMPARE(dialog->lblRealm->textFormat(), Qt::PlainText);
        QCOMPARE(dialog->lblRealm->text(), QStringLiteral("Realm: ") + QString::fromLatin1(Realm));
        QVERIFY(dialog->lblUnencrypted);
        // The refusal line exists only from the second dialog on, after a password was turned
        // down.
        QCOMPARE(dialog->lblRefused != nullptr, i > 0);
        QCOMPARE(dialog->chkRemember->isEnabled(), store);
        QCOMPARE(dialog->lblNoStore != nullptr, !store);
        QCOMPARE(dialog->txtPassword->echoMode(), QLineEdit::Password);
        QCOMPARE(dialog->lblPassword->buddy(), dialog->txtPassword);
        if (i == passwords.size()) {
            QTest::mouseClick(dialog->cmdCancel, Qt::LeftButton);
            break;
        }
        // The user name typed the first time is offered again.
        if (i == 0)
            QTest::keyClicks(dialog->txtUser, QStringLiteral("ann"));
        QCOMPARE(dialog->txtUser->text(), QStringLiteral("ann"));
        QTest::keyClicks(dialog->txtPassword, passwords[i]);
        dialog->chkRemember->setChecked(store);
        QTest::mouseClick(dialog->cmdOk, Qt::LeftButton);
        if (completes && i + 1 == passwords.size())
            break;
        // Waits for the refused dialog to be replaced or gone; otherwise the next pass could find
        // the old one still visible and type into it.
        QTRY_VERIFY_WITH_TIMEOUT(main.signInDialog() != dialog, Timeout);
    }

    if (completes) {
        QTRY_COMPARE_WITH_TIMEOUT(main.transfer().state(), Transfer::State::Completed, Timeout);
        QCOMPARE(TestFiles::readFile(path), body);
        // The header view tells that the request signed in, and shows nothing of the password.
        QVERIFY2(main.txtHead->toPlainText().contains(QStringLiteral("Authorization: Basic \u2022\u2022\u2022\u2022")),
                 qPrintable(main.txtHead->toPlainText()));
        // The Base64 form must not show either, as it decodes straight back to the user name and
        // password.
        QVERIFY(!main.txtHead->toPlainText().contains(QString::fromLatin1(right.mid(6))));
        QCOMPARE(memory.kept.size(), store ? 1 : 0);
        for (const Messages::Message &m : services.messages.log)
            QVERIFY(!m.text.contains(QStringLiteral("s3cret")));
    } else {
        // State and message are waited for one after the other, so the test doesn't depend on both
        // changing at once.
        QTRY_COMPARE_WITH_TIMEOUT(main.transfer().state(), Transfer::State::Failed, Timeout);
        QTRY_VERIFY_WITH_TIMEOUT(!services.messages.log.isEmpty(), Timeout);
        QCOMPARE(services.messages.log.last().text, QStringLiteral("Sign-in was cancelled."));
        QVERIFY(!QFile::exists(path));
    }
}

QTEST_MAIN(TestSignInWindow)
#include "tst_signinwindow.moc"
