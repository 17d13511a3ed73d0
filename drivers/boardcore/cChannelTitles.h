// The channel-title editing every board form shares: a channel chooser, the
// title of the chosen channel, the titles being edited, and the rule that
// an empty title cannot be left ("Set Title for the channel!").
#pragma once

#include <QObject>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QWidget;

class cChannelTitles : public QObject {
    Q_OBJECT

public:
    cChannelTitles(QComboBox* chooser, QLineEdit* title, QWidget* form);

    // The titles, one per channel; the chooser lists "Ch" & (first + i + 1).
    void Fill(const QStringList& titles, int first);
    // Renames the chooser's items from first + 1 on, keeping the titles.
    void Rename(int first);
    // Lists only the first n channels (the titles of the others stay).
    void Show(int n, int first);
    QStringList Titles;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QComboBox* chooser_;
    QLineEdit* title_;
    QWidget* form_;
    bool asking_ = false;
};
