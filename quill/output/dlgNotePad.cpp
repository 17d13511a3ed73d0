/*
 * Keeps at most one modeless notes window, held in a guarded pointer that becomes null once the
 * window deletes itself on close. The list has "Common" at row 0, block b at row b+1, and "<New
 * Block>" last. ShowEntry loads the boxes from the document or the next-block texts, and
 * StoreEntry writes them back, setting Modified only on real changes. Each change of row, copy of
 * all notes and close stores first, and a refused store undoes the row change or the close. The
 * flag asking_ stops the window closing itself while its own message box is up.
 */
#include "dlgNotePad.h"

#include "Ansi.h"
#include "BlockListDelegate.h"
#include "BlockStore.h"
#include "ByteWriter.h"
#include "DialogService.h"
#include "Document.h"
#include "DocumentFormats.h"
#include "Formats.h"
#include "ProgramSettings.h"
#include "UnkeptTextWarning.h"
#include "WindowPlacement.h"
#include "mMain.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDate>
#include <QGridLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QLoggingCategory>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QKeyEvent>
#include <QTime>

#include <cmath>

Q_LOGGING_CATEGORY(lcNotes, "quill.notes")

namespace {

QPointer<dlgNotePad>& OpenWindow() {
    // Becomes null after the window deletes itself, so the next Open builds a new one.
    static QPointer<dlgNotePad> window;
    return window;
}

const QString kNotesLineEnd = QStringLiteral("\r\n");

QString NotepadKey() { return RegKey + QStringLiteral("\\Notepad"); }

// Notes keep the document's CR LF line ends; the note box hands out LF.
QString WithCrLf(QString text) {
    // LF is made first so the second replace cannot double an existing CR. Example: "a\r\nb\nc"
    // becomes "a\nb\nc" and then "a\r\nb\r\nc".
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text;
}

// The texts a chart file holds are counted in bytes of the ANSI code page.
bool FitsChartFile(const QString& text) { return ToAnsi(text).size() <= ByteWriter::MaxTextBytes; }

}  // namespace

dlgNotePad* dlgNotePad::Open(const NotePadHost& host) {
    QPointer<dlgNotePad>& window = OpenWindow();
    // Placement and list are set up only for a new window; reopening a window that exists keeps
    // its entry and the text in its boxes.
    if (!window) {
        window = new dlgNotePad(host);
        window->LoadPlacement();
        window->FillList();
    }
    window->show();
    window->raise();
    window->activateWindow();
    // Typing goes to the note at once.
    window->txtNote->setFocus();
    return window;
}

dlgNotePad* dlgNotePad::Instance() { return OpenWindow(); }

dlgNotePad::dlgNotePad(const NotePadHost& host) : host_(host) {
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_QuitOnClose, false);  // never keeps the program running on its own
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Notes"));
    setObjectName(QStringLiteral("dlgNotePad"));

    menuBar = new QMenuBar(this);
    mnuFile = menuBar->addMenu(QStringLiteral("&File"));
    mnuClose = mnuFile->addAction(QStringLiteral("&Close"));
    mnuEdit = menuBar->addMenu(QStringLiteral("&Edit"));
    mnuCopy = mnuEdit->addAction(QStringLiteral("Copy &All Notes"));
    mnuShowInsert = menuBar->addMenu(QStringLiteral("&Insert"));
    static const char* const kInsert[9] = {"Date",     "Time",     "Start Date", "Start Time", "Sampling Rate",
                                           "Interval", "Duration", "Samples",    "ADC Name"};
    for (int k = 0; k < 9; ++k) {
        mnuInsert[k] = mnuShowInsert->addAction(QString::fromLatin1(kInsert[k]));
        // k follows the order of kInsert, which matches the cases 0..8 in mnuInsert_Click.
        connect(mnuInsert[k], &QAction::triggered, this, [this, k] { mnuInsert_Click(k); });
    }

    lstBlocks = new QListWidget(this);
    lstBlocks->setItemDelegate(new BlockListDelegate(lstBlocks));  // one tab stop, as the main window's list
    lstBlocks->setFixedWidth(160);
    txtTitle = new QLineEdit(this);
    txtTitle->setMaxLength(50);
    txtNote = new QPlainTextEdit(this);
    txtNote->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    lblTitleWarning = new UnkeptTextWarning(this);
    lblNoteWarning = new UnkeptTextWarning(this);

    auto* grid = new QGridLayout(this);
    grid->setMenuBar(menuBar);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(2);
    grid->addWidget(lstBlocks, 0, 0, 4, 1);
    grid->addWidget(txtTitle, 0, 1);
    grid->addWidget(lblTitleWarning, 1, 1);
    grid->addWidget(txtNote, 2, 1);
    grid->addWidget(lblNoteWarning, 3, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(2, 1);
    setMinimumSize(300, 200);
    resize(480, 320);

    connect(mnuClose, &QAction::triggered, this, &QWidget::close);
    connect(mnuCopy, &QAction::triggered, this, &dlgNotePad::mnuCopy_Click);
    connect(lstBlocks, &QListWidget::currentRowChanged, this, &dlgNotePad::lstBlocks_Click);
    connect(txtTitle, &QLineEdit::textChanged, this, &dlgNotePad::CheckTitle);
    // The note warning is checked again after every edit.
    connect(txtNote, &QPlainTextEdit::textChanged, this, [this] { lblNoteWarning->Check(txtNote->toPlainText()); });
}

