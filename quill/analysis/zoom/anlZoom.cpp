/*
 * Runs a modal window that shows one block's channel as a zoomable curve, with a voltage scale on
 * the left, a time axis below and scroll bars for both. Almost every number lives in State. Each
 * user action changes State, then copies its scroll-bar settings to the widgets with
 * SetScrollBars, redraws the scale with DrawZoomScale and lastly redraws the curve with
 * RedrawZoom, in that order. Keys arrive through keyPressEvent and mouse input through
 * eventFilter. Hovering over the graph shows a marker and the values at one sample, and a left
 * drag draws a measuring line between two samples; sample 0 means no marker, anchor or end.
 */
#include "anlZoom.h"

#include "DocumentFormats.h"
#include "GDIutils.h"
#include "MenuButton.h"
#include "WaitCursor.h"
#include "anlZoomBox.h"
#include "anlZoomMeasure.h"
#include "anlZoomScale.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QScrollBar>
#include <QSizeGrip>
#include <QToolButton>
#include <qdrawutil.h>

#include <algorithm>

Q_LOGGING_CATEGORY(lcZoom, "quill.zoom")

namespace {

// LayoutControls places btnTZoom in the bottom row at this size, with pbTime directly above it.
constexpr int kButtonHeight = 18;  // btnTZoom
constexpr int kButtonWidth = 34;

// The five 16 x 16 pictures of the scale toolbars: set baseline, scale zoom
// in and out, time zoom in and out.
QPixmap ScalePicture(int index) {
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setPen(QPen(Qt::black, 1));
    // Draws a chevron whose point is at tip, facing along dir. side swaps dir's coordinates to get
    // the crosswise direction, and both strokes run 3 pixels back and 3 to either side; dir (0, 1)
    // gives a down-pointing arrow.
    auto arrow = [&p](QPoint tip, QPoint dir) {
        const QPoint side(dir.y(), dir.x());
        p.drawLine(tip, tip - 3 * dir + 3 * side);
        p.drawLine(tip, tip - 3 * dir - 3 * side);
    };
    switch (index) {
        case 0:  // the zero line with arrows bringing the curve to it
            p.setPen(QPen(Qt::blue, 1));
            p.drawLine(1, 8, 14, 8);
            p.setPen(Qt::black);
            p.drawLine(7, 1, 7, 6);
            arrow({7, 6}, {0, 1});
            p.drawLine(7, 10, 7, 14);
            arrow({7, 10}, {0, -1});
            break;
        case 1:  // arrows apart, up and down
        case 2:  // arrows together
            p.drawLine(7, 1, 7, 14);
            if (index == 1) {
                arrow({7, 1}, {0, -1});
                arrow({7, 14}, {0, 1});
            } else {
                arrow({7, 6}, {0, 1});
                arrow({7, 9}, {0, -1});
            }
            p.drawLine(2, 0, 12, 0);
            p.drawLine(2, 15, 12, 15);
            break;
        case 3:  // arrows apart, left and right
        // Here the arrows point inward, toward the middle.
        case 4:
            p.drawLine(1, 7, 14, 7);
            if (index == 3) {
                arrow({1, 7}, {-1, 0});
                arrow({14, 7}, {1, 0});
            } else {
                arrow({6, 7}, {1, 0});
                arrow({9, 7}, {-1, 0});
            }
            p.drawLine(0, 2, 0, 12);
            p.drawLine(15, 2, 15, 12);
            break;
    }
    return picture;
}

// A row of flat picture buttons, each running its action.
QWidget* MakeToolBar(QWidget* parent) {
    auto* bar = new QWidget(parent);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    return bar;
}

QAction* AddButton(QWidget* bar, int picture, const QString& tip) {
    // The action is parented to the bar, so it is deleted along with it; callers connect to its
    // triggered signal.
    auto* action = new QAction(QIcon(ScalePicture(picture)), tip, bar);
    action->setToolTip(tip);
    auto* button = new QToolButton(bar);
    button->setDefaultAction(action);
    button->setAutoRaise(true);
    button->setIconSize(QSize(16, 16));
    // NoFocus stops the button from taking keyboard focus from the window, whose keyPressEvent
    // handles the zoom and scroll keys.
    button->setFocusPolicy(Qt::NoFocus);
    bar->layout()->addWidget(button);
    // Resizing the bar after each button makes its height valid straight away; InitZoomControls
    // reads tbScale->height() just after adding the buttons.
    bar->adjustSize();
    return action;
}

QSize ButtonSize(QWidget* bar) {
    const auto* button = bar->findChild<QToolButton*>();
    // Falls back to 23 x 22 when the bar holds no button.
    return button ? button->sizeHint() : QSize(23, 22);
}

// The zoom view keeps no placement and has no Escape: only the minimum size and the grip.
FrameStyle ZoomFrame() {
    FrameStyle style;
    style.Grip = true;
    style.EscapeCloses = false;
    return style;
}

}  // namespace

