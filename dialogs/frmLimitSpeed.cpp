#include "dialogs/frmLimitSpeed.h"

#include <cmath>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The units offered, in bytes a second.
constexpr double UnitBytes[] = {1e3, 1e6};

QString twoDecimals(double value)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(std::round(value * 100) / 100, 'g', 12);
}

}

frmLimitSpeed::frmLimitSpeed(qint64 bytesPerSecond, QWidget *parent)
    : QDialog(parent)
    , m_shown(qMax<qint64>(bytesPerSecond, 0))
{
    setWindowTitle(tr("Limit Speed"));
    optNoLimit = new QRadioButton(tr("&No limit"), this);
    optLimit = new QRadioButton(tr("&Limit to:"), this);
    txtRate = new QDoubleSpinBox(this);
    txtRate->setDecimals(2);
    txtRate->setRange(0.01, double(MaxBytesPerSecond) / UnitBytes[0]);
    txtRate->setAccessibleName(tr("Speed limit"));
    cboUnit = new QComboBox(this);
    cboUnit->addItem(tr("kB/s"));
    cboUnit->addItem(tr("MB/s"));
    cboUnit->setAccessibleName(tr("Unit"));
    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

    auto *limitRow = new QHBoxLayout;
    limitRow->addWidget(optLimit);
    limitRow->addWidget(txtRate, 1);
    limitRow->addWidget(cboUnit);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(optNoLimit);
    layout->addLayout(limitRow);
    layout->addSpacing(6);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    m_shownUnit = m_shown >= 1'000'000 ? 1 : 0;
    m_shownValue = m_shown > 0 ? double(m_shown) / UnitBytes[m_shownUnit] : 500;
    cboUnit->setCurrentIndex(m_shownUnit);
    txtRate->setValue(m_shownValue);
    m_shownValue = txtRate->value();  // as rounded to the box's decimals
    (m_shown > 0 ? optLimit : optNoLimit)->setChecked(true);
    txtRate->setEnabled(m_shown > 0);
    cboUnit->setEnabled(m_shown > 0);
    connect(optLimit, &QRadioButton::toggled, this, [this](bool on) {
        txtRate->setEnabled(on);
        cboUnit->setEnabled(on);
        if (on)
            txtRate->setFocus();
    });
    connect(cboUnit, &QComboBox::currentIndexChanged, this, [this] {
        txtRate->setMaximum(double(MaxBytesPerSecond) / UnitBytes[cboUnit->currentIndex()]);
    });
    txtRate->setMaximum(double(MaxBytesPerSecond) / UnitBytes[cboUnit->currentIndex()]);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    (m_shown > 0 ? static_cast<QWidget *>(txtRate) : optNoLimit)->setFocus();
}

qint64 frmLimitSpeed::bytesPerSecond() const
{
    if (optNoLimit->isChecked())
        return 0;
    // A limit from the command line keeps its exact figure unless another is typed.
    if (m_shown > 0 && cboUnit->currentIndex() == m_shownUnit && txtRate->value() == m_shownValue)
        return m_shown;
    const double bytes = txtRate->value() * UnitBytes[cboUnit->currentIndex()];
    return qBound<qint64>(1, qint64(std::llround(bytes)), MaxBytesPerSecond);
}

QString frmLimitSpeed::rateText(qint64 bytesPerSecond)
{
    if (bytesPerSecond >= 1'000'000)
        return tr("%1 MB/s").arg(twoDecimals(double(bytesPerSecond) / 1e6));
    return tr("%1 kB/s").arg(twoDecimals(double(bytesPerSecond) / 1e3));
}
