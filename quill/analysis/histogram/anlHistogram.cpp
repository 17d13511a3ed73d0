/*
 * Shows how one channel's values are spread over the analysed range of a block, as a modal window
 * with a channel list, a bin-width box, statistics and a bar graph. Loading lists the channels,
 * and choosing one counts its codes once; the bin-width choice then rebuilds Bins, which feed the
 * plot, the copied text and the saved file. ChosenEntry, Bins, IntervalStep and Plot are shared by
 * every handler. Updating stays true during construction so that no drawing happens. Plot must
 * exist before LayoutControls, which sizes its box.
 */
#include "anlHistogram.h"

#include "AnalysedRange.h"
#include "Ansi.h"
#include "ChannelPoints.h"
#include "DialogService.h"
#include "Document.h"
#include "DocumentFormats.h"
#include "Formats.h"
#include "GDIutils.h"
#include "ProgramSettings.h"
#include "SaveFile.h"
#include "cFileDlg.h"
#include "anlHistogramBox.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QLoggingCategory>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>
#include <cerrno>

Q_LOGGING_CATEGORY(lcHistogram, "quill.histogram")

namespace {

constexpr int ListWidth = 120;
constexpr int ListHeight = 108;  // the list's designed height

FrameStyle HistogramFrame() {
    FrameStyle style;
    style.Subkey = QStringLiteral("\\Histogram");
    style.Marker = QStringLiteral("Histogram Window");
    style.MinWidth = 400;
    style.MinHeight = 290;
    return style;
}

// The red byte is the lowest: 0x0080FF gives red 255, green 128, blue 0.
QColor PaletteColour(std::int32_t rgb) { return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF); }

}  // namespace

anlHistogram::anlHistogram(QWidget* parent) : AnalysisFrame(HistogramFrame(), parent) {
    setModal(true);
    setWindowTitle(QStringLiteral("Histogram"));
    // DrawHistogram returns at once while this is set, so loading can run the full channel and
    // interval chain without drawing.
    Updating = true;
    BuildWindow();
    // The count scale, the margins and the first bin width.
    imgScale->setPixmap(ArrowPictures[ArrowLeft]);
    // Created before LayoutControls, which passes the graph box size to it.
    Plot = std::make_unique<HistogramPlot>(pbGraph->font());
    IntervalStep = 7;
    resize(640, 420);
    // The controls at their design places, so that the count scale chosen
    // while loading fits the graph box; nothing is drawn while Updating.
    LayoutControls();
    LoadHistogramInput();
    ReadPlacement();
    Updating = false;
}

anlHistogram::~anlHistogram() = default;

void anlHistogram::Open() {
    // exec blocks until the window closes, and the window is destroyed when Open returns.
    anlHistogram window;
    window.exec();
}

