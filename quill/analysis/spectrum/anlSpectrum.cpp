/*
 * Runs a modal spectrum window. On construction it loads the spectrum input, fills the channel
 * list and the FFT-size box, and selects the last size offered. Channel checks, FFT sizes, the
 * scale menu and the scale scroll bar change Data or Plot, then redraw through DrawSpectrum into
 * Plot.Picture. The graph widget shows screen_, a copy of that picture on which XOR markers and a
 * per-channel readout follow the pointer. Updating makes handlers return early while controls are
 * set from code. The menus copy the data or the picture, save either as text or BMP, or pass a
 * spectrum block to the blocksAppend callback through LoadDocument.
 */
#include "anlSpectrum.h"

#include "Ansi.h"
#include "DialogService.h"
#include "DocumentFormats.h"
#include "Formats.h"
#include "GDIutils.h"
#include "NumberPattern.h"
#include "ProgramSettings.h"
#include "SaveFile.h"
#include "WaitCursor.h"
#include "cFileDlg.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <qdrawutil.h>

#include <cerrno>

namespace {

const QString Caption = QStringLiteral("Spectrum");

// Design sizes of the window and of the controls the layout only places.
constexpr int DesignWidth = 600;
constexpr int DesignHeight = 440;
constexpr int ListHeight = 92;
constexpr int FFTBoxWidth = 68;

// Caption of volts-per-division step v (millivolts).
QString DivCaption(std::int32_t v) {
    // 2500 mV is divided to 2.5 and shown with " V"; from 100000 mV the value is shown in
    // kilovolts.
    if (v < 100) return PatternNumber(v, 1, 4) + QStringLiteral(" mV");
    if (v < 100000) return FormatNumber(static_cast<float>(v) / 1000.0f) + QStringLiteral(" V");
    return FormatNumber(static_cast<float>(v) / 1000000.0f) + QStringLiteral(" kV");
}

}  // namespace

anlSpectrum::anlSpectrum(QWidget* parent, std::function<void()> blocksAppend)
    : AnalysisFrame({QStringLiteral("\\Spectrum"), QStringLiteral("Spectrum Window"), 300, 290, true}, parent),
      blocksAppend_(std::move(blocksAppend)) {
    setWindowTitle(Caption);
    setModal(true);
    // Held true through construction, so the signals fired while lists, boxes and scroll bars are
    // filled, and the direct cboFFT_Click call, stop before computing or drawing.
    Updating = true;
    InitSpectrumControls();
    LoadSpectrumInput();
    resize(DesignWidth, DesignHeight);
    ReadPlacement();
    Updating = false;
    // Runs with Updating cleared: it sizes Plot, sets up the frequency scroll bar and draws the
    // first spectrum.
    LayoutControls();
}

anlSpectrum::~anlSpectrum() = default;

void anlSpectrum::Open(std::function<void()> blocksAppend) {
    // The window lives on the stack; exec returns when it is closed.
    anlSpectrum window(nullptr, std::move(blocksAppend));
    window.exec();
}

