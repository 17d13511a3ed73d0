/*
 * Builds and runs the modal X-Y window around an anlXYData and an anlXYPlot. The constructor
 * creates the menus, scale strips, channel radio buttons, graph box and statistics box, then loads
 * the range and puts the current graph's channel on both axes while Updating holds back drawing.
 * LayoutControls then draws the plot for the first time. Choosing a channel loads it with a
 * progress display, then redraws and recomputes the statistics. Scale menus, toolbar buttons and
 * drags on the graph change only Data.View and redraw, and DrawXYPlot is skipped while Updating or
 * loading_ is set.
 */
#include "anlXY.h"

#include "Document.h"
#include "DocumentFormats.h"
#include "GDIutils.h"
#include "WaitCursor.h"
#include "anlXYGraphBox.h"
#include "anlXYLoad.h"
#include "anlXYScale.h"
#include "anlXYStatistics.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QToolBar>
#include <qdrawutil.h>

#include <algorithm>

namespace {

// Tab stop of the statistics, in dialog units (a quarter of the average character width).
constexpr int StatTabStop = 90;
// Rows of statistics the text box is sized to show without scrolling; statHeight_ is derived from
// it in InitXYControls.
constexpr int StatLines = 8;

// Indices into the icon array built in InitXYControls, where ZoomIn and ZoomOut also match the
// toolbar button numbers 2 and 3.
enum ScalePicture { ZeroHorizontal = 0, ZeroVertical, ZoomIn, ZoomOut };

// The pictures of the scale toolbars: a zero under a horizontal ruler, a
// zero beside a vertical one, a magnifier with a plus and with a minus.
QIcon ScaleIcon(ScalePicture kind) {
    // The 16 by 16 picture matches the toolbars' icon size; it starts transparent so only the
    // strokes show on the button.
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setPen(QPen(Qt::black, 1));
    if (kind == ZeroHorizontal || kind == ZeroVertical) {
        QFont font = p.font();
        font.setPixelSize(9);
        font.setBold(true);
        p.setFont(font);
        if (kind == ZeroHorizontal) {
            p.drawLine(1, 3, 14, 3);
            for (int x = 1; x <= 14; x += 3) p.drawLine(x, 1, x, 3);
            p.drawText(QRect(0, 5, 16, 11), Qt::AlignCenter, QStringLiteral("0"));
        } else {
            p.drawLine(12, 1, 12, 14);
            for (int y = 1; y <= 14; y += 3) p.drawLine(12, y, 14, y);
            p.drawText(QRect(0, 0, 11, 16), Qt::AlignCenter, QStringLiteral("0"));
        }
        return QIcon(picture);
    }
    // The magnifier is antialiased: a lens circle, a thick round-capped handle, and a minus bar
    // that a vertical stroke turns into a plus for ZoomIn.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1.5));
    p.setBrush(QColor(230, 240, 255));
    p.drawEllipse(QRectF(1.5, 1.5, 9, 9));
    p.setPen(QPen(Qt::black, 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(10, 10), QPointF(14.5, 14.5));
    p.setPen(QPen(Qt::black, 1.2));
    p.drawLine(QPointF(3.5, 6), QPointF(8.5, 6));
    if (kind == ZoomIn) p.drawLine(QPointF(6, 3.5), QPointF(6, 8.5));
    return QIcon(picture);
}

}  // namespace

anlXY::anlXY(QWidget* parent)
    : AnalysisFrame({QStringLiteral("\\XY"), QStringLiteral("XY Window"), 300, 290, false, true}, parent) {
    setWindowTitle(QStringLiteral("X-Y View"));
    setModal(true);
    // The graph font is set before InitXYControls, which measures it for the plot margins and
    // hands it to the graph box.
    graphFont_ = QFont(QStringLiteral("MS Sans Serif"));
    graphFont_.setPointSizeF(8.25);

    // Form load.
    Updating = true;
    {
        // The wait cursor lasts only for this block, covering the control setup, the grid pattern
        // and the first channel loads.
        const WaitCursor wait;
        InitXYControls();
        anlXYPlot::BuildGridPattern(ScreenPixels());
        LoadXYRange();
    }
    // One button width per channel plus one for the Y column, plus 12 pixels; this size is set
    // before ReadPlacement runs.
    resize(optWidth_ * (DocumentChannels + 1) + 12, 600);  // the design size: all channel buttons in view
    ReadPlacement();
    // Updating is cleared only now, so the loads above drew nothing; the statistics and
    // LayoutControls below make the first picture.
    Updating = false;
    // A dialog unit is a quarter of the average width of the letters.
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // The advance of the 52 letters divided by 26 is twice the average letter width, and adding 1
    // then halving rounds it. Example: 312 pixels gives 12, then (12 + 1) / 2 = 6, and the tab
    // stop is 6 * 90 / 4 = 135 pixels.
    const int average = (txtStat->fontMetrics().horizontalAdvance(letters) / 26 + 1) / 2;
    txtStat->setTabStopDistance(average * StatTabStop / 4.0);
    ComputeXYStatistics();
    LayoutControls();
}

anlXY::~anlXY() = default;

// The window lives on the stack, so it is destroyed as soon as exec() returns when the dialog
// closes.
void anlXY::Open() {
    anlXY window;
    window.exec();
}

void anlXY::InitXYControls() {
    menuBar = new QMenuBar(this);
    QMenu* mnuFile = menuBar->addMenu(QStringLiteral("&File"));
    mnuClose = AddCloseItem(mnuFile);
    QMenu* mnuEdit = menuBar->addMenu(QStringLiteral("&Edit"));
    const QString copyTexts[2] = {QStringLiteral("&Copy XY Image"), QStringLiteral("&Copy Statistics ")};
    const QKeySequence copyKeys[2] = {QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_D)};
    // Index 0 copies the graph picture and index 1 the statistics, matching the branches in
    // mnuCopy_Click.
    for (int i = 0; i < 2; ++i) {
        mnuCopy[i] = mnuEdit->addAction(copyTexts[i]);
        mnuCopy[i]->setShortcut(copyKeys[i]);
        mnuCopy[i]->setShortcutContext(Qt::WindowShortcut);
        addAction(mnuCopy[i]);  // the keys work while the menu bar is closed
        connect(mnuCopy[i], &QAction::triggered, this, [this, i] { mnuCopy_Click(i); });
    }

