// The main window's File commands: New, Open, Append, Save and Save As, and
// the routines that make what a reader put into LoadDocument the current
// document (ApplyDocument) or add its blocks to it (BlocksAppend).
#include "Record.h"

#include "BlockStore.h"
#include "DialogService.h"
#include "DocFile.h"
#include "OpenProgress.h"
#include "DocImport.h"
#include "Document.h"
#include "DocumentFormats.h"
#include "Formats.h"
#include "GDIutils.h"
#include "MenuButton.h"
#include "PictureBox.h"
#include "ProgramSettings.h"
#include "WaitCursor.h"
#include "cFileDlg.h"
#include "mADC.h"
#include "mMain.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStringList>

#include <initializer_list>
#include <utility>

namespace {

// The file filters of one dialog: the entries of FileFilters, in that order.
QString Filters(std::initializer_list<int> indexes) {
    QStringList parts;
    for (int i : indexes) parts << FileFilters[i];
    return parts.join(QLatin1Char('|'));
}

// The file type is the name's last three characters, whatever the dialog's filter.
QString FileType(const QString& name) { return name.right(3).toLower(); }

bool IsImport(const QString& type) {
    return type == QLatin1String("txt") || type == QLatin1String("wav") || type == QLatin1String("bin") ||
           type == QLatin1String("dat");
}

// Shows why a file routine did not do its work, when there is something to tell.
bool Tell(const FileResult& result, QWidget* owner) {
    if (!result && !result.Message.isEmpty())
        MsgBox(result.Message, MB_OK | MB_ICONEXCLAMATION, result.Caption, owner);
    return result.Done;
}

// Runs the importer of a recording, text or sound file into LoadDocument.
bool Import(const QString& type, const QString& name, QWidget* owner) {
    if (type == QLatin1String("txt")) return Tell(ImportTextFile(name), owner);
    if (type == QLatin1String("wav")) return Tell(ImportSoundFile(name), owner);
    return Tell(ImportBinaryFile(name), owner);
}

// Saves the document under name; a chart holding calculated data asks first
// whether they go into their channels (committed: they were asked to).
bool Save(const QString& name, QWidget* owner, bool& committed) {
    committed = false;
    if (SaveAsksAboutCalculatedData(name)) {
        const int answer = MsgBox(QStringLiteral("Save all calculated data in channels?"),
                                  MB_YESNOCANCEL | MB_ICONQUESTION, AppTitle, owner);
        if (answer == IDCANCEL) return false;
        committed = answer == IDYES;
    }
    return Tell(SaveDocumentFile(name, committed), owner);
}

void PaintGraphLabel(QLabel* label, bool current) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window,
                     QApplication::palette().color(current ? QPalette::Highlight : QPalette::Button));
    palette.setColor(QPalette::WindowText,
                     QApplication::palette().color(current ? QPalette::HighlightedText : QPalette::ButtonText));
    label->setPalette(palette);
}

}  // namespace

QString Record::DocumentName() const { return DocFileName.size() < 5 ? DocFileTitle : DocFileName; }

void Record::SetDocumentCaption() {
    setWindowTitle(AppTitle + QStringLiteral(" - [") + DocumentName() + QStringLiteral("]"));
}

void Record::mnuNew_Click() {
    if (Recording) return;
    if (!ConfirmSaveChanges()) return;
    // The header, graphs and channel settings stay; only the blocks go.
    ResetDocument();
}