void anlSpectrum::InitSpectrumControls() {
    menuBar = new QMenuBar(this);
    QMenu* mnuFile = menuBar->addMenu(QStringLiteral("&File"));
    mnuConvert = mnuFile->addAction(QStringLiteral("&Convert to Block"));
    mnuSave = mnuFile->addAction(QStringLiteral("&Save As..."));
    mnuSave->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    mnuFile->addSeparator();
    mnuClose = AddCloseItem(mnuFile);
    QMenu* mnuEdit = menuBar->addMenu(QStringLiteral("&Edit"));
    mnuCopyData = mnuEdit->addAction(QStringLiteral("&Copy Spectrum Data"));
    mnuCopyData->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    mnuCopyImg = mnuEdit->addAction(QStringLiteral("Copy Spectrum &Image"));
    // The shortcuts work whichever control has the focus.
    for (QAction* action : {mnuSave, mnuCopyData}) {
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
    }
    connect(mnuConvert, &QAction::triggered, this, &anlSpectrum::ConvertToBlock);
    connect(mnuSave, &QAction::triggered, this, &anlSpectrum::SaveAs);
    connect(mnuCopyData, &QAction::triggered, this, &anlSpectrum::CopyData);
    connect(mnuCopyImg, &QAction::triggered, this, &AnalysisFrame::CopyPicture);

    mnuScale = new QMenu(QStringLiteral("Scale"), this);
    // The steps are filled once, on first use.
    if (ScaleSteps[0] == 0) InitScaleSteps();
    // One checkable entry for each of the 19 steps; the checks are set each time the menu opens.
    for (int k = 0; k <= 18; ++k) {
        mnuDiv[k] = mnuScale->addAction(DivCaption(ScaleSteps[k]));
        mnuDiv[k]->setCheckable(true);
        connect(mnuDiv[k], &QAction::triggered, this, [this, k] { mnuDiv_Click(k); });
    }

    client_ = new QWidget(this);
    // The filter paints the sunken edges around the graph and the values.
    client_->installEventFilter(this);
    lstCh = new QListWidget(client_);
    lstCh->resize(118, ListHeight);
    connect(lstCh, &QListWidget::itemChanged, this, &anlSpectrum::lstCh_ItemCheck);
    lstCh->installEventFilter(this);
    cboFFT = new QComboBox(client_);
    cboFFT->resize(FFTBoxWidth, cboFFT->sizeHint().height());
    connect(cboFFT, &QComboBox::activated, this, &anlSpectrum::cboFFT_Click);
    lblFFT = new QLabel(QStringLiteral("FFT Size:"), client_);
    lblFFT->resize(lblFFT->sizeHint());
    // 120 pixels, or what the FFT size and its label need in this font.
    ListWidth = std::max(120, lblFFT->width() + cboFFT->width() + 6);
    txtValues = new QPlainTextEdit(client_);
    txtValues->setReadOnly(true);
    txtValues->installEventFilter(this);
    txtValues->setFrameShape(QFrame::NoFrame);
    txtValues->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab stops nine digit widths apart line up the tab-separated values.
    txtValues->setTabStopDistance(txtValues->fontMetrics().horizontalAdvance(QStringLiteral("0")) * 9);
    QPalette face = txtValues->palette();
    // Button-face background, so the read-only box reads as a panel.
    face.setColor(QPalette::Base, palette().color(QPalette::Button));
    txtValues->setPalette(face);

    if (ArrowPictures->at(ArrowLeft).isNull()) InitArrowPictures();
    imgScale = new QLabel(client_);
    imgScale->setPixmap(ArrowPictures[ArrowLeft]);
    const int arrow = std::max(ArrowPictures->at(ArrowLeft).width(), 16);
    imgScale->resize(arrow, std::max(ArrowPictures->at(ArrowLeft).height(), 16));
    imgScale->installEventFilter(this);
    scScale = new QScrollBar(Qt::Vertical, client_);
    scScale->setRange(0, 18);
    scScale->setPageStep(3);
    // A change comes when the thumb is let go; while it is dragged only the labels follow.
    scScale->setTracking(false);
    connect(scScale, &QScrollBar::valueChanged, this, [this](int value) {
        if (!Updating) mnuDiv_Click(value);
    });
    connect(scScale, &QScrollBar::sliderMoved, this, [this](int value) {
        if (Updating) return;
        // While the thumb is dragged only the amplitude axis is redrawn; the bars follow when
        // valueChanged arrives on release.
        Plot.DivStep = value;
        Plot.ChangeDivStep(0);
        Plot.DrawAmplitudeAxis();
        RepaintGraph();
    });
    scTime = new QScrollBar(Qt::Horizontal, client_);
    connect(scTime, &QScrollBar::valueChanged, this, [this](int value) {
        if (Updating) return;
        // The first bin shown is value + 1, as in FrequencyScrollSetUp, so bin 0 is never the
        // leftmost.
        Plot.FirstBin = value + 1;
        DrawSpectrum();
    });
    pbGraph = new QWidget(client_);
    pbGraph->setObjectName(QStringLiteral("pbGraph"));
    // The eventFilter paints the whole graph, so Qt need not clear it.
    pbGraph->setAttribute(Qt::WA_OpaquePaintEvent);
    // Moves without a button pressed must reach the readout.
    pbGraph->setMouseTracking(true);
    pbGraph->installEventFilter(this);

    Plot.SetFont(pbGraph->font());
    Plot.DivStep = 8;
    // Also moves the scale scroll bar to the starting step.
    ChangeDivStep(0);
}

