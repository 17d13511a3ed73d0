// A drawing surface that records into a picture held in memory, sized in
// screen pixels, with the pen, brush, font and raster-operation members of
// the memory surface. The page printing draws each page on one.
#pragma once

#include "cDC.h"

#include <QBrush>
#include <QFont>
#include <QPainter>
#include <QPen>
#include <QPicture>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>
#include <optional>

class cMetaDC {
public:
    // Takes the desktop's physical size and resolution from the primary screen.
    cMetaDC();
    // A surface for a desktop of the given millimetres and pixels.
    cMetaDC(QSize desktopMillimetres, QSize desktopPixels);
    ~cMetaDC();
    cMetaDC(const cMetaDC&) = delete;
    cMetaDC& operator=(const cMetaDC&) = delete;

    // Discards any recording and picture and opens a new recording of that size.
    void Create(std::int32_t Width, std::int32_t Height);
    // Starts the recording afresh, keeping the pen and brush.
    void Cls();
    // The painter of the open recording; nullptr when none is open.
    QPainter* hDC();
    // Closes the recording and returns the picture; nullptr when there is none.
    const QPicture* Handle();
    bool Closed() const;
    void Reset();
    // Places an image of the closed picture on the clipboard.
    void Copy();
    // Writes the closed picture as a PDF file of its physical size; the old
    // file is replaced only by a complete new one. Nothing while recording.
    bool Save(const QString& FileName);
    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }
    void PlayOrign(QPainter* hDC, std::int32_t X, std::int32_t Y);
    void Play(QPainter* hDC, std::int32_t Left, std::int32_t Top, std::int32_t Right, std::int32_t Bottom);

    std::int32_t DrawMode() const;
    void SetDrawMode(std::int32_t lNewValue);
    // The pen in force (Qt::NoPen when not recording); a pen handed in
    // replaces it as it is, fractional width included.
    QPen hPen() const;
    void SethPen(const QPen& hNewPen);
    void SetPen(std::int32_t Style, std::int32_t Width, std::int32_t Color);
    std::int32_t DrawStyle() const;
    void SetDrawStyle(std::int32_t lNewValue);
    std::int32_t DrawWidth() const;
    void SetDrawWidth(std::int32_t lNewValue);
    std::int32_t ForeColor() const;
    void SetForeColor(std::int32_t lNewValue);
    QBrush hBrush() const;
    void SethBrush(const QBrush& hNewBrush);
    void SetBrush(std::int32_t Style, std::int32_t Color);
    std::int32_t FillStyle() const;
    void SetFillStyle(std::int32_t lNewValue);
    std::int32_t FillColor() const;
    void SetFillColor(std::int32_t lNewValue);
    void FillPattern(const QImage& hBitmap);
    QFont hFont() const;
    void SethFont(const QFont& hNewFont);

    // A copy of the closed picture (closing the recording first); none when
    // there is no picture.
    std::optional<QPicture> Picture();

    // The picture's frame in hundredths of a millimetre.
    QRect Frame() const { return frame_; }

private:
    struct PenDesc {
        std::int32_t style = PS_SOLID;
        std::int32_t width = 1;
        std::int32_t color = 0;
    };
    enum BrushKind { BrushSolid, BrushHollow, BrushHatched, BrushPattern };
    struct BrushDesc {
        BrushKind kind = BrushSolid;
        std::int32_t color = RGBColor(255, 255, 255);
        std::int32_t hatch = 0;
        QImage pattern;
    };

    bool Recording() const { return painter_.isActive(); }
    void OpenRecording();
    void CloseRecording();
    void ApplyPen();
    void ApplyBrush();
    QPen PenOf(const PenDesc& desc) const;

    QPainter painter_;
    QPicture recording_;
    std::optional<QPicture> picture_;
    QRect frame_;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    QSize desktopMillimetres_;
    QSize desktopPixels_;
    PenDesc pen_;
    QPen customPen_;
    bool penCustom_ = false;
    BrushDesc brush_;
    std::int32_t drawMode_ = R2_COPYPEN;
};
