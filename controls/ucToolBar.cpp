/*
 * Draws a horizontal row of square buttons into the face_ image, which paintEvent copies to the
 * screen. LayoutButtons places each ButtonRec from buttonSize_, ApplyFrameState turns its Style
 * and Value into a draw state, and DrawButton paints it. Drawing is skipped until the first show,
 * except in Panelmeter's variant. Property setters act on the button at addressed_, which stays a
 * valid index because the list never drops below one entry. A press shows the hit button pushed;
 * the release updates its Value, addresses it, and emits ButtonClick when released over it.
 */
#include "ucToolBar.h"

#include "DialogService.h"

#include <QBitmap>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStringList>

#include <cmath>

namespace {

// Whole pixels, a half to the even neighbour.
int RoundEven(double v) { return int(std::nearbyint(v)); }

// Draws what is opaque in pixmap at (x, y) in one colour.
void DrawShape(QPainter& p, int x, int y, const QPixmap& pixmap, const QColor& color) {
    QImage shape(pixmap.size(), QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    QPainter s(&shape);
    s.drawPixmap(0, 0, pixmap);
    // SourceIn keeps the pixmap's alpha but replaces every colour with color, leaving a
    // one-coloured silhouette that is then drawn onto p.
    s.setCompositionMode(QPainter::CompositionMode_SourceIn);
    s.fillRect(shape.rect(), color);
    s.end();
    p.drawImage(x, y, shape);
}

}  // namespace

// buttons_ starts with one entry so Addressed() is valid from the start. Mouse tracking lets
// mouseMoveEvent see hovering with no button held.
ucToolBar::ucToolBar(QWidget* parent, Variant variant) : QWidget(parent), variant_(variant), buttons_(1) {
    setObjectName(QStringLiteral("ucToolBar"));
    setMouseTracking(true);
    // Opaque painting is declared because paintEvent fills the whole widget itself, either from
    // face_ or with the button colour.
    setAttribute(Qt::WA_OpaquePaintEvent);
    font_ = parent ? parent->font() : QWidget::font();
    LayoutButtons();
}

bool ucToolBar::SetButtonsCount(std::int16_t count) {
    if (count < 1) return false;
    buttons_.resize(count);
    // Example: shrinking to 3 while button 5 is addressed (addressed_ 4) moves the address to
    // button 3. A hot button that no longer exists is dropped.
    if (addressed_ >= count) addressed_ = count - 1;
    if (hot_ >= count) hot_ = -1;
    LayoutButtons();
    DrawAllButtons();
    emit PropertyChanged(QStringLiteral("ButtonsCount"));
    return true;
}

void ucToolBar::SetButtonSize(std::int32_t size) {
    // Sizes below 8 are ignored, and no signal is emitted.
    if (size < 8) return;
    buttonSize_ = size;
    emit PropertyChanged(QStringLiteral("ButtonSize"));
    LayoutButtons();
    DrawAllButtons();
}

void ucToolBar::SetButtonIndex(std::int16_t index) {
    // The index is 1-based; values outside 1..ButtonsCount leave the address unchanged.
    if (index < 1 || index > ButtonsCount()) return;
    addressed_ = index - 1;
    emit PropertyChanged(QStringLiteral("ButtonIndex"));
}

void ucToolBar::SetButtonStyle(std::int32_t style) {
    Addressed().Style = style;
    emit PropertyChanged(QStringLiteral("ButtonStyle"));
    RedrawButton(addressed_);
}

void ucToolBar::SetButtonValue(std::int32_t value) {
    Addressed().Value = value;
    emit PropertyChanged(QStringLiteral("ButtonValue"));
    RedrawButton(addressed_);
}

void ucToolBar::SetButtonCaption(const QString& caption) {
    Addressed().Caption = caption;
    emit PropertyChanged(QStringLiteral("ButtonCaption"));
    RedrawButton(addressed_);
}

void ucToolBar::SetButtonKey(const QString& key) {
    // Key, tool tip and tag are never drawn, so these setters skip the redraw.
    Addressed().Key = key;
    emit PropertyChanged(QStringLiteral("ButtonKey"));
}

void ucToolBar::SetButtonToolTip(const QString& tip) {
    Addressed().ToolTip = tip;
    emit PropertyChanged(QStringLiteral("ButtonToolTip"));
}

void ucToolBar::SetButtonTag(const QString& tag) {
    Addressed().Tag = tag;
    emit PropertyChanged(QStringLiteral("ButtonTag"));
}

void ucToolBar::SetFont(const QFont& font) {
    font_ = font;
    DrawAllButtons();
    emit PropertyChanged(QStringLiteral("Font"));
}

void ucToolBar::AboutBox() {
    // A missing version part becomes "0", so "3" shows as 3.0 and "2.5.1" as 2.5.
    const QStringList version = QCoreApplication::applicationVersion().split(QLatin1Char('.'));
    const QString major = version.value(0, QStringLiteral("0"));
    const QString minor = version.value(1, QStringLiteral("0"));
    MsgBox(QStringLiteral("Toolbar ActiveX control - Version ") + major + QLatin1Char('.') + minor,
           MB_OK | MB_ICONINFORMATION, QStringLiteral("About ToolBar"), this);
}

void ucToolBar::SetButtonImage(const QPixmap& image) {
    Addressed().Image = image;
    emit PropertyChanged(QStringLiteral("ButtonImage"));
    RedrawButton(addressed_);
}

void ucToolBar::SetButtonEnabled(bool enabled) {
    Addressed().Disabled = !enabled;
    emit PropertyChanged(QStringLiteral("ButtonEnabled"));
    RedrawButton(addressed_);
}

void ucToolBar::ButtonDisable(std::int16_t iButton, bool fDisabled) {
    if (variant_ == Variant::Panelmeter) return;
    // The button is addressed through the 1-based setter, so it stays addressed afterwards.
    SetButtonIndex(iButton);
    SetButtonEnabled(!fDisabled);
}

void ucToolBar::InitNew() {
    if (parentWidget()) font_ = parentWidget()->font();
}

void ucToolBar::ReadProperties(const QVariantMap& bag) {
    // Per-button keys carry the 0-based index as a suffix, e.g. "ButtonCaption0" for the first
    // button. A stored count below 1 still leaves one button.
    const auto count = std::int16_t(bag.value(QStringLiteral("ButtonsCount"), 1).toInt());
    buttons_.resize(std::max<int>(count, 1));
    if (addressed_ >= buttons_.size()) addressed_ = int(buttons_.size()) - 1;
    buttonSize_ = bag.value(QStringLiteral("ButtonSize"), 16).toInt();
    for (int i = 0; i < buttons_.size(); ++i) {
        const QString n = QString::number(i);
        ButtonRec& b = buttons_[i];
        b.Style = bag.value(QStringLiteral("ButtonStyle") + n, 0).toInt();
        b.Value = bag.value(QStringLiteral("ButtonValue") + n, 0).toInt();
        b.Caption = bag.value(QStringLiteral("ButtonCaption") + n).toString();
        b.Key = bag.value(QStringLiteral("ButtonKey") + n).toString();
        b.ToolTip = bag.value(QStringLiteral("ButtonToolTip") + n).toString();
        b.Tag = bag.value(QStringLiteral("ButtonTag") + n).toString();
        b.Disabled = !bag.value(QStringLiteral("ButtonEnabled") + n, true).toBool();
        b.Image = bag.value(QStringLiteral("ButtonImage") + n).value<QPixmap>();
    }
    const QVariant font = bag.value(QStringLiteral("Font"));
    // The font is a QFont description string. Without one, the container's font is used, matching
    // WriteProperties, which omits a font equal to the container's.
    if (font.isValid()) font_.fromString(font.toString());
    else if (parentWidget()) font_ = parentWidget()->font();
    addressed_ = 0;
    LayoutButtons();
    DrawAllButtons();
}

void ucToolBar::WriteProperties(QVariantMap& bag) const {
    const auto put = [&bag](const QString& name, const QVariant& value, const QVariant& byDefault) {
        if (value != byDefault) bag.insert(name, value);
        else bag.remove(name);
    };
    put(QStringLiteral("ButtonsCount"), int(ButtonsCount()), 1);
    put(QStringLiteral("ButtonSize"), buttonSize_, 16);
    for (int i = 0; i < buttons_.size(); ++i) {
        const QString n = QString::number(i);
        const ButtonRec& b = buttons_[i];
        put(QStringLiteral("ButtonStyle") + n, b.Style, 0);
        put(QStringLiteral("ButtonValue") + n, b.Value, 0);
        put(QStringLiteral("ButtonCaption") + n, b.Caption, QString());
        put(QStringLiteral("ButtonKey") + n, b.Key, QString());
        put(QStringLiteral("ButtonToolTip") + n, b.ToolTip, QString());
        put(QStringLiteral("ButtonTag") + n, b.Tag, QString());
        put(QStringLiteral("ButtonEnabled") + n, !b.Disabled, true);
        // Images have no default to compare with, so any non-null image is stored.
        if (!b.Image.isNull()) bag.insert(QStringLiteral("ButtonImage") + n, b.Image);
        else bag.remove(QStringLiteral("ButtonImage") + n);
    }
    const QFont container = parentWidget() ? parentWidget()->font() : QFont();
    put(QStringLiteral("Font"), font_.toString(), container.toString());
}

void ucToolBar::LayoutButtons() {
    // Buttons sit side by side after a 1-pixel margin and share edges. With buttonSize_ 16, side
    // is 23: button 0 spans Left 1 to Right 24, and button 1 starts at Left 24.
    const int side = buttonSize_ + 7;
    for (int i = 0; i < buttons_.size(); ++i) {
        ButtonRec& b = buttons_[i];
        b.Left = 1 + i * side;
        b.Top = 1;
        b.Right = b.Left + side;
        b.Bottom = b.Top + side;
    }
    // With buttonSize_ 16 this gives 25 pixels for Spooler's variant and 27 for Panelmeter's.
    setFixedHeight(buttonSize_ + (variant_ == Variant::Panelmeter ? 11 : 9));
}

void ucToolBar::ApplyFrameState(ButtonRec& b) const {
    // Value 0 draws raised. Any other value draws Checked for Toggle and Gap and Pushed for
    // PushButton. Press sets Pushed directly, so the next RedrawButton or DrawAllButtons replaces
    // it with this computed state.
    if (b.Value == 0) b.DrawState = Raised;
    else b.DrawState = b.Style != PushButton ? Checked : Pushed;
}

void ucToolBar::DrawAllButtons() {
    if (!Draws()) return;
    // face_ is reallocated only when the widget's size changed. It is then cleared to the button
    // colour, so gaps and the area right of the last button are blank.
    if (face_.size() != size()) face_ = QImage(size(), QImage::Format_RGB32);
    face_.fill(palette().color(QPalette::Button));
    for (int i = 0; i < buttons_.size(); ++i) {
        ApplyFrameState(buttons_[i]);
        DrawButton(i);
    }
    update();
}

void ucToolBar::RedrawButton(int i) {
    if (i < 0 || i >= buttons_.size()) return;
    // The state is recomputed from Value before drawing, unlike DrawButton, which draws whatever
    // DrawState already holds.
    ApplyFrameState(buttons_[i]);
    DrawButton(i);
}

void ucToolBar::DrawButton(int i) {
    if (!Draws() || i < 0 || i >= buttons_.size()) return;
    // A face_ of the wrong size means a resize has not been drawn yet, so everything is redrawn
    // instead. DrawAllButtons sizes face_ before calling back here, which ends the recursion.
    if (face_.size() != size()) {
        DrawAllButtons();
        return;
    }
    const ButtonRec& b = buttons_[i];
    const QRect square(b.Left, b.Top, b.Right - b.Left, b.Bottom - b.Top);
    QPainter p(&face_);
    const QPalette& pal = palette();
    const QColor face = pal.color(QPalette::Button);
    if (b.Style == Gap) {
        // Built from two inclusive corners, Panelmeter's gap fill reaches one row lower than
        // square, down to Bottom.
        if (variant_ == Variant::Panelmeter) p.fillRect(QRect(QPoint(b.Left, b.Top), QPoint(b.Right - 1, b.Bottom)), face);
        else p.fillRect(square, face);
    } else {
        // The push-button frame: raised, or sunken when pushed or checked.
        const int l = square.left(), t = square.top(), r = square.right(), bt = square.bottom();
        // Pushed and Checked both swap the light and dark edge colours, turning the raised frame
        // into a sunken one.
        const bool down = b.DrawState != Raised;
        const QColor outerLight = down ? pal.color(QPalette::Shadow) : pal.color(QPalette::Light);
        const QColor outerDark = down ? pal.color(QPalette::Light) : pal.color(QPalette::Shadow);
        const QColor innerLight = down ? pal.color(QPalette::Dark) : pal.color(QPalette::Midlight);
        const QColor innerDark = down ? pal.color(QPalette::Midlight) : pal.color(QPalette::Dark);
        p.fillRect(square, face);
        if (b.DrawState == Checked) {
            // A checked button's face is dithered with the light colour.
            p.fillRect(square.adjusted(2, 2, -2, -2), QBrush(pal.color(QPalette::Light), Qt::Dense4Pattern));
        }
        // QRect's right() and bottom() are one less than Right and Bottom. For button 0 at size
        // 16, the outer frame runs from (1,1) to (23,23), with the inner one a pixel inside.
        p.setPen(outerLight);
        p.drawLine(l, t, r - 1, t);
        p.drawLine(l, t, l, bt - 1);
        p.setPen(outerDark);
        p.drawLine(l, bt, r, bt);
        p.drawLine(r, t, r, bt);
        p.setPen(innerLight);
        p.drawLine(l + 1, t + 1, r - 2, t + 1);
        p.drawLine(l + 1, t + 1, l + 1, bt - 2);
        p.setPen(innerDark);
        p.drawLine(l + 1, bt - 1, r - 1, bt - 1);
        p.drawLine(r - 1, t + 1, r - 1, bt - 1);

        // Picture and caption stay 2 pixels inside the square.
        p.setClipRect(QRect(b.Left + 2, b.Top + 2, (b.Right - 2) - (b.Left + 2), (b.Bottom - 2) - (b.Top + 2)));
        const QColor emboss = pal.color(QPalette::Light);
        const QColor grey = pal.color(QPalette::Dark);
        if (!b.Image.isNull()) {
            // A down button's picture moves one pixel right and down, from offset 3 to 4.
            const int at = b.DrawState == Raised ? 3 : 4;
            if (b.Disabled) {
                // A disabled picture is a light silhouette one pixel down and right, with a dark
                // one on top, giving an etched look.
                DrawShape(p, b.Left + at + 1, b.Top + at + 1, b.Image, emboss);
                DrawShape(p, b.Left + at, b.Top + at, b.Image, grey);
            } else {
                p.drawPixmap(b.Left + at, b.Top + at, b.Image);
            }
        }
        if (!b.Caption.isEmpty()) {
            const QFontMetrics metrics(font_);
            const int w = metrics.horizontalAdvance(b.Caption);
            const int h = metrics.height();
            // The caption is centred in buttonSize_ + 6 pixels, with halves rounded to even. At
            // size 16, a 12-pixel caption starts 5 pixels in; a 13-pixel one gives 4.5, which
            // rounds to 4.
            int x = b.Left + RoundEven(((buttonSize_ + 6) - w) / 2.0);
            int y = b.Top + RoundEven(((buttonSize_ + 6) - h) / 2.0);
            if (b.DrawState != Raised) {
                ++x;
                ++y;
            }
            // Mnemonic handling is requested only when the caption has an ampersand; the ampersand
            // then underlines the next character instead of being printed.
            const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine |
                              (b.Caption.contains(QLatin1Char('&')) ? Qt::TextShowMnemonic : 0);
            p.setFont(font_);
            const QRect box(x, y, w, h);
            if (b.Disabled) {
                p.setPen(emboss);
                p.drawText(box.translated(1, 1), flags, b.Caption);
                p.setPen(grey);
            } else {
                p.setPen(pal.color(QPalette::ButtonText));
            }
            p.drawText(box, flags, b.Caption);
        }
    }
    p.end();
    // One extra column and row are included so Panelmeter's taller gap fill is repainted too.
    update(square.adjusted(0, 0, 1, 1));
}

int ucToolBar::HitTestButton(int x, int y) const {
    for (int i = 0; i < buttons_.size(); ++i) {
        const ButtonRec& b = buttons_[i];
        // Bounds are inclusive, so a shared edge belongs to the lower-numbered button: at size 16,
        // x = 24 hits button 0.
        if (b.Left <= x && x <= b.Right && b.Top <= y && y <= b.Bottom) return i;
    }
    return -1;
}

void ucToolBar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // From here on, Draws() is true for Spooler's variant as well, which draws nothing before its
    // first show.
    shown_ = true;
    DrawAllButtons();
}

void ucToolBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayoutButtons();
    DrawAllButtons();
}

void ucToolBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Before the first DrawAllButtons, face_ is null, so the control is just filled with the
    // button colour.
    if (face_.isNull()) p.fillRect(rect(), palette().color(QPalette::Button));
    else p.drawImage(0, 0, face_);
}

void ucToolBar::mouseMoveEvent(QMouseEvent* event) {
    // Hover tracking pauses while any mouse button is held, so hot_ still names the pressed button
    // at release.
    if (event->buttons() != Qt::NoButton) return;
    const QPoint at = event->position().toPoint();
    const int h = HitTestButton(at.x(), at.y());
    if (h == hot_) return;
    hot_ = h;
    // Moving off all buttons resets hot_ to -1 without a signal. The signal carries a 1-based
    // index.
    if (h >= 0) emit ButtonMouseOver(std::int16_t(h + 1));
}

void ucToolBar::Press(const QPoint& at) {
    // hot_ records the pressed button even when it is disabled; mouseReleaseEvent checks Disabled
    // again before acting.
    hot_ = HitTestButton(at.x(), at.y());
    if (hot_ < 0 || buttons_[hot_].Disabled) return;
    // Shown pushed while held, whatever its style.
    buttons_[hot_].DrawState = Pushed;
    DrawButton(hot_);
}

