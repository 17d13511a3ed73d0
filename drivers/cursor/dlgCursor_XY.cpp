/*
 * Builds the mouse driver's settings window: a centred label naming the first pointing device the
 * system reports, over an OK button that accepts the dialog.
 */
#include "dlgCursor_XY.h"

#include "WindowTitle.h"
#include "mCursor_XY.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

dlgCursor_XY::dlgCursor_XY(const QString& caption) : cSetupDialog(caption) {
    setObjectName("dlgCursor_XY");
    lblMouse = new QLabel(this);
    lblMouse->setObjectName("lblMouse");
    lblMouse->setAlignment(Qt::AlignCenter);
    lblMouse->setMinimumWidth(240);
    OKButton = new QPushButton("OK", this);
    OKButton->setObjectName("OKButton");
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblMouse);
    layout->addWidget(OKButton, 0, Qt::AlignHCenter);
    // SetFixedSize gives the window its layout's size hint and keeps it from being resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    KeepTitleWhole(this);

    // The device name is read once, when the dialog is built.
    lblMouse->setText(MouseDescription(PointerDeviceNames()));
}