    // The scale popup.
    mnuAxis = new QMenu(QStringLiteral("Scale"), this);
    mnuScale = mnuAxis->addMenu(QStringLiteral("Scale"));
    // One checkable item per division step, captioned from ScaleSteps; imgScale_MouseDown checks
    // the one matching the axis it opens the menu for.
    for (int i = 0; i <= XYLastDivStep; ++i) {
        mnuDiv[i] = mnuScale->addAction(DivisionCaption(ScaleSteps[static_cast<std::size_t>(i)]));
        mnuDiv[i]->setCheckable(true);
        connect(mnuDiv[i], &QAction::triggered, this, [this, i] { mnuDiv_Click(i); });
    }
    mnuZoom[0] = mnuAxis->addAction(QStringLiteral("Zoom+"));
    mnuZoom[1] = mnuAxis->addAction(QStringLiteral("Zoom-"));
    for (int i = 0; i < 2; ++i) connect(mnuZoom[i], &QAction::triggered, this, [this, i] { mnuZoom_Click(i); });
    mnuAxis->addSeparator();
    mnuZero = mnuAxis->addAction(QStringLiteral("Set Baseline"));
    connect(mnuZero, &QAction::triggered, this, [this] { mnuZero_Click(); });
    // The arrow shown pushed gets its plain picture back when the popup closes, whether an item
    // was chosen or the menu was dismissed.
    connect(mnuAxis, &QMenu::aboutToHide, this, [this] {
        for (QLabel* image : imgScale) image->setPixmap(ArrowPictures[ArrowDown]);
    });

