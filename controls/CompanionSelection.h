// The companion programs' side of the converter-selection dialog: the
// manager's names, creating and probing a driver by name, and handing the
// chosen one to the program, which then describes and shows it.
#pragma once

#include "SafeArray.h"
#include "dlgADC.h"

#include <functional>

class IADC;
class QWidget;

// The warning a companion program gives when its window becomes active
// without a manager that lists a driver.
void WarnWithoutDrivers(QWidget* owner, const QString& title);
// The program's driver reference (slot) becomes driver; the one it held is released.
void ReplaceDriver(IADC*& slot, IADC* driver);

class CompanionSelection : public dlgADCHost {
public:
    // currentName: the name that counts as already selected; take: the
    // program's driver becomes the given one (it releases the previous one)
    // and the program refreshes its window.
    CompanionSelection(std::function<QString()> currentName, std::function<void(IADC*)> take);
    ~CompanionSelection() override;

    bool HasManager() override;
    QStringList Devices() override;
    QString CurrentName() override { return currentName_(); }
    bool CreateCandidate(const QString& name, QString& error) override;
    bool CandidateDetected() override;
    void CandidateTest() override;
    QString CandidateLastError() override;
    void DropCandidate() override;
    void TakeCandidate(bool asDefault) override;
    void FreeUnusedLibraries() override;

private:
    std::function<QString()> currentName_;
    std::function<void(IADC*)> take_;
    IADC* candidate_ = nullptr;
};
