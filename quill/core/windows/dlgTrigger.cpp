/*
 * A modal editor for the global Trigger settings, laid out as a start group and a stop group that
 * each pick a source from a combo box. ShowSettings copies Trigger and the converter's channel
 * list into the controls, with Loading set so the channel combo's signals are ignored while it is
 * refilled. SourceChanged shows only the rows that belong to the chosen source. ChannelPicked asks
 * the driver for the channel's unit scale, and ShowLevel uses it to turn the slider's code into
 * volts. OK runs StoreSettings, which checks every field and then writes Trigger in one
 * assignment.
 */
#include "dlgTrigger.h"

#include "DialogService.h"
#include "Document.h"
#include "Formats.h"
#include "GDIutils.h"
#include "IADC.h"
#include "Trigger.h"
#include "mADC.h"
#include "mMain.h"
#include "ucDTPicker.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A 16 x 16 step, rising or falling, for the slope buttons.
QIcon StepPicture(bool rising) {
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setPen(QPen(Qt::black, 1));
    const int low = 12, high = 3;
    // y grows downward, so 12 is the bottom row: the rising picture runs from the bottom left, up
    // at x 7, to the top right; the falling picture is the mirror of this.
    const int a = rising ? low : high, b = rising ? high : low;
    painter.drawLine(1, a, 7, a);
    painter.drawLine(7, a, 7, b);
    painter.drawLine(7, b, 14, b);
    return QIcon(picture);
}

QLabel* Label(const QString& name, const QString& caption, QWidget* parent) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(name);
    return label;
}

// The number a text begins with ("." the decimal point); 0 when it begins
// with none.
double LeadingNumber(const QString& text) {
    // Leading blanks are skipped and one sign is allowed, with no exponent, so "  12.5 pts" gives
    // 12.5, "-.5x" gives -0.5 and "1e3" gives 1.
    int i = 0;
    while (i < text.size() && text[i].isSpace()) ++i;
    const int start = i;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) ++i;
    const int digits = i;
    while (i < text.size() && text[i].isDigit()) ++i;
    bool any = i > digits;
    if (i < text.size() && text[i] == u'.') {
        ++i;
        const int fraction = i;
        while (i < text.size() && text[i].isDigit()) ++i;
        any = any || i > fraction;
    }
    // A sign or point with no digit, such as "+" or ".", counts as no number.
    if (!any) return 0;
    bool ok = false;
    const double value = text.mid(start, i - start).toDouble(&ok);
    return ok ? value : 0;
}

}  // namespace

