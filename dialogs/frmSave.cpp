#include "dialogs/frmSave.h"

#include <algorithm>

#include <QCloseEvent>
#include <QShowEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSortFilterProxyModel>
#include <QStorageInfo>
#include <QTreeView>

#include "dialogs/AccessibleDialog.h"
#include "dialogs/FileHelpers.h"
#include "dialogs/FolderIcons.h"
#include "dialogs/PathBox.h"
#include "dialogs/SavePath.h"
#include "dialogs/SaveProposal.h"
#include "dialogs/frmExist.h"
#include "platform/gui/CommandButton.h"
#include "platform/gui/FittedLayout.h"
#include "platform/gui/Messages.h"
#include "platform/gui/Twips.h"
#include "platform/gui/WindowPlacement.h"

namespace {

const QString Separator = QStringLiteral("/");

// Compares whole path components: "/home/user" is below "/home", but "/homework" is not, as it
// lacks the separator after the folder. The root needs its own test, because adding a separator to
// it would give "//", with which no clean path starts. Both paths are expected without a trailing
// separator, except the root itself.
bool isSameOrBelow(const QString &path, const QString &folder)
{
    return path == folder || folder == Separator || path.startsWith(folder + Separator);
}

}

// Shows one volume as a tree: the volume's root folder, everything below it, and the folders
// above it only as far as needed to reach it.
class FolderTreeFilter : public QSortFilterProxyModel
{
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    // The filter's answer depends on m_root, so rows already judged must be judged again when it
    // changes.
    void setVolume(const QString &rootPath)
    {
        m_root = rootPath;
        invalidateFilter();
    }

protected:
    // The second test keeps the ancestors, without which a proxy model could not reach the volume
    // at all. With the volume at "/mnt/usb", the rows "/mnt" and "/mnt/usb/music" pass, while
    // "/home" and "/mnt/disk" do not.
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override
    {
        const auto *files = static_cast<const QFileSystemModel *>(sourceModel());
        const QString path = files->filePath(files->index(row, 0, parent));
        return isSameOrBelow(path, m_root) || isSameOrBelow(m_root, path);
    }

private:
    QString m_root = Separator;
};

