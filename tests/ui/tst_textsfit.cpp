// Every caption and every figure of every window fits the room it is given, whatever the font,
// its size and the language: the text's advance in the widget's own font against the widget's
// rectangle, with the widest figures filled in. Run once as it is and once at QT_SCALE_FACTOR=2.
#include <cmath>

#include <QAbstractButton>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QFontDatabase>
#include <QLabel>
#include <QLocale>
#include <QStyleOptionButton>
#include <QTest>
#include <QTranslator>

#include "app/Main.h"
#include "common/MissingPeer.h"
#include "common/TestServices.h"
#include "dialogs/frmAbout.h"
#include "dialogs/frmExist.h"
#include "dialogs/frmSave.h"
#include "dialogs/SignInDialog.h"
#include "platform/gui/DesktopTextSize.h"
#include "platform/gui/FittedLayout.h"
#include "platform/gui/Twips.h"
#include "progress/SizeTexts.h"
#include "progress/WaitingText.h"

namespace {

QString withoutMnemonic(QString text)
{
    return text.replace(QLatin1String("&&"), QLatin1String("\x01")).remove(QLatin1Char('&'))
        .replace(QLatin1Char('\x01'), QLatin1Char('&'));
}

// What does not fit in the window, one line for each: empty when everything does.
QStringList misfits(QWidget *window, const QHash<QLabel *, QStringList> &figures = {})
{
    QStringList found;
    const QString where = window->metaObject()->className();
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        if (widget->window() != window)
            continue;
        const QFontMetrics metrics(widget->font());
        const QString name = where + QLatin1Char('.') + widget->objectName();
        // Whole inside its parent, not cut by a frame's or the window's edge; the insides of lists
        // and text boxes are their own.
        QWidget *parent = widget->parentWidget();
        const bool control = parent == window || qobject_cast<QGroupBox *>(parent)
                             || parent->metaObject() == &QWidget::staticMetaObject;
        if (control && !parent->rect().contains(widget->geometry()))
            found << QStringLiteral("%1 %2 lies outside its parent").arg(name).arg(QDebug::toString(widget->geometry()));
        if (auto *box = qobject_cast<QGroupBox *>(parent); box && !box->title().isEmpty()
            && widget->y() < QFontMetrics(box->font()).height())
            found << QStringLiteral("%1 runs into the caption \"%2\"").arg(name, box->title());
        if (auto *edit = qobject_cast<QPlainTextEdit *>(widget);
            edit && edit->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff && edit->verticalScrollBar()->maximum() > 0)
            found << QStringLiteral("%1 cuts its text").arg(name);
        if (auto *label = qobject_cast<QLabel *>(widget)) {
            if (label->text().isEmpty() && !figures.contains(label))
                continue;
            const QRect room = label->contentsRect();
            for (const QString &text : figures.value(label, {label->text()})) {
                if (metrics.horizontalAdvance(text) > room.width() || metrics.height() > room.height())
                    found << QStringLiteral("%1 \"%2\": %3x%4 in %5x%6")
                                 .arg(name, text)
                                 .arg(metrics.horizontalAdvance(text)).arg(metrics.height())
                                 .arg(room.width()).arg(room.height());
            }
        } else if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
            if (button->text().isEmpty())
                continue;
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = button->text();
            const QRect room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
            const QString text = withoutMnemonic(button->text());
            if (metrics.horizontalAdvance(text) > room.width() || metrics.height() > room.height())
                found << QStringLiteral("%1 \"%2\": %3x%4 in %5x%6")
                             .arg(name, text)
                             .arg(metrics.horizontalAdvance(text)).arg(metrics.height())
                             .arg(room.width()).arg(room.height());
        }
    }
    // No caption runs into the figure beside it; a label hidden meanwhile has no place to run into.
    const QList<QLabel *> labels = window->findChildren<QLabel *>();
    for (QLabel *a : labels) {
        for (QLabel *b : labels) {
            if (a < b && a->parentWidget() == b->parentWidget() && a->window() == window
                && !a->isHidden() && !b->isHidden()
                && a->geometry() != b->geometry() && a->geometry().intersects(b->geometry()))
                found << QStringLiteral("%1: \"%2\" overlaps \"%3\"").arg(where, a->text(), b->text());
        }
    }
    // Where a label was moved along for the texts before it, a caption's text ends at least a
    // space before it begins, or the two read as one word ("Time Remaining:00:00:34"); as laid
    // out, in the font laid out for, they stay where they were.
    for (QLabel *a : labels) {
        if (a->window() != window || a->text().isEmpty() || a->isHidden())
            continue;
        const QFontMetrics metrics(a->font());
        const int textEnd = a->x() + a->contentsRect().left() + metrics.horizontalAdvance(a->text());
        for (QLabel *b : labels) {
            if (b == a || b->parentWidget() != a->parentWidget() || b->x() <= a->x()
                || b->x() == FittedLayout::laidOut(b).x()
                || !(a->y() < b->y() + b->height() && b->y() < a->y() + a->height()))
                continue;
            if (b->x() + b->contentsRect().left() - textEnd < metrics.horizontalAdvance(QLatin1Char(' ')))
                found << QStringLiteral("%1: \"%2\" runs into the %3 beside it")
                             .arg(where, a->text(), b->objectName().isEmpty() ? QStringLiteral("label") : b->objectName());
        }
    }
    return found;
}

}

