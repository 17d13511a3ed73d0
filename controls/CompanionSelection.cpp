/*
 * Serves the converter-selection dialog from the global Selector: names come from its device list,
 * a candidate driver is made by name, probed, and then either handed to the program or released.
 * candidate_ holds at most one reference. Making a new candidate drops the old one first,
 * TakeCandidate passes it to take_ without releasing it, and the destructor releases whatever is
 * still held.
 */
#include "CompanionSelection.h"

#include "ComModule.h"
#include "CreateSelector.h"
#include "DialogService.h"
#include "IADC.h"

void WarnWithoutDrivers(QWidget* owner, const QString& title) {
    std::int32_t count = 0;
    // This returns silently only when Selector exists, its Count call succeeds and it reports one
    // or more drivers. No Selector, a failed call or a count of zero all give the warning.
    if (Selector && SUCCEEDED(Selector->Count(&count)) && count >= 1) return;
    MsgBox(QStringLiteral("No ADC drivers are detected!"), MB_OK | MB_ICONEXCLAMATION, title, owner);
}

void ReplaceDriver(IADC*& slot, IADC* driver) {
    // This check is needed: with the same pointer, releasing previous would release the reference
    // that was just stored.
    if (slot == driver) return;
    IADC* previous = slot;
    slot = driver;
    if (previous) previous->Release();
}

CompanionSelection::CompanionSelection(std::function<QString()> currentName, std::function<void(IADC*)> take)
    : currentName_(std::move(currentName)), take_(std::move(take)) {}

CompanionSelection::~CompanionSelection() { DropCandidate(); }

bool CompanionSelection::HasManager() { return Selector != nullptr; }

QStringList CompanionSelection::Devices() {
    SAFEARRAY* array = nullptr;
    if (!Selector || FAILED(Selector->get_Devices(&array))) return {};
    return TakeStrings(array);
}

bool CompanionSelection::CreateCandidate(const QString& name, QString& error) {
    DropCandidate();
    IADC* driver = SelectorItem(name, error);
    if (!driver) return false;
    candidate_ = driver;
    return true;
}

bool CompanionSelection::CandidateDetected() {
    VARIANT_BOOL detected = VARIANT_FALSE;
    candidate_->get_Detected(&detected);
    return detected != VARIANT_FALSE;
}

void CompanionSelection::CandidateTest() {
    VARIANT_BOOL found = VARIANT_FALSE;
    candidate_->Test(&found);
}

QString CompanionSelection::CandidateLastError() {
    BSTR text = nullptr;
    if (FAILED(candidate_->get_LastError(&text))) return {};
    return TakeText(text);
}

void CompanionSelection::DropCandidate() {
    if (candidate_) candidate_->Release();
    candidate_ = nullptr;
}

void CompanionSelection::TakeCandidate(bool) {
    IADC* driver = candidate_;
    candidate_ = nullptr;
    take_(driver);
}

void CompanionSelection::FreeUnusedLibraries() { CoFreeUnusedLibraries(); }