dlgTrigger::dlgTrigger(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgTrigger"));
    setWindowTitle(QStringLiteral("Trigger"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);
    setProperty("HelpContextID", 31);

    frStart = new QGroupBox(QStringLiteral("Start"), this);
    frStart->setObjectName(QStringLiteral("frStart"));
    frStop = new QGroupBox(QStringLiteral("Stop"), this);
    frStop->setObjectName(QStringLiteral("frStop"));
    const std::array<QStringList, 2> sources = {
        QStringList{QStringLiteral("User"), QStringLiteral("Timer"), QStringLiteral("Channel")},
        QStringList{QStringLiteral("User"), QStringLiteral("Timer"), QStringLiteral("Counter")}};
    for (int k = 0; k < 2; ++k) {
        QGroupBox* frame = k == 0 ? frStart : frStop;
        lblSource[k] = Label(QStringLiteral("lblSource(%1)").arg(k), QStringLiteral("Source:"), frame);
        cboSource[k] = new QComboBox(frame);
        cboSource[k]->setObjectName(QStringLiteral("cboSource(%1)").arg(k));
        cboSource[k]->addItems(sources[k]);
        lblTimer[k] = Label(QStringLiteral("lblTimer(%1)").arg(k), QStringLiteral("Timer:"), frame);
        ucTimer[k] = new ucDTPicker(frame);
        ucTimer[k]->setObjectName(QStringLiteral("ucTimer(%1)").arg(k));
    }

    lblChannel = Label(QStringLiteral("lblChannel"), QStringLiteral("Channel:"), frStart);
    cboChannel = new QComboBox(frStart);
    cboChannel->setObjectName(QStringLiteral("cboChannel"));
    lblSlope = Label(QStringLiteral("lblSlope"), QStringLiteral("Slope:"), frStart);
    tbSlope = new QToolBar(frStart);
    tbSlope->setObjectName(QStringLiteral("tbSlope"));
    tbSlope->setIconSize(QSize(16, 16));
    // The exclusive group keeps exactly one slope checked, so StoreSettings can read the slope
    // from SlopeButtons[1] alone.
    auto* slopes = new QActionGroup(tbSlope);
    slopes->setExclusive(true);
    for (int i = 0; i < 2; ++i) {
        SlopeButtons[i] = tbSlope->addAction(StepPicture(i == 0), QString());
        SlopeButtons[i]->setObjectName(QStringLiteral("tbSlope(%1)").arg(i + 1));
        SlopeButtons[i]->setCheckable(true);
        slopes->addAction(SlopeButtons[i]);
    }
    SlopeButtons[0]->setChecked(true);
    slTrigger = new QSlider(Qt::Horizontal, frStart);
    slTrigger->setObjectName(QStringLiteral("slTrigger"));
    slTrigger->setTickPosition(QSlider::TicksBelow);
    // Read-only: the slider sets the level and ShowLevel writes this text.
    txtTrigger = new QLineEdit(QStringLiteral("0 V"), frStart);
    txtTrigger->setObjectName(QStringLiteral("txtTrigger"));
    txtTrigger->setReadOnly(true);

    lblCounter = Label(QStringLiteral("lblCounter"), QStringLiteral("Counter:"), frStop);
    cboCounter = new QComboBox(frStop);
    cboCounter->setObjectName(QStringLiteral("cboCounter"));
    // Editable, so a count not in the list can be typed; StoreSettings reads the text and not the
    // selected index.
    cboCounter->setEditable(true);
    lblPt = Label(QStringLiteral("lblPt"), QStringLiteral("points"), frStop);

    cmdOk = new QPushButton(QStringLiteral("Ok"), this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdOk->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdHelp = new QPushButton(QStringLiteral("&Help"), this);
    cmdHelp->setObjectName(QStringLiteral("cmdHelp"));
    cmdHelp->setProperty("HelpContextID", 31);
    // Stays hidden until ShowSettings finds a help file.
    cmdHelp->setVisible(false);
    cmdHelp->setEnabled(false);

    auto* start = new QGridLayout(frStart);
    start->addWidget(lblSource[0], 0, 0);
    start->addWidget(cboSource[0], 0, 1, 1, 2);
    start->addWidget(lblTimer[0], 1, 0);
    start->addWidget(ucTimer[0], 1, 1, 1, 2);
    start->addWidget(lblChannel, 2, 0);
    start->addWidget(cboChannel, 2, 1, 1, 2);
    start->addWidget(lblSlope, 3, 0);
    start->addWidget(tbSlope, 3, 1);
    start->addWidget(txtTrigger, 3, 2);
    start->addWidget(slTrigger, 4, 0, 1, 3);
    auto* stop = new QGridLayout(frStop);
    stop->addWidget(lblSource[1], 0, 0);
    stop->addWidget(cboSource[1], 0, 1, 1, 2);
    stop->addWidget(lblTimer[1], 1, 0);
    stop->addWidget(ucTimer[1], 1, 1, 1, 2);
    stop->addWidget(lblCounter, 2, 0);
    stop->addWidget(cboCounter, 2, 1);
    stop->addWidget(lblPt, 2, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOk);
    buttons->addWidget(cmdCancel);
    buttons->addWidget(cmdHelp);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frStart);
    layout->addWidget(frStop);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    for (int k = 0; k < 2; ++k) {
        connect(cboSource[k], &QComboBox::currentIndexChanged, this, [this, k] { SourceChanged(k); });
    }
    // While ShowSettings refills the list, each change is ignored; ShowSettings makes the single
    // call itself once the list is complete.
    connect(cboChannel, &QComboBox::currentIndexChanged, this, [this](int c) {
        if (!Loading) ChannelPicked(c);
    });
    connect(slTrigger, &QSlider::valueChanged, this, [this] { ShowLevel(); });
    connect(cmdOk, &QPushButton::clicked, this, &dlgTrigger::cmdOk_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdHelp, &QPushButton::clicked, this, &dlgTrigger::cmdHelp_Click);
}

void dlgTrigger::ShowTrigger(QWidget* owner) {
    dlgTrigger dialog(owner ? owner : QApplication::activeWindow());
    dialog.ShowSettings();
    dialog.exec();
}

void dlgTrigger::ShowSettings() {
    Loading = true;
    // Stored sources outside 0..2 are clamped into the list. A fresh combo already sits at index
    // 0, and setting the same index emits no signal, so SourceChanged is called directly to set
    // which rows are visible.
    cboSource[0]->setCurrentIndex(std::clamp<int>(Trigger.StartSource, 0, 2));
    SourceChanged(0);
    ucTimer[0]->SetValueTime(Trigger.StartTime);
    // One entry per converter channel; a stored channel the converter
    // lacks falls back to the first.
    cboChannel->clear();
    const int channels = std::min<int>(ADCInfo.ChannelCount, static_cast<int>(ADCInfo.Channels.size()));
    for (int i = 0; i < channels; ++i)
        cboChannel->addItem(QString::number(i + 1) + QStringLiteral(" - ") + ADCInfo.Channels[i].Name);
    // Clearing and then adding items fires currentIndexChanged while Loading is true; the index is
    // then set here to the stored channel.
    const int pick = Trigger.TrigChannel >= 0 && Trigger.TrigChannel < channels ? Trigger.TrigChannel : 0;
    cboChannel->setCurrentIndex(channels > 0 ? pick : -1);
    SlopeButtons[Trigger.Slope != 0 ? 1 : 0]->setChecked(true);
    // The slider spans the converter's signed codes. For 12 bits, half is 2048: the range is
    // -2048..2047 and ticks and page steps are 512. The 64-bit shift keeps 2^30 for 31 bits within
    // reach.
    const int bits = std::clamp<int>(ADCInfo.Bits, 3, 31);
    const auto half = static_cast<std::int64_t>(1) << (bits - 1);
    slTrigger->setRange(static_cast<int>(-half), static_cast<int>(half - 1));
    slTrigger->setTickInterval(static_cast<int>(half >> 2));
    slTrigger->setPageStep(static_cast<int>(half >> 2));
    // A stored level outside the new range starts the slider at 0.
    slTrigger->setValue(Trigger.Level >= slTrigger->minimum() && Trigger.Level <= slTrigger->maximum() ? Trigger.Level : 0);
    cboSource[1]->setCurrentIndex(std::clamp<int>(Trigger.StopSource, 0, 2));
    SourceChanged(1);
    ucTimer[1]->SetValueTime(Trigger.StopTime);
    cboCounter->clear();
    // ScaleSteps entries 15 down to 0 fill the list in that order.
    for (int i = 15; i >= 0; --i) cboCounter->addItem(QString::number(ScaleSteps[i]));
    // The stored count is shown only when the counter was the stop source; otherwise 1000 is
    // offered.
    cboCounter->setEditText(Trigger.StopSource == 2 ? QString::number(Trigger.StopCount) : QStringLiteral("1000"));
    Loading = false;
    // With Loading now false, one call reads the unit scale for the chosen channel; when there are
    // no channels the level stays blank.
    if (channels > 0) ChannelPicked(cboChannel->currentIndex());

    const bool help = !HelpFile.isEmpty();
    cmdHelp->setVisible(help);
    cmdHelp->setEnabled(help);
}

void dlgTrigger::SourceChanged(int k) {
    const int s = cboSource[k]->currentIndex();
    // Source 1 is the timer and source 2 is the channel (start) or counter (stop); source 0 shows
    // neither row.
    lblTimer[k]->setVisible(s == 1);
    ucTimer[k]->setVisible(s == 1);
    if (k == 0) {
        for (QWidget* w : std::initializer_list<QWidget*>{lblChannel, cboChannel, lblSlope, tbSlope, txtTrigger, slTrigger})
            w->setVisible(s == 2);
    } else {
        for (QWidget* w : std::initializer_list<QWidget*>{lblCounter, cboCounter, lblPt}) w->setVisible(s == 2);
    }
}

void dlgTrigger::ChannelPicked(int c) {
    if (c < 0) return;
    // Reset first, so a missing driver or a failed query leaves the level blank rather than scaled
    // by the previous channel.
    UnitScale = 0;
    if (Driver) {
        auto channel = static_cast<std::int16_t>(c);
        // The document's range for this channel, or range 0 when the document lists fewer
        // channels, is put to the driver before the scale is read for the same channel.
        std::int16_t range = c < static_cast<int>(Document.Channels.size()) ? Document.Channels[c].RangeIndex : 0;
        Driver->put_ChannelRange(&channel, &range);
        std::int32_t scale = 0;
        if (SUCCEEDED(Driver->get_ChannelUnitScale(&channel, &scale))) UnitScale = scale;
    }
    ShowLevel();
}

void dlgTrigger::ShowLevel() {
    // Without a unit scale the level has no value in volts.
    if (UnitScale == 0) {
        txtTrigger->clear();
        return;
    }
    // Code over codes per volt: slider 1024 with UnitScale 2048 shows 0.5 V through FormatVolts.
    txtTrigger->setText(FormatVolts(static_cast<float>(slTrigger->value()) / static_cast<float>(UnitScale)));
}

bool dlgTrigger::StoreSettings() {
    // Every field is checked before any is written: a refused OK followed by
    // Cancel must leave the conditions as they were.
    TriggerSettings next = Trigger;
    next.StartSource = static_cast<std::int16_t>(cboSource[0]->currentIndex());
    if (next.StartSource == 1) {
        next.StartTime = ucTimer[0]->ValueTime();
    } else if (next.StartSource == 2) {
        // An empty channel list (index -1) stores channel 0.
        next.TrigChannel = static_cast<std::int16_t>(std::max(cboChannel->currentIndex(), 0));
        next.Slope = SlopeButtons[1]->isChecked() ? 1 : 0;
        next.Level = slTrigger->value();
    }
    next.StopSource = static_cast<std::int16_t>(cboSource[1]->currentIndex());
    if (next.StopSource == 1) {
        next.StopTime = ucTimer[1]->ValueTime();
    } else if (next.StopSource == 2) {
        // Half-way values round to even: "12.5" gives 12, "9.5" gives 10 (accepted), "abc" gives 0
        // (refused).
        const double n = RoundHalfEven(LeadingNumber(cboCounter->currentText()));
        // Counts beyond the 32-bit sample range are refused like the small ones.
        if (!(n >= 10) || n > std::numeric_limits<std::int32_t>::max()) {
            MsgBox(QStringLiteral("Please set integer number more than 9!"), MB_OK, AppTitle, this);
            cboCounter->setFocus();
            // Trigger is left untouched, and the dialog stays open for a correction.
            return false;
        }
        next.StopCount = static_cast<std::int32_t>(n);
    }
    Trigger = next;
    return true;
}

void dlgTrigger::cmdOk_Click() {
    if (StoreSettings()) accept();
}

void dlgTrigger::cmdHelp_Click() {
    // Pending events are handled first so that focusWidget is current. The F1 press and release
    // are then posted to that widget, or to the dialog when nothing has focus, so the normal F1
    // handling shows help for it.
    QApplication::processEvents();
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : this;
    QApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier));
    QApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, Qt::Key_F1, Qt::NoModifier));
}
