// The chemiluminometer's settings dialog: the port found by the last probe,
// the thermostat, the stirrer speed and the smoothing filter. OK keeps them
// in the device settings and writes them to the registry at once. Its texts
// are English or Russian by the user's language.
#pragma once

#include "mPlover.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

class dlgPlover : public QDialog {
public:
    // save writes the settings (the driver's SaveDeviceSettings).
    dlgPlover(const QString& caption, PloverSettings& settings, bool detected, int port, std::function<void()> save,
              bool russian = IsRussian());

    static bool IsRussian();
    // The library's string table (ids 100..107), English or Russian.
    static QString Text(int id, bool russian);

    QLabel* lblPort;
    QCheckBox* chkThermo;
    QLabel* lblBlender;
    QComboBox* cboBlender;
    QLabel* lblFilter;
    QComboBox* cboFilter;
    QPushButton* cmdOk;
    QPushButton* cmdCancel;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FillSettings(bool detected, int port);
    bool ApplySettings();

    PloverSettings& settings_;
    std::function<void()> save_;
};
