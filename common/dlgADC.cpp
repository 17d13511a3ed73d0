/*
 * Builds a fixed-size modal dialog, wires its buttons and then fills it through the host. Load
 * either disables the list, Select and the check box when the host has no manager, or fills the
 * list from the host's names, skipping the reserved pattern when HideNames is set. Select creates
 * a candidate through the host and tests it if it is not yet detected. It then either drops the
 * candidate or hands it over and accepts, and both of those paths end with FreeUnusedLibraries. A
 * double click reaches Select by a queued button press or by a direct call.
 */
#include "dlgADC.h"

#include "DialogService.h"
#include "WaitCursor.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QListWidget>
#include <QPushButton>
#include <QUrl>

namespace {

// Dialog geometry in pixels (the design's twips at 15 per pixel).
constexpr int kClientWidth = 236;
constexpr int kClientHeight = 180;

}  // namespace

dlgADC::dlgADC(dlgADCHost& host, dlgADCOptions options, QWidget* parent)
    : QDialog(parent), Host(host), Options(std::move(options)) {
    setObjectName(QStringLiteral("dlgADC"));
    setWindowTitle(Options.Caption);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);
    setFixedSize(kClientWidth, kClientHeight);

    lstDevices = new QListWidget(this);
    lstDevices->setObjectName(QStringLiteral("lstDevices"));
    lstDevices->setGeometry(10, 6, 125, 147);
    cmdSelect = new QPushButton(QStringLiteral("&Select"), this);
    cmdSelect->setObjectName(QStringLiteral("cmdSelect"));
    cmdSelect->setGeometry(150, 6, 75, 31);
    cmdSelect->setDefault(true);
    cmdSelect->setAutoDefault(true);
    cmdAnalysis = new QPushButton(QStringLiteral("&Analysis"), this);
    cmdAnalysis->setObjectName(QStringLiteral("cmdAnalysis"));
    cmdAnalysis->setGeometry(150, 60, 75, 29);
    cmdAnalysis->setAutoDefault(false);
    cmdAnalysis->setVisible(Options.AnalysisButton);
    cmdHelp = new QPushButton(QStringLiteral("&Help"), this);
    cmdHelp->setObjectName(QStringLiteral("cmdHelp"));
    cmdHelp->setGeometry(150, 96, 75, 27);
    cmdHelp->setAutoDefault(false);
    cmdHelp->setVisible(false);
    cmdHelp->setEnabled(false);
    cmdExit = new QPushButton(QStringLiteral("&Close"), this);
    cmdExit->setObjectName(QStringLiteral("cmdExit"));
    cmdExit->setGeometry(150, 146, 75, 27);
    cmdExit->setAutoDefault(false);
    chkFuture = new QCheckBox(QStringLiteral("Set as &Default"), this);
    chkFuture->setObjectName(QStringLiteral("chkFuture"));
    chkFuture->setGeometry(10, 158, 135, 18);
    chkFuture->setVisible(Options.DefaultBox);

    connect(cmdSelect, &QPushButton::clicked, this, &dlgADC::cmdSelect_Click);
    connect(cmdAnalysis, &QPushButton::clicked, this, &dlgADC::cmdAnalysis_Click);
    connect(cmdHelp, &QPushButton::clicked, this, &dlgADC::cmdHelp_Click);
    // Close goes straight to reject, so closing the dialog never calls the host.
    connect(cmdExit, &QPushButton::clicked, this, &QDialog::reject);
    connect(lstDevices, &QListWidget::itemDoubleClicked, this, &dlgADC::lstDevices_DblClick);

    // Load comes last because it enables, shows and ticks widgets that must already exist.
    Load();
}

bool dlgADC::IsListedName(const QString& name) {
    // For example, "Z-34abc" is hidden, while "Z-X4" (no digit) and "Z-3" (shorter than four
    // characters) stay listed.
    const bool hidden = name.size() >= 4 && name[0] == QLatin1Char('Z') && name[1] == QLatin1Char('-') &&
                        name[2] >= QLatin1Char('0') && name[2] <= QLatin1Char('9') && name[3] == QLatin1Char('4');
    return !hidden;
}