    // The top strip: Y's scale tools first, then X's.
    const QIcon icons[4] = {ScaleIcon(ZeroHorizontal), ScaleIcon(ZeroVertical), ScaleIcon(ZoomIn), ScaleIcon(ZoomOut)};
    const QString tips[3] = {QStringLiteral("Set Baseline"), QStringLiteral("Zoom+"), QStringLiteral("Zoom-")};
    // Axis 0 is X and axis 1 is Y; the controls are created in that order, while LayoutControls
    // places Y's strip first.
    for (int axis = 0; axis < 2; ++axis) {
        lblScale[axis] = new QLabel(axis == 0 ? QStringLiteral("X") : QStringLiteral("Y"), this);
        imgScale[axis] = new QLabel(this);
        imgScale[axis]->setPixmap(ArrowPictures[ArrowDown]);
        imgScale[axis]->installEventFilter(this);
        tbScale[axis] = new QToolBar(this);
        tbScale[axis]->setIconSize(QSize(16, 16));
        // Button 1 zeroes the baseline with the icon that fits the axis, and buttons 2 and 3 zoom
        // in and out; the number goes unchanged to tbScale_ButtonClick.
        for (int button = 1; button <= 3; ++button) {
            const QIcon& icon = button == 1 ? icons[axis == 0 ? ZeroHorizontal : ZeroVertical] : icons[button];
            QAction* action = tbScale[axis]->addAction(icon, tips[button - 1]);
            connect(action, &QAction::triggered, this, [this, axis, button] { tbScale_ButtonClick(axis, button); });
        }
    }

    pbGraph = new anlXYGraphBox(this);
    pbGraph->setFont(graphFont_);
    pbGraph->setCursor(HandCursor);
    pbGraph->SetPicture(&plot_.Picture());
    // The graph box forwards mouse events through these callbacks; only the press handler uses the
    // changed button, move uses the held buttons, and up uses neither.
    pbGraph->MouseDown = [this](Qt::MouseButton button, Qt::MouseButtons buttons, QPoint at) {
        pbGraph_MouseDown(button, buttons, at);
    };
    pbGraph->MouseMove = [this](Qt::MouseButton, Qt::MouseButtons buttons, QPoint at) { pbGraph_MouseMove(buttons, at); };
    pbGraph->MouseUp = [this](Qt::MouseButton, Qt::MouseButtons, QPoint) { pbGraph_MouseUp(); };
    const QFontMetrics digits(graphFont_);
    // Margins from the graph font: the bottom holds one text line plus 12 pixels, the left four
    // digit widths plus 10 pixels.
    Data.View.BottomMargin = digits.height() + 12;
    Data.View.LeftMargin = 4 * digits.horizontalAdvance(QLatin1Char('0')) + 10;
    // Both axes start from default-constructed scale settings before any channel is chosen.
    Data.View.AxisX = XYAxisView{};
    Data.View.AxisY = XYAxisView{};

    pbX = new QWidget(this);
    auto* groupX = new QButtonGroup(this);
    auto* groupY = new QButtonGroup(this);
    // A bold two-digit label measures the one cell size used for every channel button in the X row
    // and the Y column.
    QRadioButton probe(QStringLiteral("16"));
    QFont bold = probe.font();
    bold.setBold(true);
    probe.setFont(bold);
    optWidth_ = probe.sizeHint().width();
    optHeight_ = probe.sizeHint().height();
    // X buttons sit in one row inside pbX and are placed here once; Y buttons are children of the
    // window and are placed in a column by LayoutControls. The group ids are the channel indices.
    for (int i = 0; i < DocumentChannels; ++i) {
        optX[i] = new QRadioButton(QString::number(i + 1), pbX);
        optX[i]->setGeometry(i * optWidth_, 0, optWidth_, optHeight_);
        groupX->addButton(optX[i], i);
        optY[i] = new QRadioButton(QString::number(i + 1), this);
        groupY->addButton(optY[i], i);
    }
    connect(groupX, &QButtonGroup::idClicked, this, [this](int i) { optX_Click(i); });
    connect(groupY, &QButtonGroup::idClicked, this, [this](int i) { optY_Click(i); });

