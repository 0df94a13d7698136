#include "app/AccessibleNames.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "app/AccessibleValueLabel.h"
#include "app/Main.h"
#include "progress/PictureBox.h"

namespace AccessibleNames {

void apply(Main &window)
{
    // The caption asks a question; the box's name says what it holds. The buddy relates them.
    window.Label1->setBuddy(window.Text1);
    window.Text1->setAccessibleName(QObject::tr("URL"));
    // Each value's caption stays beside it as the label that relates to it.
    window.Label2->setBuddy(window.lblSize);
    window.Label3->setBuddy(window.lblRecieve);
    window.Label4->setBuddy(window.lblSpeed);
    window.Label5->setBuddy(window.lblRemaining);
    window.Label6->setBuddy(window.lblElapsed);
    AccessibleValueLabel::mark(window.lblSize, QObject::tr("Total size"));
    AccessibleValueLabel::mark(window.lblRecieve, QObject::tr("Received size"));
    AccessibleValueLabel::mark(window.lblSpeed, QObject::tr("Speed"));
    AccessibleValueLabel::mark(window.lblRemaining, QObject::tr("Time remaining"));
    AccessibleValueLabel::mark(window.lblElapsed, QObject::tr("Elapsed time"));
    window.Picture1->setAccessibleName(QObject::tr("Progress"));
    window.txtHead->setAccessibleName(QObject::tr("Response header"));
}

}
