// A row of square, owner-drawn buttons that the host configures through an
// addressed button: set ButtonIndex, then read or write that button's
// properties. Clicks and hovering come back as ButtonClick and
// ButtonMouseOver. Spooler and Panelmeter each use their own variant.
#pragma once

#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QVariantMap>
#include <QVector>
#include <QWidget>

#include <cstdint>

class ucToolBar : public QWidget {
    Q_OBJECT

public:
    // Panelmeter's toolbar is 2 pixels taller, has no ButtonDisable and draws
    // from its first layout on.
    enum class Variant { Spooler, Panelmeter };
    enum Style : std::int32_t { PushButton = 0, Gap = 2, Toggle = 1 };
    enum DrawStates : std::int32_t { Raised = 0, Pushed = 0x200, Checked = 0x400 };

    struct ButtonRec {
        std::int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;  // Right and Bottom one past the square
        std::int32_t DrawState = Raised;
        QPixmap Image;
        std::int32_t Style = PushButton;
        QString Caption;
        QString Key;
        QString ToolTip;
        QString Tag;
        std::int32_t Value = 0;
        bool Disabled = false;
    };

    explicit ucToolBar(QWidget* parent = nullptr, Variant variant = Variant::Spooler);

    std::int16_t ButtonsCount() const { return std::int16_t(buttons_.size()); }
    // False, changing nothing, for a count below 1 (the list cannot be empty).
    bool SetButtonsCount(std::int16_t count);
    std::int32_t ButtonSize() const { return buttonSize_; }
    void SetButtonSize(std::int32_t size);
    std::int16_t ButtonIndex() const { return std::int16_t(addressed_ + 1); }
    void SetButtonIndex(std::int16_t index);
    std::int32_t ButtonStyle() const { return Addressed().Style; }
    void SetButtonStyle(std::int32_t style);
    std::int32_t ButtonValue() const { return Addressed().Value; }
    void SetButtonValue(std::int32_t value);
    QString ButtonCaption() const { return Addressed().Caption; }
    void SetButtonCaption(const QString& caption);
    QString ButtonKey() const { return Addressed().Key; }
    void SetButtonKey(const QString& key);
    QString ButtonToolTip() const { return Addressed().ToolTip; }
    void SetButtonToolTip(const QString& tip);
    QString ButtonTag() const { return Addressed().Tag; }
    void SetButtonTag(const QString& tag);
    QFont Font() const { return font_; }
    void SetFont(const QFont& font);
    void AboutBox();
    QPixmap ButtonImage() const { return Addressed().Image; }
    void SetButtonImage(const QPixmap& image);
    bool ButtonEnabled() const { return !Addressed().Disabled; }
    void SetButtonEnabled(bool enabled);
    // Spooler's variant only.
    void ButtonDisable(std::int16_t iButton, bool fDisabled);

    // The host's saved description: names with their defaults, a value equal
    // to its default not stored.
    void InitNew();
    void ReadProperties(const QVariantMap& bag);
    void WriteProperties(QVariantMap& bag) const;

    // What the control keeps, for its host and tests.
    const ButtonRec& Button(int i) const { return buttons_[i]; }
    int HotButton() const { return hot_; }
    int HitTestButton(int x, int y) const;
    const QImage& Face() const { return face_; }

signals:
    void ButtonClick(std::int16_t ButtonIndex);
    void ButtonMouseOver(std::int16_t ButtonIndex);
    // A property was written (by its name), so the host's description changed.
    void PropertyChanged(const QString& name);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    ButtonRec& Addressed() { return buttons_[addressed_]; }
    const ButtonRec& Addressed() const { return buttons_[addressed_]; }
    bool Draws() const { return shown_ || variant_ == Variant::Panelmeter; }
    void LayoutButtons();
    void ApplyFrameState(ButtonRec& button) const;
    void DrawAllButtons();
    void RedrawButton(int i);
    void DrawButton(int i);
    void Press(const QPoint& at);

    Variant variant_;
    std::int32_t buttonSize_ = 16;
    int addressed_ = 0;
    int hot_ = -1;
    bool shown_ = false;
    QVector<ButtonRec> buttons_;
    QFont font_;
    QImage face_;  // the persistent image of the control's face
};