    txtStat = new QPlainTextEdit(this);
    txtStat->setReadOnly(true);
    txtStat->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtStat->installEventFilter(this);
    // Tall enough for StatLines lines, plus the frame and the document margin on both sides, plus
    // 2 spare pixels.
    statHeight_ = txtStat->fontMetrics().lineSpacing() * StatLines + 2 * txtStat->frameWidth() +
                  2 * static_cast<int>(txtStat->document()->documentMargin()) + 2;
    // The strip above the graph takes the X toolbar's preferred height.
    stripHeight_ = tbScale[0]->sizeHint().height();
}

void anlXY::LoadXYRange() {
    // Resets the range and both channels in Data; the window title is then taken from the caption
    // it produced.
    Data.LoadXYRange();
    setWindowTitle(Data.Caption);
    // A channel's pair of buttons is enabled only when the view block holds data for it. Those
    // buttons get bold text in the channel's colour, and the colour index is clamped to 0..11 so
    // any stored value picks a table entry.
    for (int ch = 0; ch < DocumentChannels; ++ch) {
        const QString title = ChannelTitle(static_cast<std::int16_t>(ch));
        const bool loaded = Data.ChannelHasData(static_cast<std::int16_t>(ch));
        for (QRadioButton* button : {optX[ch], optY[ch]}) {
            button->setToolTip(title);
            button->setEnabled(loaded);
            if (!loaded) continue;
            QFont font = button->font();
            font.setBold(true);
            button->setFont(font);
            QPalette palette = button->palette();
            const auto color = static_cast<std::size_t>(std::clamp<int>(Document.Channels[ch].Color, 0, 11));
            palette.setColor(QPalette::WindowText, ColorFromRGB(ChannelColors[color]));
            palette.setColor(QPalette::ButtonText, ColorFromRGB(ChannelColors[color]));
            button->setPalette(palette);
        }
    }
    // Both axes start on the current graph's channel; with none, or one
    // without data here, both stay unset until the user chooses.
    const auto graph = static_cast<std::size_t>(Document.Header.CurGraph);
    // An out-of-range CurGraph gives channel -1, which ChannelHasData rejects.
    const std::int16_t channel = graph < Document.Graphs.size() ? Document.Graphs[graph].Channel : -1;
    if (!Data.ChannelHasData(channel)) return;
    // setChecked does not emit idClicked, so the click handlers are called by hand; Updating is
    // still set here, so they load without drawing.
    optX[channel]->setChecked(true);
    optX_Click(channel);
    optY[channel]->setChecked(true);
    optY_Click(channel);
}

