/*
 * The support information window shows one of four generated texts (program, system, converter,
 * contact addresses) at a time. Choosing a tab rebuilds that text into Info, and the read-only
 * editor shows a copy with LF line ends. Copy puts Info, with CR LF line ends, on the clipboard.
 * An event filter on the two header images opens the product's and the board maker's web pages on
 * a left click.
 */
#include "frmConfig.h"

#include "Document.h"
#include "ShellOpen.h"
#include "mADC.h"
#include "mMain.h"
#include "mSysInfo.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>

namespace {

const QString CRLF = QStringLiteral("\r\n");
const QString TAB = QStringLiteral("\t");
const QString MakerNotice = QStringLiteral("Tesk data acquisition software");

// The board maker's logo: its name on a dark band.
QPixmap MakerLogo() {
    // The maker's name is drawn bold and white, centred on a 72 x 32 dark blue pixmap.
    QPixmap logo(72, 32);
    logo.fill(QColor(0, 0, 128));
    QPainter p(&logo);
    p.setPen(Qt::white);
    QFont font = p.font();
    font.setBold(true);
    p.setFont(font);
    p.drawText(logo.rect(), Qt::AlignCenter, QStringLiteral("Norvik"));
    return logo;
}

}  // namespace

frmConfig::frmConfig(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmConfig"));
    setWindowTitle(QStringLiteral("Configuration Information"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);

    imgIcon = new QLabel(this);
    imgIcon->setObjectName(QStringLiteral("imgIcon"));
    // The owner window's icon is used, else the application's, else the style's computer icon,
    // always at 32 x 32.
    const QIcon icon = parent ? parent->window()->windowIcon() : QApplication::windowIcon();
    imgIcon->setPixmap((icon.isNull() ? style()->standardIcon(QStyle::SP_ComputerIcon) : icon).pixmap(32, 32));
    imgIcon->setToolTip(QStringLiteral("Quillmeter on the Web... "));
    imgIcon->setCursor(Qt::PointingHandCursor);
    // The labels take no clicks themselves; eventFilter catches their mouse releases.
    imgIcon->installEventFilter(this);
    lblTitle = new QLabel(this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont titleFont(QStringLiteral("Arial"));
    titleFont.setPointSizeF(font().pointSizeF() * 1.4);
    titleFont.setBold(true);
    lblTitle->setFont(titleFont);
    imgLogo = new QLabel(this);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    imgLogo->setPixmap(MakerLogo());
    imgLogo->setToolTip(QStringLiteral("Norvik on the Web... "));
    imgLogo->setCursor(Qt::PointingHandCursor);
    imgLogo->installEventFilter(this);

    tabInfo = new QTabBar(this);
    tabInfo->setObjectName(QStringLiteral("tabInfo"));
    for (const char* caption : {"&Program", "&System", "A&DC", "&Addresses"}) tabInfo->addTab(QString::fromLatin1(caption));
    txtInfo = new QPlainTextEdit(this);
    txtInfo->setObjectName(QStringLiteral("txtInfo"));
    txtInfo->setReadOnly(true);
    txtInfo->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette face = txtInfo->palette();
    // The base colour is set to the button face, so the read-only text blends with the dialog.
    face.setColor(QPalette::Base, palette().color(QPalette::Button));
    txtInfo->setPalette(face);
    // Room for 62 'x' characters by 14 lines in the editor's font.
    txtInfo->setMinimumSize(txtInfo->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 62,
                            txtInfo->fontMetrics().lineSpacing() * 14);
    cmdCopy = new QPushButton(QStringLiteral("&Copy to Clipboard"), this);
    cmdCopy->setObjectName(QStringLiteral("cmdCopy"));
    cmdOk = new QPushButton(QStringLiteral("OK"), this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdOk->setDefault(true);

    auto* grid = new QGridLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(imgIcon);
    top->addWidget(lblTitle, 1);
    top->addWidget(imgLogo);
    grid->addLayout(top, 0, 0);
    grid->addWidget(tabInfo, 1, 0);
    grid->addWidget(txtInfo, 2, 0);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdCopy);
    buttons->addStretch();
    buttons->addWidget(cmdOk);
    grid->addLayout(buttons, 3, 0);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    QString title = AppTitle + QStringLiteral(" v%1.%2").arg(VersionMajor).arg(VersionMinor);
    // The title also feeds ProgramText, through lblTitle's text, so the mode note appears on the
    // Program tab.
    if (AnalysisMode) title += QStringLiteral(" (Analysis mode)");
    lblTitle->setText(title);

    connect(tabInfo, &QTabBar::currentChanged, this, &frmConfig::tabInfo_Click);
    connect(cmdCopy, &QPushButton::clicked, this, &frmConfig::cmdCopy_Click);
    connect(cmdOk, &QPushButton::clicked, this, &QDialog::accept);
    // The tab bar is already at 0 from the first addTab, which ran before the connection, so
    // setCurrentIndex emits nothing; the direct call fills Info and the editor.
    tabInfo->setCurrentIndex(0);
    tabInfo_Click(0);
}

void frmConfig::ShowConfig(QWidget* owner) {
    frmConfig window(owner ? owner : QApplication::activeWindow());
    window.exec();
}

QString frmConfig::ProgramText(const QString& title) {
    QString text = QStringLiteral("Product name:") + TAB + title + CRLF;
    text += QStringLiteral("Product version: ") + TAB +
            QStringLiteral("%1.%2.%3").arg(VersionMajor).arg(VersionMinor).arg(VersionRevision) + CRLF;
    text += QStringLiteral("Original file name: ") + TAB +
            QFileInfo(QCoreApplication::applicationFilePath()).fileName() + CRLF + CRLF;
    text += MakerNotice + CRLF;
    return text;
}

QString frmConfig::ConverterText() {
    // In analysis mode no converter is described, so the whole tab is this single line.
    if (AnalysisMode) return QStringLiteral("Analysis mode");
    QString text = QStringLiteral("ADC Driver: ") + ADCInfo.Name + CRLF;
    text += QStringLiteral("Base Port: ") +
            QString::number(static_cast<std::uint16_t>(ADCInfo.BasePort), 16).toUpper() + QStringLiteral("h") + CRLF;
    text += QStringLiteral("Resolution: %1 bits").arg(ADCInfo.Bits) + CRLF;
    text += QStringLiteral("Input ranges: ") + ADCInfo.Ranges.join(QStringLiteral("; ")) + CRLF;
    text += QStringLiteral("Analog-Digital channels: %1").arg(ADCInfo.ChannelCount) + CRLF;
    for (int i = 0; i < ADCInfo.ChannelCount; ++i) {
        // ChannelCount sets the line count; channels past the end of the Channels list get an
        // empty name.
        const QString name = i < static_cast<int>(ADCInfo.Channels.size()) ? ADCInfo.Channels[i].Name : QString();
        text += QStringLiteral("  Ch%1: ").arg(i + 1) + name + CRLF;
    }
    text += CRLF + QStringLiteral("Convsel, v") + SelectorVersion() + CRLF;
    text += QStringLiteral("Detected ADC drivers:") + CRLF;
    for (const QString& name : SelectorDevices()) text += TAB + name + CRLF;
    return text;
}

QString frmConfig::AddressesText() {
    // Each contact is a block of name, web, email and phone lines, followed by a blank line.
    auto block = [](const QString& name, const ContactAddresses& contact) {
        return QStringLiteral(" ") + TAB + name + CRLF + QStringLiteral("WEB:") + TAB + contact.Web + CRLF +
               QStringLiteral("Email:") + TAB + contact.Email + CRLF + QStringLiteral("Tel.:") + TAB + contact.Phone +
               CRLF + CRLF;
    };
    return block(QStringLiteral("Technical support"), ProductContact()) +
           block(QStringLiteral("Norvik Ltd."), BoardMakerContact());
}

void frmConfig::tabInfo_Click(int index) {
    switch (index) {
        case 0: Info = ProgramText(lblTitle->text()); break;
        case 1: Info = SystemReport(); break;
        case 2: Info = ConverterText(); break;
        case 3: Info = AddressesText(); break;
        // An index outside 0..3, such as -1 when no tab is current, leaves Info and the editor as
        // they were.
        default: return;
    }
    QString shown = Info;
    // Only the shown copy is converted; Info keeps CR LF for the clipboard.
    shown.replace(CRLF, QStringLiteral("\n"));
    txtInfo->setPlainText(shown);
}

void frmConfig::cmdCopy_Click() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    // Copies the text of the tab built last, which is the tab on show.
    clipboard->setText(Info);
}

bool frmConfig::eventFilter(QObject* watched, QEvent* event) {
    // Only a left-button release on one of the two images is consumed; every other event passes on
    // to QDialog.
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == imgIcon) {
            ShellOpen(ProductContact().Web);
            return true;
        }
        if (watched == imgLogo) {
            ShellOpen(BoardMakerContact().Web);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