class TestTextsFit : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { m_applicationFont = QGuiApplication::font(); }
    void cleanup();
    void everyWindow_data();
    void everyWindow();
    void desktopTextSize_data();
    void desktopTextSize();
    void laidOutPlacesStayWhereTextsFit();

private:
    // What does not fit in any of the windows, made in the face and size chosen now; mainFont is
    // the main window's figures' font.
    static QStringList everyWindowMisfits(const QLocale &locale, QFont *mainFont);

    QTranslator m_translator;
    QFont m_applicationFont;
};

void TestTextsFit::cleanup()
{
    QCoreApplication::removeTranslator(&m_translator);
    QLocale::setDefault(QLocale::c());
    Twips::setFace(QString());
    QGuiApplication::setFont(m_applicationFont);
}

void TestTextsFit::everyWindow_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<double>("points");
    QTest::addColumn<QString>("language");
    for (const char *family : {"DejaVu Sans", "Liberation Sans", "Noto Sans"}) {
        for (double points : {9.0, 11.0, 14.0}) {
            for (const char *language : {"en", "de", "fr"})
                QTest::addRow("%s %g pt %s", family, points, language) << QString::fromLatin1(family) << points
                                                                        << QString::fromLatin1(language);
        }
    }
}

void TestTextsFit::everyWindow()
{
    QFETCH(QString, family);
    QFETCH(double, points);
    QFETCH(QString, language);
    if (!QFontDatabase::hasFamily(family))
        SKIP_WITHOUT_PEER(family + QStringLiteral(" is not installed"));
    const QLocale locale(language);
    QLocale::setDefault(locale);
    if (language != QLatin1String("en")) {
        QVERIFY(m_translator.load(locale, QStringLiteral("fetchmere"), QStringLiteral("_"), QStringLiteral(":/i18n")));
        QCoreApplication::installTranslator(&m_translator);
    }
    Twips::setFace(family, points);

    QFont used;
    const QStringList wrong = everyWindowMisfits(locale, &used);
    QCOMPARE(QFontInfo(used).family(), family);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
}

// The font a desktop gives the application, as its platform theme reads it (Plasma's kdeglobals,
// GTK's settings): its defaults leave the windows as laid out, a larger size asked for is taken.
void TestTextsFit::desktopTextSize_data()
{
    QTest::addColumn<QFont>("desktop");
    QTest::addColumn<double>("points");  // what the windows take for the laid-out 8.25
    QFont pixels(QStringLiteral("Noto Sans"));
    pixels.setPixelSize(20);
    QFont between(QStringLiteral("Cantarell"));
    between.setPointSizeF(11.5);
    QTest::newRow("Qt's own 9 pt") << QFont(QStringLiteral("Sans Serif"), 9) << 8.25;
    QTest::newRow("Plasma's 10 pt") << QFont(QStringLiteral("Noto Sans"), 10) << 8.25;
    QTest::newRow("GNOME's 11 pt") << QFont(QStringLiteral("Cantarell"), 11) << 8.25;
    QTest::newRow("11.5 pt") << between << 11.5;
    QTest::newRow("14 pt") << QFont(QStringLiteral("Noto Sans"), 14) << 14.0;
    QTest::newRow("20 px") << pixels << 15.0;
}