// Updating stays true while the controls are built and the view is loaded, so SelectChannel only
// records the channel and skips its own redraw during that time.
anlZoom::anlZoom(QWidget* parent) : AnalysisFrame(ZoomFrame(), parent) {
    setWindowTitle(QStringLiteral("Zoom View"));
    Updating = true;
    {
        const WaitCursor wait;
        InitZoomControls();
        LoadZoomView();
    }
    Updating = false;
    resize(507, 328);
}

anlZoom::~anlZoom() = default;

void anlZoom::Open(QWidget* owner) {
    // Runs the window modally on the stack; Open returns when the window is closed.
    anlZoom window(owner);
    window.exec();
}

void anlZoom::InitZoomControls() {
    imgCh = new QLabel(this);
    imgCh->setPixmap(ArrowPictures[ArrowRight]);
    imgCh->adjustSize();
    imgCh->setToolTip(QStringLiteral("Scale menu"));
    imgCh->installEventFilter(this);

    tbScale = MakeToolBar(this);
    connect(AddButton(tbScale, 0, QStringLiteral("Set Baseline")), &QAction::triggered, this, [this] { SetBaseline(); });
    connect(AddButton(tbScale, 1, QStringLiteral("Scale Zoom In (Ctrl ^ [+])")), &QAction::triggered, this,
            [this] { ChangeDivision(+1); });
    connect(AddButton(tbScale, 2, QStringLiteral("Scale Zoom Out (Ctrl ^ [-])")), &QAction::triggered, this,
            [this] { ChangeDivision(-1); });
    const int hS = tbScale->height();
    // Centres the arrow picture vertically against the toolbar's height and puts the toolbar to
    // its right.
    imgCh->move(2, 2 + (hS - imgCh->height()) / 2);
    tbScale->move(imgCh->x() + imgCh->width() + 2, 2);

    lblTime = new QLabel(ZoomTimeCaption(), this);
    lblVoltage = new QLabel(ZoomVoltageCaption(), this);
    lblTime->resize(106, lblTime->sizeHint().height());
    lblVoltage->resize(200, lblVoltage->sizeHint().height());
    lblTime->move(138, tbScale->y() + (hS - lblTime->height()) / 2);
    lblVoltage->move(246, lblTime->y());

    // Each radio button picks one channel. The first pass sizes each button to its text; the
    // second gives all sixteen the width of the last one, labelled 16, and stacks them below the
    // toolbar.
    for (int i = 0; i < 16; ++i) {
        optCh[i] = new QRadioButton(QString::number(i + 1), this);
        optCh[i]->setFocusPolicy(Qt::NoFocus);
        optCh[i]->resize(optCh[i]->sizeHint().width() + 2, 18);
        connect(optCh[i], &QRadioButton::clicked, this, [this, i] { SelectChannel(static_cast<std::int16_t>(i)); });
    }
    const int optionWidth = optCh[15]->width();
    for (int i = 0; i < 16; ++i) {
        optCh[i]->resize(optionWidth, optCh[i]->height());
        optCh[i]->move(0, hS + 2 + i * optCh[0]->height());
    }

    pbScale = new anlZoomBox(this);
    pbScale->setCursor(HandCursor.get());
    pbScale->setToolTip(QStringLiteral("Keys for scrolling - Up, Down, PageUp, PageDown"));
    pbScale->installEventFilter(this);
    pbGraph = new anlZoomBox(this);
    pbGraph->setCursor(Qt::CrossCursor);
    pbGraph->setMouseTracking(true);
    pbGraph->installEventFilter(this);
    pbTime = new anlZoomBox(this);
    pbTime->setCursor(HandCursor.get());
    pbTime->setToolTip(QStringLiteral("Keys for scrolling - Left, Right, Home, End"));
    pbTime->installEventFilter(this);

    scScale = new QScrollBar(Qt::Vertical, this);
    scScale->setFocusPolicy(Qt::NoFocus);
    // The scale bar's range comes from State once, here; SetScrollBars resets only the time bar's
    // range on each update.
    scScale->setRange(State.ScaleBar.Min, State.ScaleBar.Max);
    scScale->setEnabled(false);
    connect(scScale, &QScrollBar::valueChanged, this, [this] { scScale_Change(); });
    scTime = new QScrollBar(Qt::Horizontal, this);
    scTime->setFocusPolicy(Qt::NoFocus);
    scTime->setRange(0, 0);
    scTime->setEnabled(false);
    connect(scTime, &QScrollBar::valueChanged, this, [this] { scTime_Change(); });

    btnTZoom = new MenuButton(this);
    btnTZoom->SetCaption(ZoomTimeScaleCaption(0));
    connect(btnTZoom, &MenuButton::MouseDown, this,
            [this](Qt::MouseButton button, Qt::KeyboardModifiers, int, int) { btnTZoom_MouseDown(button); });

    tbTime = MakeToolBar(this);
    connect(AddButton(tbTime, 3, QStringLiteral("Time Zoom In (Alt ^ [+])")), &QAction::triggered, this, [this] {
        // The buttons stay inside 0..LastTimeStep and do nothing at either end.
        if (State.TimeStep < ZoomState::LastTimeStep) SelectTimeScale(static_cast<std::int16_t>(State.TimeStep + 1));
    });
    connect(AddButton(tbTime, 4, QStringLiteral("Time Zoom Out (Alt ^ [-])")), &QAction::triggered, this, [this] {
        if (State.TimeStep > 0) SelectTimeScale(static_cast<std::int16_t>(State.TimeStep - 1));
    });

    mnuCh = new QMenu(QStringLiteral("Channel"), this);
    mnnuScale = mnuCh->addMenu(QStringLiteral("Scale"));
    for (int i = 0; i < 19; ++i) {
        mnuDiv[i] = mnnuScale->addAction(ZoomDivisionCaption(ScaleSteps[i]));
        mnuDiv[i]->setCheckable(true);
        connect(mnuDiv[i], &QAction::triggered, this, [this, i] {
            // A menu pick sets DivStep directly, and ChangeDivision(0) then applies it, moves the
            // check mark and redraws.
            State.DivStep = static_cast<std::int16_t>(i);
            ChangeDivision(0);
        });
    }
    mnuZoom[0] = mnuCh->addAction(QStringLiteral("Zoom In\tCtrl+[+]"));
    mnuZoom[1] = mnuCh->addAction(QStringLiteral("Zoom Out\tCtrl+[-]"));
    connect(mnuZoom[0], &QAction::triggered, this, [this] { ChangeDivision(+1); });
    connect(mnuZoom[1], &QAction::triggered, this, [this] { ChangeDivision(-1); });
    mnuCh->addSeparator();
    mnuZero = mnuCh->addAction(QStringLiteral("Set Baseline"));
    connect(mnuZero, &QAction::triggered, this, [this] { SetBaseline(); });

    mnuTime = new QMenu(QStringLiteral("TimeScale"), this);
    for (int i = 0; i < 7; ++i) {
        mnuTScale[i] = mnuTime->addAction(ZoomTimeScaleCaption(static_cast<std::int16_t>(i)));
        mnuTScale[i]->setCheckable(true);
        connect(mnuTScale[i], &QAction::triggered, this, [this, i] { SelectTimeScale(static_cast<std::int16_t>(i)); });
    }
}

