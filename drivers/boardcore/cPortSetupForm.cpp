/*
 * Builds the shared settings dialog: a channel-titles frame and a hardware frame side by side over
 * a right-aligned OK and Cancel row. OK stores the form through the derived class and then closes.
 */
#include "cPortSetupForm.h"

#include "cBoardSetupForm.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

cPortSetupForm::cPortSetupForm(const QString& objectName) {
    setObjectName(objectName);
    setModal(true);
    frCh = Named(new QGroupBox("Channels setting", this), "frCh");
    lblCh = Named(new QLabel("Channel:", frCh), "lblCh");
    cboCh = Named(new QComboBox(frCh), "cboCh");
    Label1 = Named(new QLabel("Title:", frCh), "Label1");
    txtTitle = Named(new QLineEdit("Input1", frCh), "txtTitle");
    // Made only after both the combo and the line edit exist, since it is handed both; the dialog
    // parents it and so deletes it.
    titles_ = new cChannelTitles(cboCh, txtTitle, this);
    auto* chLayout = new QGridLayout(frCh);
    chLayout->addWidget(lblCh, 0, 0);
    chLayout->addWidget(cboCh, 0, 1);
    chLayout->addWidget(Label1, 1, 0);
    chLayout->addWidget(txtTitle, 1, 1);

    frHardware = Named(new QGroupBox("Hardware setting", this), "frHardware");
    lblRange = Named(new QLabel("&Range:", frHardware), "lblRange");
    cboRange = Named(new QComboBox(frHardware), "cboRange");
    lblRange->setBuddy(cboRange);
    // Kept as a member so a driver's form can add its own rows below the range, from row 1 on.
    hardware = new QGridLayout(frHardware);
    hardware->addWidget(lblRange, 0, 0);
    hardware->addWidget(cboRange, 0, 1);

    cmdOk = Named(new QPushButton("Ok", this), "cmdOk");
    cmdCancel = Named(new QPushButton("Cancel", this), "cmdCancel");
    cmdOk->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOk);
    buttons->addWidget(cmdCancel);
    auto* layout = new QGridLayout(this);
    layout->addWidget(frCh, 0, 0);
    layout->addWidget(frHardware, 0, 1);
    layout->addLayout(buttons, 1, 0, 1, 2);
    // SetFixedSize makes the dialog take the layout's size, so rows a driver adds also resize the
    // dialog.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // SaveForm runs before accept, so the values are stored before exec returns Accepted; Cancel
    // rejects without storing anything.
    connect(cmdOk, &QPushButton::clicked, this, [this] {
        SaveForm();
        accept();
    });
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}