void TestTextsFit::desktopTextSize()
{
    QFETCH(QFont, desktop);
    QFETCH(double, points);
    const QString face = QFontInfo(Twips::tahoma()).family();
    QGuiApplication::setFont(desktop);
    DesktopTextSize::follow();

    QFont used;
    const QStringList wrong = everyWindowMisfits(QLocale::c(), &used);
    QCOMPARE(used.pixelSize(), int(std::lround(points * 96 / 72)));
    // The size is the desktop's, the face stays the one laid out for.
    QCOMPARE(QFontInfo(used).family(), face);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
}

QStringList TestTextsFit::everyWindowMisfits(const QLocale &locale, QFont *mainFont)
{
    TestServices services;
    Main main(services.services());
    *mainFont = main.lblSize->font();
    // The widest figures, as the program writes them in this language.
    const QString size = PROBas::FormatSize(qint64(1023.99 * 1024 * 1024 * 1024));
    QStringList speeds, clocks = {ConvertTime(999 * 3600 + 59 * 60 + 59), QStringLiteral("--:--:--")};
    for (const ProgressTexts &widest : ProgressTimers::widestTexts())
        speeds << widest.speed;
    if (!speeds.first().startsWith(QStringLiteral("99999") + locale.decimalPoint() + QStringLiteral("99 k")))
        return {QStringLiteral("the widest speed reads \"%1\"").arg(speeds.first())};
    const QHash<QLabel *, QStringList> figures{
        {main.lblSize, {size, ProgressTimers::tr("Unknown")}},
        {main.lblRecieve, {size}},
        {main.lblSpeed, speeds},
        {main.lblRemaining, clocks},
        {main.lblElapsed, clocks},
        {main.lblStatus, QStringList{Main::tr("Download Paused"), Main::tr("Download Completed")} + WidestWaitingTexts()}};
    main.show();
    main.setHeightTwips(Main::HeaderHeight);
    QCoreApplication::processEvents();
    QStringList wrong = misfits(&main, figures);
    // The compact window still shows the buttons whole.
    main.setHeightTwips(Main::CompactHeight);
    QCoreApplication::processEvents();
    if (main.Command1->geometry().bottom() >= main.centralWidget()->height())
        wrong << QStringLiteral("the buttons are cut at the compact height");

    frmSave save(QStringLiteral("setup.exe"), services.disk, services.messages);
    wrong << misfits(&save);
    frmExist prompt(save, services.messages);
    wrong << misfits(&prompt);
    frmAbout about(services.settings, services.programs, services.messages);
    about.show();
    QCoreApplication::processEvents();
    wrong << misfits(&about);
    // The sign-in dialog with every line it may show, the server's texts at their longest.
    for (const bool proxy : {false, true}) {
        Transfer::SignInRequest request;
        request.server = QStringLiteral("files.example.com:8443");
        request.realm = QString(80, QLatin1Char('W'));
        request.user = QStringLiteral("ann");
        request.refused = request.unencrypted = true;
        request.proxy = proxy;
        for (const bool canRemember : {false, true}) {
            request.canRemember = canRemember;
            SignInDialog signIn(request, &main);
            signIn.show();
            QCoreApplication::processEvents();
            wrong << misfits(&signIn);
        }
    }
    return wrong;
}

// In the font the windows were laid out for, at its size, the dialogs stay as laid out; the main
// window only grows wider for the widest figures, its rows where they were.
void TestTextsFit::laidOutPlacesStayWhereTextsFit()
{
    TestServices services;
    Main main(services.services());
    QVERIFY(main.width() > Twips::toPixels(5100));
    QCOMPARE(main.Frame1->y(), Twips::toPixels(600));
    QCOMPARE(main.Frame1->height(), Twips::toPixels(1335));
    QCOMPARE(main.Label2->pos(), QPoint(Twips::toPixels(120), Twips::toPixels(600)));
    QCOMPARE(main.Command1->geometry(), QRect(0, Twips::toPixels(2040), Twips::toPixels(1215), Twips::toPixels(375)));
    QCOMPARE(main.Frame2->y(), Twips::toPixels(2520));
    frmSave save(QStringLiteral("setup.exe"), services.disk, services.messages);
    QCOMPARE(save.size(), QSize(Twips::toPixels(3870), Twips::toPixels(5010)));
    frmExist prompt(save, services.messages);
    QCOMPARE(prompt.size(), QSize(Twips::toPixels(5055), Twips::toPixels(1260)));
}

QTEST_MAIN(TestTextsFit)
#include "tst_textsfit.moc"