void anlZoom::LoadZoomView() {
    const std::int16_t block = Document.Header.CurBlock;
    setWindowTitle(QStringLiteral("Zoom View - Block ") + QString::number(block + 1));
    const std::int16_t graph = Document.Header.CurGraph;
    // A current graph index out of range leaves the channel at -1, which is passed to State.Load.
    const std::int16_t channel =
        graph >= 0 && graph < static_cast<int>(Document.Graphs.size()) ? Document.Graphs[graph].Channel : std::int16_t(-1);
    if (!State.Load(block, channel)) qCInfo(lcZoom) << "block" << block + 1 << "has no channel with samples";
    // After a load, only the first time-step item is checked.
    for (QAction* item : mnuTScale) item->setChecked(item == mnuTScale[0]);

    const bool exists = block >= 0 && block < static_cast<int>(Document.Caches.size());
    for (int i = 0; i < 16; ++i) {
        QRadioButton* option = optCh[i];
        QPalette palette = option->palette();
        // Colour indexes outside 0..11 are clamped before they index ChannelColors.
        const QColor color = ColorFromRGB(ChannelColors[std::clamp<int>(State.Channels[i].ColorIndex, 0, 11)]);
        palette.setColor(QPalette::Active, QPalette::WindowText, color);  // disabled ones stay grey
        palette.setColor(QPalette::Inactive, QPalette::WindowText, color);
        option->setPalette(palette);
        option->setToolTip(ChannelTitle(static_cast<std::int16_t>(i)));
        // A channel is bold and selectable only when the block exists in Document.Caches and has
        // at least one page loaded for that channel.
        const bool loaded = exists && Document.Caches[block].Channels[i].PagesLoaded > 0;
        QFont font = option->font();
        font.setBold(loaded);
        option->setFont(font);
        option->setEnabled(loaded);
    }
    optCh[State.ViewChannel]->setChecked(true);
    SelectChannel(State.ViewChannel);
    // With step 0 this refreshes the scale menu's check mark and draws the scroll bars, the scale
    // and the curve, which SelectChannel skipped while Updating was set.
    ChangeDivision(0);
}

