// The notes window: reads and edits the document's common note, the title
// and note of every block and those prepared for the next block. Modeless;
// it closes itself when another window of the program becomes active, and
// every close or change of entry stores what it shows.
#pragma once

#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>

class QAction;
class QLineEdit;
class QListWidget;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class UnkeptTextWarning;

// What the notes window uses of the main window.
struct NotePadHost {
    std::function<QString()> DocFileName;                // empty for a new document
    std::function<void(std::int16_t)> BlockChanged;      // a block's title or note changed
};

class dlgNotePad : public QWidget {
    Q_OBJECT

public:
    // Creates the window when there is none and shows it; the window deletes
    // itself when it closes.
    static dlgNotePad* Open(const NotePadHost& host);
    // The open window, or nullptr.
    static dlgNotePad* Instance();

    QMenuBar* menuBar = nullptr;
    QMenu* mnuFile = nullptr;
    QAction* mnuClose = nullptr;
    QMenu* mnuEdit = nullptr;
    QAction* mnuCopy = nullptr;
    QMenu* mnuShowInsert = nullptr;
    std::array<QAction*, 9> mnuInsert{};
    QListWidget* lstBlocks = nullptr;
    QLineEdit* txtTitle = nullptr;
    QPlainTextEdit* txtNote = nullptr;
    // Shown while the box holds characters a save turns into "?".
    UnkeptTextWarning* lblTitleWarning = nullptr;
    UnkeptTextWarning* lblNoteWarning = nullptr;

    // List index of the entry the boxes hold; -1 before the first one.
    std::int16_t ShownEntry() const { return shown_; }

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    explicit dlgNotePad(const NotePadHost& host);
    ~dlgNotePad() override;

    void LoadPlacement();
    void SavePlacement();
    void FillList();
    void lstBlocks_Click();
    void ShowEntry(int index);
    // Stores the boxes into the shown entry; false (after a message) when the
    // note cannot be kept because the document file could not hold it.
    bool StoreEntry();
    void EnableBlockInserts(bool enabled);
    void CheckTitle();
    void mnuInsert_Click(int Index);
    void mnuCopy_Click();
    bool IsBlockEntry(int index) const;

    NotePadHost host_;
    std::int16_t shown_ = -1;
    bool filling_ = false;
    bool asking_ = false;  // our own message box is up
};

// The common note and every block's title and note as one text, each block's
// section ending with an empty line (CR LF line ends).
QString AllNotesText();
