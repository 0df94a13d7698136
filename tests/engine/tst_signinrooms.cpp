/*
 * Checks the parts of signing in from fixed tables, without a server or network. Challenge fields
 * go through AuthChallenge::Strongest(), and the chosen challenge goes to AuthAnswer, or to a
 * SignIn that counts the uses of a nonce. Separate tables check which .netrc entry is found for a
 * host and user, and when two URLs have the same origin. Each pair of a _data function and its
 * test shares column names, which must stay the same in both. The Digest tables pass in a fixed
 * client nonce so that whole answers can be compared, while SignIn makes its own.
 */
#include <QTest>

#include "transfer/AuthAnswer.h"
#include "transfer/AuthChallenge.h"
#include "transfer/NetrcFile.h"
#include "transfer/Origin.h"
#include "transfer/SignIn.h"

// Needed for a data column that holds Credentials.
Q_DECLARE_METATYPE(Credentials)

namespace {

// RFC 7616 §3.9.1's example.
const QByteArray Realm = "http-auth@example.org";
// The expected responses below are hashes over this nonce, the realm, the client nonce and the
// credentials, so changing one of them makes those responses wrong.
const QByteArray Nonce = "7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v";
const QByteArray Opaque = "FQhe/qaU925kfnzjCev0ciny7QMkPqMAFRtzCUYo5tdS";
const QByteArray ClientNonce = "f2/wE4q74E6zIJEtWaHKaf5wv/H5QzzpXusqGemxURZJ";
const Credentials Mufasa{QStringLiteral("Mufasa"), QStringLiteral("Circle of Life")};

// Builds a Digest challenge from the shared values. An empty algorithm or a false qop leaves that
// parameter out altogether, which is not the same as sending it empty. When qop is present it
// offers both auth and auth-int, so the code under test has to choose auth.
QByteArray digestChallenge(const QByteArray &algorithm, bool qop, bool stale = false)
{
    return "Digest realm=\"" + Realm + "\", " + (qop ? "qop=\"auth, auth-int\", " : "")
           + (algorithm.isEmpty() ? "" : "algorithm=" + algorithm + ", ") + "nonce=\"" + Nonce
           + "\", opaque=\"" + Opaque + "\"" + (stale ? ", stale=TRUE" : "");
}

}

class TestSignInRooms : public QObject
{
    Q_OBJECT
private slots:
    void answer_data();
    void answer();
    void refusedChallenge_data();
    void refusedChallenge();
    void nonceCount();
    void netrc_data();
    void netrc();
    void origin_data();
    void origin();
};

