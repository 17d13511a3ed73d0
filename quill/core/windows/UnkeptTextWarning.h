// Text the document file cannot hold: its texts are saved in the 8-bit code
// page, where any other character becomes "?". The boxes that edit titles and
// notes show a warning line while they hold such characters, before a save
// loses them.
#pragma once

#include <QLabel>
#include <QString>
#include <QStringList>

// The distinct characters of text that a save turns into "?", in the order
// they first appear; at most limit of them.
QStringList UnkeptCharacters(const QString& text, qsizetype limit = 9);

// The warning line under a text box: hidden while every character is kept,
// else naming the characters that will not be.
class UnkeptTextWarning : public QLabel {
    Q_OBJECT

public:
    explicit UnkeptTextWarning(QWidget* parent = nullptr);

    // Shows or hides the warning for the box's present text.
    void Check(const QString& text);
};