void anlSpectrum::LoadSpectrumInput() {
    {
        WaitCursor wait;
        // If loading fails the list and FFT box stay empty; the braces limit the wait cursor to
        // the load.
        if (!Data.Load()) return;
    }
    setWindowTitle(Data.FromSelection ? QStringLiteral("Spectrum - Selection in Block %1").arg(Data.ViewBlock + 1)
                                      : QStringLiteral("Spectrum - Block %1").arg(Data.ViewBlock + 1));
    cboFFT->clear();
    // Each entry keeps its size as data, which cboFFT_Click reads back.
    for (std::int32_t N : Data.FFTSizes) cboFFT->addItem(QString::number(N), N);
    lstCh->clear();
    for (std::int16_t c = 0; c < DocumentChannels; ++c) {
        const SpectrumChannel& channel = Data.SpecChannels[c];
        if (!channel.HasData) continue;
        auto* item = new QListWidgetItem(ChannelTitle(c), lstCh);
        // Channels without data get no row, so the row number is not the channel; the channel is
        // stored with the item.
        item->setData(Qt::UserRole, c);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Setting the check fires itemChanged, which lstCh_ItemCheck ignores while Updating is
        // true.
        item->setCheckState(channel.Shown ? Qt::Checked : Qt::Unchecked);
    }
    // setCurrentIndex does not emit activated, so the handler is called directly; during
    // construction it only sets the size and the frequency scale.
    cboFFT->setCurrentIndex(cboFFT->count() - 1);
    cboFFT_Click(cboFFT->count() - 1);
    ShowMaxima();
}

void anlSpectrum::cboFFT_Click(int index) {
    // Guards against -1 from an empty box.
    if (index < 0 || index >= cboFFT->count()) return;
    // This first call, with false, only gives FreqStep for the scale; Data.SetFFTSize is called
    // again without false under the wait cursor once Updating is clear.
    Data.SetFFTSize(cboFFT->itemData(index).toInt(), false);
    Plot.SetFrequencyScale(Data.FreqStep);
    // During construction LayoutControls does the scroll setup and the drawing later.
    if (Updating) return;
    FrequencyScrollSetUp();
    {
        WaitCursor wait;
        Data.SetFFTSize(Data.FFTSize);
    }
    ShowMaxima();
    DrawSpectrum();
}

void anlSpectrum::lstCh_ItemCheck(QListWidgetItem* item) {
    if (Updating || !item) return;
    const auto c = static_cast<std::int16_t>(item->data(Qt::UserRole).toInt());
    {
        WaitCursor wait;
        Data.SetShown(c, item->checkState() == Qt::Checked);
    }
    ShowMaxima();
    DrawSpectrum();
}

void anlSpectrum::ShowMaxima() {
    // The maxima text is kept so the values box can go back to it when a readout ends.
    ValuesTag = Data.MaximaText();
    SetValues(ValuesTag);
}

void anlSpectrum::SetValues(const QString& text) {
    QString shown = text;
    // CR LF becomes LF and the trailing newline is dropped, so the box shows no empty last line.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (shown.endsWith(u'\n')) shown.chop(1);
    txtValues->setPlainText(shown);
}

void anlSpectrum::ChangeDivStep(std::int32_t step) {
    Plot.ChangeDivStep(step);
    // The scroll bar moves only when it differs, with Updating set so its valueChanged does not
    // call mnuDiv_Click again; the earlier flag is restored, so construction keeps it true.
    if (scScale->value() != Plot.DivStep) {
        const bool was = Updating;
        Updating = true;
        scScale->setValue(Plot.DivStep);
        Updating = was;
    }
}

void anlSpectrum::mnuDiv_Click(int index) {
    Plot.DivStep = index;
    ChangeDivStep(0);
    DrawSpectrum();
}

