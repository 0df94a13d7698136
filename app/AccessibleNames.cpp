#include "app/AccessibleNames.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "app/AccessibleValueLabel.h"
#include "app/Main.h"
#include "progress/PictureBox.h"

namespace {

// The context this file's texts are translated in.
struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(AccessibleNames)
};

}

namespace AccessibleNames {

void apply(Main &window)
{
    // The caption asks a question; the box's name says what it holds. The buddy relates them.
    window.Label1->setBuddy(window.Text1);
    window.Text1->setAccessibleName(Texts::tr("URL"));
    // Each value's caption stays beside it as the label that relates to it.
    window.Label2->setBuddy(window.lblSize);
    window.Label3->setBuddy(window.lblRecieve);
    window.Label4->setBuddy(window.lblSpeed);
    window.Label5->setBuddy(window.lblRemaining);
    window.Label6->setBuddy(window.lblElapsed);
    AccessibleValueLabel::mark(window.lblSize, Texts::tr("Total size"));
    AccessibleValueLabel::mark(window.lblRecieve, Texts::tr("Received size"));
    AccessibleValueLabel::mark(window.lblSpeed, Texts::tr("Speed"));
    AccessibleValueLabel::mark(window.lblRemaining, Texts::tr("Time remaining"));
    AccessibleValueLabel::mark(window.lblElapsed, Texts::tr("Elapsed time"));
    window.Picture1->setAccessibleName(Texts::tr("Progress"));
    window.txtHead->setAccessibleName(Texts::tr("Response header"));
}

}
