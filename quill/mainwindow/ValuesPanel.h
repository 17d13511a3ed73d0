// The main window's information panel: the block description, the selection
// and the recording status, one line under the other from the top-left corner.
#pragma once

#include <QLabel>
#include <QStringList>

class QFont;

class ValuesPanel : public QLabel {
public:
    using QLabel::QLabel;

    // The lines as the panel draws them at its size: a line wider than the
    // panel ends in an ellipsis, and a line that would be cut by the bottom
    // edge is left out with those below it.
    QStringList ShownLines() const;
    // Whether some of the text is not shown whole; its tip then holds all of it.
    bool Cut() const;

    // Width a panel in this font needs to show its usual lines whole (the
    // longest durations, counts, dates and times a recording gives).
    static int WidthFor(const QFont& font);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
};