void anlZoom::SelectChannel(std::int16_t channel) {
    State.ViewChannel = channel;
    // A channel's data is loaded the first time it is selected, and only then.
    if (!State.Channels[channel].Loaded) State.LoadChannel(channel);
    // Also checks the radio button when the channel was chosen by code rather than by a click.
    if (optCh[channel] && !optCh[channel]->isChecked()) optCh[channel]->setChecked(true);
    if (Updating) return;
    UpdateZoomScaleScroll(true);
    DrawZoomScale();
    RedrawZoom(false);
}

void anlZoom::ChangeDivision(std::int32_t step) {
    State.ChangeDivision(step);
    // Exactly one of the 19 scale items ends up checked: the one at the new DivStep.
    for (int i = 0; i < 19; ++i) mnuDiv[i]->setChecked(i == State.DivStep);
    UpdateZoomScaleScroll(true);
    DrawZoomScale();
    RedrawZoom(false);
}

void anlZoom::ShiftBaseline(float delta) {
    State.ShiftBaseline(delta);
    UpdateZoomScaleScroll(true);
    DrawZoomScale();
    RedrawZoom(false);
}

void anlZoom::SetBaseline() {
    // With a shift of zero, DrawZoomScale places the zero line at PlotCentre.
    State.BaselineShift = 0;
    UpdateZoomScaleScroll(true);
    DrawZoomScale();
    RedrawZoom(false);
}

void anlZoom::SelectTimeScale(std::int16_t step) {
    // The caption follows every pick, even a repeat of the current step.
    btnTZoom->SetCaption(mnuTScale[step]->text());
    // Triggering a checkable action toggles its check mark, so picking the current step again
    // would clear it; the mark is set again and nothing else changes.
    if (step == State.TimeStep) {
        mnuTScale[step]->setChecked(true);
        return;
    }
    for (int i = 0; i < 7; ++i) mnuTScale[i]->setChecked(i == step);
    State.SetTimeStep(step);
    UpdateZoomTimeScroll(false);
    RedrawZoom(true);
}

