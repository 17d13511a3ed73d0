/*
 * Builds the chemiluminometer's settings dialog, fills it from a PloverSettings held by reference,
 * and on OK writes the choices back into that same object before calling the save callback. Texts
 * come from a two-language table indexed by id minus 100. The stirrer index maps straight to the
 * Blender value 0..2, and the filter list holds the allowed window sizes as text.
 */
#include "dlgPlover.h"

#include "WindowTitle.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

// Russian only when the system locale's language is Russian; every other language gets the English
// texts.
bool dlgPlover::IsRussian() { return QLocale::system().language() == QLocale::Russian; }

QString dlgPlover::Text(int id, bool russian) {
    static const char* const english[] = {"Cancel", "Port", "Thermo", "Blender", "Off", "Slow", "Fast", "Filter"};
    static const char* const russianTexts[] = {"Отмена", "Порт",      "Термостат", "Мешалка",
                                               "Выкл.",  "Медленно", "Быстро",    "Фильтр"};
    // Ids outside 100..107 give an empty string rather than reading past either array; id 103
    // gives index 3, the stirrer label.
    if (id < 100 || id > 107) return {};
    return QString::fromUtf8(russian ? russianTexts[id - 100] : english[id - 100]);
}

dlgPlover::dlgPlover(const QString& caption, PloverSettings& settings, bool detected, int port,
                     std::function<void()> save, bool russian)
    : settings_(settings), save_(std::move(save)) {
    setObjectName("dlgPlover");
    setWindowTitle(caption);
    setModal(true);
    lblPort = new QLabel(Text(101, russian) + ":", this);
    lblPort->setObjectName("lblPort");
    chkThermo = new QCheckBox("&" + Text(102, russian) + QStringLiteral(" (37 °C)"), this);
    chkThermo->setObjectName("chkThermo");
    cboBlender = new QComboBox(this);
    cboBlender->setObjectName("cboBlender");
    cboBlender->addItems({Text(104, russian), Text(105, russian), Text(106, russian)});
    lblBlender = new QLabel("&" + Text(103, russian) + ":", this);
    lblBlender->setBuddy(cboBlender);
    cboFilter = new QComboBox(this);
    cboFilter->setObjectName("cboFilter");
    cboFilter->addItems({"0", "3", "5", "7", "10", "15", "20", "30", "50"});
    lblFilter = new QLabel("&" + Text(107, russian) + ":", this);
    lblFilter->setBuddy(cboFilter);
    cmdOk = new QPushButton("Ok", this);
    cmdOk->setObjectName("cmdOk");
    cmdOk->setDefault(true);
    cmdCancel = new QPushButton(Text(100, russian), this);
    cmdCancel->setObjectName("cmdCancel");

    auto* grid = new QGridLayout;
    grid->addWidget(lblPort, 0, 0, 1, 2);
    grid->addWidget(chkThermo, 1, 0, 1, 2);
    grid->addWidget(lblBlender, 2, 0);
    grid->addWidget(cboBlender, 2, 1);
    grid->addWidget(lblFilter, 3, 0);
    grid->addWidget(cboFilter, 3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOk);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    KeepTitleWhole(this);

    connect(cmdOk, &QPushButton::clicked, this, [this] {
        if (ApplySettings()) accept();
    });
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Filling runs last, after every widget exists and the buttons are connected.
    FillSettings(detected, port);
}

void dlgPlover::FillSettings(bool detected, int port) {
    // The port number joins the label only after a successful probe; otherwise the label keeps the
    // bare port text.
    if (detected) lblPort->setText(lblPort->text() + " COM" + QString::number(port));
    chkThermo->setChecked(settings_.Thermo);
    cboBlender->setCurrentIndex(settings_.Blender);
    // A stored window of 7 selects index 3; one missing from the list, say 12, gives findText -1
    // and no selection.
    cboFilter->setCurrentIndex(cboFilter->findText(QString::number(settings_.Filter)));
}

void dlgPlover::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    raise();
    activateWindow();
}

bool dlgPlover::ApplySettings() {
    settings_.Thermo = chkThermo->isChecked();
    // An empty selection (index -1) is stored as 0, stirrer off.
    settings_.Blender = std::uint8_t(std::max(cboBlender->currentIndex(), 0));
    // A stored filter that is not in the list leaves it unselected: that reads as no filter.
    settings_.Filter = cboFilter->currentIndex() >= 0 ? cboFilter->currentText().toInt() : 0;
    // The settings object is changed before save runs, so the callback writes the new values; the
    // result is always true, so OK always closes the dialog.
    if (save_) save_();
    return true;
}
