// The formatting helpers that read the document: a block's duration and
// caption, a channel's title, and the locale's date and time texts they use.
#pragma once

#include <QDate>
#include <QString>
#include <QTime>

#include <cstdint>

// The length of n samples of a block at the block's rate; empty for a block
// that does not exist.
QString FormatDuration(std::int32_t samples, std::int16_t block);
// The block's title, or its start as a long time of day when the title is
// blank; numbered puts "n.<tab>" in front.
QString BlockCaption(std::int16_t block, bool numbered);
// The channel record's title, else "Channel n"; empty outside 0..15.
QString ChannelTitle(std::int16_t channel);

// The user's long time of day (without a time zone) and short date.
QString LongTimeText(const QTime& time);
QString ShortDateText(const QDate& date);

// The sign put before a difference (a duration, a value change): "Δ".
QString DifferenceSign();
