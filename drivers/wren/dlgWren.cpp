/*
 * Builds the converter module's fixed-size modal settings form, which holds a port label and a
 * Close button that rejects the dialog.
 */
#include "dlgWren.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

dlgWren::dlgWren(const QString& name, bool detected, int port) {
    setObjectName("dlgWren");
    setWindowTitle(name);
    setModal(true);
    // The port number follows "COM" only when detected is true; otherwise the label ends at "COM".
    lblPort = new QLabel(QStringLiteral("Port: COM") + (detected ? QString::number(port) : QString()), this);
    lblPort->setObjectName("lblPort");
    lblPort->setMinimumWidth(180);
    cmdCancel = new QPushButton("Close", this);
    cmdCancel->setObjectName("cmdCancel");
    cmdCancel->setDefault(true);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblPort);
    layout->addWidget(cmdCancel, 0, Qt::AlignHCenter);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void dlgWren::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // An empty name closes the dialog as soon as it is shown, before it is raised.
    if (windowTitle().isEmpty()) {
        reject();  // no driver object of this library in the process
        return;
    }
    raise();
    activateWindow();
}
