// The program's printer set-up: remembers the chosen printer, paper size and
// orientation for the whole run and answers the print dialog with them.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>

class dlgPrintSetup;

// Orientation values (as the device settings number them).
inline constexpr std::int16_t DMORIENT_PORTRAIT = 1;
inline constexpr std::int16_t DMORIENT_LANDSCAPE = 2;
// Colour modes.
inline constexpr std::int16_t DMCOLOR_MONOCHROME = 1;
inline constexpr std::int16_t DMCOLOR_COLOR = 2;

class cPrint {
public:
    // The printer every desktop offers besides the installed ones.
    static const QString PdfPrinterName;
    // The installed printers by name, the default one first, then the PDF printer.
    static QStringList PrinterNames();

    // Takes the default printer's settings (the PDF printer when none is installed).
    cPrint();

    // Shows the set-up dialog; true when the user confirmed it, and then the
    // new choice is in force. A cancelled dialog changes nothing.
    bool ShowPrint();
    QString DeviceName() const;
    std::int16_t Orientation() const;
    // The paper as a page-size id (QPageSize::PageSizeId).
    std::int16_t PaperSize() const;
    std::int16_t ColorMode() const;
    void SethwndOwner(QWidget* owner) { owner_ = owner; }

    // Tests answer the set-up dialog instead of a person: called with the
    // prepared dialog in place of its modal loop; true confirms it.
    using Answer = std::function<bool(dlgPrintSetup&)>;
    static void SetAnswer(Answer answer);

private:
    // What a confirmed dialog leaves: the device settings and which of them hold.
    struct DeviceMode {
        QString DeviceName;
        std::uint32_t Fields = 0;  // DM_ORIENTATION | DM_PAPERSIZE | DM_COLOR
        std::int16_t Orientation = 0;
        std::int16_t PaperSize = 0;
        std::int16_t Color = 0;
    };
    static constexpr std::uint32_t DM_ORIENTATION = 1;
    static constexpr std::uint32_t DM_PAPERSIZE = 2;
    static constexpr std::uint32_t DM_COLOR = 2048;

    static DeviceMode DefaultMode(const QString& printer);

    DeviceMode mode_;
    // Guarded: the set-up outlives the window that last showed it.
    QPointer<QWidget> owner_;
};

// Quill's one printer set-up, made on first use and kept for the run.
cPrint& ProgramPrinter();