void anlSpectrum::imgScale_MouseDown() {
    for (int k = 0; k <= 18; ++k) mnuDiv[k]->setChecked(k == Plot.DivStep);
    imgScale->setPixmap(ArrowPictures[ArrowLeftPushed]);
    const QPoint corner = imgScale->mapToGlobal(QPoint(0, 0));
    // The menu opens to the left of the arrow, aligned with its top; exec blocks until a choice is
    // made or the menu is dismissed, then the arrow returns to its raised picture.
    mnuScale->exec(QPoint(corner.x() - mnuScale->sizeHint().width(), corner.y()));
    imgScale->setPixmap(ArrowPictures[ArrowLeft]);
}

void anlSpectrum::FrequencyScrollSetUp() {
    // One pixel per bin. For FFTSize 4096 there are 2048 bins; if PlotWidth is 500, the scroll
    // maximum is 1548, and at that value bins 1549..2048 are shown.
    const std::int32_t half = Data.FFTSize / 2;
    const bool was = Updating;
    // Updating is set so that the scroll bar's own clamping of its value does not redraw halfway
    // through the setup.
    Updating = true;
    if (half <= Plot.PlotWidth) {
        scTime->hide();
        Plot.FirstBin = 1;
        Plot.BinCount = half;
    } else {
        scTime->setMaximum(half - Plot.PlotWidth);
        scTime->setPageStep(Plot.PlotWidth);
        scTime->show();
        Plot.FirstBin = scTime->value() + 1;
        Plot.BinCount = Plot.PlotWidth;
    }
    Updating = was;
}

void anlSpectrum::LayoutControls() {
    // No repaint while the controls move.
    setUpdatesEnabled(false);
    const int bar = menuBar->sizeHint().height();
    menuBar->setGeometry(0, 0, width(), bar);
    client_->setGeometry(0, bar, width(), height() - bar);
    const int W = client_->width();
    const int H = client_->height();

    // The list keeps its design height; the FFT box sits under it, right-aligned within ListWidth,
    // with its label to the left, centred vertically.
    lstCh->setGeometry(0, 0, ListWidth - 2, lstCh->height());
    cboFFT->move(ListWidth - cboFFT->width() - 2, lstCh->y() + lstCh->height() + 4);
    lblFFT->move(cboFFT->x() - lblFFT->width() - 2, cboFFT->y() + (cboFFT->height() - lblFFT->height()) / 2);
    // The values box fills the space right of the list, down to the FFT box's bottom.
    txtValues->setGeometry(lstCh->x() + lstCh->width() + 6, lstCh->y() + 2, W - lstCh->width() - 8,
                           cboFFT->y() + cboFFT->height() - 4);
    imgScale->move(W - imgScale->width() - 2, txtValues->y() + txtValues->height() + 6);
    // From under the arrow to above the time scroll bar's row: with H 400, a 16-pixel arrow and
    // arrow y 120, 400 - (32 + 120 + 2) = 246.
    const int scaleHeight = H - (2 * imgScale->height() + imgScale->y() + 2);
    scScale->setGeometry(imgScale->x(), imgScale->y() + imgScale->height(), imgScale->width(), std::max(scaleHeight, 0));
    scTime->setGeometry(2, H - imgScale->height() - 2, W - imgScale->width() - 4, imgScale->height());
    // The graph fills left of the scale bar and above the time scroll bar, starting level with the
    // arrow.
    pbGraph->setGeometry(scTime->x(), imgScale->y(), scTime->width(), std::max(scaleHeight, 0) + imgScale->height());

    // Plot is resized first, as the scroll setup uses PlotWidth.
    Plot.Resize(pbGraph->width(), pbGraph->height());
    FrequencyScrollSetUp();
    client_->update();
    DrawSpectrum();
    setUpdatesEnabled(true);
}

void anlSpectrum::DrawSpectrum() {
    if (Updating) return;
    // The screen shares the picture until markers are drawn on it; let go of
    // it so that drawing does not copy the picture first.
    screen_ = QImage();
    Plot.DrawSpectrum(Data);
    // The new picture carries no markers, so the next pointer move starts the readout afresh.
    Tracking = false;
    MarkersShown = false;
    RepaintGraph();
}