// What the field's values ask, and the Authorization that answers them, computed apart from the
// code (RFC 7616's own responses; the rest by Python's hashlib).
void TestSignInRooms::answer_data()
{
    QTest::addColumn<QList<QByteArray>>("fields");
    QTest::addColumn<Credentials>("credentials");
    QTest::addColumn<quint32>("nonceCount");
    QTest::addColumn<bool>("stale");
    QTest::addColumn<QByteArray>("expected");

    // Builds the expected field around a response computed elsewhere. The test compares whole byte
    // strings, so the order and quoting of the parameters count too.
    const auto digest = [](const QByteArray &algorithm, bool qop, quint32 nc, const QByteArray &response) {
        QByteArray d = "Digest username=\"Mufasa\", realm=\"" + Realm + "\", nonce=\"" + Nonce
                       + "\", uri=\"/dir/index.html\", algorithm=" + algorithm;
        // The count must have eight digits. The seven fixed zeros do for a single digit only, so 2
        // gives 00000002 but 10 would give nine digits.
        if (qop)
            d += ", qop=auth, nc=0000000" + QByteArray::number(nc);
        // A -sess algorithm hashes the client nonce into its key, so the server needs to be sent
        // it even without qop.
        if (qop || algorithm.endsWith("-sess"))
            d += ", cnonce=\"" + ClientNonce + "\"";
        return d + ", response=\"" + response + "\", opaque=\"" + Opaque + "\"";
    };
    const Credentials aladdin{QStringLiteral("Aladdin"), QStringLiteral("open sesame")};

    QTest::newRow("Basic") << QList<QByteArray>{"Basic realm=\"WallyWorld\""} << aladdin << 1u << false
                           << QByteArray("Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
    // The name and password are encoded as UTF-8 before base64, so "ü" goes in as the two bytes C3
    // BC. The server splits at the first colon, which leaves the later one to the password. The
    // scheme is written in lower case, as schemes are matched without regard to case.
    QTest::newRow("Basic in UTF-8, a colon in the password")
        << QList<QByteArray>{"basic realm=\"x\", charset=\"UTF-8\""}
        << Credentials{QStringLiteral("jürgen"), QStringLiteral("pä:ss")} << 1u << false
        << QByteArray("Basic asO8cmdlbjpww6Q6c3M=");
    QTest::newRow("Digest MD5, qop=auth (RFC 7616)")
        << QList<QByteArray>{digestChallenge("MD5", true)} << Mufasa << 1u << false
        << digest("MD5", true, 1, "8ca523f5e9506fed4657c9700eebdbec");
    QTest::newRow("Digest SHA-256, qop=auth (RFC 7616)")
        << QList<QByteArray>{digestChallenge("SHA-256", true)} << Mufasa << 1u << false
        << digest("SHA-256", true, 1, "753927fa0e85d155564e2e272a28d1802ca10daf4496794697cf8db5856cb6c1");
    // MD5 is the default, and the answer names it although the challenge did not. Without qop
    // there is neither a count nor a client nonce in the answer.
    QTest::newRow("Digest without algorithm or qop (RFC 2069)")
        << QList<QByteArray>{digestChallenge({}, false)} << Mufasa << 1u << false
        << digest("MD5", false, 1, "7b2cc3b30e75b4777ea31027084363fd");
    QTest::newRow("Digest SHA-256 without qop")
        << QList<QByteArray>{digestChallenge("SHA-256", false)} << Mufasa << 1u << false
        << digest("SHA-256", false, 1, "a1306b0595a6c7fe96c448631fb5cfbd5107bd1fe1da729d978dd7446b812363");
    QTest::newRow("Digest MD5-sess, second use of the nonce")
        << QList<QByteArray>{digestChallenge("MD5-sess", true)} << Mufasa << 2u << false
        << digest("MD5-sess", true, 2, "6914b51e16f9459d9abc967ad41c4599");
    // The algorithm is recognised in any case and answered in its usual spelling.
    QTest::newRow("Digest SHA-256-sess, second use of the nonce")
        << QList<QByteArray>{digestChallenge("sha-256-SESS", true)} << Mufasa << 2u << false
        << digest("SHA-256-sess", true, 2, "6bb0010aa4bdf46422a798c509ea32e256f27bd37de5cc3bdf8ed51e1d77d650");
    // The stale flag is only reported and does not enter the hash, so the response equals that of
    // the first MD5 row.
    QTest::newRow("stale=true read")
        << QList<QByteArray>{digestChallenge("MD5", true, true)} << Mufasa << 1u << true
        << digest("MD5", true, 1, "8ca523f5e9506fed4657c9700eebdbec");
    // Commas separate both challenges and their parameters, so the parser has to see where a new
    // scheme begins. The strongest challenge stands last here, so taking the first one would fail.
    QTest::newRow("two challenges in one field, SHA-256 taken over MD5 and Basic")
        << QList<QByteArray>{"Basic realm=\"b\", " + digestChallenge("MD5", true) + ", "
                             + digestChallenge("SHA-256", true)}
        << Mufasa << 1u << false
        << digest("SHA-256", true, 1, "753927fa0e85d155564e2e272a28d1802ca10daf4496794697cf8db5856cb6c1");
    QTest::newRow("Digest in a later field taken over Basic")
        << QList<QByteArray>{"Basic realm=\"b\"", digestChallenge("MD5", true)} << Mufasa << 1u << false
        << digest("MD5", true, 1, "8ca523f5e9506fed4657c9700eebdbec");
    // The token after Negotiate ends in "==", which must not be read as a parameter without a
    // value. Neither scheme is supported, and they must not keep Basic from being used.
    QTest::newRow("an unknown scheme with token68 beside Basic")
        << QList<QByteArray>{"Negotiate abc==, NTLM", "Basic realm=\"x\""} << aladdin << 1u << false
        << QByteArray("Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
    // The broken parameter costs the field its complete SHA-256 challenge too. Otherwise Digest
    // would win over the Basic of the next field.
    QTest::newRow("a malformed field dropped, the next one answered")
        << QList<QByteArray>{digestChallenge("SHA-256", true) + ", realm=\"unclosed", "Basic realm=\"x\""}
        << aladdin << 1u << false << QByteArray("Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
}

// Chooses a challenge, then answers it by its scheme. The method and path are fixed because the
// Digest responses in the table were computed for GET and /dir/index.html.
void TestSignInRooms::answer()
{
    QFETCH(QList<QByteArray>, fields);
    QFETCH(Credentials, credentials);
    QFETCH(quint32, nonceCount);
    QFETCH(bool, stale);
    QFETCH(QByteArray, expected);

    const AuthChallenge::Choice choice = AuthChallenge::Strongest(fields);
    // Checked first, as the lines below dereference the challenge.
    QVERIFY(choice.challenge);
    QCOMPARE(choice.challenge->stale, stale);
    const QByteArray got = choice.challenge->scheme == AuthChallenge::Scheme::Basic
        ? AuthAnswer::Basic(credentials)
        : AuthAnswer::Digest(*choice.challenge, credentials, "GET", "/dir/index.html", nonceCount, ClientNonce);
    QCOMPARE(got, expected);
}

// Two results are told apart when nothing can be answered: a field that breaks the syntax sets
// malformed, and a well-formed challenge of an unsupported kind is named in unsupported.
void TestSignInRooms::refusedChallenge_data()
{
    QTest::addColumn<QList<QByteArray>>("fields");
    QTest::addColumn<bool>("malformed");
    QTest::addColumn<QByteArray>("unsupported");

    QTest::newRow("unknown scheme named") << QList<QByteArray>{"NTLM"} << false << QByteArray("NTLM");
    QTest::newRow("the first unknown named") << QList<QByteArray>{"Negotiate, Bearer realm=\"api\""} << false
                                             << QByteArray("Negotiate");
    // The name includes the algorithm, since Digest itself is supported.
    QTest::newRow("Digest with an algorithm not known")
        << QList<QByteArray>{digestChallenge("SHA-512-256", true)} << false << QByteArray("Digest SHA-512-256");
    // Only auth can be answered, so a challenge that offers auth-int alone is reported with its
    // qop.
    QTest::newRow("Digest offering auth-int alone")
        << QList<QByteArray>{"Digest realm=\"r\", nonce=\"n\", qop=\"auth-int\""} << false
        << QByteArray("Digest qop=auth-int");
    QTest::newRow("unterminated quote") << QList<QByteArray>{"Basic realm=\"x"} << true << QByteArray();
    QTest::newRow("parameter without value") << QList<QByteArray>{"Digest realm=, nonce=\"n\""} << true << QByteArray();
    QTest::newRow("a parameter twice") << QList<QByteArray>{"Digest realm=\"a\", realm=\"b\", nonce=\"n\""} << true
                                       << QByteArray();
    // This one is well-formed text, but without a nonce no Digest answer can be computed, so it
    // counts as malformed.
    QTest::newRow("Digest without nonce") << QList<QByteArray>{"Digest realm=\"r\", qop=\"auth\""} << true
                                          << QByteArray();
    QTest::newRow("no scheme") << QList<QByteArray>{"=\"x\""} << true << QByteArray();
    // An empty field holds no challenge, so it is neither malformed nor unsupported.
    QTest::newRow("empty field") << QList<QByteArray>{""} << false << QByteArray();
}

void TestSignInRooms::refusedChallenge()
{
    QFETCH(QList<QByteArray>, fields);
    QFETCH(bool, malformed);
    QFETCH(QByteArray, unsupported);

    const AuthChallenge::Choice choice = AuthChallenge::Strongest(fields);
    QVERIFY(!choice.challenge);
    QCOMPARE(choice.malformed, malformed);
    QCOMPARE(choice.unsupported, unsupported);
}

// Each request with one nonce counts on; a stale nonce's replacement counts from one with a
// client nonce of its own.
void TestSignInRooms::nonceCount()
{
    const auto choice = AuthChallenge::Strongest({digestChallenge("MD5", true)});
    SignIn signIn(Origin::Of(QStringLiteral("http://h/")), *choice.challenge, Mufasa);
    QVERIFY(signIn.nextAnswer("GET", "/a").contains("nc=00000001"));
    const QByteArray second = signIn.nextAnswer("GET", "/a");
    QVERIFY(second.contains("nc=00000002"));
    // These 14 answers use up counts 3 to 16. The next is the 17th, written 00000011, which shows
    // that the count is hexadecimal: in decimal it would end in 17.
    for (int i = 3; i <= 16; ++i)
        signIn.nextAnswer("GET", "/a");
    QVERIFY(signIn.nextAnswer("GET", "/a").contains("nc=00000011"));

    // The copy keeps realm, algorithm and qop, so only the nonce and the stale flag differ when
    // the sign-in is renewed.
    AuthChallenge::Challenge fresh = *choice.challenge;
    fresh.nonce = "another";
    fresh.stale = true;
    signIn.renew(fresh);
    const QByteArray renewed = signIn.nextAnswer("GET", "/a");
    QVERIFY(renewed.contains("nc=00000001"));
    QVERIFY(renewed.contains("nonce=\"another\""));
    // Cuts out the client nonce: 8 is the length of cnonce=" with its quote, and the value runs to
    // the next quote.
    const auto cnonceOf = [](const QByteArray &field) {
        const qsizetype at = field.indexOf("cnonce=\"") + 8;
        return field.mid(at, field.indexOf('"', at) - at);
    };
    QCOMPARE(cnonceOf(renewed).size(), 32);
    // A renewed sign-in must not carry on with the client nonce used for the old nonce.
    QVERIFY(cnonceOf(renewed) != cnonceOf(second));

    // A user name with a line break cannot go into the quoted field; Basic's base64 can.
    const Credentials broken{QStringLiteral("a\r\nX-Injected: 1"), QStringLiteral("p")};
    // An empty result is how Digest() reports that it cannot answer.
    QVERIFY(AuthAnswer::Digest(*choice.challenge, broken, "GET", "/", 1, ClientNonce).isEmpty());
    QVERIFY(!AuthAnswer::Basic(broken).contains('\n'));
    // Quotes in what the server or user gave stay inside their quoted strings.
    const Credentials quoted{QStringLiteral("say \"hi\\"), QStringLiteral("p")};
    QVERIFY(AuthAnswer::Digest(*choice.challenge, quoted, "GET", "/", 1, ClientNonce)
                .startsWith("Digest username=\"say \\\"hi\\\\\", "));
}

void TestSignInRooms::netrc_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("login");     // null: nothing found
    QTest::addColumn<QString>("password");

    // As the file holds it, bob's password is "b 2\"x" in quotes. The quotes keep the space in it,
    // and the backslash makes the inner quote part of the password, giving b 2"x.
    const QByteArray two = "machine one.example login ann password a1\n"
                           "machine two.example\n  login bob\n  password \"b 2\\\"x\"\n"
                           "default login anonymous password guest\n";
    QTest::newRow("first machine") << two << "one.example" << QString() << "ann" << "a1";
    QTest::newRow("host in another case, entry on several lines, quoted password")
        << two << "TWO.example" << QString() << "bob" << "b 2\"x";
    QTest::newRow("default for another host") << two << "three.example" << QString() << "anonymous" << "guest";
    // Neither the entry of the machine nor the default has the login eve, so nothing is found. A
    // password must not be used for another user than the one in the URL.
    QTest::newRow("the URL's user must be the login") << two << "one.example" << "eve" << QString() << QString();
    QTest::newRow("the URL's user matching") << two << "one.example" << "ann" << "ann" << "a1";
    QTest::newRow("no default, no machine") << QByteArray("machine a login x password y") << "b" << QString()
                                            << QString() << QString();
    // A macro runs to the next blank line, so the machine entry inside it is text of the macro.
    // Were the comment or the macro read as entries, their logins would be found before the real
    // one.
    QTest::newRow("comments, account and a macro skipped")
        << QByteArray("# machine h login no password no\n"
                      "macdef init\nmachine h login macro password macro\n\n"
                      "machine h account acct login yes password ok # trailing\n")
        << "h" << QString() << "yes" << "ok";
    // The first entry for the host decides, even without a password. The complete second entry is
    // not tried.
    QTest::newRow("an entry without password gives nothing")
        << QByteArray("machine h login x\nmachine h login y password z") << "h" << QString() << QString() << QString();
}

void TestSignInRooms::netrc()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, host);
    QFETCH(QString, user);
    QFETCH(QString, login);
    QFETCH(QString, password);

    const auto found = NetrcFile::Parse(file).find(host, user);
    // A null login in the table means that no entry may be found. A login written in the table is
    // never null, so the row then expects one.
    QCOMPARE(found.has_value(), !login.isNull());
    if (found) {
        QCOMPARE(found->user, login);
        QCOMPARE(found->password, password);
    }
}