void anlZoom::SetScrollBars() {
    // SettingScroll makes scScale_Change and scTime_Change return at once, so the valueChanged
    // signals fired by setValue below do not feed back into State or cause a redraw.
    SettingScroll = true;
    const ZoomScrollBar& s = State.ScaleBar;
    scScale->setPageStep(s.LargeChange);
    scScale->setSingleStep(s.SmallChange);
    scScale->setValue(s.Value);
    scScale->setEnabled(s.Enabled);
    const ZoomScrollBar& t = State.TimeBar;
    // The range is set before the value because setValue clamps to the current range.
    scTime->setRange(t.Min, t.Max);
    scTime->setPageStep(t.LargeChange);
    scTime->setSingleStep(t.SmallChange);
    scTime->setValue(t.Value);
    scTime->setEnabled(t.Enabled);
    SettingScroll = false;
}

void anlZoom::UpdateZoomScaleScroll(bool keepPosition) {
    State.UpdateScaleScroll(keepPosition);
    SetScrollBars();
}

void anlZoom::UpdateZoomTimeScroll(bool keepPosition) {
    // The bar's live position is copied into State first, so UpdateTimeScroll works from where the
    // user left it.
    State.TimeBar.Value = scTime->value();
    State.UpdateTimeScroll(keepPosition);
    SetScrollBars();
}

void anlZoom::scScale_Change() {
    if (SettingScroll) return;
    State.ScaleBar.Value = scScale->value();
    State.ScaleScrolled();
    DrawZoomScale();
    RedrawZoom(false);
}

void anlZoom::scTime_Change() {
    if (SettingScroll) return;
    State.TimeBar.Value = scTime->value();
    State.TimeScrolled();
    RedrawZoom(true);
}

void anlZoom::pbGraph_Resize() {
    // As in UpdateZoomTimeScroll, the live position is saved before State recomputes the bar for
    // the new plot size.
    State.TimeBar.Value = scTime->value();
    State.GraphResized(pbGraph->width(), pbGraph->height());
    SetScrollBars();
}

void anlZoom::DrawZoomScale() {
    // Runs before the rows are computed, so the scale is built from whatever shift
    // PullBackBaseline leaves.
    State.PullBackBaseline();
    const ZoomScaleRows scale = ZoomScale(State.BaselineShift + State.PlotCentre, State.PlotHeight, State.VoltsPerDivision);
    // GridRowOffset is kept in State, which RedrawZoom passes to DrawZoomCurve; this is why every
    // caller draws the scale before the curve.
    State.GridRowOffset = scale.GridRowOffset;
    pbScale->ClearImage();
    ::DrawZoomScale(pbScale->Image, scale, pbScale->font());
    pbScale->update();
}

void anlZoom::RedrawZoom(bool withTime) {
    if (withTime) {
        pbTime->ClearImage();
        DrawZoomTimeAxis(pbTime->Image, ZoomTimeLabels(State.ViewStart, State.PixelsPerSample, State.ViewRate, State.PlotWidth),
                         pbTime->font());
        pbTime->update();
    }
    // The marks go with the old picture; a measurement draws its line again at the next move.
    pbGraph->ClearMarks();
    // Zero means no marker and no end, to match the marks just cleared.
    MarkerSample = 0;
    EndSample = 0;
    pbGraph->ClearImage();
    DrawZoomCurve(pbGraph->Image, State, buffers_);
    pbGraph->update();
}