void anlXY::ComputeXYStatistics() {
    // The text is kept with CR LF line ends for the clipboard; the text box gets a copy with plain
    // line feeds.
    statText_ = ::ComputeXYStatistics(Data);
    QString shown = statText_;
    txtStat->setPlainText(shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

void anlXY::optX_Click(int index) { ChooseChannel(false, index); }

void anlXY::optY_Click(int index) { ChooseChannel(true, index); }

void anlXY::ChooseChannel(bool isY, int index) {
    std::array<QRadioButton*, 16>& buttons = isY ? optY : optX;
    XYChannel& axis = isY ? Data.ChannelY : Data.ChannelX;
    if (loading_) {
        // One load at a time: the buttons go back to the channels being read.
        if (axis.Channel >= 0) buttons[static_cast<std::size_t>(axis.Channel)]->setChecked(true);
        return;
    }
    // The index is stored on the axis before loading because the load reads the channel number
    // from Data.
    axis.Channel = static_cast<std::int16_t>(index);
    // loading_ stays set across the load, which may run the event loop for its progress display,
    // so clicks and redraws in that time are turned back.
    loading_ = true;
    const bool loaded = LoadXYChannelWithProgress(Data, isY, this);
    loading_ = false;
    if (!loaded) {
        // Cancelled: the axis has no channel, and no button shows one.
        QButtonGroup* group = buttons[static_cast<std::size_t>(index)]->group();
        // An exclusive group cannot leave every button unchecked, so exclusivity is dropped for
        // the uncheck and restored after.
        group->setExclusive(false);
        buttons[static_cast<std::size_t>(index)]->setChecked(false);
        group->setExclusive(true);
    }
    // During construction the choice only loads; the constructor draws once afterwards.
    if (Updating) return;
    DrawXYPlot();
    ComputeXYStatistics();
}

void anlXY::mnuCopy_Click(int index) {
    if (index == 0) {
        CopyPicture();
        return;
    }
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->clear();
    clipboard->setText(statText_);
}

QImage anlXY::GraphPicture() const { return plot_.Picture(); }

void anlXY::LayoutControls() {
    // Updates are held off while every child moves, and one repaint follows at the end.
    setUpdatesEnabled(false);
    const int top = menuBar->sizeHint().height();
    menuBar->setGeometry(0, 0, width(), top);
    const int w = width();
    const int h = height() - top;  // the form's inner area starts under the menu bar

    // Top strip, from the left: Y's label, arrow and tools, then X's.
    int x = optWidth_ - 2;
    // x is the right edge of each label, which is placed ending there. The arrow follows 4 pixels
    // on, then the toolbar at 4/3 of its preferred width, then a gap of 10 pixels plus the X
    // label's width before the next axis. Example: with optWidth_ 30, Y's label ends at x = 28.
    for (int axis : {1, 0}) {
        const QSize label = lblScale[axis]->sizeHint();
        const QSize image = imgScale[axis]->sizeHint();
        lblScale[axis]->setGeometry(x - label.width(), top + (stripHeight_ - label.height()) / 2 + 2, label.width(),
                                    label.height());
        x += 4;
        imgScale[axis]->setGeometry(x, top + (stripHeight_ - image.height()) / 2 + 2, image.width(), image.height());
        x += image.width() + 4;
        const int tools = tbScale[axis]->sizeHint().width() * 4 / 3;
        tbScale[axis]->setGeometry(x, top, tools, stripHeight_);
        x += tools + 10 + lblScale[0]->sizeHint().width();
    }
    // The Y buttons form a column at the left edge, starting 2 pixels below the strip.
    for (int i = 0; i < DocumentChannels; ++i)
        optY[i]->setGeometry(0, top + stripHeight_ + 2 + i * optHeight_, optWidth_, optHeight_);

    // From the bottom up: the statistics box, the X button row 2 pixels above it, then the graph
    // filling the space between the strip and that row, right of the Y column.
    txtStat->setGeometry(optWidth_ + 2, top + h - statHeight_, w - optWidth_ - 2, statHeight_);
    const int stripTop = h - optHeight_ - statHeight_ - 2;
    pbX->setGeometry(optWidth_ + 3, top + stripTop, w - optWidth_ - 2, optHeight_);
    const int graphTop = stripHeight_ + 4;
    pbGraph->setGeometry(optWidth_ + 4, top + graphTop, w - optWidth_ - 6, stripTop - stripHeight_ - 8);
    // graphEdge_ is the graph box grown by 2 pixels on each side; paintEvent draws the sunken
    // panel there.
    graphEdge_ = pbGraph->geometry().adjusted(-2, -2, 2, 2);

    // Negative sizes, from a window smaller than the fixed parts, are clamped to zero before the
    // view derives its plot area.
    Data.View.SetBox(std::max(pbGraph->width(), 0), std::max(pbGraph->height(), 0));
    DrawXYPlot();
    setUpdatesEnabled(true);
    update();
}

void anlXY::paintEvent(QPaintEvent* event) {
    AnalysisFrame::paintEvent(event);
    QPainter painter(this);
    const int top = menuBar ? menuBar->height() : 0;
    painter.setPen(palette().color(QPalette::Dark));
    // A dark line over a light one under the menu bar draws an etched separator.
    painter.drawLine(0, top, width() - 1, top);
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(0, top + 1, width() - 1, top + 1);
    if (graphEdge_.isValid()) qDrawWinPanel(&painter, graphEdge_, palette(), true);
}

void anlXY::DrawXYPlot(bool reuseCurve) {
    // Skipped during construction and while a channel loads, when Data is still being filled;
    // those paths draw again afterwards.
    if (Updating || loading_) return;
    plot_.DrawXYPlot(Data, graphFont_, reuseCurve);
    pbGraph->update();
}

void anlXY::imgScale_MouseDown(int index) {
    // One menu serves both axes, so every item is unchecked and then only the chosen axis's
    // current step is checked.
    for (QAction* item : mnuDiv) item->setChecked(false);
    ScaleAxis = static_cast<std::int16_t>(index == 0 ? 0 : 1);
    mnuDiv[static_cast<std::size_t>(Axis(ScaleAxis).DivStep)]->setChecked(true);
    mnuScale->setTitle(ScaleAxis == 0 ? QStringLiteral("Scale X") : QStringLiteral("Scale Y"));
    QLabel* image = imgScale[ScaleAxis];
    image->setPixmap(ArrowPictures[ArrowDownPushed]);
    // Not exec(): the window goes on while the menu is open, and the arrow
    // comes back up when it closes.
    mnuAxis->popup(mapToGlobal(image->geometry().bottomLeft() + QPoint(0, 1)));
}

void anlXY::mnuDiv_Click(int index) {
    // The menu acts on ScaleAxis, the axis whose arrow opened it.
    XYAxisView& axis = Axis(ScaleAxis);
    axis.DivStep = static_cast<std::int16_t>(index);
    // ChangeDivision gets a zero step, so no zoom step is added to the index just chosen.
    ChangeDivision(axis, 0);
    DrawXYPlot();
}

void anlXY::mnuZoom_Click(int index) {
    // Zoom+ steps the division by +1 and Zoom- by -1 on the axis the menu was opened for.
    ChangeDivision(Axis(ScaleAxis), index == 0 ? +1 : -1);
    DrawXYPlot();
}

void anlXY::mnuZero_Click() {
    Axis(ScaleAxis).BaselineShift = 0;
    DrawXYPlot();
}

void anlXY::tbScale_ButtonClick(int index, int button) {
    // index is the axis (0 for X, 1 for Y), and button is the toolbar position set in
    // InitXYControls.
    XYAxisView& axis = Axis(index);
    if (button == 1) axis.BaselineShift = 0;
    if (button == 2) ChangeDivision(axis, +1);
    if (button == 3) ChangeDivision(axis, -1);
    DrawXYPlot();
}

void anlXY::pbGraph_MouseDown(Qt::MouseButton button, Qt::MouseButtons buttons, QPoint at) {
    // Only a plain left press starts a drag; a press while other buttons are held leaves DragMode
    // as it was.
    if (button != Qt::LeftButton || buttons != Qt::LeftButton) return;
    Drag = at;
    // DragModeAt decides from the press point what the drag moves; a value of 0 or less means
    // nothing, and the move handler then does nothing.
    DragMode = DragModeAt(Data.View, at.x(), at.y());
}

void anlXY::pbGraph_MouseMove(Qt::MouseButtons buttons, QPoint at) {
    if (buttons != Qt::LeftButton || DragMode <= 0) return;
    // Drag holds the previous point, so each move applies only the motion since the last event,
    // and the last curve is moved rather than drawn anew.
    DragBaselines(Data.View, DragMode, Drag, at);
    Drag = at;
    DrawXYPlot(true);
}

void anlXY::pbGraph_MouseUp() {
    // Any button release ends a drag.
    const bool dragged = DragMode > 0;
    DragMode = 0;
    // The curve follows a drag as a moved picture; now it is drawn in full.
    if (dragged) DrawXYPlot();
}

bool anlXY::eventFilter(QObject* watched, QEvent* event) {
    for (int i = 0; i < 2; ++i) {
        // A press on either arrow label opens the scale menu for that axis and is consumed.
        if (watched == imgScale[i] && event->type() == QEvent::MouseButtonPress) {
            imgScale_MouseDown(i);
            return true;
        }
    }
    // The copy keys belong to the menu even while the statistics have the focus.
    if (watched == txtStat && event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Ignoring the override lets the window's Ctrl+C and Ctrl+D actions fire instead of the
        // text box's own copy; Ctrl+C is matched through QKeySequence::Copy.
        if (key->matches(QKeySequence::Copy) || (key->modifiers() == Qt::ControlModifier && key->key() == Qt::Key_D)) {
            event->ignore();
            return true;
        }
    }
    return AnalysisFrame::eventFilter(watched, event);
}
