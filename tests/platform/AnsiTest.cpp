/*
 * Checks that ToAnsi and FromAnsi map text to one byte per character and back: Cyrillic units
 * round-trip, bytes 1 to 255 survive decoding and re-encoding, and unmappable characters become
 * '?'.
 */
#include "Ansi.h"

#include <gtest/gtest.h>

TEST(Ansi, CyrillicUnitsRoundTripThroughSingleBytes) {
    const QString unit = QString::fromUtf8("мг/л Ёё №");
    const QByteArray bytes = ToAnsi(unit);
    EXPECT_EQ(bytes, QByteArray("\xEC\xE3/\xEB \xA8\xB8 \xB9"));
    EXPECT_EQ(FromAnsi(bytes), unit);
}

TEST(Ansi, EveryByteDecodesAndEncodesBack) {
    QByteArray all;
    for (int b = 1; b < 256; ++b) all.append(static_cast<char>(b));
    EXPECT_EQ(ToAnsi(FromAnsi(all)), all);
}

TEST(Ansi, CharactersOutsideTheCodePageBecomeQuestionMarks) {
    EXPECT_EQ(ToAnsi(QString::fromUtf8("a\u00e9\u4e2d")), QByteArray("a??"));
}