// An origin is the scheme, host and port. The rows change one of them at a time, or only how it is
// written.
void TestSignInRooms::origin_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("same");

    QTest::newRow("same, other path") << "http://h.example/a" << "http://h.example/b?c" << true;
    // Port 80 is implied by http, and the case of the host does not count.
    QTest::newRow("the scheme's port written") << "http://h.example/a" << "http://H.Example:80/b" << true;
    QTest::newRow("user info is no part of it") << "https://u:p@h.example/" << "https://h.example:443/" << true;
    // The host with "ü" and its ASCII form name the same host, so they have to compare equal.
    QTest::newRow("IDNA form") << "http://bücher.example/" << "http://xn--bcher-kva.example/" << true;
    QTest::newRow("another host") << "http://h.example/" << "http://evil.example/" << false;
    QTest::newRow("a subdomain") << "http://h.example/" << "http://a.h.example/" << false;
    QTest::newRow("another port") << "http://h.example/" << "http://h.example:8080/" << false;
    QTest::newRow("http to https") << "http://h.example/" << "https://h.example/" << false;
    // Host and port agree here, as https implies 443, so the scheme alone has to make the
    // difference.
    QTest::newRow("https to http on 443") << "https://h.example/" << "http://h.example:443/" << false;
    // Two identical URLs still do not count as the same, because an ftp URL has no valid origin.
    QTest::newRow("not http") << "ftp://h.example/" << "ftp://h.example/" << false;
}

void TestSignInRooms::origin()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, same);

    const Origin a = Origin::Of(first);
    const Origin b = Origin::Of(second);
    // Validity is part of the result, so two invalid origins never pass as equal, whatever the
    // comparison itself says.
    QCOMPARE(a.isValid() && b.isValid() && a == b, same);
}

QTEST_GUILESS_MAIN(TestSignInRooms)
#include "tst_signinrooms.moc"