void anlZoom::LayoutControls() {
    // Updates stay off while every child widget is moved, and a single repaint follows at the end.
    setUpdatesEnabled(false);
    const int sw = width();
    const int sh = height();
    const int hS = tbScale->height();
    imgGrip->setGeometry(sw - imgGrip->sizeHint().width(), sh - imgGrip->sizeHint().height(), imgGrip->sizeHint().width(),
                         imgGrip->sizeHint().height());
    // The scale bar takes the right-hand column below the toolbar and ends 30 pixels above the
    // grip's top, leaving room for the time row.
    scScale->setGeometry(imgGrip->x() - 2, hS + 4, imgGrip->width(), imgGrip->y() - hS - 34);
    // The scale box sits to the right of the channel options and is three toolbar buttons wide,
    // less 5 pixels.
    pbScale->setGeometry(optCh[0]->width() + 3, scScale->y() - 1, 3 * ButtonSize(tbScale).width() - 5, scScale->height() + 2);
    btnTZoom->setGeometry(pbScale->x() + pbScale->width() + 1, sh - kButtonHeight - 2, kButtonWidth, kButtonHeight);
    pbTime->setGeometry(btnTZoom->x(), btnTZoom->y() - 24, imgGrip->x() - btnTZoom->x() - 2, 24);
    scTime->setGeometry(btnTZoom->x() + btnTZoom->width(), btnTZoom->y(), pbTime->width() - btnTZoom->width(),
                        btnTZoom->height());
    // This is the plot size State held before the move; pbGraph_Resize runs only when the graph's
    // new size differs from it.
    const QSize graphBefore(State.PlotWidth, State.PlotHeight);
    pbGraph->setGeometry(pbTime->x(), scScale->y(), pbTime->width(), scScale->height());
    const int bw = ButtonSize(tbTime).width();
    const int bh = ButtonSize(tbTime).height();
    tbTime->setGeometry(pbTime->x() - 2 * bw - 4, sh - bh, 2 * bw + 2, bh + 2);
    if (pbGraph->size() != graphBefore) pbGraph_Resize();

    // These frames are for paintEvent. The graph frame also encloses the scale bar on its right,
    // and both shaded frames reach 2 pixels beyond their contents to hold the 2-pixel panels.
    graphFrame_ = QRect(pbGraph->geometry().topLeft(), QPoint(scScale->geometry().right(), pbGraph->geometry().bottom()))
                      .adjusted(-2, -2, 2, 2);
    scaleFrame_ = QRect(QPoint(pbScale->x() - 1, pbGraph->y() - 2), QPoint(pbGraph->x() - 1, pbGraph->geometry().bottom() + 2));
    timeFrame_ = QRect(pbTime->geometry().topLeft(), QPoint(pbTime->geometry().right(), scTime->geometry().bottom()))
                     .adjusted(-2, -2, 2, 2);

    // The scale is recomputed for the new height, then the scale, the curve and the time axis are
    // all redrawn.
    UpdateZoomScaleScroll(false);
    DrawZoomScale();
    RedrawZoom(true);
    setUpdatesEnabled(true);
    update();
}

void anlZoom::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPalette& pal = palette();
    painter.setPen(pal.color(QPalette::Dark));
    // A dark line over a light one etches a separator along the top of the window.
    painter.drawLine(0, 0, width(), 0);
    painter.setPen(pal.color(QPalette::Light));
    painter.drawLine(0, 1, width(), 1);
    // Draws sunken 2-pixel panels around the graph and around the time row.
    qDrawShadePanel(&painter, graphFrame_, pal, true, 2);
    qDrawShadePanel(&painter, timeFrame_, pal, true, 2);
    // The scale's border joins the graph's frame on its left.
    painter.setPen(pal.color(QPalette::Dark));
    painter.drawLine(scaleFrame_.topLeft(), scaleFrame_.topRight());
    painter.drawLine(scaleFrame_.topLeft(), scaleFrame_.bottomLeft());
    painter.setPen(pal.color(QPalette::Light));
    painter.drawLine(scaleFrame_.bottomLeft(), scaleFrame_.bottomRight());
}

