#include "UnkeptTextWarning.h"

#include "Ansi.h"

namespace {

// Characters named in the line; more are shown as an ellipsis.
constexpr qsizetype kNamed = 8;

}  // namespace

QStringList UnkeptCharacters(const QString& text, qsizetype limit) {
    // One byte per UTF-16 unit: positions agree after the round trip.
    const QString kept = FromAnsi(ToAnsi(text));
    QStringList found;
    for (qsizetype i = 0; i < text.size() && found.size() < limit; ++i) {
        if (text[i] == kept[i]) continue;
        // A character beyond the 16-bit range is one character, not two.
        const qsizetype units = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
        const QString character = text.mid(i, units);
        if (!found.contains(character)) found << character;
        i += units - 1;
    }
    return found;
}

UnkeptTextWarning::UnkeptTextWarning(QWidget* parent) : QLabel(parent) {
    setWordWrap(true);
    QPalette warning = palette();
    warning.setColor(QPalette::WindowText, Qt::darkRed);
    setPalette(warning);
    hide();
}

void UnkeptTextWarning::Check(const QString& text) {
    const QStringList unkept = UnkeptCharacters(text, kNamed + 1);
    if (unkept.isEmpty()) {
        hide();
        clear();
        return;
    }
    QString named = unkept.mid(0, kNamed).join(QLatin1Char(' '));
    if (unkept.size() > kNamed) named += QStringLiteral(" \u2026");
    setText(QStringLiteral("Saving will replace these characters with \"?\": ") + named);
    show();
}