void ucToolBar::mousePressEvent(QMouseEvent* event) { Press(event->position().toPoint()); }

void ucToolBar::mouseDoubleClickEvent(QMouseEvent*) {
    // The second press of a double click arrives as this event.
    if (hot_ < 0 || buttons_[hot_].Disabled) return;
    // hot_ is what the first release left: the button under the cursor at that moment.
    buttons_[hot_].DrawState = Pushed;
    DrawButton(hot_);
}

void ucToolBar::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    const int over = HitTestButton(at.x(), at.y());
    // The pressed button in hot_ decides the outcome, not the release position.
    const int b = hot_;
    if (b >= 0 && b < buttons_.size() && buttons_[b].Style != Gap && !buttons_[b].Disabled) {
        ButtonRec& button = buttons_[b];
        // A PushButton returns to 0. Other styles flip: 1 becomes 0, and 0 or any other value
        // becomes 1.
        if (button.Style == PushButton) button.Value = 0;
        else button.Value = button.Value == 1 ? 0 : 1;
        RedrawButton(b);
        // The value changes and the button is addressed wherever the release happens, so a
        // ButtonClick handler reads the clicked button's properties.
        addressed_ = b;
        hot_ = over;
        if (over == b) emit ButtonClick(std::int16_t(b + 1));
        return;
    }
    hot_ = over;
}