void anlZoom::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers shift = event->modifiers();
    switch (event->key()) {
        case Qt::Key_Home:
            // Setting the bar's value fires valueChanged, so scTime_Change does the redraw.
            if (scTime->isEnabled()) scTime->setValue(scTime->minimum());
            break;
        case Qt::Key_End:
            if (scTime->isEnabled()) scTime->setValue(scTime->maximum());
            break;
        case Qt::Key_Left:
            // StepLeft and StepRight report whether the view moved, and the bars and picture are
            // updated only when it did.
            if (State.StepLeft()) {
                SetScrollBars();
                RedrawZoom(true);
            }
            break;
        case Qt::Key_Right:
            if (State.StepRight()) {
                SetScrollBars();
                RedrawZoom(true);
            }
            break;
        // Up and Down shift the baseline by one pixel and PageUp and PageDown by 40, with PageUp
        // going the opposite way to Up.
        case Qt::Key_Up: ShiftBaseline(-1); break;
        case Qt::Key_Down: ShiftBaseline(+1); break;
        case Qt::Key_PageUp: ShiftBaseline(+40); break;
        case Qt::Key_PageDown: ShiftBaseline(-40); break;
        case Qt::Key_Plus:
        // Equal is accepted too, since it shares a key with plus on common layouts. Ctrl zooms the
        // scale and Alt the time, through the same actions the menus use.
        case Qt::Key_Equal:
            if (shift & Qt::ControlModifier) mnuZoom[0]->trigger();
            else if ((shift & Qt::AltModifier) && State.TimeStep < ZoomState::LastTimeStep)
                mnuTScale[State.TimeStep + 1]->trigger();
            break;
        case Qt::Key_Minus:
            if (shift & Qt::ControlModifier) mnuZoom[1]->trigger();
            else if ((shift & Qt::AltModifier) && State.TimeStep >= 1) mnuTScale[State.TimeStep - 1]->trigger();
            break;
        default: break;  // Escape too: the window closes only from its close box
    }
    // Every key is accepted, so none passes on to the parent.
    event->accept();
}

bool anlZoom::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    const bool press = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
    const bool isMouse = press || type == QEvent::MouseMove || type == QEvent::MouseButtonRelease;
    if (watched == pbGraph && type == QEvent::Leave) {
        // Leaving the graph clears the readout and the marker unless a measurement is in progress.
        if (AnchorSample == 0) ShowPointValues(-1, -1);
        return false;
    }
    if (!isMouse) return AnalysisFrame::eventFilter(watched, event);
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (watched == pbGraph) {
        // A double click counts as a press.
        if (press) pbGraph_MouseDown(mouse->button(), mouse->position().toPoint());
        else if (type == QEvent::MouseMove) pbGraph_MouseMove(mouse->buttons(), mouse->position().toPoint());
        else pbGraph_MouseUp(mouse->position().toPoint());
        return true;
    }
    if (watched == pbScale) {
        if (press && mouse->button() == Qt::LeftButton) {
            // DragStart holds the last pointer row. Each move shifts the baseline by the rows
            // moved since then and stores the new row: a press at 100 followed by a move to 103
            // shifts by 3 and stores 103.
            State.DragStart = mouse->position().toPoint().y();
            return true;
        }
        // Only the left button alone, without Shift, drags the scale.
        if (type == QEvent::MouseMove && mouse->buttons() == Qt::LeftButton && !(mouse->modifiers() & Qt::ShiftModifier)) {
            const int y = mouse->position().toPoint().y();
            ShiftBaseline(static_cast<float>(y - State.DragStart));
            State.DragStart = y;
            return true;
        }
        return false;
    }
    if (watched == pbTime) {
        if (press && mouse->button() == Qt::LeftButton) {
            State.DragStart = mouse->position().toPoint().x();
            return true;
        }
        if (type == QEvent::MouseMove && (mouse->buttons() & Qt::LeftButton)) {
            // A press here only records x; the view and the picture change only when
            // State.DragTime reports a move.
            if (State.DragTime(mouse->position().toPoint().x())) {
                SetScrollBars();
                RedrawZoom(true);
            }
            return true;
        }
        return false;
    }
    if (watched == imgCh && press) {
        imgCh_MouseDown();
        return true;
    }
    return AnalysisFrame::eventFilter(watched, event);
}

void anlZoom::imgCh_MouseDown() {
    // exec blocks until the menu closes, so the pushed arrow shows for exactly as long as the menu
    // is open.
    imgCh->setPixmap(ArrowPictures[ArrowRightPushed]);
    mnuCh->exec(imgCh->mapToGlobal(QPoint(0, imgCh->height())));
    imgCh->setPixmap(ArrowPictures[ArrowRight]);
}

