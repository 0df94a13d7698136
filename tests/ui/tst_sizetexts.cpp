/*
 * Checks the texts for sizes and durations against tables, one row for each pair of locale and
 * value. QtTest calls init before every row, so the row's locale is already the default when the
 * formatter runs, and the result is compared with the row's "text" column. The default locale is
 * shared by the whole process, which is why it goes back to the system's after the last test.
 */
#include <QLocale>
#include <QTest>

#include "progress/SizeTexts.h"

// The texts follow the user's separators: each row names the locale it runs under.
class TestSizeTexts : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanupTestCase();
    void formatSize_data();
    void formatSize();
    void convertTime_data();
    void convertTime();
    void formatElapsed_data();
    void formatElapsed();
};

void TestSizeTexts::init()
{
    // Runs ahead of each row, so a data table added here needs a "locale" column too.
    QFETCH(QString, locale);
    QLocale::setDefault(QLocale(locale));
}

void TestSizeTexts::cleanupTestCase()
{
    QLocale::setDefault(QLocale::system());
}

void TestSizeTexts::formatSize_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("text");

    auto row = [](const char *locale, qint64 size, const char *text) {
        // Locale and value together keep the row names distinct, as the loop below repeats the
        // same values for each locale.
        QTest::addRow("%s %lld", locale, qlonglong(size)) << QString(locale) << size << QString(text);
    };
    for (const char *c : {"C", "en_US"}) {
        // Plain bytes run up to 1023. KB is size / 1024, up to and including 1024000. Above that
        // MB is size / 1024000, not / 1048576: 5368709120 / 1024000 = 5242.88. Thousands are
        // grouped in MB but not in KB.
        row(c, 0, "0 Bytes");
        row(c, 1, "1 Bytes");
        row(c, 1023, "1023 Bytes");
        row(c, 1024, "1.00 KB");
        row(c, 1025, "1.00 KB");
        row(c, 1152, "1.13 KB");  // 1.125: halves away from zero
        row(c, 1536, "1.50 KB");
        row(c, 1000000, "976.56 KB");
        row(c, 1023999, "1000.00 KB");
        row(c, 1024000, "1000.00 KB");
        row(c, 1024001, "1.00 MB");
        row(c, 1029120, "1.01 MB");  // 1.005 exactly
        row(c, 1048576, "1.02 MB");
        row(c, 1536000, "1.50 MB");
        row(c, 1024000000, "1,000.00 MB");
        row(c, 5368709120, "5,242.88 MB");  // 5 GiB
    }
    row("de_DE", 1023, "1023 Bytes");
    row("de_DE", 1024, "1,00 KB");
    row("de_DE", 1536, "1,50 KB");
    row("de_DE", 1024000, "1000,00 KB");
    row("de_DE", 1029120, "1,01 MB");
    row("de_DE", 1024000000, "1.000,00 MB");
}

void TestSizeTexts::formatSize()
{
    QFETCH(qint64, size);
    QTEST(PROBas::FormatSize(size), "text");
}

void TestSizeTexts::convertTime_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");

    auto row = [](const char *locale, qint64 seconds, const char *text) {
        QTest::addRow("%s %lld", locale, qlonglong(seconds)) << QString(locale) << seconds
                                                             << QString(text);
    };
    for (const char *c : {"C", "de_DE"}) {
        // Hours do not wrap into days: 360000 / 3600 shows as 100. A negative duration shows as
        // zero.
        row(c, 0, "00:00:00");
        row(c, 7, "00:00:07");
        row(c, 59, "00:00:59");
        row(c, 60, "00:01:00");
        row(c, 61, "00:01:01");
        row(c, 3599, "00:59:59");
        row(c, 3600, "01:00:00");
        row(c, 3725, "01:02:05");
        row(c, 86399, "23:59:59");
        row(c, 86400, "24:00:00");
        row(c, 360000, "100:00:00");
        row(c, -3, "00:00:00");
    }
    // 3725 = 1 * 3600 + 2 * 60 + 5; the Finnish separator is a dot.
    row("fi_FI", 3725, "01.02.05");
}

void TestSizeTexts::convertTime()
{
    QFETCH(qint64, seconds);
    QTEST(ConvertTime(seconds), "text");
}

void TestSizeTexts::formatElapsed_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("hours");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("text");

    auto row = [](const char *locale, int h, int m, int s, const char *text) {
        QTest::addRow("%s %d:%d:%d", locale, h, m, s) << QString(locale) << h << m << s
                                                      << QString(text);
    };
    for (const char *c : {"C", "de_DE"}) {
        // The parts arrive already split, and hours past 23 stay hours here as well.
        row(c, 0, 0, 0, "00:00:00");
        row(c, 0, 0, 59, "00:00:59");
        row(c, 0, 1, 5, "00:01:05");
        row(c, 1, 0, 0, "01:00:00");
        row(c, 23, 59, 59, "23:59:59");
        row(c, 24, 0, 0, "24:00:00");
        row(c, 100, 0, 0, "100:00:00");
    }
    row("fi_FI", 0, 1, 5, "00.01.05");
}

void TestSizeTexts::formatElapsed()
{
    QFETCH(int, hours);
    QFETCH(int, minutes);
    QFETCH(int, seconds);
    QTEST(FormatElapsed(hours, minutes, seconds), "text");
}

QTEST_GUILESS_MAIN(TestSizeTexts)
#include "tst_sizetexts.moc"