dlgNotePad::~dlgNotePad() = default;

void dlgNotePad::LoadPlacement() {
    const StoredPlacement stored = ReadPlacement(NotepadKey(), QStringLiteral("Notepad Window"));
    // With no stored mark the window is centred, a non-zero state maximises it, and otherwise the
    // stored twips are turned into pixels.
    if (!stored.Marked) {
        CentreOnScreen(this);
        return;
    }
    if (stored.State != 0) {
        setWindowState(Qt::WindowMaximized);
        return;
    }
    const QRect rect = PlacementPixels(this, stored.Twips);
    // The size is applied only when positive, while the position is always applied.
    if (rect.width() > 0 && rect.height() > 0) resize(rect.size());
    move(rect.topLeft());
}

void dlgNotePad::SavePlacement() {
    // The position comes from the frame and the size from the client area.
    WritePlacement(NotepadKey(), this, QRect(frameGeometry().topLeft(), size()));
}

void dlgNotePad::FillList() {
    shown_ = -1;
    // shown_ is -1 and signals are blocked, so refilling the list never calls lstBlocks_Click or
    // stores the boxes into the wrong entry.
    const QSignalBlocker quiet(lstBlocks);
    lstBlocks->clear();
    lstBlocks->addItem(QStringLiteral("Common"));
    const int blocks = Document.Header.BlockCount;
    for (int b = 0; b < blocks; ++b) lstBlocks->addItem(BlockCaption(static_cast<std::int16_t>(b), true));
    lstBlocks->addItem(QStringLiteral("<New Block>"));
    const int current = Document.Header.CurBlock;
    // Example: 3 blocks and CurBlock 1 give row 2; no blocks or an out-of-range current block give
    // the Common row 0.
    const int entry = blocks == 0 || current < 0 || current >= blocks ? 0 : current + 1;
    lstBlocks->setCurrentRow(entry);
    ShowEntry(entry);
}

bool dlgNotePad::IsBlockEntry(int index) const { return index >= 1 && index <= Document.Header.BlockCount; }

void dlgNotePad::lstBlocks_Click() {
    const int row = lstBlocks->currentRow();
    // Also ignores changes while ShowEntry is filling, and the reselection after a refused store,
    // which lands on shown_.
    if (filling_ || row < 0 || row == shown_) return;
    if (!StoreEntry()) {
        // The refused text stays in the boxes, and so does its entry.
        const QSignalBlocker quiet(lstBlocks);
        lstBlocks->setCurrentRow(shown_);
        return;
    }
    ShowEntry(row);
}

void dlgNotePad::ShowEntry(int index) {
    // Set first, so CheckTitle and the insert items work on the new entry.
    shown_ = static_cast<std::int16_t>(index);
    filling_ = true;
    const int blocks = Document.Header.BlockCount;
    if (index == 0) {
        // The host callback is optional; when it is missing or gives an empty name, "Untitled" is
        // shown.
        QString name = host_.DocFileName ? host_.DocFileName() : QString();
        if (name.isEmpty()) name = QStringLiteral("Untitled");
        txtTitle->setText(name);
        setWindowTitle(QStringLiteral("Notes - ") + name);
        txtNote->setPlainText(Document.Header.Notes);
        EnableBlockInserts(false);
    } else if (IsBlockEntry(index)) {
        const BlockRec& block = Document.Blocks[index - 1];
        txtTitle->setText(block.Title);
        txtNote->setPlainText(block.Note);
        // The title is selected, so typing replaces it.
        txtTitle->selectAll();
        setWindowTitle(QStringLiteral("Notes - Block %1").arg(index));
        EnableBlockInserts(true);
    } else if (index == blocks + 1) {
        txtTitle->setText(NextBlockTitle);
        txtNote->setPlainText(NextBlockNote);
        setWindowTitle(QStringLiteral("Notes - <New Block>"));
        EnableBlockInserts(false);
    }
    // On Common the title box shows the file name and is disabled, since it is never stored.
    txtTitle->setEnabled(index != 0);
    CheckTitle();
    filling_ = false;
}

// The file name shown for "Common" is never stored: nothing to warn of.
void dlgNotePad::CheckTitle() { lblTitleWarning->Check(shown_ == 0 ? QString() : txtTitle->text()); }

