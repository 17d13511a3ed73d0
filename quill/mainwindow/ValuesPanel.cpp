/*
 * Paints the panel's label text line by line. Lines below the room are dropped, and lines too wide
 * are elided. The full text shows as a tooltip only when something was lost. ShownLines is the one
 * layout rule that both painting and Cut use. WidthFor measures a set of widest-case lines, so the
 * panel can be sized to hold them.
 */
#include "ValuesPanel.h"

#include "DocumentFormats.h"
#include "Formats.h"

#include <QDate>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QPainter>
#include <QTextDocument>
#include <QTime>
#include <QToolTip>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

constexpr int LineFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextExpandTabs;

// Width of a line as the panel draws it, tabs expanded.
int LineWidth(const QFontMetrics& metrics, const QString& line) {
    // The box is large enough that no line wraps or clips, so the width is that of the text with
    // tabs expanded.
    return metrics.boundingRect(QRect(0, 0, 1 << 20, 1 << 10), LineFlags, line).width();
}

}  // namespace

QStringList ValuesPanel::ShownLines() const {
    const QRect room = contentsRect();
    const QFontMetrics metrics(font());
    QStringList shown;
    const QStringList lines = text().split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        if (i * metrics.lineSpacing() + metrics.height() > room.height()) break;
        QString line = lines[i];
        if (LineWidth(metrics, line) > room.width()) {
            // Tabs become single spaces before a too-wide line is elided on the right.
            line.replace(u'\t', u' ');
            line = metrics.elidedText(line, Qt::ElideRight, room.width());
        }
        shown << line;
    }
    return shown;
}

bool ValuesPanel::Cut() const {
    const QStringList lines = text().split(u'\n');
    const QStringList shown = ShownLines();
    if (shown.size() < lines.size()) {
        // Only empty lines left out below lose nothing.
        for (int i = static_cast<int>(shown.size()); i < lines.size(); ++i)
            if (!lines[i].trimmed().isEmpty()) return true;
    }
    // An elided line differs from its source, so it counts as cut.
    for (int i = 0; i < shown.size(); ++i)
        if (shown[i] != lines[i]) return true;
    return false;
}

int ValuesPanel::WidthFor(const QFont& font) {
    const QFontMetrics metrics(font);
    // A day of samples at a rate whose interval takes six decimals, the most
    // samples a block holds, the widest times of day and dates, and the lines
    // of the recording status.
    const QString evening = LongTimeText(QTime(22, 58, 58));
    const QString morning = LongTimeText(QTime(10, 58, 58));
    const QStringList lines{
        QStringLiteral("Duration: ") + FormatDurationAtRate(259199999, 3000.0f),
        QStringLiteral("Samples: ") + QString::number(std::numeric_limits<std::int32_t>::max()),
        QStringLiteral("Date: ") + ShortDateText(QDate(2028, 12, 28)),
        QStringLiteral("Time: ") + evening,
        QStringLiteral("Time: ") + morning,
        QStringLiteral("Rate: ") + FormatRate(333333.0f),
        QStringLiteral("Channels: 1-16"),
        QStringLiteral("Ch16: \t") + FormatVolts(-88.888f),
        QStringLiteral("Start:\t") + evening,
        QStringLiteral("Start:\t") + morning,
        QStringLiteral("Rate:\t") + FormatRate(333333.0f),
    };
    int widest = 0;
    // Each line is measured with the same tab expansion the painter uses, and the widest one wins.
    for (const QString& line : lines) widest = std::max(widest, LineWidth(metrics, line));
    return widest;
}

void ValuesPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawFrame(&painter);
    // Lines are drawn in the label's foreground colour inside the frame, at the positions
    // ShownLines assumed.
    painter.setPen(palette().color(foregroundRole()));
    const QRect room = contentsRect();
    const QFontMetrics metrics(font());
    const QStringList shown = ShownLines();
    for (int i = 0; i < shown.size(); ++i) {
        const QRect line(room.left(), room.top() + i * metrics.lineSpacing(), room.width(), metrics.height());
        painter.drawText(line, LineFlags, shown[i]);
    }
}

bool ValuesPanel::event(QEvent* event) {
    // Tooltip events end here. The full text shows as preformatted plain text when Cut reports a
    // loss; otherwise any tooltip is hidden. Other events go to QLabel.
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        if (Cut())
            QToolTip::showText(help->globalPos(), Qt::convertFromPlainText(text(), Qt::WhiteSpacePre), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QLabel::event(event);
}
