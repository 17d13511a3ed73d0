/*
 * Builds and runs the modal dialog that edits one channel record of the document: its title, one
 * of 12 colours and one of 8 fill styles. ShowChannel creates the dialog and LoadChannel copies
 * the record into the Channel, Color and Pattern fields. Left clicks caught by eventFilter change
 * those fields through ChooseColor and ChoosePattern, and each of those calls redraws the preview.
 * Only cmdOk_Click writes back into Document.Channels; Cancel or closing leaves the record
 * untouched and Result false. The preview lays the chosen colour and fill over a piece of the grid
 * bitmap, using a sine period computed once in the constructor.
 */
#include "dlgChProp.h"

#include "Document.h"
#include "GDIutils.h"
#include "UnkeptTextWarning.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr int SwatchWidth = 36;
constexpr int SwatchHeight = 14;
constexpr int PreviewWidth = 171;  // 15 pixels of margin, 141 of curve, 15 to spare
constexpr int PreviewHeight = 131;

// Unpacks a colour stored with red in the lowest byte, green in the next and blue in the third, so
// 0x0000FF is pure red and 0xFF0000 pure blue; the top byte is ignored.
QColor ColorOf(std::int32_t rgb) { return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF); }

// Brush of a fill style: 0 solid, 1 none, 2..7 the hatchings.
Qt::BrushStyle BrushOf(int style) {
    // Style 1 and any value outside 0..7 fall to the default and get no brush.
    switch (style) {
        case 0: return Qt::SolidPattern;
        case 2: return Qt::HorPattern;
        case 3: return Qt::VerPattern;
        case 4: return Qt::BDiagPattern;
        case 5: return Qt::FDiagPattern;
        case 6: return Qt::CrossPattern;
        case 7: return Qt::DiagCrossPattern;
        default: return Qt::NoBrush;
    }
}

// The frame marks the current choice; the swatches set its width to 2 pixels.
void SetFrame(QLabel* label, bool framed) { label->setFrameStyle(framed ? (QFrame::Box | QFrame::Plain) : QFrame::NoFrame); }

}  // namespace

QImage FillStylePicture(int style) {
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter p(&picture);
    p.setPen(Qt::black);
    // Style 1 has no fill, so its picture shows the line alone.
    if (style == 1) {
        // The curve alone: a sine line across.
        QPainterPath line;
        for (int x = 0; x < 16; ++x) {
            // x from 0 to 15 over a divisor of 15 gives exactly one period, centred on row 8 and 5
            // pixels up and down; the sine is subtracted because image rows grow downward.
            const double y = 8 - 5 * std::sin(2 * std::numbers::pi * x / 15.0);
            if (x == 0)
                line.moveTo(x, y);
            else
                line.lineTo(x, y);
        }
        p.drawPath(line);
    } else {
        // The hatching fills 14 x 14 pixels inside a 1-pixel white margin; a 13 x 13 outline with
        // a 1-pixel pen covers pixels 1 to 14, the same edge as the fill.
        p.fillRect(QRect(1, 1, 14, 14), QBrush(Qt::black, BrushOf(style)));
        p.drawRect(QRect(1, 1, 13, 13));
    }
    return picture;
}