void anlZoom::btnTZoom_MouseDown(Qt::MouseButton button) {
    if (button != Qt::LeftButton) return;
    // Opens the time-step menu at the button's top-right corner; any other button is ignored.
    mnuTime->exec(btnTZoom->mapToGlobal(QPoint(btnTZoom->width(), 0)));
}

void anlZoom::RemoveMarker() {
    // Drawing the marker again at its stored place removes it; when MarkerSample is 0 there is
    // nothing to remove.
    if (MarkerSample == 0) return;
    pbGraph->InvertMarker(QPoint(MarkerX, MarkerY));
    MarkerSample = 0;
}

void anlZoom::ShowPointValues(std::int32_t x, std::int32_t y) {
    const bool inside = x >= 0 && x < State.PlotWidth && y >= 0 && y < State.PlotHeight;
    // A point of (-1, -1) or any point outside the plot, or a view without samples, removes the
    // marker and puts the default captions back.
    if (!inside || State.ViewSamples < 1) {
        RemoveMarker();
        lblTime->setText(ZoomTimeCaption());
        lblVoltage->setText(ZoomVoltageCaption());
        return;
    }
    // ZoomPointAt maps the column to a sample and to its point on the curve, so the marker sits on
    // the curve whatever row the pointer is on.
    const ZoomPoint point = ZoomPointAt(State, x);
    lblTime->setText(ZoomTimeReadout(State, point.Sample));
    lblVoltage->setText(ZoomVoltageReadout(State, point.Sample));
    // The old marker is removed before the new one is drawn, so at most one marker shows.
    RemoveMarker();
    pbGraph->InvertMarker(QPoint(point.X, point.Y));
    MarkerSample = point.Sample;
    MarkerX = point.X;
    MarkerY = point.Y;
}

void anlZoom::pbGraph_MouseDown(Qt::MouseButton button, QPoint at) {
    if (button != Qt::LeftButton || State.ViewSamples < 1) return;
    RemoveMarker();
    // Only the column matters, since the anchor is the curve's point at that sample; EndSample 0
    // means no line has been drawn yet.
    const ZoomPoint point = ZoomPointAt(State, at.x());
    AnchorSample = point.Sample;
    AnchorX = point.X;
    AnchorY = point.Y;
    EndSample = 0;
    lblTime->setText(ZoomTimeStart());
    lblVoltage->setText(ZoomVoltageStart(State));
}

void anlZoom::pbGraph_MouseMove(Qt::MouseButtons buttons, QPoint at) {
    if (buttons == Qt::NoButton) {
        ShowPointValues(at.x(), at.y());
        return;
    }
    if (buttons != Qt::LeftButton || AnchorSample == 0) return;
    const ZoomPoint point = ZoomPointAt(State, at.x());
    // A move within the same sample, or onto no sample at all, leaves the line as it is.
    if (point.Sample == EndSample || point.Sample < 1) return;
    // The old line is drawn again to remove it before the new end is stored and drawn.
    if (EndSample != 0) pbGraph->InvertLine(QLine(AnchorX, AnchorY, EndX, EndY));
    EndSample = point.Sample;
    EndX = point.X;
    EndY = point.Y;
    lblTime->setText(ZoomTimeDifference(State, AnchorSample, EndSample));
    lblVoltage->setText(ZoomVoltageDifference(State, AnchorSample, EndSample));
    pbGraph->InvertLine(QLine(AnchorX, AnchorY, EndX, EndY));
}

void anlZoom::pbGraph_MouseUp(QPoint at) {
    // The measurement ends here: its line is removed, and sample 0 clears both the anchor and the
    // end.
    if (EndSample != 0) pbGraph->InvertLine(QLine(AnchorX, AnchorY, EndX, EndY));
    AnchorSample = 0;
    EndSample = 0;
    const bool inside = at.x() >= 0 && at.x() < State.PlotWidth && at.y() >= 0 && at.y() < State.PlotHeight;
    // If the pointer is back inside the plot, the hover marker returns; outside it, any leftover
    // marker is cleared.
    if (inside) {
        ShowPointValues(at.x(), at.y());
    } else if (MarkerSample != 0) {
        ShowPointValues(-1, -1);
    }
    pbGraph->setCursor(Qt::CrossCursor);
}