void Record::mnuOpen_Click() {
    if (Recording) return;
    if (!ConfirmSaveChanges()) return;
    cFileDlg& dialog = ProgramFileDialog();
    dialog.SethwndOwner(this);
    dialog.SetFilter(Filters({0, 1, 2, 3, 4, 5}));
    if (!dialog.ShowOpen()) return;
    const QString name = dialog.Filename();
    const QString title = dialog.FileTitle();
    QApplication::processEvents();  // the dialog leaves the screen before the work starts
    const QString type = FileType(name);
    // A document without a chart to save to is shown by its file title.
    const auto nameByTitle = [this, &title] {
        DocFileName.clear();
        DocFileTitle = title.size() > 4 ? title.left(title.size() - 4) : QString();
        SetDocumentCaption();
    };
    if (type == QLatin1String("qmc") || type == QLatin1String("qms")) {
        if (!LoadDocumentWithProgress(name, this)) return;
        // The reader goes by the file's magic, not its name: the name follows
        // what was read.
        const bool chart = LoadDocument.Header.Magic == Tag4{'Q', 'M', 'C', '\0'};
        ApplyDocument();
        // A setting file keeps the caption of the new document it gave.
        if (!chart) return;
        if (type == QLatin1String("qmc")) {
            DocFileName = name;
            SetDocumentCaption();
        } else {
            // Save would write a setting file over the chart under this name.
            nameByTitle();
        }
    } else if (IsImport(type)) {
        if (!Import(type, name, this)) return;
        ApplyDocument();
        nameByTitle();
    } else {
        // Named by its whole extension: the three characters the routing reads can be a part of it.
        MsgBox(QStringLiteral("Unknown file format: \"") + QFileInfo(name).suffix() + QStringLiteral("\"!"),
               MB_OK | MB_ICONEXCLAMATION, AppTitle, this);
    }
}

void Record::mnuAppend_Click() {
    if (Recording) return;
    cFileDlg& dialog = ProgramFileDialog();
    dialog.SethwndOwner(this);
    dialog.SetFilter(Filters({0, 1, 3, 4, 5}));
    if (!dialog.ShowOpen()) return;
    const QString name = dialog.Filename();
    QApplication::processEvents();
    const QString type = FileType(name);
    bool read = false;
    if (type == QLatin1String("qmc")) {
        // Read and cached by the workers as Open does; Cancel appends nothing.
        read = LoadDocumentWithProgress(name, this, LoadPurpose::Append);
    } else if (IsImport(type)) {
        read = Import(type, name, this);
    } else {
        MsgBox(QStringLiteral("Unknown file format!"), MB_OK | MB_ICONINFORMATION, AppTitle, this);
        return;
    }
    if (read) BlocksAppend();
}

bool Record::mnuSave_Click() {
    if (Recording || Document.Header.TotalSamples < 2) return false;
    if (DocFileName.size() < 5) return mnuSaveAs_Click();
    bool committed = false;
    const bool ok = Save(DocFileName, this, committed);
    // The graphs show the channels as the blocks now hold them, the panel
    // the columns the commit added.
    if (committed) {
        Draw(false);
        RefreshBlockInfo();
    }
    return ok;
}

bool Record::mnuSaveAs_Click() {
    if (Recording) return false;
    cFileDlg& dialog = ProgramFileDialog();
    dialog.SethwndOwner(pbGraph);
    // Without data only the settings can be saved.
    dialog.SetFilter(Document.Header.TotalSamples >= 2 ? Filters({1, 2, 4}) : Filters({2}));
    dialog.SetCustomName(DocFileTitle);
    if (!dialog.ShowSave()) return false;
    const QString name = dialog.Filename();
    // The writer picks chart, setting file or text export by the name; the
    // chart writer clears Modified.
    bool committed = false;
    const bool ok = Save(name, this, committed);
    if (committed) {
        Draw(false);
        RefreshBlockInfo();
    }
    if (ok && FileType(name) == QLatin1String("qmc")) {
        DocFileName = name;
        SetDocumentCaption();
    }
    return ok;
}