bool dlgNotePad::StoreEntry() {
    // Nothing shown yet means nothing to store.
    if (shown_ < 0) return true;
    const QString title = txtTitle->text();
    const QString note = WithCrLf(txtNote->toPlainText());
    // Checked before any field changes, so a refused note also leaves the title unchanged.
    if (!FitsChartFile(note)) {
        qCWarning(lcNotes) << "note refused:" << ToAnsi(note).size() << "bytes";
        asking_ = true;
        MsgBox(QStringLiteral("The note is too long: a document keeps at most %1 characters per note. "
                              "Shorten it to keep it.")
                   .arg(ByteWriter::MaxTextBytes),
               MB_OK | MB_ICONEXCLAMATION, AppTitle, this);
        asking_ = false;
        return false;
    }
    // Notes and titles are saved with the chart file: a change is a change of the document.
    const auto store = [](QString& field, const QString& value) {
        // An unchanged value does not set Modified.
        if (WithCrLf(field) == value) return;
        field = value;
        Modified = true;
    };
    if (shown_ == 0) {
        store(Document.Header.Notes, note);
    } else if (IsBlockEntry(shown_)) {
        const auto b = static_cast<std::int16_t>(shown_ - 1);
        const BlockRec& block = Document.Blocks[b];
        const bool changed = block.Title != title || WithCrLf(block.Note) != note;
        if (WithCrLf(block.Title) != title) {
            SetBlockTitle(b, title);
            Modified = true;
        }
        if (WithCrLf(block.Note) != note) {
            SetBlockNote(b, note);
            Modified = true;
        }
        // The list caption is refreshed from the stored title.
        if (QListWidgetItem* item = lstBlocks->item(shown_)) item->setText(BlockCaption(b, true));
        // The host is told only when a text changed and its callback is set.
        if (changed && host_.BlockChanged) host_.BlockChanged(b);
    } else if (shown_ == Document.Header.BlockCount + 1) {
        // The next block's texts are kept without setting Modified.
        NextBlockTitle = title;
        NextBlockNote = note;
    }
    return true;
}

void dlgNotePad::EnableBlockInserts(bool enabled) {
    // Date and time (items 0 and 1) stay enabled at all times; items 2 to 8 need a block entry.
    for (int k = 2; k < 9; ++k) mnuInsert[k]->setEnabled(enabled);
}

void dlgNotePad::mnuInsert_Click(int Index) {
    QString text;
    if (Index == 0) {
        text = ShortDateText(QDate::currentDate());
    } else if (Index == 1) {
        text = LongTimeText(QTime::currentTime());
    } else {
        // Block items do nothing unless a block entry is shown.
        if (!IsBlockEntry(shown_)) return;
        const BlockRec& block = Document.Blocks[shown_ - 1];
        const bool rated = block.Rate > 0;
        switch (Index) {
            case 2: text = ShortDateText(DateTimeFromDate(block.Start).date()); break;
            case 3: text = LongTimeText(DateTimeFromDate(block.Start).time()); break;
            case 4: text = FormatRate(block.Rate); break;
            // Example: rate 100 gives an interval of 0.01 s; a rate that is not positive gives
            // empty text, so there is no division by zero.
            case 5: text = rated ? FormatSeconds(1.0 / block.Rate) : QString(); break;
            // Example: 1001 samples at rate 100 give (1001 - 1) / 100 = 10 s.
            case 6: text = rated ? FormatSeconds((block.Samples - 1) / static_cast<double>(block.Rate)) : QString(); break;
            case 7: text = QString::number(block.Samples); break;
            case 8: text = block.ADCName; break;
            default: break;
        }
    }
    // The trailing space separates this text from the next insertion.
    txtNote->insertPlainText(text + QLatin1Char(' '));
}

QString AllNotesText() {
    QString text;
    // The common note is followed by an empty line.
    if (!Document.Header.Notes.isEmpty()) text = Document.Header.Notes + kNotesLineEnd + kNotesLineEnd;
    for (int b = 0; b < Document.Header.BlockCount && b < static_cast<int>(Document.Blocks.size()); ++b) {
        const BlockRec& block = Document.Blocks[b];
        text += QStringLiteral("Block %1").arg(b + 1);
        if (!block.Title.isEmpty()) text += QStringLiteral(":\t") + block.Title;
        if (!block.Note.isEmpty()) text += kNotesLineEnd + block.Note;
        // When the section already ends with a line end, one more is added; otherwise two are
        // added. Example: "Block 1:\tA" gets two CR LF, so each section ends with an empty line.
        text += text.endsWith(kNotesLineEnd) ? kNotesLineEnd : kNotesLineEnd + kNotesLineEnd;
    }
    return text;
}

void dlgNotePad::mnuCopy_Click() {
    // Storing first puts unsaved edits into the copy; when the store is refused, nothing is
    // copied.
    if (!StoreEntry()) return;
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(AllNotesText());
}

void dlgNotePad::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Ignores gaining activation, and also losing it while this window's own message box is up.
    if (event->type() != QEvent::ActivationChange || isActiveWindow() || asking_) return;
    // Another window of the program took over; one of another program does not count.
    QWidget* active = QApplication::activeWindow();
    // close goes through closeEvent, which can still refuse it.
    if (active && active != this) close();
}

// Escape reaches the window from any of its boxes, which leave it alone.
void dlgNotePad::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void dlgNotePad::closeEvent(QCloseEvent* event) {
    // A refused store keeps the window open with its text.
    if (!StoreEntry()) {
        event->ignore();
        return;
    }
    // The placement is saved only when the close goes ahead.
    SavePlacement();
    event->accept();
}
