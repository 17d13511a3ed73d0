#include "SelectADC.h"

#include "ComModule.h"
#include "CreateSelector.h"
#include "IADC.h"
#include "dlgADC.h"
#include "frmMain.h"
#include "mMain.h"

namespace spooler {

namespace {

class SpoolerSelection : public dlgADCHost {
public:
    explicit SpoolerSelection(frmMain& window) : window_(window) {}
    ~SpoolerSelection() override { DropCandidate(); }

    bool HasManager() override { return Selector != nullptr; }

    QStringList Devices() override {
        QStringList names;
        SAFEARRAY* array = nullptr;
        if (!Selector || FAILED(Selector->get_Devices(&array)) || !array) return names;
        SafeArrayPtr owned(array);
        std::int32_t lower = 0, upper = -1;
        SafeArrayGetLBound(array, 1, &lower);
        SafeArrayGetUBound(array, 1, &upper);
        for (std::int32_t i = lower; i <= upper; ++i) {
            BSTR name = nullptr;
            if (SUCCEEDED(SafeArrayGetElement(array, &i, &name))) {
                names.append(QStringFromBstr(name));
                SysFreeString(name);
            }
        }
        return names;
    }

    QString CurrentName() override { return ADCProperties.ADCName; }

    bool CreateCandidate(const QString& name, QString& error) override {
        DropCandidate();
        if (!Selector) return false;
        VARIANT index;
        VariantInit(&index);
        index.vt = VT_BSTR;
        index.bstrVal = BstrFromQString(name);
        IADC* driver = nullptr;
        if (FAILED(Selector->Item(&index, &driver))) driver = nullptr;
        VariantClear(&index);
        if (!driver) {
            BSTR text = nullptr;
            if (SUCCEEDED(Selector->get_LastError(&text))) {
                error = QStringFromBstr(text);
                SysFreeString(text);
            }
            return false;
        }
        candidate_ = driver;
        return true;
    }

    bool CandidateDetected() override {
        VARIANT_BOOL detected = VARIANT_FALSE;
        candidate_->get_Detected(&detected);
        return detected != VARIANT_FALSE;
    }

    void CandidateTest() override {
        VARIANT_BOOL found = VARIANT_FALSE;
        candidate_->Test(&found);
    }

    QString CandidateLastError() override { return LastErrorOf(candidate_); }

    void DropCandidate() override {
        if (candidate_) candidate_->Release();
        candidate_ = nullptr;
    }

    void TakeCandidate(bool) override {
        SetDriver(candidate_);
        candidate_ = nullptr;
        ReadADCProperties();
        window_.UpdateADC();
    }

    void FreeUnusedLibraries() override { CoFreeUnusedLibraries(); }

private:
    frmMain& window_;
    IADC* candidate_ = nullptr;
};

}  // namespace

void SelectADC(frmMain& window) {
    SpoolerSelection host(window);
    dlgADCOptions options;
    options.ProgramTitle = AppTitle;
    options.AnalysisButton = false;
    options.PressOnDoubleClick = true;
    dlgADC dialog(host, options, &window);
    dialog.exec();
}

}  // namespace spooler