void Record::ApplyDocument() {
    DocHeader& header = Document.Header;
    const bool isChart = LoadDocument.Header.Magic == Tag4{'Q', 'M', 'C', '\0'};
    const WaitCursor hourglass;
    // The readout described the document being replaced.
    HideCursorValues();

    if (header.CurGraph >= 0 && header.CurGraph <= 15) PaintGraphLabel(lblGraph[header.CurGraph], false);
    header = LoadDocument.Header;
    if (header.CurGraph >= 0 && header.CurGraph <= 15) PaintGraphLabel(lblGraph[header.CurGraph], true);

    // The rate the converter can give.
    if (!AnalysisMode && Driver) {
        CheckCurrentRate();
        SetRateLabel();
    }

    for (QAction* scale : mnuTScale) scale->setChecked(false);
    mnuTScale[header.TimeScale]->setChecked(true);
    btnTZoom->SetCaption(mnuTScale[header.TimeScale]->text());
    View.SamplesPerPixel = ScaleSteps[18 - header.TimeScale];

    if (!isChart) {
        header.Magic = Tag4{'Q', 'M', 'C', '\0'};
        header.Notes.clear();
    }

    // The window keeps all 16 graph records; the loaded ones replace theirs.
    if (Document.Graphs.size() < LoadDocument.Graphs.size()) Document.Graphs.resize(LoadDocument.Graphs.size());
    for (std::size_t g = 0; g < LoadDocument.Graphs.size(); ++g) Document.Graphs[g] = LoadDocument.Graphs[g];
    if (Document.Channels.size() < LoadDocument.Channels.size())
        Document.Channels.resize(LoadDocument.Channels.size());
    for (std::size_t c = 0; c < LoadDocument.Channels.size(); ++c) Document.Channels[c] = LoadDocument.Channels[c];
    header.ChannelCount = DocumentChannels;

    for (int g = 0; g < 16; ++g) {
        const bool shown = g < header.GraphCount;
        imgGraph[g]->setVisible(shown);
        if (!shown) {
            lblGraph[g]->hide();
            continue;
        }
        imgGraph[g]->setToolTip(QStringLiteral("Graph%1").arg(g + 1));
        const std::int16_t channel = Document.Graphs[g].Channel;
        if (channel >= 0) {
            lblGraph[g]->setText(QString::number(channel + 1));
            lblGraph[g]->show();
        } else {
            lblGraph[g]->hide();
        }
    }
    for (QAction* count : mnuGraphCount) count->setChecked(false);
    mnuGraphCount[header.GraphCount - 1]->setChecked(true);

    for (std::int16_t g = 0; g < header.GraphCount; ++g) GraphSetImage(g);
    LayoutGraphs(true);

    if (isChart) {
        View.TakeLoadedChart();
        // The pages change hands, nothing is copied; caches made while the
        // file was read come along.
        const bool cachesMade = TakeLoadedBlocks();
        {
            const QSignalBlocker quiet(lstBlocks);
            lstBlocks->clear();
        }
        for (std::int16_t k = 0; k < header.BlockCount; ++k) {
            if (!cachesMade) ReloadBlockCaches(k);
            lstBlocks->addItem(BlockCaption(k, true));
        }
        lblBlocks->setText(QStringLiteral("Blocks: %1").arg(header.BlockCount));
        if (header.CurBlock >= 0) {
            SelectBlockEntry(header.CurBlock);
        } else {
            ShowValues(QString());
        }
        if (Panel.GraphAlign != 0) {
            Panel.ApplyGraphAlign();
            ScaleDraw();
        }
        View.UpdateTimeScroll(false);
        UpdateDataCommands(true);
        Draw(true);
        Modified = false;
    } else {
        // The settings of a new, empty document.
        ResetDocument();
    }

    LoadDocument.Graphs.clear();
    LoadDocument.Channels.clear();
    LoadDocument.Blocks.clear();
    LoadDocument.Caches.clear();
}

void Record::BlocksAppend() {
    DocHeader& header = Document.Header;
    // A file without blocks adds nothing and changes nothing.
    if (LoadDocument.Blocks.empty()) return;
    // All of the file's blocks, or none.
    if (!RoomForBlocks(LoadDocument.Blocks.size())) {
        LoadDocument.Blocks.clear();
        LoadDocument.Caches.clear();
        return;
    }
    // The loaded blocks move over.
    const std::int16_t first = AppendLoadedBlocks();
    const std::size_t n = Document.Blocks.size();
    for (std::size_t k = first; k < n; ++k) {
        const auto block = static_cast<std::int16_t>(k);
        lstBlocks->addItem(BlockCaption(block, true));
        header.TotalSamples += Document.Blocks[k].Samples;
        header.BlockCount += 1;
    }
    lblBlocks->setText(QStringLiteral("Blocks: %1").arg(header.BlockCount));
    header.CurBlock = first;
    SelectBlockEntry(first);
    // The data commands were off while the document had no blocks.
    if (first == 0) UpdateDataCommands(true);
    View.UpdateTimeScroll(false);
    GoToBlock(first);
    Modified = true;
}