void anlSpectrum::RepaintGraph() {
    // screen_ becomes the plain picture, dropping any markers; QImage's implicit sharing makes the
    // next painting on screen_ detach, so Plot.Picture stays without markers.
    screen_ = Plot.Picture;
    pbGraph->update();
}

void anlSpectrum::XorMarker(std::int32_t x, std::int32_t y) {
    // The cursor mark is made on first use.
    if (CursorMark->isNull()) SetGraphCursor();
    QPainter painter(&screen_);
    // XOR drawing makes the same mark at the same place restore the pixels it covered.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.drawPixmap(x, y, CursorMark.get());
}

void anlSpectrum::ShowReadout(std::int32_t x, std::int32_t y) {
    if (Tracking) {
        // Leaving the box ends tracking and brings back the maxima; over the amplitude axis only
        // the markers go and tracking stays on.
        if (x < 0 || y < 0 || x >= Plot.BoxWidth || y >= Plot.BoxHeight) {
            Tracking = false;
            MarkersShown = false;
            RepaintGraph();
            SetValues(ValuesTag);
            return;
        }
        if (x < Plot.LeftMargin) {
            MarkersShown = false;
            RepaintGraph();
            SetValues(ValuesTag);
            return;
        }
    } else {
        // First move: start from a clean screen.
        RepaintGraph();
        Tracking = true;
    }
    QString text;
    std::array<std::int32_t, DocumentChannels> rows{};
    // Readout fills text and one marker row per channel; false means no readout here, so the
    // markers go.
    if (!Plot.Readout(Data, x, text, rows)) {
        MarkersShown = false;
        RepaintGraph();
        SetValues(ValuesTag);
        return;
    }
    for (std::int16_t c = 0; c < DocumentChannels; ++c) {
        // Drawing the old marker again takes it away.
        if (MarkersShown && MarkerDrawn[c]) XorMarker(MarkX - 5, MarkY[c] - 5);
        MarkerDrawn[c] = false;
        if (!Data.SpecChannels[c].Shown || !Data.SpecChannels[c].Computed) continue;
        MarkY[c] = rows[c];
        // Hidden or uncomputed channels get no marker; the mark's corner sits 5 pixels up and left
        // of the point.
        XorMarker(x - 5, MarkY[c] - 5);
        MarkerDrawn[c] = true;
    }
    MarkX = x;
    MarkersShown = true;
    // Repaints the graph from screen_ with the new markers.
    pbGraph->update();
    SetValues(text);
}

void anlSpectrum::Form_Activate() {
    const DocHeader& header = Document.Header;
    // The current graph must index Graphs, and its channel must be in range with a positive
    // maximum; the negated test also rejects NaN.
    if (header.CurGraph < 0 || header.CurGraph >= static_cast<std::int16_t>(Document.Graphs.size())) return;
    const std::int16_t c = Document.Graphs[header.CurGraph].Channel;
    if (c < 0 || c >= DocumentChannels || !(Data.SpecChannels[c].MaxAmplitude > 0)) return;
    // When FitDivStep reports true, the scroll bar is moved to the new step.
    if (Plot.FitDivStep(Data.SpecChannels[c].MaxAmplitude)) ChangeDivStep(0);
    DrawSpectrum();
}

void anlSpectrum::changeEvent(QEvent* event) {
    AnalysisFrame::changeEvent(event);
    // Runs only when the window becomes active, and not during construction.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !Updating) Form_Activate();
}

