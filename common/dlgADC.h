// The converter-selection dialog shared by Quill, Spooler and Panelmeter:
// lists the drivers the converter manager found, creates and probes the one
// chosen and hands it to the program. Each program's host says what the
// manager offers and what a choice means to it; the reduced variants of the
// companion programs switch off the parts they lack.
#pragma once

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QListWidget;
class QPushButton;

// What the dialog asks of the program that shows it.
class dlgADCHost {
public:
    virtual ~dlgADCHost() = default;

    // The converter manager is bound (it lists at least one driver).
    virtual bool HasManager() = 0;
    // The manager's display names, in its order.
    virtual QStringList Devices() = 0;
    // The name that counts as already selected (empty: none).
    virtual QString CurrentName() = 0;
    // The name to select when the list is filled (empty: the first entry),
    // and whether the "Set as Default" box starts ticked.
    virtual QString StoredName() { return {}; }
    virtual bool StoredDefault() { return false; }

    // Creates the driver of that name as the candidate; false when the
    // manager cannot, with the manager's LastError in error.
    virtual bool CreateCandidate(const QString& name, QString& error) = 0;
    virtual bool CandidateDetected() = 0;
    virtual void CandidateTest() = 0;
    virtual QString CandidateLastError() = 0;
    // Releases the candidate.
    virtual void DropCandidate() = 0;
    // The candidate becomes the program's driver (the previous one is
    // released); asDefault is the state of the "Set as Default" box.
    virtual void TakeCandidate(bool asDefault) = 0;
    // Lets the platform unload the libraries no longer in use.
    virtual void FreeUnusedLibraries() = 0;
    // The Analysis command: work without a converter.
    virtual void Analysis() {}
};

// How a program's variant of the dialog differs.
struct dlgADCOptions {
    QString Caption = QStringLiteral("Select ADC");
    QString ProgramTitle;       // title of the "already selected" message
    bool HideNames = true;      // names matching "Z-#4*" are not listed
    bool AnalysisButton = true;  // Quill's Analysis command
    QString HelpFile;           // the Help button shows while this is not empty
    bool DefaultBox = true;     // the "Set as &Default" box
    bool PressOnDoubleClick = false;  // a double click presses Select instead of calling it
};

class dlgADC : public QDialog {
    Q_OBJECT

public:
    dlgADC(dlgADCHost& host, dlgADCOptions options, QWidget* parent = nullptr);

    // True when name does not match the hidden pattern "Z-#4*".
    static bool IsListedName(const QString& name);
    // Fills the list and the check box from the manager and the settings.
    void FillDeviceList();

    QListWidget* lstDevices = nullptr;
    QPushButton* cmdSelect = nullptr;
    QPushButton* cmdAnalysis = nullptr;
    QPushButton* cmdHelp = nullptr;
    QPushButton* cmdExit = nullptr;
    QCheckBox* chkFuture = nullptr;

    void cmdSelect_Click();
    void cmdAnalysis_Click();
    void cmdHelp_Click();
    void lstDevices_DblClick();

private:
    void Load();

    dlgADCHost& Host;
    dlgADCOptions Options;
};
