/*
 * Builds and runs the modal dialog that picks one of four graph-cursor shapes, each shown as a
 * picture beside a radio button. The constructor brings ProgramSettings.Cursor into range and
 * selects its option. cmdOk_Click writes the checked index back and calls SetGraphCursor. The
 * range fix stays in the setting even when the dialog is cancelled.
 */
#include "dlgCursor.h"

#include "GDIutils.h"
#include "ProgramSettings.h"
#include "WindowTitle.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <cstdlib>

dlgCursor::dlgCursor(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgCursor"));
    setWindowTitle(QStringLiteral("Waveform Cursor"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);

    const QString captions[4] = {QStringLiteral("&Cross cursor"), QStringLiteral("&Target"),
                                 QStringLiteral("&Hollow target"), QStringLiteral("&Square cursor")};
    auto* grid = new QGridLayout(this);
    for (int i = 0; i < 4; ++i) {
        imgCur[i] = new QLabel(this);
        imgCur[i]->setObjectName(QStringLiteral("imgCur(%1)").arg(i));
        // The mark is white on black for inversion; the picture shows it black on white.
        QImage mark = LoadProgramBitmap(1000 + i).convertToFormat(QImage::Format_RGB32);
        mark.invertPixels();
        // Each mark is scaled to 22 x 22 pixels so all four pictures line up.
        imgCur[i]->setPixmap(QPixmap::fromImage(mark.scaled(22, 22)));
        optCursor[i] = new QRadioButton(captions[i], this);
        optCursor[i]->setObjectName(QStringLiteral("optCursor(%1)").arg(i));
        grid->addWidget(imgCur[i], i, 0);
        grid->addWidget(optCursor[i], i, 1);
    }
    cmdOk = new QPushButton(QStringLiteral("Ok"), this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdOk->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdOk);
    buttons->addWidget(cmdCancel);
    grid->addLayout(buttons, 4, 0, 1, 2);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    // The room for the title goes to the options, the marks stay beside them.
    grid->setColumnStretch(1, 1);
    KeepTitleWhole(this);

    // In C++ the remainder keeps the sign of the value, so -5 % 4 is -1 and abs turns it into 1,
    // while 6 gives 2; the result always indexes one of the four options.
    ProgramSettings.Cursor = std::abs(ProgramSettings.Cursor % 4);
    optCursor[ProgramSettings.Cursor]->setChecked(true);

    connect(cmdOk, &QPushButton::clicked, this, &dlgCursor::cmdOk_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void dlgCursor::ShowCursorStyle(QWidget* owner) {
    // The outcome of exec is not used; OK has already stored the choice by the time it returns.
    dlgCursor dialog(owner ? owner : QApplication::activeWindow());
    dialog.exec();
}

void dlgCursor::keyPressEvent(QKeyEvent* event) {
    // Escape is consumed so QDialog does not reject; the close button and Cancel still close the
    // dialog.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void dlgCursor::cmdOk_Click() {
    // Radio buttons with the same parent exclude each other, so the first checked one is the only
    // one.
    for (int i = 0; i < 4; ++i) {
        if (optCursor[i]->isChecked()) {
            ProgramSettings.Cursor = i;
            break;
        }
    }
    // Called after the setting is stored, so the new style is the one that gets loaded.
    SetGraphCursor();
    accept();
}
