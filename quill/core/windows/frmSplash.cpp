/*
 * The start-up splash and about window: a fixed 360 x 210 white dialog with labels at absolute
 * positions over a grid background. The background image is built from the shared grid bitmap when
 * the size differs from the window's size, then painted as is on each paint. ShowAtStart gives
 * start-up a factory and a status callback, so start-up can create the splash and update lblStatus
 * without knowing the class. Any typing key, Return, Enter or Escape closes it.
 */
#include "frmSplash.h"

#include "Document.h"
#include "GDIutils.h"
#include "mMain.h"
#include "mSysInfo.h"

#include "cDC.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScreen>

#include <cmath>

namespace {

constexpr int kClientWidth = 360;
constexpr int kClientHeight = 210;

// The product banner, 230 x 50.
QPixmap Banner() {
    QPixmap banner(230, 50);
    banner.fill(QColor(0, 0, 128));
    QPainter p(&banner);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient shade(0, 0, 230, 0);
    shade.setColorAt(0, QColor(0, 0, 128));
    shade.setColorAt(1, QColor(0, 96, 192));
    p.fillRect(banner.rect(), shade);
    p.setPen(QPen(QColor(255, 255, 255, 110), 2));
    QPainterPath wave;
    wave.moveTo(0, 38);
    // A faint sine that dies away to the right along y 38, under the title.
    for (int x = 0; x <= 230; x += 2) wave.lineTo(x, 38 - 7 * std::sin(x / 9.0) * std::exp(-x / 260.0));
    p.drawPath(wave);
    QFont font = QApplication::font();
    font.setPixelSize(26);
    font.setBold(true);
    font.setItalic(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(10, 0, 220, 40), Qt::AlignLeft | Qt::AlignVCenter, AppTitle);
    return banner;
}

// The program's icon, 32 x 32: a pen drawing a curve.
QPixmap Logo() {
    QPixmap logo(32, 32);
    logo.fill(Qt::transparent);
    QPainter p(&logo);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 128, 0), 2));
    QPainterPath curve;
    curve.moveTo(2, 24);
    // A curve ending at (22, 12), where the pen polygon below begins.
    curve.cubicTo(8, 4, 14, 30, 22, 12);
    p.drawPath(curve);
    p.setPen(QPen(QColor(0, 0, 128), 1));
    p.setBrush(QColor(255, 255, 192));
    p.drawPolygon(QPolygonF({QPointF(22, 12), QPointF(30, 2), QPointF(31, 5), QPointF(24, 14)}));
    return logo;
}

QLabel* Text(QWidget* parent, const char* name, const QString& text, bool bold, QRect geometry) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    label->setGeometry(geometry);
    return label;
}

}  // namespace

frmSplash::frmSplash(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmSplash"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(kClientWidth, kClientHeight);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    // Caption.
    setWindowTitle(QStringLiteral("Loading ") + AppTitle + QStringLiteral(" ..."));

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(Banner());
    // Centred: (360 - 230) / 2 = 65.
    Image1->setGeometry((kClientWidth - 230) / 2, 10, 230, 50);
    imgLogo = new QLabel(this);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    imgLogo->setPixmap(Logo());
    imgLogo->setGeometry(16, 76, 32, 32);

    // Version, then user, computer and system.
    lblVersion = Text(this, "lblVersion", QStringLiteral("Version %1.%2").arg(VersionMajor).arg(VersionMinor), true,
                      QRect(kClientWidth - 160, 64, 150, 18));
    lblVersion->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblUserTitle = Text(this, "lblUserTitle", QStringLiteral("User:"), false, QRect(60, 88, 40, 18));
    lblUser = Text(this, "lblUser", UserNameText(), true, QRect(104, 88, 246, 18));
    lblComp = Text(this, "lblComp", ComputerNameText(), true, QRect(104, 106, 246, 18));
    lblOSTitle = Text(this, "lblOSTitle", QStringLiteral("OS:"), false, QRect(60, 128, 40, 18));
    lblOs = Text(this, "lblOs", OSName, true, QRect(104, 128, 246, 36));
    lblOs->setWordWrap(true);
    lblOs->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label2 = Text(this, "Label2", QStringLiteral("Tesk data acquisition software"), false,
                  QRect(10, 166, kClientWidth - 20, 16));
    Label2->setAlignment(Qt::AlignCenter);
    // Placed at 0,0 for now; PlaceStatus sets its final position from the window size.
    lblStatus = Text(this, "lblStatus", QStringLiteral("Loading..."), false, QRect(0, 0, kClientWidth - 20, 16));
    lblStatus->setAlignment(Qt::AlignCenter);

    // Status line centred, 4 pixels above the bottom.
    PlaceStatus();

    if (QScreen* screen = QApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // Centred on the primary screen's available area; with no screen the window keeps its
        // default position.
        move(area.center() - rect().center());
    }
}

void frmSplash::SetStatus(const QString& text) { lblStatus->setText(text); }

void frmSplash::ShowAtStart(StartOptions& options) {
    // Created without a parent; the status callback assumes the widget it receives came from this
    // factory.
    options.CreateSplash = [] { return new frmSplash; };
    options.SplashStatus = [](QWidget* splash, const QString& text) {
        static_cast<frmSplash*>(splash)->SetStatus(text);
    };
}

int frmSplash::GridOrigin(int clientWidth) {
    // Width 360: 60 / 2 = 30, giving 70. Width 305: 2.5 rounds to 2 under the default rounding
    // mode, giving 98.
    return 100 - static_cast<int>(std::nearbyint((clientWidth % 100) / 2.0));
}

void frmSplash::PlaceStatus() {
    // At 360 x 210 with a 340 x 16 label: x = 10, y = 210 - 16 - 4 = 190.
    lblStatus->move((width() - lblStatus->width()) / 2, height() - lblStatus->height() - 4);
}

void frmSplash::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    PlaceStatus();
}

void frmSplash::PaintBackground() {
    // The shared dotted grid copied from x0, its dark pixels light grey on white.
    Background = QImage(size(), QImage::Format_RGB32);
    Background.fill(Qt::white);
    const QRgb grey = static_cast<QRgb>(cDC::TranslateColor(GreyColor));
    // qBlue reads the low byte, which is red in TranslateColor's value, so the channels are
    // swapped into QRgb order.
    const QRgb light = qRgb(qBlue(grey), qGreen(grey), qRed(grey));  // red is the low byte
    const QImage& grid = GridBitmap().hBitmap();
    const int x0 = GridOrigin(width());
    // Dark grid pixels (grey below 128) become light grey. Rows and columns beyond the grid's edge
    // stay white.
    for (int y = 0; y < Background.height() && y < grid.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(Background.scanLine(y));
        for (int x = 0; x < Background.width() && x + x0 < grid.width(); ++x) {
            if (qGray(grid.pixel(x + x0, y)) < 128) line[x] = light;
        }
    }
}

void frmSplash::paintEvent(QPaintEvent*) {
    // A default image has size 0 x 0, so the first paint and each resize rebuild it.
    if (Background.size() != size()) PaintBackground();
    QPainter painter(this);
    painter.drawImage(0, 0, Background);
}

void frmSplash::keyPressEvent(QKeyEvent* event) {
    // Any key that produces text counts; arrows, function keys and lone modifiers go to QDialog.
    const bool character = !event->text().isEmpty();
    if (character || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}