bool anlSpectrum::eventFilter(QObject* watched, QEvent* event) {
    if (watched == pbGraph) {
        switch (event->type()) {
        case QEvent::Paint: {
            QPainter painter(pbGraph);
            painter.fillRect(pbGraph->rect(), Qt::white);
            painter.drawImage(0, 0, screen_);
            return true;
        }
        case QEvent::MouseMove: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // Moves with a button held give no readout.
            if (mouse->buttons() == Qt::NoButton) {
                const QPoint p = mouse->position().toPoint();
                ShowReadout(p.x(), p.y());
            }
            return false;
        }
        case QEvent::Leave:
            // Leaving the box ends the readout as a move outside it would.
            if (Tracking) ShowReadout(-1, -1);
            return false;
        default:
            return false;
        }
    }
    if (event->type() == QEvent::ShortcutOverride) {
        // The menu's keys come first, as the list and the text box would
        // otherwise copy their own text on Ctrl+C.
        const auto* key = static_cast<QKeyEvent*>(event);
        const QKeySequence pressed(key->keyCombination());
        if (pressed == mnuCopyData->shortcut() || pressed == mnuSave->shortcut()) {
            // Ignoring the override and filtering it out keeps the watched control from taking the
            // key, so the window shortcut fires.
            event->ignore();
            return true;
        }
    }
    if (watched == imgScale && event->type() == QEvent::MouseButtonPress) {
        imgScale_MouseDown();
        return true;
    }
    if (watched == client_ && event->type() == QEvent::Paint) {
        // Sunken edges around the graph and the values.
        QPainter painter(client_);
        // The graph's edge also encloses the scroll bars, reaching the client's bottom-right
        // corner.
        const QRect graph(pbGraph->geometry().topLeft(), QPoint(client_->width() - 2, client_->height() - 2));
        qDrawShadePanel(&painter, graph.adjusted(-2, -2, 2, 2), palette(), true, 2);
        qDrawShadePanel(&painter, txtValues->geometry().adjusted(-2, -2, 2, 2), palette(), true, 1);
        return false;
    }
    return AnalysisFrame::eventFilter(watched, event);
}

// The picture without markers or readout.
QImage anlSpectrum::GraphPicture() const { return Plot.Picture; }

void anlSpectrum::CopyData() {
    QString text;
    {
        WaitCursor wait;
        text = Data.SpectrumText();
    }
    QClipboard* clipboard = QApplication::clipboard();
    // The clipboard is emptied before the text is set.
    clipboard->clear();
    clipboard->setText(text);
}

void anlSpectrum::ConvertToBlock() {
    BlockRec block;
    // False when no channel is selected.
    if (!Data.MakeSpectrumBlock(block)) {
        MsgBox(QStringLiteral("No channels selected!"), MB_OK | MB_ICONEXCLAMATION, Caption, this);
        return;
    }
    if (!blocksAppend_) return;
    // LoadDocument holds only this block when the callback runs.
    LoadDocument.Blocks.clear();
    LoadDocument.Caches.clear();
    LoadDocument.Blocks.push_back(std::move(block));
    blocksAppend_();
}

bool anlSpectrum::WriteFile(const QString& path, bool picture, QString& error, int& number) const {
    const SaveResult saved = SaveFile(path, [&](QIODevice& file) {
        // A BMP picture, or the data as ANSI text with a closing CR LF.
        if (picture) return Plot.Picture.save(&file, "BMP");
        const QByteArray bytes = ToAnsi(Data.SpectrumText() + QStringLiteral("\r\n"));
        return file.write(bytes) == bytes.size();
    });
    if (!saved) {
        number = saved.Code;
        // A zero code comes with no reason, so a general message is used.
        error = saved.Code ? saved.Reason : QStringLiteral("The file could not be written.");
    }
    return bool(saved);
}

void anlSpectrum::SaveAs() {
    cFileDlg& dialog = ProgramFileDialog();
    dialog.SethwndOwner(this);
    dialog.SetFilter(QStringLiteral("Spectrum Data (*.txt)|*.txt|Spectrum Image (*.bmp)|*.bmp"));
    dialog.SetCustomName(QStringLiteral("Spectrum_B%1").arg(Data.ViewBlock + 1));
    const bool chosen = dialog.ShowSave();
    dialog.SethwndOwner(nullptr);
    if (!chosen) return;
    const QString path = dialog.Filename();
    // Lets the dialog vanish before the write starts.
    QCoreApplication::processEvents();
    const QString extension = path.right(3).toLower();
    // The type comes from the last three letters, in any case; other extensions write nothing.
    if (extension != QStringLiteral("bmp") && extension != QStringLiteral("txt")) return;
    QString error;
    int number = 0;
    bool ok = false;
    {
        WaitCursor wait;
        ok = WriteFile(path, extension == QStringLiteral("bmp"), error, number);
    }
    if (!ok) MsgBox(QStringLiteral("Error: %1\r\n%2").arg(number).arg(error), MB_OK, Caption, this);
}
