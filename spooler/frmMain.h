// Spooler's only window: choose a converter and its channels, ranges, titles
// and rate, choose an output file, and stream recordings into a series of
// numbered files while the status shows time, frames, size and buffer fill.
#pragma once

#include "cFileDlg.h"
#include "mFile.h"

#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <array>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class ucProgressBar;
class ucToolBar;

namespace spooler {

class frmMain : public QWidget {
    Q_OBJECT

public:
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    void UpdateADC();
    void ShowStatus();
    // The poll interval in ms for a recording at rate Hz (rate above 0).
    static int PollInterval(float rate);

    // Handlers, public so that tests drive them as a user's actions do.
    void tbADC_ButtonClick(std::int16_t ButtonIndex);
    void tbFile_ButtonClick(std::int16_t ButtonIndex);
    void lstChannels_Click();
    void lstChannels_ItemCheck();
    void cboRange_Click();
    void txtChTitle_Change();
    void cmdChSel_Click(int Index);
    void tmrGet_Timer();
    void Activate();

    QGroupBox* frADC = nullptr;
    ucToolBar* tbADC = nullptr;
    QLabel* lblRate = nullptr;
    QComboBox* cboRate = nullptr;
    QLabel* lblHz = nullptr;
    QLabel* lblADCCh = nullptr;
    QListWidget* lstChannels = nullptr;
    std::array<QPushButton*, 2> cmdChSel{};
    QLabel* lblRange = nullptr;
    QComboBox* cboRange = nullptr;
    QLabel* lblTitle = nullptr;
    QLineEdit* txtChTitle = nullptr;
    QGroupBox* frFile = nullptr;
    ucToolBar* tbFile = nullptr;
    QLabel* lblNewFile = nullptr;
    QLabel* lblFRate = nullptr;
    QLabel* lblFChannels = nullptr;
    QLabel* lblTime = nullptr;
    QLabel* lblCount = nullptr;
    QLabel* lblSize = nullptr;
    QLabel* lblBuffer = nullptr;
    ucProgressBar* ucProgress = nullptr;
    QLabel* imgBuffer = nullptr;
    std::array<QPixmap, 3> imgStatus;
    std::array<QPixmap, 2> imgStart;
    QTimer tmrGet;
    QPushButton* cmdClose = nullptr;

    cFileDlg FileDialog;
    // The recording-file writer's record: the window sets the file, titles,
    // scales and rate before each start and shows the counters.
    RecordingFileRec& FileState;
    bool ListUpdating = false;
    int BufferPicture = 0;  // the imgStatus entry imgBuffer shows

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildControls();
    void ChooseOutputFile();
    void StartStreaming();
    void StopStreaming();
    // Ends a recording the file cannot take any more, naming the reason.
    void StopOnWriteFailure();
    // After the file of a recording is closed: status, controls, the next
    // name, and the message of a failure that ended it.
    void EndRecording(const QString& file);
    void SetRecordingControls();
    void SetInputColors(bool active);
    void ShowBufferPicture(int index);
    void SetChannelsLabel();
    QString RowText(int i) const;
    void RewriteRow(int i);
    void SelectRow(int i);
    void ClearStatus();
    void Unload();

    bool activated_ = false;
    bool unloaded_ = false;
};

}  // namespace spooler