void anlHistogram::BuildWindow() {
    menuBar = new QMenuBar(this);
    mnuFile = menuBar->addMenu(QStringLiteral("&File"));
    mnuSave = mnuFile->addAction(QStringLiteral("&Save As..."));
    mnuSave->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    mnuFile->addSeparator();
    mnuClose = AddCloseItem(mnuFile);
    mnuEdit = menuBar->addMenu(QStringLiteral("&Edit"));
    mnuCopyData = mnuEdit->addAction(QStringLiteral("&Copy Data"));
    mnuCopyData->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    mnuCopyImg = mnuEdit->addAction(QStringLiteral("Copy &Image"));
    // These stay disabled until lstCh_Click has a counted channel.
    for (QAction* item : {mnuSave, mnuCopyData, mnuCopyImg}) item->setEnabled(false);
    // Shortcuts work with the menu bar's menus closed.
    addActions({mnuSave, mnuCopyData});
    for (QAction* item : {mnuSave, mnuCopyData}) item->setShortcutContext(Qt::WindowShortcut);
    connect(mnuSave, &QAction::triggered, this, &anlHistogram::mnuSave_Click);
    connect(mnuCopyData, &QAction::triggered, this, [this] {
        QClipboard* clipboard = QApplication::clipboard();
        clipboard->clear();
        clipboard->setText(HistogramText());
    });
    connect(mnuCopyImg, &QAction::triggered, this, &AnalysisFrame::CopyPicture);

    mnuScaleY = new QMenu(QStringLiteral("Scale"), this);
    for (int i = 0; i < static_cast<int>(mnuDivY.size()); ++i) {
        mnuDivY[i] = mnuScaleY->addAction(HistogramPlot::DivisionCaption(i));
        mnuDivY[i]->setCheckable(true);
        // Each item passes its own index, 0..14, which is also the scroll bar's range.
        connect(mnuDivY[i], &QAction::triggered, this, [this, i] { mnuDivY_Click(i); });
    }
    // ShowScaleMenu sets the pushed arrow, and this puts the plain arrow back.
    connect(mnuScaleY, &QMenu::aboutToHide, this, [this] { imgScale->setPixmap(ArrowPictures[ArrowLeft]); });

    client_ = new QWidget(this);
    edge_ = new QFrame(client_);
    edge_->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    lstCh = new QListWidget(client_);
    lblRange = new QLabel(QStringLiteral("Interval:"), client_);
    cboRange = new QComboBox(client_);
    cboRange->setEnabled(false);
    lblStat = new QLabel(QStringLiteral("Statistics:"), client_);
    txtValue = new QPlainTextEdit(client_);
    txtValue->setReadOnly(true);
    txtValue->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab stops one "Points: " wide line up the statistics values after their labels.
    txtValue->setTabStopDistance(txtValue->fontMetrics().horizontalAdvance(QStringLiteral("Points: ")));
    pbGraph = new anlHistogramBox(client_);
    imgScale = new QLabel(client_);
    imgScale->setEnabled(false);
    imgScale->installEventFilter(this);
    vscY = new QScrollBar(Qt::Vertical, client_);
    vscY->setRange(0, 14);
    vscY->setPageStep(3);
    vscY->setEnabled(false);
    // Dragging the thumb redraws only the count axis; the bars follow on release.
    vscY->setTracking(false);

    connect(lstCh, &QListWidget::currentRowChanged, this, [this] { lstCh_Click(); });
    connect(cboRange, &QComboBox::currentIndexChanged, this, [this] { cboRange_Click(); });
    // With tracking off this fires only on release or step clicks, and it redraws everything
    // through mnuDivY_Click.
    connect(vscY, &QScrollBar::valueChanged, this, [this](int value) {
        if (!Updating) mnuDivY_Click(value);
    });
    // Fires while the thumb is dragged and redraws only the axis.
    connect(vscY, &QScrollBar::sliderMoved, this, [this](int value) {
        if (!Updating) vscY_Scroll(value);
    });
    pbGraph->MouseMove = [this](int x, int y) { pbGraph_MouseMove(x, y); };
}

