// The live monitor's construction: sweep store, controls and their places,
// the frames drawn on the window, the menus and the working copy of the
// channels.
#include "Amplifier.h"

#include "AmplifierImages.h"
#include "GDIutils.h"
#include "IADC.h"
#include "PictureBox.h"
#include "mADC.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>
#include <QToolBar>

#include <algorithm>

namespace {

// The driver's name of a channel; empty without a driver.
QString ChannelNameOf(std::int16_t index) { return DriverChannelName(index); }

// Captions a scale step given in millivolts, in the locale's number format. Below 100 it shows one
// decimal in mV, below 100000 it shows volts, and above that kilovolts. For example, 50 gives
// "50.0 mV", 500 gives "0.5 V" and 200000 gives "0.2 kV".
QString DivisionCaption(std::int32_t millivolts) {
    if (millivolts < 100) return QLocale().toString(double(millivolts), 'f', 1) + QStringLiteral(" mV");
    if (millivolts < 100000) return QLocale().toString(millivolts / 1000.0) + QStringLiteral(" V");
    return QLocale().toString(millivolts / 1000000.0) + QStringLiteral(" kV");
}

}  // namespace

// Only the timers are made here; Construct builds the controls later, on first use.
Amplifier::Amplifier(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Amplifier"));
    // The plain colour is taken here, before PaintFrames puts an image into the palette's Window
    // brush.
    face_ = palette().color(QPalette::Window);
    setWindowTitle(QStringLiteral("Input Amplifier"));
    setModal(true);
    tmrStart = new QTimer(this);
    tmrStart->setSingleShot(true);
    // A single shot, so StartMonitor runs from the event loop that the caller enters by showing
    // the window modally, not inside the call that armed it.
    tmrStart->setInterval(2);
    connect(tmrStart, &QTimer::timeout, this, [this] { StartMonitor(); });
    // One pass per turn of the event loop: every other event of the window
    // runs between two passes, and closing ends the loop at once.
    tmrPass = new QTimer(this);
    tmrPass->setInterval(0);
    connect(tmrPass, &QTimer::timeout, this, [this] { MonitorPass(); });
}

Amplifier::~Amplifier() = default;

void Amplifier::Construct() {
    // A window that is shown again keeps its controls; a second call returns before building
    // anything.
    if (constructed_) return;
    constructed_ = true;
    // These start as the toolbar's initial checks in BuildToolbar show them: Line Mode and Play
    // Record pressed, Fixed Chart not.
    Paused = FixedChart = FillMode = false;
    BuildLayout();
    // Must follow BuildLayout, because it fills the channel menu, range combo, slider and arrow
    // tooltip that BuildLayout creates.
    InitChannelMenus();
}

