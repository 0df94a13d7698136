#pragma once

#include <QDialog>

class QComboBox;
class QDialogButtonBox;
class QDoubleSpinBox;
class QRadioButton;

// Asks for the speed limit: none, or a value in kB/s or MB/s, thousands and millions of bytes a
// second as the window's speed figure counts them. It answers; the window applies the limit.
class frmLimitSpeed : public QDialog
{
    Q_OBJECT
public:
    // The most the dialog sets: what the settings keep, a 32-bit count of bytes a second.
    static constexpr qint64 MaxBytesPerSecond = 4'000'000'000;

    // Shows the limit in force, 0 for none.
    explicit frmLimitSpeed(qint64 bytesPerSecond, QWidget *parent = nullptr);

    // The limit chosen, 0 for none; the one shown at first while its figure is left as it was.
    qint64 bytesPerSecond() const;

    // "500 kB/s", "2.5 MB/s", in the window's language and its numbers.
    static QString rateText(qint64 bytesPerSecond);

    QRadioButton *optNoLimit;
    QRadioButton *optLimit;
    QDoubleSpinBox *txtRate;
    QComboBox *cboUnit;
    QDialogButtonBox *buttons;

private:
    qint64 m_shown = 0;  // the limit the dialog opened with
    double m_shownValue = 0;
    int m_shownUnit = 0;
};