void dlgADC::Load() {
    if (!Host.HasManager()) {
        lstDevices->clear();
        lstDevices->addItem(QStringLiteral("No driver found!"));
        lstDevices->setEnabled(false);
        cmdSelect->setEnabled(false);
        chkFuture->setEnabled(false);
        chkFuture->setChecked(false);
    } else {
        FillDeviceList();
    }
    if (!Options.HelpFile.isEmpty()) {
        cmdHelp->setEnabled(true);
        cmdHelp->setVisible(true);
    }
}

void dlgADC::FillDeviceList() {
    lstDevices->clear();
    for (const QString& name : Host.Devices()) {
        if (!Options.HideNames || IsListedName(name)) lstDevices->addItem(name);
    }
    const QString stored = Host.StoredName();
    if (!stored.isEmpty()) {
        const QList<QListWidgetItem*> found = lstDevices->findItems(stored, Qt::MatchExactly | Qt::MatchCaseSensitive);
        // The stored name must match exactly, case included; when no entry matches, the row
        // becomes -1 and the selection is cleared, so Select does nothing until the user picks an
        // entry.
        lstDevices->setCurrentRow(found.isEmpty() ? -1 : lstDevices->row(found.first()));
        if (found.isEmpty()) lstDevices->clearSelection();
    } else if (lstDevices->count() > 0) {
        lstDevices->setCurrentRow(0);
    }
    // The box takes the stored state even when it is hidden, and Select still passes that state on
    // to TakeCandidate.
    chkFuture->setChecked(Host.StoredDefault());
}

void dlgADC::cmdSelect_Click() {
    // Without a selected entry there is no name to act on.
    QListWidgetItem* entry = lstDevices->currentItem();
    // An item can be current yet unselected after FillDeviceList clears the selection, so both
    // checks are needed.
    if (!entry || !entry->isSelected()) return;
    const QString name = entry->text();

    if (name == Host.CurrentName()) {
        MsgBox(QStringLiteral("Driver \"") + name + QStringLiteral("\" already selected!\r\n"), MB_OK | MB_ICONINFORMATION, Options.ProgramTitle, this);
        return;
    }

    QString managerError;
    bool created = false;
    {
        // The wait cursor lives only in this block, so it is restored before any message box
        // appears.
        WaitCursor wait;
        created = Host.CreateCandidate(name, managerError);
    }
    if (!created) {
        // No candidate exists on this path, so there is nothing to drop.
        MsgBox(QStringLiteral("Unable load driver \"") + name + QStringLiteral("\"!\r\n") + managerError, MB_OK | MB_ICONEXCLAMATION, QStringLiteral("Convsel"), this);
        return;
    }

    // A candidate that already reports detected right after creation skips the test.
    if (!Host.CandidateDetected()) {
        bool detected = false;
        {
            WaitCursor wait;
            Host.CandidateTest();
            detected = Host.CandidateDetected();
        }
        if (!detected) {
            QString text = Host.CandidateLastError();
            // An empty LastError from the driver falls back to a generic text.
            if (text.isEmpty()) text = QStringLiteral("Device not detected!");
            MsgBox(text, MB_OK | MB_ICONEXCLAMATION, name + QStringLiteral(" driver"), this);
            // The candidate is released before the libraries are offered for unloading.
            Host.DropCandidate();
            Host.FreeUnusedLibraries();
            return;
        }
    }

    Host.TakeCandidate(chkFuture->isChecked());
    Host.FreeUnusedLibraries();
    accept();
}

void dlgADC::cmdAnalysis_Click() {
    Host.Analysis();
    Host.FreeUnusedLibraries();
    accept();
}

void dlgADC::cmdHelp_Click() {
    // Pending events run first, so the dialog can repaint before the help file opens.
    QApplication::processEvents();
    QDesktopServices::openUrl(QUrl::fromLocalFile(Options.HelpFile));
}

void dlgADC::lstDevices_DblClick() {
    QListWidgetItem* entry = lstDevices->currentItem();
    if (!entry || !entry->isSelected()) return;
    if (Options.PressOnDoubleClick) {
        // The queued click runs after the double-click handling has returned and goes through the
        // button's clicked signal, as a real press would.
        QMetaObject::invokeMethod(cmdSelect, &QPushButton::click, Qt::QueuedConnection);
        return;
    }
    QApplication::processEvents();
    cmdSelect_Click();
}