void anlHistogram::LoadHistogramInput() {
    AnalysedRange range;
    // Without a range the list stays empty and every control stays disabled.
    if (!FindAnalysedRange(range)) return;
    ViewBlock = range.Block;
    RangeFirst = range.First;
    RangeLast = range.Last;
    setWindowTitle((range.WholeBlock ? QStringLiteral("Histogram - Block ") : QStringLiteral("Histogram - Selection in Block ")) +
                   QString::number(ViewBlock + 1));
    {
        // Signals are blocked while rows are added, so lstCh_Click never sees a row without its
        // HistChannels record.
        const QSignalBlocker quiet(lstCh);
        for (std::int16_t c = 0; c < DocumentChannels; ++c) {
            const ChannelPoints points(ViewBlock, c);
            if (!points.Loaded()) continue;
            // A channel without a scale has no values to count.
            if (points.Scale() == 0) {
                qCInfo(lcHistogram) << "channel" << c + 1 << "of block" << ViewBlock + 1 << "has Scale 0: not listed";
                continue;
            }
            HistChannel record;
            record.Channel = c;
            // A channel beyond the document's channel list takes colour index 0.
            record.ColorIndex = c < static_cast<int>(Document.Channels.size()) ? Document.Channels[c].Color : 0;
            record.CodeScale = points.Scale();
            record.CodeOffset = points.Offset();
            // Records and list rows are appended together, so a row number is also the index into
            // HistChannels.
            HistChannels.push_back(std::move(record));
            auto* item = new QListWidgetItem(ChannelTitle(c), lstCh);
            item->setData(Qt::UserRole, c);
        }
    }
    if (HistChannels.empty()) return;
    const std::int16_t graph = Document.Header.CurGraph;
    const std::int16_t current =
        graph >= 0 && graph < static_cast<int>(Document.Graphs.size()) ? Document.Graphs[graph].Channel : std::int16_t(-1);
    // The current graph's channel is chosen if it is listed, and the first listed channel
    // otherwise.
    int entry = 0;
    for (int i = 0; i < static_cast<int>(HistChannels.size()); ++i) {
        if (HistChannels[i].Channel == current) entry = i;
    }
    const QSignalBlocker quiet(lstCh);
    // The row is set with signals blocked and lstCh_Click is then called directly, so the chain
    // runs exactly once.
    lstCh->setCurrentRow(entry);
    lstCh_Click();
}

void anlHistogram::lstCh_Click() {
    const int entry = lstCh->currentRow();
    if (entry < 0 || entry >= static_cast<int>(HistChannels.size())) return;
    ChosenEntry = entry;
    HistChannel& record = HistChannels[entry];
    // Codes are counted on the first choice only. CountChannelCodes makes CodeScale positive and
    // sets Counted, so later choices reuse the counts.
    if (!record.Counted) CountChannelCodes(record, ChannelPoints(ViewBlock, record.Channel), RangeFirst, RangeLast);
    vscY->setEnabled(true);
    imgScale->setEnabled(true);
    cboRange->setEnabled(true);
    SetupIntervals();
    for (QAction* item : {mnuSave, mnuCopyData, mnuCopyImg}) item->setEnabled(true);
}

