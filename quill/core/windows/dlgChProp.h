// The channel-properties dialog: title, colour and fill style of one channel
// of the document, with a preview of a sine curve drawn that way.
#pragma once

#include <QDialog>
#include <QImage>
#include <QPoint>

#include <array>
#include <cstdint>

class QLabel;
class QLineEdit;
class QPushButton;
class UnkeptTextWarning;

class dlgChProp : public QDialog {
    Q_OBJECT

public:
    explicit dlgChProp(QWidget* parent = nullptr);

    // Shows the dialog modally for channel record Channel (0..15) of the
    // document; true when OK stored the new title, colour and fill style.
    static bool ShowChannel(std::int16_t Channel, QWidget* owner = nullptr);

    QLabel* lblTitle = nullptr;
    QLineEdit* txtTitle = nullptr;
    UnkeptTextWarning* lblTitleWarning = nullptr;  // the title holds characters a save loses
    QLabel* lblCol = nullptr;
    std::array<QLabel*, 12> lblColor{};
    QLabel* lblPattern = nullptr;
    std::array<QLabel*, 8> imgPattern{};  // by fill style; the row shows 1, 0, 2, ... 7
    QLabel* pbGraph = nullptr;
    QPushButton* cmdOk = nullptr;
    QPushButton* cmdCancel = nullptr;

    std::int16_t Channel = 0;
    std::int16_t Color = 0;
    std::int16_t Pattern = 0;
    bool Result = false;
    std::array<QPoint, 141> PreviewPoints{};

    // Loads the record's values and shows them as chosen.
    void LoadChannel(std::int16_t channel);
    void ChooseColor(int i);
    void ChoosePattern(int i);
    // The preview as last drawn.
    QImage Preview;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void cmdOk_Click();
    void DrawPreview();
    QImage PreviewBackground() const;
};

// Fill-style picture of a channel (16 x 16): the style drawn in black on white.
QImage FillStylePicture(int style);