// Lays out the widgets and computes the preview curve; no channel is shown until LoadChannel runs.
dlgChProp::dlgChProp(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgChProp"));
    // A fixed-size dialog with a title and a close button, but no minimise or maximise button.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);

    lblTitle = new QLabel(QStringLiteral("&Title:"), this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    txtTitle = new QLineEdit(this);
    txtTitle->setObjectName(QStringLiteral("txtTitle"));
    // The buddy makes the T shortcut of the label move focus to the title box.
    lblTitle->setBuddy(txtTitle);
    lblTitleWarning = new UnkeptTextWarning(this);
    lblTitleWarning->setObjectName(QStringLiteral("lblTitleWarning"));
    lblCol = new QLabel(QStringLiteral("Color:"), this);
    lblCol->setObjectName(QStringLiteral("lblCol"));
    lblPattern = new QLabel(QStringLiteral("Style:"), this);
    lblPattern->setObjectName(QStringLiteral("lblPattern"));
    pbGraph = new QLabel(this);
    pbGraph->setObjectName(QStringLiteral("pbGraph"));
    pbGraph->setFixedSize(PreviewWidth, PreviewHeight);
    cmdOk = new QPushButton(QStringLiteral("Ok"), this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdOk->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));

    // The swatches one pixel apart in a column.
    auto* swatches = new QVBoxLayout;
    swatches->setSpacing(1);
    // Swatch i shows ChannelColors[i], so a colour index from 0 to 11 is also its position in the
    // column; clicks reach eventFilter through the installed filter.
    for (int i = 0; i < 12; ++i) {
        QLabel* swatch = new QLabel(this);
        swatch->setObjectName(QStringLiteral("lblColor(%1)").arg(i));
        swatch->setFixedSize(SwatchWidth, SwatchHeight);
        swatch->setAutoFillBackground(true);
        QPalette palette = swatch->palette();
        palette.setColor(QPalette::Window, ColorOf(ChannelColors[i]));
        palette.setColor(QPalette::WindowText, Qt::black);
        swatch->setPalette(palette);
        swatch->setLineWidth(2);
        swatch->installEventFilter(this);
        lblColor[i] = swatch;
        swatches->addWidget(swatch);
    }

    // The fill styles in a row, the curve-only style first.
    auto* styles = new QHBoxLayout;
    styles->setSpacing(2);
    for (int i = 0; i < 8; ++i) {
        QLabel* picture = new QLabel(this);
        picture->setObjectName(QStringLiteral("imgPattern(%1)").arg(i));
        picture->setPixmap(QPixmap::fromImage(FillStylePicture(i)));
        picture->setFixedSize(20, 20);
        picture->setAlignment(Qt::AlignCenter);
        picture->installEventFilter(this);
        imgPattern[i] = picture;
    }
    // imgPattern stays indexed by style value, so a click still stores the right style; only the
    // order on screen differs.
    for (int i : {1, 0, 2, 3, 4, 5, 6, 7}) styles->addWidget(imgPattern[i]);
    styles->addStretch();

    auto* grid = new QGridLayout(this);
    grid->addWidget(lblTitle, 0, 0);
    grid->addWidget(txtTitle, 0, 1, 1, 2);
    grid->addWidget(lblTitleWarning, 1, 1, 1, 2);
    grid->addWidget(lblCol, 2, 0, Qt::AlignTop);
    // The swatch column spans rows 2 and 3, so the preview and the style row both sit beside it.
    grid->addLayout(swatches, 2, 1, 2, 1);
    grid->addWidget(pbGraph, 2, 2);
    auto* styleRow = new QHBoxLayout;
    styleRow->addWidget(lblPattern);
    styleRow->addLayout(styles);
    grid->addLayout(styleRow, 3, 2, Qt::AlignTop);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOk);
    buttons->addWidget(cmdCancel);
    grid->addLayout(buttons, 4, 0, 1, 3);
    // The dialog keeps the size its layout asks for and cannot be resized.
    grid->setSizeConstraint(QLayout::SetFixedSize);

    // One period, 60 pixels high, upward positive.
    for (int k = 0; k <= 140; ++k)
        PreviewPoints[k] = QPoint(k, static_cast<int>(std::nearbyint(-std::sin(2 * std::numbers::pi * k / 140) * 60)));

    // Fires on every change, including the setText in LoadChannel, so a loaded title is checked at
    // once.
    connect(txtTitle, &QLineEdit::textChanged, lblTitleWarning, &UnkeptTextWarning::Check);
    connect(cmdOk, &QPushButton::clicked, this, &dlgChProp::cmdOk_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Refuses an index outside the document before building anything, so LoadChannel and cmdOk_Click
// can index Channels without their own check.
bool dlgChProp::ShowChannel(std::int16_t Channel, QWidget* owner) {
    if (Channel < 0 || Channel >= static_cast<int>(Document.Channels.size())) return false;
    // With no owner given, the active window becomes the parent.
    dlgChProp dialog(owner ? owner : QApplication::activeWindow());
    dialog.LoadChannel(Channel);
    dialog.exec();
    // True only after OK has stored the values.
    return dialog.Result;
}

void dlgChProp::LoadChannel(std::int16_t channel) {
    Channel = channel;
    const ChannelRec& record = Document.Channels[channel];
    txtTitle->setText(record.Title);
    // A record out of range (a file the reader let through) shows the nearest choice.
    Color = static_cast<std::int16_t>(std::clamp<int>(record.Color, 0, 11));
    Pattern = static_cast<std::int16_t>(std::clamp<int>(record.Pattern, 0, 7));
    // Both fields are set before either Choose call, so the first preview already uses the loaded
    // fill style.
    ChooseColor(Color);
    ChoosePattern(Pattern);
    Result = false;
    setWindowTitle(QStringLiteral("Channel %1 - Properties").arg(channel + 1));
}

void dlgChProp::ChooseColor(int i) {
    // Out-of-range choices are ignored, so Color and Pattern stay valid array indices.
    if (i < 0 || i > 11) return;
    // Clearing every frame first leaves exactly one item framed.
    for (QLabel* swatch : lblColor) SetFrame(swatch, false);
    SetFrame(lblColor[i], true);
    Color = static_cast<std::int16_t>(i);
    DrawPreview();
}

void dlgChProp::ChoosePattern(int i) {
    if (i < 0 || i > 7) return;
    for (QLabel* picture : imgPattern) SetFrame(picture, false);
    SetFrame(imgPattern[i], true);
    Pattern = static_cast<std::int16_t>(i);
    DrawPreview();
}

bool dlgChProp::eventFilter(QObject* watched, QEvent* event) {
    // Only a left press on a swatch or a style picture is taken; returning true consumes it, and
    // every other event goes to the base class.
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        for (int i = 0; i < 12; ++i) {
            if (watched == lblColor[i]) {
                ChooseColor(i);
                return true;
            }
        }
        for (int i = 0; i < 8; ++i) {
            if (watched == imgPattern[i]) {
                ChoosePattern(i);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The grid piece, the dotted zero line and the axis, origin 15 pixels in and
// at half the height.
QImage dlgChProp::PreviewBackground() const {
    QImage image(PreviewWidth, PreviewHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    const int y0 = PreviewHeight / 2;
    // A null grid image leaves the background plain white with only the lines.
    const QImage& grid = GridBitmap().hBitmap();
    if (!grid.isNull()) {
        // The grid's dark pixels drawn in their colour, its light ones left white.
        p.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
        // The 141 x 121 source piece starts at grid row 20 and lands with its top at y0 - 60 = 5,
        // covering rows 5 to 125 and columns 15 to 155.
        p.drawImage(QPoint(15, y0 - 60), grid.convertToFormat(QImage::Format_RGB32), QRect(0, 20, 141, 121));
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    p.setPen(QPen(Qt::black, 1, Qt::DotLine));
    // The dotted zero line runs along row 65, the curve's baseline.
    p.drawLine(15, y0, 15 + 141, y0);
    p.setPen(QPen(Qt::black, 1, Qt::SolidLine));
    // The axis runs from row 5 to row 126, at column 15, where the curve starts.
    p.drawLine(15, y0 - 60, 15, y0 + 61);
    return image;
}

void dlgChProp::DrawPreview() {
    // Starting again from a fresh background keeps earlier curves from building up.
    Preview = PreviewBackground();
    QPainter p(&Preview);
    // The origin moves to (15, 65), the axis and zero line of the background.
    p.translate(15, PreviewHeight / 2);
    // Mask pen: the grid stays visible through curve and fill.
    p.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
    const QColor color = ColorOf(ChannelColors[Color]);
    p.setPen(QPen(color, 1));
    // The closed path runs from the origin through all 141 points and back along the zero line, so
    // the brush fills between the curve and the baseline.
    if (Pattern != 1) {
        QPainterPath path(QPointF(0, 0));
        for (const QPoint& point : PreviewPoints) path.lineTo(point);
        path.lineTo(140, 0);
        path.closeSubpath();
        p.setBrush(QBrush(color, BrushOf(Pattern)));
        p.drawPath(path);
    } else {
        // Style 1 draws the curve as an open line with no fill.
        p.drawPolyline(PreviewPoints.data(), static_cast<int>(PreviewPoints.size()));
    }
    // Painting ends before the image is turned into the pixmap the label shows.
    p.end();
    pbGraph->setPixmap(QPixmap::fromImage(Preview));
}

void dlgChProp::cmdOk_Click() {
    // The title is stored as typed, including any characters the warning names.
    ChannelRec& record = Document.Channels[Channel];
    record.Title = txtTitle->text();
    // These are the clamped values from LoadChannel or a click, so OK always stores a colour in
    // 0..11 and a style in 0..7.
    record.Pattern = Pattern;
    record.Color = Color;
    Result = true;
    accept();
}