frmSave::frmSave(const QString &fileName, FileService &files, Messages &messages, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_files(files),
      m_messages(messages),
      m_fileName(fileName),
      m_icons(new FolderIcons)
{
    AccessibleDialog::install();
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Save File To...."));
    setFont(Twips::tahoma(8.25));
    const QSize laidOut(Twips::toPixels(3870), Twips::toPixels(5010));

    auto label = [this](const QString &name, const QString &caption, bool autoSized, int left,
                        int top, int width, int height) {
        auto *l = new QLabel(caption, this);
        l->setObjectName(name);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        Twips::place(l, left, top, width, height);
        if (autoSized)
            FittedLayout::setAutoSized(l);
        return l;
    };
    Label1 = label(QStringLiteral("Label1"), tr("Select Drive:"), false, 120, 120, 2055, 255);
    Label2 = label(QStringLiteral("Label2"), tr("Select Folder:"), false, 120, 720, 2055, 255);
    Label4 = label(QStringLiteral("Label4"), tr("Current Files:"), true, 120, 2640, 975, 195);
    Label3 = label(QStringLiteral("Label3"), tr("Location Path To File:"), true, 120, 3960, 1545, 195);

    Drive1 = new QComboBox(this);
    Drive1->setObjectName(QStringLiteral("Drive1"));
    Twips::place(Drive1, 120, 360, 3615, 315);

    m_folders = new QFileSystemModel(this);
    m_folders->setIconProvider(m_icons);
    m_folders->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    m_folders->setReadOnly(true);
    m_tree = new FolderTreeFilter(this);
    m_tree->setSourceModel(m_folders);
    m_tree->setSortCaseSensitivity(Qt::CaseInsensitive);
    m_tree->sort(0);
    Dir1 = new QTreeView(this);
    Dir1->setObjectName(QStringLiteral("Dir1"));
    Dir1->setModel(m_tree);
    Dir1->setHeaderHidden(true);
    for (int column = 1; column < m_folders->columnCount(); ++column)
        Dir1->hideColumn(column);
    Dir1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Dir1->setSelectionMode(QAbstractItemView::SingleSelection);
    Twips::place(Dir1, 120, 960, 3615, 1665);

    File1 = new QListWidget(this);
    File1->setObjectName(QStringLiteral("File1"));
    Twips::place(File1, 120, 2880, 3615, 1065);

    FilePath = m_pathBox = new PathBox(this);
    FilePath->setObjectName(QStringLiteral("FilePath"));
    Twips::place(FilePath, 120, 4200, 3615, 285);

    Command1 = new CommandButton(tr("&Ok"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Twips::place(Command1, 120, 4560, 1215, 375);
    Command2 = new CommandButton(tr("&Cancel"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Twips::place(Command2, 2400, 4560, 1335, 375);

    setFixedSize(FittedLayout::fit(this, laidOut));

    setTabOrder(Dir1, Drive1);
    setTabOrder(Drive1, FilePath);
    setTabOrder(FilePath, Command1);
    setTabOrder(Command1, Command2);
    setTabOrder(Command2, File1);

    fillDrives();
    const QString start = SaveProposal::folder();
    setVolume(QStorageInfo(start).rootPath());
    setFolder(start);

    // Folders are read in the background, and each one read moves the rows below it: the
    // proposed folder is kept in view as they arrive, until the user moves the view.
    connect(m_folders, &QFileSystemModel::directoryLoaded, this, [this](const QString &path) {
        if (m_followFolder && isSameOrBelow(m_folder, path))
            Dir1->scrollTo(Dir1->currentIndex(), QAbstractItemView::PositionAtCenter);
    });
    Dir1->viewport()->installEventFilter(this);
    Dir1->installEventFilter(this);
    Dir1->verticalScrollBar()->installEventFilter(this);
    connect(Dir1->verticalScrollBar(), &QAbstractSlider::actionTriggered, this, [this] { m_followFolder = false; });
    connect(Dir1, &QTreeView::expanded, this, [this] { m_followFolder = false; });
    connect(Dir1, &QTreeView::collapsed, this, [this] { m_followFolder = false; });
    connect(Drive1, &QComboBox::currentIndexChanged, this, &frmSave::Drive1_Change);
    connect(Dir1->selectionModel(), &QItemSelectionModel::currentChanged, this, &frmSave::onFolderPicked);
    connect(File1, &QListWidget::itemClicked, this, &frmSave::File1_Click);
    // Picking a file with the keys takes its name as a click does.
    connect(File1, &QListWidget::itemSelectionChanged, this, [this] {
        if (QListWidgetItem *item = File1->currentItem(); item && item->isSelected())
            File1_Click(item);
    });
    connect(Command1, &QPushButton::clicked, this, &frmSave::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &frmSave::Command2_Click);

    Dir1->setFocus();
    Load();
}

frmSave::~frmSave()
{
    // The model, a child, still asks for icons until it is gone.
    delete m_folders;
    // The model does not take ownership of its icon provider, so it has to be deleted here.
    delete m_icons;
}

// The mounted volumes that can hold a file, the root first.
void frmSave::fillDrives()
{
    QStringList roots;
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes()) {
        const QString root = volume.rootPath();
        // Files mounted over files and the kernel's own trees are no place to save to.
        if (!volume.isValid() || !volume.isReady() || !QFileInfo(root).isDir()
            || isSameOrBelow(root, QStringLiteral("/proc")) || isSameOrBelow(root, QStringLiteral("/sys"))
            || isSameOrBelow(root, QStringLiteral("/dev")))
            continue;
        // Several mounts can share one mount point, which should appear once.
        if (!roots.contains(root))
            roots += root;
    }
    // The proposed folder's volume is listed even if the tests above dropped it; otherwise
    // setVolume would find no entry for it and leave the box without a selection.
    const QString current = QStorageInfo(SaveProposal::folder()).rootPath();
    if (!current.isEmpty() && !roots.contains(current))
        roots += current;
    // The root sorts before everything else, the others by name without regard to case.
    std::sort(roots.begin(), roots.end(), [](const QString &a, const QString &b) {
        if ((a == Separator) != (b == Separator))
            return a == Separator;
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    // The first item added to an empty combo box becomes current, which must not count as the user
    // picking a drive.
    const QSignalBlocker blocker(Drive1);
    Drive1->clear();
    for (const QString &root : roots)
        Drive1->addItem(root, root);
}

// Points the drive box and the tree at one volume but leaves m_folder alone, so callers follow it
// with setFolder. A volume that is not in the list gives index -1, which clears the box's
// selection.
void frmSave::setVolume(const QString &rootPath)
{
    m_volume = rootPath;
    {
        const QSignalBlocker blocker(Drive1);
        Drive1->setCurrentIndex(Drive1->findData(rootPath));
    }
    m_folders->setRootPath(rootPath);
    // The filter has to let the new volume through before the mapping below, because a row it
    // rejects maps to an invalid index.
    m_tree->setVolume(rootPath);
    // The tree's top row is the volume's root folder itself, so that it can be chosen too.
    const QModelIndex root = m_folders->index(rootPath);
    // For "/mnt/usb" the view is rooted at "/mnt", where the filter leaves "/mnt/usb" as the one
    // row. For "/" the parent is the invalid index, which shows the model from its top.
    Dir1->setRootIndex(m_tree->mapFromSource(root.parent()));
}

// Only takes note of the event: the base class's answer is returned, so the tree and its scroll
// bar still handle it.
bool frmSave::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
    case QEvent::KeyPress:
        m_followFolder = false;
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void frmSave::setFolder(const QString &path)
{
    // Cleaned so that it compares equal to the model's paths: "/home/user/" becomes "/home/user".
    m_folder = QDir::cleanPath(path);
    const QString root = QStorageInfo(m_folder).rootPath();
    // Changes volume only to one the drive box lists; for any other, the tree stays on the volume
    // it shows.
    if (root != m_volume && Drive1->findData(root) >= 0)
        setVolume(root);
    const QModelIndex index = m_tree->mapFromSource(m_folders->index(m_folder));
    // Opens the folder and each ancestor up to the top, so that its row can be seen. An invalid
    // index ends the loop at once.
    for (QModelIndex open = index; open.isValid(); open = open.parent())
        Dir1->expand(open);
    {
        // Keeps this change of row from reaching onFolderPicked; m_folder is already set, and
        // Dir1_Change is called once, below.
        const QSignalBlocker blocker(Dir1->selectionModel());
        Dir1->setCurrentIndex(index);
    }
    Dir1->scrollTo(index, QAbstractItemView::PositionAtCenter);
    // Set after the expanding above, because the expanded signal clears it.
    m_followFolder = true;
    Dir1_Change();
}

// Runs when the tree's current row changes. The path is empty when there is no current row, and
// m_folder then stays as it was; the folder already shown is not listed again.
void frmSave::onFolderPicked()
{
    const QString path = m_folders->filePath(m_tree->mapToSource(Dir1->currentIndex()));
    if (path.isEmpty() || path == m_folder)
        return;
    m_folder = path;
    Dir1->expand(Dir1->currentIndex());
    Dir1_Change();
}

// In "/home/user" the name "a.zip" gives "/home/user/a.zip". In "/" the first join gives
// "//a.zip", so the separator is left out and the result is "/a.zip".
QString frmSave::proposedPath() const
{
    const QString &FileName = m_fileName;
    // A root folder's path already ends in the separator.
    const QString doubled = Separator + Separator;
    QString p = m_folder + Separator + FileName;
    if (p.contains(doubled))
        p = m_folder + FileName;
    return p;
}

void frmSave::Load()
{
    m_savePath = proposedPath();
    m_pathBox->showPath(m_savePath);
}

void frmSave::Drive1_Change()
{
    const QString root = Drive1->currentData().toString();
    if (root == m_volume)
        return;
    const QStorageInfo volume(root);
    // After an unmount the mount point's path belongs to the volume beneath it, so rootPath no
    // longer matches: "/mnt/usb" would then report "/", for instance.
    if (!volume.isValid() || !volume.isReady() || volume.rootPath() != root || !QFileInfo(root).isDir()) {
        {
            // Puts the box back on the volume the tree still shows, without running this handler
            // again.
            const QSignalBlocker blocker(Drive1);
            Drive1->setCurrentIndex(Drive1->findData(m_volume));
        }
        m_messages.show(this,
                        tr("The drive %1 is not ready: it is no longer mounted. "
                           "The folder list stays on %2.").arg(root, m_volume),
                        QString(), QMessageBox::Warning);
        return;
    }
    setVolume(root);
    // Each volume opens at the proposed folder when it holds it, else at its root.
    const QString current = SaveProposal::folder();
    // Being below the root by name is not enough, since another volume may be mounted in between.
    // With "/home" a volume of its own, "/home/user" is below "/" but not on it, so picking "/"
    // opens at "/".
    setFolder(isSameOrBelow(current, root) && QStorageInfo(current).rootPath() == root ? current : root);
}

void frmSave::Dir1_Change()
{
    m_savePath = proposedPath();
    m_pathBox->showPath(m_savePath);
    File1->clear();
    File1->addItems(QDir(m_folder).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase));
}

void frmSave::File1_Click(QListWidgetItem *item)
{
    if (!item)
        return;
    m_pathBox->showPath(m_folder + Separator + item->text());
}

void frmSave::Command1_Click()
{
    // Refused before the path is taken, so a paused transfer keeps its file; the box keeps the
    // text as typed to be mended.
    const QString typed = FilePath->text();
    if (typed.isEmpty()) {
        m_messages.show(this, tr("Enter the path of the file to save to."), QString(),
                        QMessageBox::Warning);
        return;
    }
    // From here on path is what gets checked and saved to, while typed is kept for the message
    // that quotes the user. With "/home/user" shown, "../a.zip" becomes "/home/a.zip".
    QString path = SavePath::expandHome(typed);
    // A bare name, or a path not from the root, is in the folder the dialog shows.
    if (QDir::isRelativePath(path))
        path = QDir::cleanPath(QDir(m_folder).filePath(path));
    if (QFileInfo(path).isDir()) {
        m_messages.show(this, tr("%1 is a folder. Add the name of the file to save to.").arg(typed),
                        QString(), QMessageBox::Warning);
        return;
    }
    if (const QString problem = SavePath::problem(path); !problem.isEmpty()) {
        m_messages.show(this, problem, QString(), QMessageBox::Warning);
        return;
    }
    // The path has passed every check and is now taken, even if the user goes on to dismiss the
    // prompt.
    m_savePath = path;
    if (PROBas::FileExists(m_savePath, m_files)) {
        // A prompt that still exists is shown again, so its signal is connected once and one
        // choice is emitted once. The lambda reads m_savePath when the choice is made, not when
        // the prompt was built.
        if (!m_prompt) {
            m_prompt = new frmExist(*this, m_messages);
            connect(m_prompt, &frmExist::chosen, this,
                    [this](Transfer::Mode mode) { emit chosen(m_savePath, mode); });
        }
        m_prompt->show();
        m_prompt->raise();
        m_prompt->activateWindow();
        return;
    }
    emit chosen(m_savePath, Transfer::Mode::New);
}

void frmSave::refuseChoice(const Transfer::Failure &failure)
{
    // A failed overwrite carries only the system's reason, so a sentence is built around it; for
    // the other kinds the reason is shown as it stands.
    const QString text = failure.kind == Transfer::Failure::CannotOverwrite
        ? tr("%1 cannot be overwritten: deleting it failed (%2).").arg(failure.path, failure.reason)
        : failure.reason;
    // The prompt shows the message itself and closes after it. Without one, as after a choice of
    // New, the message belongs to this dialog, which stays open.
    if (m_prompt)
        m_prompt->refuse(text);
    else
        m_messages.show(this, text, QString(), QMessageBox::Warning);
}

void frmSave::Command2_Click()
{
    close();
}

frmExist *frmSave::prompt() const
{
    // A closed prompt is deleted a little later, so the pointer alone does not show that it is
    // open.
    return m_prompt && m_prompt->isVisible() ? m_prompt.data() : nullptr;
}

void frmSave::showEvent(QShowEvent *event)
{
    if (!event->spontaneous() && parentWidget())
        WindowPlacement::centreOverOnceShown(*this, *parentWidget()->window());
    QWidget::showEvent(event);
}

void frmSave::closeEvent(QCloseEvent *event)
{
    // The prompt asks about this dialog's path; it does not outlive the dialog.
    if (m_prompt)
        m_prompt->close();
    QWidget::closeEvent(event);
}
