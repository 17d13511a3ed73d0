/*
 * Turns document data into display text. The block and channel helpers look their entry up in the
 * global Document and give an empty string for an index out of range. The time and date helpers
 * follow the user's locale, and BlockCaption falls back on LongTimeText for an untitled block.
 */
#include "DocumentFormats.h"

#include "Document.h"
#include "Formats.h"

#include <QLocale>

QString FormatDuration(std::int32_t samples, std::int16_t block) {
    if (block < 0 || block >= static_cast<int>(Document.Blocks.size())) return QString();
    return FormatDurationAtRate(samples, Document.Blocks[block].Rate);
}

QString BlockCaption(std::int16_t block, bool numbered) {
    if (block < 0 || block >= static_cast<int>(Document.Blocks.size())) return QString();
    const BlockRec& rec = Document.Blocks[block];
    bool blank = true;
    // An empty title leaves blank true as well, so empty and all-space titles both show the start
    // time.
    for (QChar c : rec.Title) {
        if (c != u' ') {
            blank = false;
            break;
        }
    }
    QString text = blank ? LongTimeText(DateTimeFromDate(rec.Start).time()) : rec.Title;
    // The index is zero-based, so block 2 titled "Rest" reads "3.\tRest".
    if (numbered) text = QString::number(block + 1) + QStringLiteral(".\t") + text;
    return text;
}

QString ChannelTitle(std::int16_t channel) {
    if (channel < 0 || channel >= DocumentChannels) return QString();
    // A channel inside the range may have no record or an empty title; either one gets the
    // numbered default.
    if (channel < static_cast<int>(Document.Channels.size()) && !Document.Channels[channel].Title.isEmpty())
        return Document.Channels[channel].Title;
    return QStringLiteral("Channel ") + QString::number(channel + 1);
}

QString LongTimeText(const QTime& time) {
    // The locale's long format names the time zone ('t'), which a time of day
    // in the document does not carry.
    const QString format = QLocale().timeFormat(QLocale::LongFormat);
    QString plain;
    bool quoted = false;
    for (QChar c : format) {
        // Letters between apostrophes are literal, so a quoted t is kept, and the apostrophes
        // themselves are copied.
        if (c == u'\'') quoted = !quoted;
        if (!quoted && c == u't') continue;
        plain += c;
    }
    // simplified() closes the gap a removed t leaves, so "h:mm:ss AP t" becomes "h:mm:ss AP".
    return QLocale().toString(time, plain.simplified());
}

QString ShortDateText(const QDate& date) { return QLocale().toString(date, QLocale::ShortFormat); }

QString DifferenceSign() { return QString(QChar(0x0394)); }
