/*
 * Keeps an edited copy of the channel titles behind a chooser and one title box. Choosing a
 * channel loads its title into the box, and each edit of the box is written back into Titles at
 * the chosen index. An event filter warns and takes the focus back when an empty box loses the
 * focus while the form is visible.
 */
#include "cChannelTitles.h"

#include "DialogService.h"

#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QWidget>

cChannelTitles::cChannelTitles(QComboBox* chooser, QLineEdit* title, QWidget* form)
    : QObject(form), chooser_(chooser), title_(title), form_(form) {
    title_->installEventFilter(this);
    connect(chooser_, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Index -1, as in an emptied chooser, and indexes past the titles are ignored.
        if (index >= 0 && index < Titles.size()) title_->setText(Titles[index]);
    });
    connect(title_, &QLineEdit::textChanged, this, [this](const QString& text) {
        const int index = chooser_->currentIndex();
        if (index >= 0 && index < Titles.size()) Titles[index] = text;
    });
}

void cChannelTitles::Fill(const QStringList& titles, int first) {
    Titles = titles;
    Show(int(Titles.size()), first);
}

void cChannelTitles::Show(int n, int first) {
    chooser_->clear();
    for (int i = 0; i < n && i < Titles.size(); ++i) chooser_->addItem(QStringLiteral("Ch%1").arg(first + i + 1));
    // Stepping through -1 makes the chooser report index 0 again once all items are in, so the box
    // shows the new first title.
    chooser_->setCurrentIndex(-1);
    chooser_->setCurrentIndex(0);
}

void cChannelTitles::Rename(int first) {
    for (int i = 0; i < chooser_->count(); ++i) chooser_->setItemText(i, QStringLiteral("Ch%1").arg(first + i + 1));
}

bool cChannelTitles::eventFilter(QObject* watched, QEvent* event) {
    if (watched == title_ && event->type() == QEvent::FocusOut && title_->text().isEmpty() && !asking_ &&
        form_->isVisible()) {
        asking_ = true;
        // Titled with the board's name, as the form's other messages are.
        QString caption = form_->windowTitle();
        // The match must start past index 0, so a caption that is only " Setup" stays whole.
        const qsizetype setup = caption.lastIndexOf(QLatin1String(" setup"), -1, Qt::CaseInsensitive);
        if (setup > 0) caption.truncate(setup);
        MsgBox("Set Title for the channel!", MB_OK, caption, form_);
        title_->setFocus();
        asking_ = false;
    }
    // The event still passes on; the box only takes the focus back.
    return QObject::eventFilter(watched, event);
}
