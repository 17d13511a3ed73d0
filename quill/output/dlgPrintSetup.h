// The printer set-up dialog: which printer, which paper and which way up;
// "Properties..." opens the page set-up of the chosen printer.
#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>

class QComboBox;
class QPushButton;
class QRadioButton;

class dlgPrintSetup : public QDialog {
    Q_OBJECT

public:
    explicit dlgPrintSetup(QWidget* owner = nullptr);

    // Shows the choice in force: a printer name, a page-size id, an orientation.
    void SetChoice(const QString& printer, std::int16_t paperSize, std::int16_t orientation);
    QString ChosenPrinter() const;
    std::int16_t ChosenPaperSize() const;
    std::int16_t ChosenOrientation() const;

    QComboBox* cboPrinter = nullptr;
    QComboBox* cboPaper = nullptr;
    QRadioButton* optPortrait = nullptr;
    QRadioButton* optLandscape = nullptr;
    QPushButton* cmdProperties = nullptr;
    QPushButton* cmdOk = nullptr;
    QPushButton* cmdCancel = nullptr;

private:
    void SelectPaper(std::int16_t paperSize);
    void cmdProperties_Click();
};