void Amplifier::BuildLayout() {
    BuildToolbar();
    BuildMenus();

    imgChDn = new QLabel(this);
    imgChDn->setObjectName(QStringLiteral("imgChDn"));
    imgChDn->setPixmap(ArrowPictures[ArrowDown]);
    // The label takes the pixmap's size here, because the placements below use its width and
    // height.
    imgChDn->adjustSize();
    imgChDn->installEventFilter(this);
    lblChannel = new QLabel(this);
    lblChannel->setObjectName(QStringLiteral("lblChannel"));
    lblChannel->resize(220, fontMetrics().height() + 2);

    pbGraph = new PictureBox(this);
    pbGraph->setObjectName(QStringLiteral("pbGraph"));
    pbScale = new PictureBox(this);
    pbScale->setObjectName(QStringLiteral("pbScale"));
    scScale = new QScrollBar(Qt::Vertical, this);
    scScale->setObjectName(QStringLiteral("scScale"));
    // The bar starts at 16000, the middle of 0..32000.
    scScale->setRange(0, kScrollMax);
    scScale->setValue(kScrollMax / 2);
    connect(scScale, &QScrollBar::valueChanged, this, [this] { ScrollChanged(); });
    imgScale = new QLabel(this);
    imgScale->setObjectName(QStringLiteral("imgScale"));
    imgScale->setPixmap(ArrowPictures[ArrowDown]);
    imgScale->adjustSize();
    imgScale->installEventFilter(this);

    const int labelHeight = fontMetrics().height() + 2;
    lblAmp = new QLabel(this);
    lblAmp->setObjectName(QStringLiteral("lblAmp"));
    lblAmp->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblMax = new QLabel(this);
    lblMax->setObjectName(QStringLiteral("lblMax"));
    lblMin = new QLabel(this);
    lblMin->setObjectName(QStringLiteral("lblMin"));
    // All three readouts share one width, fitted to "Voltage: -000.000 mV" plus 6 pixels, and one
    // height.
    for (QLabel* label : {lblAmp, lblMax, lblMin}) label->resize(fontMetrics().horizontalAdvance("Voltage: -000.000 mV") + 6, labelHeight);
    lblRange = new QLabel(QStringLiteral("&Range:"), this);
    lblRange->setObjectName(QStringLiteral("lblRange"));
    lblRange->adjustSize();
    cboRange = new QComboBox(this);
    cboRange->setObjectName(QStringLiteral("cboRange"));
    // The combo takes whichever is wider: 96 pixels, or "+-10.24 V" plus 36.
    cboRange->resize(std::max(96, fontMetrics().horizontalAdvance("+-10.24 V") + 36), cboRange->sizeHint().height());
    lblRange->setBuddy(cboRange);
    // activated is emitted only on a user's choice, so refilling the combo in InitChannelMenus
    // does not call RangeChanged.
    connect(cboRange, qOverload<int>(&QComboBox::activated), this, [this] { RangeChanged(); });
    chkInvert = new QCheckBox(QStringLiteral("&Invert Data"), this);
    chkInvert->setObjectName(QStringLiteral("chkInvert"));
    chkInvert->adjustSize();
    connect(chkInvert, &QCheckBox::clicked, this, [this] { InvertClicked(); });
    chkOffset = new QCheckBox(QStringLiteral("&Offset Data:"), this);
    chkOffset->setObjectName(QStringLiteral("chkOffset"));
    chkOffset->adjustSize();
    connect(chkOffset, &QCheckBox::clicked, this, [this] { OffsetClicked(); });
    txtOffset = new QLineEdit(this);
    txtOffset->setObjectName(QStringLiteral("txtOffset"));
    txtOffset->setAlignment(Qt::AlignCenter);
    txtOffset->installEventFilter(this);
    slOffset = new QSlider(Qt::Vertical, this);
    slOffset->setObjectName(QStringLiteral("slOffset"));
    slOffset->setTickPosition(QSlider::TicksBothSides);
    slOffset->setInvertedAppearance(true);
    connect(slOffset, &QSlider::valueChanged, this, [this] { SliderChanged(); });
    chkAutoScale = new QCheckBox(QStringLiteral("Auto&Scale"), this);
    chkAutoScale->setObjectName(QStringLiteral("chkAutoScale"));
    chkAutoScale->adjustSize();
    connect(chkAutoScale, &QCheckBox::clicked, this, [this] { AutoScaleClicked(); });
    cmdApply = new QPushButton(QStringLiteral("&Apply"), this);
    cmdApply->setObjectName(QStringLiteral("cmdApply"));
    cmdApply->setDefault(true);
    connect(cmdApply, &QPushButton::clicked, this, [this] { Apply(); });
    cmdCancel = new QPushButton(QStringLiteral("Close"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    connect(cmdCancel, &QPushButton::clicked, this, [this] { Close(); });
    // Both buttons are at least 75 pixels wide.
    for (QPushButton* button : {cmdApply, cmdCancel}) button->resize(std::max(75, button->sizeHint().width()), button->sizeHint().height());

    // Places, in pixels.
    imgChDn->move(6, (30 - imgChDn->height()) / 2);
    // The caption sits 5 pixels right of the arrow, centred on it vertically.
    lblChannel->move(imgChDn->geometry().right() + 1 + 5, imgChDn->y() + (imgChDn->height() - lblChannel->height()) / 2);
    const int buttonHeight = tbGraph->iconSize().height() + 8;
    // With 16-pixel icons the buttons are 24 tall, so the bar is 26 pixels high at y 34, just
    // below the etched line that PaintFrames draws at y 31 and 32.
    tbGraph->setGeometry(6, 34, 270, buttonHeight + 2);
    // The graph sits 73 pixels in from the toolbar's left and 4 below its buttons: x 79, y 34 + 24
    // + 4 = 62.
    pbGraph->setGeometry(tbGraph->x() + 73, tbGraph->y() + buttonHeight + 4, AmplifierState::GraphWidth,
                         AmplifierState::GraphHeight);
    // The scroll bar touches the graph's right edge and is at least 16 pixels wide.
    scScale->setGeometry(pbGraph->x() + pbGraph->width(), pbGraph->y(), std::max(imgChDn->width(), 16), pbGraph->height());
    imgScale->move(8, pbGraph->y() + (pbGraph->height() - imgScale->height()) / 2);
    const int scaleLeft = imgScale->x() + imgScale->width();
    // The scale strip fills the space from the arrow image to one pixel short of the graph, one
    // pixel taller than the graph above and below.
    pbScale->setGeometry(scaleLeft, pbGraph->y() - 1, pbGraph->x() - 1 - scaleLeft, pbGraph->height() + 2);
    // At two thirds of the graph, or further left when its longest text would
    // otherwise run into the range column.
    const int graphRight = scScale->x() + scScale->width() + 2;
    // Vertically, its bottom lines up with the channel caption's bottom; lblMin's height can stand
    // in because all three readouts share one height.
    lblAmp->move(std::min(pbGraph->x() + pbGraph->width() * 2 / 3, graphRight - lblAmp->width()),
                 lblChannel->y() + lblChannel->height() - lblMin->height());
    lblMax->move(pbGraph->x(), pbScale->y() + pbScale->height() + 5);
    lblMin->move(pbGraph->x(), lblMax->y() + lblMax->height() + 4);

    // The outer frame around the graph and scroll bar, grown by 2 pixels on each side. PaintFrames
    // computes the same rectangle, so both must change together.
    const QRect f = QRect(pbGraph->pos(), QPoint(scScale->x() + scScale->width() - 1, pbGraph->y() + pbGraph->height() - 1))
                        .adjusted(-2, -2, 2, 2);
    // These are one past f.right() and f.bottom(), because QRect's right() and bottom() are x +
    // width - 1 and y + height - 1.
    const int fRight = f.x() + f.width();
    const int fBottom = f.y() + f.height();
    cmdCancel->move(fRight - cmdCancel->width(), fBottom + 10);
    chkAutoScale->move(6, cmdCancel->y() + (cmdCancel->height() - chkAutoScale->height()) / 2);
    lblRange->move(fRight + 16, lblAmp->y());
    cboRange->move(lblRange->x(), lblRange->y() + lblRange->height() + 2);
    chkInvert->move(lblRange->x(), f.y());
    chkOffset->move(lblRange->x(), chkInvert->y() + chkInvert->height() + 8);
    txtOffset->setGeometry(lblRange->x(), chkOffset->y() + chkOffset->height() + 4, cboRange->width(),
                           txtOffset->sizeHint().height());
    const int sliderWidth = slOffset->sizeHint().width();
    const int sliderTop = txtOffset->y() + txtOffset->height() + 5;
    // The slider's bottom pixel is fBottom - 2, which is f.bottom() - 1, so the frame that
    // PaintFrames draws one pixel outside it ends on the graph frame's bottom line.
    slOffset->setGeometry(txtOffset->x() + (txtOffset->width() - sliderWidth) / 2, sliderTop, sliderWidth,
                          fBottom - 1 - sliderTop);
    // Centred in the range column, which runs from fRight for the combo's width plus 36.
    cmdApply->move(fRight + (cboRange->width() + 36 - cmdApply->width()) / 2, cmdCancel->y());
    // The readouts under the graph must not be cut off by the window's edge.
    const int bottom = std::max(cmdCancel->y() + cmdCancel->height(), lblMin->y() + lblMin->height());
    // The window is that range column wide beyond the frame, and 10 pixels below whichever is
    // lower: the Close button or the minimum readout.
    setFixedSize(fRight + cboRange->width() + 36, bottom + 10);

    // PaintFrames must come after every placement and after setFixedSize, because it reads those
    // geometries and the window size.
    PaintFrames();
    pbScale->setCursor(HandCursor.get());
    pbGraph->setCursor(HandCursor.get());
    pbGraph->installEventFilter(this);
    pbScale->installEventFilter(this);
    // setChecked emits toggled, not clicked, so AutoScaleClicked does not run here.
    if (State.AutoScale) chkAutoScale->setChecked(true);
    pbGraph->FitImage(Qt::white, true);
    pbScale->FitImage(face_, true);

    // Every key reaches the window before its controls.
    for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
}

void Amplifier::BuildToolbar() {
    tbGraph = new QToolBar(this);
    tbGraph->setObjectName(QStringLiteral("tbGraph"));
    tbGraph->setIconSize(QSize(16, 16));
    // The icons are kept in a member for the window's lifetime; images only refers to them.
    toolImages_ = AmplifierImages::ToolbarImages();
    const QList<QIcon>& images = toolImages_;
    struct Button {
        int index;
        int image;  // 1-based in the image list
        const char* tip;
        bool checkable;
    };
    // index is the button's slot on the toolbar and image is 1-based. Missing slots (4, 6, 9 and
    // 10) become separators, one per gap: after 3 comes 5, giving one separator, and after 8 comes
    // 11, also giving just one. images.value returns an empty icon for an image outside the list.
    const Button buttons[] = {{1, 3, "Zero at center (Ctrl^Z)", false}, {2, 1, "Zoom+ (Ctrl^+)", false},
                              {3, 2, "Zoom- (Ctrl^-)", false},          {5, 6, "Fixed Chart (Ctrl^F)", true},
                              {7, 8, "Line Mode", true},                {8, 9, "Fill Mode", true},
                              {11, 4, "Play Record", true},             {12, 5, "Stop Record", true}};
    int previous = 0;
    for (const Button& b : buttons) {
        if (b.index > previous + 1) tbGraph->addSeparator();
        previous = b.index;
        QAction* action = tbGraph->addAction(images.value(b.image - 1), QString());
        action->setToolTip(QString::fromLatin1(b.tip));
        action->setObjectName(QStringLiteral("tbGraph(%1)").arg(b.index));
        action->setCheckable(b.checkable);
        // Only slots 1-3, 5, 7-8 and 11-12 are filled; the other entries stay null.
        tbButtons[std::size_t(b.index)] = action;
        const int index = b.index;
        connect(action, &QAction::triggered, this, [this, index] { ToolbarButton(index); });
    }
    // Line Mode and Play Record start pressed.
    tbButtons[7]->setChecked(true);
    tbButtons[11]->setChecked(true);
}

void Amplifier::BuildMenus() {
    mnuShowChannel = new QMenu(QStringLiteral("Channel"), this);
    mnuShowChannel->setObjectName(QStringLiteral("mnuShowChannel"));
    mnuChannel = new QMenu(QStringLiteral("&Channel"), this);
    mnuChannel->setObjectName(QStringLiteral("mnuChannel"));
    mnuScale = mnuChannel->addMenu(QStringLiteral("Scale"));
    mnuScale->setObjectName(QStringLiteral("mnuScale"));
    // One checkable item for each entry of ScaleSteps; DivisionChosen receives the item's
    // position.
    for (std::size_t i = 0; i < ScaleSteps.size(); ++i) {
        QAction* item = mnuScale->addAction(DivisionCaption(ScaleSteps[i]));
        item->setObjectName(QStringLiteral("mnuDiv(%1)").arg(i));
        item->setCheckable(true);
        const int index = int(i);
        connect(item, &QAction::triggered, this, [this, index] { DivisionChosen(index); });
        mnuDiv.push_back(item);
    }
    mnuChannel->addSeparator();
    mnuZoom[0] = mnuChannel->addAction(QStringLiteral("Zoom+"));
    mnuZoom[1] = mnuChannel->addAction(QStringLiteral("Zoom-"));
    mnuChannel->addSeparator();
    mnuZero = mnuChannel->addAction(QStringLiteral("Zero at center"));
    connect(mnuZoom[0], &QAction::triggered, this, [this] {
        // Zoom and zero-at-center do nothing while AutoScale is on.
        if (State.AutoScale) return;
        ChangeScale(+1);
        DrawScale();
    });
    connect(mnuZoom[1], &QAction::triggered, this, [this] {
        if (State.AutoScale) return;
        ChangeScale(-1);
        DrawScale();
    });
    connect(mnuZero, &QAction::triggered, this, [this] {
        if (State.AutoScale) return;
        State.Shift() = 0;
        DrawScale();
    });
}

// Etched line under the caption, sunken frames around the graph, the scale
// strip and the slider: drawn once into the window's background.
void Amplifier::PaintFrames() {
    // The overlay covers the whole window and is transparent except for the drawn lines.
    frames_ = QImage(size(), QImage::Format_ARGB32_Premultiplied);
    frames_.fill(Qt::transparent);
    QPainter p(&frames_);
    const QColor shadow = palette().color(QPalette::Dark);
    const QColor light = palette().color(QPalette::Light);
    const QRect f = QRect(pbGraph->pos(), QPoint(scScale->x() + scScale->width() - 1, pbGraph->y() + pbGraph->height() - 1))
                        .adjusted(-2, -2, 2, 2);
    p.setPen(shadow);
    // A dark line over a light one between the caption row and the toolbar.
    p.drawLine(6, 31, f.right(), 31);
    p.setPen(light);
    p.drawLine(6, 32, f.right(), 32);
    // Dark on the top and left edges, light on the bottom and right, so the rectangle looks
    // sunken.
    auto sunken = [&](const QRect& r) {
        p.setPen(shadow);
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(light);
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
    };
    sunken(f);
    // A second ring one pixel inside gives a two-pixel border, which ends just around the graph
    // and scroll bar.
    sunken(f.adjusted(1, 1, -1, -1));
    // The scale strip's frame has a top, left and bottom edge only. Its right side stays open and
    // ends two pixels short of the graph frame.
    const QRect strip(6, f.top(), pbGraph->x() - 2 - 6 - 1, f.height());
    p.setPen(shadow);
    p.drawLine(strip.topLeft(), strip.topRight());
    p.drawLine(strip.topLeft(), strip.bottomLeft());
    p.setPen(light);
    p.drawLine(strip.bottomLeft(), strip.bottomRight());
    sunken(slOffset->geometry().adjusted(-1, -1, 1, 1));
    p.end();
    QPalette background = palette();
    QImage window(size(), QImage::Format_RGB32);
    window.fill(face_);
    QPainter w(&window);
    w.drawImage(0, 0, frames_);
    w.end();
    // The frames are laid over the plain colour and become the Window brush, so Qt paints them as
    // the background; autoFillBackground makes that happen.
    background.setBrush(QPalette::Window, QBrush(window));
    setPalette(background);
    setAutoFillBackground(true);
}

void Amplifier::InitChannelMenus() {
    setWindowTitle(QStringLiteral("Input Amplifier: ") + ADCInfo.Name);
    // At least one channel is listed, even when the driver reports none.
    const std::int16_t count = std::max<std::int16_t>(ADCInfo.ChannelCount, 1);
    // Both menu lists are cleared first, so calling this again does not duplicate items.
    mnuShowChannel->clear();
    mnuCh.clear();
    for (std::int16_t i = 0; i < count; ++i) {
        QAction* item = mnuShowChannel->addAction(QStringLiteral("Channel %1 - %2").arg(i + 1).arg(ChannelNameOf(i)));
        item->setObjectName(QStringLiteral("mnuCh(%1)").arg(i));
        item->setCheckable(true);
        connect(item, &QAction::triggered, this, [this, i] { SelectChannel(i, false); });
        mnuCh.push_back(item);
    }
    // Beyond 16 channels the tooltip stops at F16.
    imgChDn->setToolTip(count > 16 ? QStringLiteral("Select Channel (Ctrl^[F1-F16]}")
                                   : QStringLiteral("Select Channel (Ctrl^[F1-F%1])").arg(count));
    cboRange->clear();
    cboRange->addItems(ADCInfo.Ranges);
    // With fewer than two ranges there is nothing to choose, so the combo is disabled.
    cboRange->setEnabled(cboRange->count() >= 2);

    State.Bits = ADCInfo.Bits;
    // setRange can move the slider's value and emit valueChanged into SliderChanged; EventGuard is
    // raised around the change.
    EventGuard = true;
    slOffset->setRange(-State.SliderMaximum(), State.SliderMaximum());
    slOffset->setPageStep(State.SliderStep());
    slOffset->setTickInterval(State.SliderStep());
    EventGuard = false;

    // The working copy: what the document keeps for its 16 channels, the
    // document's defaults for any channel beyond them.
    std::vector<ChannelRec> local(static_cast<std::size_t>(count));
    const std::int32_t lastRange = std::int32_t(ADCInfo.Ranges.size()) - 1;
    for (std::int16_t i = 0; i < count; ++i) {
        ChannelRec& copy = local[std::size_t(i)];
        if (i < std::int16_t(Document.Channels.size())) {
            ChannelRec& record = Document.Channels[std::size_t(i)];
            // A stored range beyond the driver's list falls back to 0. This writes into the
            // document's record, not only the copy. With no ranges, lastRange is -1, so any index
            // becomes 0.
            if (record.RangeIndex > lastRange) record.RangeIndex = 0;
            copy.Color = record.Color;
            copy.DivIndex = record.DivIndex;
            copy.RangeIndex = record.RangeIndex;
            copy.Gain = record.Gain;
            copy.Offset = record.Offset;
        } else {
            // Colours cycle through 12, so channel index 12 gets colour 0. RangeIndex and Offset
            // keep ChannelRec's own initial values.
            copy.Color = std::int16_t(i % 12);
            copy.DivIndex = 6;
            copy.Gain = 1;
        }
    }
    // The working copy and the converter's bit count replace the state's previous channels.
    State.Reset(local, ADCInfo.Bits);
}
