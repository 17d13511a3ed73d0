// The information panel beside the graphs: every line of a block's
// description shows whole in the panel, however long the recording, the
// sample count, the date or the time of day, also in a larger font; a title
// or converter name too long for it ends in an ellipsis, lines below the
// panel's bottom edge are left out rather than cut through, and the panel's
// tip then holds the whole text.
#include "DocumentWindow.h"
#include "Screenshots.h"

#include "ValuesPanel.h"

#include <QFontMetrics>
#include <QHelpEvent>
#include <QTextDocument>
#include <QToolTip>

namespace {

class ValuesPanelTest : public DocumentWindow {
protected:
    void TearDown() override {
        DocumentWindow::TearDown();
        QApplication::setFont(systemFont);
        QLocale::setDefault(QLocale::c());
        InitFormats(AppTitle);
    }

    // The panel's tip where the mouse rests on it, as plain text; empty when it
    // has none.
    QString Tip() {
        QToolTip::hideText();
        const QPoint at(5, 5);
        QHelpEvent help(QEvent::ToolTip, at, window->pbValues->mapToGlobal(at));
        QApplication::sendEvent(window->pbValues, &help);
        if (!QToolTip::isVisible()) return QString();
        QTextDocument tip;
        tip.setHtml(QToolTip::text());
        return tip.toPlainText();
    }

    const QFont systemFont = QApplication::font();
};

}  // namespace

TEST_F(ValuesPanelTest, EveryLineShowsWholeOrEndsInAnEllipsisWithTheWholeTextInTheTip) {
    struct Block {
        float rate;
        int samples;
        const char* duration;  // in the C locale
    };
    const Block blocks[] = {
        {10000.0f, 1200000, "0:01:59.9999"},  // two minutes at 10 kHz
        {3000.0f, 200000, "0:01:06.666333"},  // a sample interval of six decimals
        {3.0f, 20000, "1:51:06.333"},         // hours at a slow rate
    };
    const char* locales[] = {"C", "hu_HU", "en_US"};  // "2026. 12. 15."; "3:55:08 PM"
    const QString title = QStringLiteral("Patch clamp, cell 14, 20 mM TEA after wash-in");
    const QString converter = QStringLiteral("Kestrel 16-channel differential input converter");
    for (double scale : {1.0, 1.5}) {
        for (const char* name : locales) {
            SCOPED_TRACE(std::string(name) + " at " + std::to_string(scale));
            QLocale::setDefault(QLocale(QLatin1String(name)));
            InitFormats(AppTitle);
            QFont font = systemFont;
            font.setPointSizeF(systemFont.pointSizeF() * scale);
            QApplication::setFont(font);
            OpenWindow();
            window->resize(static_cast<int>(800 * scale), static_cast<int>(500 * scale));
            QApplication::processEvents();
            for (const Block& b : blocks) {
                Document.Header.Rate = b.rate;
                RecordBlock(b.samples, 1);
            }
            const ValuesPanel& panel = *window->pbValues;
            const QFontMetrics metrics(panel.font());
            const QRect room = panel.contentsRect();
            ASSERT_EQ(panel.font(), font);
            for (int i = 0; i < 3; ++i) {
                SCOPED_TRACE(i);
                const bool named = i == 1;
                if (named) {
                    Document.Blocks[i].Title = title;
                    Document.Blocks[i].ADCName = converter;
                }
                Document.Blocks[i].Note = QStringLiteral("electrode moved");
                window->ShowBlockInfo(static_cast<std::int16_t>(i));
                const QStringList lines = panel.text().split(u'\n');
                ASSERT_GE(lines.size(), 9);
                if (std::string(name) == "C")
                    EXPECT_EQ(lines[7], QStringLiteral("Duration: ") + QLatin1String(blocks[i].duration));
                // The description's usual lines fit the panel's width.
                for (int k = 0; k < 9; ++k) {
                    if (named && (k == 1 || k == 2)) continue;
                    EXPECT_LE(metrics.horizontalAdvance(lines[k]), room.width()) << lines[k].toStdString();
                }
                // What is drawn: whole lines that fit, the long names shortened.
                const QStringList shown = panel.ShownLines();
                ASSERT_GE(shown.size(), 9) << "the window is tall enough for the description";
                EXPECT_LE(shown.size() * metrics.lineSpacing(),
                          room.height() + metrics.lineSpacing() - metrics.height());
                for (int k = 0; k < shown.size(); ++k) {
                    EXPECT_LE(metrics.horizontalAdvance(shown[k]), room.width()) << shown[k].toStdString();
                    if (named && (k == 1 || k == 2)) {
                        EXPECT_TRUE(shown[k].endsWith(QChar(0x2026))) << shown[k].toStdString();
                        EXPECT_TRUE(lines[k].startsWith(shown[k].chopped(1))) << shown[k].toStdString();
                    } else {
                        EXPECT_EQ(shown[k], lines[k]);
                    }
                }
                // Shortened or left out below: the tip has it all.
                const bool whole = !named && shown.size() == lines.size();
                EXPECT_EQ(panel.Cut(), !whole);
                const QString tip = Tip();
                if (whole) {
                    EXPECT_TRUE(tip.isEmpty()) << tip.toStdString();
                } else {
                    EXPECT_EQ(tip.simplified().toStdString(), panel.text().simplified().toStdString());
                }
            }
            window->ShowBlockInfo(1);
            screenshots::Save(window.get(), QStringLiteral("values-panel-%1-%2").arg(QLatin1String(name)).arg(scale));
        }
    }
}