void anlHistogram::SetupIntervals() {
    const HistChannel& record = HistChannels[ChosenEntry];
    ::SetupIntervals(record, WidestStep, NarrowestStep);
    {
        // Clearing and refilling the box would fire cboRange_Click for each change, so signals are
        // blocked and the handler is called once afterwards.
        const QSignalBlocker quiet(cboRange);
        cboRange->clear();
        // Each entry keeps its ScaleSteps index as data. The chosen entry is an offset from
        // WidestStep: for steps 3..10 MiddleInterval gives 13/2 - 3 = 3, which is step 6.
        for (std::int16_t step = WidestStep; step <= NarrowestStep; ++step) cboRange->addItem(IntervalText(step), step);
        cboRange->setCurrentIndex(MiddleInterval(WidestStep, NarrowestStep));
    }
    cboRange_Click();
    // The edit control takes plain line feeds.
    txtValue->setPlainText(HistogramStatistics(record).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

void anlHistogram::cboRange_Click() {
    // The index is -1 while the box is empty, for example during clear.
    if (cboRange->currentIndex() < 0 || ChosenEntry < 0) return;
    IntervalStep = static_cast<std::int16_t>(cboRange->currentData().toInt());
    ComputeBins();
}

void anlHistogram::ComputeBins() {
    // ScaleSteps are in millivolts, so the bin width is in volts.
    const float interval = ScaleSteps[IntervalStep] / 1000.0f;
    Bins = ::ComputeBins(HistChannels[ChosenEntry], interval);
    const auto largest = Bins.HistBins.empty() ? 0 : *std::max_element(Bins.HistBins.begin(), Bins.HistBins.end());
    // The count axis is fitted to the fullest bin, and an empty result fits to 0.
    Plot->AutoScale(largest, pbGraph->height());
    // A step of 0 only brings the scroll bar into line with the plot's new division.
    ChangeDivision(0);
    if (Plot->BoxWidth > 0) DrawHistogram();
}

void anlHistogram::ChangeDivision(int step) {
    Plot->ChangeDivision(step);
    if (vscY->value() != Plot->DivisionItem()) {
        // Without the blocker, setValue would call mnuDivY_Click and redraw again.
        const QSignalBlocker quiet(vscY);  // its own change handler stays out
        vscY->setValue(Plot->DivisionItem());
    }
}

QString anlHistogram::ChosenTitle() const { return ChosenEntry >= 0 ? lstCh->item(ChosenEntry)->text() : QString(); }

QColor anlHistogram::ChosenColour() const {
    const int index = ChosenEntry >= 0 ? HistChannels[ChosenEntry].ColorIndex : 0;
    // The index is wrapped into 0..11, negative ones included: -1 gives 11 and 13 gives 1.
    return PaletteColour(ChannelColors[((index % 12) + 12) % 12]);
}

void anlHistogram::DrawHistogram() {
    if (Updating) return;
    Plot->DrawHistogram(pbGraph->Picture, Bins, IntervalStep, ChosenColour(), ChosenTitle());
    pbGraph->Redrawn();
}

void anlHistogram::LayoutControls() {
    // Updates are off while the controls move, so the window is repainted once at the end.
    setUpdatesEnabled(false);
    const int bar = menuBar->sizeHint().height();
    menuBar->setGeometry(0, 0, width(), bar);
    client_->setGeometry(0, bar, width(), height() - bar);
    const int w = client_->width(), h = client_->height();
    lstCh->setGeometry(0, 0, ListWidth, ListHeight);
    const QSize label = lblRange->sizeHint();
    lblRange->setGeometry(1, ListWidth + 6, label.width(), label.height());
    // right() is the last pixel of the label, so 1 is added to step past it before the 4-pixel
    // gap.
    const int comboLeft = lblRange->geometry().right() + 1 + 4;
    cboRange->setGeometry(comboLeft, ListWidth + 2, ListWidth - comboLeft, cboRange->sizeHint().height());
    const QSize stat = lblStat->sizeHint();
    lblStat->setGeometry(1, cboRange->geometry().bottom() + 1 + 4, stat.width(), stat.height());
    const int textTop = lblStat->geometry().bottom() + 1 + 2;
    txtValue->setGeometry(1, textTop, ListWidth - 2, std::max(h - textTop, 0));
    // The arrow size is taken as 16 by 16 while no picture is set.
    const QSize arrow = imgScale->pixmap().isNull() ? QSize(16, 16) : imgScale->pixmap().deviceIndependentSize().toSize();
    imgScale->setGeometry(w - 2 - arrow.width(), 2, arrow.width(), arrow.height());
    vscY->setGeometry(imgScale->x(), imgScale->geometry().bottom() + 1, arrow.width(),
                      std::max(h - 2 - imgScale->geometry().bottom() - 1, 0));
    pbGraph->setGeometry(ListWidth + 4, 2, std::max(imgScale->x() - ListWidth - 4, 0), std::max(h - 4, 0));
    // The plot box follows the graph control, so this must come after its setGeometry.
    Plot->SetBox(pbGraph->width(), pbGraph->height());
    // The sunken frame surrounds both the graph and the scale column with 2 pixels to spare, and
    // lowering it keeps it behind them.
    edge_->setGeometry(QRect(pbGraph->geometry().topLeft(), QPoint(imgScale->geometry().right(), pbGraph->geometry().bottom()))
                           .adjusted(-2, -2, 2, 2));
    edge_->lower();
    setUpdatesEnabled(true);
    // The picture is redrawn at the new size once a channel has been chosen.
    if (ChosenEntry >= 0) DrawHistogram();
}

QImage anlHistogram::GraphPicture() const { return pbGraph->Picture; }

QString anlHistogram::HistogramText() const { return ::HistogramText(Bins, ChosenTitle()); }

void anlHistogram::ShowScaleMenu() {
    for (QAction* item : mnuDivY) item->setChecked(false);
    // Only the plot's current division is checked.
    mnuDivY[Plot->DivisionItem()]->setChecked(true);
    imgScale->setPixmap(ArrowPictures[ArrowLeftPushed]);
    const QPoint corner = imgScale->mapToGlobal(QPoint(0, 0));
    // The menu opens with its right edge at the arrow's left edge.
    mnuScaleY->popup(QPoint(corner.x() - mnuScaleY->sizeHint().width(), corner.y()));
}

bool anlHistogram::eventFilter(QObject* watched, QEvent* event) {
    // Presses go to the menu only after a channel has enabled the arrow, and the event is
    // consumed.
    if (watched == imgScale && event->type() == QEvent::MouseButtonPress && imgScale->isEnabled()) {
        ShowScaleMenu();
        return true;
    }
    return AnalysisFrame::eventFilter(watched, event);
}

void anlHistogram::mnuDivY_Click(int index) {
    if (ChosenEntry < 0) return;
    Plot->SetDivisionItem(index);
    // When the choice comes from the menu, this moves the scroll bar to match.
    ChangeDivision(0);
    DrawHistogram();
}

void anlHistogram::vscY_Scroll(int value) {
    if (ChosenEntry < 0) return;
    Plot->SetDivisionItem(value);
    // Only the count axis is redrawn into the picture, and the bars follow when valueChanged fires
    // on release.
    Plot->DrawCountAxis(pbGraph->Picture);
    pbGraph->update();
}

void anlHistogram::pbGraph_MouseMove(int x, int y) {
    if (ChosenEntry < 0 || Plot->BoxWidth <= 0) return;
    pbGraph->ShowReadout(Plot->ReadoutArea(), Plot->ReadoutOrigin(), Plot->Readout(x, y, Bins));
}

void anlHistogram::mnuSave_Click() {
    if (ChosenEntry < 0) return;
    cFileDlg& dialog = ProgramFileDialog();
    dialog.SethwndOwner(this);
    dialog.SetFilter(QStringLiteral("Text Data File(*.txt)|*.txt|Image File (*.bmp)|*.bmp"));
    // The offered name carries the 1-based block and channel numbers.
    dialog.SetCustomName(QStringLiteral("Histogram_B") + QString::number(ViewBlock + 1) + QStringLiteral("_Ch") +
                         QString::number(HistChannels[ChosenEntry].Channel + 1));
    if (!dialog.ShowSave()) return;
    const QString fileName = dialog.Filename();
    // Pending events are handled before the file is written.
    QApplication::processEvents();
    SaveTo(fileName);
}

bool anlHistogram::SaveTo(const QString& fileName) {
    // The case of the ending is ignored: "data.TXT" gives "txt". Any other ending returns true
    // without writing.
    const QString ending = fileName.right(3).toLower();
    if (ending != QLatin1String("bmp") && ending != QLatin1String("txt")) return true;
    // A failed save leaves the old file as it was.
    const SaveResult saved = SaveFile(fileName, [&](QIODevice& file) {
        if (ending == QLatin1String("bmp")) return pbGraph->Picture.save(&file, "BMP");
        // The text is converted with ToAnsi and ends with a CRLF. The write succeeds only when
        // every byte is written.
        const QByteArray text = ToAnsi(HistogramText() + QStringLiteral("\r\n"));
        return file.write(text) == text.size();
    });
    if (saved) return true;
    // A result without a code has no reason of its own, so general text is shown instead.
    const QString reason = saved.Code ? saved.Reason : QStringLiteral("The file could not be written.");
    qCWarning(lcHistogram) << "save failed:" << fileName << reason;
    MsgBox(QStringLiteral("Error: ") + QString::number(saved.Code) + QStringLiteral("\r\n") + reason, MB_OK,
           QStringLiteral("Histogram"), this);
    return false;
}
